// Any bytes as an ephemeris table: opening and evaluating it ends with a
// result or a message, never a read outside the record, the workspaces or
// the request rows; a failure leaves six zeros; and the good table named
// next opens and evaluates exactly as it did before.
//
// The bytes are the whole file. The dates tried are the stored start and
// stop (in either byte order), points between them and just outside them,
// so that a header that passes its checks gets its records read.
#include <unistd.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

#include <sundisk/ephemeris.h>
#include "ephemeris/reader_internal.h"

namespace {

void check(bool holds) {
  if (!holds) __builtin_trap();
}

// One file for the whole run, removed at exit. A plain array: a std::string
// would be destroyed before the exit handler that still needs its name.
const char *table_path() {
  static char name[] = "/tmp/sundisk_reader_fuzz_XXXXXX";
  static const bool made = [] {
    const int fd = ::mkstemp(name);
    if (fd < 0) std::abort();
    ::close(fd);
    std::atexit([] { std::remove(name); });
    return true;
  }();
  (void)made;
  return name;
}

double stored_date(const std::uint8_t *data, std::size_t size, std::size_t at, bool reverse) {
  if (size < at + 8) return 2451545.0;
  std::array<unsigned char, 8> b;
  std::memcpy(b.data(), data + at, 8);
  if (reverse) sundisk::reader::bytereorder(b.data(), 8, 1);
  return std::bit_cast<double>(b);
}

// The good table's answers, taken before any fuzzed table was opened.
struct known_answer {
  int target, centre, km;
  double jd;
  double out[6];
};

known_answer answers[] = {
    {3, 11, 0, 2451545.0, {}},  {10, 3, 1, 2451545.0, {}}, {14, 0, 0, 2440000.5, {}},
    {15, 0, 1, 2470000.25, {}}, {5, 12, 0, 2455197.5, {}},
};

bool have_good_table = false;

void ask_good_table(bool first) {
  const char *good = pleph_default_table();
  if (first) {
    std::FILE *f = std::fopen(good, "rb");
    have_good_table = f != nullptr;
    if (f) std::fclose(f);
    if (!have_good_table)
      std::fprintf(stderr, "reader_fuzz: no %s, so no good-table checks\n", good);
  }
  if (!have_good_table) return;
  for (known_answer &a : answers) {
    double out[6];
    check(pleph_ext_status(a.target, a.centre, a.km, out, good, a.jd) == 0);
    if (first)
      std::memcpy(a.out, out, sizeof out);
    else
      check(std::memcmp(a.out, out, sizeof out) == 0);
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***) {
  ask_good_table(true);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  const char *path = table_path();
  std::FILE *f = std::fopen(path, "wb");
  if (!f) std::abort();
  if (size > 0 && std::fwrite(data, 1, size, f) != size) std::abort();
  std::fclose(f);
  // Same path, new content: the reader must open it afresh.
  sundisk::reader::close_table();

  std::vector<double> dates = {2451545.0, 0.5};
  for (bool reverse : {false, true}) {
    const double start = stored_date(data, size, 2652, reverse);
    const double stop = stored_date(data, size, 2660, reverse);
    for (double x : {start, stop, 0.5 * (start + stop), start + 0.75, stop - 0.3,
                     start + 0.37 * (stop - start), start - 1e-3, stop + 1e-3})
      dates.push_back(x);
  }
  auto ask = [&](int target, int centre, int km, double jd) {
    double out[6];
    const int rc = pleph_ext_status(target, centre, km, out, path, jd);
    if (rc != 0)
      for (double v : out) check(v == 0);
  };
  // A table that does not open fails every call alike, at the opening.
  ask(3, 11, 0, dates[0]);
  if (sundisk::reader::open_header() == nullptr) {
    ask_good_table(false);
    return 0;
  }
  // Every pair of bodies, and the angles, in both units at the stored
  // dates; a few pairs at the rest.
  for (std::size_t d = 0; d < dates.size(); ++d) {
    const bool all = d == 2 || d == 4;
    for (int km : {0, 1}) {
      for (int target = 1; target <= 15; ++target) {
        for (int centre = all ? 0 : 11; centre <= (all ? 15 : 11); ++centre)
          ask(target, centre, km, dates[d]);
      }
    }
  }
  ask_good_table(false);
  return 0;
}
