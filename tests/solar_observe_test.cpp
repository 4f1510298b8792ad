// The observation of one instant through the reentrant API: what the
// program prints, the failures, and separate handles in separate threads.
#include <erfa.h>
#include <gtest/gtest.h>
#include <sundisk/sundisk.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "driver/entry.h"
#include "solar/constants.h"
#include "solar/disk.h"
#include "solar/observe.h"
#include "tests/driver_reference.h"
#include "tests/table_handle.h"

namespace {

using namespace sundisk;

// Formats a view in the layout of the reference rows, closing newline included, so comparing the
// two strings compares the values to the digits shown and no further. The first case's distance,
// for instance, has to agree to ten decimals of an au, but its radial velocity to two decimals of
// a m/s.
std::string row_text(const sundisk_view &v) {
  char line[160];
  std::snprintf(line, sizeof line, "%.10f  %8.3f %9.4f %8.2f %8.2f %7.1f %.6f\n", v.dist_au,
                v.l0_deg, v.b0_deg, v.vr_m_s, v.vn_m_s, v.vw_m_s, v.carrington);
  return line;
}

// Runs the program's entry point in this process, with temporary files in place of its output
// streams, and returns what went to the first. The arguments come by value because the program
// name is put in front of them and argv needs writable characters.
std::string run_report(std::vector<std::string> args) {
  args.insert(args.begin(), "sundisk");
  std::vector<char *> argv;
  // The pointers are taken after the insertion above, which moves the strings. A short string may
  // keep its characters inside the object, so a pointer taken earlier could dangle. From here on
  // args must not change until run returns.
  for (auto &a : args) argv.push_back(a.data());
  std::FILE *out = std::tmpfile();
  std::FILE *err = std::tmpfile();
  // EXPECT rather than ASSERT: an ASSERT returns without a value, which a function returning a
  // string does not allow. After a failure here the report is still returned, so the caller's
  // comparisons run as well.
  EXPECT_EQ(run(static_cast<int>(argv.size()), argv.data(), out, err), exit_ok);
  EXPECT_EQ(without_leap_warning(slurp(err)), "");
  return slurp(out);
}

struct report_case {
  const char *when;
  sundisk_site site;
  const char *earth_row;
  const char *site_row;
};

// Rows printed by the program before its core was separated from its
// printing; the core must give them to every printed digit.
const report_case reports[] = {
    {"1999.12.31_17:21:13.2386_UT",
     {-118.0577, 34.2241, 1742},
     "0.9833347323    11.662   -2.9225   -18.77 -3502.33 30086.9 1957.967607\n",
     "0.9833187683    11.663   -2.9206  -238.16 -3395.41 29790.6 1957.967603\n"},
    {"2024.04.08_18:17:05.25",
     {104.1, -25.5, 0},
     "1.0015069841     6.265   -6.0548   494.46  2073.60 29677.5 2282.982598\n",
     "1.0015456363     6.266   -6.0552   366.51  2235.24 30042.8 2282.982595\n"},
    {"1960.01.01_00:00:00_TAI",
     {0, 89.9, 5000},
     "0.9832874672   242.373   -2.9812   -28.38 -3488.48 30097.8 1422.326742\n",
     "0.9833041911   242.373   -2.9789   -28.46 -3488.51 30098.6 1422.326741\n"},
    {"2059.12.31_12:00",
     {179.99, -89, 100000},
     "0.9833843772   203.078   -2.8577   -29.15 -3517.22 30089.6 2761.435894\n",
     "0.9833681198   203.078   -2.8600   -28.99 -3517.66 30097.8 2761.435894\n"},
    {"1977.01.01_00:00_TAI",
     {-70.7, -29.25, 2400},
     "0.9832803789   357.894   -3.0576   -25.49 -3467.73 30079.7 1650.005850\n",
     "0.9832829654   357.892   -3.0589   328.06 -3622.53 30201.6 1650.005856\n"},
    {"2016.12.31_23:59:60.5_UTC",
     {15, 0, -400},
     "0.9833379173   123.542   -3.0325   -26.64 -3476.22 30096.2 2185.656827\n",
     "0.9833759578   123.543   -3.0335  -131.22 -3447.88 30548.4 2185.656825\n"},
};

// Seventeen significant digits are enough to bring a double back unchanged from its text. The site
// given on the command line is thus the very one given to the API, and a difference between the
// rows cannot come from rounded arguments.
std::string number(double x) {
  char text[64];
  std::snprintf(text, sizeof text, "%.17g", x);
  return text;
}

// Ties three things together for each case: the stored row, the view from the API put through
// row_text, and the text of the program run with the same instant and site.
TEST(observe_test, views_are_the_rows_the_program_prints) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  table_handle table;
  for (const auto &c : reports) {
    SCOPED_TRACE(c.when);
    double t = 0;
    ASSERT_EQ(sundisk_parse_time(c.when, &t), 0);
    sundisk_view earth{}, site{};
    // Starts as "x", so that the empty string expected below shows that a successful call clears
    // the message, not that the buffer was empty before.
    char message[256] = "x";
    ASSERT_EQ(sundisk_observe(table.t, t, &c.site, &earth, &site, message, sizeof message), 0);
    EXPECT_STREQ(message, "");
    EXPECT_EQ(row_text(earth), c.earth_row);
    EXPECT_EQ(row_text(site), c.site_row);

    const std::string report = run_report({c.when, "-lon", number(c.site.lon_deg), "-lat",
                                           number(c.site.lat_deg), "-alt", number(c.site.alt_m)});
    // The inner find gives the first line's newline and the outer one the second's, so heading is
    // the offset of the third line. The Earth's row must stand exactly there, while the site's row
    // may be anywhere in the report.
    const auto heading = report.find('\n', report.find('\n') + 1) + 1;
    EXPECT_EQ(report.substr(heading, std::strlen(c.earth_row)), c.earth_row);
    EXPECT_NE(report.find(c.site_row), std::string::npos) << report;
  }
}

// A null site must give the same bytes as the default coordinates passed explicitly. The instant
// is that of reports[0] in TAI seconds from the start of 1977: 8399 days of 86400 s, plus
// 17:21:13.2386 and the 32 s between UTC and TAI in 1999, make 725736105.2386. This is why that
// case's site row can be reused. The calls also leave out the Earth's view and the message.
TEST(observe_test, no_site_is_the_default_site) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  table_handle table;
  const sundisk_site site{default_lon_deg, default_lat_deg, default_alt_m};
  sundisk_view a{}, b{};
  ASSERT_EQ(sundisk_observe(table.t, 725736105.2386, nullptr, nullptr, &a, nullptr, 0), 0);
  ASSERT_EQ(sundisk_observe(table.t, 725736105.2386, &site, nullptr, &b, nullptr, 0), 0);
  EXPECT_EQ(std::memcmp(&a, &b, sizeof a), 0);
  EXPECT_EQ(row_text(a), reports[0].site_row);
}

// Compares bytes, not values, so even a negative zero counts as different. A field that a failed
// call left unwritten shows up here.
bool all_zero(const sundisk_view &v) {
  const sundisk_view zero{};
  return std::memcmp(&v, &zero, sizeof v) == 0;
}

// Each case breaks one argument and leaves the others usable, so the status and message can be put
// down to that argument.
TEST(observe_test, failures_give_the_message_and_zero_views) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  table_handle table;
  struct failure_case {
    const char *note;
    sundisk_table *table;
    double t;
    sundisk_site site;
    int status;
    const char *message;
  };
  // 44925 days from the 1977 epoch, or 3881520000 s. The expected message shows the date as
  // 2488069.500373, not .5, because the ephemeris is read in a dynamical time some 32.184 s ahead
  // of TAI, and 32.184 / 86400 is 0.000373 of a day.
  const double y2100 = (2488069.5 - 2443144.5) * 86400;
  const double nan = std::nan("");
  const failure_case cases[] = {
      {"a date after the table",
       table.t,
       y2100,
       {0, 0, 0},
       SUNDISK_OUTSIDE_TABLE,
       "Requested JED not within ephemeris limits:\n2488069.500373 < 2436912.500000 || > "
       "2473488.500000"},
      {"an altitude that would overflow",
       table.t,
       7e8,
       {-118.0577, 34.2241, 1e308},
       SUNDISK_BAD_SITE,
       "altitude 1e+308 is outside -12000 to 1e+08 m"},
      {"a latitude beyond the pole",
       table.t,
       7e8,
       {0, 95, 0},
       SUNDISK_BAD_SITE,
       "latitude 95 is outside -90 to 90 degrees"},
      {"a longitude of 1e20",
       table.t,
       7e8,
       {1e20, 0, 0},
       SUNDISK_BAD_SITE,
       "longitude 1e+20 is outside -360 to 360 degrees"},
      {"below the Earth's centre",
       table.t,
       7e8,
       {0, 0, -7e6},
       SUNDISK_BAD_SITE,
       "altitude -7000000 is outside -12000 to 1e+08 m"},
      {"a latitude that is no number",
       table.t,
       7e8,
       {0, nan, 0},
       SUNDISK_BAD_SITE,
       "latitude nan is not a number"},
      {"an instant that is no number",
       table.t,
       nan,
       {0, 0, 0},
       SUNDISK_BAD_TIME,
       "the instant is not finite"},
      {"no table", nullptr, 7e8, {0, 0, 0}, SUNDISK_NULL_ARGUMENT, "no ephemeris table"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    sundisk_view earth, site;
    // The views are filled with a pattern other than zero, so the all_zero checks pass if the
    // failing call itself cleared them.
    std::memset(&earth, 0x55, sizeof earth);
    std::memset(&site, 0x55, sizeof site);
    char message[256];
    EXPECT_EQ(sundisk_observe(c.table, c.t, &c.site, &earth, &site, message, sizeof message),
              c.status);
    EXPECT_STREQ(message, c.message);
    EXPECT_TRUE(all_zero(earth));
    EXPECT_TRUE(all_zero(site));
    // The message is cut to the caller's buffer, and always ends.
    char small[12];
    // Twelve bytes hold eleven characters and the terminator: "latitude 95 is outside ..." comes
    // back as "latitude 95". The views are null here, so a failing call must also cope with having
    // nothing to clear.
    EXPECT_EQ(sundisk_observe(c.table, c.t, &c.site, nullptr, nullptr, small, sizeof small),
              c.status);
    EXPECT_EQ(std::string(small), std::string(c.message).substr(0, sizeof small - 1));
    // The same site checked alone gives the same reason.
    if (c.status == SUNDISK_BAD_SITE) {
      EXPECT_EQ(sundisk_check_site(&c.site, message, sizeof message), SUNDISK_BAD_SITE);
      EXPECT_STREQ(message, c.message);
    }
  }
  // Every other model refuses the same sites.
  const sundisk_options iau{SUNDISK_MODEL_IAU, 0};
  const sundisk_site pole{0, 90.5, 0};
  EXPECT_EQ(sundisk_observe_with(table.t, 7e8, &pole, &iau, nullptr, nullptr, nullptr, 0),
            SUNDISK_BAD_SITE);
  // No model has the number 7. The site is null, which is allowed, so the option is what gets
  // refused, and the message must name the number that was passed.
  const sundisk_options unknown{7, 0};
  char message[64];
  EXPECT_EQ(sundisk_observe_with(table.t, 7e8, nullptr, &unknown, nullptr, nullptr, message,
                                 sizeof message),
            SUNDISK_BAD_OPTION);
  EXPECT_STREQ(message, "unknown model 7");
}

TEST(observe_test, site_model_reads_no_text_and_keeps_the_time_record) {
  // The reference instant is a constant, the very value its text reads as.
  EXPECT_EQ(sscan_time(zero_meridian_instant), zero_meridian_epoch_s);
  // A leap-second reading marks the record; the site model must leave the
  // mark for tai_adjustment to read.
  sscan_time("2008.12.31_23:59:60_UTC");
  char zone[] = "UTC";
  // 23:59:60 counts the same as 00:00:00 of the next day, so 1009843200.5 (11688 days and half a
  // second) could belong to either side of the leap second. TAI is 33 s ahead of UTC during the
  // leap second and 34 s after it, so -33 shows that the mark left by sscan_time was used.
  ASSERT_EQ(tai_adjustment(zone, 1009843200.5), -33.0);
  double pos[3], vel[3];
  // The position and velocity are thrown away; the call is here for what it might do to the time
  // record. The same query is repeated after it and must still give -33.
  gc_observer_ephem(pos, vel, 1e9, 0.5, 0.5, 0);
  EXPECT_EQ(tai_adjustment(zone, 1009843200.5), -33.0);
}

// Observes the same requests once in this thread and then in four threads at once. State shared
// behind separate handles would be likely to show as differing results.
TEST(observe_test, separate_handles_in_threads_agree_with_one_thread) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  struct request {
    double t;
    sundisk_site site;
  };
  // The seed is fixed, so a failing request number means the same request when the test is run
  // again.
  std::mt19937_64 random(20261222);
  std::uniform_real_distribution<double> when(-5.3e8, 2.6e9);  // 1960 .. 2059
  std::uniform_real_distribution<double> lon(-180, 180), lat(-90, 90), alt(-400, 9000);
  std::vector<request> requests(4000);
  // The braces make the draws happen from left to right, so the instant, longitude, latitude and
  // altitude of a request take their random numbers in a settled order. Function arguments would
  // not promise that.
  for (auto &r : requests) r = {when(random), {lon(random), lat(random), alt(random)}};

  // Opens its own table on every call, so no handle is shared between threads. The requests are
  // shared but only read, and each call writes to the vector it was given.
  auto observe_all = [&](std::vector<observation> &out) {
    table_handle table;
    out.resize(requests.size());
    for (std::size_t i = 0; i < requests.size(); ++i) {
      const int status = sundisk_observe(table.t, requests[i].t, &requests[i].site, &out[i].earth,
                                         &out[i].site, nullptr, 0);
      if (status != 0) ADD_FAILURE() << "request " << i;
    }
  };
  std::vector<observation> single;
  observe_all(single);
  // The four result vectors exist before the first thread starts, and the outer vector is not
  // resized afterwards, so the references handed to the threads stay valid. std::ref is needed
  // because std::thread copies its arguments.
  std::vector<std::vector<observation>> results(4);
  std::vector<std::thread> threads;
  for (auto &r : results) threads.emplace_back(observe_all, std::ref(r));
  // The joins must come before the results are read. They also have to come before the threads
  // vector is destroyed, since destroying a thread that is still joinable ends the program.
  for (auto &t : threads) t.join();
  // Bitwise equality is asked for, not closeness: the same request must go through the same
  // arithmetic whatever the other threads are doing.
  for (const auto &r : results)
    ASSERT_EQ(std::memcmp(r.data(), single.data(), single.size() * sizeof(observation)), 0);
}

}  // namespace

namespace {

// Turns an Earth-fixed vector about the z axis by angle a.
void turned(const double in[3], double a, double out[3]) {
  // A positive angle turns x towards y: (1, 0, 0) turned by a quarter turn becomes (0, 1, 0). The
  // two arrays must be different ones, because out[0] is written before in[0] is read again for
  // out[1].
  out[0] = std::cos(a) * in[0] - std::sin(a) * in[1];
  out[1] = std::sin(a) * in[0] + std::cos(a) * in[1];
  out[2] = in[2];
}

TEST(observe_test, the_viewers_stonyhurst_longitude_and_earth_fixed_position) {
  table_handle table;
  ASSERT_NE(table.t, nullptr);
  struct where_case {
    const char *note;
    sundisk_site site;
    double t;
  };
  // The places are chosen at the edges of the coordinates: longitude 180, the pole, where
  // longitude has no meaning, and a point just west of longitude 0.
  const where_case cases[] = {
      {"the default site", {-118.0577, 34.2241, 1742}, 7.2e8},
      {"on the date line, south", {180, -45, 0}, 1.2e9},
      {"at the north pole, high", {0, 90, 1e5}, 1.5e9},
      {"west of Greenwich at the equator", {-0.001, 0, 0}, 4e8},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    for (const int model : {SUNDISK_MODEL_CLASSIC, SUNDISK_MODEL_IAU, SUNDISK_MODEL_ALMANAC}) {
      const sundisk_options options{model, 0};
      sundisk_view earth, site;
      ASSERT_EQ(sundisk_observe_with(table.t, c.t, &c.site, &options, &earth, &site, nullptr, 0),
                SUNDISK_OK);
      // The Earth's centre is the origin of both.
      EXPECT_EQ(earth.hgln_deg, 0.0);
      EXPECT_EQ(earth.itrs_x_m, 0.0);
      EXPECT_EQ(earth.itrs_y_m, 0.0);
      EXPECT_EQ(earth.itrs_z_m, 0.0);
      // The site's Stonyhurst longitude is the geometric angle from the
      // Earth's centre, near 0 and never wrapped to near 360: the L0s'
      // difference in the classic model, which has neither light time nor
      // aberration; in iau the two light times differ by 21 ms (4e-6 deg
      // of the Sun's turn), in almanac the diurnal aberration adds 0.3".
      EXPECT_GT(site.hgln_deg, -180.0);
      EXPECT_LE(site.hgln_deg, 180.0);
      EXPECT_LT(std::fabs(site.hgln_deg), 0.01);
      double d = site.l0_deg - earth.l0_deg - site.hgln_deg;
      // Takes out whole turns, for when the two L0s lie on either side of 360. With the site at
      // 0.001, the Earth at 359.999 and a longitude of 0.002, d is -360 before this line and 0
      // after it.
      d -= 360.0 * std::round(d / 360.0);
      EXPECT_NEAR(d, 0.0,
                  model == SUNDISK_MODEL_CLASSIC ? 1e-9
                  : model == SUNDISK_MODEL_IAU   ? 1e-5
                                                 : 1e-4);
      const double r = std::sqrt(site.itrs_x_m * site.itrs_x_m + site.itrs_y_m * site.itrs_y_m +
                                 site.itrs_z_m * site.itrs_z_m);
      // The wide tolerance covers the Earth's flattening: its radius runs from about 6357 km at
      // the poles to 6378 km at the equator, both within 30 km of 6370 km.
      EXPECT_NEAR(r, 6.37e6 + c.site.alt_m, 3e4);
      if (model == SUNDISK_MODEL_CLASSIC) {
        // The classic site is the rigid Earth's: its Earth-fixed position,
        // turned by the Earth's angle since the zero meridian's instant,
        // is where gc_observer_ephem puts it.
        const double fixed[3] = {site.itrs_x_m, site.itrs_y_m, site.itrs_z_m};
        // The elapsed time is reduced to part of one sidereal day before it is scaled to radians.
        // For an instant before the zero meridian's the remainder is negative, which the sine and
        // cosine in turned accept.
        const double angle =
            two_pi * std::fmod(c.t - zero_meridian_epoch_s, sidereal_day_s) / sidereal_day_s;
        double expected[3], pos[3], vel[3];
        turned(fixed, angle, expected);
        // The order changes here: this function takes latitude before longitude, in radians, while
        // sundisk_site holds longitude first, in degrees.
        gc_observer_ephem(pos, vel, c.t, c.site.lat_deg * rad_per_deg, c.site.lon_deg * rad_per_deg,
                          c.site.alt_m);
        for (int k = 0; k < 3; ++k) EXPECT_NEAR(expected[k], pos[k], 1e-6) << k;
      } else {
        // WGS84, against values from astropy's EarthLocation.from_geodetic.
        if (c.site.lon_deg == -118.0577) {
          EXPECT_NEAR(site.itrs_x_m, -2483859.9441754175, 1e-6);
          EXPECT_NEAR(site.itrs_y_m, -4660133.476601872, 1e-6);
          EXPECT_NEAR(site.itrs_z_m, 3568007.4311153484, 1e-6);
        }
      }
    }
  }
}

}  // namespace

namespace {

// Inverts the rotation count for each number, then observes at the instant found and checks that
// the count comes back.
TEST(carrington_test, every_rotation_of_the_table_starts_at_its_own_number) {
  // A rotation time found a hair before the start read N - 1 with L0 a hair
  // below 360 beside it; the first instant at or after the start reads N.
  table_handle table;
  ASSERT_NE(table.t, nullptr);
  for (const int model : {SUNDISK_MODEL_CLASSIC, SUNDISK_MODEL_IAU, SUNDISK_MODEL_ALMANAC}) {
    SCOPED_TRACE(model);
    const sundisk_options options{model, 0};
    int found = 0;
    // The range runs past both ends of the table on purpose: 1960 begins at about 1422.3 and 2059
    // ends at about 2761.4. Numbers outside are skipped by status, and any other failure stops the
    // test with its message.
    for (int n = 1420; n <= 2770; ++n) {
      double t = 0;
      char message[512];
      const int status = sundisk_carrington_time(table.t, n, &options, &t, message, sizeof message);
      if (status == SUNDISK_OUTSIDE_TABLE) continue;  // the first and last of the span
      ASSERT_EQ(status, SUNDISK_OK) << n << ": " << message;
      sundisk_view earth;
      ASSERT_EQ(sundisk_observe_with(table.t, t, nullptr, &options, &earth, nullptr, nullptr, 0),
                SUNDISK_OK);
      ASSERT_EQ(std::floor(earth.carrington), n) << n;
      ASSERT_LT(earth.carrington - n, 1e-9) << n;  // within 40 us of the start
      // L0 falls during a rotation, and the fraction of the number is (360 - L0) / 360: an L0 of
      // 11.662 goes with .9676. Just after a start L0 must therefore be just below 360, not near
      // 0.
      ASSERT_GT(earth.l0_deg, 359.9999) << n;
      ++found;
    }
    // Without this count the test would pass even if every number were skipped as outside the
    // table.
    EXPECT_GT(found, 1300);
  }
}

}  // namespace

namespace {

// Compares bytes because a view can hold NaN, which is unequal to itself under ==. Two views with
// the same NaN fields still match here.
bool same_bits(const sundisk_view &a, const sundisk_view &b) {
  return std::memcmp(&a, &b, sizeof a) == 0;
}

TEST(observe_from_test, the_earth_and_the_site_as_observers_give_observes_views) {
  table_handle table;
  ASSERT_NE(table.t, nullptr);
  ephemeris::source &source = ephemeris::core_of(*table.t);
  const double t = 1.5e9;
  const sundisk_site site{104.1, -25.3, 1600};
  for (const int model : {SUNDISK_MODEL_CLASSIC, SUNDISK_MODEL_IAU, SUNDISK_MODEL_ALMANAC}) {
    SCOPED_TRACE(model);
    const sundisk_options options{model, nominal_rsun_km};
    observation both;
    std::string message;
    ASSERT_EQ(observe(source, t, site, options, both, message), SUNDISK_OK);

    // The kind of the first vantage is left at its default, which must mean the Earth's centre:
    // its view is compared below with the Earth's view from observe.
    vantage earth, at_site, body;
    at_site.what = vantage::kind::site;
    at_site.site = site;
    body.what = vantage::kind::body;
    body.body = SUNDISK_EARTH;
    sundisk_view v;
    ASSERT_EQ(observe_from(source, t, earth, options, v, message), SUNDISK_OK);
    EXPECT_TRUE(same_bits(v, both.earth));
    observer_where where;
    ASSERT_EQ(observe_from(source, t, at_site, options, v, &where, message), SUNDISK_OK);
    EXPECT_TRUE(same_bits(v, both.site));
    // Where the site stood: the Earth's centre and a vector of the Earth's
    // size, moving.
    const double off[3] = {where.at[0] - where.earth[0], where.at[1] - where.earth[1],
                           where.at[2] - where.earth[2]};
    EXPECT_NEAR(norm(off), 6.37e6, 3e4);
    // Dividing by metres_per_au gives the view's distance, so where.earth is in metres from the
    // Sun's centre. The tolerance is only a few units in the last place of a double near 1.
    EXPECT_NEAR(norm(where.earth) / metres_per_au, both.earth.dist_au, 1e-15);
    EXPECT_TRUE(where.moving);
    ASSERT_EQ(observe_from(source, t, body, options, v, message), SUNDISK_OK);
    EXPECT_TRUE(same_bits(v, both.earth));

    // The Earth's centre given as a state, relative to the Sun and to the
    // barycentre, is the same viewer: read at TT in the classic model, at
    // TDB (ERFA's own series here) in the others.
    const double jd_tt = (t + tt_minus_tai_s) / seconds_per_day + epoch_jd;
    // The last four arguments of eraDtdb are zero, which leaves out the terms for a place on the
    // Earth and gives TDB minus TT at its centre, in seconds. It stays below about 2 ms, but the
    // Earth moves some 30 m in 1 ms, which the tight tolerances below would notice.
    const double jd = model == SUNDISK_MODEL_CLASSIC
                          ? jd_tt
                          : jd_tt + eraDtdb(jd_tt, 0, 0, 0, 0, 0) / seconds_per_day;
    double e[6], sun[6];
    // The first state is the Earth from the Sun, the second the Sun from the barycentre. Their sum
    // is the Earth from the barycentre, which the barycentric pass of the loop below uses.
    ASSERT_EQ(source.state(SUNDISK_EARTH, SUNDISK_SUN, false, jd, e, message), SUNDISK_OK);
    ASSERT_EQ(source.state(SUNDISK_SUN, SUNDISK_SOLAR_SYSTEM_BARYCENTRE, false, jd, sun, message),
              SUNDISK_OK);
    vantage state;
    state.what = vantage::kind::state;
    for (const bool barycentric : {false, true}) {
      SCOPED_TRACE(barycentric);
      state.barycentric = barycentric;
      for (int k = 0; k < 6; ++k) {
        // The source gives au and au per day, and a vantage takes km and km/s. The first three
        // elements are positions, the last three velocities; 1 au per day is about 1731.46 km/s.
        const double unit = (k < 3 ? metres_per_au : mps_per_au_per_day) / 1000.0;
        state.state[k] = (e[k] + (barycentric ? sun[k] : 0)) * unit;
      }
      ASSERT_EQ(observe_from(source, t, state, options, v, message), SUNDISK_OK);
      // Near equality from here on, not same_bits: the state has been through km and back, which
      // may change the last bits.
      EXPECT_NEAR(v.dist_au, both.earth.dist_au, 1e-15);
      EXPECT_NEAR(v.l0_deg, both.earth.l0_deg, 1e-9);
      EXPECT_NEAR(v.b0_deg, both.earth.b0_deg, 1e-9);
      EXPECT_NEAR(v.p_deg, both.earth.p_deg, 1e-9);
      EXPECT_NEAR(v.vr_m_s, both.earth.vr_m_s, 1e-6);
      EXPECT_NEAR(v.vw_m_s, both.earth.vw_m_s, 1e-6);
      EXPECT_NEAR(std::fabs(v.hgln_deg), 0.0, 1e-9);
      EXPECT_TRUE(std::isnan(v.itrs_x_m));  // a state says nothing of the Earth
    }
    // Without its velocity: no velocities, and no aberration.
    state.barycentric = false;
    state.has_velocity = false;
    for (int k = 0; k < 6; ++k) state.state[k] = e[k] * (k < 3 ? metres_per_au / 1000.0 : 0);
    const int status = observe_from(source, t, state, options, v, message);
    // This model cannot do without the velocity, so the right outcome is a refusal with its
    // reason, and the checks of the view below are passed over.
    if (model == SUNDISK_MODEL_ALMANAC) {
      EXPECT_EQ(status, SUNDISK_BAD_OPTION);
      EXPECT_EQ(message,
                "the almanac model aberrates by the viewer's velocity, which is not given");
      continue;
    }
    ASSERT_EQ(status, SUNDISK_OK) << message;
    // Missing velocities are reported as NaN and not as zero, which would read as a viewer at
    // rest.
    EXPECT_TRUE(std::isnan(v.vr_m_s) && std::isnan(v.vn_m_s) && std::isnan(v.vw_m_s));
    EXPECT_NEAR(v.l0_deg, both.earth.l0_deg, 1e-9);
    EXPECT_NEAR(v.b0_deg, both.earth.b0_deg, 1e-9);
    // Annual aberration moves the pole point by up to 20" across the disk's
    // 16': P by well under a degree, and not by nothing.
    EXPECT_NEAR(v.p_deg, both.earth.p_deg, 0.01);
  }
}

TEST(observe_from_test, bodies_and_refusals) {
  table_handle table;
  ASSERT_NE(table.t, nullptr);
  ephemeris::source &source = ephemeris::core_of(*table.t);
  const sundisk_options iau{SUNDISK_MODEL_IAU, nominal_rsun_km};
  vantage mars;
  mars.what = vantage::kind::body;
  mars.body = SUNDISK_MARS;
  sundisk_view v;
  std::string message;
  ASSERT_EQ(observe_from(source, 1.5e9, mars, iau, v, message), SUNDISK_OK) << message;
  EXPECT_GT(v.dist_au, 1.38);  // Mars's perihelion
  EXPECT_LT(v.dist_au, 1.67);  // and aphelion
  // Light takes about 499 s per au, so even at 1.38 au it needs some 689 s. The bound of 600 s
  // catches a light time that is missing or in the wrong unit.
  EXPECT_GT(v.light_time_s, 600);
  EXPECT_TRUE(std::isnan(v.itrs_x_m));
  EXPECT_GT(v.hgln_deg, -180);
  EXPECT_LE(v.hgln_deg, 180);

  std::unique_ptr<ephemeris::source> builtin;
  ASSERT_EQ(ephemeris::open("builtin", builtin, message), SUNDISK_OK);
  // The builtin source opens well but has no Mars, so the same request that worked with the table
  // is refused with a status of its own.
  EXPECT_EQ(observe_from(*builtin, 1.5e9, mars, iau, v, message), SUNDISK_NOT_IN_TABLE);

  vantage inside;
  inside.what = vantage::kind::state;
  // The other coordinates stay at zero, so the distance is 600000 km, less than the Sun's radius
  // of about 695700 km.
  inside.state[0] = 6e5;  // km from the Sun's centre
  EXPECT_EQ(observe_from(source, 1.5e9, inside, iau, v, message), SUNDISK_BAD_SITE);
  EXPECT_EQ(message, "the viewer is 600000 km from the Sun's centre, inside the Sun");
}

}  // namespace

namespace {

// Puts each kind of observer through the C function and compares the view with those of
// sundisk_observe_with, or checks the refusal's status, text and cleared view.
TEST(observe_from_test, the_c_face_takes_every_kind_of_observer_and_refuses_the_rest) {
  table_handle table;
  ASSERT_NE(table.t, nullptr);
  const double t = 1.5e9;
  const sundisk_options iau{SUNDISK_MODEL_IAU, 0};
  sundisk_view earth, site;
  const sundisk_site where{-118.0577, 34.2241, 1742};
  ASSERT_EQ(sundisk_observe_with(table.t, t, &where, &iau, &earth, &site, nullptr, 0), SUNDISK_OK);
  struct observer_case {
    const char *note;
    sundisk_observer observer;
    int status;
    const char *message;
    const sundisk_view *expected;
  };
  sundisk_observer hgs{SUNDISK_OBSERVER_STATE, {}, 0, SUNDISK_FRAME_HGS, {}, 1, 0};
  // In this frame the state holds longitude and latitude in degrees and then the distance in km.
  // The Earth's B0 serves as the latitude because it is the heliographic latitude of the point
  // facing the viewer.
  hgs.state[0] = earth.hgln_deg;
  hgs.state[1] = earth.b0_deg;
  hgs.state[2] = earth.dist_au * metres_per_au / 1000;
  const observer_case cases[] = {
      {"the Earth's centre", {SUNDISK_OBSERVER_EARTH, {}, 0, 0, {}, 0, 0}, SUNDISK_OK, "", &earth},
      {"a site", {SUNDISK_OBSERVER_SITE, where, 0, 0, {}, 0, 0}, SUNDISK_OK, "", &site},
      {"the Earth as a body",
       {SUNDISK_OBSERVER_BODY, {}, SUNDISK_EARTH, 0, {}, 0, 0},
       SUNDISK_OK,
       "",
       &earth},
      {"the Sun",
       {SUNDISK_OBSERVER_BODY, {}, SUNDISK_SUN, 0, {}, 0, 0},
       SUNDISK_UNKNOWN_BODY,
       "body 11 is no observer (1 to 10, 12 or 13 of enum sundisk_body)",
       nullptr},
      {"nutations",
       {SUNDISK_OBSERVER_BODY, {}, SUNDISK_NUTATIONS, 0, {}, 0, 0},
       SUNDISK_UNKNOWN_BODY,
       "body 14 is no observer (1 to 10, 12 or 13 of enum sundisk_body)",
       nullptr},
      {"a site beyond the pole",
       {SUNDISK_OBSERVER_SITE, {0, 91, 0}, 0, 0, {}, 0, 0},
       SUNDISK_BAD_SITE,
       "latitude 91 is outside -90 to 90 degrees",
       nullptr},
      {"an unknown kind",
       {7, {}, 0, 0, {}, 0, 0},
       SUNDISK_BAD_OPTION,
       "unknown kind of observer 7",
       nullptr},
      {"the Earth as a Stonyhurst position without velocity", hgs, SUNDISK_OK, "", nullptr},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    sundisk_view v;
    std::memset(&v, 0x55, sizeof v);
    char message[128];
    EXPECT_EQ(sundisk_observe_from(table.t, t, &c.observer, &iau, &v, message, sizeof message),
              c.status);
    EXPECT_STREQ(message, c.message);
    // A null expected view means there is nothing to match bit for bit: either the case is
    // refused, or, for the Stonyhurst position, the numbers are compared after the loop.
    if (c.expected) {
      EXPECT_TRUE(same_bits(v, *c.expected));
    }
    if (c.status != SUNDISK_OK) {
      EXPECT_TRUE(all_zero(v));
    }
  }
  // Without velocity, a Stonyhurst position of the Earth is the Earth
  // without its motion.
  sundisk_view v;
  hgs.has_velocity = 0;
  ASSERT_EQ(sundisk_observe_from(table.t, t, &hgs, &iau, &v, nullptr, 0), SUNDISK_OK);
  // The position was rebuilt from angles and a distance, so it agrees closely but not to the bit,
  // and the tolerances are wider than for a state taken straight from the source.
  EXPECT_NEAR(v.dist_au, earth.dist_au, 1e-12);
  EXPECT_NEAR(v.l0_deg, earth.l0_deg, 1e-7);
  EXPECT_NEAR(v.b0_deg, earth.b0_deg, 1e-7);
  EXPECT_TRUE(std::isnan(v.vr_m_s));
  // Table, observer and options are all null together; the call must return a status instead of
  // following any of them.
  EXPECT_EQ(sundisk_observe_from(nullptr, t, nullptr, nullptr, &v, nullptr, 0),
            SUNDISK_NULL_ARGUMENT);
}

}  // namespace
