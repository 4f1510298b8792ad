// The planetary ephemeris reader: opens a JPL export-layout table, keeps one
// data record cached, evaluates its Chebyshev series and combines bodies.
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <new>
#include <string>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <sundisk/ephemeris.h>
#include "ephemeris/reader_internal.h"

namespace sundisk::reader {

namespace {

struct file_closer {
  void operator()(std::FILE *f) const { std::fclose(f); }
};
using file_ptr = std::unique_ptr<std::FILE, file_closer>;

// Everything kept between calls about the open table.
struct table_state {
  int first_call = 1;
  std::string last_table;
  file_ptr binfile;
  table_header h;
  std::vector<double> buf;  // the cached data record, host byte order
  int recl = 0;             // its record number; 0: none
  long openings = 0;
  long record_reads = 0;
};

table_state &table() {
  static table_state s;
  return s;
}

// Chebyshev polynomials and their derivatives at the last normalised time.
struct interp_workspace {
  int first_call = 1;
  int np = 2;
  int nv = 3;
  double twot = 0;
  double pc[max_coefficients] = {};
  double vc[max_coefficients] = {};
};

interp_workspace &workspace() {
  static interp_workspace w;
  return w;
}

// Byte offsets of the header fields in record 0.
constexpr int title_bytes = 84;
constexpr int at_tstart = 2652;
constexpr int at_tstop = 2660;
constexpr int at_tstep = 2668;
constexpr int at_au = 2680;
constexpr int at_emrat = 2688;
constexpr int at_ipt = 2696;
constexpr int at_lib_ipt = 2844;
constexpr int at_names = 252;
constexpr int name_bytes = 6;

// Components the reader evaluates for each triple.
constexpr int components[13] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3};
constexpr int sun_triple = 10;
constexpr int nutation_triple = 11;
constexpr int libration_triple = 12;

// The title dates are text, so they settle which byte order the stored
// dates are in; half a day absorbs titles that round the epoch.
constexpr double epoch_tolerance_days = 0.5;
constexpr double seconds_per_day = 86400.0;
// A data record's own dates must be those its number implies: anything
// further off means the header misplaces the records.
constexpr double record_date_tolerance_days = 1e-6;
constexpr double whole_steps_tolerance = 1e-6;

// A value of type T from its bytes in the table's byte order.
template <class T>
T take(const unsigned char *p, int reorder) {
  std::array<unsigned char, sizeof(T)> bytes;
  std::memcpy(bytes.data(), p, sizeof(T));
  if (reorder) bytereorder(bytes.data(), sizeof(T), 1);
  return std::bit_cast<T>(bytes);
}

bool agrees(double stored, double title) {
  return std::fabs(stored - title) <= epoch_tolerance_days;
}

void say_in_file(const char *what, const char *path) {
  std::fprintf(stderr, "** Error: %s in file\n  %s\n", what, path);
}

// The closing: nothing of the table is left for the next opening.
void close_open_table(table_state &s) {
  s.binfile.reset();
  std::string().swap(s.last_table);
  std::vector<double>().swap(s.buf);
  s.h = table_header{};
  s.recl = 0;
  s.first_call = 1;
}

// A series with coefficients must lie inside the record, past its two
// dates, and fit interp's workspaces.  Only the nutations and librations
// may be absent (no coefficients); a body series never is.
bool triple_fits(const int *triple, int ncm, int coeffs, bool optional) {
  const long long first = triple[0], ncf = triple[1], na = triple[2];
  if (ncf == 0 && optional) return true;
  return first >= 3 && ncf >= 1 && ncf <= max_coefficients && na >= 1 &&
         first - 1 + ncf * ncm * na <= coeffs;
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
const double *named_constant(const unsigned char *hdr, const double *val, const char *name) {
  char padded[name_bytes + 1];
  std::snprintf(padded, sizeof padded, "%-6s", name);
  for (int i = 0; i < constants; ++i)
    if (std::memcmp(hdr + at_names + name_bytes * i, padded, name_bytes) == 0) return val + i;
  return nullptr;
}

// The header's astronomical unit and mass ratio scale and split every
// result: each must be a positive number, and the one the constants record
// holds under its name when the table lists it.
bool header_value_holds(const char *what, const char *name, double v, const unsigned char *hdr,
                        const double *val, const char *path) {
  if (!(std::isfinite(v) && v > 0)) {
    std::fprintf(stderr, "** Error: Invalid %s %g in file\n  %s\n", what, v, path);
    return false;
  }
  const double *constant = named_constant(hdr, val, name);
  if (constant != nullptr && *constant != v) {
    std::fprintf(stderr,
                 "** Error: Header value %.17g differs from constant %s %.17g in file\n  %s\n", v,
                 name, *constant, path);
    return false;
  }
  return true;
}

// Only a plain file can be a table: a directory opens but cannot be read,
// a pipe cannot seek to its records, and opening a FIFO would wait for a
// writer, so the file is opened without waiting and looked at first.
file_ptr open_regular_file(const char *path) {
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return nullptr;
  struct stat st;
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode) ||
      ::fcntl(fd, F_SETFL, ::fcntl(fd, F_GETFL) & ~O_NONBLOCK) != 0) {
    ::close(fd);
    return nullptr;
  }
  file_ptr f(::fdopen(fd, "rb"));
  if (!f) ::close(fd);
  return f;
}

// The opening; on failure the table state is left as the closing left it.
int open_table(table_state &s, const char *path, double *emrat, int *nut_count,
               int *lib_count) {
  ++s.openings;
  file_ptr f = open_regular_file(path);
  if (!f) {
    std::fprintf(stderr, "** Error: Unable to open file \"%s\" for read\n", path);
    return 1;
  }
  // Every read is of a whole record part: a stdio buffer would only turn a
  // record change into several block-sized reads.
  std::setvbuf(f.get(), nullptr, _IONBF, 0);
  unsigned char hdr[header_bytes] = {};
  const std::size_t got = std::fread(hdr, 1, sizeof hdr, f.get());

  char lines[3][title_bytes + 1] = {};
  for (int i = 0; i < 3; ++i) std::memcpy(lines[i], hdr + i * title_bytes, title_bytes);
  long series = 0;
  double title_start = 0, title_final = 0;
  const bool titled = scan_series(lines[0], &series);
  // A file that starts like a table but ends within its header.
  if (titled && got < sizeof hdr) {
    say_in_file("Truncated header", path);
    return 1;
  }
  if (!titled || std::sscanf(lines[1], "Start Epoch: JED= %lf", &title_start) != 1 ||
      std::sscanf(lines[2], "Final Epoch: JED= %lf", &title_final) != 1) {
    std::fprintf(stderr, "** Error: Unexpected title format in file\n  %s\n", path);
    return 1;
  }
  const series_layout layout =
      series < INT_MIN || series > INT_MAX ? series_layout{0, 0}
                                           : layout_of_series(static_cast<int>(series));
  if (layout.coeffs == 0) {
    std::fprintf(stderr, "** Error: Unknown ephemeris series %ld in file\n  %s\n", series, path);
    return 1;
  }
  std::vector<double> buf;
  std::string copy;
  try {
    buf.assign(layout.coeffs, 0.0);
    copy = path;
  } catch (const std::bad_alloc &) {
    say_in_file("Out of memory opening the table", path);
    return 1;
  }

  table_header h;
  h.coeffs = layout.coeffs;
  h.recsize = layout.recsize;
  double start = take<double>(hdr + at_tstart, 0);
  double stop = take<double>(hdr + at_tstop, 0);
  double step = take<double>(hdr + at_tstep, 0);
  if (agrees(start, title_start) && agrees(stop, title_final)) {
    h.reorder = 0;
  } else {
    start = take<double>(hdr + at_tstart, 1);
    stop = take<double>(hdr + at_tstop, 1);
    step = take<double>(hdr + at_tstep, 1);
    if (!(agrees(start, title_start) && agrees(stop, title_final))) {
      std::fputs("Error: Local architecture does not support IEEE-754\n", stderr);
      std::fputs("       or binary epoch limits inconsistent with header\n", stderr);
      return 1;
    }
    h.reorder = 1;
  }
  h.tstart = start;
  h.tstop = stop;
  h.tstep = step;
  h.au = take<double>(hdr + at_au, h.reorder);
  h.earth_moon_mass_ratio = take<double>(hdr + at_emrat, h.reorder);
  for (int i = 0; i < 13; ++i) {
    const unsigned char *p = i < 12 ? hdr + at_ipt + 12 * i : hdr + at_lib_ipt;
    for (int j = 0; j < 3; ++j) h.ipt[i][j] = take<int>(p + 4 * j, h.reorder);
  }

  // Record selection divides by the step and walks the span in whole steps,
  // each with a record number that fits an int.
  const double steps = (h.tstop - h.tstart) / h.tstep;
  const double whole_steps = std::nearbyint(steps);
  if (!(std::isfinite(h.tstep) && h.tstep > 0 && h.tstart < h.tstop && steps <= INT_MAX - 2 &&
        whole_steps >= 1 && std::fabs(steps - whole_steps) <= whole_steps_tolerance)) {
    std::fprintf(stderr,
                 "** Error: Invalid span %f to %f with step %g days in file\n  %s\n",
                 h.tstart, h.tstop, h.tstep, path);
    return 1;
  }
  for (int i = 0; i < 13; ++i) {
    if (!triple_fits(h.ipt[i], components[i], h.coeffs, i >= nutation_triple)) {
      std::fprintf(stderr,
                   "** Error: Triple %d of 13 (%d %d %d) does not fit a record of %d "
                   "doubles in file\n  %s\n",
                   i + 1, h.ipt[i][0], h.ipt[i][1], h.ipt[i][2], h.coeffs, path);
      return 1;
    }
  }

  unsigned char vals[constants * sizeof(double)];
  if (std::fseek(f.get(), h.recsize, SEEK_SET) != 0 ||
      std::fread(vals, 1, sizeof vals, f.get()) != sizeof vals) {
    say_in_file("Truncated constants record", path);
    return 1;
  }
  for (int i = 0; i < constants; ++i) h.val[i] = take<double>(vals + 8 * i, h.reorder);
  if (!header_value_holds("astronomical unit (km)", "AU", h.au, hdr, h.val, path) ||
      !header_value_holds("Earth/Moon mass ratio", "EMRAT", h.earth_moon_mass_ratio, hdr, h.val,
                          path))
    return 1;

  s.binfile = std::move(f);
  s.last_table = std::move(copy);
  s.h = h;
  s.buf = std::move(buf);
  s.recl = 0;
  s.first_call = 0;
  *emrat = h.earth_moon_mass_ratio;
  *nut_count = h.ipt[nutation_triple][1];
  *lib_count = h.ipt[libration_triple][1];
  return 0;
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

// Only for series the table holds: the opening checked their triples.
void evaluate(const table_state &s, int triple, double *out, double t, double intv) {
  const int *p = s.h.ipt[triple];
  interp(s.buf.data() + (p[0] - 1), p[1], components[triple], p[2], out, t, intv);
}

void no_record(double date, const char *path) {
  std::fprintf(stderr, "** Error: No data record covers JED %f in file\n  %s\n", date, path);
}

constexpr int n_bodies = 15;
constexpr int nutations = 14;
constexpr int librations = 15;
constexpr int earth = 3;
constexpr int moon = 10;
constexpr int sun = 11;
constexpr int barycentre = 12;
constexpr int earth_moon_barycentre = 13;

void mark(int b, int list[12]) {
  if (b <= moon) {
    list[b - 1] = 2;
    if (b == moon) list[2] = 2;
    if (b == earth) list[9] = 2;
  } else if (b == earth_moon_barycentre) {
    list[2] = 2;
  }
}

}  // namespace

series_layout layout_of_series(int series) {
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

void bytereorder(void *items, int size, int count) {
  if (size < 2) return;
  auto *p = static_cast<unsigned char *>(items);
  for (int i = 0; i < count; ++i, p += size) {
    for (int a = 0, b = size - 1; a < b; ++a, --b) std::swap(p[a], p[b]);
  }
}

void interp(const double *coef, int ncf, int ncm, int na, double *out, double t, double intv) {
  interp_workspace &c = workspace();
  if (c.first_call) {
    c.pc[0] = 1;
    c.pc[1] = 0;
    c.vc[1] = 1;
    c.first_call = 0;
  }

  double w;
  std::modf(t, &w);
  const double u = static_cast<double>(na) * t;
  const int k = static_cast<int>(u - w);
  double whole_u;
  const double f = std::modf(u, &whole_u);
  const double tc = (f + w) * 2 - 1;

  if (!(tc == c.pc[1])) {
    c.np = 2;
    c.nv = 3;
    c.pc[1] = tc;
    c.twot = tc + tc;
  }

  // The recurrences carry their last two terms in locals: through the
  // arrays every step would wait on the store before it.
  const double twot = c.twot;
  if (ncf > c.np) {
    double before = c.pc[c.np - 2], last = c.pc[c.np - 1];
    for (int i = c.np; i < ncf; ++i) {
      const double next = twot * last - before;
      c.pc[i] = next;
      before = last;
      last = next;
    }
    c.np = ncf;
  }
  const double s = na;
  const double vfac = (s + s) / intv;
  c.vc[2] = twot + twot;
  if (ncf > c.nv) {
    double before = c.vc[c.nv - 2], last = c.vc[c.nv - 1];
    for (int i = c.nv; i < ncf; ++i) {
      const double next = ((twot * last + c.pc[i - 1]) + c.pc[i - 1]) - before;
      c.vc[i] = next;
      before = last;
      last = next;
    }
    c.nv = ncf;
  }

  // Position and rate of a component summed side by side, each still from
  // the highest order down: two independent chains run at once.
  const double *block = coef + k * ncm * ncf;
  for (int i = 0; i < ncm; ++i) {
    const double *cf = block + i * ncf;
    double pos = 0, rate = 0;
    for (int j = ncf - 1; j >= 1; --j) {
      pos += c.pc[j] * cf[j];
      rate += c.vc[j] * cf[j];
    }
    if (ncf >= 1) pos += c.pc[0] * cf[0];
    out[i] = pos;
    out[ncm + i] = rate * vfac;
  }
}

int state(const double jed[2], const int list[12], const char *table_path, int km, double pv[][6],
          double nut[4], double *emrat, double pvsun[6], int *nut_count, int *lib_count) {
  table_state &s = table();
  if (!s.first_call && s.last_table != table_path) close_open_table(s);
  if (s.first_call && open_table(s, table_path, emrat, nut_count, lib_count) != 0) return 1;
  if (jed[0] == 0) return 0;

  const auto [w0, f0] = split(jed[0] - 0.5);
  const auto [w1, f1] = split(jed[1]);
  double whole = (w0 + w1) + 0.5;
  const auto [w2, f] = split(f0 + f1);
  whole = w2 + whole;
  const double date = whole + f;

  const table_header &h = s.h;
  if (!(h.tstart <= date && date <= h.tstop)) {
    std::fputs("Requested JED not within ephemeris limits:\n", stderr);
    std::fprintf(stderr, "%f < %f || > %f\n", date, h.tstart, h.tstop);
    return 1;
  }
  *emrat = h.earth_moon_mass_ratio;
  *nut_count = h.ipt[nutation_triple][1];
  *lib_count = h.ipt[libration_triple][1];

  // Tables whose records do not start at 0h or span whole days can put a
  // date outside the record chosen by its 0h, or before the first one.
  const double q = (whole - h.tstart) / h.tstep;
  if (!(q > -1.0 && q < INT_MAX - 2)) {
    no_record(date, table_path);
    return 1;
  }
  const int n = static_cast<int>(q);
  const int r = whole == h.tstop ? n + 1 : n + 2;
  const double t = ((whole - ((r - 2) * h.tstep + h.tstart)) + f) / h.tstep;
  bool inside = r >= 2;
  if (inside && !(t >= 0 && t <= 1)) {
    auto fits = [&](int triple) {
      return h.ipt[triple][1] < 1 || inside_block(t, h.ipt[triple][2]);
    };
    inside = fits(sun_triple);
    for (int i = 0; i < 10; ++i) inside = inside && (!list[i] || fits(i));
    inside = inside && (!list[10] || fits(nutation_triple));
    inside = inside && (!list[11] || fits(libration_triple));
  }
  if (!inside) {
    no_record(date, table_path);
    return 1;
  }

  if (r != s.recl) {
    const long long offset = static_cast<long long>(r) * h.recsize;
    if (offset > LONG_MAX || std::fseek(s.binfile.get(), static_cast<long>(offset), SEEK_SET) != 0) {
      std::fprintf(stderr, "Error seeking to new record within file \"%s\"\n", table_path);
      return 1;
    }
    ++s.record_reads;
    const auto wanted = static_cast<std::size_t>(h.coeffs);
    if (std::fread(s.buf.data(), sizeof(double), wanted, s.binfile.get()) != wanted) {
      s.recl = 0;  // the buffer is partly overwritten
      std::fprintf(stderr, "** Error: Truncated data record %d in file\n  %s\n", r, table_path);
      return 1;
    }
    if (h.reorder) bytereorder(s.buf.data(), sizeof(double), h.coeffs);
    const double from = (r - 2) * h.tstep + h.tstart, to = from + h.tstep;
    if (!(std::fabs(s.buf[0] - from) <= record_date_tolerance_days &&
          std::fabs(s.buf[1] - to) <= record_date_tolerance_days)) {
      s.recl = 0;
      std::fprintf(stderr,
                   "** Error: Data record %d holds JED %f to %f, not %f to %f in file\n  %s\n", r,
                   s.buf[0], s.buf[1], from, to, table_path);
      return 1;
    }
    s.recl = r;
  }

  const double factor = km ? 1.0 : 1.0 / h.au;
  const double intv = km ? h.tstep * seconds_per_day : h.tstep;
  double out[6];
  evaluate(s, sun_triple, out, t, intv);
  for (int k = 0; k < 6; ++k) pvsun[k] = out[k] * factor;
  for (int i = 0; i < 10; ++i) {
    if (!list[i]) continue;
    evaluate(s, i, out, t, intv);
    for (int k = 0; k < 6; ++k) pv[i][k] = out[k] * factor;
  }
  if (list[10] && h.ipt[nutation_triple][1] > 0) evaluate(s, nutation_triple, nut, t, intv);
  if (list[11] && h.ipt[libration_triple][1] > 0) evaluate(s, libration_triple, pv[10], t, intv);
  return 0;
}

const table_header *open_header() {
  const table_state &s = table();
  return s.first_call ? nullptr : &s.h;
}

int held_record() { return table().recl; }
long openings() { return table().openings; }
long record_reads() { return table().record_reads; }
void close_table() { close_open_table(table()); }
void reset_interp() { workspace() = interp_workspace{}; }

}  // namespace sundisk::reader

namespace {

using namespace sundisk::reader;

int pleph_checked(int target, int centre, int km, double *out, const char *table_path,
                  double jd) {
  for (int k = 0; k < 6; ++k) out[k] = 0;
  // With nutations or librations the centre plays no part: JPL's own test
  // points give it as 0.
  const bool angles = target == nutations || target == librations;
  if (target < 1 || target > n_bodies) {
    std::fprintf(stderr, "** Error: Body number %d not within 1 to 15\n", target);
    return 1;
  }
  if (!angles && (centre < 1 || centre > n_bodies)) {
    std::fprintf(stderr, "** Error: Body number %d not within 1 to 15\n", centre);
    return 1;
  }
  if (!angles && centre >= nutations) {
    std::fprintf(stderr, "** Error: Centre %d is not a body (target %d)\n", centre, target);
    return 1;
  }
  if (target == centre) return 0;

  const double jed[2] = {std::trunc(jd), std::fmod(jd, 1.0)};
  int list[12] = {};
  mark(target, list);
  if (centre >= 1 && centre < nutations) mark(centre, list);
  double pv[13][6];
  double pvsun[6];
  double emrat = 0;
  int nut_count = 0, lib_count = 0;
  auto failed = [&] {
    for (int k = 0; k < 6; ++k) out[k] = 0;
    return 1;
  };
  if (state(jed, list, table_path, km, pv, out, &emrat, pvsun, &nut_count, &lib_count) != 0)
    return failed();
  // A whole part of 0 asks only for the opening: nothing was evaluated.
  if (jed[0] == 0) return 1;

  if (angles) {
    // The angles come from a second evaluation that adds their series.
    const bool nut = target == nutations;
    if ((nut ? nut_count : lib_count) < 1) {
      std::fputs(nut ? "***** no nutations on the ephemeris file  ******\n"
                     : "***** no librations on the ephemeris file  ******\n",
                 stderr);
      return 1;
    }
    list[nut ? 10 : 11] = 2;
    if (state(jed, list, table_path, km, pv, out, &emrat, pvsun, &nut_count, &lib_count) != 0)
      return failed();
    if (!nut)
      for (int k = 0; k < 6; ++k) out[k] = pv[10][k];
    return 0;
  }

  const auto either = [&](int b) { return target == b || centre == b; };
  if (either(sun))
    for (int k = 0; k < 6; ++k) pv[sun - 1][k] = pvsun[k];
  if (either(barycentre))
    for (int k = 0; k < 6; ++k) pv[barycentre - 1][k] = 0;
  if (either(earth_moon_barycentre))
    for (int k = 0; k < 6; ++k) pv[earth_moon_barycentre - 1][k] = pv[2][k];
  if (target * centre == earth * moon && target + centre == earth + moon) {
    // The Earth is the origin; the Moon stays geocentric as read.
    for (int k = 0; k < 6; ++k) pv[2][k] = 0;
  } else if (list[9]) {
    const double divisor = emrat + 1;
    for (int k = 0; k < 6; ++k) pv[2][k] = pv[2][k] - pv[9][k] / divisor;
    for (int k = 0; k < 6; ++k) pv[9][k] = pv[9][k] + pv[2][k];
  }
  for (int k = 0; k < 6; ++k) out[k] = pv[target - 1][k] - pv[centre - 1][k];
  return 0;
}

}  // namespace

extern "C" int pleph_ext_status(int target, int centre, int km, double *out,
                                const char *table_path, double jd) {
  return pleph_checked(target, centre, km, out, table_path, jd);
}

extern "C" int pleph_status(int target, int centre, double *out, double jd) {
  return pleph_checked(target, centre, 0, out, pleph_default_table(), jd);
}

extern "C" void pleph_ext(int target, int centre, int km, double *out, const char *table_path,
                          double jd) {
  pleph_checked(target, centre, km, out, table_path, jd);
}

extern "C" void pleph(int target, int centre, double *out, double jd) {
  pleph_checked(target, centre, 0, out, pleph_default_table(), jd);
}
