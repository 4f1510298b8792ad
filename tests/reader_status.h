// The status that goes with each message of the reader, as the header
// documents them, so that every failure a test provokes is checked for
// both.
#ifndef SUNDISK_TESTS_READER_STATUS_H
#define SUNDISK_TESTS_READER_STATUS_H

#include <sundisk/common.h>

#include <string>

// The status of a message (with or without its final newline); -1 for a
// message the reader does not write.
inline int status_of_message(const std::string &message) {
  struct kind {
    const char *start;
    int status;
  };
  static const kind kinds[] = {
      {"Requested JED not within ephemeris limits:\n", SUNDISK_OUTSIDE_TABLE},
      {"** Error: Unable to open file \"", SUNDISK_TABLE_UNREADABLE},
      {"Error seeking to new record within file \"", SUNDISK_TABLE_UNREADABLE},
      {"** Error: Unable to duplicate the open table (", SUNDISK_TABLE_UNREADABLE},
      {"** Error: Truncated ", SUNDISK_TABLE_DAMAGED},
      {"** Error: Unexpected title format in file\n", SUNDISK_TABLE_DAMAGED},
      {"** Error: Unknown ephemeris series ", SUNDISK_TABLE_DAMAGED},
      {"Error: Local architecture does not support IEEE-754\n", SUNDISK_TABLE_DAMAGED},
      {"** Error: Invalid ", SUNDISK_TABLE_DAMAGED},
      {"** Error: Header value ", SUNDISK_TABLE_DAMAGED},
      {"** Error: Triple ", SUNDISK_TABLE_DAMAGED},
      {"** Error: Data record ", SUNDISK_TABLE_DAMAGED},
      {"** Error: No data record covers JED ", SUNDISK_TABLE_DAMAGED},
      {"** Error: Body number ", SUNDISK_UNKNOWN_BODY},
      {"** Error: Centre ", SUNDISK_UNKNOWN_BODY},
      {"***** no nutations on the ephemeris file  ******", SUNDISK_NOT_IN_TABLE},
      {"***** no librations on the ephemeris file  ******", SUNDISK_NOT_IN_TABLE},
      {"** Error: The builtin ephemeris holds ", SUNDISK_NOT_IN_TABLE},
      {"** Error: Null ", SUNDISK_NULL_ARGUMENT},
      {"** Error: Out of memory", SUNDISK_NO_MEMORY},
  };
  if (message.empty()) return SUNDISK_OK;
  for (const kind &k : kinds)
    if (message.rfind(k.start, 0) == 0) return k.status;
  return -1;
}

#endif  // SUNDISK_TESTS_READER_STATUS_H
