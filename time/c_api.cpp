// The C faces of the time library.  The historical functions keep one
// shared record, written here only, from the core's results; the sundisk_*
// functions share nothing.  Neither computes: the core (calendar, scales,
// parse, format, numeric) does.  No exception can cross them: the core's functions
// are noexcept and allocate nothing.
#include <sundisk/time.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "time/calendar.h"
#include "time/face.h"
#include "time/format.h"
#include "time/leaps.h"
#include "time/modern.h"
#include "time/numeric.h"
#include "time/parse.h"
#include "time/scales.h"
#include "time/text.h"
#include "time/util_internal.h"

// The readers' own statuses are the first values of the library's.
static_assert(SUNDISK_TIME_OK == static_cast<int>(SUNDISK_OK));
// sundisk_parse_time returns a reader's status as a plain int, next to functions that return the
// library's own. These equalities let a caller compare either with the same constants; renumbering
// one enumeration alone stops the build here.
static_assert(SUNDISK_TIME_NOT_A_DATE == static_cast<int>(SUNDISK_NOT_A_DATE));
static_assert(SUNDISK_TIME_NULL == static_cast<int>(SUNDISK_NULL_ARGUMENT));
static_assert(SUNDISK_TIME_UNKNOWN_ZONE == static_cast<int>(SUNDISK_UNKNOWN_ZONE));

namespace sundisk::time_detail {

namespace {

// Value-initialised, so a historical function that reads the record before any reading or
// conversion finds defined values in it.
struct time_state {
  civil_time_record dattim{};
};

// Built on first use, so static initialisers elsewhere may call in before this file's own have
// run. Later writes to the record take no lock: calls of the historical functions from several
// threads must be serialised by their callers.
time_state &state() {
  static time_state s;
  return s;
}

// The historical functions upper-case the caller's zone text in place.
void upper_case(char *s) {
  // Writes into the caller's buffer up to its NUL, so a historical function must be given a
  // writable zone, not a string literal.
  for (; *s; ++s) *s = upper(*s);
}

// A null zone of the historical functions is the empty name: a civil zone
// of offset 0 whose text, the shortest, fits every buffer sized for a zone.
char *zone_or_empty(char *zone) {
  // A static array and not a literal, because the callers need a writable char pointer that
  // outlives this call.
  static char empty[1];
  empty[0] = '\0';
  return zone ? zone : empty;
}

// Touches the six date and time fields only. The zone text, julian_day, civil and in_leap_second
// keep their old values unless the calling function sets them itself.
void set_fields(civil_time_record &r, const civil_fields &f) {
  r.year = f.year;
  r.month = f.month;
  r.day = f.day;
  r.hour = f.hour;
  r.minute = f.minute;
  r.second = f.second;
}

}  // namespace

// A view of the live record, not a snapshot: the next historical call may change what the
// reference shows.
const civil_time_record &dattim() { return state().dattim; }

// The origin is moved in whole integer seconds and the fraction is added last. Today's count in
// nanoseconds is beyond 2^53, so converting it to double in one piece would round it first. A Unix
// time of 220924800 s gives 0, which is 1977.01.01. The floor keeps the fraction in 0..1 before
// 1970 too: -0.25 s splits into -1 and 0.75.
double system_utc_clock_s() noexcept {
  using namespace std::chrono;
  const auto since = system_clock::now().time_since_epoch();
  const auto whole = floor<seconds>(since);
  return static_cast<double>(whole.count() - unix_to_epoch_s) +
         duration<double>(since - whole).count();
}

// A failed date outranks an unknown zone: the zone is looked at only once the date has been read.
sundisk_time_status status_of(const reading &r) noexcept {
  if (!r.is_date) return SUNDISK_TIME_NOT_A_DATE;
  return r.zone_known ? SUNDISK_TIME_OK : SUNDISK_TIME_UNKNOWN_ZONE;
}

}  // namespace sundisk::time_detail

using namespace sundisk::time_detail;

// A null text is read as an empty one. The clock goes in as a function, not as a value, so
// parse_time decides whether to ask for the present time.
extern "C" double sscan_time(const char *text) noexcept {
  const reading r = parse_time(text ? text : "", system_utc_clock_s);
  civil_time_record &d = state().dattim;
  // Fields and Julian day are replaced only when the reading supplies them; otherwise the record
  // still shows those of an earlier call. The zone, civil and the leap mark below are replaced on
  // every call.
  if (r.has_fields) set_fields(d, r.fields);
  if (r.has_julian_day) d.julian_day = r.julian_day;
  std::size_t n = 0;
  // Cuts a zone that is too long for the record and keeps the last byte for the NUL.
  for (; n < r.zone.size() && n < sizeof d.zone - 1; ++n) d.zone[n] = upper(r.zone[n]);
  d.zone[n] = '\0';
  d.civil = r.civil;
  // tai_adjustment reads this mark later, so it is stored for failed readings as well; a stale
  // mark would carry over into that conversion.
  d.in_leap_second = r.in_leap_second;
  return r.t;
}

// The caller passes no size, so out must have room for whatever longest_text gives for this
// precision and zone length; format_time is told that this room exists. The record gets the
// fields, civil and the leap mark, while its zone and julian_day stay as they were.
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

// Unlike its neighbours it leaves both the record and the caller's text alone, hence the const
// zone.
extern "C" double zone_adjustment(const char *zone) noexcept {
  return zone ? zone_offset_s(zone) : 0.0;
}

// Takes an instant t, where tai_adjustment takes the seconds of the zone's clock. The leap mark it
// leaves in the record is what a following tai_adjustment needs to go back to the same instant.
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

// With days of 86400 s, 23:59:60 and the midnight after it have the same clock seconds, so the
// number alone cannot tell them apart. The record's leap mark decides, which makes the order of
// calls matter: a sscan_time, sprint_time or utc_adjustment in between changes the answer. The
// mark is read here and not reset.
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

// The result is set to the sentinel before any check, so a caller who ignores the status still
// reads a defined value.
extern "C" int sundisk_parse_time(const char *text, double *t) noexcept {
  if (t) *t = sentinel_s;
  if (!text || !t) return SUNDISK_TIME_NULL;
  const reading r = parse_time(text, system_utc_clock_s);
  const sundisk_time_status status = status_of(r);
  // An unknown zone still yields a time, stored together with its warning status; only a text that
  // is not a date leaves the sentinel.
  if (status != SUNDISK_TIME_NOT_A_DATE) *t = r.t;
  return status;
}

namespace {

// Shared by both bounded formatters. There is no default label: too_small leaves the switch for
// the last return, and a format_status added later would also be reported as a small buffer until
// it gets its own case.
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

// The buffer is emptied before the zone is checked, so a null zone leaves an empty string and not
// old text. A size of 0 is allowed, and then nothing is written here. The zone is passed on as the
// caller wrote it, without the upper-casing of sprint_time.
extern "C" int sundisk_format_time(char *out, std::size_t size, const char *zone, int precision,
                                   double t) noexcept {
  if (!out) return SUNDISK_NULL_ARGUMENT;
  if (size > 0) out[0] = '\0';
  if (!zone) return SUNDISK_NULL_ARGUMENT;
  return format_time_status(out, size, zone, precision, t);
}

// For a zone that is a slice of a longer text: zone_length bounds it and no NUL is needed. A null
// zone is accepted with length 0 only and means the empty name.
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

namespace {

// A reading mode of the C interface; false for an unknown one.
bool mode_of(int mode, time_reading &out) noexcept {
  // Compared value by value, not cast, because C callers can pass any int. An unknown mode leaves
  // out untouched.
  if (mode == SUNDISK_READ_CLASSIC) {
    out = time_reading::classic;
    return true;
  }
  if (mode == SUNDISK_READ_MODERN) {
    out = time_reading::modern;
    return true;
  }
  return false;
}

}  // namespace

// Each function without a mode forwards to its _with twin in the classic mode, so checks and
// statuses live in one place.
extern "C" int sundisk_time_from_unix(double unix_s, double *t) noexcept {
  return sundisk_time_from_unix_with(unix_s, SUNDISK_READ_CLASSIC, t);
}

// The order shared by the numeric functions: give the output its failure value, refuse null,
// refuse an unknown mode, then compute. The outcome's value is stored whatever its status, so the
// core decides what a failed conversion leaves there.
extern "C" int sundisk_time_from_unix_with(double unix_s, int mode, double *t) noexcept {
  if (t) *t = sentinel_s;
  if (!t) return SUNDISK_NULL_ARGUMENT;
  time_reading m{};
  if (!mode_of(mode, m)) return SUNDISK_BAD_OPTION;
  const outcome<double> r = time_from_unix(unix_s, m);
  *t = r.value;
  return r.status;
}

extern "C" int sundisk_time_to_unix(double t, double *unix_s) noexcept {
  return sundisk_time_to_unix_with(t, SUNDISK_READ_CLASSIC, unix_s);
}

// The failure value is 0 here, which is also a real Unix time, 1970.01.01. Only the status tells
// the two apart.
extern "C" int sundisk_time_to_unix_with(double t, int mode, double *unix_s) noexcept {
  if (unix_s) *unix_s = 0.0;
  if (!unix_s) return SUNDISK_NULL_ARGUMENT;
  time_reading m{};
  if (!mode_of(mode, m)) return SUNDISK_BAD_OPTION;
  const outcome<double> r = time_to_unix(t, m);
  *unix_s = r.value;
  return r.status;
}

extern "C" int sundisk_time_from_utc_day(long long unix_day, double second, double *t) noexcept {
  return sundisk_time_from_utc_day_with(unix_day, second, SUNDISK_READ_CLASSIC, t);
}

// Day and second stay separate up to the core: a single Unix count gives 23:59:60 and the next
// midnight the same number, a day with its second does not.
extern "C" int sundisk_time_from_utc_day_with(long long unix_day, double second, int mode,
                                              double *t) noexcept {
  if (t) *t = sentinel_s;
  if (!t) return SUNDISK_NULL_ARGUMENT;
  time_reading m{};
  if (!mode_of(mode, m)) return SUNDISK_BAD_OPTION;
  const outcome<double> r = time_from_utc_day(unix_day, second, m);
  *t = r.value;
  return r.status;
}

extern "C" int sundisk_time_from_jd(double jd1, double jd2, int scale, double *t) noexcept {
  return sundisk_time_from_jd_with(jd1, jd2, scale, SUNDISK_READ_CLASSIC, t);
}

// A Julian date near 2.44 million in one double has steps of about 40 microseconds; the two parts
// carry the finer digits, so they are passed on unsummed. The scale is not checked here, and the
// status for it comes from time_from_jd.
extern "C" int sundisk_time_from_jd_with(double jd1, double jd2, int scale, int mode,
                                         double *t) noexcept {
  if (t) *t = sentinel_s;
  if (!t) return SUNDISK_NULL_ARGUMENT;
  time_reading m{};
  if (!mode_of(mode, m)) return SUNDISK_BAD_OPTION;
  const outcome<double> r = time_from_jd(jd1, jd2, scale, m);
  *t = r.value;
  return r.status;
}

extern "C" int sundisk_time_to_jd(double t, int scale, double *jd1, double *jd2) noexcept {
  return sundisk_time_to_jd_with(t, scale, SUNDISK_READ_CLASSIC, jd1, jd2);
}

// Each pointer that is given is zeroed before the null check, so passing one null still leaves the
// other output defined.
extern "C" int sundisk_time_to_jd_with(double t, int scale, int mode, double *jd1,
                                       double *jd2) noexcept {
  if (jd1) *jd1 = 0.0;
  if (jd2) *jd2 = 0.0;
  if (!jd1 || !jd2) return SUNDISK_NULL_ARGUMENT;
  time_reading m{};
  if (!mode_of(mode, m)) return SUNDISK_BAD_OPTION;
  const outcome<julian_date> r = time_to_jd(t, scale, m);
  *jd1 = r.value.jd1;
  *jd2 = r.value.jd2;
  return r.status;
}

extern "C" int sundisk_time_civil(double t, const char *zone, sundisk_civil *out) noexcept {
  return sundisk_time_civil_with(t, zone, SUNDISK_READ_CLASSIC, out);
}

// The mode is checked before the zone, so a call with both wrong reports SUNDISK_BAD_OPTION. After
// any of these early failures the whole structure is zero.
extern "C" int sundisk_time_civil_with(double t, const char *zone, int mode,
                                       sundisk_civil *out) noexcept {
  if (out) *out = {};
  if (!zone || !out) return SUNDISK_NULL_ARGUMENT;
  time_reading m{};
  if (!mode_of(mode, m)) return SUNDISK_BAD_OPTION;
  const zone_rule rule = zone_rule_of(zone);
  if (!rule.known) return SUNDISK_UNKNOWN_ZONE;
  const outcome<sundisk_civil> r = civil_of(t, rule, m);
  *out = r.value;
  return r.status;
}

extern "C" int sundisk_time_from_civil(const sundisk_civil *fields, const char *zone,
                                       double *t) noexcept {
  return sundisk_time_from_civil_with(fields, zone, SUNDISK_READ_CLASSIC, t);
}

// The caller's fields are read only after the null checks and are not changed. An unknown zone is
// refused here, whereas sundisk_parse_time still gives a time for one.
extern "C" int sundisk_time_from_civil_with(const sundisk_civil *fields, const char *zone,
                                            int mode, double *t) noexcept {
  if (t) *t = sentinel_s;
  if (!fields || !zone || !t) return SUNDISK_NULL_ARGUMENT;
  time_reading m{};
  if (!mode_of(mode, m)) return SUNDISK_BAD_OPTION;
  const zone_rule rule = zone_rule_of(zone);
  if (!rule.known) return SUNDISK_UNKNOWN_ZONE;
  const outcome<double> r = time_from_civil(*fields, rule, m);
  *t = r.value;
  return r.status;
}

extern "C" int sundisk_format_iso(double t, const char *zone, int digits, char *out,
                                  std::size_t size) noexcept {
  return sundisk_format_iso_with(t, zone, digits, SUNDISK_READ_CLASSIC, out, size);
}

extern "C" int sundisk_format_iso_with(double t, const char *zone, int digits, int mode,
                                       char *out, std::size_t size) noexcept {
  if (out && size > 0) out[0] = '\0';
  if (!zone || !out) return SUNDISK_NULL_ARGUMENT;
  time_reading m{};
  // Nine digits, nanoseconds, are the most accepted. A bad digit count ends the test before
  // mode_of runs, which is harmless because both give the same status.
  if (digits < 0 || digits > 9 || !mode_of(mode, m)) return SUNDISK_BAD_OPTION;
  const zone_rule rule = zone_rule_of(zone);
  if (!rule.known) return SUNDISK_UNKNOWN_ZONE;
  return format_iso(out, size, t, zone, rule, digits, m).status;
}

extern "C" int sundisk_tai_minus_utc(double t, double *seconds) noexcept {
  return sundisk_tai_minus_utc_with(t, SUNDISK_READ_CLASSIC, seconds);
}

extern "C" int sundisk_tai_minus_utc_with(double t, int mode, double *seconds) noexcept {
  if (seconds) *seconds = 0;
  if (!seconds) return SUNDISK_NULL_ARGUMENT;
  time_reading m{};
  if (!mode_of(mode, m)) return SUNDISK_BAD_OPTION;
  const outcome<double> r = tai_minus_utc(t, m);
  *seconds = r.value;
  return r.status;
}

extern "C" int sundisk_delta_t(double t, double *seconds, double *uncertainty_s) noexcept {
  if (seconds) *seconds = 0.0;
  if (uncertainty_s) *uncertainty_s = 0.0;
  if (!seconds || !uncertainty_s) return SUNDISK_NULL_ARGUMENT;
  // Both t and the same instant on the TT scale must be in range. Ten seconds before end_clock_s
  // the first test passes, but the 32.184 s of TT - TAI carry the second past the end. NaN fails
  // at once.
  if (!usable_clock(t) || !usable_clock(t + sundisk::tt_minus_tai_s)) return SUNDISK_BAD_TIME;
  const delta_t_value v = delta_t_of(t);
  *seconds = v.seconds;
  *uncertainty_s = v.uncertainty_s;
  // Outside the table the two values are still stored; the status marks them as such.
  return v.in_range ? SUNDISK_OK : SUNDISK_OUTSIDE_TABLE;
}

// ---- Leap seconds ----------------------------------------------------------

namespace {

// Cuts a long text to the field and terminates it. The fixed "%s" keeps a percent sign in a file
// name or message from being read as a format.
void copy_out(char *out, std::size_t size, const char *text) noexcept {
  std::snprintf(out, size, "%s", text);
}

// Floor and not a bare cast, because steps before 1977 have negative clocks: -1 s is day -1,
// 1976-12-31, while truncation would give day 0, 1977-01-01.
void write_date(char *out, std::size_t size, double clock_s) noexcept {
  const civil_date d =
      gregorian_from_days(static_cast<std::int64_t>(std::floor(clock_s / sundisk::seconds_per_day)));
  std::snprintf(out, size, "%04d-%02d-%02d", d.year, d.month, d.day);
}

// The table must hold at least one step, since its last entry is read at count - 1. File,
// file_status and message are copied even when the built-in table is the one chosen, so the caller
// can see what became of a file that was not taken.
void describe(const leap_choice &c, sundisk_leap_info &info) noexcept {
  info.from_file = c.from_file ? 1 : 0;
  copy_out(info.source, sizeof info.source, c.from_file ? c.file : "built-in");
  info.step_count = c.table.count;
  info.tai_minus_utc_s = c.table.count;
  const double last_clock = c.table.clock_s[static_cast<std::size_t>(c.table.count - 1)];
  write_date(info.last_step, sizeof info.last_step, last_clock);
  info.last_step_t = c.table.epoch[static_cast<std::size_t>(c.table.count - 1)];
  write_date(info.expiry, sizeof info.expiry, c.table.expiry_clock_s);
  info.expiry_t = c.table.expiry_t();
  // Moves the origin from 1977 back to 1970, the reverse of system_utc_clock_s: clock 0 becomes
  // 220924800.
  info.expiry_unix = static_cast<long long>(c.table.expiry_clock_s) + unix_to_epoch_s;
  copy_out(info.file, sizeof info.file, c.file);
  info.file_status = c.file_status;
  copy_out(info.message, sizeof info.message, c.message);
}

}  // namespace

extern "C" int sundisk_leap_table(sundisk_leap_info *info) noexcept {
  if (info) *info = {};
  if (!info) return SUNDISK_NULL_ARGUMENT;
  describe(leaps_in_use(), *info);
  return SUNDISK_OK;
}

// Succeeds whenever info is given. Whether the file was used shows in from_file, file_status and
// message, not in the returned status.
extern "C" int sundisk_leap_table_from(const char *path, sundisk_leap_info *info) noexcept {
  if (info) *info = {};
  if (!info) return SUNDISK_NULL_ARGUMENT;
  // Some 8 KiB: kept off the caller's stack.
  static thread_local leap_choice choice;
  // The object is one per thread and reused by its next call; describe copies the texts out, so
  // info holds nothing that points into it.
  choice = choose_leaps(path, false);
  describe(choice, *info);
  return SUNDISK_OK;
}

// The instant of expiry itself counts as past. NaN compares false and gives 0.
extern "C" int sundisk_past_leap_expiry(double t) noexcept {
  return t >= leap_table_in_use().expiry_t() ? 1 : 0;
}
