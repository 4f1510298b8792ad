#include "solar/eop.h"

#include <erfa.h>
#include <sundisk/time.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

namespace sundisk::eop {

namespace {

constexpr double epoch_mjd = 43144.0;  // 1977-01-01, the epoch's day
constexpr double rad_per_arcsec = 4.84813681109536e-6;
// UTC, and so eraDat, begins in 1960.
constexpr double first_mjd = 36934.0;
// Bounds no real row comes near: UT1 - UTC is kept within 0.9 s, and the
// pole wanders within half an arcsecond.
constexpr double max_ut1_utc_s = 1.0;
constexpr double max_pole_arcsec = 2.0;
// The IERS files are daily; five days allows for any of their samplings.
constexpr double max_gap_days = 5.0;
// More than any IERS file holds; refuses a runaway read.
constexpr std::size_t max_bytes = std::size_t{1} << 26;

std::string text(const char *format, double a, double b = 0, double c = 0) {
  char buffer[256];
  std::snprintf(buffer, sizeof buffer, format, a, b, c);
  return buffer;
}

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r'))
    s.remove_suffix(1);
  return s;
}

// A whole field as a number; false for blanks or anything else.
bool number(std::string_view s, double &out) {
  s = trimmed(s);
  if (s.empty()) return false;
  if (s.front() == '+') s.remove_prefix(1);
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), out);
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(out);
}

bool whole_number(std::string_view s, double &out) {
  return number(s, out) && out == std::floor(out) && trimmed(s).find('.') == std::string_view::npos;
}

// The columns (counted from 0) of a field of a finals2000A row.
std::string_view columns(std::string_view line, std::size_t first, std::size_t count) {
  if (first >= line.size()) return {};
  return line.substr(first, count);
}

struct values {
  double mjd, x, y, dut;
};

// A finals2000A row: 0 not one, 1 a full row, 2 a row without UT1 or the
// pole (the far end of the predictions).
int finals_row(std::string_view line, values &v) {
  double yy, mm, dd;
  if (line.size() < 16 || !whole_number(columns(line, 0, 2), yy) ||
      !whole_number(columns(line, 2, 2), mm) || !whole_number(columns(line, 4, 2), dd) ||
      line[6] != ' ' || !number(columns(line, 7, 8), v.mjd) || line[12] != '.')
    return 0;
  // Bulletin B where the row has it, as astropy reads the file; else A.
  if (number(columns(line, 134, 10), v.x) && number(columns(line, 144, 10), v.y) &&
      number(columns(line, 154, 11), v.dut))
    return 1;
  if (number(columns(line, 18, 9), v.x) && number(columns(line, 37, 9), v.y) &&
      number(columns(line, 58, 10), v.dut))
    return 1;
  return 2;
}

// A C04 row: year month day MJD x y UT1-UTC ... (14 C04) or year month
// day hour MJD x y UT1-UTC ... (20 C04).
bool c04_row(std::string_view line, values &v) {
  std::string_view f[8];
  int n = 0;
  for (std::size_t i = 0; i < line.size() && n < 8;) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
    const std::size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) f[n++] = line.substr(start, i - start);
    if (i < line.size() && line[i] == '\r') break;
  }
  double year, month, day, fourth;
  if (n < 7 || !whole_number(f[0], year) || year < 1900 || year > 9999 ||
      !whole_number(f[1], month) || month < 1 || month > 12 || !whole_number(f[2], day) ||
      day < 1 || day > 31 || !number(f[3], fourth))
    return false;
  const int at = fourth > 24 ? 4 : 5;
  if (at == 5 && n < 8) return false;
  v.mjd = at == 4 ? fourth : 0;
  if (at == 5 && !number(f[4], v.mjd)) return false;
  return number(f[at], v.x) && number(f[at + 1], v.y) && number(f[at + 2], v.dut);
}

// TAI - UTC at epoch time t and at the 0h UTC that began its day; false
// where ERFA has none.
bool utc_offsets(double t, double &now, double &at_0h) {
  const double days = std::floor(t / seconds_per_day);
  const double rest = t - days * seconds_per_day;
  double u1, u2, fd;
  int y, m, d;
  return eraTaiutc(epoch_jd + days, rest / seconds_per_day, &u1, &u2) >= 0 &&
         eraJd2cal(u1, u2, &y, &m, &d, &fd) == 0 && eraDat(y, m, d, fd, &now) >= 0 &&
         eraDat(y, m, d, 0.0, &at_0h) >= 0;
}

// 1972-01-01 0h UTC: from then on TAI - UTC is constant through each day.
constexpr double utc_without_drift_t = (41317.0 - epoch_mjd) * seconds_per_day + 10.0;

}  // namespace

int parse(std::string_view all, const std::string &path, series &out, std::string &message) {
  out = series{};
  series s;
  s.path = path;
  bool decided = false, ended = false;
  long line_number = 0;
  auto damaged = [&](const std::string &why) {
    message = "the Earth orientation file " + path + ", line " + std::to_string(line_number) +
              ": " + why;
    return SUNDISK_TABLE_DAMAGED;
  };
  while (!all.empty()) {
    const std::size_t end = all.find('\n');
    const std::string_view line = all.substr(0, end);
    all.remove_prefix(end == std::string_view::npos ? all.size() : end + 1);
    ++line_number;
    if (trimmed(line).empty() || trimmed(line).front() == '#') continue;
    values v{};
    int kind = 0;
    if (!decided || s.kind == format::finals2000a) {
      kind = finals_row(line, v);
      if (kind != 0 && !decided) {
        s.kind = format::finals2000a;
        decided = true;
      }
    }
    if (kind == 0 && (!decided || s.kind == format::c04)) {
      kind = c04_row(line, v) ? 1 : 0;
      if (kind != 0 && !decided) {
        s.kind = format::c04;
        decided = true;
      }
    }
    // Before the first row, anything is a heading.
    if (!decided) continue;
    if (kind == 0) return damaged("not a row of the file's format");
    if (kind == 2) {
      ended = true;
      continue;
    }
    if (ended) return damaged("a full row after rows without UT1 or the pole");
    if (!(v.mjd >= first_mjd && v.mjd < 1e6))
      return damaged(text("MJD %.2f is before UTC began (1960) or not a date", v.mjd));
    if (!(std::fabs(v.dut) <= max_ut1_utc_s))
      return damaged(text("UT1-UTC %.7f s is beyond %g s", v.dut, max_ut1_utc_s));
    if (!(std::fabs(v.x) <= max_pole_arcsec && std::fabs(v.y) <= max_pole_arcsec))
      return damaged(text("the pole %.6f, %.6f arcsec is beyond %g arcsec", v.x, v.y,
                          max_pole_arcsec));
    if (!s.rows.empty() && !(v.mjd > s.rows.back().mjd))
      return damaged(text("MJD %.2f does not follow MJD %.2f", v.mjd, s.rows.back().mjd));
    int y, m, d;
    double fd, dat;
    if (eraJd2cal(2400000.5, v.mjd, &y, &m, &d, &fd) != 0 || eraDat(y, m, d, fd, &dat) < 0)
      return damaged(text("no TAI-UTC for MJD %.2f", v.mjd));
    s.rows.push_back({v.mjd, (v.mjd - epoch_mjd) * seconds_per_day + dat, v.dut - dat, v.x, v.y});
  }
  if (s.rows.empty()) {
    message = "the Earth orientation file " + path +
              " holds no rows of EOP C04 or finals2000A";
    return SUNDISK_TABLE_DAMAGED;
  }
  out = std::move(s);
  return SUNDISK_OK;
}

int read(const char *path, series &out, std::string &message) {
  out = series{};
  if (path == nullptr) {
    message = "no Earth orientation file named";
    return SUNDISK_NULL_ARGUMENT;
  }
  std::unique_ptr<std::FILE, int (*)(std::FILE *)> f(std::fopen(path, "rb"), std::fclose);
  if (!f) {
    message = std::string("cannot open the Earth orientation file ") + path + ": " +
              std::strerror(errno);
    return SUNDISK_TABLE_UNREADABLE;
  }
  std::string all;
  char buffer[65536];
  std::size_t n;
  while ((n = std::fread(buffer, 1, sizeof buffer, f.get())) > 0) {
    all.append(buffer, n);
    if (all.size() > max_bytes) {
      message = std::string("the Earth orientation file ") + path + " is larger than 64 MiB";
      return SUNDISK_TABLE_DAMAGED;
    }
  }
  if (std::ferror(f.get())) {
    message = std::string("cannot read the Earth orientation file ") + path;
    return SUNDISK_TABLE_UNREADABLE;
  }
  return parse(all, path, out, message);
}

int orientation_at(const series &s, double t, earth_orientation &out, std::string &message) {
  out = earth_orientation{};
  if (!std::isfinite(t)) {
    message = "the instant is not finite";
    return SUNDISK_BAD_TIME;
  }
  const std::vector<row> &r = s.rows;
  if (r.empty() || !(t >= r.front().t && t <= r.back().t)) {
    const double mjd = epoch_mjd + t / seconds_per_day;
    message = text("the instant (MJD %.5f TAI) lies outside the Earth orientation file's rows",
                   mjd) +
              " (" + s.path +
              (r.empty() ? std::string(", none)")
                         : text(", MJD %.2f to %.2f UTC)", r.front().mjd, r.back().mjd));
    return SUNDISK_OUTSIDE_TABLE;
  }
  // The first row after t (or the last), and the one before it.
  auto after = std::upper_bound(r.begin(), r.end(), t, [](double v, const row &w) { return v < w.t; });
  if (after == r.end()) --after;
  const row &b = *after;
  const row &a = after == r.begin() ? b : *(after - 1);
  // Daily rows: a gap is no place to draw a line through.
  if (b.mjd - a.mjd > max_gap_days) {
    message = text("the instant (MJD %.5f TAI) falls in a gap of %.0f days between the rows of",
                   epoch_mjd + t / seconds_per_day, b.mjd - a.mjd) +
              " the Earth orientation file " + s.path;
    return SUNDISK_OUTSIDE_TABLE;
  }
  const double f = b.t > a.t ? (t - a.t) / (b.t - a.t) : 0.0;
  auto between = [f](double u, double v) { return u + (v - u) * f; };
  out.ut1_minus_tai_s = between(a.ut1_minus_tai_s, b.ut1_minus_tai_s);
  // Before 1972 UTC drifted against TAI within the day; ERFA (eraUtcut1)
  // and astropy take the file's UT1 - UTC from the TAI - UTC of the day's
  // 0h, and so does this (the drift's own 2.6 ms a day at most ignored).
  if (t < utc_without_drift_t) {
    double now, at_0h;
    if (utc_offsets(t, now, at_0h)) out.ut1_minus_tai_s += now - at_0h;
  }
  out.xp_rad = between(a.xp_arcsec, b.xp_arcsec) * rad_per_arcsec;
  out.yp_rad = between(a.yp_arcsec, b.yp_arcsec) * rad_per_arcsec;
  return SUNDISK_OK;
}

}  // namespace sundisk::eop

namespace {

void put_message(char *message, std::size_t size, const std::string &text) noexcept {
  if (message == nullptr || size == 0) return;
  const std::size_t n = std::min(text.size(), size - 1);
  std::memcpy(message, text.data(), n);
  message[n] = '\0';
}

}  // namespace

extern "C" int sundisk_eop_open(const char *path, sundisk_eop **eop, char *message,
                                std::size_t size) noexcept {
  if (eop) *eop = nullptr;
  put_message(message, size, "");
  try {
    std::string why;
    if (eop == nullptr || path == nullptr) {
      put_message(message, size, eop ? "no Earth orientation file named" : "no place for the handle");
      return SUNDISK_NULL_ARGUMENT;
    }
    auto e = std::make_unique<sundisk_eop>();
    if (const int status = sundisk::eop::read(path, e->series, why)) {
      put_message(message, size, why);
      return status;
    }
    *eop = e.release();
    return SUNDISK_OK;
  } catch (...) {
    put_message(message, size, "out of memory");
    return SUNDISK_NO_MEMORY;
  }
}

extern "C" void sundisk_eop_close(sundisk_eop *eop) noexcept { delete eop; }

extern "C" int sundisk_eop_at(const sundisk_eop *eop, double t, double *ut1_utc_s,
                              double *xp_arcsec, double *yp_arcsec, char *message,
                              std::size_t size) noexcept {
  if (ut1_utc_s) *ut1_utc_s = 0;
  if (xp_arcsec) *xp_arcsec = 0;
  if (yp_arcsec) *yp_arcsec = 0;
  put_message(message, size, "");
  if (eop == nullptr) {
    put_message(message, size, "no Earth orientation file");
    return SUNDISK_NULL_ARGUMENT;
  }
  try {
    std::string why;
    sundisk::earth_orientation o;
    if (const int status = sundisk::eop::orientation_at(*eop, t, o, why)) {
      put_message(message, size, why);
      return status;
    }
    double now, at_0h;
    if (!sundisk::eop::utc_offsets(t, now, at_0h)) {
      put_message(message, size, "no TAI-UTC for the instant");
      return SUNDISK_BAD_TIME;
    }
    // The file's UT1 - UTC, interpolated: the orientation less the 0h offset.
    if (ut1_utc_s) *ut1_utc_s = o.ut1_minus_tai_s + at_0h;
    if (xp_arcsec) *xp_arcsec = o.xp_rad / 4.84813681109536e-6;
    if (yp_arcsec) *yp_arcsec = o.yp_rad / 4.84813681109536e-6;
    return SUNDISK_OK;
  } catch (...) {
    put_message(message, size, "out of memory");
    return SUNDISK_NO_MEMORY;
  }
}
