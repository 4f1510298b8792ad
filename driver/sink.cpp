#include "driver/sink.h"

#include <cerrno>
#include <cstring>

namespace sundisk {

void sink::write(const std::string &text) {
  if (!open() || text.empty()) return;
  if (std::fwrite(text.data(), 1, text.size(), out_) != text.size()) failed();
}

void sink::flush() {
  if (open() && std::fflush(out_) != 0) failed();
}

void sink::message(const std::string &text) {
  if (!text.empty()) std::fwrite(text.data(), 1, text.size(), err_);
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
