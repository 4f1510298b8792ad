// Reading a date-time text: 'now', and the choice of the notation that
// reads the rest.
#include "time/parse.h"

#include <cstring>

#include "time/parse_internal.h"
#include "time/text.h"

namespace sundisk::time_detail {

namespace {

using namespace parsing;

void read_now(reading &r, double utc_clock_s) {
  if (!usable_clock(utc_clock_s)) return fail(r, range_failure(utc_clock_s));
  r.has_fields = r.has_julian_day = true;
  r.julian_day = 0.0;
  r.fields = fields_from_clock(utc_clock_s);
  r.zone = "UTC";
  end_conversion(r, zone_rule_of("UTC"), utc_clock_s);
}

// What follows the year of a text: the notation that reads it.
void read_text(reading &r, char *copy, std::size_t length, const char *text, clock_source now) {
  if (length == 3 && copy[0] == 'N' && copy[1] == 'O' && copy[2] == 'W')
    return read_now(r, now());
  if (looks_iso(copy)) return read_iso(r, copy, text, length);
  if (!std::memchr(copy, '_', length)) return read_compact(r, copy);

  // The '_' fields: the first two in the copy, NUL-terminated; what follows
  // the first and the second, up to the last that is no separator, as the
  // zone of each notation (a region's name may hold a '_').
  std::size_t i = 0;
  while (i < length && copy[i] == '_') ++i;
  if (i == length) return fail(r, parse_failure::unreadable);
  std::size_t end = length;
  while (copy[end - 1] == '_') --end;
  char *f1 = copy + i;
  while (i < end && copy[i] != '_') ++i;
  const std::size_t f1_end = i;
  while (i < end && copy[i] == '_') ++i;
  const std::size_t f2_start = i;
  while (i < end && copy[i] != '_') ++i;
  const std::size_t f2_end = i;
  while (i < end && copy[i] == '_') ++i;
  const std::size_t f3_start = i;
  char *f2 = f2_start < end ? copy + f2_start : nullptr;
  copy[f1_end] = '\0';
  if (f2) copy[f2_end] = '\0';
  const std::string_view zone2(text + f2_start, end - f2_start);
  const std::string_view zone3(text + f3_start, end - f3_start);

  const std::size_t f1_length = f1_end - (f1 - copy);
  if (f1_length == 2 && f1[0] == 'J' && f1[1] == 'D')
    return read_julian_day(r, f2, zone3, false, text);
  if (f1_length == 3 && f1[0] == 'M' && f1[1] == 'J' && f1[2] == 'D')
    return read_julian_day(r, f2, zone3, true, text);
  read_fields(r, f1, f2, zone2, zone3, text);
}

}  // namespace

reading parse_time(const char *text, clock_source now, time_reading mode) noexcept {
  reading r{};
  r.mode = mode;
  r.is_date = true;
  r.zone_known = true;
  // The working copy, upper case; one byte past the longest text kept tells
  // a text that is too long.
  char copy[max_text_length + 2];
  std::size_t length = 0;
  while (length <= max_text_length && text[length]) {
    copy[length] = upper(text[length]);
    ++length;
  }
  if (length > max_text_length) {
    fail(r, parse_failure::too_long);
  } else if (length == 0) {
    fail(r, parse_failure::unreadable);
  } else {
    copy[length] = '\0';
    read_text(r, copy, length, text, now);
  }
  return r;
}

}  // namespace sundisk::time_detail
