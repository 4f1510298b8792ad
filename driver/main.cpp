#include <csignal>
#include <cstdio>
#include <exception>

#include "driver/entry.h"

int main(int argc, char **argv) {
  // A reader that goes away is seen as a failed write, not a signal.
  std::signal(SIGPIPE, SIG_IGN);
  try {
    return sundisk::run(argc, argv, stdout, stderr);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "sundisk: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "sundisk: unexpected failure\n");
  }
  return sundisk::exit_ephemeris_failed;
}
