// Opening and checking a table, and evaluating its series from the cached
// record.
#include "ephemeris/table.h"

#include <fcntl.h>
#include <sundisk/common.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <bit>
#include <cerrno>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <memory>
#include <new>
#include <utility>

#include "ephemeris/message.h"

namespace sundisk::ephemeris {

namespace {

// Byte offsets of the header fields in record 0.
constexpr int title_bytes = 84;
constexpr int at_names = 252;
constexpr int name_bytes = 6;
constexpr int at_tstart = 2652;
constexpr int at_tstop = 2660;
constexpr int at_tstep = 2668;
constexpr int at_au = 2680;
constexpr int at_emrat = 2688;
constexpr int at_ipt = 2696;      // triples of the first twelve series
constexpr int at_lib_ipt = 2844;  // the librations' triple, after the DE number

// The title dates are text, so they settle which byte order the stored
// dates are in; half a day absorbs titles that round the epoch.
constexpr double epoch_tolerance_days = 0.5;
constexpr double seconds_per_day = 86400.0;
// A data record's own dates must be those its number implies: anything
// further off means the header misplaces the records.
constexpr double record_date_tolerance_days = 1e-6;
constexpr double whole_steps_tolerance = 1e-6;

template <class T>
T byte_swapped(T v) {
  auto bytes = std::bit_cast<std::array<unsigned char, sizeof(T)>>(v);
  std::reverse(bytes.begin(), bytes.end());
  return std::bit_cast<T>(bytes);
}

// A value of type T from its bytes in the table's byte order.
template <class T>
T take(const unsigned char *p, bool reorder) {
  std::array<unsigned char, sizeof(T)> bytes;
  std::memcpy(bytes.data(), p, sizeof(T));
  const T v = std::bit_cast<T>(bytes);
  return reorder ? byte_swapped(v) : v;
}

bool agrees(double stored, double title) {
  return std::fabs(stored - title) <= epoch_tolerance_days;
}

std::string in_file(const char *what, const char *path) {
  return printed("** Error: %s in file\n  %s", what, path);
}

// A series with coefficients must lie inside the record, past its two
// dates, and fit the interpolation workspace.  Only the nutations and
// librations may be absent (no coefficients); a body series never is.
bool block_fits(const series_block &b, series s, int coeffs) {
  const long long first = b.first, ncf = b.coefficients, na = b.sub_intervals;
  if (ncf == 0 && optional_series(s)) return true;
  return first >= 3 && ncf >= 1 && ncf <= max_coefficients && na >= 1 &&
         first - 1 + ncf * components(s) * na <= coeffs;
}

// Title line 1's series number, read as "%d" would read it but without
// overflow: a number beyond long saturates and is refused as a series.
bool scan_series(const char *line, long *series) {
  int at = -1;
  std::sscanf(line, "JPL Planetary Ephemeris DE%n", &at);
  if (at < 0) return false;
  const char *digits = line + at;
  char *end = nullptr;
  const long v = std::strtol(digits, &end, 10);
  if (end == digits) return false;
  *series = v;
  return true;
}

// The constants record's value of the constant called `name`, if the
// header lists it.
const double *named_constant(const unsigned char *hdr, const table_header &h, const char *name) {
  char padded[name_bytes + 1];
  std::snprintf(padded, sizeof padded, "%-6s", name);
  for (int i = 0; i < constants; ++i)
    if (std::memcmp(hdr + at_names + name_bytes * i, padded, name_bytes) == 0) return &h.val[i];
  return nullptr;
}

// The header's astronomical unit and mass ratio scale and split every
// result: each must be a positive number, and the one the constants record
// holds under its name when the table lists it.
bool header_value_holds(const char *what, const char *name, double v, const unsigned char *hdr,
                        const table_header &h, const char *path, std::string &message) {
  if (!(std::isfinite(v) && v > 0)) {
    message = printed("** Error: Invalid %s %g in file\n  %s", what, v, path);
    return false;
  }
  const double *constant = named_constant(hdr, h, name);
  if (constant != nullptr && *constant != v) {
    message = printed("** Error: Header value %.17g differs from constant %s %.17g in file\n  %s",
                      v, name, *constant, path);
    return false;
  }
  return true;
}

// Only a plain file can be a table: a directory opens but cannot be read,
// a pipe cannot seek to its records, and opening a FIFO would wait for a
// writer, so the file is opened without waiting and looked at first.
file open_regular_file(const char *path) {
  if (path == nullptr) return file();
  file f(::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC));
  if (!f) return f;
  struct stat st;
  if (::fstat(f.descriptor(), &st) != 0 || !S_ISREG(st.st_mode) ||
      ::fcntl(f.descriptor(), F_SETFL, ::fcntl(f.descriptor(), F_GETFL) & ~O_NONBLOCK) != 0)
    return file();
  return f;
}

// x = w + f with w whole and 0 <= f < 1.
std::pair<double, double> split(double x) {
  double w;
  double f = std::modf(x, &w);
  if (x < 0 && f != 0) {
    w -= 1;
    f += 1;
  }
  return {w, f};
}

// Whether interp, at time fraction t, stays inside the block of a series
// with na sub-intervals (it computes the same sub-interval index).
bool inside_block(double t, int na) {
  double w;
  std::modf(t, &w);
  const double k = static_cast<double>(na) * t - w;
  return k > -1.0 && k < na;
}

}  // namespace

record_layout layout_of_series(int series) {
  switch (series) {
    case 200:
      return {826, 6608};
    case 403:
    case 405:
      return {1018, 8144};
    case 404:
    case 406:
      return {728, 5824};
    default:
      return {0, 0};
  }
}

file &file::operator=(file &&other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

file::~file() {
  if (fd_ >= 0) ::close(fd_);
}

std::size_t file::read_at(void *into, std::size_t size, long long offset) const {
  auto *p = static_cast<unsigned char *>(into);
  std::size_t got = 0;
  while (got < size) {
    const ssize_t n = ::pread(fd_, p + got, size - got, static_cast<off_t>(offset) + got);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    got += static_cast<std::size_t>(n);
  }
  return got;
}

int table::open(const char *path, std::optional<table> &out, std::string &message) {
  out.reset();
  const char *shown = path != nullptr ? path : "(null)";  // as printf shows it
  file f = open_regular_file(path);
  if (!f) {
    message = printed("** Error: Unable to open file \"%s\" for read", shown);
    return SUNDISK_TABLE_UNREADABLE;
  }
  unsigned char hdr[header_bytes] = {};
  const std::size_t got = f.read_at(hdr, sizeof hdr, 0);

  char lines[3][title_bytes + 1] = {};
  for (int i = 0; i < 3; ++i) std::memcpy(lines[i], hdr + i * title_bytes, title_bytes);
  long series_number = 0;
  double title_start = 0, title_final = 0;
  const bool titled = scan_series(lines[0], &series_number);
  // A file that starts like a table but ends within its header.
  if (titled && got < sizeof hdr) {
    message = in_file("Truncated header", shown);
    return SUNDISK_TABLE_DAMAGED;
  }
  if (!titled || std::sscanf(lines[1], "Start Epoch: JED= %lf", &title_start) != 1 ||
      std::sscanf(lines[2], "Final Epoch: JED= %lf", &title_final) != 1) {
    message = printed("** Error: Unexpected title format in file\n  %s", shown);
    return SUNDISK_TABLE_DAMAGED;
  }
  const record_layout layout = series_number < INT_MIN || series_number > INT_MAX
                                   ? record_layout{0, 0}
                                   : layout_of_series(static_cast<int>(series_number));
  if (layout.coeffs == 0) {
    message = printed("** Error: Unknown ephemeris series %ld in file\n  %s", series_number, shown);
    return SUNDISK_TABLE_DAMAGED;
  }
  table t;
  try {
    t.record_.assign(static_cast<std::size_t>(layout.coeffs), 0.0);
    t.path_ = path;
  } catch (const std::bad_alloc &) {
    message = in_file("Out of memory opening the table", shown);
    return SUNDISK_NO_MEMORY;
  }

  table_header &h = t.h_;
  h.series_number = static_cast<int>(series_number);
  h.coeffs = layout.coeffs;
  h.recsize = layout.recsize;
  double start = take<double>(hdr + at_tstart, false);
  double stop = take<double>(hdr + at_tstop, false);
  double step = take<double>(hdr + at_tstep, false);
  if (agrees(start, title_start) && agrees(stop, title_final)) {
    h.reorder = false;
  } else {
    start = byte_swapped(start);
    stop = byte_swapped(stop);
    step = byte_swapped(step);
    if (!(agrees(start, title_start) && agrees(stop, title_final))) {
      message =
          "Error: Local architecture does not support IEEE-754\n"
          "       or binary epoch limits inconsistent with header";
      return SUNDISK_TABLE_DAMAGED;
    }
    h.reorder = true;
  }
  h.tstart = start;
  h.tstop = stop;
  h.tstep = step;
  h.au = take<double>(hdr + at_au, h.reorder);
  h.earth_moon_mass_ratio = take<double>(hdr + at_emrat, h.reorder);
  for (int i = 0; i < series_count; ++i) {
    const unsigned char *p = i < series_count - 1 ? hdr + at_ipt + 12 * i : hdr + at_lib_ipt;
    h.ipt[i] = {take<int>(p, h.reorder), take<int>(p + 4, h.reorder), take<int>(p + 8, h.reorder)};
  }

  // Record selection divides by the step and walks the span in whole steps,
  // each with a record number that fits an int.
  const double steps = (h.tstop - h.tstart) / h.tstep;
  const double whole_steps = std::nearbyint(steps);
  if (!(std::isfinite(h.tstep) && h.tstep > 0 && h.tstart < h.tstop && steps <= INT_MAX - 2 &&
        whole_steps >= 1 && std::fabs(steps - whole_steps) <= whole_steps_tolerance)) {
    message = printed("** Error: Invalid span %f to %f with step %g days in file\n  %s", h.tstart,
                      h.tstop, h.tstep, shown);
    return SUNDISK_TABLE_DAMAGED;
  }
  for (int i = 0; i < series_count; ++i) {
    const series_block &b = h.ipt[i];
    if (!block_fits(b, static_cast<series>(i), h.coeffs)) {
      message = printed(
          "** Error: Triple %d of 13 (%d %d %d) does not fit a record of %d doubles in file\n"
          "  %s",
          i + 1, b.first, b.coefficients, b.sub_intervals, h.coeffs, shown);
      return SUNDISK_TABLE_DAMAGED;
    }
  }

  unsigned char vals[constants * sizeof(double)];
  if (f.read_at(vals, sizeof vals, h.recsize) != sizeof vals) {
    message = in_file("Truncated constants record", shown);
    return SUNDISK_TABLE_DAMAGED;
  }
  for (int i = 0; i < constants; ++i) h.val[i] = take<double>(vals + 8 * i, h.reorder);
  if (!header_value_holds("astronomical unit (km)", "AU", h.au, hdr, h, shown, message) ||
      !header_value_holds("Earth/Moon mass ratio", "EMRAT", h.earth_moon_mass_ratio, hdr, h, shown,
                          message))
    return SUNDISK_TABLE_DAMAGED;

  t.file_ = std::move(f);
  out = std::move(t);
  return SUNDISK_OK;
}

int table::duplicate(std::unique_ptr<source> &out, std::string &message) const {
  out.reset();
  // fcntl, not dup: the copy must not outlive an exec either.
  file f(::fcntl(file_.descriptor(), F_DUPFD_CLOEXEC, 0));
  if (!f) {
    message = printed("** Error: Unable to duplicate the open table (%s) in file\n  %s",
                      std::strerror(errno), path_.c_str());
    return SUNDISK_TABLE_UNREADABLE;
  }
  try {
    std::unique_ptr<table> t(new table);
    t->path_ = path_;
    t->h_ = h_;
    t->record_.assign(record_.size(), 0.0);
    t->file_ = std::move(f);
    out = std::move(t);
  } catch (const std::bad_alloc &) {
    message = in_file("Out of memory opening the table", path_.c_str());
    return SUNDISK_NO_MEMORY;
  }
  return SUNDISK_OK;
}

int table::load(int r, std::string &message) {
  const long long offset = static_cast<long long>(r) * h_.recsize;
  if (offset > std::numeric_limits<off_t>::max()) {
    message = printed("Error seeking to new record within file \"%s\"", path_.c_str());
    return SUNDISK_TABLE_UNREADABLE;
  }
  ++record_reads_;
  const std::size_t wanted = record_.size() * sizeof(double);
  if (file_.read_at(record_.data(), wanted, offset) != wanted) {
    held_ = 0;  // the buffer is partly overwritten
    message = printed("** Error: Truncated data record %d in file\n  %s", r, path_.c_str());
    return SUNDISK_TABLE_DAMAGED;
  }
  if (h_.reorder)
    for (double &x : record_) x = byte_swapped(x);
  const double from = (r - 2) * h_.tstep + h_.tstart, to = from + h_.tstep;
  if (!(std::fabs(record_[0] - from) <= record_date_tolerance_days &&
        std::fabs(record_[1] - to) <= record_date_tolerance_days)) {
    held_ = 0;
    message = printed("** Error: Data record %d holds JED %f to %f, not %f to %f in file\n  %s", r,
                      record_[0], record_[1], from, to, path_.c_str());
    return SUNDISK_TABLE_DAMAGED;
  }
  held_ = r;
  return SUNDISK_OK;
}

int table::evaluate(double jed0, double jed1, series_set wanted, bool km, series_states &out,
                    std::string &message) {
  // The 0h that begins the date's day, and the fraction of that day,
  // whatever split the caller used.
  const auto [w0, f0] = split(jed0 - 0.5);
  const auto [w1, f1] = split(jed1);
  double whole = (w0 + w1) + 0.5;
  const auto [w2, f] = split(f0 + f1);
  whole = w2 + whole;
  const double date = whole + f;

  const table_header &h = h_;
  if (!(h.tstart <= date && date <= h.tstop)) {
    message = printed("Requested JED not within ephemeris limits:\n%f < %f || > %f", date, h.tstart,
                      h.tstop);
    return SUNDISK_OUTSIDE_TABLE;
  }
  // A date inside the span that no record holds: the records do not
  // cover the span their header gives.
  auto no_record = [&] {
    message = printed("** Error: No data record covers JED %f in file\n  %s", date, path_.c_str());
    return SUNDISK_TABLE_DAMAGED;
  };
  // Tables whose records do not start at 0h or span whole days can put a
  // date outside the record chosen by its 0h, or before the first one.
  const double q = (whole - h.tstart) / h.tstep;
  if (!(q > -1.0 && q < INT_MAX - 2)) return no_record();
  const int n = static_cast<int>(q);
  // The stop date itself would point one record past the last; the + 2
  // skips the header and constants records.
  const int r = whole == h.tstop ? n + 1 : n + 2;
  const double t = ((whole - ((r - 2) * h.tstep + h.tstart)) + f) / h.tstep;
  if (r < 2) return no_record();
  if (!(t >= 0 && t <= 1)) {
    for (int i = 0; i < series_count; ++i) {
      const series s = static_cast<series>(i);
      if (wanted.has(s) && holds(s) && !inside_block(t, h.ipt[i].sub_intervals)) return no_record();
    }
  }
  if (r != held_)
    if (const int status = load(r, message)) return status;

  const double factor = km ? 1.0 : 1.0 / h.au;
  const double intv = km ? h.tstep * seconds_per_day : h.tstep;
  wanted.for_each([&](series s) {
    const series_block &b = h.block(s);
    if (b.coefficients <= 0) return;
    const double *coef = record_.data() + (b.first - 1);
    double *into = out[index(s)].data();
    if (optional_series(s)) {
      // Angles: radians, never scaled.
      interp(workspace_, coef, b.coefficients, components(s), b.sub_intervals, into, t, intv);
    } else {
      double v[6];
      interp(workspace_, coef, b.coefficients, 3, b.sub_intervals, v, t, intv);
      for (int k = 0; k < 6; ++k) into[k] = v[k] * factor;
    }
  });
  return SUNDISK_OK;
}

}  // namespace sundisk::ephemeris
