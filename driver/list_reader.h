// A list of instants, one per line, read from a file descriptor in
// batches: a pipe is answered line by line, a file in large batches.
#ifndef SUNDISK_DRIVER_LIST_READER_H
#define SUNDISK_DRIVER_LIST_READER_H

#include <string>
#include <vector>

#include "driver/batch.h"

namespace sundisk {

class list_reader {
 public:
  explicit list_reader(int fd) : fd_(fd) {}

  // The next instants, at most `most`: those of the lines one read gave,
  // or fewer when that read held more.  Blank lines and lines starting
  // with # are skipped; a line no notation reads is an item with its
  // error.  False, with no items, at the end of the input.
  bool next(std::vector<item> &items, std::size_t most);

 private:
  int fd_;
  std::string pending_;  // read, not yet taken: from start_
  std::size_t start_ = 0;
  long line_ = 0;
  bool end_ = false;
};

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_LIST_READER_H
