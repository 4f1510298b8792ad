// Any bytes as an ephemeris table: opening and evaluating it ends with a
// result or a message, never a read outside the record, the workspaces or
// the request rows; a failure leaves six zeros; a sundisk_table handle on
// the same bytes answers every request as the historical function does
// (success or failure, bits, message), each status with the message it
// goes with; and the good table named next opens and evaluates exactly as
// it did before.
//
// The bytes are the whole file. The dates tried are the stored start and
// stop (in either byte order), points between them and just outside them,
// so that a header that passes its checks gets its records read.
#include <sundisk/ephemeris.h>
#include <unistd.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "ephemeris/hooks.h"
#include "ephemeris/table.h"
#include "tests/reader_status.h"

namespace {

namespace rd = sundisk::ephemeris::historical;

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
  if (reverse) sundisk::ephemeris::bytereorder(b.data(), 8, 1);
  return std::bit_cast<double>(b);
}

struct answer {
  int rc = -1;
  double out[6];
  std::string message;  // as printed, newline included
};

// What the historical functions print goes to this stream instead of
// standard error while they run; sanitizer reports still reach the real
// standard error, which they write without stdio.
std::FILE *captured(char **text, std::size_t *size) {
  static char *buffer = nullptr;
  static std::size_t length = 0;
  static std::FILE *stream = [] {
    std::FILE *f = ::open_memstream(&buffer, &length);
    if (f == nullptr) std::abort();
    return f;
  }();
  *text = buffer;
  *size = length;
  return stream;
}

answer historical(int target, int centre, int km, double jd, const char *path) {
  answer a;
  char *text;
  std::size_t size;
  std::FILE *into = captured(&text, &size);
  std::rewind(into);
  std::FILE *const real = stderr;
  stderr = into;
  a.rc = pleph_ext_status(target, centre, km, a.out, path, jd);
  stderr = real;
  std::fflush(into);
  captured(&text, &size);
  a.message.assign(text, size);
  return a;
}

answer from_handle(sundisk_table *h, int target, int centre, int km, double jd) {
  answer a;
  char message[4096];
  a.rc = sundisk_table_state(h, target, centre, km, jd, a.out, message, sizeof message);
  check(std::strlen(message) < sizeof message - 1);  // never cut here
  check(a.rc == status_of_message(message));
  if (*message) a.message = std::string(message) + "\n";
  return a;
}

void zeros_unless_success(const answer &a) {
  if (a.rc != 0)
    for (double v : a.out) check(v == 0);
}

// The two faces agree; only the historical one takes |jd| < 1 for an
// opening request.
void agree(const answer &old_face, const answer &handle, double jd) {
  zeros_unless_success(old_face);
  zeros_unless_success(handle);
  if (std::fabs(jd) < 1 && old_face.rc == 1 && old_face.message.empty()) return;
  check((old_face.rc != 0) == (handle.rc != 0));
  check(std::memcmp(old_face.out, handle.out, sizeof handle.out) == 0);
  check(old_face.message == handle.message);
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
sundisk_table *good_handle = nullptr;

void ask_good_table(bool first) {
  const char *good = pleph_default_table();
  if (first) {
    good_handle = sundisk_table_open(good, nullptr, 0);
    have_good_table = good_handle != nullptr;
    if (!have_good_table)
      std::fprintf(stderr, "reader_fuzz: no %s, so no good-table checks\n", good);
  }
  if (!have_good_table) return;
  for (known_answer &a : answers) {
    const answer old_face = historical(a.target, a.centre, a.km, a.jd, good);
    check(old_face.rc == 0);
    agree(old_face, from_handle(good_handle, a.target, a.centre, a.km, a.jd), a.jd);
    if (first)
      std::memcpy(a.out, old_face.out, sizeof a.out);
    else
      check(std::memcmp(a.out, old_face.out, sizeof a.out) == 0);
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
  rd::close_table();

  std::vector<double> dates = {2451545.0, 0.5};
  for (bool reverse : {false, true}) {
    const double start = stored_date(data, size, 2652, reverse);
    const double stop = stored_date(data, size, 2660, reverse);
    for (double x : {start, stop, 0.5 * (start + stop), start + 0.75, stop - 0.3,
                     start + 0.37 * (stop - start), start - 1e-3, stop + 1e-3})
      dates.push_back(x);
  }

  char message[4096];
  sundisk_table *handle = nullptr;
  check(sundisk_table_open_status(path, &handle, message, sizeof message) ==
        status_of_message(message));
  // A table that does not open fails every call alike, at the opening, and
  // a handle on it with the same message.
  const answer first = historical(3, 11, 0, dates[0], path);
  zeros_unless_success(first);
  if (rd::open_header() == nullptr) {
    check(handle == nullptr);
    check(first.rc == 1 && first.message == std::string(message) + "\n");
    ask_good_table(false);
    return 0;
  }
  check(handle != nullptr && *message == '\0');
  agree(first, from_handle(handle, 3, 11, 0, dates[0]), dates[0]);
  double first_jd, last_jd;
  int series;
  check(sundisk_table_span(handle, &first_jd, &last_jd, &series) == 0);
  check(first_jd == rd::open_header()->tstart && last_jd == rd::open_header()->tstop &&
        series == rd::open_header()->series_number);

  // Every pair of bodies, and the angles, in both units at the stored
  // dates; a few pairs at the rest.
  for (std::size_t d = 0; d < dates.size(); ++d) {
    const bool all = d == 2 || d == 4;
    for (int km : {0, 1}) {
      for (int target = 1; target <= 15; ++target) {
        for (int centre = all ? 0 : 11; centre <= (all ? 15 : 11); ++centre) {
          const answer old_face = historical(target, centre, km, dates[d], path);
          agree(old_face, from_handle(handle, target, centre, km, dates[d]), dates[d]);
        }
      }
    }
  }
  sundisk_table_close(handle);
  ask_good_table(false);
  return 0;
}
