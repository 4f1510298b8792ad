// The instants of a run's records as text: the bytes of
// sundisk_format_iso on UTC and of sundisk_format_time on UT, with the
// clock's offset from the epoch time found once for a stretch without a
// leap step, not looked up for each record.
#ifndef SUNDISK_DRIVER_INSTANTS_H
#define SUNDISK_DRIVER_INSTANTS_H

#include <cstddef>
#include <cstdint>
#include <string>

namespace sundisk {

// The date of the last day an instant_text wrote: a series mostly stays
// in one day.
struct last_date {
  std::int64_t day = INT64_MIN;  // days from the epoch's date; none yet
  std::int64_t year = 0;
  int month = 0, day_of_month = 0;
};

// The room either text wants: 48 bytes always suffice.
inline constexpr std::size_t instant_size = 48;

class instant_text {
 public:
  // How the clock reads t: SUNDISK_READ_CLASSIC (the default) or, for the
  // precise models, SUNDISK_READ_MODERN, which differs before 1972.
  explicit instant_text(int reading = 0) : reading_(reading) {}

  // sundisk_format_iso(t, "UTC", digits) at p; the end (p itself where
  // that writes "": beyond the calendar, digits outside 0..9).
  char *iso_utc(char *p, double t, int digits);
  // sundisk_format_time(..., "UT", 0, t) at p: 2000.01.01_00:00:00_UT.
  char *report_ut(char *p, double t);

 private:
  // The UTC clock seconds at t, where the fast path may write them: no
  // inserted second at t, a year of 1600..9999 (one calendar for both
  // texts, four digits).
  bool clock_at(double t, double &clock_s);
  // Whether t's offset holds through [t, t + span_s].
  bool calibrate(double t, double span_s);

  int reading_;
  double first_ = 1, last_ = 0;  // where adjust_s_ holds; none yet
  double adjust_s_ = 0;          // clock seconds less epoch time: -(leap steps)
  last_date last_date_;
};

// The modern reading's clock before 1972, where it is not the classic one
// (the classic reading's otherwise): t's ISO 8601 UTC text, and its UT to
// the second as the report writes it ("1967.12.31_10:46:43_UT"), false
// where the classic writers' text is the reading's.
bool modern_iso_utc(double t, int digits, int reading, std::string &text);
bool modern_report_ut(double t, int reading, std::string &text);

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_INSTANTS_H
