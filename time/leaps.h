// The leap-second table in use: the built-in one, or the IERS list
// (leap-seconds.list) where the system keeps it or SUNDISK_LEAPS names it,
// when that list is whole (its format and SHA-1 line checked) and newer.
// Read once per run.  For the time library and its tests.
#ifndef SUNDISK_TIME_LEAPS_H
#define SUNDISK_TIME_LEAPS_H

#include <sundisk/common.h>

#include <array>
#include <cstddef>
#include <span>
#include <string_view>

namespace sundisk::time_detail {

// Room for the steps of a list: 37 in 2017, about one a year at most.
inline constexpr int max_leap_steps = 160;
// A list larger than this is no leap-second list.
inline constexpr std::size_t max_leap_file_bytes = 1 << 20;

struct leap_table {
  int count = 0;
  // UTC clock seconds of each step's 00:00:00, and the epoch time there
  // (the clock seconds plus k + 1).
  std::array<double, max_leap_steps> clock_s{};
  std::array<double, max_leap_steps> epoch{};
  double expiry_clock_s = 0.0;  // 00:00:00 UTC on the expiry date

  std::span<const double> clocks() const noexcept {
    return {clock_s.data(), static_cast<std::size_t>(count)};
  }
  std::span<const double> epochs() const noexcept {
    return {epoch.data(), static_cast<std::size_t>(count)};
  }
  // The epoch time of the expiry (no step after the last one).
  double expiry_t() const noexcept { return expiry_clock_s + count; }
};

const leap_table &builtin_leap_table() noexcept;

inline constexpr std::size_t leap_message_size = 512;

struct leap_list {
  sundisk_status status;  // SUNDISK_OK, SUNDISK_TABLE_UNREADABLE, SUNDISK_TABLE_DAMAGED
  leap_table table;       // the steps from 1960 on: the built-in ones before 1972
  char message[leap_message_size];  // why not read; "" when read
};

// The text of an IERS list, `name` (its path) for the messages.
leap_list read_leap_list(std::string_view text, std::string_view name) noexcept;
// The list in a file: a regular file of at most max_leap_file_bytes,
// opened without waiting.
leap_list read_leap_file(const char *path) noexcept;

// What the run uses, and what became of the file looked at.
struct leap_choice {
  leap_table table;
  bool from_file;
  char file[leap_message_size];  // the path looked at; "" for none
  sundisk_status file_status;
  char message[leap_message_size];  // why that file is not in use; ""
};

// The choice with the list at `path` (null or "": the built-in table).
// missing_is_silent: a path that does not exist is no failure (the
// system's default place).
leap_choice choose_leaps(const char *path, bool missing_is_silent) noexcept;

// The choice of this run, made on the first call: SUNDISK_LEAPS when it is
// set (empty: the built-in table), else $TZDIR/leap-seconds.list, else
// /usr/share/zoneinfo/leap-seconds.list.
const leap_choice &leaps_in_use() noexcept;
inline const leap_table &leap_table_in_use() noexcept { return leaps_in_use().table; }

// The table that answers at an instant or clock reading x (either: they
// differ by less than the margin): before the built-in table's expiry, the
// built-in one, which every list that may be used agrees with there, so
// that a run of such instants reads no file; from it on, the table in use.
inline const leap_table &leap_table_at(double x) noexcept {
  constexpr double margin_s = 2 * 86400.0;  // zones, and TAI - UTC
  const leap_table &builtin = builtin_leap_table();
  return x < builtin.expiry_t() - margin_s ? builtin : leap_table_in_use();
}

}  // namespace sundisk::time_detail

#endif  // SUNDISK_TIME_LEAPS_H
