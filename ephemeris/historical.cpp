// The historical face of the reader: one source open between calls,
// messages printed to standard error with their newline.  It converts and
// reports; the core computes.  No exception leaves.
#include "ephemeris/historical.h"

#include <sundisk/common.h>
#include <sundisk/ephemeris.h>

#include <cmath>
#include <cstdio>
#include <new>
#include <string>

#include "ephemeris/bodies.h"
#include "ephemeris/table.h"

namespace sundisk::ephemeris::historical {

shared_state &shared() {
  static shared_state s;
  return s;
}

void close_table() {
  shared_state &s = shared();
  // Only a file has records to count.
  if (const auto *t = dynamic_cast<const table *>(s.open.get()))
    s.reads_before += t->record_reads();
  s.open.reset();
}

int source_for(const char *path, source *&out, std::string &message) {
  out = nullptr;
  shared_state &s = shared();
  if (s.open && (path == nullptr || s.open->path() != path)) close_table();
  if (!s.open) {
    ++s.openings;
    if (const int status = open(path, s.open, message)) return status;
  }
  out = s.open.get();
  return SUNDISK_OK;
}

}  // namespace sundisk::ephemeris::historical

namespace {

using namespace sundisk::ephemeris;

void zero(double *out) {
  for (int k = 0; k < 6; ++k) out[k] = 0;
}

// The core's message as the historical functions have always printed it.
void say(std::string &message) {
  message += '\n';
  std::fputs(message.c_str(), stderr);
}

int historical_state(int target, int centre, int km, double *out, const char *table_path,
                     double jd) noexcept {
  zero(out);
  try {
    std::string message;
    if (valid_pair(target, centre, message) != SUNDISK_OK) {
      say(message);
      return 1;
    }
    if (target == centre) return 0;
    source *s = nullptr;
    if (historical::source_for(table_path, s, message) != SUNDISK_OK) {
      say(message);
      return 1;
    }
    // A whole part of 0 (that of parts_of) asks only for the opening:
    // nothing is evaluated.
    if (std::trunc(jd) == 0) return 1;
    if (s->state(target, centre, km != 0, jd, out, message) != SUNDISK_OK) {
      zero(out);
      say(message);
      return 1;
    }
    return 0;
  } catch (const std::bad_alloc &) {
    std::fputs("** Error: Out of memory\n", stderr);
  } catch (...) {
    std::fputs("** Error: Unexpected failure of the ephemeris reader\n", stderr);
  }
  zero(out);
  return 1;
}

}  // namespace

extern "C" int pleph_ext_status(int target, int centre, int km, double *out, const char *table_path,
                                double jd) noexcept {
  return historical_state(target, centre, km, out, table_path, jd);
}

extern "C" int pleph_status(int target, int centre, double *out, double jd) noexcept {
  return historical_state(target, centre, 0, out, pleph_default_table(), jd);
}

extern "C" void pleph_ext(int target, int centre, int km, double *out, const char *table_path,
                          double jd) noexcept {
  historical_state(target, centre, km, out, table_path, jd);
}

extern "C" void pleph(int target, int centre, double *out, double jd) noexcept {
  historical_state(target, centre, 0, out, pleph_default_table(), jd);
}
