// Regions of the system's tz database (Europe/Paris, America/Los_Angeles),
// read from its files ($TZDIR, else /usr/share/zoneinfo).  A region is read
// once, on its first use, and kept; every function here is thread-safe and
// throws nothing.  For the time library.
#ifndef SUNDISK_TIME_REGION_H
#define SUNDISK_TIME_REGION_H

#include <string_view>

namespace sundisk::time_detail {

struct region_zone;

// The region of that name, compared in any case; null when the database
// has none or cannot be read.  Only names with a '/' are regions, so that
// no short name (CET, EST, Japan) changes its meaning.
const region_zone *find_region(std::string_view name) noexcept;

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
