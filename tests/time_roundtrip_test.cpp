// What sprint_time writes, sscan_time reads back.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <random>
#include <vector>

#include <sundisk/time.h>

namespace {

// Epoch times with fractions that six decimals hold exactly.
std::vector<double> sample_times(double from, double to, int count, unsigned seed) {
  // Whole seconds plus a multiple of 1/64: as 1/64 = 0.015625, six decimals lose nothing, and any
  // difference after reading back comes from the conversion. The seed makes each set repeatable.
  std::mt19937_64 rng(seed);
  std::uniform_real_distribution<double> spread(from, to);
  std::vector<double> times;
  for (int i = 0; i < count; ++i)
    times.push_back(std::floor(spread(rng)) + static_cast<double>(i % 64) / 64.0);
  return times;
}

// Returns how many times failed, reporting the first few.
int check_round_trip(const std::vector<double> &times, const char *zone_name) {
  int failures = 0;
  for (double t : times) {
    // Holds seven characters and the NUL, which NOWHERE fills exactly; a longer name would be cut.
    // The copy is fresh for each time.
    char zone[8];
    std::snprintf(zone, sizeof zone, "%s", zone_name);
    char text[64];
    sprint_time(text, zone, 6, t);
    const double back = sscan_time(text);
    // The negated comparison counts a NaN as a failure. Counting goes on after the fifth, but only
    // the first five are reported.
    if (!(std::fabs(back - t) <= 1e-6) && ++failures <= 5)
      ADD_FAILURE() << std::fixed << t << " in " << zone_name << " wrote " << text << ", read "
                    << back;
  }
  return failures;
}

// Letters M and Y reach +12 h and -12 h, "5" means five hours, and NOWHERE, which no rule knows,
// must round-trip as UTC.
const char *const zones[] = {"PST", "NZDT",    "CET",   "A",     "J",     "M",  "N",
                             "Y",   "Z",       "+0530", "-0930", "+1300", "5",  "UT",
                             "UTC", "NOWHERE", "TAI",   "TT",    "TDT",   "GPS"};

TEST(time_roundtrip_test, every_zone_from_1583_to_2100) {
  const double from = sscan_time("1583.01.01_00:00_TAI");
  const double to = sscan_time("2100.12.31_23:59_TAI");
  const auto times = sample_times(from, to, 4000, 1583);
  for (const char *zone : zones) {
    SCOPED_TRACE(zone);
    EXPECT_EQ(0, check_round_trip(times, zone));
  }
}

TEST(time_roundtrip_test, around_and_inside_every_inserted_second) {
  // Each value is the end of an inserted second, which starts 1 s earlier. The offsets run from
  // -130/64 to 129/64, about 2 s either way, so the second before, the inserted one and those
  // after are all sampled.
  const double steps[] = {-536543999, -457747198, -394588797, -363052796, -331516795, -284083194,
                          -252460793, -220924792, -189388791, -157852790, -142127989, -126230388,
                          -94694387,  -63158386,  -31622385,  16,         31536017,   63072018,
                          94608019,   141868820,  173404821,  204940822,  268099223,  347068824,
                          410227225,  441763226,  489024027,  520560028,  552096029,  599529630,
                          646790431,  694224032,  915148833,  1009843234, 1120176035, 1214784036,
                          1262304037};
  std::vector<double> times;
  for (double step : steps)
    for (int j = -130; j < 130; ++j) times.push_back(step + j / 64.0);
  for (const char *zone : zones) {
    SCOPED_TRACE(zone);
    EXPECT_EQ(0, check_round_trip(times, zone));
  }
}

TEST(time_roundtrip_test, across_the_calendar_reform_on_tai) {
  const double reform = sscan_time("1582.10.15_00:00_TAI");
  std::vector<double> times =
      sample_times(reform - 86400.0 * 400, reform + 86400.0 * 400, 4000, 1582);
  // Quarter hours for 50 hours either side of the reform. Masking with 63 keeps the fraction from
  // going negative when j is: -1 & 63 is 63, where -1 % 64 would be -1.
  for (int j = -200; j < 200; ++j) times.push_back(reform + j * 900.0 + (j & 63) / 64.0);
  const auto far = sample_times(sscan_time("-4712.01.01_00:00_TAI"), reform, 2000, 4712);
  times.insert(times.end(), far.begin(), far.end());
  EXPECT_EQ(0, check_round_trip(times, "TAI"));
}

}  // namespace
