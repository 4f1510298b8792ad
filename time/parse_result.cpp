// The end of every reading: a failure, or the conversion of the clock read
// to the epoch time.
#include "time/parse_internal.h"

#include <cmath>
#include <cstdint>

namespace sundisk::time_detail::parsing {

// Ends a reading in one of two ways: a failure overwrites the result with the sentinel, or clock
// seconds become the epoch time. Readers with unchecked fields pass through finish_reading, which
// normalizes them, settles the leap-second flag and goes on to end_conversion. Both paths depend
// on r.mode, which a failure leaves as it was.
void fail(reading &r, parse_failure why) {
  r.t = sentinel_s;
  r.is_date = false;
  r.zone_known = true;
  r.failure = why;
  r.has_fields = r.has_julian_day = true;
  r.civil = false;
  r.in_leap_second = false;
  r.fields = {-4712, 1, 1, 12, 0, 0.0};
  r.julian_day = 0.0;
  r.zone = "TAI";
}

// The zone must be a view into text, since its position is the difference of the two pointers.
void zone_error(reading &r, zone_fit fit, std::string_view zone, const char *text) {
  fail(r, fit == zone_fit::too_long ? parse_failure::zone_too_long : parse_failure::unreadable);
  r.why.zone_at = static_cast<std::uint16_t>(zone.data() - text);
  r.why.zone_length = static_cast<std::uint16_t>(zone.size());
}

parse_failure range_failure(double value) {
  return std::isfinite(value) ? parse_failure::out_of_range : parse_failure::not_finite;
}

// r.in_leap_second must be settled before this call, as both conversions take it.
void end_conversion(reading &r, const zone_rule &zone, double clock_s) {
  r.civil = zone.civil();
  r.zone_known = zone.known;
  r.t = r.mode == time_reading::modern ? modern_epoch(zone, clock_s, r.in_leap_second)
                                       : clock_s - tai_adjustment_for(zone, clock_s, r.in_leap_second);
  if (!std::isfinite(r.t)) fail(r, parse_failure::out_of_range);
}

bool minute_holds_leap_second(const zone_rule &zone, double minute_clock_s, time_reading mode) {
  if (!zone.civil()) return false;
  if (mode == time_reading::modern)
    return minute_length_at(zone, offset_at_local(zone, minute_clock_s), minute_clock_s + 60.0,
                            mode) > 60.0;
  // In a zone one hour ahead, the minute from 00:59 ends at 01:00, which is 00:00 UTC, where a
  // step can fall.
  return leap_step_at(minute_clock_s + 60.0 - offset_at_local(zone, minute_clock_s));
}

void finish_reading(reading &r) {
  const fields_clock clock = clock_from_fields(r.fields);
  if (!clock.usable) return fail(r, range_failure(r.fields.second));
  r.fields = clock.fields;
  const zone_rule zone = zone_rule_of(r.zone);
  // For 23:59:60 the test needs the start of the minute, 23:59:00, while the conversion below
  // keeps the full seconds.
  if (r.fields.second >= 60.0) {
    civil_fields minute = r.fields;
    minute.second = 0.0;
    const fields_clock start = clock_from_fields(minute);
    r.in_leap_second = start.usable && minute_holds_leap_second(zone, start.clock_s, r.mode);
  }
  end_conversion(r, zone, clock.clock_s);
}


}  // namespace sundisk::time_detail::parsing
