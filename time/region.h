// Regions of the system's tz database (Europe/Paris, America/Los_Angeles),
// read from its files ($TZDIR, else /usr/share/zoneinfo).  A region is read
// once, on its first use, and kept; every function here is thread-safe and
// throws nothing.  For the time library, its tests and its fuzzers.
#ifndef SUNDISK_TIME_REGION_H
#define SUNDISK_TIME_REGION_H

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace sundisk::time_detail {

// A date of a POSIX TZ rule: Jn (1..365, February 29 never counted), n
// (0..365, counted) or Mm.w.d (weekday d, 0 Sunday, of week w, 5 the last,
// of month m), at `time_s` seconds of local time, which may lie outside
// the day (-167 h .. 167 h, RFC 8536's extension).
struct tz_rule_date {
  enum class kind : std::uint8_t { julian, zero_based, month_week_day } form;
  int number;  // Jn's or n's day; Mm.w.d's month
  int week;
  int weekday;
  std::int32_t time_s;
};

// A POSIX TZ rule (the footer of a TZif file): standard time, and summer
// time between two dates each year when has_summer.
struct tz_rule {
  std::int32_t standard_s;  // UT offset, seconds east
  std::int32_t summer_s;
  bool has_summer;
  tz_rule_date start, end;  // start in standard time, end in summer time
};

// A region: its transitions, then its rule.
struct region_zone {
  std::vector<std::int64_t> transitions;  // Unix seconds, strictly ascending
  std::vector<std::int32_t> offsets;      // in force from each transition on
  std::int32_t before_first = 0;          // before the first (local mean time)
  std::optional<tz_rule> rule;            // after the last
};

// What a TZif file holds: a zone, or why it is refused (a NUL-terminated
// reason, "" with a zone).
struct tzif_reading {
  std::optional<region_zone> zone;
  char why[160];
};

// The zone of the bytes of a TZif file of version 2 or later, validated as
// RFC 8536 has it: counts that fit the file, offsets of -89999 .. 93599 s,
// transitions ascending, no leap-second records (a file that counts them
// keeps TAI-like times, not UTC), a footer that is a POSIX TZ rule.
tzif_reading read_tzif(const unsigned char *data, std::size_t size) noexcept;

// A POSIX TZ rule, RFC 8536's extension included; nothing, with a reason
// in why[0 .. size), for a text that is none.
std::optional<tz_rule> read_tz_rule(std::string_view text, char *why, std::size_t size) noexcept;

// The rule's UT offset at Unix seconds.
std::int32_t tz_rule_offset(const tz_rule &rule, std::int64_t unix_s) noexcept;

// The region of that name, compared in any case; null when the database
// has none or cannot be read.  Only names with a '/' are regions, so that
// no short name (CET, EST, Japan) changes its meaning.  A name that names
// no file costs no file system access after the folders on its path were
// listed once.
const region_zone *find_region(std::string_view name) noexcept;

// For a name find_region found a file for but refused: "<path>: <why>"
// into out[0 .. size), true.  False, out "", otherwise.
bool region_refusal(std::string_view name, char *out, std::size_t size) noexcept;

// The region's offset from UTC, seconds, east positive, at UTC clock
// seconds (since 1977.01.01_00:00:00, every day 86400 s).  Before a file's
// first transition its local mean time holds; after its last one its
// POSIX rule (summer time included), or without one the last offset.
double region_offset_at_utc(const region_zone &region, double utc_clock_s) noexcept;

// The offset for a reading of the region's own clock: a time skipped when
// summer time begins takes the offset before the change (so 02:30 on that
// day reads as 03:30 summer time), one that occurs twice when it ends the
// first, summer time offset.
double region_offset_at_local(const region_zone &region, double local_clock_s) noexcept;

}  // namespace sundisk::time_detail

#endif  // SUNDISK_TIME_REGION_H
