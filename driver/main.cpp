#include <cstdio>
#include <exception>

#include "driver/entry.h"

int main(int argc, char **argv) {
  try {
    return sundisk::run(argc, argv, stdout, stderr);
  } catch (const std::exception &e) {
    std::fprintf(stderr, "sundisk: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "sundisk: unexpected failure\n");
  }
  return sundisk::exit_ephemeris_failed;
}
