#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <exception>

#include "driver/entry.h"

namespace {

// Whether a standard descriptor was closed when the program started; it
// is then opened on /dev/null, so that no file the run opens takes its
// number and is read or written as standard input or output.
bool reopen_if_closed(int fd) {
  if (::fcntl(fd, F_GETFD) != -1 || errno != EBADF) return false;
  const int null = ::open("/dev/null", fd == 0 ? O_RDONLY : O_WRONLY);
  if (null >= 0 && null != fd) {
    ::dup2(null, fd);
    ::close(null);
  }
  return true;
}

}  // namespace

int main(int argc, char **argv) {
  // In order: /dev/null opened for a closed 0 must not land on 1 or 2.
  const bool no_input = reopen_if_closed(0);
  reopen_if_closed(1);
  reopen_if_closed(2);
  // A reader that goes away is seen as a failed write, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return sundisk::run(argc, argv, no_input ? nullptr : stdin, stdout, stderr);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "sundisk: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "sundisk: unexpected failure\n");
  }
  return sundisk::exit_ephemeris_failed;
}
