// IERS Earth orientation files: the formats read, the rows as the file
// gives them, the interpolation across a leap second and across UTC's
// steps before 1972, the failures, and the iau site they turn.
#include <gtest/gtest.h>
#include <sundisk/sundisk.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>

#include "solar/eop.h"
#include "solar/observe.h"

namespace {

using namespace sundisk;

const std::string data = SUNDISK_EOP_DATA;

// Epoch time of 0h UTC of an MJD, given TAI - UTC then.
double at_0h(double mjd, double tai_minus_utc_s) {
  return (mjd - 43144.0) * 86400.0 + tai_minus_utc_s;
}

struct eop_handle {
  sundisk_eop *e = nullptr;
  explicit eop_handle(const std::string &path) {
    char message[256];
    EXPECT_EQ(sundisk_eop_open(path.c_str(), &e, message, sizeof message), SUNDISK_OK) << message;
  }
  ~eop_handle() { sundisk_eop_close(e); }
  eop_handle(const eop_handle &) = delete;
  eop_handle &operator=(const eop_handle &) = delete;
};

// A 20 C04 row (year month day hour MJD x y UT1-UTC dX dY xrt yrt LOD),
// written as the IERS prints them; no such file ships here.
const char *c04_20 =
    "# EOP 20 C04\n"
    "# YR  MM  DD  HH       MJD        x(\")        y(\")  UT1-UTC(s) ...\n"
    "2016  12  31   0  57753.00    0.081300    0.263000  -0.4077500    0.000100   -0.000100"
    "    0.000000    0.000000   0.0009000\n"
    "2017   1   1   0  57754.00    0.080400    0.263100   0.5913000    0.000100   -0.000100"
    "    0.000000    0.000000   0.0008000\n";

TEST(eop_read_test, each_format_gives_its_rows) {
  const struct {
    std::string path;
    eop::format kind;
    std::size_t rows;
    double first_mjd, x, y, ut1_utc;  // the first row
  } cases[] = {
      {data + "/eopc04_14.excerpt", eop::format::c04, 24, 38389, -0.208902, 0.067598, -0.0756078},
      // Bulletin B's values, not A's (-0.003225, 0.299494, 0.0262864).
      {data + "/finals2000A.excerpt", eop::format::finals2000a, 40, 57419, -0.003291, 0.299534,
       0.0262719},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.path);
    eop::series s;
    std::string message;
    ASSERT_EQ(eop::read(c.path.c_str(), s, message), SUNDISK_OK) << message;
    EXPECT_EQ(s.kind, c.kind);
    ASSERT_EQ(s.rows.size(), c.rows);
    EXPECT_EQ(s.rows[0].mjd, c.first_mjd);
    EXPECT_EQ(s.rows[0].xp_arcsec, c.x);
    EXPECT_EQ(s.rows[0].yp_arcsec, c.y);
    // At the row's own instant the C face gives the row's UT1 - UTC back.
    eop_handle h(c.path);
    double dut, x, y;
    char message_c[128];
    ASSERT_EQ(sundisk_eop_at(h.e, s.rows[0].t, &dut, &x, &y, message_c, sizeof message_c),
              SUNDISK_OK);
    EXPECT_NEAR(dut, c.ut1_utc, 1e-12);
    EXPECT_NEAR(x, c.x, 1e-12);
  }
  eop::series s;
  std::string message;
  ASSERT_EQ(eop::parse(c04_20, "c04_20", s, message), SUNDISK_OK) << message;
  ASSERT_EQ(s.rows.size(), 2u);
  EXPECT_EQ(s.rows[1].mjd, 57754.0);
  EXPECT_EQ(s.rows[1].xp_arcsec, 0.0804);
  EXPECT_NEAR(s.rows[1].ut1_minus_tai_s, 0.5913 - 37, 1e-12);
}

TEST(eop_read_test, a_finals_row_without_bulletin_b_takes_bulletin_a) {
  const std::string row =
      "16 2 1 57419.00 I -0.003225 0.000031  0.299494 0.000025  I 0.0262864 0.0000042  1.3154 "
      "0.0035  I    -0.094    0.119    -0.077    0.029\n";
  eop::series s;
  std::string message;
  ASSERT_EQ(eop::parse(row, "a", s, message), SUNDISK_OK) << message;
  ASSERT_EQ(s.rows.size(), 1u);
  EXPECT_EQ(s.rows[0].xp_arcsec, -0.003225);
  EXPECT_NEAR(s.rows[0].ut1_minus_tai_s, 0.0262864 - 36, 1e-12);
}

// Linear in UT1 - TAI: across 2016-12-31's leap second UT1 - UTC jumps by
// a second at midnight and is the mean of the two rows' UT1 - TAI at noon.
TEST(eop_interpolation_test, across_a_leap_second_and_a_step_of_old_utc) {
  eop_handle h(data + "/eopc04_14.excerpt");
  // TAI - UTC on 1963-12-31 and 1964-01-01 (ERFA's rates), 2016 and 2017.
  const double dat63 = 1.9458580 + (38394 - 37665) * 0.0011232;
  const double dat64 = 3.2401300 + (38395 - 38761) * 0.001296;
  const struct {
    const char *name;
    double t, dut;
  } cases[] = {
      {"2016-12-31 0h", at_0h(57753, 36), -0.4077492},
      {"2016-12-31 12h", at_0h(57753, 36) + 43200, (-0.4077492 - 36 + 0.5912977 - 37) / 2 + 36},
      {"2016-12-31 23:59:60.5", at_0h(57754, 37) - 0.5, 0.5912977 - 1},
      {"2017-01-01 0h", at_0h(57754, 37), 0.5912977},
      {"1964-01-01 0h", at_0h(38395, dat64), -0.0808950},
      {"1963-12-31 12h", (at_0h(38394, dat63) + at_0h(38395, dat64)) / 2,
       (-0.0802090 - dat63 - 0.0808950 - dat64) / 2 + dat63 + 0.5 * 0.0011232},
  };
  for (const auto &c : cases) {
    double dut, x, y;
    char message[160];
    ASSERT_EQ(sundisk_eop_at(h.e, c.t, &dut, &x, &y, message, sizeof message), SUNDISK_OK)
        << c.name << ": " << message;
    // 2e-6 s: UT1 - TAI moves by 1e-8 s per second, and TAI - UTC's rate
    // before 1972 by 1.5e-8 s per second.
    EXPECT_NEAR(dut, c.dut, 2e-6) << c.name;
  }
}

TEST(eop_failure_test, bad_files_and_instants_are_refused_with_a_reason) {
  const struct {
    const char *text;
    int status;
    const char *says;
  } files[] = {
      {"", SUNDISK_TABLE_DAMAGED, "holds no rows"},
      {"just some words\nand more\n", SUNDISK_TABLE_DAMAGED, "holds no rows"},
      {"2017 1 2 57755 0.1 0.2 0.5\n2017 1 1 57754 0.1 0.2 0.5\n", SUNDISK_TABLE_DAMAGED,
       "line 2: MJD 57754.00 does not follow MJD 57755.00"},
      {"2017 1 1 57754 0.1 0.2 1.5\n", SUNDISK_TABLE_DAMAGED, "UT1-UTC 1.5000000 s is beyond"},
      {"2017 1 1 57754 0.1 9.2 0.5\n", SUNDISK_TABLE_DAMAGED, "the pole"},
      {"2017 1 1 57754 0.1 0.2 0.5\nnot a row\n", SUNDISK_TABLE_DAMAGED,
       "line 2: not a row of the file's format"},
      {"1959 1 1 36569 0.1 0.2 0.5\n", SUNDISK_TABLE_DAMAGED, "before UTC began"},
  };
  for (const auto &f : files) {
    eop::series s;
    std::string message;
    EXPECT_EQ(eop::parse(f.text, "x.txt", s, message), f.status) << f.text;
    EXPECT_NE(message.find(f.says), std::string::npos) << message;
    EXPECT_NE(message.find("x.txt"), std::string::npos) << message;
    EXPECT_TRUE(s.rows.empty());
  }

  sundisk_eop *e = reinterpret_cast<sundisk_eop *>(1);
  char message[24];
  EXPECT_EQ(sundisk_eop_open("/nonexistent/eop.txt", &e, message, sizeof message),
            SUNDISK_TABLE_UNREADABLE);
  EXPECT_EQ(e, nullptr);
  EXPECT_EQ(std::string(message), "cannot open the Earth o");  // cut to fit
  EXPECT_EQ(sundisk_eop_open(nullptr, &e, message, sizeof message), SUNDISK_NULL_ARGUMENT);
  EXPECT_EQ(sundisk_eop_open("x", nullptr, nullptr, 0), SUNDISK_NULL_ARGUMENT);

  eop_handle h(data + "/eopc04_14.excerpt");
  double dut = 9, x = 9, y = 9;
  char why[256];
  const struct {
    double t;
    int status;
    const char *says;
  } instants[] = {
      {at_0h(57753, 36) - 86400 * 1000, SUNDISK_OUTSIDE_TABLE, "falls in a gap of 19348 days"},
      {at_0h(38380, 2.75), SUNDISK_OUTSIDE_TABLE, "outside the Earth orientation"},
      {at_0h(57760, 37), SUNDISK_OUTSIDE_TABLE, "MJD 38389.00 to 57759.00 UTC"},
      {std::nan(""), SUNDISK_BAD_TIME, "not finite"},
  };
  for (const auto &c : instants) {
    EXPECT_EQ(sundisk_eop_at(h.e, c.t, &dut, &x, &y, why, sizeof why), c.status);
    EXPECT_NE(std::string(why).find(c.says), std::string::npos) << why;
    EXPECT_EQ(dut, 0);
    EXPECT_EQ(x, 0);
    EXPECT_EQ(y, 0);
  }
  EXPECT_EQ(sundisk_eop_at(nullptr, 0, &dut, &x, &y, why, sizeof why), SUNDISK_NULL_ARGUMENT);
}

// The iau site turns by UT1 - UTC: a file of constant 0.2 s and no polar
// motion moves it by 0.2 s of the Earth's rotation; the classic model
// ignores the file; outside the file the observation fails.
TEST(eop_observe_test, the_file_turns_the_iau_site_and_not_the_classic_one) {
  char message[256];
  sundisk_table *table = sundisk_table_open(nullptr, message, sizeof message);
  ASSERT_NE(table, nullptr) << message;
  eop::series s;
  std::string why;
  ASSERT_EQ(eop::parse("2017 1 1 57754 0 0 0.2\n2017 1 2 57755 0 0 0.2\n", "c", s, why),
            SUNDISK_OK);
  sundisk_eop e{s};
  const double t = at_0h(57754, 37) + 30000;
  const sundisk_site site{104.1, -25.3, 1600};
  for (const int model : {SUNDISK_MODEL_CLASSIC, SUNDISK_MODEL_IAU, SUNDISK_MODEL_ALMANAC}) {
    SCOPED_TRACE(model);
    sundisk_options without{model, 0}, with{model, 0, &e};
    sundisk_view e0, s0, e1, s1;
    ASSERT_EQ(sundisk_observe_with(table, t, &site, &without, &e0, &s0, message, sizeof message),
              0);
    ASSERT_EQ(sundisk_observe_with(table, t, &site, &with, &e1, &s1, message, sizeof message), 0);
    EXPECT_EQ(e0.l0_deg, e1.l0_deg);  // the Earth's centre does not turn
    if (model == SUNDISK_MODEL_CLASSIC) {
      EXPECT_EQ(std::memcmp(&s0, &s1, sizeof s0), 0);
      continue;
    }
    // The site moves 0.2 s x 465 m/s x cos(lat) east: its velocity turns
    // by the same angle, so the change of VW is a fraction 1.5e-5 of VR's
    // rotational part; L0 moves by 0.2 s x 465 m/s / 1 au, about 1.3e-4".
    const double ds_m = 0.2 * 7.292115e-5 * 6378137 * std::cos(-25.3 * 3.14159265 / 180);
    const double dl0_deg = ds_m / 1.496e11 * 57.29578;
    EXPECT_GT(std::fabs(s1.l0_deg - s0.l0_deg), 0.2 * dl0_deg);
    EXPECT_LT(std::fabs(s1.l0_deg - s0.l0_deg), 1.1 * dl0_deg);
    EXPECT_NE(s1.vr_m_s, s0.vr_m_s);

    EXPECT_EQ(sundisk_observe_with(table, t + 86400 * 3, &site, &with, &e1, &s1, message,
                                   sizeof message),
              SUNDISK_OUTSIDE_TABLE);
    EXPECT_NE(std::string(message).find("outside the Earth orientation file"), std::string::npos)
        << message;
  }
  sundisk_table_close(table);
}

}  // namespace
