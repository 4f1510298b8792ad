// The names of the statuses every reentrant function returns.
#include <sundisk/common.h>

// Returns string literals, so the pointer stays valid for the whole run and the caller must
// neither free nor change the text. The result is never null, whatever the number.
extern "C" const char *sundisk_status_text(int status) noexcept {
  switch (status) {
    case SUNDISK_OK:
      return "success";
    case SUNDISK_NOT_A_DATE:
      return "not a date";
    case SUNDISK_NULL_ARGUMENT:
      return "a null argument";
    case SUNDISK_UNKNOWN_ZONE:
      return "unknown zone";
    case SUNDISK_OUTSIDE_TABLE:
      return "outside the table";
    case SUNDISK_TABLE_UNREADABLE:
      return "the table cannot be read";
    case SUNDISK_TABLE_DAMAGED:
      return "not a table, or a damaged one";
    case SUNDISK_BAD_SITE:
      return "bad site";
    case SUNDISK_BAD_OPTION:
      return "bad option";
    case SUNDISK_UNKNOWN_BODY:
      return "unknown body";
    case SUNDISK_NOT_IN_TABLE:
      return "not in the table";
    case SUNDISK_BAD_TIME:
      return "not a usable instant";
    case SUNDISK_BUFFER_TOO_SMALL:
      return "the buffer is too small";
    case SUNDISK_NO_MEMORY:
      return "out of memory";
    case SUNDISK_INTERNAL:
      return "internal failure";
    // Since status is a plain int, values outside the listed ones can arrive and end here; a
    // status added without its own case would also read as unknown.
    default:
      return "unknown status";
  }
}
