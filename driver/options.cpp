/*
 * Turns the command line and one environment string into a run_options, or refuses with a single
 * line of text in reason. Small readers for numbers, angles, durations, instants and observers do
 * the parsing; they write their result only on success, so a refused text leaves the old value in
 * place. read_options looks over the arguments once for help, version and selftest, then walks
 * them left to right, filling options and noting which settings were given. After the walk it
 * fills the site's gaps from the environment, checks which options may stand together, and turns
 * an end instant into a count. That order matters: the environment must know what the command line
 * gave, and dates may be read again once the model is known.
 */
#include "driver/options.h"

#include <sundisk/frames.h>
#include <sundisk/header.h>
#include <sundisk/points.h>
#include <sundisk/time.h>

#include <algorithm>
#include <cctype>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

namespace sundisk {

namespace {

std::string quoted(std::string_view text) { return "'" + std::string(text) + "'"; }

// A decimal number and nothing else: digits with an optional sign, point
// and exponent; no blanks, no hexadecimal, no nan or inf.
bool whole_number(std::string_view text, double &value) {
  // The sign is taken off by hand because std::from_chars accepts a leading minus but not a plus.
  // The character after it must be a digit or a point, which keeps out a second sign ("+-5") and
  // the words inf and nan that from_chars would read.
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size() || !(std::isdigit(static_cast<unsigned char>(text[i])) || text[i] == '.'))
    return false;
  double v = 0;
  const char *first = text.data() + i, *last = text.data() + text.size();
  // from_chars stops at the first character it cannot use, so comparing r.ptr with the end is what
  // refuses trailing text: "12km" stops at the k, "0x10" at the x. A number too large for a double
  // comes back as an error in r.ec. The result does not depend on the locale.
  const auto r = std::from_chars(first, last, v, std::chars_format::general);
  if (r.ec != std::errc{} || r.ptr != last || !std::isfinite(v)) return false;
  value = negative ? -v : v;
  return true;
}

bool whole_integer(std::string_view text, std::int64_t &value) {
  // Requiring a digit first shuts out a minus, so what reads is 0 or more and callers need only
  // check the upper bound. A number too large for 64 bits fails through r.ec and leaves value as
  // it was, but "12x" has already stored 12 when it is refused, so value counts only after a true
  // return.
  if (text.empty() || !std::isdigit(static_cast<unsigned char>(text[0]))) return false;
  const auto r = std::from_chars(text.data(), text.data() + text.size(), value);
  return r.ec == std::errc{} && r.ptr == text.data() + text.size();
}

// Degrees as decimals or as D:M[:S], with an optional sign.
bool unsigned_angle(std::string_view text, double &deg) {
  if (text.find(':') == std::string_view::npos) return whole_number(text, deg);
  // The sign is kept apart from the degrees and applied to the finished sum. Left on the first
  // field it would be lost for "-0:30", whose degrees are zero, and for "-10:30" the minutes would
  // be added the wrong way; here these give -0.5 and -10.5.
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  double part[3] = {0, 0, 0};
  int parts = 0;
  // Each turn reads one field up to the next colon and stops at the field that has none after it.
  // "10:30:36" fills part with 10, 30 and 36, which sum to 10 + 0.5 + 0.01 = 10.51 degrees. Fields
  // not given stay 0.
  while (parts < 3) {
    const auto colon = text.find(':');
    const std::string_view field = text.substr(0, colon);
    // Only the last field may have decimals; none has a sign.
    if (field.empty() || field[0] == '+' || field[0] == '-' || !whole_number(field, part[parts]))
      return false;
    ++parts;
    if (colon == std::string_view::npos) break;
    // Reached only when a colon follows, so this field is not the last and must be whole:
    // "10.5:30" is refused, and so is an exponent such as "1e1:30".
    if (field.find_first_of(".eE") != std::string_view::npos) return false;
    text.remove_prefix(colon + 1);
    // Three fields are in and a colon followed the third, so there is a fourth field, perhaps an
    // empty one.
    if (parts == 3) return false;
  }
  // Minutes and seconds must stay below 60, so "10:60" is refused rather than carried to 11. The
  // degrees have no bound here; read_angle applies the limit to the sum.
  if (parts < 2 || part[1] >= 60 || part[2] >= 60) return false;
  const double v = part[0] + part[1] / 60 + part[2] / 3600;
  deg = negative ? -v : v;
  return true;
}

bool read_number(std::string_view what, std::string_view text, double low, double high,
                 const char *kind, double &value, std::string &reason) {
  double v;
  if (!whole_number(text, v)) {
    reason = std::string(what) + ": " + quoted(text) + " is not " + kind;
    return false;
  }
  // Both bounds are allowed values. The kind text completes the sentence of the other refusal, the
  // one for a text that is no number, so it needs its article: "an altitude in metres".
  if (!(v >= low && v <= high)) {
    char range[96];
    std::snprintf(range, sizeof range, " is outside %g to %g", low, high);
    reason = std::string(what) + ": " + quoted(text) + range;
    return false;
  }
  value = v;
  return true;
}

}  // namespace

bool read_angle(std::string_view what, std::string_view text, bool latitude, double &deg,
                std::string &reason) {
  // The letters depend on the axis, so a longitude ending in N is refused as no angle instead of
  // being taken for a latitude. Either case is accepted. "77:30W" loses its W, reads as 77.5 and
  // becomes -77.5.
  const char plus = latitude ? 'N' : 'E', minus = latitude ? 'S' : 'W';
  std::string_view body = text;
  int sign = 0;
  auto hemisphere = [&](char c) {
    const char u = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    return u == plus ? 1 : u == minus ? -1 : 0;
  };
  // The last character is tried before the first, and just one letter is removed. With a letter at
  // both ends, as in "N10N", the one left in front makes unsigned_angle fail.
  if (!body.empty() && (sign = hemisphere(body.back())) != 0) {
    body.remove_suffix(1);
  } else if (!body.empty() && (sign = hemisphere(body.front())) != 0) {
    body.remove_prefix(1);
  }
  double v = 0;
  // A hemisphere letter is the sign: a second one would contradict it.
  const bool signed_body = !body.empty() && (body[0] == '+' || body[0] == '-');
  if (!unsigned_angle(body, v) || (sign != 0 && signed_body)) {
    reason = std::string(what) + ": " + quoted(text) + " is not an angle";
    return false;
  }
  if (sign < 0) v = -v;
  const double limit = latitude ? SUNDISK_SITE_LAT_MAX_DEG : SUNDISK_SITE_LON_MAX_DEG;
  // The limit is compared after the sign is applied, on the magnitude, and the limit itself is
  // allowed. The refusal quotes the whole text as typed, hemisphere letter included.
  if (!(std::fabs(v) <= limit)) {
    char range[64];
    std::snprintf(range, sizeof range, " is outside -%g to %g degrees", limit, limit);
    reason = std::string(what) + ": " + quoted(text) + range;
    return false;
  }
  deg = v;
  return true;
}

bool read_altitude(std::string_view what, std::string_view text, double &m, std::string &reason) {
  return read_number(what, text, SUNDISK_SITE_ALT_MIN_M, SUNDISK_SITE_ALT_MAX_M,
                     "an altitude in metres", m, reason);
}

// A trailing letter scales the number and no letter means seconds: "1.5h" is 1.5 * 3600 = 5400,
// and "90" is 90. The letters are lower case only.
bool read_duration(std::string_view what, std::string_view text, double &s, std::string &reason) {
  double unit = 1;
  std::string_view number = text;
  if (!number.empty()) {
    switch (number.back()) {
      case 's':
        unit = 1;
        break;
      case 'm':
        unit = 60;
        break;
      case 'h':
        unit = 3600;
        break;
      case 'd':
        unit = seconds_per_day;
        break;
      default:
        // Zero marks that the last character is not a unit letter. It must be told from the 's'
        // case, whose factor is also 1 but whose letter has to be removed before the number is
        // read.
        unit = 0;
    }
    if (unit != 0)
      number.remove_suffix(1);
    else
      unit = 1;
  }
  double v;
  // The product is tested, not just the number: zero and negative durations fail the first
  // comparison, and a number that is finite by itself but overflows when scaled fails the second.
  // A lone "h" leaves an empty number, which does not read.
  if (!whole_number(number, v) || !(v * unit > 0) || !std::isfinite(v * unit)) {
    reason = std::string(what) + ": " + quoted(text) +
             " is not a duration above 0 (seconds, or with s, m, h or d)";
    return false;
  }
  s = v * unit;
  return true;
}

int fraction_digits(std::string_view text) {
  // Counts the digits after the last point, provided a digit stands before it: "18:17:05.123Z"
  // gives 3, because the count stops at the Z. A text without a point, or with nothing but the
  // point after the digits ("12."), gives 0.
  const auto point = text.rfind('.');
  if (point == std::string_view::npos || point == 0 ||
      !std::isdigit(static_cast<unsigned char>(text[point - 1])))
    return 0;
  int n = 0;
  for (std::size_t i = point + 1;
       i < text.size() && std::isdigit(static_cast<unsigned char>(text[i])); ++i)
    ++n;
  return n;
}

namespace {

bool digits_only(std::string_view s) {
  return !s.empty() && std::all_of(s.begin(), s.end(), [](char c) {
    return std::isdigit(static_cast<unsigned char>(c)) != 0;
  });
}

// The forms logs write that the date notations do not, as the notation
// that reads the same instant: an ISO date and time with a zone word after
// a blank ("2024-04-08 18:17:05 UTC" as "..._UTC") and a numeric offset
// without its colon ("...05.123+0000" as "...05.123+00:00").  Empty when
// the text is none of them.
std::string log_form(std::string_view text) {
  // The last blank must come right after a digit, and what follows it must be letters, slashes or
  // underscores, so names such as Europe/Paris pass as well as UTC.
  const auto blank = text.rfind(' ');
  if (blank != std::string_view::npos && blank > 0 && blank + 1 < text.size() &&
      std::isdigit(static_cast<unsigned char>(text[blank - 1]))) {
    const std::string_view zone = text.substr(blank + 1);
    const bool word = std::all_of(zone.begin(), zone.end(), [](char c) {
      return std::isalpha(static_cast<unsigned char>(c)) || c == '/' || c == '_';
    });
    // An earlier blank is required, the one between date and time. Without this test the blank in
    // "2024-04-08 UTC" would be taken for the one before the zone, although no time of day was
    // given.
    if (word && text.find(' ') < blank)
      return std::string(text.substr(0, blank)) + "_" + std::string(zone);
  }
  // Cuts the text before its last two digits and puts a colon there: "+0530" becomes "+05:30". A T
  // and a colon elsewhere in the text are required, so that a sign and four digits at the end of a
  // plain date are not taken for an offset.
  if (text.size() > 5) {
    const std::string_view offset = text.substr(text.size() - 5);
    if ((offset[0] == '+' || offset[0] == '-') && digits_only(offset.substr(1)) &&
        text.find('T') != std::string_view::npos && text.find(':') != std::string_view::npos)
      return std::string(text.substr(0, text.size() - 2)) + ":" + std::string(offset.substr(3));
  }
  return {};
}

// Whether a text is a date with slashes (11/12/96), which reads as
// month/day in one country and day/month in another.
bool slashed(std::string_view text) {
  // Both outer slashes are located, and the three pieces must be digits alone. A third slash would
  // fall into the middle piece and fail there; a single slash makes a equal to b. This only
  // chooses a clearer refusal and never reads a date.
  const auto a = text.find('/'), b = text.rfind('/');
  return a != std::string_view::npos && a != b && digits_only(text.substr(0, a)) &&
         digits_only(text.substr(a + 1, b - a - 1)) && digits_only(text.substr(b + 1));
}

}  // namespace

bool read_instant(const char *text, double &t, std::string &reason, int mode) {
  double parsed = 0;
  char why[512];
  const std::string_view view = text;
  // POSIX seconds as GNU date writes them (date +@%s.%N).
  if (view.size() > 1 && view[0] == '@') {
    // A text starting with '@' is settled in this branch: when the number or its conversion fails,
    // neither the date parser nor log_form is tried. A lone "@" does not come here but goes to the
    // parser.
    double unix_s = 0;
    if (!whole_number(view.substr(1), unix_s) ||
        sundisk_time_from_unix_with(unix_s, mode, &parsed) != SUNDISK_OK) {
      reason = quoted(view) + " is not a date: '@' takes POSIX seconds (@1712600225.5)";
      return false;
    }
  } else if (sundisk_parse_time_with(text, view.size(), mode, &parsed, why, sizeof why) !=
             SUNDISK_OK) {
    // The rewritten form is tried only after the text itself was refused, so it cannot change the
    // meaning of a text the parser already accepts. If it fails too, the message of the first
    // attempt is reported, since why_other would speak of a text the user did not type.
    const std::string other = log_form(view);
    char why_other[512];
    if (other.empty() || sundisk_parse_time_with(other.c_str(), other.size(), mode, &parsed,
                                                 why_other, sizeof why_other) != SUNDISK_OK) {
      reason = why;
      if (slashed(view))
        reason = quoted(view) +
                 " is not a date: with slashes it reads as month/day or day/month; write "
                 "YYYY-MM-DD";
      return false;
    }
  }
  // Written as a negated comparison so that a NaN, which compares false with everything, is
  // refused along with instants that are too early.
  if (!(parsed >= year_one_epoch_s)) {
    reason = quoted(text) + " lies before the year 1";
    return false;
  }
  t = parsed;
  return true;
}

namespace {

// A bare argument, or an option's value named by `what`.  `maybe_option`:
// the argument stands where an option could, and could be a misspelt one.
bool read_date(std::string_view what, const char *text, bool maybe_option, double &t,
               std::string &reason) {
  // Reads in the default mode of read_instant. read_options may read the same text again in
  // another mode at its end, so an instant from here is provisional for the start and the end of a
  // series.
  if (read_instant(text, t, reason)) return true;
  // This leans on the wording of the parser's message: only one that begins with "cannot read "
  // can be extended in this way. It helps when a mistyped single-dash option has been taken for a
  // date.
  if (maybe_option && reason.rfind("cannot read ", 0) == 0) reason += " or an option";
  if (!what.empty()) reason = std::string(what) + ": " + reason;
  return false;
}

constexpr std::string_view site_variable = "SUNDISK_SITE";

// The fields of a site, in the order SUNDISK_SITE writes them.
enum site_field { lon_field, lat_field, alt_field, site_fields };

// SUNDISK_SITE's fields into the site where the command line gave none.
// A field that does not read refuses, unless the command line gave it:
// then it is only a warning.
bool site_from_environment(const char *text, const bool (&given)[site_fields], sundisk_site &site,
                           std::vector<std::string> &warnings, std::string &reason) {
  std::vector<std::string_view> fields;
  std::string_view s = text;
  // Splits at runs of blanks and tabs, so several in a row, or some at either end, make no empty
  // fields. The views point into text, which must outlive them.
  while (!s.empty()) {
    const auto start = s.find_first_not_of(" \t");
    if (start == std::string_view::npos) break;
    s.remove_prefix(start);
    const auto end = s.find_first_of(" \t");
    fields.push_back(s.substr(0, end));
    s.remove_prefix(end == std::string_view::npos ? s.size() : end);
  }
  if (fields.size() != site_fields) {
    const std::string why =
        std::string(site_variable) + ": " + quoted(text) + " is not 'LON LAT ALT'";
    // With the wrong number of fields none can be matched to a setting, so the variable can be
    // ignored only if the command line gave all three.
    if (given[lon_field] && given[lat_field] && given[alt_field]) {
      warnings.push_back(why + "; ignored");
      return true;
    }
    reason = why;
    return false;
  }
  // The order here must follow enum site_field, which is also the order of the fields in the text
  // and of the flags in given.
  double *const setting[site_fields] = {&site.lon_deg, &site.lat_deg, &site.alt_m};
  for (int k = 0; k < site_fields; ++k) {
    double v = 0;
    std::string why;
    // A field the command line overrides is still read, so that a bad one earns a warning. Earlier
    // fields may already be stored in site when a later one refuses.
    const bool ok = k == alt_field ? read_altitude(site_variable, fields[k], v, why)
                                   : read_angle(site_variable, fields[k], k == lat_field, v, why);
    if (ok) {
      if (!given[k]) *setting[k] = v;
    } else if (given[k]) {
      warnings.push_back(why + "; ignored");
    } else {
      reason = why;
      return false;
    }
  }
  return true;
}

// N, or N:LON for the instant at which Carrington longitude LON crosses
// the centre during rotation N (its start, LON 0 or 360, reads N).
bool read_rotation(std::string_view what, std::string_view text, double &rotation,
                   std::string &reason) {
  const auto colon = text.find(':');
  const std::string_view number = text.substr(0, colon);
  double n = 0, lon = 0;
  bool ok = whole_number(number, n);
  if (ok && colon != std::string_view::npos) {
    // The longitude at the centre falls from 360 to 0 in the course of a rotation, so the fraction
    // elapsed is 1 - LON/360: "2200:90" gives 2200 + 1 - 0.25 = 2200.75. N must be whole here,
    // since the longitude supplies the fraction; without a colon "2200.75" is accepted as it
    // stands.
    ok = n == std::floor(n) && whole_number(text.substr(colon + 1), lon) && lon >= 0 && lon <= 360;
    if (ok && lon > 0 && lon < 360) n += 1 - lon / 360;
  }
  if (!ok || std::fabs(n) > 1e6) {
    reason = std::string(what) + ": " + quoted(text) +
             " is not a rotation (N, or N:LON with N whole and LON in 0..360 degrees)";
    return false;
  }
  rotation = n;
  return true;
}

std::string model_names() {
  std::string list;
  // Walks the numbers from 0 until sundisk_model_name returns null, so the list in the refusal
  // follows the library's models without a table of its own.
  for (int m = 0; const char *name = sundisk_model_name(m); ++m) {
    if (!list.empty()) list += ", ";
    list += name;
  }
  return list;
}

// An id ties a row of known_options to its case in read_options, so a new option needs all three.
// Help, version, selftest, "-" and "--" have no id: read_options compares them as text.
enum class option_id {
  table,
  lon,
  lat,
  alt,
  to,
  step,
  count,
  format,
  jobs,
  model,
  rsun,
  carr,
  extended,
  from,
  obs,
  trajectory,
  obs_frame,
  obs_units,
  header,
  header_observer,
  check,
  tolerance,
  point,
  points,
  from_frame,
  to_frame,
  rotate_to,
  rotate_by,
  rate,
  north,
  grid,
  view,
  datekey,
  digits,
  eop
};

// Every option in both its spellings: the program's own, a dash and a
// word, and the GNU one.
struct option_spelling {
  std::string_view single, gnu;
  option_id id;
  bool valued;
};

// option_named compares whole names, so "-from" and "-from-frame" do not collide and the order of
// the rows does not matter. The rows marked false take no value, and read_options must deal with
// them before it fetches one.
constexpr option_spelling known_options[] = {
    {"-f", "--table", option_id::table, true},
    {"-lon", "--lon", option_id::lon, true},
    {"-lat", "--lat", option_id::lat, true},
    {"-alt", "--alt", option_id::alt, true},
    {"-to", "--to", option_id::to, true},
    {"-step", "--step", option_id::step, true},
    {"-n", "--count", option_id::count, true},
    {"-o", "--format", option_id::format, true},
    {"-j", "--jobs", option_id::jobs, true},
    {"-model", "--model", option_id::model, true},
    {"-rsun", "--rsun", option_id::rsun, true},
    {"-carr", "--carr", option_id::carr, true},
    {"-x", "--extended", option_id::extended, false},
    {"-from", "--from", option_id::from, true},
    {"-obs", "--obs", option_id::obs, true},
    {"-trajectory", "--trajectory", option_id::trajectory, true},
    {"-obs-frame", "--obs-frame", option_id::obs_frame, true},
    {"-obs-units", "--obs-units", option_id::obs_units, true},
    {"-header", "--header", option_id::header, true},
    {"-header-observer", "--header-observer", option_id::header_observer, true},
    {"-check", "--check", option_id::check, false},
    {"-tolerance", "--tolerance", option_id::tolerance, true},
    {"-point", "--point", option_id::point, true},
    {"-points", "--points", option_id::points, true},
    {"-from-frame", "--from-frame", option_id::from_frame, true},
    {"-to-frame", "--to-frame", option_id::to_frame, true},
    {"-rotate-to", "--rotate-to", option_id::rotate_to, true},
    {"-rotate-by", "--rotate-by", option_id::rotate_by, true},
    {"-rate", "--rate", option_id::rate, true},
    {"-north", "--north", option_id::north, true},
    {"-grid", "--grid", option_id::grid, true},
    {"-view", "--view", option_id::view, true},
    {"-datekey", "--datekey", option_id::datekey, true},
    {"-digits", "--digits", option_id::digits, true},
    {"-eop", "--eop", option_id::eop, true},
};

// The FITS keywords an instant may stand under (Thompson 2006 and the
// SolarSoft habit: the start, the middle, the time of the observation).
constexpr std::string_view date_keys[] = {"DATE-OBS", "DATE-AVG", "T_OBS"};

const option_spelling *option_named(std::string_view name) {
  // The name must come without any "=value" part. The pointer is into the constant table, so it
  // stays valid; null means no such option.
  for (const auto &o : known_options)
    if (name == o.single || name == o.gnu) return &o;
  return nullptr;
}

// The names -from reads, by body number.
constexpr std::pair<std::string_view, int> body_names[] = {
    {"mercury", SUNDISK_MERCURY},
    {"venus", SUNDISK_VENUS},
    {"earth", SUNDISK_EARTH},
    {"moon", SUNDISK_MOON},
    {"mars", SUNDISK_MARS},
    {"jupiter", SUNDISK_JUPITER},
    {"saturn", SUNDISK_SATURN},
    {"uranus", SUNDISK_URANUS},
    {"neptune", SUNDISK_NEPTUNE},
    {"pluto", SUNDISK_PLUTO},
    {"emb", SUNDISK_EARTH_MOON_BARYCENTRE},
};

std::string_view frame_or_body_name(const vantage &observer) {
  for (const auto &[name, body] : body_names)
    if (body == observer.body) return name;
  return "body";
}

bool same_letters(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  // Only a is lowered, so b must already be in lower case, as the names in body_names are. "Earth"
  // matches "earth" this way round but would not with the arguments swapped.
  for (std::size_t k = 0; k < a.size(); ++k)
    if (std::tolower(static_cast<unsigned char>(a[k])) != b[k]) return false;
  return true;
}

}  // namespace

bool read_body(std::string_view what, std::string_view text, vantage &observer,
               std::string &reason) {
  for (const auto &[name, body] : body_names)
    if (same_letters(text, name)) {
      // The observer is reset first, so a state or velocity it held before does not linger beside
      // the body.
      observer = vantage{};
      observer.what = vantage::kind::body;
      observer.body = body;
      return true;
    }
  std::string names;
  for (const auto &[name, body] : body_names)
    names += (names.empty() ? "" : ", ") + std::string(name);
  reason = std::string(what) + ": " + quoted(text) + " is not a body (" + names + ")";
  return false;
}

bool read_state(std::string_view what, std::string_view text, vantage &observer,
                std::string &reason) {
  const auto colon = text.find(':');
  int frame = 0;
  // The frame's name is copied because the library call takes a C string, and a view into the
  // middle of the argument does not end at the colon.
  const std::string frame_text(text.substr(0, colon));
  if (colon == std::string_view::npos ||
      sundisk_frame_from_name(frame_text.c_str(), &frame) != SUNDISK_OK) {
    std::string names;
    for (int f = 0; const char *name = sundisk_frame_name(f); ++f)
      names += (names.empty() ? "" : ", ") + std::string(name);
    reason = std::string(what) + ": " + quoted(text) +
             " is not FRAME:A,B,C[,VA,VB,VC] (FRAME one of " + names + ")";
    return false;
  }
  double v[6] = {};
  int n = 0;
  // Up to six numbers separated by commas; a seventh, or a field that is
  // no number, refuses the whole.
  for (std::string_view rest = text.substr(colon + 1);;) {
    const auto comma = rest.find(',');
    // The count is tested before v[n] is touched, so a seventh field is refused without writing
    // past the array. A trailing comma leaves an empty last field, which is no number. Setting n
    // to -1 sends each of these cases to the same refusal below.
    if (n == 6 || !whole_number(rest.substr(0, comma), v[n])) {
      n = -1;
      break;
    }
    ++n;
    if (comma == std::string_view::npos) break;
    rest.remove_prefix(comma + 1);
  }
  if (n != 3 && n != 6) {
    reason = std::string(what) + ": " + quoted(text) +
             " is not FRAME:A,B,C[,VA,VB,VC] (three numbers of the position, then three of the "
             "velocity, km and km/s; degrees for the longitude and latitude of hgs and hgc)";
    return false;
  }
  observer = vantage{};
  observer.what = vantage::kind::state;
  observer.frame = frame;
  // With three numbers the velocity is stored as zeros, so has_velocity is the only sign that it
  // was not given. read_options relies on it when it checks the almanac model.
  for (int k = 0; k < 6; ++k) observer.state[k] = v[k];
  observer.has_velocity = n == 6;
  return true;
}
namespace {

// The last second the calendar of the writers names.
double last_epoch_s() {
  // Worked out on the first call and kept, since the conversion from the calendar gives the same
  // answer each time.
  static const double last = [] {
    sundisk_civil end{999999, 12, 31, 23, 59, 59.0, 0};
    double t = 0;
    sundisk_time_from_civil(&end, "UTC", &t);
    return t;
  }();
  return last;
}

// A point of -point: A,B or A,B,C, numbers.
bool read_point(std::string_view text, std::vector<double> &p) {
  p.clear();
  // Takes any number of fields and checks the count at the end, so p may hold a partial or
  // overlong point after a false return. "1,2," is refused at its empty last field.
  while (true) {
    const auto comma = text.find(',');
    double x = 0;
    if (!whole_number(text.substr(0, comma), x)) return false;
    p.push_back(x);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
  }
  return p.size() == 2 || p.size() == 3;
}

// -rotate-by: a duration, backward with a leading minus.
bool read_signed_duration(std::string_view what, std::string_view text, double &s,
                          std::string &reason) {
  // read_duration refuses what is not above 0, so the minus is taken off first and put back on the
  // result: "-1.5h" gives -5400. A zero is still refused, and so is a second minus.
  const bool back = !text.empty() && text[0] == '-';
  if (!read_duration(what, back ? text.substr(1) : text, s, reason)) return false;
  if (back) s = -s;
  return true;
}

}  // namespace

bool read_options(int argc, char **argv, const char *site_env, run_options &options,
                  std::string &reason) {
  options = run_options{};
  options.site = {SUNDISK_DEFAULT_LON_DEG, SUNDISK_DEFAULT_LAT_DEG, SUNDISK_DEFAULT_ALT_M};
  // Runs ahead of the real reading so that a request for help is answered even when another
  // argument is wrong. It does not know which arguments are values, so "-f -h" shows the help. It
  // stops at "--", after which arguments are operands.
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--") break;
    if (arg == "-h" || arg == "--help") {
      options.kind = run_kind::help;
      return true;
    }
    if (arg == "--version") {
      options.kind = run_kind::version;
      return true;
    }
    if (arg == "--selftest") {
      options.kind = run_kind::selftest;
      return true;
    }
  }

  // Being given is recorded apart from the value, since the checks at the end ask which options
  // were typed, not what they hold. The end instant stays local because it leaves this function
  // only as options.count.
  bool have_end = false, have_count = false, have_step = false;
  bool given[site_fields] = {false, false, false};
  double end_t = 0;
  std::string end_text;
  bool operands_only = false;
  for (int i = 1; i < argc; ++i) {
    const std::string_view arg = argv[i];
    if (arg == "--" && !operands_only) {
      operands_only = true;
      continue;
    }
    // Seen by the first pass unless an option's value hid it ("-f -- -h").
    if (!operands_only && (arg == "-h" || arg == "--help" || arg == "--version")) {
      options.kind = arg == "--version" ? run_kind::version : run_kind::help;
      return true;
    }
    // Standard input is an operand, before "--" or after it.
    if (arg == "-") {
      options.list = true;
      continue;
    }
    const option_spelling *option = nullptr;
    std::string_view name = arg;
    const char *value = nullptr;
    if (!operands_only && arg.size() > 1 && arg[0] == '-') {
      const auto equals = arg.find('=');
      // Splits "--step=60s" into the name "--step" and the value "60s". The value points into
      // argv, so it still ends in a null. "--step=" gives an empty value, not the next argument.
      // The split counts only if the name is known; otherwise a single-dash argument goes on
      // whole, to be read as a date.
      if (equals != std::string_view::npos) name = arg.substr(0, equals);
      option = option_named(name);
      if (option && equals != std::string_view::npos) {
        if (!option->valued) {
          reason = std::string(name) + " takes no value";
          return false;
        }
        value = argv[i] + equals + 1;
      }
      // No notation of a date begins with two dashes.
      if (!option && arg.rfind("--", 0) == 0) {
        reason = "unknown option " + quoted(arg);
        return false;
      }
    }
    if (!option) {
      // An unknown argument with one dash ends up here because a date may begin with a minus. When
      // several dates are given the last one stands. Its text is kept for the second reading
      // further down.
      if (!read_date("", argv[i], !operands_only, options.t, reason)) return false;
      options.date_text = argv[i];
      options.have_date = true;
      continue;
    }
    if (option->id == option_id::extended) {
      options.extended = true;
      continue;
    }
    if (option->id == option_id::check) {
      options.check = true;
      continue;
    }
    if (!value) {
      if (i + 1 >= argc) {
        reason = std::string(name) + " needs a value";
        return false;
      }
      // The next argument is taken whatever it looks like, so "-lon -77" and "-rotate-by -2h" work
      // without an equals sign. Advancing i keeps the loop from seeing it again.
      value = argv[++i];
    }
    // Refusals name the option as it was typed.
    const std::string what(name);
    bool ok = true;
    switch (option->id) {
      case option_id::table:
        // Refused rather than cut short: a shortened path names another file.
        if (std::strlen(value) >= static_cast<std::size_t>(table_path_size)) {
          reason = what + ": the path is longer than 255 characters";
          return false;
        }
        options.table = value;
        break;
      case option_id::lon:
        ok = read_angle(what, value, false, options.site.lon_deg, reason);
        given[lon_field] = true;
        break;
      case option_id::lat:
        ok = read_angle(what, value, true, options.site.lat_deg, reason);
        given[lat_field] = true;
        break;
      case option_id::alt:
        ok = read_altitude(what, value, options.site.alt_m, reason);
        given[alt_field] = true;
        break;
      case option_id::to:
        ok = read_date(what, value, false, end_t, reason);
        // The text is kept beside the instant because the model, which may still follow, can
        // change how it has to be read.
        end_text = value;
        have_end = true;
        break;
      case option_id::step: {
        ok = read_duration(what, value, options.step_s, reason);
        const std::string_view v = value;
        // The unit letter counts, not just the length: "60" and "60s" leave this false while "1m"
        // sets it, although all three store 60 seconds.
        options.step_on_utc = !v.empty() && (v.back() == 'm' || v.back() == 'h' || v.back() == 'd');
        if (ok && options.step_s < shortest_step_s) {
          reason = what + ": " + quoted(value) +
                   " is shorter than 1 microsecond, the finest step a series has";
          ok = false;
        }
        have_step = true;
        break;
      }
      case option_id::view:
        ok = viewpoint_from_name(value, options.view);
        if (!ok) reason = what + ": " + quoted(value) + " is not a viewpoint (site, earth)";
        break;
      case option_id::datekey: {
        std::string key = value;
        for (char &c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        ok = false;
        for (const std::string_view k : date_keys) ok = ok || key == k;
        if (ok)
          options.date_key = key;
        else
          reason =
              what + ": " + quoted(value) + " is not a date keyword (DATE-OBS, DATE-AVG, T_OBS)";
        break;
      }
      case option_id::digits: {
        std::int64_t n = -1;
        // whole_integer lets no sign through, so the lower bound of 0 needs no test here.
        ok = whole_integer(value, n) && n <= 9;
        if (!ok) reason = what + ": " + quoted(value) + " is not a count of decimals (0 to 9)";
        options.digits = static_cast<int>(n);
        break;
      }
      case option_id::count: {
        std::int64_t n = 0;
        ok = whole_integer(value, n) && n >= 1;
        if (!ok) reason = what + ": " + quoted(value) + " is not a count of 1 or more";
        options.count = n;
        have_count = true;
        break;
      }
      case option_id::format:
        ok = format_from_name(value, options.format);
        if (!ok) reason = what + ": " + quoted(value) + " is not a format (" + format_names() + ")";
        break;
      case option_id::model:
        options.model_given = true;
        ok = sundisk_model_from_name(value, &options.model.model) == SUNDISK_OK;
        if (!ok) reason = what + ": " + quoted(value) + " is not a model (" + model_names() + ")";
        break;
      case option_id::rsun:
        ok = read_number(what, value, 1, 1e7, "a radius in km", options.model.rsun_km, reason);
        break;
      case option_id::carr:
        ok = read_rotation(what, value, options.rotation, reason);
        options.carrington = true;
        break;
      case option_id::jobs: {
        std::int64_t n = -1;
        ok = whole_integer(value, n) && n <= 1024;
        if (!ok) reason = what + ": " + quoted(value) + " is not a thread count (0 to 1024)";
        options.threads = static_cast<int>(n);
        break;
      }
      case option_id::from:
      case option_id::obs:
        // The three observer options share one flag, so a second one is refused even if it repeats
        // the first.
        if (options.have_observer) {
          reason = what + ": one observer only (-from, -obs or -trajectory, once)";
          return false;
        }
        ok = option->id == option_id::from ? read_body(what, value, options.observer, reason)
                                           : read_state(what, value, options.observer, reason);
        options.have_observer = true;
        options.observer_name = option->id == option_id::from
                                    ? std::string(frame_or_body_name(options.observer))
                                    : std::string(sundisk_frame_name(options.observer.frame));
        break;
      case option_id::trajectory:
        if (options.have_observer) {
          reason = what + ": one observer only (-from, -obs or -trajectory, once)";
          return false;
        }
        options.have_observer = true;
        options.trajectory = value;
        options.observer_name = "trajectory";
        break;
      case option_id::obs_frame: {
        int frame = 0;
        // The name is checked here so that a misspelling is refused at once, but the text is what
        // is kept; the number is dropped.
        ok = sundisk_frame_from_name(value, &frame) == SUNDISK_OK;
        if (!ok) reason = what + ": " + quoted(value) + " is not a frame";
        options.trajectory_frame = value;
        break;
      }
      case option_id::obs_units:
        options.trajectory_units = value;
        break;
      case option_id::header:
        options.headers.emplace_back(value);
        break;
      case option_id::eop:
        options.eop = value;
        break;
      case option_id::header_observer:
        ok = sundisk_header_set_from_name(value, &options.header_choice) == SUNDISK_OK;
        if (!ok)
          reason =
              what + ": " + quoted(value) + " is not a set (hgs, hgc, heeq, hee, hci, hae, itrs)";
        break;
      case option_id::tolerance: {
        // KM[,ARCSEC[,M/S]]: each field empty or a number above 0.
        std::string_view rest = value;
        // Fields fill from the left: "5,,0.1" sets the first to 5, leaves the second alone and
        // sets the third to 0.1. A zero or negative number ends the loop as a refusal.
        for (int k = 0; k < 3 && ok; ++k) {
          const auto comma = rest.find(',');
          const std::string_view field = rest.substr(0, comma);
          if (!field.empty())
            ok = whole_number(field, options.tolerance[k]) && options.tolerance[k] > 0;
          if (comma == std::string_view::npos) break;
          rest.remove_prefix(comma + 1);
          // A comma after the third field means there is a fourth.
          if (k == 2) ok = false;
        }
        if (!ok)
          reason = what + ": " + quoted(value) +
                   " is not KM[,ARCSEC[,M/S]] (positive numbers; an empty field keeps its default)";
        break;
      }
      case option_id::point: {
        std::vector<double> p;
        ok = read_point(value, p);
        if (!ok) reason = what + ": " + quoted(value) + " is not A,B or A,B,C (numbers)";
        options.points.push_back(p);
        break;
      }
      case option_id::points:
        ok = std::string_view(value) == "-";
        if (!ok) reason = what + ": " + quoted(value) + " is not '-' (standard input)";
        options.points_stdin = true;
        break;
      case option_id::from_frame:
      case option_id::to_frame: {
        int frame = 0;
        ok = sundisk_point_frame_from_name(value, &frame) == SUNDISK_OK;
        if (!ok) reason = what + ": " + quoted(value) + " is not a frame (hpc, hgs, hgc, hcc)";
        (option->id == option_id::from_frame ? options.from_frame : options.to_frame) = frame;
        break;
      }
      case option_id::rotate_to:
        ok = read_date(what, value, false, options.rotate_t, reason);
        options.rotate = options.rotate_to = true;
        break;
      case option_id::rotate_by:
        ok = read_signed_duration(what, value, options.rotate_s, reason);
        options.rotate = true;
        break;
      case option_id::rate:
        ok = sundisk_rate_from_name(value, &options.rate) == SUNDISK_OK;
        if (!ok) reason = what + ": " + quoted(value) + " is not a rate (howard, snodgrass, allen)";
        break;
      case option_id::north:
        ok = std::string_view(value) == "celestial" || std::string_view(value) == "solar";
        if (!ok) reason = what + ": " + quoted(value) + " is not celestial or solar";
        options.north = std::string_view(value) == "solar" ? 2 : 1;
        break;
      case option_id::grid:
        ok = std::string_view(value) == "hgs" || std::string_view(value) == "hgc";
        if (!ok) reason = what + ": " + quoted(value) + " is not hgs or hgc";
        options.grid_carrington = std::string_view(value) == "hgc";
        break;
      // Both were handled before the switch, ahead of the fetch of a value. They are listed so
      // that the switch names each option_id.
      case option_id::check:
        break;
      case option_id::extended:
        break;
    }
    if (!ok) return false;
  }
  // Must come after the loop, when given is complete: the variable fills only the settings the
  // command line left open. An unset or empty variable leaves the site as it is.
  if (site_env && *site_env &&
      !site_from_environment(site_env, given, options.site, options.warnings, reason))
    return false;

  // From here on only combinations are checked. The kinds of run are taken in turn, points and
  // drawings, headers, rotations, lists, then a single date or a series, and each of the first
  // four returns as soon as its own rules hold. A check therefore sees just the runs that were not
  // settled above it.
  const bool points = !options.points.empty() || options.points_stdin;
  if (points || options.format == output_format::svg || options.rotate) {
    if (!options.headers.empty() || options.list || have_end || have_count || have_step ||
        options.carrington || !options.trajectory.empty()) {
      reason =
          "points and -o svg are of one instant: no -header, list, series, -carr or "
          "-trajectory";
      return false;
    }
    if (options.rotate && !points) {
      reason = "-rotate-to and -rotate-by turn points: give -point or -points -";
      return false;
    }
    // A date is required except for points from standard input in a format other than svg.
    if (!options.have_date && !(options.points_stdin && options.format != output_format::svg)) {
      reason = "no date given";
      return false;
    }
    return true;
  }

  if (!options.headers.empty()) {
    if (options.have_date || options.list || have_end || have_count || have_step ||
        options.carrington || options.have_observer) {
      reason =
          "-header names the instant and the observer: no date, list, series, -carr or "
          "other observer may be given too";
      return false;
    }
    return true;
  }
  // Reached only when no header was given. A choice of -1 and tolerances of 0 stand for "not
  // given", so the defaults in run_options must keep those values for this test to work.
  if (options.check || options.header_choice != -1 || options.tolerance[0] > 0 ||
      options.tolerance[1] > 0 || options.tolerance[2] > 0) {
    reason = "-check, -header-observer and -tolerance read a -header";
    return false;
  }
  if ((!options.trajectory_frame.empty() || !options.trajectory_units.empty()) &&
      options.trajectory.empty()) {
    reason = "-obs-frame and -obs-units describe a -trajectory file";
    return false;
  }
  // Only a state given in numbers can lack its velocity in this way, so bodies and trajectories
  // pass. The test has to wait until all options are read, since -model may come after -obs.
  if (options.have_observer && options.trajectory.empty() &&
      options.observer.what == vantage::kind::state && !options.observer.has_velocity &&
      options.model.model == SUNDISK_MODEL_ALMANAC) {
    reason = "-model almanac aberrates by the observer's velocity: give it in -obs (six numbers)";
    return false;
  }
  if (options.carrington) {
    if (options.have_date || options.list || have_end || have_count || have_step) {
      reason = "-carr names the instant: no date, list or series may be given too";
      return false;
    }
    return true;
  }
  if (options.list) {
    if (options.have_date) {
      reason = "'-' reads the instants from standard input: no date may be given too";
      return false;
    }
    if (have_end || have_count || have_step) {
      reason = "-to, -n and -step make a series; '-' reads a list";
      return false;
    }
    return true;
  }
  if (!options.have_date) {
    // With no arguments at all the reason is left empty, so a caller can tell a bare call from a
    // mistake.
    reason = argc > 1 ? "no date given" : "";
    return false;
  }
  if (have_end && have_count) {
    reason = "-to and -n both end the series: give one";
    return false;
  }
  // A series needs a step and one way to end it. Since -to and -n together were refused just
  // above, a step must come with exactly one of them, and neither may come without a step.
  if ((have_end || have_count) != have_step) {
    reason = have_step ? "-step needs -to or -n" : have_end ? "-to needs -step" : "-n needs -step";
    return false;
  }
  // The precise models read UTC before 1972 and UT before 1960 as the
  // modern conventions do; the model may come after the date.
  if (options.model.model != SUNDISK_MODEL_CLASSIC) {
    // Both readings repeat ones that succeeded in the default mode, but they can still refuse, so
    // they are checked again. They come before the series is measured, because its count depends
    // on the two instants.
    if (!options.date_text.empty() &&
        !read_instant(options.date_text.c_str(), options.t, reason, SUNDISK_READ_MODERN))
      return false;
    if (have_end && !read_instant(end_text.c_str(), end_t, reason, SUNDISK_READ_MODERN)) {
      reason = "-to: " + reason;
      return false;
    }
  }
  if (have_step) {
    options.series = true;
    if (have_end) {
      if (end_t < options.t) {
        reason = "-to " + quoted(end_text) + " lies before the start";
        return false;
      }
      // The end belongs to the series when it falls on the grid.
      const double steps = (end_t - options.t) / options.step_s;
      // The bound keeps the conversion to a 64-bit integer below within range, and the negated
      // form also refuses a quotient that is not a number.
      if (!(steps < 1e15)) {
        reason = "-to " + quoted(end_text) + ": the series would be longer than 1e15 instants";
        return false;
      }
      // The slack makes up for rounding in the division. A span of 0.3 s at a step of 0.1 s gives
      // 2.9999999999999996, which floor alone would cut to 2; with the slack it reaches 3, and
      // adding the start makes 4 instants. The relative part serves long series, the absolute part
      // short ones. An end equal to the start gives 1.
      options.count = static_cast<std::int64_t>(std::floor(steps * (1 + 1e-12) + 1e-9)) + 1;
    }
    // Refused here, in calendar terms, rather than instant by instant with
    // numbers no calendar names.
    const double last = options.t + static_cast<double>(options.count - 1) * options.step_s;
    // The last instant lies count - 1 steps after the start, as the start is the first. This
    // covers a count typed with -n as well as one worked out from -to.
    if (!(last <= last_epoch_s())) {
      reason = "-step and -n: the series would end after the year 999999";
      return false;
    }
  }
  return true;
}

}  // namespace sundisk
