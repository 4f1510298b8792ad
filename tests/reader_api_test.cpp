// The reentrant face of the reader: sundisk_table handles opened on the
// tables made from Debian's data and on "builtin", their spans, their
// failures with a status and the historical function's messages handed
// back (cut to the caller's buffer), the historical functions on
// "builtin", and handles that keep their caches to themselves.
#include <gtest/gtest.h>
#include <sundisk/ephemeris.h>
#include <sys/resource.h>
#include <unistd.h>

#include <array>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iomanip>
#include <limits>
#include <string>

#include "ephemeris/handle.h"
#include "ephemeris/hooks.h"
#include "tests/reader_status.h"
#include "tests/reader_stderr.h"

namespace {

namespace fs = std::filesystem;
namespace rd = sundisk::ephemeris::historical;
using vec6 = std::array<double, 6>;

// The same series as the default table with its bytes in the other order.
const std::string swapped_table = std::string(SUNDISK_TABLE_DIR) + "/de405_swapped.405";
const std::string de200_table = std::string(SUNDISK_TABLE_DIR) + "/de200.200";
// Both ends belong to the span: the tests ask for states at exactly these dates and expect
// answers.
constexpr double first_jd = 2436912.5;  // the span of every table the build makes
constexpr double last_jd = 2473488.5;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
// The span of the analytic Earth: 1600.01.01 to 2500.01.01.
constexpr double builtin_first_jd = 2305447.5;
// The two ends are 328719 days apart: 900 years of 365 days and 219 leap days.
constexpr double builtin_last_jd = 2634166.5;

// Closes the handle with its owner.
struct handle {
  explicit handle(const std::string &path)
      : h(sundisk_table_open(path.c_str(), message, sizeof message)) {}
  // A copy would close the same table a second time.
  handle(const handle &) = delete;
  handle &operator=(const handle &) = delete;
  ~handle() { sundisk_table_close(h); }
  // Must stay declared before the pointer below. Members are initialised in this order, so the
  // buffer gets its marker first and the opening then writes over it; the other way round, the
  // marker would wipe out the message.
  char message[512] = "untouched";
  sundisk_table *h;
};

// Skips a test when a table it may need is absent. It also closes the table shared by the
// historical functions before and after each test, so that none inherits an open source from the
// one before.
class reader_api_test : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const std::string &path : {std::string(pleph_default_table()), swapped_table, de200_table})
      if (!fs::exists(path))
        GTEST_SKIP() << path << " is absent (casacore-data-jpl-de405/-de200 and python3-casacore "
                     << "make it at build time)";
    rd::close_table();
  }
  void TearDown() override { rd::close_table(); }
};

TEST_F(reader_api_test, spans_of_the_tables) {
  struct Case {
    std::string path;
    int series;
  };
  const Case cases[] = {{pleph_default_table(), 405}, {swapped_table, 405}, {de200_table, 200}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    handle t(c.path);
    ASSERT_NE(t.h, nullptr) << t.message;
    EXPECT_STREQ(t.message, "");
    // Starting values that no table has, so an output left unwritten cannot pass.
    double first = -1, last = -1;
    int series = -1;
    EXPECT_EQ(sundisk_table_span(t.h, &first, &last, &series), 0);
    EXPECT_EQ(first, first_jd);
    EXPECT_EQ(last, last_jd);
    EXPECT_EQ(series, c.series);
    EXPECT_EQ(sundisk_table_span(t.h, nullptr, nullptr, nullptr), 0);  // each output optional
  }
}

TEST_F(reader_api_test, no_path_is_the_default_table) {
  handle named(pleph_default_table());
  ASSERT_NE(named.h, nullptr) << named.message;
  // The cast gives both entries the type const char *; a bare nullptr beside a string literal
  // would leave the list without a common type.
  for (const char *path : {static_cast<const char *>(nullptr), ""}) {
    SCOPED_TRACE(path == nullptr ? "null" : "empty");
    char message[256] = "untouched";
    sundisk_table *t = sundisk_table_open(path, message, sizeof message);
    ASSERT_NE(t, nullptr) << message;
    EXPECT_STREQ(message, "");
    vec6 a, b;
    ASSERT_EQ(sundisk_table_state(t, 3, 11, 0, 2451545.0, a.data(), message, sizeof message), 0);
    ASSERT_EQ(sundisk_table_state(named.h, 3, 11, 0, 2451545.0, b.data(), message, sizeof message),
              0);
    // Exact equality of the six numbers, which only the same data and the same arithmetic can
    // give.
    EXPECT_EQ(a, b);
    sundisk_table_close(t);
  }
}

TEST_F(reader_api_test, both_byte_orders_and_the_historical_function_agree) {
  handle host(pleph_default_table()), swapped(swapped_table);
  ASSERT_NE(host.h, nullptr) << host.message;
  ASSERT_NE(swapped.h, nullptr) << swapped.message;
  struct Case {
    int target, centre, km;
    double jd;
  };
  // The cases mix au and kilometres, take in both end dates, and include nutations (14) and
  // librations (15), which are asked for with 0 as the centre.
  const Case cases[] = {{3, 11, 0, 2451545.0},  {10, 3, 1, first_jd},  {14, 0, 0, last_jd},
                        {15, 0, 1, 2470000.25}, {5, 12, 0, 2455197.5}, {13, 10, 1, 2440000.75}};
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.target << " " << c.centre << " at " << c.jd);
    char message[256];
    vec6 a, b, historical;
    ASSERT_EQ(sundisk_table_state(host.h, c.target, c.centre, c.km, c.jd, a.data(), message,
                                  sizeof message),
              0)
        << message;
    ASSERT_EQ(sundisk_table_state(swapped.h, c.target, c.centre, c.km, c.jd, b.data(), message,
                                  sizeof message),
              0)
        << message;
    ASSERT_EQ(
        pleph_ext_status(c.target, c.centre, c.km, historical.data(), pleph_default_table(), c.jd),
        0);
    // The bytes are compared, not the values, so even a zero of the other sign would count as a
    // difference.
    EXPECT_EQ(std::memcmp(a.data(), b.data(), sizeof a), 0);
    EXPECT_EQ(std::memcmp(a.data(), historical.data(), sizeof a), 0);
  }
}

TEST_F(reader_api_test, builtin_spans_the_years_1600_to_2500) {
  handle t("builtin");
  ASSERT_NE(t.h, nullptr) << t.message;
  EXPECT_STREQ(t.message, "");
  double first = -1, last = -1;
  int series = -1;
  EXPECT_EQ(sundisk_table_span(t.h, &first, &last, &series), SUNDISK_OK);
  EXPECT_EQ(first, builtin_first_jd);
  EXPECT_EQ(last, builtin_last_jd);
  // The analytic Earth belongs to no numbered DE series and reports 0.
  EXPECT_EQ(series, 0);
}

TEST_F(reader_api_test, failures_hand_back_a_status_the_printed_message_and_zeros) {
  handle de405(pleph_default_table()), de200(de200_table), builtin("builtin");
  ASSERT_NE(de405.h, nullptr);
  ASSERT_NE(de200.h, nullptr);
  ASSERT_NE(builtin.h, nullptr);
  const std::string not_held =
      "** Error: The builtin ephemeris holds the Earth (3), the Sun (11) and the solar-system "
      "barycentre (12) only, not ";
  // These strings must outlive the cases below, which keep only pointers into them.
  const std::string no_mars = not_held + "4", no_moon = not_held + "10",
                    no_nutations = not_held + "14";
  struct Case {
    sundisk_table *table;
    int target, centre;
    double jd;
    int rc;
    const char *message;
    const char *note;
  };
  // Three rules meet in these rows. The body numbers are checked before a table is asked what it
  // holds: builtin calls 0 unknown but 4 not held. Equal target and centre give zeros and success
  // before any date or body check. NaN is refused as outside the span, although it compares
  // neither below the first date nor above the last.
  const Case cases[] = {
      {de405.h, 3, 11, first_jd - 0.25, SUNDISK_OUTSIDE_TABLE,
       "Requested JED not within ephemeris limits:\n"
       "2436912.250000 < 2436912.500000 || > 2473488.500000",
       "before the span"},
      {de405.h, 3, 11, last_jd + 1e-3, SUNDISK_OUTSIDE_TABLE,
       "Requested JED not within ephemeris limits:\n"
       "2473488.501000 < 2436912.500000 || > 2473488.500000",
       "after the span"},
      {de405.h, 3, 11, 0.5, SUNDISK_OUTSIDE_TABLE,
       "Requested JED not within ephemeris limits:\n"
       "0.500000 < 2436912.500000 || > 2473488.500000",
       "|jd| < 1 is a date, not an opening request"},
      {de405.h, 3, 11, nan, SUNDISK_OUTSIDE_TABLE,
       "Requested JED not within ephemeris limits:\n"
       "nan < 2436912.500000 || > 2473488.500000",
       "not a number"},
      {de200.h, 15, 0, 2451545.0, SUNDISK_NOT_IN_TABLE,
       "***** no librations on the ephemeris file  ******", "DE200 has no librations"},
      {de405.h, 0, 3, 2451545.0, SUNDISK_UNKNOWN_BODY, "** Error: Body number 0 not within 1 to 15",
       "target 0"},
      {de405.h, 3, 16, 2451545.0, SUNDISK_UNKNOWN_BODY,
       "** Error: Body number 16 not within 1 to 15", "centre 16"},
      {de405.h, 3, 14, 2451545.0, SUNDISK_UNKNOWN_BODY,
       "** Error: Centre 14 is not a body (target 3)", "nutations as a centre"},
      {de405.h, 7, 7, 2451545.0, 0, "", "equal numbers: zeros"},
      {de405.h, 7, 7, 0.5, 0, "", "equal numbers before any date check"},
      {nullptr, 3, 11, 2451545.0, SUNDISK_NULL_ARGUMENT, "** Error: Null table handle",
       "no handle"},
      {builtin.h, 3, 11, 2451545.0, SUNDISK_OK, "", "builtin: the Earth from the Sun"},
      {builtin.h, 11, 12, 2400000.5, SUNDISK_OK, "", "builtin: before DE405's span"},
      {builtin.h, 3, 11, builtin_first_jd - 0.5, SUNDISK_OUTSIDE_TABLE,
       "Requested JED not within ephemeris limits:\n"
       "2305447.000000 < 2305447.500000 || > 2634166.500000",
       "builtin: before 1600"},
      {builtin.h, 12, 3, builtin_last_jd + 0.25, SUNDISK_OUTSIDE_TABLE,
       "Requested JED not within ephemeris limits:\n"
       "2634166.750000 < 2305447.500000 || > 2634166.500000",
       "builtin: after 2500"},
      {builtin.h, 3, 11, nan, SUNDISK_OUTSIDE_TABLE,
       "Requested JED not within ephemeris limits:\n"
       "nan < 2305447.500000 || > 2634166.500000",
       "builtin: not a number"},
      {builtin.h, 4, 11, 2451545.0, SUNDISK_NOT_IN_TABLE, no_mars.c_str(), "builtin: Mars"},
      {builtin.h, 3, 10, 2451545.0, SUNDISK_NOT_IN_TABLE, no_moon.c_str(),
       "builtin: the Moon as the centre"},
      {builtin.h, 14, 0, 2451545.0, SUNDISK_NOT_IN_TABLE, no_nutations.c_str(),
       "builtin: no nutations"},
      {builtin.h, 0, 3, 2451545.0, SUNDISK_UNKNOWN_BODY,
       "** Error: Body number 0 not within 1 to 15", "builtin: target 0"},
      {builtin.h, 3, 14, 2451545.0, SUNDISK_UNKNOWN_BODY,
       "** Error: Centre 14 is not a body (target 3)", "builtin: nutations as a centre"},
      {builtin.h, 4, 4, 2451545.0, SUNDISK_OK, "", "builtin: equal numbers, any body"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    vec6 out;
    // A filler no state contains, so the zeros expected after a failure must have been written by
    // the call.
    out.fill(-999);
    char message[256] = "untouched";
    EXPECT_EQ(sundisk_table_state(c.table, c.target, c.centre, 0, c.jd, out.data(), message,
                                  sizeof message),
              c.rc);
    EXPECT_STREQ(message, c.message);
    // A success has to produce something other than zeros, except where a body is asked for
    // relative to itself.
    if (c.rc == SUNDISK_OK && c.target != c.centre)
      EXPECT_NE(out, vec6{});
    else
      EXPECT_EQ(out, vec6{});
    // Kept aside because the historical call below writes into the same array.
    const vec6 answer = out;
    // What the historical function prints for the same request, but for the
    // dates it takes for an opening request and the absent handle.
    if (c.table == nullptr || std::fabs(c.jd) < 1) continue;
    // The historical functions take a path where the others take a handle, so the case's handle is
    // turned back into the name it was opened with.
    const std::string path = c.table == de200.h     ? de200_table
                             : c.table == builtin.h ? std::string("builtin")
                                                    : std::string(pleph_default_table());
    int rc = -1;
    const std::string printed = stderr_of(
        [&] { rc = pleph_ext_status(c.target, c.centre, 0, out.data(), path.c_str(), c.jd); });
    // The historical status tells only success from failure: each of the distinct codes above
    // becomes 1.
    EXPECT_EQ(rc, c.rc == SUNDISK_OK ? 0 : 1);
    // The printed line is the handle's message plus a newline, and nothing at all on success.
    EXPECT_EQ(printed, *c.message ? std::string(c.message) + "\n" : "");
    EXPECT_EQ(std::memcmp(out.data(), answer.data(), sizeof out), 0);
  }
}

TEST_F(reader_api_test, the_historical_functions_read_builtin_as_a_handle_does) {
  handle builtin("builtin"), de405(pleph_default_table());
  ASSERT_NE(builtin.h, nullptr);
  ASSERT_NE(de405.h, nullptr);
  struct Case {
    int target, centre;
    double jd;
  };
  // The pairs come in both directions, since the sign and the choice of centre are worked out
  // separately from the bodies. Both ends of the span and a date with many decimals are among
  // them.
  const Case cases[] = {{3, 11, 2451545.0},         {11, 3, 2451545.0},
                        {3, 12, 2440000.25},        {12, 11, 2460000.75},
                        {11, 12, builtin_first_jd}, {3, 11, builtin_last_jd},
                        {3, 11, 2305448.123456789}, {11, 3, 2634100.5}};
  for (const Case &c : cases) {
    for (int km : {0, 1}) {
      // Seventeen digits name the date uniquely; the default six would show neighbouring dates
      // alike.
      SCOPED_TRACE(testing::Message() << c.target << " " << c.centre << " km " << km << " at "
                                      << std::setprecision(17) << c.jd);
      vec6 historical, from_handle;
      int rc = -1;
      const std::string printed = stderr_of([&] {
        rc = pleph_ext_status(c.target, c.centre, km, historical.data(), "builtin", c.jd);
      });
      EXPECT_EQ(rc, 0);
      EXPECT_EQ(printed, "");
      char message[256];
      ASSERT_EQ(sundisk_table_state(builtin.h, c.target, c.centre, km, c.jd, from_handle.data(),
                                    message, sizeof message),
                SUNDISK_OK)
          << message;
      EXPECT_EQ(std::memcmp(historical.data(), from_handle.data(), sizeof historical), 0);
      vec6 again;
      // The variant without a status must leave the same numbers behind.
      pleph_ext(c.target, c.centre, km, again.data(), "builtin", c.jd);
      EXPECT_EQ(std::memcmp(again.data(), historical.data(), sizeof again), 0);
    }
  }
  // The analytic Earth against DE405 where both answer: within 15 km and
  // 2 cm/s (eraEpv00 is fitted to some 5 km).
  for (double jd : {2436913.0, 2444239.5, 2451545.0, 2455197.25, 2473488.0}) {
    SCOPED_TRACE(jd);
    vec6 analytic, table;
    ASSERT_EQ(pleph_ext_status(3, 11, 0, analytic.data(), "builtin", jd), 0);
    ASSERT_EQ(pleph_ext_status(3, 11, 0, table.data(), pleph_default_table(), jd), 0);
    // 1e-7 au is 14.96 km.
    for (int i = 0; i < 3; ++i) EXPECT_NEAR(analytic[i], table[i], 1e-7);
    // 1e-8 au per day is 1495.98 m in 86400 s, or 1.7 cm/s.
    for (int i = 3; i < 6; ++i) EXPECT_NEAR(analytic[i], table[i], 1e-8);
  }
}

TEST_F(reader_api_test, builtin_and_a_table_take_turns_as_the_shared_source) {
  vec6 out;
  // The counter runs on for the whole process, so the test measures from its present value.
  const long opened = rd::openings();
  // Only the opening: no date, no message, zeros.
  EXPECT_EQ(
      stderr_of([&] { EXPECT_EQ(pleph_ext_status(3, 11, 0, out.data(), "builtin", 0.5), 1); }), "");
  EXPECT_EQ(out, vec6{});
  EXPECT_EQ(rd::openings(), opened + 1);
  EXPECT_EQ(rd::open_header(), nullptr);  // no file behind it
  vec6 first, table, again;
  ASSERT_EQ(pleph_ext_status(3, 11, 0, first.data(), "builtin", 2451545.0), 0);
  // Naming the source that is already open does not open it again: the count stays at one.
  EXPECT_EQ(rd::openings(), opened + 1);
  ASSERT_EQ(pleph_ext_status(3, 11, 0, table.data(), pleph_default_table(), 2451545.0), 0);
  ASSERT_NE(rd::open_header(), nullptr);
  ASSERT_EQ(pleph_ext_status(3, 11, 0, again.data(), "builtin", 2451545.0), 0);
  // The table made it two and the return to builtin three. The historical functions keep a single
  // source, and a change of name replaces it.
  EXPECT_EQ(rd::openings(), opened + 3);
  EXPECT_EQ(first, again);
  // Shows that the table really answered in between, and not builtin under another name.
  EXPECT_NE(first, table);
  // A body the analytic Earth lacks is refused with its message, and the
  // table answers it again once named.
  EXPECT_EQ(stderr_of([&] {
              EXPECT_EQ(pleph_ext_status(4, 11, 0, out.data(), "builtin", 2451545.0), 1);
            }),
            "** Error: The builtin ephemeris holds the Earth (3), the Sun (11) and the "
            "solar-system barycentre (12) only, not 4\n");
  EXPECT_EQ(out, vec6{});
  // The refusal above does not stick: the same body is answered as soon as a file that holds it is
  // named.
  EXPECT_EQ(pleph_ext_status(4, 11, 0, out.data(), pleph_default_table(), 2451545.0), 0);
}

TEST_F(reader_api_test, openings_hand_back_a_status_and_the_printed_message) {
  // The process number keeps test programs that run at the same time out of each other's folder.
  const fs::path dir = fs::temp_directory_path() / ("sundisk_api_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const std::string missing = (dir / "missing.405").string();
  const std::string untitled = (dir / "untitled.405").string();
  // The stream is a temporary that closes at the end of the statement, so the text is on disk
  // before anything opens the file.
  std::ofstream(untitled) << "not a table";
  // A title as a table's, then the file ends.
  const std::string cut = (dir / "cut.405").string();
  // The title's 35 characters and 200 blanks make 235 bytes, enough to be recognised as a table
  // but too few for the header.
  std::ofstream(cut) << std::string("JPL Planetary Ephemeris DE405/LE405").append(200, ' ');
  struct Case {
    std::string path;
    int status;
    std::string message;
  };
  // A path that cannot be opened, a folder included, is unreadable; a file that opens but has the
  // wrong contents is damaged.
  const Case cases[] = {
      {missing, SUNDISK_TABLE_UNREADABLE,
       "** Error: Unable to open file \"" + missing + "\" for read"},
      {dir.string(), SUNDISK_TABLE_UNREADABLE,
       "** Error: Unable to open file \"" + dir.string() + "\" for read"},
      {untitled, SUNDISK_TABLE_DAMAGED, "** Error: Unexpected title format in file\n  " + untitled},
      {cut, SUNDISK_TABLE_DAMAGED, "** Error: Truncated header in file\n  " + cut},
      {pleph_default_table(), SUNDISK_OK, ""},
      {"builtin", SUNDISK_OK, ""},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    char message[512] = "untouched";
    // What the pointer held before is overwritten, also on failure.
    sundisk_table *const stale = sundisk_table_open("builtin", nullptr, 0);
    sundisk_table *t = stale;
    EXPECT_EQ(sundisk_table_open_status(c.path.c_str(), &t, message, sizeof message), c.status);
    EXPECT_EQ(message, c.message);
    EXPECT_NE(t, stale);
    EXPECT_EQ(t != nullptr, c.status == SUNDISK_OK);
    // After a failed opening this closes a null handle, which is allowed.
    sundisk_table_close(t);
    sundisk_table_close(stale);
    // The marker is put back so that the second function must write the message itself.
    std::strcpy(message, "untouched");
    t = sundisk_table_open(c.path.c_str(), message, sizeof message);
    EXPECT_EQ(message, c.message);
    EXPECT_EQ(t != nullptr, c.status == SUNDISK_OK);
    sundisk_table_close(t);
    vec6 out;
    // The historical function opens the same path and must print the same text, this time with a
    // newline.
    const std::string printed =
        stderr_of([&] { pleph_ext(3, 11, 0, out.data(), c.path.c_str(), 2451545.0); });
    EXPECT_EQ(printed, c.message.empty() ? "" : c.message + "\n");
  }
  fs::remove_all(dir);
}

TEST_F(reader_api_test, an_opening_without_a_place_for_the_handle_is_refused) {
  // The marker must be replaced: even without a place for the handle, the reason is handed back.
  char message[64] = "untouched";
  EXPECT_EQ(sundisk_table_open_status("builtin", nullptr, message, sizeof message),
            SUNDISK_NULL_ARGUMENT);
  EXPECT_STREQ(message, "** Error: Null table output");
}

TEST_F(reader_api_test, messages_are_cut_to_the_buffer) {
  handle t(pleph_default_table());
  ASSERT_NE(t.h, nullptr);
  const std::string whole = "** Error: Body number 99 not within 1 to 15";
  struct Case {
    std::size_t size;
    std::string expected;  // in the buffer
  };
  // The whole message has 43 characters, and a buffer of n bytes takes at most n - 1 of them and
  // the NUL. A size of 43 therefore loses the final 5, while 44 is the first that holds
  // everything.
  const Case cases[] = {
      {0, "xxxxxxxx"},  // not written at all
      {1, ""},
      {5, "** E"},
      {whole.size(), whole.substr(0, whole.size() - 1)},
      {whole.size() + 1, whole},
      {whole.size() + 2, whole},  // no newline comes back
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.size);
    char message[64];
    std::memset(message, 'x', sizeof message);
    // Ends the filler after eight letters, so the buffer is a proper string even where the call
    // writes nothing; that is the eight x expected for size 0.
    message[8] = '\0';
    vec6 out;
    EXPECT_EQ(sundisk_table_state(t.h, 99, 3, 0, 2451545.0, out.data(), message, c.size),
              SUNDISK_UNKNOWN_BODY);
    EXPECT_EQ(std::string(message), c.expected);
    EXPECT_EQ(out, vec6{});
  }
  // Null message, any size: nothing written, the status alone.
  vec6 out;
  // A size without a buffer must not lead to a write.
  EXPECT_EQ(sundisk_table_state(t.h, 99, 3, 0, 2451545.0, out.data(), nullptr, 64),
            SUNDISK_UNKNOWN_BODY);
  EXPECT_EQ(sundisk_table_open("/nonexistent/x.405", nullptr, 64), nullptr);
  // Opening messages are cut alike.
  char small[8];
  EXPECT_EQ(sundisk_table_open("/nonexistent/x.405", small, sizeof small), nullptr);
  // Seven characters and the NUL fill the eight bytes.
  EXPECT_STREQ(small, "** Erro");
  // Success clears what the buffer held.
  char message[16] = "stale";
  EXPECT_EQ(sundisk_table_state(t.h, 3, 11, 0, 2451545.0, out.data(), message, sizeof message), 0);
  EXPECT_STREQ(message, "");
}

TEST_F(reader_api_test, a_null_handle_is_refused) {
  double first = -1, last = -1;
  int series = -1;
  // The outputs are set to zero even though the call fails, so a caller who ignores the status
  // does not read old values.
  EXPECT_EQ(sundisk_table_span(nullptr, &first, &last, &series), SUNDISK_NULL_ARGUMENT);
  EXPECT_EQ(first, 0.0);
  EXPECT_EQ(last, 0.0);
  EXPECT_EQ(series, 0);
  sundisk_table_close(nullptr);  // ignored
}

TEST_F(reader_api_test, handles_keep_their_caches_and_the_shared_table_to_themselves) {
  handle a(pleph_default_table()), b(de200_table);
  ASSERT_NE(a.h, nullptr);
  ASSERT_NE(b.h, nullptr);
  // Alone, then interleaved: the same bits, and one read per handle and
  // record however the calls mix.
  const double dates[] = {2451545.0, 2451545.5, 2451546.0};
  vec6 alone[2][3];
  char message[256];
  for (int d = 0; d < 3; ++d) {
    ASSERT_EQ(
        sundisk_table_state(a.h, 10, 3, 0, dates[d], alone[0][d].data(), message, sizeof message),
        0);
    ASSERT_EQ(
        sundisk_table_state(b.h, 10, 3, 0, dates[d], alone[1][d].data(), message, sizeof message),
        0);
  }
  // Taken after the first loop, when the records for these dates have been read.
  const long reads_a = sundisk::ephemeris::record_reads_of(*a.h),
             reads_b = sundisk::ephemeris::record_reads_of(*b.h);
  const long shared_openings = rd::openings(), shared_reads = rd::record_reads();
  // The calls alternate between the two tables. With one cache for both, each call would evict the
  // other's record and the read counts would rise.
  for (int d = 0; d < 3; ++d) {
    vec6 from_a, from_b;
    ASSERT_EQ(sundisk_table_state(a.h, 10, 3, 0, dates[d], from_a.data(), message, sizeof message),
              0);
    ASSERT_EQ(sundisk_table_state(b.h, 10, 3, 0, dates[d], from_b.data(), message, sizeof message),
              0);
    EXPECT_EQ(from_a, alone[0][d]);
    EXPECT_EQ(from_b, alone[1][d]);
  }
  EXPECT_NE(alone[0][0], alone[1][0]);  // two tables, two answers
  EXPECT_EQ(sundisk::ephemeris::record_reads_of(*a.h), reads_a);
  EXPECT_EQ(sundisk::ephemeris::record_reads_of(*b.h), reads_b);
  // Nothing done through handles may show in the historical functions' own counters or open their
  // shared table, which SetUp left closed.
  EXPECT_EQ(rd::openings(), shared_openings);
  EXPECT_EQ(rd::record_reads(), shared_reads);
  EXPECT_EQ(rd::open_header(), nullptr);
}

TEST_F(reader_api_test, a_handle_holds_a_source_for_cxx_callers) {
  handle t(pleph_default_table());
  ASSERT_NE(t.h, nullptr);
  // A reference into the handle, usable only while the handle is open.
  sundisk::ephemeris::source &core = sundisk::ephemeris::core_of(*t.h);
  EXPECT_EQ(core.first_jd(), first_jd);
  EXPECT_EQ(core.last_jd(), last_jd);
  EXPECT_EQ(core.series_number(), 405);
  EXPECT_EQ(core.path(), pleph_default_table());
  // A handle opened from a file has a table behind the common interface; the cast reaches what
  // only a table can answer, such as whether it holds librations.
  const auto *table = dynamic_cast<const sundisk::ephemeris::table *>(&core);
  ASSERT_NE(table, nullptr);
  EXPECT_TRUE(table->holds(sundisk::ephemeris::series::librations));
  double a[6], b[6];
  std::string message = "stale";
  ASSERT_EQ(core.state(3, 11, false, 2451545.0, a, message), SUNDISK_OK) << message;
  // Here the core differs from the C function, which empties the caller's buffer on success.
  EXPECT_EQ(message, "stale");  // a message is written only on failure
  char text[64];
  ASSERT_EQ(sundisk_table_state(t.h, 3, 11, 0, 2451545.0, b, text, sizeof text), 0);
  EXPECT_EQ(std::memcmp(a, b, sizeof a), 0);
  // The core's message is a value: no newline at its end.
  EXPECT_EQ(core.state(3, 11, false, 1e9, a, message), SUNDISK_OUTSIDE_TABLE);
  EXPECT_EQ(message,
            "Requested JED not within ephemeris limits:\n"
            "1000000000.000000 < 2436912.500000 || > 2473488.500000");
  // The array held a good state from the call before, so the zeros were written by the failure.
  for (double v : a) EXPECT_EQ(v, 0.0);
}

// The states a handle gives at a few dates, bodies and centres that every
// source holds.
std::array<vec6, 3> states_of(sundisk_table *h) {
  // Asks only for the Earth from the Sun, a pair that builtin has too, at dates inside the spans
  // of both sources. The result is compared exactly by the tests that use it.
  std::array<vec6, 3> out{};
  const double dates[] = {2451545.0, 2460409.26, 2440000.5};
  for (int d = 0; d < 3; ++d) {
    char message[256];
    EXPECT_EQ(sundisk_table_state(h, 3, 11, 1, dates[d], out[d].data(), message, sizeof message), 0)
        << message;
  }
  return out;
}

TEST_F(reader_api_test, a_duplicate_reads_the_same_open_file_with_a_cache_of_its_own) {
  // A copy of the table under a path of its own, replaced and then removed
  // once the handles are made: the duplicate must not read the path again.
  const fs::path dir = fs::temp_directory_path() / ("sundisk_dup_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  const fs::path path = dir / "table.405";
  // A private copy, because the test replaces and deletes it; the shared table must stay as it is
  // for the other tests.
  fs::copy_file(pleph_default_table(), path, fs::copy_options::overwrite_existing);
  struct Case {
    std::string path;
    int series;
  };
  const Case cases[] = {{path.string(), 405}, {"builtin", 0}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.path);
    handle first(c.path);
    ASSERT_NE(first.h, nullptr) << first.message;
    // Taken before the file is disturbed, as the standard for each later comparison.
    const auto expected = states_of(first.h);
    // The address serves only as a value that is not null and not a table; nothing reads through
    // it.
    sundisk_table *copy = reinterpret_cast<sundisk_table *>(&first);  // overwritten first
    char message[256] = "untouched";
    ASSERT_EQ(sundisk_table_duplicate(first.h, &copy, message, sizeof message), SUNDISK_OK);
    EXPECT_STREQ(message, "");
    ASSERT_NE(copy, nullptr);
    ASSERT_NE(copy, first.h);
    if (c.series != 0) {
      // Another table now lies at the path (renamed over it, as tools
      // replace files), then none.
      fs::copy_file(de200_table, dir / "other.200", fs::copy_options::overwrite_existing);
      // Renaming changes what the path names and leaves the open file as it was. Copying straight
      // onto the path could instead rewrite the very bytes the handles are reading.
      fs::rename(dir / "other.200", path);
      fs::remove(path);
      // Must come before the first state is asked of the duplicate, since that reads a record and
      // raises the count.
      EXPECT_EQ(sundisk::ephemeris::record_reads_of(*copy), 0);  // a cache of its own, empty
    }
    double first_jd_ = -1, last_jd_ = -1;
    int series = -1;
    EXPECT_EQ(sundisk_table_span(copy, &first_jd_, &last_jd_, &series), SUNDISK_OK);
    EXPECT_EQ(series, c.series);
    // The duplicate goes on reporting the path of its original, even though no file is left there.
    EXPECT_EQ(sundisk::ephemeris::core_of(*copy).path(), c.path);
    EXPECT_EQ(states_of(copy), expected);  // to the bit
    // Either may be closed first: the other goes on.
    sundisk_table_close(first.h);
    // The owner would otherwise close the same handle again at the end of the loop body.
    first.h = nullptr;
    EXPECT_EQ(states_of(copy), expected);
    sundisk_table *again = nullptr;
    // A duplicate can itself be duplicated after the first handle is gone, and the message may be
    // left out.
    ASSERT_EQ(sundisk_table_duplicate(copy, &again, nullptr, 0), SUNDISK_OK);
    sundisk_table_close(copy);
    EXPECT_EQ(states_of(again), expected);
    sundisk_table_close(again);
  }
  fs::remove_all(dir);
}

TEST_F(reader_api_test, a_duplicate_that_cannot_be_made_says_why) {
  handle t(pleph_default_table());
  ASSERT_NE(t.h, nullptr);
  // Not null to begin with, so a failure has to clear it.
  sundisk_table *copy = t.h;
  char message[512];
  // Null arguments, each output set first.
  EXPECT_EQ(sundisk_table_duplicate(nullptr, &copy, message, sizeof message),
            SUNDISK_NULL_ARGUMENT);
  EXPECT_EQ(copy, nullptr);
  EXPECT_STREQ(message, "** Error: Null table handle");
  EXPECT_EQ(sundisk_table_duplicate(t.h, nullptr, message, sizeof message), SUNDISK_NULL_ARGUMENT);
  EXPECT_STREQ(message, "** Error: Null table output");
  // The status can also be recovered from the text alone, and must be the one the call returned.
  EXPECT_EQ(status_of_message(message), SUNDISK_NULL_ARGUMENT);

  // No descriptor left: the lowest free one becomes the limit.
  rlimit saved{};
  ASSERT_EQ(::getrlimit(RLIMIT_NOFILE, &saved), 0);
  // dup takes the lowest free descriptor, which is closed again at once. The limit is one more
  // than the highest number allowed: if 0 to 4 are in use, dup gives 5, and a limit of 5 leaves no
  // room for another.
  const int lowest_free = ::dup(0);
  ASSERT_GE(lowest_free, 0);
  ::close(lowest_free);
  // Only the soft limit is lowered. The hard one stays, so the process may raise the soft limit
  // again without privileges.
  rlimit tight = saved;
  tight.rlim_cur = static_cast<rlim_t>(lowest_free);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &tight), 0);
  copy = t.h;
  // The status is stored and the limit restored before anything is checked; a fatal check in
  // between would leave the rest of the program without descriptors.
  const int status = sundisk_table_duplicate(t.h, &copy, message, sizeof message);
  ASSERT_EQ(::setrlimit(RLIMIT_NOFILE, &saved), 0);
  EXPECT_EQ(status, SUNDISK_TABLE_UNREADABLE);
  EXPECT_EQ(copy, nullptr);
  // The reason in brackets is the system's own text for EMFILE, taken from strerror because its
  // wording depends on the platform.
  EXPECT_EQ(std::string(message), std::string("** Error: Unable to duplicate the open table (") +
                                      std::strerror(EMFILE) + ") in file\n  " +
                                      pleph_default_table());
  EXPECT_EQ(status_of_message(message), status);
  // Cut to the buffer, NUL-terminated.
  char small[12];
  ::setrlimit(RLIMIT_NOFILE, &tight);
  const int cut = sundisk_table_duplicate(t.h, &copy, small, sizeof small);
  ::setrlimit(RLIMIT_NOFILE, &saved);
  EXPECT_EQ(cut, SUNDISK_TABLE_UNREADABLE);
  // Eleven characters and the NUL, from a buffer of twelve.
  EXPECT_STREQ(small, "** Error: U");
  // The original is untouched.
  vec6 s;
  // Two failed duplications must leave the source handle's open file fit to answer.
  EXPECT_EQ(sundisk_table_state(t.h, 3, 11, 0, 2451545.0, s.data(), message, sizeof message), 0);
}

}  // namespace
