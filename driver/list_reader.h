// A list of instants, one per line, read from a file descriptor in
// batches: a pipe is answered line by line, a file in large batches.
#ifndef SUNDISK_DRIVER_LIST_READER_H
#define SUNDISK_DRIVER_LIST_READER_H

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "driver/batch.h"

namespace sundisk {

// The longest text the date parser reads (sundisk_parse_time_reason:
// "longer than 255 characters"); a longer line is refused unread.
inline constexpr std::size_t longest_date_text = 255;

class list_reader {
 public:
  // Reads `fd` and no other descriptor, at most `read_size` bytes per read
  // (tests and the fuzzer cut the input so); does not close it.
  explicit list_reader(int fd, std::size_t read_size = sizeof(buffer_))
      : fd_(fd), read_size_(read_size < 1 ? 1 : read_size > sizeof buffer_ ? sizeof buffer_ : read_size) {}

  // The next instants, at most `most`: those of the lines one read gave,
  // or fewer when that read held more.  Lines end at LF, CR or CR LF; a
  // UTF-8 byte order mark before the first line is skipped.  Blank lines
  // (spaces and tabs only) and lines starting with # are skipped; a line
  // no notation reads, one holding a NUL or another control byte and one
  // longer than longest_date_text are items with their error, the last
  // two given as soon as they are seen and the rest of the line skipped
  // unstored.  False, with no items, at the end of the input or after a
  // failed read (then error() is its errno).
  bool next(std::vector<item> &items, std::size_t most);

  // The errno of the read that failed; 0 while none has.
  int error() const { return errno_; }

 private:
  enum class state { line_start, in_line, comment, refused };
  void feed(char c, std::vector<item> &items);
  void end_line(std::vector<item> &items);
  void refuse(std::string why, std::vector<item> &items);

  int fd_;
  std::size_t read_size_;
  char buffer_[1 << 16];
  std::size_t have_ = 0, used_ = 0;  // bytes in buffer_, bytes taken
  state state_ = state::line_start;
  std::string text_;             // the line from its first non-blank byte
  std::size_t blanks_ = 0;       // blanks after text_, not yet stored
  std::size_t bom_ = 0;          // bytes of a byte order mark matched
  bool at_start_ = true;         // nothing of the input taken yet
  bool after_cr_ = false;        // the last byte ended a line with CR
  long line_ = 0;                // the line being read
  bool end_ = false;
  int errno_ = 0;
};

// A text as a terminal may show it: control bytes (C0 but tab, DEL) as
// \xHH, line feeds too unless `lines` keeps them.
std::string escaped(std::string_view text, bool lines = false);

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_LIST_READER_H
