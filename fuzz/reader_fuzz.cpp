// Any bytes as an ephemeris table: opening and evaluating it ends with a
// result or a message, never a read outside the record, the workspaces or
// the request rows, and a failure leaves six zeros.
//
// The bytes are the whole file. The dates tried are the stored start and
// stop (in either byte order) and points between them, so that a header
// that passes its checks gets its records read and evaluated.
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

#include "ephemeris/reader.h"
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

}  // namespace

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
                     start + 0.37 * (stop - start)})
      dates.push_back(x);
  }
  const int pairs[][2] = {{3, 11}, {10, 3}, {13, 12}, {14, 0}, {15, 0}, {9, 1}, {2, 10}};
  for (double jd : dates) {
    for (const auto &p : pairs) {
      for (int km : {0, 1}) {
        double out[6];
        const int rc = pleph_ext_status(p[0], p[1], km, out, path, jd);
        if (rc != 0)
          for (double v : out) check(v == 0);
      }
    }
  }
  sundisk::reader::close_table();
  return 0;
}
