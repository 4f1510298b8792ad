// The time quantities of the solar core: TT in two parts to the instant's
// own resolution, TDB at the geocentre against ERFA's series, the IAU
// meridian against its formula, and the classic quantities as they were.
#include <erfa.h>
#include <gtest/gtest.h>
#include <sundisk/time.h>

#include <cmath>

#include "solar/disk.h"

namespace {

using namespace sundisk;

// 1613, 1977, 2000, 2024 and 2650: the span of the tables.
constexpr double instants[] = {-1.1618e10, 0.0, 725803167.816, 1.396e9, 2.1e10};

TEST(timescales_test, tt_in_two_parts_keeps_the_instants_own_step) {
  for (const double t : instants) {
    const report_times q = times_of(t);
    // Whole days at 0h, and the rest recovers t to its own step.
    EXPECT_EQ(q.tt.whole - std::floor(q.tt.whole), 0.5) << t;
    const double back = (q.tt.whole - epoch_jd) * seconds_per_day +
                        (q.tt.fraction * seconds_per_day - tt_minus_tai_s);
    EXPECT_NEAR(back, t, std::fabs(t) * 2.3e-16 + 1e-9) << t;
    // One step of the fraction is below 1 us (1e-11 s here).
    EXPECT_LT(std::nextafter(q.tt.fraction, 2.0) - q.tt.fraction, 1e-6 / seconds_per_day);
  }
  // The one-double date the classic model reads stays as it was.
  EXPECT_EQ(times_of(1.396e9).jd_tt, (1.396e9 + 32.184) / 86400 + 2443144.5);
}

TEST(timescales_test, tdb_follows_erfas_series_within_a_tenth_of_a_microsecond) {
  double worst = 0;
  for (double jd = 2305447.5; jd < 2634166.5; jd += 97.37) {  // 1600 to 2500
    const julian_date tt{std::floor(jd) + 0.5, jd - std::floor(jd) - 0.5};
    const double got = tdb_minus_tt_s(tt);
    const double want = eraDtdb(tt.whole, tt.fraction, 0, 0, 0, 0);
    worst = std::fmax(worst, std::fabs(got - want));
  }
  EXPECT_LT(worst, 1e-7);
  // Beyond the nodes: ERFA's series itself; and its size, 1.7 ms at most.
  const julian_date far{1000000.5, 0.25};
  EXPECT_EQ(tdb_minus_tt_s(far), eraDtdb(far.whole, far.fraction, 0, 0, 0, 0));
  const julian_date tt{2451545.0, 0.0};
  EXPECT_LT(std::fabs(tdb_minus_tt_s(tt)), 1.7e-3);
  const julian_date tdb = tdb_of(tt);
  EXPECT_EQ(tdb.whole, tt.whole);
  EXPECT_NEAR((tdb.fraction - tt.fraction) * seconds_per_day, tdb_minus_tt_s(tt), 1e-12);
}

TEST(timescales_test, the_iau_meridian_is_its_formula_to_the_last_digits) {
  const struct {
    double whole, days;
  } cases[] = {{0, 0}, {0, 0.5}, {8864, 0.318}, {-141563, 0.75}, {-141563, -0.0058}, {237250, 0.1}};
  for (const auto &c : cases) {
    // In long double: the formula's rounding is the test's own.
    const long double w =
        std::fmod(84.176L + 14.1844L * (static_cast<long double>(c.whole) + c.days), 360.0L);
    const double got = std::fmod(iau_meridian_rad(c.whole, c.days) / 0.017453292519943295, 360.0);
    const double diff = std::remainder(static_cast<double>(w) - got, 360.0);
    EXPECT_LT(std::fabs(diff), 1e-10) << c.whole;  // 4e-7": 1 us of rotation is 6e-7"
  }
}

}  // namespace
