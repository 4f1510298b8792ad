// The ephemeris reader on the DE405 and DE200 tables made from Debian's
// data: JPL's own test points through both faces, DE200 against DE405, the
// default table.
#include <gtest/gtest.h>
#include <sundisk/ephemeris.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "ephemeris/hooks.h"
#include "ephemeris/table.h"
#include "tests/reader_stderr.h"

namespace {

namespace fs = std::filesystem;
namespace eph = sundisk::ephemeris;
namespace rd = sundisk::ephemeris::historical;
using eph::series;
using vec6 = std::array<double, 6>;

// The same test points are run against this table and the default one, with the same tolerances
// and the same expected count.
const std::string swapped_table = std::string(SUNDISK_TABLE_DIR) + "/de405_swapped.405";
const std::string de200_table = std::string(SUNDISK_TABLE_DIR) + "/de200.200";

// One reference value: a single coordinate of target relative to centre at one date. The source
// line is kept so that a failure can print it.
struct test_point {
  double jd;
  int target, centre, coordinate;  // coordinate counted from 1
  double value;
  std::string line;
};

// Ignores everything up to and including the line that starts with EOT, then keeps the lines that
// parse in full. A file that cannot be opened gives an empty list, which the caller has to check.
std::vector<test_point> read_test_points(const std::string &path) {
  std::vector<test_point> points;
  std::ifstream in(path);
  std::string line;
  bool data = false;
  while (std::getline(in, line)) {
    if (!data) {
      // Searching backwards from position 0 can match only at the start of the line, so this is a
      // prefix test.
      data = line.rfind("EOT", 0) == 0;
      continue;
    }
    test_point p;
    int de;
    char date[32];
    // The width 31 leaves room for the terminator in date. The first two fields are read only to
    // step over them, and a line with fewer than seven fields is dropped.
    if (std::sscanf(line.c_str(), "%d %31s %lf %d %d %d %lf", &de, date, &p.jd, &p.target,
                    &p.centre, &p.coordinate, &p.value) == 7) {
      p.line = line;
      points.push_back(p);
    }
  }
  return points;
}

class reader_jpl_test : public ::testing::Test {
 protected:
  // The pleph functions keep their table open between calls, outside any fixture object, so it is
  // closed before and after each test to keep one test from inheriting another's table.
  void SetUp() override { rd::close_table(); }
  void TearDown() override { rd::close_table(); }

  static void need(const std::string &path) {
    if (!fs::exists(path))
      GTEST_SKIP() << path << " is absent (casacore-data-jpl-de405/-de200 and python3-casacore "
                   << "make it at build time)";
  }
};

// Each point is evaluated through the pleph functions and through a table handle. The first result
// is compared with the reference value, the second with the first.
TEST_F(reader_jpl_test, test_points_agree_in_both_byte_orders) {
  if (!fs::exists(SUNDISK_TESTPO)) GTEST_SKIP() << "JPL test points " << SUNDISK_TESTPO << " absent";
  need(pleph_default_table());
  need(swapped_table);
  const std::vector<test_point> points = read_test_points(SUNDISK_TESTPO);
  ASSERT_FALSE(points.empty());
  for (const std::string &table : {std::string(pleph_default_table()), swapped_table}) {
    SCOPED_TRACE(table);
    vec6 out;
    // The date 0.5 is outside the table, so status 1 is expected, but the call leaves the table
    // open. The next line depends on that, as it dereferences the header.
    ASSERT_EQ(pleph_ext_status(11, 12, 0, out.data(), table.c_str(), 0.5), 1);  // opening only
    const eph::table_header h = *rd::open_header();
    char message[512];
    sundisk_table *handle = sundisk_table_open(table.c_str(), message, sizeof message);
    ASSERT_NE(handle, nullptr) << message;
    int inside = 0;
    for (const test_point &p : points) {
      // The list reaches beyond the dates of the table, and points outside its span are passed
      // over.
      if (p.jd < h.tstart || p.jd > h.tstop) continue;
      ++inside;
      ASSERT_EQ(pleph_ext_status(p.target, p.centre, 0, out.data(), table.c_str(), p.jd), 0)
          << p.line;
      // Coordinates count from 1, so coordinate 4, the first velocity, is out[3].
      const double got = out[p.coordinate - 1];
      // The third libration angle grows without bound: relative there.
      const double scale = p.target == 15 && p.coordinate == 3 ? std::fabs(p.value) : 1.0;
      EXPECT_LE(std::fabs(got - p.value), 1e-13 * scale) << p.line << "\ngot " << got;
      vec6 from_handle;
      ASSERT_EQ(sundisk_table_state(handle, p.target, p.centre, 0, p.jd, from_handle.data(),
                                    message, sizeof message),
                0)
          << p.line << "\n"
          << message;
      // Comparing bytes is stricter than comparing values, as it also tells 0.0 from -0.0.
      EXPECT_EQ(std::memcmp(from_handle.data(), out.data(), sizeof out), 0) << p.line;
    }
    // Guards against a misread date span, which would skip points and let the loop pass with
    // little tested.
    EXPECT_EQ(inside, 1201);
    sundisk_table_close(handle);
    // Closes the pleph side before the next table is tried; the handle is separate and has its own
    // close.
    rd::close_table();
  }
}

TEST_F(reader_jpl_test, de200_agrees_with_de405_and_has_no_librations) {
  need(pleph_default_table());
  need(de200_table);
  // Each pass asks one table and then the other, so the reader also has to switch tables between
  // calls.
  for (double jd : {2436913.0, 2444239.5, 2451545.0, 2455197.25, 2473488.0}) {
    SCOPED_TRACE(jd);
    vec6 a, b;
    ASSERT_EQ(pleph_ext_status(3, 11, 0, a.data(), de200_table.c_str(), jd), 0);
    ASSERT_EQ(pleph_ext_status(3, 11, 0, b.data(), pleph_default_table(), jd), 0);
    // Positions are in au and velocities in au per day, hence the separate tolerances.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(a[i], b[i], 1e-6);
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(a[i], b[i], 1e-8);
    // The distance from Earth to Sun varies by about 0.017 au around 1 au, so this catches a wrong
    // body or unit that both tables would share.
    EXPECT_NEAR(std::hypot(a[0], a[1], a[2]), 1.0, 0.02);
  }
  vec6 out;
  // Starts at a value the test does not expect, so the 1 checked below must come from the call.
  // The lambda hands it out by reference because stderr_of returns the captured text.
  int rc = -1;
  EXPECT_EQ(stderr_of([&] {
              rc = pleph_ext_status(15, 0, 0, out.data(), de200_table.c_str(), 2451545.0);
            }),
            "***** no librations on the ephemeris file  ******\n");
  EXPECT_EQ(rc, 1);
  // The array was not initialised, so the failing call itself must have set all six places to
  // zero.
  EXPECT_EQ(out, vec6{});
  // its nutations are there
  EXPECT_EQ(pleph_ext_status(14, 0, 0, out.data(), de200_table.c_str(), 2451545.0), 0);
  // Nutations are two angles and their two rates, so the last two places stay zero.
  EXPECT_NE(out[0], 0.0);
  EXPECT_EQ(out[4], 0.0);
  EXPECT_EQ(out[5], 0.0);
}

TEST_F(reader_jpl_test, default_table_is_the_de405_table_under_its_name) {
  // Only the file name is compared, leaving the directory free to vary.
  EXPECT_EQ(fs::path(pleph_default_table()).filename(), "unxp2000.405");
  need(pleph_default_table());
  for (double jd : {2451545.0, 2440000.5, 2460000.75}) {
    vec6 a, b;
    EXPECT_EQ(pleph_status(3, 11, a.data(), jd), 0);
    pleph_ext(3, 11, 0, b.data(), pleph_default_table(), jd);
    EXPECT_EQ(a, b);
    pleph(3, 11, b.data(), jd);
    EXPECT_EQ(a, b);
  }
}

// Reads the stored series directly through eph::table and checks how the pleph functions combine
// them for different target and centre pairs.
TEST_F(reader_jpl_test, pairs_against_the_series_as_read) {
  need(pleph_default_table());
  const char *table = pleph_default_table();
  const double jd = 2451545.0;
  std::string message;
  std::optional<eph::table> t;
  ASSERT_EQ(eph::table::open(table, t, message), SUNDISK_OK) << message;
  eph::series_states s;
  ASSERT_EQ(t->evaluate(jd, 0,
                        {series::mercury, series::earth_moon_barycentre, series::geocentric_moon,
                         series::sun},
                        false, s, message),
            SUNDISK_OK)
      << message;
  const double emrat = t->header().earth_moon_mass_ratio;
  EXPECT_EQ(emrat, 81.30056);
  const eph::state_vector &moon = s[eph::index(series::geocentric_moon)];
  const eph::state_vector &mercury = s[eph::index(series::mercury)];
  const eph::state_vector &sun = s[eph::index(series::sun)];

  vec6 out;
  // The Moon relative to the Earth is a stored series, so it must come back exactly, without the
  // rounding of a difference between two barycentric states.
  pleph_ext(10, 3, 0, out.data(), table, jd);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], moon[i]) << "geocentric Moon as read, " << i;
  pleph_ext(3, 10, 0, out.data(), table, jd);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], -moon[i]) << i;
  // The Earth lies off the Earth-Moon barycentre by 1 / (1 + emrat) of the Moon's geocentric
  // vector, here about 1/82.3.
  pleph_ext(13, 3, 0, out.data(), table, jd);
  for (int i = 0; i < 6; ++i)
    EXPECT_NEAR(out[i], moon[i] / (1 + emrat), 1e-15) << i;  // cancels near 1 au
  // Number 12 is the solar system barycentre, the origin of the stored series, so Mercury comes
  // back unchanged, and in the next pair the Sun only changes sign.
  pleph_ext(1, 12, 0, out.data(), table, jd);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], mercury[i]) << i;
  pleph_ext(12, 11, 0, out.data(), table, jd);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(out[i], -sun[i]) << i;
}

TEST_F(reader_jpl_test, kilometres_scale_by_the_table_au) {
  need(pleph_default_table());
  const char *table = pleph_default_table();
  vec6 au, km;
  pleph_ext(3, 11, 0, au.data(), table, 2451545.0);
  pleph_ext(3, 11, 1, km.data(), table, 2451545.0);
  // The header is available because the calls above left the table open.
  const double au_km = rd::open_header()->au;
  EXPECT_EQ(au_km, 149597870.691);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(km[i], au[i] * au_km, 1e-15 * au_km);
    // Asking for kilometres also changes the time unit of the velocities from days to seconds,
    // hence the division by 86400.
    EXPECT_NEAR(km[3 + i], au[3 + i] * au_km / 86400, 1e-15 * au_km / 86400);
  }
}

TEST_F(reader_jpl_test, naming_the_open_table_does_no_file_work) {
  need(pleph_default_table());
  vec6 out;
  // This first call opens the table and reads a record, so the counters are taken only after it.
  pleph(3, 11, out.data(), 2451545.0);
  const long opened = rd::openings(), read = rd::record_reads();
  // The dates span just under one day and must stay within the record already held; a wider range
  // could cross into the next one and raise the read count.
  for (int i = 0; i < 100; ++i) pleph(3, 11, out.data(), 2451545.0 + 0.01 * i);
  EXPECT_EQ(rd::openings(), opened);
  EXPECT_EQ(rd::record_reads(), read);
}

}  // namespace
