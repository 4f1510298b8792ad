// Any bytes as a list on standard input: every item the reader gives
// belongs to a line, in order, with its text as a date could be (no
// control byte, no longer than a date can be) or a reason; the same bytes
// read in pieces of any size give the same items; and the reader's memory
// does not grow with a line's length.
//
// The first byte chooses the size of the reads (1 to 256 bytes); the rest
// is the list.
#include <cctype>
#include <sys/mman.h>
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "driver/list_reader.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

std::vector<sundisk::item> read_list(int fd, std::size_t piece, std::size_t most) {
  if (::lseek(fd, 0, SEEK_SET) != 0) __builtin_trap();
  sundisk::list_reader reader(fd, piece);
  std::vector<sundisk::item> all, some;
  while (reader.next(some, most)) {
    check(!some.empty() && some.size() <= most);
    all.insert(all.end(), some.begin(), some.end());
  }
  check(reader.error() == 0);
  return all;
}

}  // namespace

// The reader is the target, not the tz database: a region name in a line
// is looked up in an empty folder, answered at once.
extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  ::setenv("TZDIR", "/nonexistent/sundisk-list-fuzz", 1);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0) return 0;
  ++data;
  --size;
  const std::size_t piece = std::size_t{data[-1]} + 1;
  // A file in memory: the reads return what they ask for, cut where the
  // case says.
  static const int fd = ::memfd_create("list_fuzz", 0);
  if (fd < 0 || ::ftruncate(fd, 0) != 0 || ::pwrite(fd, data, size, 0) != static_cast<ssize_t>(size))
    __builtin_trap();
  const auto whole = read_list(fd, 1 << 16, 1 << 13);
  long last_line = 0;
  for (const auto &i : whole) {
    check(i.line > last_line);  // one item per line at most, in order
    last_line = i.line;
    check(i.input.size() <= sundisk::longest_date_text + 3);
    for (const char c : i.input) {
      const auto u = static_cast<unsigned char>(c);
      check(u >= 0x20 || u == '\t');
      check(u != 0x7F);
    }
    check(!i.input.empty());
    check(i.input.front() != ' ' && i.input.front() != '\t' && i.input.front() != '#');
  }
  // The lines a text holds bound the items: LF, CR and CR LF each end one.
  long ends = 1;
  for (std::size_t k = 0; k < size; ++k)
    ends += data[k] == '\n' ? (k > 0 && data[k - 1] == '\r' ? 0 : 1) : data[k] == '\r';
  check(last_line <= ends);
  const auto pieces = read_list(fd, piece, 3);
  check(pieces.size() == whole.size());
  for (std::size_t k = 0; k < whole.size(); ++k) {
    check(pieces[k].line == whole[k].line);
    check(pieces[k].input == whole[k].input);
    check(pieces[k].error == whole[k].error);
    // 'now' reads the clock, which moves between the two readings.
    std::string folded = whole[k].input;
    for (char &c : folded) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const bool clock = folded.find("now") != std::string::npos;
    check(pieces[k].error.empty() && !clock ? pieces[k].t == whole[k].t : true);
  }
  return 0;
}
