// The C faces of the time library.  The historical functions keep one
// shared record, written here only, from the core's results; the sundisk_*
// functions share nothing.  Neither computes: the core (calendar, scales,
// parse, format, numeric) does.  No exception can cross them: the core's functions
// are noexcept and allocate nothing.
#include <sundisk/time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstring>
#include <string_view>

#include "time/calendar.h"
#include "time/face.h"
#include "time/format.h"
#include "time/numeric.h"
#include "time/parse.h"
#include "time/scales.h"
#include "time/text.h"
#include "time/util_internal.h"

// The readers' own statuses are the first values of the library's.
static_assert(SUNDISK_TIME_OK == static_cast<int>(SUNDISK_OK));
static_assert(SUNDISK_TIME_NOT_A_DATE == static_cast<int>(SUNDISK_NOT_A_DATE));
static_assert(SUNDISK_TIME_NULL == static_cast<int>(SUNDISK_NULL_ARGUMENT));
static_assert(SUNDISK_TIME_UNKNOWN_ZONE == static_cast<int>(SUNDISK_UNKNOWN_ZONE));

namespace sundisk::time_detail {

namespace {

struct time_state {
  civil_time_record dattim{};
};

time_state &state() {
  static time_state s;
  return s;
}

// The historical functions upper-case the caller's zone text in place.
void upper_case(char *s) {
  for (; *s; ++s) *s = upper(*s);
}

// A null zone of the historical functions is the empty name: a civil zone
// of offset 0 whose text, the shortest, fits every buffer sized for a zone.
char *zone_or_empty(char *zone) {
  static char empty[1];
  empty[0] = '\0';
  return zone ? zone : empty;
}

void set_fields(civil_time_record &r, const civil_fields &f) {
  r.year = f.year;
  r.month = f.month;
  r.day = f.day;
  r.hour = f.hour;
  r.minute = f.minute;
  r.second = f.second;
}

}  // namespace

const civil_time_record &dattim() { return state().dattim; }

double system_utc_clock_s() noexcept {
  using namespace std::chrono;
  const auto since = system_clock::now().time_since_epoch();
  const auto whole = floor<seconds>(since);
  return static_cast<double>(whole.count() - unix_to_epoch_s) +
         duration<double>(since - whole).count();
}

sundisk_time_status status_of(const reading &r) noexcept {
  if (!r.is_date) return SUNDISK_TIME_NOT_A_DATE;
  return r.zone_known ? SUNDISK_TIME_OK : SUNDISK_TIME_UNKNOWN_ZONE;
}

}  // namespace sundisk::time_detail

using namespace sundisk::time_detail;

extern "C" double sscan_time(const char *text) noexcept {
  const reading r = parse_time(text ? text : "", system_utc_clock_s);
  civil_time_record &d = state().dattim;
  if (r.has_fields) set_fields(d, r.fields);
  if (r.has_julian_day) d.julian_day = r.julian_day;
  std::size_t n = 0;
  for (; n < r.zone.size() && n < sizeof d.zone - 1; ++n) d.zone[n] = upper(r.zone[n]);
  d.zone[n] = '\0';
  d.civil = r.civil;
  d.in_leap_second = r.in_leap_second;
  return r.t;
}

extern "C" void sprint_time(char *out, char *zone, int precision, double t) noexcept {
  zone = zone_or_empty(zone);
  upper_case(zone);
  const std::string_view name(zone);
  const formatted f = format_time(out, longest_text(precision, name.size()), name, precision, t);
  civil_time_record &d = state().dattim;
  set_fields(d, f.fields);
  d.civil = f.civil;
  d.in_leap_second = f.in_leap_second;
}

extern "C" double zone_adjustment(const char *zone) noexcept {
  return zone ? zone_offset_s(zone) : 0.0;
}

extern "C" double utc_adjustment(char *zone, double t) noexcept {
  zone = zone_or_empty(zone);
  upper_case(zone);
  const zone_rule rule = zone_rule_of(zone);
  const clock_adjustment adjustment = utc_adjustment_for(rule, t);
  civil_time_record &d = state().dattim;
  d.civil = rule.civil();
  d.in_leap_second = adjustment.in_leap_second;
  return adjustment.seconds;
}

extern "C" double tai_adjustment(char *zone, double clock_seconds) noexcept {
  zone = zone_or_empty(zone);
  upper_case(zone);
  const zone_rule rule = zone_rule_of(zone);
  civil_time_record &d = state().dattim;
  d.civil = rule.civil();
  // The mark as the last reading or conversion left it: the documented
  // contract of this function.
  return tai_adjustment_for(rule, clock_seconds, d.in_leap_second != 0);
}

extern "C" int sundisk_parse_time(const char *text, double *t) noexcept {
  if (t) *t = sentinel_s;
  if (!text || !t) return SUNDISK_TIME_NULL;
  const reading r = parse_time(text, system_utc_clock_s);
  const sundisk_time_status status = status_of(r);
  if (status != SUNDISK_TIME_NOT_A_DATE) *t = r.t;
  return status;
}

namespace {

int format_time_status(char *out, std::size_t size, std::string_view zone, int precision,
                       double t) noexcept {
  switch (format_time(out, size, zone, precision, t).status) {
    case format_status::ok:
      return SUNDISK_OK;
    case format_status::unusable_time:
      return SUNDISK_BAD_TIME;
    case format_status::too_small:
      break;
  }
  return SUNDISK_BUFFER_TOO_SMALL;
}

}  // namespace

extern "C" int sundisk_format_time(char *out, std::size_t size, const char *zone, int precision,
                                   double t) noexcept {
  if (!out) return SUNDISK_NULL_ARGUMENT;
  if (size > 0) out[0] = '\0';
  if (!zone) return SUNDISK_NULL_ARGUMENT;
  return format_time_status(out, size, zone, precision, t);
}

extern "C" int sundisk_format_time_n(char *out, std::size_t size, const char *zone,
                                     std::size_t zone_length, int precision, double t) noexcept {
  if (!out) return SUNDISK_NULL_ARGUMENT;
  if (size > 0) out[0] = '\0';
  if (!zone && zone_length > 0) return SUNDISK_NULL_ARGUMENT;
  const std::string_view name(zone ? zone : "", zone_length);
  // A NUL would end the name for every other function: no zone has one.
  if (name.find('\0') != std::string_view::npos) return SUNDISK_UNKNOWN_ZONE;
  return format_time_status(out, size, name, precision, t);
}

// ---- Numbers ---------------------------------------------------------------

extern "C" int sundisk_time_from_unix(double unix_s, double *t) noexcept {
  if (t) *t = sentinel_s;
  if (!t) return SUNDISK_NULL_ARGUMENT;
  const outcome<double> r = time_from_unix(unix_s);
  *t = r.value;
  return r.status;
}

extern "C" int sundisk_time_to_unix(double t, double *unix_s) noexcept {
  if (unix_s) *unix_s = 0.0;
  if (!unix_s) return SUNDISK_NULL_ARGUMENT;
  const outcome<double> r = time_to_unix(t);
  *unix_s = r.value;
  return r.status;
}

extern "C" int sundisk_time_from_utc_day(long long unix_day, double second, double *t) noexcept {
  if (t) *t = sentinel_s;
  if (!t) return SUNDISK_NULL_ARGUMENT;
  const outcome<double> r = time_from_utc_day(unix_day, second);
  *t = r.value;
  return r.status;
}

extern "C" int sundisk_time_from_jd(double jd1, double jd2, int scale, double *t) noexcept {
  if (t) *t = sentinel_s;
  if (!t) return SUNDISK_NULL_ARGUMENT;
  const outcome<double> r = time_from_jd(jd1, jd2, scale);
  *t = r.value;
  return r.status;
}

extern "C" int sundisk_time_to_jd(double t, int scale, double *jd1, double *jd2) noexcept {
  if (jd1) *jd1 = 0.0;
  if (jd2) *jd2 = 0.0;
  if (!jd1 || !jd2) return SUNDISK_NULL_ARGUMENT;
  const outcome<julian_date> r = time_to_jd(t, scale);
  *jd1 = r.value.jd1;
  *jd2 = r.value.jd2;
  return r.status;
}

extern "C" int sundisk_time_civil(double t, const char *zone, sundisk_civil *out) noexcept {
  if (out) *out = {};
  if (!zone || !out) return SUNDISK_NULL_ARGUMENT;
  const zone_rule rule = zone_rule_of(zone);
  if (!rule.known) return SUNDISK_UNKNOWN_ZONE;
  const outcome<sundisk_civil> r = civil_of(t, rule);
  *out = r.value;
  return r.status;
}

extern "C" int sundisk_time_from_civil(const sundisk_civil *fields, const char *zone,
                                       double *t) noexcept {
  if (t) *t = sentinel_s;
  if (!fields || !zone || !t) return SUNDISK_NULL_ARGUMENT;
  const zone_rule rule = zone_rule_of(zone);
  if (!rule.known) return SUNDISK_UNKNOWN_ZONE;
  const outcome<double> r = time_from_civil(*fields, rule);
  *t = r.value;
  return r.status;
}

extern "C" int sundisk_format_iso(double t, const char *zone, int digits, char *out,
                                  std::size_t size) noexcept {
  if (out && size > 0) out[0] = '\0';
  if (!zone || !out) return SUNDISK_NULL_ARGUMENT;
  if (digits < 0 || digits > 9) return SUNDISK_BAD_OPTION;
  const zone_rule rule = zone_rule_of(zone);
  if (!rule.known) return SUNDISK_UNKNOWN_ZONE;
  return format_iso(out, size, t, zone, rule, digits).status;
}

extern "C" int sundisk_tai_minus_utc(double t, double *seconds) noexcept {
  if (seconds) *seconds = 0;
  if (!seconds) return SUNDISK_NULL_ARGUMENT;
  const outcome<double> r = tai_minus_utc(t);
  *seconds = r.value;
  return r.status;
}
