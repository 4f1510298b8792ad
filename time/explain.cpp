// The reasons a reading is not a date, as texts.
#include <cstdio>
#include <string_view>

#include "time/parse.h"
#include "time/region.h"
#include "time/text.h"

namespace sundisk::time_detail {

namespace {

// Indexed from 0, so a month 1..12 needs 1 taken off.
constexpr const char *month_names[] = {"January",   "February", "March",    "April",
                                       "May",       "June",     "July",     "August",
                                       "September", "October",  "November", "December"};

// The "%.*s" conversions take their length as an int, and a string_view need not end in a NUL.
int length_of(std::string_view s) { return static_cast<int>(s.size()); }

// Why a field of a notation that reads is wrong, without the text.
void why_text(const reading &r, std::string_view text, char *out, std::size_t size) {
  // The zone is kept as an offset and a length, so text must be the very text that r was read
  // from.
  const failure_detail &w = r.why;
  const std::string_view zone(text.data() + w.zone_at, w.zone_length);
  // Passes year, month and day in that order: a format given to it must take one long long and
  // then two ints.
  const auto date = [&](const char *format) {
    std::snprintf(out, size, format, static_cast<long long>(w.year), w.month, w.day);
  };
  switch (r.failure) {
    case parse_failure::too_long:
      std::snprintf(out, size, "longer than 255 characters");
      break;
    case parse_failure::zone_too_long:
      std::snprintf(out, size, "zone '%.*s' is longer than 7 characters", length_of(zone),
                    zone.data());
      break;
    case parse_failure::not_finite:
      std::snprintf(out, size, "a number in it is not finite");
      break;
    case parse_failure::out_of_range:
      std::snprintf(out, size, "it lies outside the years -999999 to 999999");
      break;
    case parse_failure::month:
      std::snprintf(out, size, "there is no month %d", w.value);
      break;
    // The value is the length of the month, not the day that was asked for, as in "February 2023
    // has 28 days". The month must already be in 1..12, because it indexes month_names.
    case parse_failure::day:
      std::snprintf(out, size, "%s %lld has %d days", month_names[w.month - 1],
                    static_cast<long long>(w.year), w.value);
      break;
    case parse_failure::ordinal_day:
      std::snprintf(out, size, "%lld has %d days", static_cast<long long>(w.year), w.value);
      break;
    case parse_failure::hour:
      std::snprintf(out, size, "there is no hour %d", w.value);
      break;
    case parse_failure::minute:
      std::snprintf(out, size, "there is no minute %d", w.value);
      break;
    case parse_failure::second:
      std::snprintf(out, size, "there is no second %d", w.value);
      break;
    case parse_failure::hour_24:
      std::snprintf(out, size, "hour 24 is only 24:00:00, the end of the day");
      break;
    case parse_failure::offset_minute:
      std::snprintf(out, size, "a zone offset has no minute %d", w.value);
      break;
    case parse_failure::no_leap_second:
      date("no leap second ends %04lld-%02d-%02d");
      break;
    case parse_failure::leap_second_elsewhere:
      date("the leap second of %04lld-%02d-%02d is 23:59:60 UTC");
      break;
    // Copied to upper-case it without touching the caller's text. The zeroed array ends the name,
    // and a longer one is cut at max_zone_length.
    case parse_failure::scale_leap_second: {
      char name[max_zone_length + 1] = {};
      for (std::size_t i = 0; i < zone.size() && i < sizeof name - 1; ++i) name[i] = upper(zone[i]);
      std::snprintf(out, size, "%s has no leap seconds", name);
      break;
    }
    // Explain words an unreadable text itself, so these cases leave an empty reason.
    case parse_failure::none:
    case parse_failure::unreadable:
      if (size > 0) out[0] = '\0';
      break;
  }
}

}  // namespace

// Returns the length of the full message without its NUL, even when out is too small and the text
// was cut. A caller can measure with size 0, then call again with one byte more than the result.
std::size_t explain(const reading &r, std::string_view text, char *out, std::size_t size) noexcept {
  char none[1];
  // With size 0 out may be null, yet the branches below write at least a terminator; the one-byte
  // array takes it.
  if (size == 0) out = none, size = 1;  // measure only
  int n = 0;
  const int length = length_of(text);
  if (r.is_date) {
    if (r.zone_known) {
      out[0] = '\0';
    } else {
      // A region's file that is there but refused says why.
      char refusal[320];
      if (region_refusal(r.zone, refusal, sizeof refusal))
        n = std::snprintf(out, size, "unknown zone '%.*s' in '%.*s' (%s)", length_of(r.zone),
                          r.zone.data(), length, text.data(), refusal);
      else
        n = std::snprintf(out, size, "unknown zone '%.*s' in '%.*s'", length_of(r.zone),
                          r.zone.data(), length, text.data());
    }
  } else if (r.failure == parse_failure::unreadable) {
    n = std::snprintf(out, size, "cannot read '%.*s' as a date", length, text.data());
  } else {
    // The reason is built first because it ends the sentence. One that quotes a long zone is cut
    // to 95 characters, and the returned length counts it as cut.
    char why[96];
    why_text(r, text, why, sizeof why);
    n = std::snprintf(out, size, "'%.*s' is not a date: %s", length, text.data(), why);
  }
  // A negative result from snprintf is an error and is reported as length 0, not converted to a
  // huge size.
  return n > 0 ? static_cast<std::size_t>(n) : 0;
}

}  // namespace sundisk::time_detail
