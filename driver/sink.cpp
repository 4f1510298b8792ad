#include "driver/sink.h"

#include <cerrno>
#include <cstring>

#include "driver/list_reader.h"

namespace sundisk {

void sink::write(const std::string &text) {
  if (!open() || text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) failed();
}

void sink::flush() {
  if (open() && std::fflush(out_) != 0) failed();
}

void sink::message(const std::string &text) {
  if (text.empty()) return;
  // Paths and lines of the input reach the terminal as text, never as
  // its control sequences.
  const std::string shown = escaped(text, true);
  std::fwrite(shown.data(), 1, shown.size(), err_);
}

int sink::finish() {
  flush();
  if (write_errno_ == 0) return 0;
  std::fprintf(err_, "sundisk: cannot write the output: %s\n", std::strerror(write_errno_));
  return 1;
}

void sink::failed() {
  // A pipe whose reader is gone wants nothing more; any other failure is
  // the run's.
  if (errno == EPIPE)
    closed_ = true;
  else
    write_errno_ = errno ? errno : EIO;
}

}  // namespace sundisk
