// A trajectory file read into segments of samples, and the Hermite or
// Lagrange polynomial through the samples nearest an instant.
#include "solar/trajectory.h"

#include <erfa.h>
#include <sundisk/time.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

#include "solar/frames.h"

namespace sundisk {

namespace {

// The au of IAU 2012 resolution B2, km: what CSV writers (astropy, sunpy,
// JPL's Horizons) mean by it.
constexpr double km_per_au = 149597870.7;
// The IAU 1976 obliquity of J2000, arcsec: SPICE's ECLIPJ2000 from J2000.
constexpr double eclipj2000_obliquity_arcsec = 84381.448;
constexpr double rad_per_arcsec = 4.84813681109536e-6;
// Unix day of 1977-01-01, the epoch of epoch times.
constexpr std::int64_t epoch_unix_day = 2557;
// Offered text beyond this many bytes is cut in messages.
constexpr std::size_t quoted_max = 80;

// ---- Messages -------------------------------------------------------------

// The text as a message shows it: control bytes and bytes past ASCII as
// \xHH, cut after quoted_max bytes.
std::string escaped(std::string_view text) {
  std::string out;
  // The cut counts bytes of the input, not of the result. An escaped byte grows to four
  // characters, so 80 control bytes give 320 characters and then the three dots.
  const std::size_t n = std::min(text.size(), quoted_max);
  for (std::size_t i = 0; i < n; ++i) {
    const auto c = static_cast<unsigned char>(text[i]);
    // The backslash is escaped along with the unprintable bytes, so a literal \x0a typed in the
    // file cannot be mistaken for an escaped line feed.
    if (c < 0x20 || c >= 0x7f || c == '\\') {
      // Five bytes hold the backslash, the x, two hex digits and the ending NUL. The value comes
      // from an unsigned char, so two digits are enough.
      char hex[5];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      out += hex;
    } else {
      out += static_cast<char>(c);
    }
  }
  if (text.size() > n) out += "...";
  return out;
}

std::string quoted(std::string_view text) { return "'" + escaped(text) + "'"; }

std::string iso_utc(double t) {
  char text[64];
  // A time the formatter refuses still yields text below, with 17 significant digits, which are
  // enough to recover the double exactly.
  if (sundisk_format_iso(t, "UTC", 3, text, sizeof text) == SUNDISK_OK) return text;
  std::snprintf(text, sizeof text, "epoch time %.17g", t);
  return text;
}

// A refusal of the file: "<name>:<line>: <what>".
struct refusal {
  std::string_view name;
  // Both the name and the message are borrowed, so they must outlive the refusal and any reader
  // that holds a reference to it.
  std::string *message;
  // The status returned is the same for each refusal, which lets a parser write "return
  // r.fail(...)" in one step.
  int fail(int line, const std::string &what) const {
    *message = std::string(name) + ":" + std::to_string(line) + ": " + what;
    return SUNDISK_TABLE_DAMAGED;
  }
};

// ---- Text -----------------------------------------------------------------

std::string_view trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
  // The result is a view into the caller's buffer, not a copy. A carriage return is not trimmed
  // here; line_reader takes it off the line's end.
  return s;
}

// Folds ASCII letters alone and does not depend on the locale. Other bytes pass unchanged.
char lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

std::string lowered(std::string_view s) {
  std::string out(s);
  for (char &c : out) c = lower(c);
  return out;
}

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (lower(a[i]) != lower(b[i])) return false;
  return true;
}

// A finite decimal number filling the whole text (a leading '+' allowed).
bool number(std::string_view s, double &value) {
  s = trimmed(s);
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty() || s.front() == '+') return false;
  // from_chars reads "inf" and "nan" too, and hex only when asked.
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  // An overflow such as 1e999 fails on the error code, and trailing text such as "12abc" fails
  // because parsing ends early. In the latter case value has already been set to 12, so callers
  // must not use it after false.
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(value);
}

// The lines of a file, numbered from 1, checked for what no line may hold.
class line_reader {
 public:
  // The reader keeps a view of the bytes and a reference to the refusal, and the lines it hands
  // out are views into the same bytes. The buffer must therefore stay alive and unchanged while
  // lines or tokens cut from them are in use.
  line_reader(std::string_view bytes, const refusal &r) : rest_(bytes), r_(r) {
    // A byte-order mark, as spreadsheets write CSV.
    if (rest_.substr(0, 3) == "\xEF\xBB\xBF") rest_.remove_prefix(3);
  }
  // The next line without its end (LF or CR LF); false at the end of the
  // bytes or on a refusal (status() then says which).
  bool next(std::string_view &line) {
    // A refusal is sticky: once status_ is set, later calls return false as well. False alone does
    // not tell a refusal from the end, so both parsers check status() after their loops.
    if (rest_.empty() || status_ != SUNDISK_OK) return false;
    ++number_;
    const std::size_t end = rest_.find('\n');
    std::string_view l = rest_.substr(0, end);
    // With no line feed left, the rest of the bytes is the last line. A file that ends in a line
    // feed does not yield an extra empty line, since rest_ is then empty.
    rest_.remove_prefix(end == std::string_view::npos ? rest_.size() : end + 1);
    // The carriage return goes before the length check, so the limit applies to the text of the
    // line without its end.
    if (!l.empty() && l.back() == '\r') l.remove_suffix(1);
    if (l.size() > trajectory_line_max) {
      status_ = r_.fail(number_, "the line is longer than " + std::to_string(trajectory_line_max) +
                                     " bytes: " + quoted(l));
      return false;
    }
    // A time field later goes to the time library as a C string, which a NUL would cut short
    // without notice.
    if (l.find('\0') != std::string_view::npos) {
      status_ = r_.fail(number_, "the line holds a NUL byte: " + quoted(l));
      return false;
    }
    line = l;
    return true;
  }
  // After the last line this still holds that line's number, which the parsers use for refusals
  // about how the file ends. For an empty file it is 0.
  int number() const { return number_; }
  int status() const { return status_; }

 private:
  std::string_view rest_;
  const refusal &r_;
  int number_ = 0;
  int status_ = SUNDISK_OK;
};

// ---- Instants -------------------------------------------------------------

// Days since 1970-01-01 of a proleptic Gregorian date (Hinnant's
// days_from_civil); years here are 0..9999.
std::int64_t unix_days(std::int64_t y, int m, int d) {
  // January and February count as months of the year before, which puts the leap day at the end of
  // the counted year, where it does not shift the other months.
  y -= m <= 2;
  // Division rounds towards zero in C++, so a negative year needs the shift to round down. Year 0
  // reaches this case: its January counts as year -1, which gives era -1 and year 399 of that era.
  const std::int64_t era = (y >= 0 ? y : y - 399) / 400;
  const std::int64_t yoe = y - era * 400;
  // The day of the year counted from 1 March as 0. January is month 10 in this count, so 1 January
  // gives (153 * 10 + 2) / 5 = 306.
  const std::int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const std::int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  // For 1977-01-01 the counted year is 1976: era 4, year 376 of it, and doe = 137240 + 94 - 3 +
  // 306 = 137637. Then 4 * 146097 + 137637 - 719468 = 2557, which is epoch_unix_day.
  return era * 146097 + doe - 719468;
}

bool leap_year(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

// Reads exactly n digits at s[i..].
bool digits(std::string_view s, std::size_t &i, int n, int &value) {
  value = 0;
  for (int k = 0; k < n; ++k, ++i) {
    // On failure i stays at the offending place and value holds the digits read so far. The size
    // test comes first, so a short text ends here without a read past it.
    if (i >= s.size() || s[i] < '0' || s[i] > '9') return false;
    value = value * 10 + (s[i] - '0');
  }
  return true;
}

// An OEM epoch, YYYY-MM-DDThh:mm:ss[.f][Z] or YYYY-DDDThh:mm:ss[.f][Z], on
// a time scale (enum sundisk_scale): the epoch time, or a reason.
bool oem_epoch(std::string_view s, int scale, double &t, std::string &why) {
  std::size_t i = 0;
  int year = 0, month = 0, day = 0, hour = 0, minute = 0, whole_second = 0;
  // The complaint about the form is set in advance, so the syntax checks below can just return
  // false. Checks with a more exact reason replace it before they return.
  why = "is not an epoch YYYY-MM-DDThh:mm:ss or YYYY-DDDThh:mm:ss";
  // The order of the conditions matters: digits moves i, the size is tested, and only then is s[i]
  // read and stepped over. The same pattern parses the rest of the text.
  if (!digits(s, i, 4, year) || i >= s.size() || s[i++] != '-') return false;
  const std::size_t date_start = i;
  std::int64_t days = 0;
  // A T three characters after the year's dash marks the day-of-year form: it is there in
  // 2020-060T but not in 2020-02-29T, where that place holds the first digit of the day.
  if (i + 3 < s.size() && s[i + 3] == 'T') {
    int ordinal = 0;
    if (!digits(s, i, 3, ordinal)) return false;
    if (ordinal < 1 || ordinal > (leap_year(year) ? 366 : 365)) {
      why = "has no day " + std::to_string(ordinal) + " in " + std::to_string(year);
      return false;
    }
    // Day 1 is 1 January itself, hence the 1 taken off. 2020-060 is 59 days after 1 January, which
    // is 29 February.
    days = unix_days(year, 1, 1) + ordinal - 1;
  } else {
    i = date_start;
    if (!digits(s, i, 2, month) || i >= s.size() || s[i++] != '-' || !digits(s, i, 2, day))
      return false;
    static constexpr int lengths[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is range-checked first, because the last condition indexes lengths with month - 1.
    // February of a leap year gains its day through the bool added to the length.
    if (month < 1 || month > 12 || day < 1 ||
        day > lengths[month - 1] + (month == 2 && leap_year(year))) {
      why = "is no date of the calendar";
      return false;
    }
    days = unix_days(year, month, day);
  }
  if (i >= s.size() || s[i++] != 'T' || !digits(s, i, 2, hour) || i >= s.size() || s[i++] != ':' ||
      !digits(s, i, 2, minute) || i >= s.size() || s[i++] != ':' || !digits(s, i, 2, whole_second))
    return false;
  double fraction = 0;
  if (i < s.size() && s[i] == '.') {
    const std::size_t start = i;
    ++i;
    while (i < s.size() && s[i] >= '0' && s[i] <= '9') ++i;
    // The fraction is parsed with its point, so ".250" reads as 0.25 and needs no scaling by its
    // digit count. A point with no digit after it is refused.
    if (i == start + 1 || !number(s.substr(start, i - start), fraction)) return false;
  }
  // The Z is accepted on each scale and does not change it; the scale comes from the caller.
  if (i < s.size() && s[i] == 'Z') ++i;
  if (i != s.size()) return false;
  // Second 60 gets through for UTC alone, at this point for any minute. The UTC conversion below
  // has its status checked, so an instant it refuses still ends as a refusal.
  if (hour > 23 || minute > 59 || whole_second > 60 ||
      (whole_second == 60 && scale != SUNDISK_UTC)) {
    why = "has no such time of day";
    return false;
  }
  // Seconds since midnight, which may pass 86400 in a leap second: 23:59:60.5 gives 82800 + 3540 +
  // 60 + 0.5 = 86400.5.
  const double second = hour * 3600.0 + minute * 60.0 + whole_second + fraction;
  int status = SUNDISK_OK;
  switch (scale) {
    case SUNDISK_UTC:
      status = sundisk_time_from_utc_day(days, second, &t);
      break;
    case SUNDISK_TDB:
      // The day and the fraction go in as two numbers because one double near JD 2450000 resolves
      // only about 40 microseconds. JD 2440587.5 is 1970-01-01 at 0h.
      status = sundisk_time_from_jd(2440587.5 + static_cast<double>(days), second / 86400.0,
                                    SUNDISK_TDB, &t);
      break;
    default: {
      // Epoch times run with TAI, so TAI needs no offset. GPS time is 19 s behind TAI and TT is
      // ahead of it, hence the opposite signs.
      const double offset = scale == SUNDISK_TT ? -tt_minus_tai_s : scale == SUNDISK_GPS ? 19.0 : 0;
      // The whole days are subtracted and multiplied as integers, so no rounding enters before the
      // seconds are added. 1977-01-02T00:00:00 in GPS gives 1 * 86400 + 0 + 19 = 86419.
      t = static_cast<double>((days - epoch_unix_day) * 86400) + second + offset;
    }
  }
  if (status != SUNDISK_OK) {
    why = "is no instant of the scale (a leap second that UTC lacks?)";
    return false;
  }
  return true;
}

// ---- Segments -------------------------------------------------------------

// The samples of a segment taken in: times increasing, the span within the
// samples, the window size fitted to the count.
int close_segment(trajectory_segment &s, double first, double last, int points, const refusal &r) {
  // Emptiness must be ruled out before front() and back() are read below.
  if (s.t.empty()) return r.fail(s.line, "the segment holds no sample");
  // The span served is the overlap of the span asked for and the samples. Samples outside it are
  // kept, because a window near the edge may still draw on them: samples at 0 and 100 with a span
  // of 40 to 60 serve 40 to 60.
  s.first = std::max(first, s.t.front());
  s.last = std::min(last, s.t.back());
  if (!(s.first <= s.last))
    return r.fail(
        s.line, "no sample lies in the segment's span " + iso_utc(first) + " to " + iso_utc(last));
  // A window cannot hold more samples than the segment has. trajectory_state relies on this when
  // it computes n - m in unsigned arithmetic.
  s.points = static_cast<int>(std::min<std::size_t>(static_cast<std::size_t>(points), s.t.size()));
  return SUNDISK_OK;
}

// Appends a sample whose time must follow the last one.
int add_sample(trajectory_segment &s, double t, const double state[6], int line,
               std::string_view time_text, const refusal &r) {
  // Equal times are refused as well as earlier ones, since set_window divides by the differences
  // between node times. Written as a negation, the test also refuses a NaN.
  if (!s.t.empty() && !(t > s.t.back()))
    return r.fail(line, "time " + quoted(time_text) + " (" + iso_utc(t) +
                            ") does not come after the previous sample's " + iso_utc(s.t.back()));
  s.t.push_back(t);
  // The states lie flat, six numbers to a sample, so sample k starts at state[6 * k]. They must
  // grow in step with the times, as trajectory_state indexes both with one number.
  s.state.insert(s.state.end(), state, state + 6);
  return SUNDISK_OK;
}

// ---- CSV ------------------------------------------------------------------

// The fields of a CSV line; false for an unclosed quote.
bool csv_fields(std::string_view line, std::vector<std::string> &fields) {
  fields.clear();
  std::string field;
  bool in_quotes = false, was_quoted = false;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const char c = line[i];
    if (in_quotes) {
      // Inside quotes a doubled quote stands for one, so "a""b" reads as a"b. This must be tested
      // before the single quote, which closes the field.
      if (c == '"' && i + 1 < line.size() && line[i + 1] == '"') {
        field += '"';
        ++i;
      } else if (c == '"') {
        in_quotes = false;
      } else {
        field += c;
      }
    } else if (c == '"' && trimmed(field).empty() && !was_quoted) {
      // A quote opens a quoted field only while nothing but blanks has come before it, and those
      // blanks are dropped. A quote in the middle of plain text is kept as a character.
      in_quotes = was_quoted = true;
      field.clear();
    } else if (c == ',') {
      // Quoted text keeps its outer blanks, unquoted text loses them.
      fields.push_back(was_quoted ? field : std::string(trimmed(field)));
      field.clear();
      was_quoted = false;
    } else {
      field += c;
    }
  }
  // Fields are split one line at a time, so a quoted field cannot run on to the next line.
  if (in_quotes) return false;
  // The last field has no comma to end it and is added here. A line that ends in a comma therefore
  // gives one more, empty field.
  fields.push_back(was_quoted ? field : std::string(trimmed(field)));
  return true;
}

int read_csv(std::string_view bytes, const refusal &r, const trajectory_options &options,
             trajectory &out) {
  line_reader lines(bytes, r);
  std::string_view line;
  // A frame of -1 means that none has been named. The line numbers are kept so that a clash with
  // the caller's options, found at the header row, can point to the line that made the claim.
  int frame = -1, frame_line = 0, units_line = 0;
  trajectory_units units = trajectory_units::km;
  bool has_units = false;
  // column of time, x, y, z, vx, vy, vz; -1 when absent
  int column[7] = {-1, -1, -1, -1, -1, -1, -1};
  static constexpr std::string_view names[7] = {"time", "x", "y", "z", "vx", "vy", "vz"};
  std::size_t header_fields = 0;
  bool header = false;
  std::vector<std::string> fields;
  trajectory_segment segment;
  while (lines.next(line)) {
    const std::string_view content = trimmed(line);
    if (content.empty()) continue;
    if (content.front() == '#') {
      // Settings count only ahead of the header row, where they are checked against the options.
      // Later comment lines are skipped unread.
      if (header) continue;
      const std::string_view comment = trimmed(content.substr(1));
      const std::size_t colon = comment.find(':');
      // A comment without a colon, or with a key other than frame and units, is plain text and
      // passes. A repeated key replaces the earlier value.
      if (colon == std::string_view::npos) continue;
      const std::string key = lowered(trimmed(comment.substr(0, colon)));
      const std::string_view value = trimmed(comment.substr(colon + 1));
      if (key == "frame") {
        if (!frame_from_name(value, frame))
          return r.fail(lines.number(), "unknown frame " + quoted(value));
        if (frame_is_spherical(frame))
          return r.fail(lines.number(), "frame " + quoted(value) +
                                            " is spherical; give its states in Cartesian form "
                                            "(heeq for hgs)");
        frame_line = lines.number();
      } else if (key == "units") {
        if (!trajectory_units_from_name(value, units))
          return r.fail(lines.number(),
                        "unknown units " + quoted(value) + " (km, km/s; m, m/s; au, au/day)");
        has_units = true;
        units_line = lines.number();
      }
      continue;
    }
    if (!csv_fields(line, fields)) return r.fail(lines.number(), "unclosed quote: " + quoted(line));
    if (!header) {
      // Columns are found by name in either letter case and in any order. Names that match none of
      // the seven are ignored, so a file may carry extra columns.
      for (std::size_t i = 0; i < fields.size(); ++i)
        for (int k = 0; k < 7; ++k)
          if (same_letters(fields[i], names[k])) {
            if (column[k] >= 0)
              return r.fail(lines.number(), "column " + quoted(fields[i]) + " named twice");
            column[k] = static_cast<int>(i);
          }
      for (int k = 0; k < 4; ++k)
        if (column[k] < 0)
          return r.fail(lines.number(), "the header row names no column " + std::string(names[k]) +
                                            " (time, x, y, z needed): " + quoted(line));
      const int velocities = (column[4] >= 0) + (column[5] >= 0) + (column[6] >= 0);
      // Velocity is all or nothing, because one flag for the trajectory chooses between Hermite
      // and Lagrange.
      if (velocities != 0 && velocities != 3)
        return r.fail(lines.number(),
                      "the header row names some of vx, vy, vz but not all: " + quoted(line));
      out.has_velocity = velocities == 3;
      // Each data row must have this many fields. That check is what keeps the column indices
      // found here within range for the rows.
      header_fields = fields.size();
      header = true;
      segment.line = lines.number();
      // The caller and the file must agree where both speak.
      if (options.frame >= 0) {
        if (frame >= 0 && frame != options.frame)
          return r.fail(frame_line, std::string("the file's frame ") + frame_name(frame) +
                                        " is not the " + frame_name(options.frame) + " asked for");
        frame = options.frame;
      }
      if (options.has_units) {
        if (has_units && units != options.units)
          return r.fail(units_line, "the file's units are not those asked for");
        // A unit from the options applies when the file names none. When neither speaks, the
        // initial km stands, with km/s for velocities.
        units = options.units;
      }
      if (frame < 0)
        return r.fail(lines.number(),
                      "no frame: give one before the header row ('# frame: hae') or by option");
      continue;
    }
    if (fields.size() != header_fields)
      return r.fail(lines.number(), std::to_string(fields.size()) +
                                        " fields where the header has " +
                                        std::to_string(header_fields) + ": " + quoted(line));
    double t = 0;
    const std::string &time_text = fields[static_cast<std::size_t>(column[0])];
    char why[256];
    // The reason written here is kept for the message, unless the text holds bytes that should not
    // be shown raw.
    const int time_status = sundisk_parse_time_reason(time_text.c_str(), &t, why, sizeof why);
    if (time_status != SUNDISK_OK) {
      // The time library quotes the text as it is; control bytes are shown.
      const bool plain = std::all_of(time_text.begin(), time_text.end(), [](char c) {
        return static_cast<unsigned char>(c) >= 0x20 && static_cast<unsigned char>(c) < 0x7f;
      });
      return r.fail(lines.number(),
                    plain ? std::string(why) : "time " + quoted(time_text) + " is not a date");
    }
    double state[6];
    const double scale_p = units == trajectory_units::km  ? 1.0
                           : units == trajectory_units::m ? 1e-3
                                                          : km_per_au;
    // Kilometres and metres share one factor between position and velocity, both being per second.
    // The au goes with days, so 1 au/day becomes 149597870.7 / 86400, about 1731.457 km/s.
    const double scale_v = units == trajectory_units::au ? km_per_au / seconds_per_day : scale_p;
    for (int k = 0; k < 6; ++k) {
      if (column[k + 1] < 0) {
        // Only velocity columns can be absent here, as the header check demands x, y and z. NaN
        // fills the slot so that each sample keeps its six numbers and an absent velocity cannot
        // pass for zero.
        state[k] = std::nan("");
        continue;
      }
      const std::string &text = fields[static_cast<std::size_t>(column[k + 1])];
      if (!number(text, state[k]))
        return r.fail(lines.number(),
                      std::string(names[k + 1]) + " " + quoted(text) + " is not a finite number");
      state[k] *= k < 3 ? scale_p : scale_v;
    }
    if (const int s = add_sample(segment, t, state, lines.number(), time_text, r)) return s;
  }
  // This has to come first: a refused line ends the loop just as the end of the file does, and the
  // samples read so far would otherwise pass for the whole table.
  if (lines.status() != SUNDISK_OK) return lines.status();
  if (!header) return r.fail(lines.number(), "no header row naming time, x, y, z");
  out.frame = frame;
  // The window's default size depends on the method, as a Hermite sample brings two conditions per
  // axis, its value and its slope, and a Lagrange sample one.
  const int points = out.has_velocity ? hermite_points_default : lagrange_points_default;
  if (segment.t.empty()) return r.fail(segment.line, "no sample after the header row");
  // A table states no span of its own, so the infinite limits leave the first and last sample as
  // the ends.
  if (const int s = close_segment(segment, -std::numeric_limits<double>::infinity(),
                                  std::numeric_limits<double>::infinity(), points, r))
    return s;
  out.segments.push_back(std::move(segment));
  return SUNDISK_OK;
}

// ---- OEM ------------------------------------------------------------------

using matrix = double[3][3];

void set_identity(matrix m) {
  // The comparison turns into 1 on the diagonal and 0 elsewhere.
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = i == j;
}

void multiply(const matrix a, const matrix b, matrix out) {
  // The product is built apart and copied at the end, so out may be the same array as a or b.
  // oem_frame depends on this when it multiplies into turn.
  matrix p;
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) p[i][j] = a[i][0] * b[0][j] + a[i][1] * b[1][j] + a[i][2] * b[2][j];
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) out[i][j] = p[i][j];
}

// From EME2000 to the ICRS: the transpose of ERFA's frame bias.
void eme2000_to_icrs(matrix m) {
  double rb[3][3], rp[3][3], rbp[3][3];
  // Three matrices come back, of which only the bias rb is used. It turns ICRS axes into those of
  // the mean equator and equinox of J2000, and as a rotation its inverse is its transpose.
  eraBp06(2451545.0, 0.0, rb, rp, rbp);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) m[i][j] = rb[j][i];
}

// From ECLIPJ2000 to EME2000.
void ecliptic_to_equator(matrix m) {
  const double e = eclipj2000_obliquity_arcsec * rad_per_arcsec;
  // A rotation about the x axis, which both frames share. The ecliptic y axis (0, 1, 0) becomes
  // (0, cos e, sin e), about (0, 0.9175, 0.3978).
  set_identity(m);
  m[1][1] = std::cos(e);
  m[1][2] = -std::sin(e);
  m[2][1] = std::sin(e);
  m[2][2] = std::cos(e);
}

bool itrf_name(std::string_view f) {
  // Accepts ITRF alone or followed by digits and dashes, such as ITRF2014 or ITRF-97. The
  // realization is not kept: all of them lead to the same frame in oem_frame.
  if (f.size() < 4 || !same_letters(f.substr(0, 4), "ITRF")) return false;
  for (char c : f.substr(4))
    if (c != '-' && (c < '0' || c > '9')) return false;
  return true;
}

// The sundisk frame of an OEM centre and frame, and the turn into it;
// false when not supported.
bool oem_frame(std::string_view centre, std::string_view ref, bool eme2000_as_icrf, int &frame,
               bool &barycentric, matrix turn) {
  set_identity(turn);
  barycentric = false;
  const bool icrf = same_letters(ref, "ICRF");
  const bool eme = same_letters(ref, "EME2000") || same_letters(ref, "J2000");
  const bool ecliptic = same_letters(ref, "ECLIPJ2000");
  // The bias stays the identity when the caller wants EME2000 read as ICRF, so the products below
  // need no case of their own for it.
  matrix bias;
  set_identity(bias);
  if (!eme2000_as_icrf) eme2000_to_icrs(bias);
  matrix ecl;
  ecliptic_to_equator(ecl);
  if (same_letters(centre, "SUN") || same_letters(centre, "SOLAR SYSTEM BARYCENTER") ||
      same_letters(centre, "SSB")) {
    // Sun and barycentre share the same axes and frame; this flag alone tells where the origin
    // lies.
    barycentric = !same_letters(centre, "SUN");
    frame = SUNDISK_FRAME_ICRF;
    if (icrf) return true;
    if (eme) {
      multiply(bias, turn, turn);
      return true;
    }
    if (ecliptic) {
      // The matrix on the right acts first: ecliptic to EME2000, then the bias to the ICRS.
      // Rotations do not commute, so the order matters.
      multiply(bias, ecl, turn);
      return true;
    }
    return false;
  }
  if (same_letters(centre, "EARTH")) {
    // gei is EME2000 about the Earth, so the bias needs no turn there.
    if (icrf || same_letters(ref, "GCRF")) {
      frame = SUNDISK_FRAME_GCRS;
      return true;
    }
    if (eme || ecliptic) {
      // With EME2000 read as ICRF the axes are those of the GCRS. Otherwise gei takes them as they
      // are, and ecliptic states need just the tilt to the equator.
      frame = eme2000_as_icrf ? SUNDISK_FRAME_GCRS : SUNDISK_FRAME_GEI;
      if (ecliptic) multiply(ecl, turn, turn);
      return true;
    }
    if (itrf_name(ref)) {
      frame = SUNDISK_FRAME_ITRS;
      return true;
    }
  }
  return false;
}

bool time_system(std::string_view name, int &scale) {
  static constexpr struct {
    std::string_view name;
    int scale;
  } systems[] = {{"UTC", SUNDISK_UTC},
                 {"TAI", SUNDISK_TAI},
                 {"TT", SUNDISK_TT},
                 {"TDB", SUNDISK_TDB},
                 {"GPS", SUNDISK_GPS}};
  // When no name matches, scale is left as it was and false is returned.
  for (const auto &s : systems)
    if (same_letters(name, s.name)) {
      scale = s.scale;
      return true;
    }
  return false;
}

// The metadata of one segment as text, checked as a whole at META_STOP. Both arrays are indexed by
// the enum below, and a line number of 0 means the keyword has not been given.
struct oem_metadata {
  int line = 0;
  std::string values[13];
  int lines[13] = {};
};
// The order must match the enum that follows, since the index at which a keyword is found here is
// the index of its value.
constexpr std::string_view metadata_keys[13] = {
    "OBJECT_NAME", "OBJECT_ID",          "CENTER_NAME",
    "REF_FRAME",   "REF_FRAME_EPOCH",    "TIME_SYSTEM",
    "START_TIME",  "USEABLE_START_TIME", "USEABLE_STOP_TIME",
    "STOP_TIME",   "INTERPOLATION",      "INTERPOLATION_DEGREE",
    "COMMENT"};
enum {
  object_name,
  object_id,
  center_name,
  ref_frame,
  ref_frame_epoch,
  time_system_key,
  start_time,
  useable_start,
  useable_stop,
  stop_time,
  interpolation,
  interpolation_degree
};

// A KVN "KEY = value" line: false when it holds no '='.
bool key_value(std::string_view line, std::string_view &key, std::string_view &value) {
  // The split is at the first '=', so the value may hold others. Both results are views into the
  // line and stay untouched when false is returned.
  const std::size_t eq = line.find('=');
  if (eq == std::string_view::npos) return false;
  key = trimmed(line.substr(0, eq));
  value = trimmed(line.substr(eq + 1));
  return true;
}

bool is_comment(std::string_view content) {
  // A blank or the end must follow the word, so a keyword that merely starts with COMMENT is not
  // taken for one. The text must already be trimmed.
  return content.substr(0, 7) == "COMMENT" &&
         (content.size() == 7 || content[7] == ' ' || content[7] == '\t');
}

// What a segment's metadata set: frame, scale, span, window.
struct segment_setup {
  int frame = 0;
  bool barycentric = false;
  // Has no initial value: oem_frame fills it, and data lines are read only after check_metadata
  // has succeeded.
  matrix turn;
  int scale = SUNDISK_UTC;
  double first = 0, last = 0;
  int points = hermite_points_default;
};

int check_metadata(const oem_metadata &m, const trajectory_options &options, const refusal &r,
                   int stop_line, segment_setup &s) {
  static constexpr int required[] = {object_name,     object_id,  center_name, ref_frame,
                                     time_system_key, start_time, stop_time};
  // An absent keyword has no line of its own, so the refusal points to the META_STOP line. Empty
  // text can stand for absent because read_oem refuses a keyword with no value.
  for (int k : required)
    if (m.values[k].empty())
      return r.fail(stop_line, "the metadata lack " + std::string(metadata_keys[k]));
  if (!oem_frame(m.values[center_name], m.values[ref_frame], options.eme2000_as_icrf, s.frame,
                 s.barycentric, s.turn))
    return r.fail(m.lines[ref_frame],
                  "CENTER_NAME " + quoted(m.values[center_name]) + " with REF_FRAME " +
                      quoted(m.values[ref_frame]) +
                      " is not supported (SUN or SOLAR SYSTEM BARYCENTER with ICRF, EME2000 or "
                      "ECLIPJ2000; EARTH with ICRF, GCRF, EME2000, ECLIPJ2000 or ITRF)");
  if (!time_system(m.values[time_system_key], s.scale))
    return r.fail(m.lines[time_system_key], "TIME_SYSTEM " + quoted(m.values[time_system_key]) +
                                                " is not supported (UTC, TAI, TT, TDB, GPS)");
  double times[4];
  static constexpr int time_keys[4] = {start_time, useable_start, useable_stop, stop_time};
  for (int k = 0; k < 4; ++k) {
    const int key = time_keys[k];
    // An absent useable bound becomes minus or plus infinity, so it drops out of the max and min
    // below.
    times[k] =
        k == 1 ? -std::numeric_limits<double>::infinity() : std::numeric_limits<double>::infinity();
    if (m.values[key].empty()) continue;
    std::string why;
    // The scale must be known by now, which is why TIME_SYSTEM is looked up before the times.
    if (!oem_epoch(m.values[key], s.scale, times[k], why))
      return r.fail(m.lines[key],
                    std::string(metadata_keys[key]) + " " + quoted(m.values[key]) + " " + why);
  }
  if (!(times[0] <= times[3]))
    return r.fail(m.lines[stop_time], "STOP_TIME comes before START_TIME");
  // The narrower bound wins on each side. A start of 0 s, a useable start of 600 s and a stop of
  // 7200 s with no useable stop give a span of 600 to 7200 s.
  s.first = std::max(times[0], times[1]);
  s.last = std::min(times[3], times[2]);
  if (!(s.first <= s.last))
    return r.fail(m.lines[useable_stop] ? m.lines[useable_stop] : stop_line,
                  "the useable span is empty");
  // The name is checked but chooses nothing: an OEM is marked as having velocities, so
  // trajectory_state runs Hermite for each of the three.
  if (!m.values[interpolation].empty()) {
    const std::string &i = m.values[interpolation];
    if (!same_letters(i, "HERMITE") && !same_letters(i, "LAGRANGE") && !same_letters(i, "LINEAR"))
      return r.fail(m.lines[interpolation],
                    "INTERPOLATION " + quoted(i) + " is not HERMITE, LAGRANGE or LINEAR");
  }
  if (!m.values[interpolation_degree].empty()) {
    double d = 0;
    if (!number(m.values[interpolation_degree], d) || d != std::floor(d) || d < 1 || d > 99)
      return r.fail(m.lines[interpolation_degree], "INTERPOLATION_DEGREE " +
                                                       quoted(m.values[interpolation_degree]) +
                                                       " is not a whole number 1 to 99");
    // A polynomial of degree d needs d + 1 conditions and a Hermite sample gives two, so this is
    // (d + 1) / 2 rounded up. Degree 7 gives 4 samples and degree 4 gives 3. The limits turn
    // degree 1 into 2 samples and degree 99 into 8.
    s.points = std::clamp(static_cast<int>(d + 1) / 2 + static_cast<int>(d + 1) % 2, 2, 8);
  }
  return SUNDISK_OK;
}

int read_oem(std::string_view bytes, const refusal &r, const trajectory_options &options,
             trajectory &out) {
  line_reader lines(bytes, r);
  std::string_view line;
  // The section being read. META_START leads into metadata, META_STOP into data, and a covariance
  // block returns to data when it ends.
  enum class where { header, metadata, data, covariance } at = where::header;
  bool version = false, creation = false, originator = false;
  oem_metadata meta;
  segment_setup setup;
  bool have_setup = false;
  trajectory_segment segment;
  std::vector<std::string_view> tokens;
  // Closes the segment being filled. A segment has no end mark, so this runs when the next
  // META_START arrives and once more at the end of the file. With no segment under way it does
  // nothing.
  auto finish_segment = [&]() -> int {
    if (!have_setup) return SUNDISK_OK;
    if (const int s = close_segment(segment, setup.first, setup.last, setup.points, r)) return s;
    // Segments must come in time order because trajectory_state searches them by halving. Two that
    // meet at one instant are allowed, and the test serves() gives that instant to the earlier
    // one.
    if (!out.segments.empty() && segment.first < out.segments.back().last)
      return r.fail(segment.line, "the segment begins at " + iso_utc(segment.first) +
                                      ", before the previous one ends (" +
                                      iso_utc(out.segments.back().last) + ")");
    out.segments.push_back(std::move(segment));
    // A moved-from object has no promised content, so the next segment starts from a fresh one.
    segment = trajectory_segment{};
    have_setup = false;
    return SUNDISK_OK;
  };
  while (lines.next(line)) {
    const std::string_view content = trimmed(line);
    // Blank lines and comments are dropped before the section is looked at, so they may stand in
    // any of them.
    if (content.empty() || is_comment(content)) continue;
    std::string_view key, value;
    const bool kv = key_value(content, key, value);
    // Covariance lines are passed over unread up to their stop mark. This comes before the other
    // tests so that nothing inside the block is taken for a keyword or a sample.
    if (at == where::covariance) {
      if (content == "COVARIANCE_STOP") at = where::data;
      continue;
    }
    if (content == "META_START") {
      if (at == where::header && !(version && creation && originator))
        return r.fail(lines.number(), std::string("the header lacks ") +
                                          (!creation ? "CREATION_DATE" : "ORIGINATOR"));
      if (at == where::metadata) return r.fail(lines.number(), "META_START inside the metadata");
      // Must run before the new metadata are read, since closing the former segment still needs
      // the span and window in setup, which META_STOP overwrites.
      if (const int s = finish_segment()) return s;
      meta = oem_metadata{};
      meta.line = lines.number();
      at = where::metadata;
      continue;
    }
    switch (at) {
      case where::header: {
        if (!kv) return r.fail(lines.number(), "not a KVN line of the header: " + quoted(line));
        // Points to the flag of the keyword, so one piece of code below handles the repeat, the
        // order and the mark for all three.
        bool *seen = key == "CCSDS_OEM_VERS"  ? &version
                     : key == "CREATION_DATE" ? &creation
                     : key == "ORIGINATOR"    ? &originator
                                              : nullptr;
        // This keyword is optional and not kept, and it is exempt from the order and repeat checks
        // below.
        if (key == "MESSAGE_ID") continue;
        if (seen == nullptr)
          return r.fail(lines.number(), "unknown keyword " + quoted(key) + " in the header");
        if (*seen) return r.fail(lines.number(), quoted(key) + " given twice");
        if (!version && seen != &version)
          return r.fail(lines.number(), "CCSDS_OEM_VERS must come first");
        if (seen == &version && value != "1.0" && value != "2.0" && value != "3.0")
          return r.fail(lines.number(),
                        "CCSDS_OEM_VERS " + quoted(value) + " is not 1.0, 2.0 or 3.0");
        *seen = true;
        break;
      }
      case where::metadata: {
        if (content == "META_STOP") {
          if (const int s = check_metadata(meta, options, r, lines.number(), setup)) return s;
          // The first segment sets the frame and the object's name for the whole trajectory. Later
          // ones are compared with it.
          if (out.segments.empty() && !have_setup) {
            out.frame = setup.frame;
            out.barycentric = setup.barycentric;
            out.object = meta.values[object_name];
          } else if (setup.frame != out.frame || setup.barycentric != out.barycentric) {
            // The comparison is of resulting frames, not names. About the Sun, a segment in ICRF
            // may be followed by one in ECLIPJ2000: both end in the ICRF, each through its own
            // turn.
            return r.fail(meta.lines[ref_frame],
                          "the segment's CENTER_NAME and REF_FRAME make another frame than the "
                          "first segment's");
          }
          have_setup = true;
          segment.line = meta.line;
          at = where::data;
          break;
        }
        if (!kv) return r.fail(lines.number(), "not a KVN line of the metadata: " + quoted(line));
        // The search stops at 12, one short of the table's end, so the entry COMMENT does not
        // count as a keyword with a value.
        int k = 0;
        while (k < 12 && key != metadata_keys[k]) ++k;
        if (k == 12)
          return r.fail(lines.number(), "unknown keyword " + quoted(key) + " in the metadata");
        if (!meta.values[k].empty() || meta.lines[k] != 0)
          return r.fail(lines.number(), quoted(key) + " given twice");
        if (value.empty()) return r.fail(lines.number(), quoted(key) + " has no value");
        meta.values[k] = std::string(value);
        meta.lines[k] = lines.number();
        break;
      }
      case where::data: {
        if (content == "COVARIANCE_START") {
          at = where::covariance;
          break;
        }
        // An '=' has no place in a sample, so a stray keyword is reported as such and not as a
        // wrong field count.
        if (kv || content == "META_STOP")
          return r.fail(lines.number(), "not a data line: " + quoted(line));
        tokens.clear();
        std::size_t i = 0;
        while (i < content.size()) {
          while (i < content.size() && (content[i] == ' ' || content[i] == '\t')) ++i;
          const std::size_t start = i;
          while (i < content.size() && content[i] != ' ' && content[i] != '\t') ++i;
          if (i > start) tokens.push_back(content.substr(start, i - start));
        }
        // Seven fields are the epoch, position and velocity; ten add the accelerations.
        if (tokens.size() != 7 && tokens.size() != 10)
          return r.fail(lines.number(), "a data line holds an epoch and 6 or 9 numbers, not " +
                                            std::to_string(tokens.size()) +
                                            " fields: " + quoted(line));
        double t = 0;
        std::string why;
        if (!oem_epoch(tokens[0], setup.scale, t, why))
          return r.fail(lines.number(), "epoch " + quoted(tokens[0]) + " " + why);
        double raw[6], state[6];
        for (int k = 0; k < 6; ++k)
          if (!number(tokens[static_cast<std::size_t>(k + 1)], raw[k]))
            return r.fail(lines.number(), quoted(tokens[static_cast<std::size_t>(k + 1)]) +
                                              " is not a finite number");
        // The turn is constant in time, so position (v = 0) and velocity (v = 1) take the same
        // matrix and no extra term arises. No unit factor is applied.
        for (int j = 0; j < 3; ++j)
          for (int v = 0; v < 2; ++v)
            state[j + 3 * v] = setup.turn[j][0] * raw[3 * v] + setup.turn[j][1] * raw[3 * v + 1] +
                               setup.turn[j][2] * raw[3 * v + 2];
        // Accelerations must be valid numbers but are not stored, as the interpolation uses
        // positions and velocities alone.
        for (std::size_t k = 7; k < tokens.size(); ++k) {
          double a = 0;
          if (!number(tokens[k], a))
            return r.fail(lines.number(), quoted(tokens[k]) + " is not a finite number");
        }
        if (const int s = add_sample(segment, t, state, lines.number(), tokens[0], r)) return s;
        break;
      }
      // Covariance lines are handled ahead of the switch; the case is here to cover each value of
      // the enum.
      case where::covariance:
        break;
    }
  }
  // A refused line also ends the loop, so its status goes out before the end of the file is
  // judged.
  if (lines.status() != SUNDISK_OK) return lines.status();
  if (at == where::metadata) return r.fail(lines.number(), "the file ends inside the metadata");
  if (at == where::covariance)
    return r.fail(lines.number(), "the file ends inside a covariance section");
  if (!have_setup && out.segments.empty())
    return r.fail(lines.number(), "no segment (META_START ... META_STOP and data lines)");
  // No META_START follows the last segment, so it is closed here.
  if (const int s = finish_segment()) return s;
  out.oem = true;
  out.has_velocity = true;
  return SUNDISK_OK;
}

// ---- Interpolation ------------------------------------------------------

constexpr double not_a_number = std::numeric_limits<double>::quiet_NaN();

// The nodes of a window and what depends on them alone, into the cursor.
void set_window(const trajectory_segment &g, std::size_t s, std::size_t w, std::size_t m,
                trajectory_cursor &cur) {
  // These two indices are the key of the cached window: trajectory_state skips this function while
  // both still match.
  cur.window_segment = s;
  cur.window = w;
  cur.t_ref = g.t[w];
  // Scaled to the window's mean spacing, so the nodes lie near 0 .. m-1.
  cur.h = m > 1 ? (g.t[w + m - 1] - g.t[w]) / static_cast<double>(m - 1) : 1.0;
  // With samples at 0, 60, 120 and 180 s, h is 60 and u is 0, 1, 2, 3. Working in spacings keeps
  // the products below from growing with powers of the spacing in seconds.
  for (std::size_t k = 0; k < m; ++k) cur.u[k] = (g.t[w + k] - cur.t_ref) / cur.h;
  for (std::size_t k = 0; k < m; ++k) {
    // The product gives the Lagrange weight of node k, and the sum is the slope of its basis
    // polynomial at the node itself. For nodes 0, 1, 2 and k = 0 the product is (-1)(-2) = 2, so
    // the weight is 0.5, and the sum is -1 - 0.5 = -1.5.
    double product = 1, sum = 0;
    for (std::size_t j = 0; j < m; ++j)
      if (j != k) {
        product *= cur.u[k] - cur.u[j];
        sum += 1 / (cur.u[k] - cur.u[j]);
      }
    cur.weight[k] = 1 / product;
    cur.c[k] = sum;
  }
}

int outside(const trajectory &tr, double t, std::string &message) {
  const auto &segs = tr.segments;
  if (t < tr.first() || t > tr.last()) {
    message = iso_utc(t) + " is outside the trajectory's span, " + trajectory_span_text(tr);
    return SUNDISK_OUTSIDE_TABLE;
  }
  // Starts at 1 because t is not before the first segment. The loop stops at the first segment
  // that begins after t, so the gap lies between s - 1 and s.
  std::size_t s = 1;
  while (s < segs.size() && !(t < segs[s].first)) ++s;
  message = iso_utc(t) + " falls between segments: " + iso_utc(segs[s - 1].first) + " to " +
            iso_utc(segs[s - 1].last) + " and " +
            (s < segs.size() ? iso_utc(segs[s].first) + " to " + iso_utc(segs[s].last) : "");
  return SUNDISK_OUTSIDE_TABLE;
}

bool serves(const trajectory &tr, std::size_t s, double t) {
  const trajectory_segment &g = tr.segments[s];
  // An instant shared by two touching segments belongs to the earlier one, whatever the cursor
  // held before. Results therefore do not depend on the order of calls.
  return g.first <= t && t <= g.last && (s == 0 || t > tr.segments[s - 1].last);
}

}  // namespace

// ---- Public ---------------------------------------------------------------

bool trajectory_units_from_name(std::string_view name, trajectory_units &units) {
  // Blanks go and letters are lowered before the comparison, so "KM, km/s" and "km,km/s" are the
  // same name.
  std::string s;
  for (char c : name)
    if (c != ' ' && c != '\t') s += lower(c);
  if (s == "km" || s == "km,km/s")
    units = trajectory_units::km;
  else if (s == "m" || s == "m,m/s")
    units = trajectory_units::m;
  else if (s == "au" || s == "au,au/day" || s == "au,au/d")
    units = trajectory_units::au;
  else
    return false;
  return true;
}

std::size_t trajectory::samples() const {
  std::size_t n = 0;
  for (const auto &s : segments) n += s.t.size();
  return n;
}

std::string trajectory_span_text(const trajectory &tr) {
  if (tr.segments.empty()) return "empty";
  return iso_utc(tr.first()) + " to " + iso_utc(tr.last());
}

int trajectory_read(std::string_view bytes, std::string_view name,
                    const trajectory_options &options, trajectory &out, std::string &message) {
  // Cleared at once, so that an early return does not leave an older trajectory in place.
  out = trajectory{};
  message.clear();
  if (options.frame >= 0 &&
      (frame_name(options.frame) == nullptr || frame_is_spherical(options.frame))) {
    message = frame_name(options.frame) == nullptr
                  ? "unknown frame " + std::to_string(options.frame)
                  : std::string("frame ") + frame_name(options.frame) +
                        " is spherical; give the states in Cartesian form (heeq for hgs)";
    return SUNDISK_BAD_OPTION;
  }
  const refusal r{name, &message};
  // The first line that is not blank tells the format.
  std::string_view head = bytes;
  // Only this copy of the view moves forward. The parsers receive all the bytes, so their line
  // numbers count the leading blank lines too.
  if (head.substr(0, 3) == "\xEF\xBB\xBF") head.remove_prefix(3);
  while (!head.empty() && (head.front() == ' ' || head.front() == '\t' || head.front() == '\r' ||
                           head.front() == '\n'))
    head.remove_prefix(1);
  int status;
  if (head.substr(0, 14) == "CCSDS_OEM_VERS") {
    status = read_oem(bytes, r, options, out);
  } else if (head.substr(0, 6) == "CCSDS_" || head.substr(0, 1) == "<") {
    // At most 40 bytes of the first line are quoted. A file with no line end gives npos here,
    // which the minimum turns into 40, and substr shortens that to what there is.
    const std::size_t end = std::min(head.find_first_of("\r\n"), std::size_t{40});
    status = r.fail(
        1, "not a CSV table nor a KVN OEM (CCSDS_OEM_VERS first): " + quoted(head.substr(0, end)));
  } else {
    status = read_csv(bytes, r, options, out);
  }
  if (status == SUNDISK_OK) {
    // Velocities read from the file take precedence; they are derived only when the file has none
    // and the caller asks for them.
    out.derive_velocity = !out.has_velocity && options.derive_velocity;
  } else {
    // A refusal may come after several segments have been stored, so the partial result is thrown
    // away.
    out = trajectory{};
  }
  return status;
}

int trajectory_read_file(const std::string &path, const trajectory_options &options,
                         trajectory &out, std::string &message) {
  out = trajectory{};
  // Cleared so that the message does not report an older failure. If the stream leaves no code,
  // EIO stands in below.
  errno = 0;
  std::ifstream in(path, std::ios::binary);
  if (!in) {
    message = "cannot open trajectory file " + path + ": " + std::strerror(errno ? errno : EIO);
    return SUNDISK_TABLE_UNREADABLE;
  }
  in.seekg(0, std::ios::end);
  const std::streamoff length = in.tellg();
  // The sign is tested before the cast, since tellg gives -1 on failure and that would turn into a
  // huge unsigned size.
  if (length < 0 || static_cast<std::uint64_t>(length) > trajectory_file_max) {
    message = "cannot read trajectory file " + path +
              (length < 0 ? std::string() : ": larger than 1 GiB");
    return SUNDISK_TABLE_UNREADABLE;
  }
  in.seekg(0, std::ios::beg);
  std::string bytes(static_cast<std::size_t>(length), '\0');
  // The file must supply the whole length measured above. A shorter read, as when the file shrinks
  // meanwhile, is refused and not parsed in part.
  if (!in.read(bytes.data(), length)) {
    message = "cannot read trajectory file " + path;
    return SUNDISK_TABLE_UNREADABLE;
  }
  return trajectory_read(bytes, path, options, out, message);
}

int trajectory_state(const trajectory &tr, double t, trajectory_cursor &cursor, double state[6],
                     bool &velocity, std::string &message) {
  // The state starts as zeros, so the refusals below leave zeros behind and not old numbers.
  for (int k = 0; k < 6; ++k) state[k] = 0;
  velocity = false;
  // Must come before the searches, because a NaN compares false with everything and has no place
  // in an ordering.
  if (!std::isfinite(t)) {
    message = "the instant is not finite";
    return SUNDISK_BAD_TIME;
  }
  if (tr.segments.empty()) {
    message = "the trajectory is empty";
    return SUNDISK_OUTSIDE_TABLE;
  }
  // The segment: the cursor's, its successor, or a search.
  std::size_t s = cursor.segment;
  // The cursor is only a hint: its index is checked against this trajectory before use, and a
  // wrong one costs a search but does not change the answer.
  if (s >= tr.segments.size() || !serves(tr, s, t)) {
    if (s + 1 < tr.segments.size() && serves(tr, s + 1, t)) {
      ++s;
    } else {
      // Finds the first segment that ends at or after t. That segment may still begin after t,
      // which means a gap, so serves() is asked once more.
      const auto it =
          std::lower_bound(tr.segments.begin(), tr.segments.end(), t,
                           [](const trajectory_segment &g, double x) { return g.last < x; });
      s = static_cast<std::size_t>(it - tr.segments.begin());
      if (s >= tr.segments.size() || !serves(tr, s, t)) return outside(tr, t, message);
    }
    // The interval was an index into the former segment and starts again at 0. The window needs no
    // reset, as its key includes the segment.
    cursor.segment = s;
    cursor.interval = 0;
  }
  const trajectory_segment &g = tr.segments[s];
  const std::vector<double> &ts = g.t;
  const std::size_t n = ts.size();
  const bool give_velocity = tr.has_velocity || tr.derive_velocity;
  velocity = give_velocity;
  // The interval [ts[i], ts[i+1]] that holds t.
  std::size_t i = cursor.interval;
  if (n == 1) {
    i = 0;
  } else if (!(i + 1 < n && ts[i] <= t && t <= ts[i + 1])) {
    // Instants that move forward in small steps land in the next interval, which this test finds
    // without a search.
    if (i + 2 < n && ts[i + 1] <= t && t <= ts[i + 2]) {
      ++i;
    } else {
      i = static_cast<std::size_t>(std::upper_bound(ts.begin(), ts.end(), t) - ts.begin());
      // The cap keeps i + 1 a valid index when t is the last sample. With samples at 0, 60, 120
      // and t = 120 the search gives 3, so i would be 2 and becomes 1.
      i = std::min(i == 0 ? 0 : i - 1, n - 2);
    }
  }
  cursor.interval = i;
  // At a sample, the sample as read.
  const std::size_t exact = ts[i] == t ? i : (i + 1 < n && ts[i + 1] == t ? i + 1 : n);
  if (exact < n) {
    // Copying the sample avoids rounding, and it keeps the basis below from dividing by a zero
    // distance to the node.
    for (int k = 0; k < 6; ++k) state[k] = g.state[exact * 6 + static_cast<std::size_t>(k)];
    // The file's own velocity completes the answer. A derived one does not exist yet, so that case
    // goes on to the window with the position already set.
    if (!tr.has_velocity) {
      if (!tr.derive_velocity) {
        for (int k = 3; k < 6; ++k) state[k] = not_a_number;
        return SUNDISK_OK;
      }
    } else {
      return SUNDISK_OK;
    }
  }
  // The window of samples, centred on the interval, kept in the segment.
  const auto m = static_cast<std::size_t>(g.points);
  // With four samples half is 1, so interval 5 gets the window 4 to 7, with two samples on either
  // side of t.
  const std::size_t half = (m - 1) / 2;
  std::size_t w = i >= half ? i - half : 0;
  // Near the end of the segment the window slides back to stay inside, as it starts at 0 near the
  // beginning. It keeps its size and is then no longer centred.
  w = std::min(w, n - m);
  // Consecutive instants in one interval share a window, so the weights are worked out again only
  // when it moves.
  if (cursor.window_segment != s || cursor.window != w) set_window(g, s, w, m, cursor);
  const double x = (t - cursor.t_ref) / cursor.h;
  const double *base = g.state.data() + w * 6;
  // The Lagrange basis l_k of the window's nodes at x and its derivative
  // (x is a node only for a sample's own epoch).
  double l[trajectory_points_max], dl[trajectory_points_max], d[trajectory_points_max];
  if (exact < n) {
    // The sample's place within the window. It is there because the window holds both ends of the
    // interval.
    const std::size_t e = exact - w;
    for (std::size_t k = 0; k < m; ++k) {
      l[k] = k == e;
      // The slopes of the basis at node e, written without the distance that is zero there. For
      // nodes 0, 1, 2 and e = 1 they are -0.5, 0 and 0.5, the central difference.
      dl[k] =
          k == e ? cursor.c[k] : cursor.weight[k] / cursor.weight[e] / (cursor.u[e] - cursor.u[k]);
    }
  } else {
    // One product of all distances serves each k by multiplying back 1 / d_k, which takes m steps
    // and not m squared. For nodes 0 and 1 at x = 0.25 the product is -0.1875, so l_0 = -1 *
    // -0.1875 * 4 = 0.75.
    double product = 1, sum = 0, r[trajectory_points_max];
    for (std::size_t k = 0; k < m; ++k) {
      d[k] = x - cursor.u[k];
      r[k] = 1 / d[k];
      product *= d[k];
      sum += r[k];
    }
    for (std::size_t k = 0; k < m; ++k) {
      l[k] = cursor.weight[k] * product * r[k];
      // The logarithmic derivative: the slope of l_k is l_k times the sum of 1 / d_j over the
      // other nodes. In the two-node example it is 0.75 * (4 - 1.3333 - 4) = -1.
      dl[k] = l[k] * (sum - r[k]);
    }
  }
  const double h = cursor.h;
  if (!tr.has_velocity) {
    for (std::size_t c = 0; c < 3; ++c) {
      double p = 0, dp = 0;
      for (std::size_t k = 0; k < m; ++k) {
        p += l[k] * base[k * 6 + c];
        dp += dl[k] * base[k * 6 + c];
      }
      // At a sample the position copied above stands.
      if (exact >= n) state[c] = p;
      // The slope is per spacing, and dividing by h makes it per second. When no velocity was
      // asked for, NaN marks its absence.
      state[c + 3] = give_velocity ? dp / h : not_a_number;
    }
    return SUNDISK_OK;
  }
  // Hermite: p = sum of ((1 - 2 c_k d_k) f_k + d_k g_k) l_k^2, g_k the
  // slope h v_k; never at a node (a sample's epoch returned above).
  double wf[trajectory_points_max], wg[trajectory_points_max], df[trajectory_points_max],
      dg[trajectory_points_max];
  // These weights depend on the instant and the nodes alone, so they are computed once and then
  // applied to the three axes.
  for (std::size_t k = 0; k < m; ++k) {
    // a is the squared basis and b its derivative in x by the chain rule.
    const double a = l[k] * l[k], b = 2 * l[k] * dl[k];
    const double e = 1 - 2 * cursor.c[k] * d[k];
    wf[k] = e * a;
    // Distances count in spacings while velocities are per second, so the velocity weight carries
    // h. Halfway between two samples wf is 0.5 and wg is 0.125 h for the first of them, the usual
    // cubic values.
    wg[k] = d[k] * a * h;
    // The product rule on e * a, where the slope of e is -2 c_k. The division by h turns it into a
    // rate per second; in dg the h of wg and this one cancel.
    df[k] = (-2 * cursor.c[k] * a + e * b) / h;
    dg[k] = a + d[k] * b;
  }
  for (std::size_t c = 0; c < 3; ++c) {
    double p = 0, dp = 0;
    for (std::size_t k = 0; k < m; ++k) {
      const double f = base[k * 6 + c], v = base[k * 6 + 3 + c];
      p += wf[k] * f + wg[k] * v;
      dp += df[k] * f + dg[k] * v;
    }
    state[c] = p;
    state[c + 3] = dp;
  }
  return SUNDISK_OK;
}

int trajectory_observer(const trajectory &tr, double t, trajectory_cursor &cursor,
                        vantage &observer, std::string &message) {
  observer = vantage{};
  double state[6];
  bool velocity = false;
  if (const int status = trajectory_state(tr, t, cursor, state, velocity, message)) return status;
  observer.what = vantage::kind::state;
  observer.frame = tr.frame;
  // An observer without velocity gets zeros in place of the NaNs that trajectory_state returns,
  // and the flag below tells that they are no measurement.
  for (int k = 0; k < 6; ++k) observer.state[k] = velocity ? state[k] : (k < 3 ? state[k] : 0);
  observer.has_velocity = velocity;
  observer.barycentric = tr.barycentric;
  return SUNDISK_OK;
}

}  // namespace sundisk

// ---- The C face -----------------------------------------------------------

struct sundisk_trajectory {
  sundisk::trajectory core;
  // The cursor is part of the handle, so asking for a state or an observer changes it. There is no
  // lock: threads that share a handle must take turns.
  sundisk::trajectory_cursor cursor;
};

namespace {

void put_message(char *message, std::size_t size, std::string_view text) noexcept {
  // A caller who wants no message may pass null or a size of 0. Longer text is cut to size - 1
  // bytes, so the result still ends in a NUL.
  if (message == nullptr || size == 0) return;
  const std::size_t n = std::min(text.size(), size - 1);
  std::copy_n(text.data(), n, message);
  message[n] = '\0';
}

// The caller's options as the core takes them: SUNDISK_BAD_OPTION for a
// name no frame or units has.
int core_options(const sundisk_trajectory_options *in, sundisk::trajectory_options &out,
                 std::string &message) {
  out = sundisk::trajectory_options{};
  if (in == nullptr) return SUNDISK_OK;
  // A null or empty name means not given, and the default of the options just reset stays.
  if (in->frame != nullptr && in->frame[0] != '\0' &&
      !sundisk::frame_from_name(in->frame, out.frame)) {
    message = "unknown frame '" + std::string(in->frame) + "'";
    return SUNDISK_BAD_OPTION;
  }
  if (in->units != nullptr && in->units[0] != '\0') {
    if (!sundisk::trajectory_units_from_name(in->units, out.units)) {
      message = "unknown units '" + std::string(in->units) + "' (km, km/s; m, m/s; au, au/day)";
      return SUNDISK_BAD_OPTION;
    }
    // Records that the caller named a unit, so that read_csv can compare it with the file's
    // instead of reading the default as a wish.
    out.has_units = true;
  }
  out.eme2000_as_icrf = in->eme2000_as_icrf != 0;
  out.derive_velocity = in->derive_velocity != 0;
  return SUNDISK_OK;
}

// The part that opening from a path and from memory have in common: convert the options, build the
// handle, run the given reader on it. No exception may cross into C, so all of them end here. The
// caller must have checked that out is not null.
template <class Read>
int open_with(const sundisk_trajectory_options *options, sundisk_trajectory **out, char *message,
              std::size_t size, Read read) noexcept {
  if (out) *out = nullptr;
  put_message(message, size, "");
  int status = SUNDISK_INTERNAL;
  try {
    std::string text;
    sundisk::trajectory_options o;
    status = core_options(options, o, text);
    if (status == SUNDISK_OK) {
      // Held by a unique_ptr until the reading succeeds, so a refusal or an exception frees it.
      auto handle = std::make_unique<sundisk_trajectory>();
      status = read(o, handle->core, text);
      // From here the caller owns the handle and gives it back through sundisk_trajectory_close.
      if (status == SUNDISK_OK) *out = handle.release();
    }
    put_message(message, size, status == SUNDISK_OK ? std::string() : text);
  } catch (...) {
    // Whatever was thrown is reported as lack of memory. put_message allocates nothing, so it can
    // still run in that state.
    status = SUNDISK_NO_MEMORY;
    put_message(message, size, "out of memory");
  }
  return status;
}

}  // namespace

extern "C" int sundisk_trajectory_open(const char *path, const sundisk_trajectory_options *options,
                                       sundisk_trajectory **out, char *message,
                                       std::size_t size) noexcept {
  // The outputs are cleared before the arguments are checked, so they are defined after this
  // refusal too.
  if (out) *out = nullptr;
  put_message(message, size, "");
  if (path == nullptr || out == nullptr) {
    put_message(message, size, path == nullptr ? "no path" : "no place for the handle");
    return SUNDISK_NULL_ARGUMENT;
  }
  return open_with(
      options, out, message, size,
      [path](const sundisk::trajectory_options &o, sundisk::trajectory &t, std::string &text) {
        // The path becomes a std::string here, inside the try block of open_with, so a failed
        // allocation is caught as well.
        return sundisk::trajectory_read_file(path, o, t, text);
      });
}

extern "C" int sundisk_trajectory_read(const char *bytes, std::size_t length, const char *name,
                                       const sundisk_trajectory_options *options,
                                       sundisk_trajectory **out, char *message,
                                       std::size_t size) noexcept {
  if (out) *out = nullptr;
  put_message(message, size, "");
  // Null bytes are accepted with a length of 0; the parser then refuses the empty content itself.
  if ((bytes == nullptr && length > 0) || out == nullptr) {
    put_message(message, size, out == nullptr ? "no place for the handle" : "no bytes");
    return SUNDISK_NULL_ARGUMENT;
  }
  const std::string_view content(bytes ? bytes : "", bytes ? length : 0);
  const std::string_view label = name ? name : "trajectory";
  return open_with(options, out, message, size,
                   [content, label](const sundisk::trajectory_options &o, sundisk::trajectory &t,
                                    std::string &text) {
                     return sundisk::trajectory_read(content, label, o, t, text);
                   });
}

extern "C" void sundisk_trajectory_close(sundisk_trajectory *trajectory) noexcept {
  // Deleting null does nothing, so closing a handle that was not opened is harmless. The pointer
  // must not be used afterwards.
  delete trajectory;
}

extern "C" int sundisk_trajectory_span(const sundisk_trajectory *trajectory, double *first_t,
                                       double *last_t) noexcept {
  if (first_t) *first_t = 0;
  if (last_t) *last_t = 0;
  // Both places are required, but the one that was given has already been set to 0.
  if (trajectory == nullptr || first_t == nullptr || last_t == nullptr)
    return SUNDISK_NULL_ARGUMENT;
  *first_t = trajectory->core.first();
  *last_t = trajectory->core.last();
  return SUNDISK_OK;
}

extern "C" int sundisk_trajectory_describe(const sundisk_trajectory *trajectory,
                                           sundisk_trajectory_info *info) noexcept {
  if (info) *info = sundisk_trajectory_info{};
  if (trajectory == nullptr || info == nullptr) return SUNDISK_NULL_ARGUMENT;
  const sundisk::trajectory &t = trajectory->core;
  info->frame = t.frame;
  info->barycentric = t.barycentric;
  // True if states come with a velocity from either source; the next field tells that it was
  // derived from positions.
  info->has_velocity = t.has_velocity || t.derive_velocity;
  info->velocity_derived = t.derive_velocity;
  info->oem = t.oem;
  info->segments = t.segments.size();
  info->samples = t.samples();
  return SUNDISK_OK;
}

extern "C" int sundisk_trajectory_state(sundisk_trajectory *trajectory, double t, double state[6],
                                        int *has_velocity, char *message,
                                        std::size_t size) noexcept {
  if (state)
    for (int k = 0; k < 6; ++k) state[k] = 0;
  // This place is optional, unlike the state. Without velocities the call still succeeds and the
  // last three numbers of the state are NaN, so a caller who passes null here has to look for
  // that.
  if (has_velocity) *has_velocity = 0;
  put_message(message, size, "");
  if (trajectory == nullptr || state == nullptr) {
    put_message(message, size, trajectory == nullptr ? "no trajectory" : "no place for the state");
    return SUNDISK_NULL_ARGUMENT;
  }
  try {
    std::string text;
    bool velocity = false;
    const int status =
        sundisk::trajectory_state(trajectory->core, t, trajectory->cursor, state, velocity, text);
    if (status != SUNDISK_OK) {
      put_message(message, size, text);
      // Zeroes the state once more after a refusal, as the catch block does for an exception that
      // leaves it half written.
      for (int k = 0; k < 6; ++k) state[k] = 0;
    } else if (has_velocity) {
      *has_velocity = velocity;
    }
    return status;
  } catch (...) {
    for (int k = 0; k < 6; ++k) state[k] = 0;
    put_message(message, size, "out of memory");
    return SUNDISK_NO_MEMORY;
  }
}

extern "C" int sundisk_trajectory_observer(sundisk_trajectory *trajectory, double t,
                                           sundisk_observer *observer, char *message,
                                           std::size_t size) noexcept {
  if (observer) *observer = sundisk_observer{};
  put_message(message, size, "");
  if (trajectory == nullptr || observer == nullptr) {
    put_message(message, size,
                trajectory == nullptr ? "no trajectory" : "no place for the observer");
    return SUNDISK_NULL_ARGUMENT;
  }
  try {
    std::string text;
    sundisk::vantage viewer;
    const int status =
        sundisk::trajectory_observer(trajectory->core, t, trajectory->cursor, viewer, text);
    if (status != SUNDISK_OK) {
      put_message(message, size, text);
      return status;
    }
    // The fields are copied one by one from the internal viewer into the C struct, and only on
    // success; after a refusal the observer keeps the cleared value set on entry.
    observer->kind = SUNDISK_OBSERVER_STATE;
    observer->frame = viewer.frame;
    for (int k = 0; k < 6; ++k) observer->state[k] = viewer.state[k];
    observer->has_velocity = viewer.has_velocity;
    observer->barycentric = viewer.barycentric;
    return SUNDISK_OK;
  } catch (...) {
    put_message(message, size, "out of memory");
    return SUNDISK_NO_MEMORY;
  }
}
