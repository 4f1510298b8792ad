// Instants as numbers: POSIX time, UTC days, Julian dates on every scale, a
// zone's clock as fields and as ISO 8601.
//
// The expected values of the tables were computed once, outside this
// library, and pasted: POSIX and civil times with Python 3's datetime,
// zoneinfo and decimal (exact halves to even); TAI - UTC, quasi Julian
// dates and TAI with pyerfa 2.0 (erfa.dat, erfa.utctai); Julian dates of
// every scale and leap-second texts with astropy 5.2.  Before 1972 the
// library's own table of whole-second steps holds (its epoch times are
// pinned in time_scales_test); such rows say so.  The sweeps check the
// functions against each other, against the reader of texts and against
// the C library's timegm/gmtime_r.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <ctime>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include <sundisk/time.h>

namespace {

// This is Julian date 0 on the epoch scale: -2443144.5 days times 86400 s. The failure tests
// expect it in an epoch-time output after an error, yet it is also a real instant, which the civil
// table reads as -4712-01-01 12:00. The status, not the value, therefore tells whether a call
// failed.
constexpr double sentinel = -211087684800.0;
// The Julian date, on TAI, of epoch time 0, that is 1977-01-01 00:00:00 TAI. A TAI date becomes an
// epoch time as (jd - jd_epoch) * 86400, so the UTC midnight of that day, 16 s behind TAI, is t =
// 16.
constexpr double jd_epoch = 2443144.5;
// The sweeps start here because from 1972 on UTC differs from TAI by whole seconds, beginning with
// 10.
constexpr long long first_day_1972 = 730;     // 1972-01-01, days since 1970
// The exclusive end of the sweeps: the last day tested is 22279, 2030-12-31, which makes 22280 -
// 730 = 21550 days.
constexpr long long first_day_2031 = 22280;   // 2031-01-01

// Stricter than ==: it tells 0.0 from -0.0 and takes two NaNs of the same pattern as equal. It is
// used where two routes to an instant must round identically, not just come close.
bool same_bits(double a, double b) { return std::memcmp(&a, &b, sizeof a) == 0; }

// The text reader serves as the reference for the numeric functions. A failed reading is recorded
// with EXPECT, since ASSERT cannot be used in a function that returns a value. The caller then
// goes on with whatever is in t, so a second failure may follow from the first.
double parsed(const std::string &text) {
  double t = 0;
  EXPECT_EQ(SUNDISK_OK, sundisk_parse_time(text.c_str(), &t)) << text;
  return t;
}

// Formats through a 64-byte buffer, ample for the texts of these tests: the longest dates have a
// signed six-digit year, at most nine decimals and an offset. A bad status is recorded here and
// the text is returned anyway, so the caller's comparison still runs.
std::string iso(double t, const char *zone, int digits) {
  char out[64];
  const int status = sundisk_format_iso(t, zone, digits, out, sizeof out);
  EXPECT_EQ(SUNDISK_OK, status) << t << " " << zone;
  return out;
}

// The UTC text of POSIX seconds, through the C library's gmtime_r, with
// the fraction's every decimal (a double's fraction is a finite decimal):
// the text names exactly the instant of the double.
std::string posix_text(double unix_s) {
  // Rounding down, not toward zero, keeps the fraction in [0, 1) for times before 1970 as well:
  // -0.25 splits into -1 and 0.75, which prints as 23:59:59.75 of the day before.
  const double whole = std::floor(unix_s);
  const auto seconds = static_cast<std::time_t>(whole);
  std::tm tm{};
  gmtime_r(&seconds, &tm);
  char fraction[64] = "";
  // Forty decimals are more than the sweep needs. From 63072000 on, the last bit of a POSIX double
  // is 2^-27 s or coarser, and a multiple of 2^-27 ends within 27 decimals. The subtraction is
  // exact, so no rounding enters the text.
  if (unix_s != whole) std::snprintf(fraction, sizeof fraction, "%.40f", unix_s - whole);
  char text[128];
  // The fraction was printed with a leading zero, as in 0.25, so fraction + 1 skips that digit and
  // appends ".25" straight after the seconds. A whole second gets no decimal point.
  std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%02d%sZ", tm.tm_year + 1900,
                tm.tm_mon + 1, tm.tm_mday, tm.tm_hour, tm.tm_min, tm.tm_sec,
                unix_s != whole ? fraction + 1 : "");
  return text;
}

// The days (since 1970) that end with an inserted second, 1972 on; the
// leap days of erfa.dat.
std::vector<long long> leap_days() {
  // Each row is year, month, day. The 27 rows must stay in time order, because the test of
  // inserted seconds counts TAI - UTC upwards by one per row.
  const int dates[][3] = {{1972, 6, 30},  {1972, 12, 31}, {1973, 12, 31}, {1974, 12, 31},
                          {1975, 12, 31}, {1976, 12, 31}, {1977, 12, 31}, {1978, 12, 31},
                          {1979, 12, 31}, {1981, 6, 30},  {1982, 6, 30},  {1983, 6, 30},
                          {1985, 6, 30},  {1987, 12, 31}, {1989, 12, 31}, {1990, 12, 31},
                          {1992, 6, 30},  {1993, 6, 30},  {1994, 6, 30},  {1995, 12, 31},
                          {1997, 6, 30},  {1998, 12, 31}, {2005, 12, 31}, {2008, 12, 31},
                          {2012, 6, 30},  {2015, 6, 30},  {2016, 12, 31}};
  std::vector<long long> days;
  for (const auto &d : dates) {
    std::tm tm{};
    // The tm structure counts years from 1900 and months from 0, hence the two shifts.
    tm.tm_year = d[0] - 1900;
    tm.tm_mon = d[1] - 1;
    tm.tm_mday = d[2];
    // timegm gives the midnight that starts the day, so the division leaves no remainder:
    // 1972-06-30 is 78710400 s, day 911. The number names the day that ends with the inserted
    // second, not the day after it.
    days.push_back(static_cast<long long>(timegm(&tm)) / 86400);
  }
  return days;
}

// ---- POSIX time ---------------------------------------------------------------

TEST(time_numeric_test, unix_times_of_known_instants) {
  // The pairs obey t = unix_s - 220924800 + (TAI - UTC), where 220924800 is the POSIX time of
  // 1977-01-01. For 2017-01-01 that is 1483228800 - 220924800 + 37 = 1262304037. The values are
  // held exactly by doubles, so the comparisons below allow no tolerance.
  const struct {
    double unix_s, t;
    const char *note;
  } cases[] = {
      {63072000.0, -157852790, "1972-01-01T00:00:00Z, TAI-UTC 10 s"},
      {78796799.0, -142127991, "1972-06-30T23:59:59Z, the second before the first inserted one"},
      {78796800.0, -142127989, "1972-07-01T00:00:00Z, 11 s"},
      {946684800.0, 725760032, "2000-01-01T00:00:00Z"},
      {1483228799.5, 1262304035.5, "2016-12-31T23:59:59.5Z: POSIX repeats it for 23:59:60.5"},
      {1483228800.0, 1262304037, "2017-01-01T00:00:00Z, 37 s"},
      {1712600225.0, 1491675462, "2024-04-08T18:17:05Z"},
      {1712600225.25, 1491675462.25, "2024-04-08T18:17:05.25Z"},
      {1900000000.125, 1679075237.125, "2030-03-17T17:46:40.125Z"},
      // The library's table: 8 whole steps by 1970 (ERFA: 8.000082 s).
      {0.0, -220924792, "1970-01-01T00:00:00Z, 8 s of the library's table"},
      {-1e9, -1220924800, "1938-04-24T22:13:20Z, before the first step"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    double t = 0, back = 0;
    EXPECT_EQ(SUNDISK_OK, sundisk_time_from_unix(c.unix_s, &t));
    EXPECT_EQ(c.t, t);
    // The way back starts from the table's t, not from the result just computed, so that two
    // errors that cancel each other cannot pass.
    EXPECT_EQ(SUNDISK_OK, sundisk_time_to_unix(c.t, &back));
    EXPECT_EQ(c.unix_s, back);
  }
  // The inserted second itself folds onto the second before it.
  double back = 0;
  // This instant has no row in the table because it does not survive the round trip: 1483228799.5
  // converts to 1262304035.5, one second earlier. POSIX time gives both instants the same number.
  EXPECT_EQ(SUNDISK_OK, sundisk_time_to_unix(1262304036.5, &back));
  EXPECT_EQ(1483228799.5, back);
}

// Every UTC day of 1972..2030 at several seconds: POSIX seconds, the day
// and second, and the text naming the same instant give the same bits.
// The POSIX seconds come back exactly where the epoch time holds them
// (whole seconds and halves, quarters); a decimal fraction within the
// last bit of the epoch time, whose binade may be coarser (in 1972).
TEST(time_numeric_test, unix_time_and_utc_day_read_as_their_text) {
  // The flag says whether the POSIX seconds must come back unchanged. In 1972 a POSIX time near
  // 6.3e7 has a last bit of 2^-27 s, while the epoch time near -1.6e8 has one of 2^-25 s, so the
  // decimals of 1.1 cannot all be kept. Quarters and halves fit in both.
  const struct {
    double second;
    bool exact;
  } seconds[] = {{0.0, true},  {0.5, true},  {1.1, false}, {43200.25, true},
                 {45296.123456789, false}, {86399.75, true}};
  int failures = 0;
  // The failure count stops the sweep at the end of a day once five mismatches are reported, so
  // that a general error does not print many thousands of lines.
  for (long long day = first_day_1972; day < first_day_2031 && failures < 5; ++day) {
    for (const auto &s : seconds) {
      const double unix_s = static_cast<double>(day * 86400) + s.second;
      const std::string text = posix_text(unix_s);
      // The wanted value comes from the text of the rounded double, not of the decimal in the
      // table: adding 1.1 to a large number moves it to the nearest multiple of the last bit, and
      // the three routes must agree on that moved instant.
      const double want = parsed(text);
      double t = 0, from_day = 0, back = 0;
      const int status = sundisk_time_from_unix(unix_s, &t);
      // The second is recovered from unix_s instead of taken from s.second, so that it carries the
      // same rounding as the text. The difference is exact, because the midnight is a whole
      // number. The status is not looked at: after a failure the output holds the sentinel, which
      // cannot match the wanted bits.
      sundisk_time_from_utc_day(day, unix_s - static_cast<double>(day * 86400), &from_day);
      sundisk_time_to_unix(t, &back);
      // The spacing from |t| to the next larger double, which is one unit in the last place. Using
      // the absolute value makes it work alike for times before and after 1977.
      const double ulp = std::nextafter(std::fabs(t), INFINITY) - std::fabs(t);
      // The last condition is a negated comparison, so a NaN in back counts as a failure instead
      // of slipping through.
      if (status != SUNDISK_OK || !same_bits(want, t) || !same_bits(want, from_day) ||
          !(s.exact ? back == unix_s : std::fabs(back - unix_s) <= ulp)) {
        ADD_FAILURE() << text << ": parse " << want << ", unix " << t << ", day " << from_day
                      << ", back " << back;
        ++failures;
      }
    }
  }
}

// ---- Leap seconds ---------------------------------------------------------------

TEST(time_numeric_test, inserted_seconds_as_numbers) {
  // TAI - UTC was 10 s from 1972-01-01 until the first step. Each turn of the loop adds one, so
  // the value carries over from one leap day to the next.
  double steps_before = 10;
  for (long long day : leap_days()) {
    // The POSIX time of the midnight after the inserted second, from which the POSIX value
    // expected below is measured back.
    const double midnight = static_cast<double>((day + 1) * 86400);
    double t = 0;
    // Second 86400.5 of a day lies half way through its inserted second; on 2016-12-31 it is t =
    // 1262304036.5. The assertion ends the test on failure, since what follows is built on t.
    ASSERT_EQ(SUNDISK_OK, sundisk_time_from_utc_day(day, 86400.5, &t));
    char date[16];
    const std::time_t at = static_cast<std::time_t>(day * 86400);
    std::tm tm{};
    gmtime_r(&at, &tm);
    std::strftime(date, sizeof date, "%Y-%m-%d", &tm);
    SCOPED_TRACE(date);
    EXPECT_TRUE(same_bits(parsed(std::string(date) + "T23:59:60.5Z"), t));
    // The two lines ask for the same clock under different names, "UTC" and lower-case "z", and
    // both must end in Z and show second 60 instead of rolling over to the next day.
    EXPECT_EQ(std::string(date) + "T23:59:60.5Z", iso(t, "UTC", 1));
    EXPECT_EQ(std::string(date) + "T23:59:60.500Z", iso(t, "z", 3));

    double unix_s = 0, offset = 0;
    EXPECT_EQ(SUNDISK_OK, sundisk_time_to_unix(t, &unix_s));
    EXPECT_EQ(midnight - 0.5, unix_s) << "POSIX shows 23:59:59.5";
    EXPECT_EQ(SUNDISK_OK, sundisk_tai_minus_utc(t, &offset));
    EXPECT_EQ(steps_before, offset) << "the count before the step";
    // Half a second after t is exactly the next midnight. The new count belongs to that midnight
    // already, so the step is placed at the end of the inserted second, not at its start.
    EXPECT_EQ(SUNDISK_OK, sundisk_tai_minus_utc(t + 0.5, &offset));
    EXPECT_EQ(steps_before + 1, offset) << "the step at the next midnight";
    steps_before += 1;

    sundisk_civil c{};
    EXPECT_EQ(SUNDISK_OK, sundisk_time_civil(t, "UTC", &c));
    EXPECT_EQ(23, c.hour);
    EXPECT_EQ(59, c.minute);
    EXPECT_EQ(60.5, c.second);
    double back = 0;
    // The fields go back in with second 60.5, which the reader accepts here because this minute
    // really has 61 seconds. The failure test has the counterpart: 23:59:60 on an ordinary day is
    // not a date.
    EXPECT_EQ(SUNDISK_OK, sundisk_time_from_civil(&c, "UTC", &back));
    EXPECT_TRUE(same_bits(t, back));

    // The day has 86401 s; a second of 86401 is the next day's.
    double next = 0;
    EXPECT_EQ(SUNDISK_OK, sundisk_time_from_utc_day(day + 1, 0.0, &next));
    EXPECT_EQ(t + 0.5, next);
    // The output still holds the valid midnight from the call before, so finding the sentinel
    // afterwards proves that the failing call overwrote it.
    EXPECT_EQ(SUNDISK_BAD_TIME, sundisk_time_from_utc_day(day, 86401.0, &next));
    EXPECT_EQ(sentinel, next);
  }
  // Ten plus the 27 steps. Together with the two offset checks in the loop this ties the list of
  // dates to the library's count.
  EXPECT_EQ(37, steps_before);
}

// ---- Julian dates ---------------------------------------------------------------

// Quasi Julian dates of UTC and their TAI dates as eraUtctai gives them:
// the 0h, 12h and the inserted second of every leap day, then others.
TEST(time_numeric_test, utc_julian_dates_as_erfa_reads_them) {
  // A quasi Julian date divides a leap day by its 86401 s. On 1972-06-30 (41498) the fraction .5
  // is thus second 43200.5; with 10 s added, 43210.5 / 86400 gives the TAI fraction 0.50012152778.
  // The fraction .99999421303 is 86400.5 / 86401, half way through the inserted second, and its
  // TAI date falls on the following day.
  const struct {
    double utc1, utc2, tai1, tai2;
  } cases[] = {
      {2400000.5, 41498.0, 2400000.5, 41498.00011574074},
      {2400000.5, 41498.5, 2400000.5, 41498.50012152778},
      {2400000.5, 41498.99999421303, 2400000.5, 41499.00012152778},
      {2400000.5, 41682.0, 2400000.5, 41682.000127314815},
      {2400000.5, 41682.5, 2400000.5, 41682.50013310185},
      {2400000.5, 41682.99999421303, 2400000.5, 41683.00013310185},
      {2400000.5, 42047.0, 2400000.5, 42047.00013888889},
      {2400000.5, 42047.5, 2400000.5, 42047.50014467593},
      {2400000.5, 42047.99999421303, 2400000.5, 42048.00014467593},
      {2400000.5, 42412.0, 2400000.5, 42412.00015046296},
      {2400000.5, 42412.5, 2400000.5, 42412.50015625},
      {2400000.5, 42412.99999421303, 2400000.5, 42413.000156250004},
      {2400000.5, 42777.0, 2400000.5, 42777.00016203704},
      {2400000.5, 42777.5, 2400000.5, 42777.50016782407},
      {2400000.5, 42777.99999421303, 2400000.5, 42778.00016782407},
      {2400000.5, 43143.0, 2400000.5, 43143.00017361111},
      {2400000.5, 43143.5, 2400000.5, 43143.50017939815},
      {2400000.5, 43143.99999421303, 2400000.5, 43144.00017939815},
      {2400000.5, 43508.0, 2400000.5, 43508.000185185185},
      {2400000.5, 43508.5, 2400000.5, 43508.50019097222},
      {2400000.5, 43508.99999421303, 2400000.5, 43509.00019097222},
      {2400000.5, 43873.0, 2400000.5, 43873.00019675926},
      {2400000.5, 43873.5, 2400000.5, 43873.500202546296},
      {2400000.5, 43873.99999421303, 2400000.5, 43874.000202546296},
      {2400000.5, 44238.0, 2400000.5, 44238.00020833333},
      {2400000.5, 44238.5, 2400000.5, 44238.50021412037},
      {2400000.5, 44238.99999421303, 2400000.5, 44239.00021412037},
      {2400000.5, 44785.0, 2400000.5, 44785.00021990741},
      {2400000.5, 44785.5, 2400000.5, 44785.50022569444},
      {2400000.5, 44785.99999421303, 2400000.5, 44786.00022569444},
      {2400000.5, 45150.0, 2400000.5, 45150.000231481485},
      {2400000.5, 45150.5, 2400000.5, 45150.50023726852},
      {2400000.5, 45150.99999421303, 2400000.5, 45151.00023726852},
      {2400000.5, 45515.0, 2400000.5, 45515.000243055554},
      {2400000.5, 45515.5, 2400000.5, 45515.500248842596},
      {2400000.5, 45515.99999421303, 2400000.5, 45516.000248842596},
      {2400000.5, 46246.0, 2400000.5, 46246.00025462963},
      {2400000.5, 46246.5, 2400000.5, 46246.500260416666},
      {2400000.5, 46246.99999421303, 2400000.5, 46247.000260416666},
      {2400000.5, 47160.0, 2400000.5, 47160.0002662037},
      {2400000.5, 47160.5, 2400000.5, 47160.50027199074},
      {2400000.5, 47160.99999421303, 2400000.5, 47161.00027199074},
      {2400000.5, 47891.0, 2400000.5, 47891.00027777778},
      {2400000.5, 47891.5, 2400000.5, 47891.50028356481},
      {2400000.5, 47891.99999421303, 2400000.5, 47892.00028356481},
      {2400000.5, 48256.0, 2400000.5, 48256.000289351854},
      {2400000.5, 48256.5, 2400000.5, 48256.50029513889},
      {2400000.5, 48256.99999421303, 2400000.5, 48257.00029513889},
      {2400000.5, 48803.0, 2400000.5, 48803.00030092592},
      {2400000.5, 48803.5, 2400000.5, 48803.500306712966},
      {2400000.5, 48803.99999421303, 2400000.5, 48804.000306712966},
      {2400000.5, 49168.0, 2400000.5, 49168.0003125},
      {2400000.5, 49168.5, 2400000.5, 49168.500318287035},
      {2400000.5, 49168.99999421303, 2400000.5, 49169.000318287035},
      {2400000.5, 49533.0, 2400000.5, 49533.00032407408},
      {2400000.5, 49533.5, 2400000.5, 49533.50032986111},
      {2400000.5, 49533.99999421303, 2400000.5, 49534.00032986111},
      {2400000.5, 50082.0, 2400000.5, 50082.00033564815},
      {2400000.5, 50082.5, 2400000.5, 50082.50034143519},
      {2400000.5, 50082.99999421303, 2400000.5, 50083.00034143519},
      {2400000.5, 50629.0, 2400000.5, 50629.00034722222},
      {2400000.5, 50629.5, 2400000.5, 50629.50035300926},
      {2400000.5, 50629.99999421303, 2400000.5, 50630.00035300926},
      {2400000.5, 51178.0, 2400000.5, 51178.00035879629},
      {2400000.5, 51178.5, 2400000.5, 51178.500364583335},
      {2400000.5, 51178.99999421303, 2400000.5, 51179.000364583335},
      {2400000.5, 53735.0, 2400000.5, 53735.00037037037},
      {2400000.5, 53735.5, 2400000.5, 53735.500376157404},
      {2400000.5, 53735.99999421303, 2400000.5, 53736.00037615741},
      {2400000.5, 54831.0, 2400000.5, 54831.00038194445},
      {2400000.5, 54831.5, 2400000.5, 54831.50038773148},
      {2400000.5, 54831.99999421303, 2400000.5, 54832.00038773148},
      {2400000.5, 56108.0, 2400000.5, 56108.000393518516},
      {2400000.5, 56108.5, 2400000.5, 56108.50039930556},
      {2400000.5, 56108.99999421303, 2400000.5, 56109.00039930556},
      {2400000.5, 57203.0, 2400000.5, 57203.00040509259},
      {2400000.5, 57203.5, 2400000.5, 57203.50041087963},
      {2400000.5, 57203.99999421303, 2400000.5, 57204.00041087963},
      {2400000.5, 57753.0, 2400000.5, 57753.00041666667},
      {2400000.5, 57753.5, 2400000.5, 57753.500422453704},
      {2400000.5, 57753.99999421303, 2400000.5, 57754.000422453704},
      {2400000.5, 54691.178933738425, 2400000.5, 54691.17931568287},
      {2400000.5, 41731.63991174768, 2400000.5, 41731.640050636575},
      {2400000.5, 47054.46726707176, 2400000.5, 47054.46753327546},
      {2400000.5, 42570.37049913195, 2400000.5, 42570.370661168985},
      {2400000.5, 51419.35491608796, 2400000.5, 51419.35528645833},
      {2400000.5, 54364.790517939815, 2400000.5, 54364.79089988426},
      {2400000.5, 52376.90514322917, 2400000.5, 52376.90551359954},
      {2400000.5, 52639.17735243055, 2400000.5, 52639.17772280092},
      {2400000.5, 54794.652783564816, 2400000.5, 54794.65316550926},
      {2400000.5, 42862.29830150463, 2400000.5, 42862.298475115735},
      {2400000.5, 43918.966961805556, 2400000.5, 43918.96717013889},
      {2400000.5, 52745.91984953704, 2400000.5, 52745.920219907406},
      {2400000.5, 45752.635869502315, 2400000.5, 45752.63612413195},
      {2400000.5, 50802.75273148148, 2400000.5, 50802.75309027777},
      {2400000.5, 43169.51515335648, 2400000.5, 43169.51533854166},
      {2400000.5, 51436.82589409722, 2400000.5, 51436.82626446759},
      {2400000.5, 51617.448379629626, 2400000.5, 51617.448749999996},
      {2400000.5, 48541.33881221065, 2400000.5, 48541.33911313657},
      {2400000.5, 43785.277897858796, 2400000.5, 43785.27809461806},
      {2400000.5, 43611.22633246528, 2400000.5, 43611.22652922454},
      {2400000.5, 54721.52581597222, 2400000.5, 54721.52619791667},
      {2400000.5, 42755.43091145833, 2400000.5, 42755.43107349537},
      {2400000.5, 45568.66317997685, 2400000.5, 45568.66343460648},
      {2400000.5, 54352.01283998843, 2400000.5, 54352.01322193287},
  };
  // ERFA's fractions of a day near 5e4 resolve 7e-12 d, 0.6 us.
  constexpr double tolerance_s = 2e-6;
  for (const auto &c : cases) {
    SCOPED_TRACE(testing::Message() << c.utc1 << " + " << c.utc2);
    // The large parts are subtracted first: 2400000.5 - 2443144.5 is exactly -43144, and the
    // fraction then joins a number of a few thousand days. Adding tai1 and tai2 first would leave
    // a last bit of about 40 us, far above the tolerance.
    const double tai = ((c.tai1 - jd_epoch) + c.tai2) * 86400.0;
    double t = 0;
    ASSERT_EQ(SUNDISK_OK, sundisk_time_from_jd(c.utc1, c.utc2, SUNDISK_UTC, &t));
    EXPECT_NEAR(tai, t, tolerance_s);
    double jd1 = 0, jd2 = 0;
    ASSERT_EQ(SUNDISK_OK, sundisk_time_to_jd(tai, SUNDISK_UTC, &jd1, &jd2));
    // The two parts are compared separately before they are summed, for the same reason. It also
    // makes the check independent of the split: the library returns a midnight and a fraction,
    // where the table has 2400000.5 and the whole remainder.
    EXPECT_NEAR(0.0, ((jd1 - c.utc1) + (jd2 - c.utc2)) * 86400.0, tolerance_s);
    // The split of the result is pinned as well: jd1 is a midnight, so it ends in .5, and jd2 is
    // the elapsed part of that day, below 1 even within an inserted second.
    EXPECT_EQ(0.5, jd1 - std::floor(jd1));
    EXPECT_TRUE(jd2 >= 0.0 && jd2 < 1.0);
  }
}

// Converts the same instants to and from a Julian date on five scales. Each row ties the UTC text,
// the epoch time and the five dates together, so an error shows which scale is off.
TEST(time_numeric_test, julian_dates_on_every_scale) {
  struct jd {
    double jd1, jd2;
  };
  // The scales differ by fixed amounts that can be read off a row. In the first, TT - TAI is
  // 0.0003725 d = 32.184 s and TAI - GPS is 0.00021990741 d = 19 s, while TDB is 1.6 ms ahead of
  // TT. Noon of 2016-12-31 has a UTC part of -5.787e-6, not 0, because 43200 s is just short of
  // half of 86401 s.
  const struct {
    const char *utc;
    double t;
    jd utc_jd, tai, tt, tdb, gps;
  } cases[] = {
      {"2024-04-08T18:17:05Z", 1491675462.0, {2460409.0, 0.26186342592592593},
       {2460409.0, 0.2622916666666667}, {2460409.0, 0.2626641666666667},
       {2460409.0, 0.2626641856145171}, {2460409.0, 0.2620717592592593}},
      {"2016-12-31T12:00:00Z", 1262260836.0, {2457754.0, -5.786970058208052e-06},
       {2457754.0, 0.0004166666666666208}, {2457754.0, 0.0007891666666666208},
       {2457754.0, 0.000789165924323454}, {2457754.0, 0.00019675925925921337}},
      {"2016-12-31T23:59:60.5Z", 1262304036.5, {2457754.0, 0.49999421302994174},
       {2457755.0, -0.49957754629629636}, {2457755.0, -0.49920504629629636},
       {2457755.0, -0.499205046869176}, {2457755.0, -0.49979745370370376}},
      {"2000-01-01T12:00:00Z", 725803232.0, {2451545.0, 0.0}, {2451545.0, 0.00037037037037035425},
       {2451545.0, 0.0007428703703703543}, {2451545.0, 0.0007428692212302457},
       {2451545.0, 0.00015046296296294685}},
      {"1972-01-01T00:00:00Z", -157852790.0, {2441318.0, -0.5}, {2441318.0, -0.4998842592592593},
       {2441318.0, -0.4995117592592593}, {2441318.0, -0.49951176021197313},
       {2441318.0, -0.5001041666666667}},
      {"2030-06-15T06:30:00.25Z", 1686810637.25, {2462668.0, -0.22916377314814818},
       {2462668.0, -0.22873553240740746}, {2462668.0, -0.22836303240740746},
       {2462668.0, -0.22836302614454462}, {2462668.0, -0.22895543981481487}},
      {"1977-01-01T00:00:00Z", 16.0, {2443144.0, 0.5}, {2443145.0, -0.4998148148148148},
       {2443145.0, -0.4994423148148148}, {2443145.0, -0.4994423155728952},
       {2443145.0, -0.5000347222222222}},
      {"1985-06-30T23:59:60Z", 268099222.0, {2446247.0, 0.4999884260598836},
       {2446248.0, -0.4997453703703705}, {2446248.0, -0.4993728703703705},
       {2446248.0, -0.4993728691142941}, {2446248.0, -0.4999652777777779}},
  };
  // astropy's two doubles hold a date to 1e-11 s; an epoch time near 1.5e9
  // has a last bit of 2.4e-7 s.
  constexpr double to_jd_tolerance_s = 1e-9;
  constexpr double from_jd_tolerance_s = 3e-7;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.utc);
    // Checks the row itself first: if the text does not give this t, the comparisons below would
    // be judged against the wrong instant.
    EXPECT_EQ(c.t, parsed(c.utc));
    const std::pair<int, jd> scales[] = {{SUNDISK_UTC, c.utc_jd},
                                         {SUNDISK_TAI, c.tai},
                                         {SUNDISK_TT, c.tt},
                                         {SUNDISK_TDB, c.tdb},
                                         {SUNDISK_GPS, c.gps}};
    for (const auto &[scale, want] : scales) {
      SCOPED_TRACE(testing::Message() << "scale " << scale);
      double jd1 = 0, jd2 = 0, t = 0;
      ASSERT_EQ(SUNDISK_OK, sundisk_time_to_jd(c.t, scale, &jd1, &jd2));
      // The expected dates have a whole number and a part from -0.5 to 0.5, unlike the library's
      // midnight and part from 0 to 1. The differences of the two parts are therefore added before
      // the comparison.
      EXPECT_NEAR(0.0, ((jd1 - want.jd1) + (jd2 - want.jd2)) * 86400.0, to_jd_tolerance_s);
      ASSERT_EQ(SUNDISK_OK, sundisk_time_from_jd(want.jd1, want.jd2, scale, &t));
      EXPECT_NEAR(c.t, t, from_jd_tolerance_s);
      // Split another way, the same date.
      ASSERT_EQ(SUNDISK_OK, sundisk_time_from_jd(want.jd2 - 0.75, want.jd1 + 0.75, scale, &t));
      // The parts were swapped and 0.75 d moved between them: 2460409.0 and 0.2619 became about
      // -0.4881 and 2460409.75. The larger part may thus come second, and neither part need lie on
      // a day boundary.
      EXPECT_NEAR(c.t, t, from_jd_tolerance_s);
    }
  }
}

// Every UTC day of 1972..2030 at several seconds, on every scale (TDB,
// whose terms cost some microseconds, every 8th day): to a Julian date and
// back within the last bit of the epoch time.
TEST(time_numeric_test, julian_dates_round_trip) {
  // Midnight, a quarter past noon's second and the last quarter of the day. The fractions are
  // binary, so t holds them exactly and the sweep measures the conversions, not the rounding of
  // its input.
  const double seconds[] = {0.0, 0.5, 43200.25, 86399.75};
  int failures = 0;
  double worst = 0;
  for (long long day = first_day_1972; day < first_day_2031 && failures < 5; ++day) {
    for (double s : seconds) {
      double t = 0;
      sundisk_time_from_utc_day(day, s, &t);
      // The loop relies on the scale constants being consecutive integers that run up to
      // SUNDISK_GPS. A scale numbered above that would not be swept.
      for (int scale = SUNDISK_UTC; scale <= SUNDISK_GPS; ++scale) {
        if (scale == SUNDISK_TDB && day % 8 != 0) continue;
        double jd1 = 0, jd2 = 0, back = 0;
        const int to = sundisk_time_to_jd(t, scale, &jd1, &jd2);
        const int from = sundisk_time_from_jd(jd1, jd2, scale, &back);
        const double ulp = std::nextafter(std::fabs(t), INFINITY) - std::fabs(t);
        // Keeps the largest error in units of the last bit. If back is a NaN, std::max keeps the
        // earlier value, so the record does not show it; the negated comparison below is what
        // reports that case.
        worst = std::max(worst, std::fabs(back - t) / ulp);
        // Accuracy is one condition, the form of the split the other: jd1 must be a midnight and
        // jd2 lie in [0, 1), also just before the end of a leap day.
        if (to != SUNDISK_OK || from != SUNDISK_OK || !(std::fabs(back - t) <= ulp) ||
            !(jd2 >= 0 && jd2 < 1) || jd1 - std::floor(jd1) != 0.5) {
          ADD_FAILURE() << t << " scale " << scale << ": " << jd1 << " + " << jd2 << " -> "
                        << back;
          ++failures;
        }
      }
    }
  }
  // The figure goes into gtest's report file and decides nothing; it shows how near the sweep
  // comes to its limit of 1.
  RecordProperty("worst_in_last_bits", std::to_string(worst));
}

// ---- Civil fields ---------------------------------------------------------------

TEST(time_numeric_test, civil_fields_of_known_instants) {
  // The last field is the offset in seconds east of UTC. It is what tells the two passes of 02:30
  // apart: t = 1509064237 and 1509067837 are 3600 s apart and differ only in offset 7200 or 3600.
  // The uniform scales have offset 0, and TT shows 36.5 + 32.184 = 68.684 s, that is 1 min 8.684
  // s.
  const struct {
    double t;
    const char *zone;
    sundisk_civil want;
    const char *note;
  } cases[] = {
      {1491675462, "UTC", {2024, 4, 8, 18, 17, 5, 0}, "2024-04-08T18:17:05Z"},
      {1491675462, "Europe/Paris", {2024, 4, 8, 20, 17, 5, 7200}, "summer time"},
      {1484395237.25, "europe/paris", {2024, 1, 15, 13, 0, 0.25, 3600}, "winter time"},
      {1491675462, "America/New_York", {2024, 4, 8, 14, 17, 5, -14400}, "west"},
      {1491675462, "Asia/Kolkata", {2024, 4, 8, 23, 47, 5, 19800}, "half an hour"},
      {1509064237, "Europe/Paris", {2024, 10, 27, 2, 30, 0, 7200}, "02:30, first pass"},
      {1509067837, "Europe/Paris", {2024, 10, 27, 2, 30, 0, 3600}, "02:30, second pass"},
      {1490922037, "Europe/Paris", {2024, 3, 31, 3, 0, 0, 7200}, "summer time begins"},
      {730944031.5, "Australia/Lord_Howe", {2000, 3, 1, 10, 59, 59.5, 39600}, "+11:00"},
      {1491675462, "+0530", {2024, 4, 8, 23, 47, 5, 19800}, "a numeric zone"},
      {1491675462, "PST", {2024, 4, 8, 10, 17, 5, -28800}, "a named zone"},
      {1262304036.5, "Europe/Paris", {2017, 1, 1, 0, 59, 60.5, 3600}, "inserted, +01:00"},
      {1262304036.5, "TAI", {2017, 1, 1, 0, 0, 36.5, 0}, "a scale has no leap second"},
      {1262304036.5, "tt", {2017, 1, 1, 0, 1, 8.684, 0}, "TT"},
      {1262304036.5, "GPS", {2017, 1, 1, 0, 0, 17.5, 0}, "GPS"},
      // Julian dates: JD 0 and the last Julian day, 1582.10.04 (JD 2299159.5).
      {sentinel, "TAI", {-4712, 1, 1, 12, 0, 0, 0}, "JD 0"},
      {-12440304000.0, "TAI", {1582, 10, 4, 0, 0, 0, 0}, "the last Julian day"},
      {-12440217600.0, "TAI", {1582, 10, 15, 0, 0, 0, 0}, "the first Gregorian day"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    sundisk_civil got{};
    ASSERT_EQ(SUNDISK_OK, sundisk_time_civil(c.t, c.zone, &got));
    EXPECT_EQ(c.want.year, got.year);
    EXPECT_EQ(c.want.month, got.month);
    EXPECT_EQ(c.want.day, got.day);
    EXPECT_EQ(c.want.hour, got.hour);
    EXPECT_EQ(c.want.minute, got.minute);
    // The seconds need a tolerance because t near 1.26e9 has a last bit of 2.4e-7 s, so a value
    // such as 8.684 cannot come out exactly.
    EXPECT_NEAR(c.want.second, got.second, 1e-6);
    EXPECT_EQ(c.want.offset_s, got.offset_s);
    double back = 0;
    // The fields are passed back just as they were returned, with the offset included. Without the
    // offset the second pass of 02:30 could not return to its own instant.
    EXPECT_EQ(SUNDISK_OK, sundisk_time_from_civil(&got, c.zone, &back));
    EXPECT_TRUE(same_bits(c.t, back)) << back;
    // The pasted fields name the instant too (TT's 8.684 s only nearly).
    EXPECT_EQ(SUNDISK_OK, sundisk_time_from_civil(&c.want, c.zone, &back));
    EXPECT_NEAR(c.t, back, 1e-6);
  }
}

// The fields come back to their instant in every zone, at every second of
// the sweep and through the hours that summer time skips and repeats; in
// a uniform or fixed zone the fields read as the ISO 8601 text of the same
// fields does, bit for bit.
TEST(time_numeric_test, civil_fields_round_trip) {
  // The first letter matters below: names starting with E or A are the regions, and they are left
  // out of the comparison with a text. Such a text carries no offset, so in a repeated hour it
  // could not say which pass is meant. A new zone in this list has to fit that test.
  const char *const zones[] = {"UTC", "Europe/Paris", "America/New_York", "+0530", "TAI", "GPS"};
  std::vector<double> times;
  const double seconds[] = {0.0, 0.5, 43200.25, 86399.75};
  // This gives 21550 days times 4 seconds, 86200 instants, to which the loop after it adds 2 times
  // 192 quarter hours.
  for (long long day = first_day_1972; day < first_day_2031; ++day)
    for (double s : seconds) {
      double t = 0;
      sundisk_time_from_utc_day(day, s, &t);
      times.push_back(t);
    }
  // Every quarter hour of the days summer time began and ended in 2024.
  for (double start : {1490832037.0, 1508976037.0})
    for (int k = 0; k < 4 * 48; ++k) times.push_back(start + 900.0 * k + 0.25);
  int failures = 0;
  for (const char *zone : zones) {
    for (double t : times) {
      sundisk_civil c{};
      double back = 0;
      const int to = sundisk_time_civil(t, zone, &c);
      const int from = sundisk_time_from_civil(&c, zone, &back);
      // The bits must match in all six zones, the regions included; the comparison with a text is
      // an additional demand on the others.
      bool ok = to == SUNDISK_OK && from == SUNDISK_OK && same_bits(t, back);
      if (ok && zone[0] != 'E' && zone[0] != 'A') {
        char text[96];
        // The width of 12 with leading zeros counts two digits, the point and nine decimals, so
        // 5.25 is written 05.250000000, as the text form needs.
        std::snprintf(text, sizeof text, "%04d-%02d-%02dT%02d:%02d:%012.9f_%s", c.year, c.month,
                      c.day, c.hour, c.minute, c.second, zone);
        const double read = parsed(text);
        // %.9f rounds the seconds: the reading lies within that rounding.
        ok = std::fabs(read - t) <= 5e-10 + std::fabs(t) * 2e-16;
      }
      // Mismatches are counted throughout but printed up to the fifth. Unlike in the day sweeps,
      // the loop goes on afterwards.
      if (!ok && ++failures <= 5)
        ADD_FAILURE() << t << " in " << zone << ": " << c.year << "-" << c.month << "-" << c.day
                      << " " << c.hour << ":" << c.minute << ":" << c.second << " "
                      << c.offset_s << " -> " << back;
    }
  }
}

// Compares two readers of the same fields, the numeric one and the text one, without pinning the
// instant itself. This is how the Paris row in the skipped hour, 02:30 on 2024-03-31, is covered:
// whichever instant is chosen, both must choose it.
TEST(time_numeric_test, civil_fields_read_as_the_iso_text_of_them) {
  // Fields that a double of seconds holds exactly read bit for bit as
  // their text does, also in a region and in the inserted second.
  const struct {
    // The offset is 0 in these rows, although Paris is at 7200 in April and "+01" at 3600. The
    // result must still be that of the text, so the zone settles the instant and a field that does
    // not fit it is not applied.
    sundisk_civil fields;
    const char *zone, *text;
  } cases[] = {
      {{2024, 4, 8, 18, 17, 5.25, 0}, "UTC", "2024-04-08T18:17:05.25Z"},
      {{2024, 4, 8, 20, 17, 5.125, 0}, "Europe/Paris", "2024-04-08T20:17:05.125_Europe/Paris"},
      {{2016, 12, 31, 23, 59, 60.5, 0}, "UTC", "2016-12-31T23:59:60.5Z"},
      {{2017, 1, 1, 0, 59, 60.75, 0}, "+01", "2017-01-01T00:59:60.75+01"},
      {{1999, 12, 31, 17, 21, 13.2386, 0}, "TAI", "1999-12-31T17:21:13.2386_TAI"},
      {{2024, 3, 31, 2, 30, 0, 0}, "Europe/Paris", "2024-03-31T02:30:00_Europe/Paris"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    double t = 0;
    EXPECT_EQ(SUNDISK_OK, sundisk_time_from_civil(&c.fields, c.zone, &t));
    EXPECT_TRUE(same_bits(parsed(c.text), t)) << t;
  }
}

// ---- ISO 8601 -------------------------------------------------------------------

TEST(time_numeric_test, iso_texts_of_known_instants) {
  // Halves go to the even digit: 5.5 s prints as 06 and 6.5 s as 06 too, .25 as .2 and .125 as
  // .12. A carry runs through the date, so 59.9995 s at the end of 2023 becomes 2024-01-01, but on
  // a leap day it stops at 23:59:60.000. "UTC", "UT" and "Z" end in Z, whereas "GMT" is written as
  // +00:00.
  const struct {
    double t;
    const char *zone;
    int digits;
    const char *text;
  } cases[] = {
      {1491675462, "UTC", 3, "2024-04-08T18:17:05.000Z"},
      {1491675462, "utc", 0, "2024-04-08T18:17:05Z"},
      {1491675462, "UT", 0, "2024-04-08T18:17:05Z"},
      {1491675462, "Z", 0, "2024-04-08T18:17:05Z"},
      {1491675462, "GMT", 0, "2024-04-08T18:17:05+00:00"},
      {1491675462.25, "UTC", 0, "2024-04-08T18:17:05Z"},
      {1491675462.5, "UTC", 0, "2024-04-08T18:17:06Z"},
      {1491675463.5, "UTC", 0, "2024-04-08T18:17:06Z"},
      {1483142436.99951171875, "UTC", 3, "2024-01-01T00:00:00.000Z"},
      {1491675462.125, "UTC", 9, "2024-04-08T18:17:05.125000000Z"},
      {1491675462.25, "UTC", 1, "2024-04-08T18:17:05.2Z"},
      {1491675462.125, "UTC", 2, "2024-04-08T18:17:05.12Z"},
      {1491675462.25, "Europe/Paris", 3, "2024-04-08T20:17:05.250+02:00"},
      {1484395237, "Europe/Paris", 0, "2024-01-15T13:00:00+01:00"},
      {1491675462, "America/New_York", 3, "2024-04-08T14:17:05.000-04:00"},
      {1491675462, "Asia/Kolkata", 0, "2024-04-08T23:47:05+05:30"},
      {1491675462, "-0930", 0, "2024-04-08T08:47:05-09:30"},
      {-2732356800, "Europe/Paris", 0, "1890-06-01T12:09:21+00:09:21"},
      {1509064237, "Europe/Paris", 0, "2024-10-27T02:30:00+02:00"},
      {1509067837, "Europe/Paris", 0, "2024-10-27T02:30:00+01:00"},
      // Inserted seconds (astropy's texts), on UTC and on a zone's clock.
      {1262304036.5, "UTC", 1, "2016-12-31T23:59:60.5Z"},
      {1262304035.99951171875, "UTC", 3, "2016-12-31T23:59:60.000Z"},
      {1262304036.99951171875, "UTC", 3, "2017-01-01T00:00:00.000Z"},
      {1262304036.5, "Europe/Paris", 3, "2017-01-01T00:59:60.500+01:00"},
      // Scales: no designator, no inserted second.
      {1262304036.5, "TAI", 3, "2017-01-01T00:00:36.500"},
      {1262304036.5, "TT", 3, "2017-01-01T00:01:08.684"},
      {1262304036.5, "gps", 1, "2017-01-01T00:00:17.5"},
      // Proleptic Gregorian dates and expanded years.
      {-12440260800, "UTC", 0, "1582-10-14T12:00:00Z"},
      {-62382960000, "UTC", 3, "0000-03-01T00:00:00.000Z"},
      {-62419680000, "UTC", 3, "-0001-01-01T00:00:00.000Z"},
      {253181376037, "UTC", 0, "+10000-01-01T00:00:00Z"},
      {253181376036.5, "UTC", 0, "+10000-01-01T00:00:00Z"},
      {31494563856036.5, "UTC", 1, "+999999-12-31T23:59:59.5Z"},
      {-31619308521600, "UTC", 0, "-999999-01-01T00:00:00Z"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.text);
    EXPECT_EQ(c.text, iso(c.t, c.zone, c.digits));
    // The exact room fits.
    char out[64];
    // The size counts the terminating NUL, so a text of 20 characters needs 21 bytes.
    const std::size_t needed = std::strlen(c.text) + 1;
    EXPECT_EQ(SUNDISK_OK, sundisk_format_iso(c.t, c.zone, c.digits, out, needed));
    // The buffer is filled with a visible character first, so that the empty string found
    // afterwards must come from the failing call and not from what the buffer held before.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(SUNDISK_BUFFER_TOO_SMALL, sundisk_format_iso(c.t, c.zone, c.digits, out, needed - 1));
    EXPECT_STREQ("", out);
  }
}

// What the program's writers built by cutting up sprint_time's text, kept
// here as it was: the reference that sundisk_format_iso matches bit for
// bit in UTC at 3 digits, wherever the two calendars agree.
std::string writers_iso_utc(double t) {
  // The rest depends on the layout of this text, for example 2024.04.08_18:17:05.000_UTC: dots
  // within the date, one underscore before the time and one before the zone. In it date_end is 10
  // and zone is 23.
  char text[64];
  sundisk_format_time(text, sizeof text, "UTC", 3, t);
  const std::string s = text;
  const auto date_end = s.find('_');
  const auto zone = s.rfind('_');
  // A text without two underscores is not a date in that layout, so it is returned as it stands
  // and shows up in the comparison.
  if (date_end == std::string::npos || zone == date_end) return s;
  // The search starts at the second character, past a possible minus sign, and finds the dot that
  // ends the year.
  const auto year_end = s.find('.', 1);
  std::string year = s.substr(0, year_end);
  const bool negative = year[0] == '-';
  if (negative) year.erase(0, 1);
  if (year.size() < 4) year.insert(0, 4 - year.size(), '0');
  // The sign is taken off before padding, so that zeros go between it and the digits: -44 becomes
  // -0044. Years of more than four digits get a plus, as in +10000, and four-digit years get no
  // sign.
  std::string iso = negative ? "-" + year : year.size() > 4 ? "+" + year : year;
  // Starts at the dot after the year, not behind it, so that this dot becomes the first hyphen of
  // the date.
  for (std::size_t i = year_end; i < date_end; ++i) iso += s[i] == '.' ? '-' : s[i];
  iso += 'T';
  // Copies what lies between the two underscores, in the example the 12 characters 18:17:05.000.
  // Its decimal point stays a point because the replacement above covers the date alone.
  iso.append(s, date_end + 1, zone - date_end - 1);
  iso += 'Z';
  return iso;
}

// Compares texts, not instants: at 3 digits a difference in rounding shows as a different last
// digit, or as another second, day or year after a carry.
TEST(time_numeric_test, iso_utc_as_the_writers_wrote_it) {
  std::vector<double> times;
  // Around every leap step: the inserted second and the roundings at its
  // ends.
  for (long long day : leap_days()) {
    double t = 0;
    sundisk_time_from_utc_day(day + 1, 0.0, &t);
    // The offsets are measured from the midnight after the inserted second, which spans -1 to 0.
    // At -1.0004 the time 59.9996 must round up to 60.000, and at -0.0004 the second 60.9996 must
    // become 00:00:00.000 of the next day. The offsets of 0.0005 lie next to a half, where the
    // bits of the double decide.
    for (double dt : {-2.0, -1.0005, -1.0004, -0.5, -0.0005, -0.0004, 0.0, 0.0004})
      times.push_back(t + dt);
  }
  // A fixed seed makes a failure repeatable with the same standard library; the distributions may
  // yield other values in another one.
  std::mt19937_64 rng(20260408);
  // 1582-10-15 to the year 99999, and the decades around now.
  std::uniform_real_distribution<double> far(-12440217600.0, 3.1e12);
  // These bounds are roughly 1967 to 2040, a span that holds the leap steps. The wider range above
  // starts at the first Gregorian day because before it the two formatters use different
  // calendars: the instant written 1582-10-14 by the ISO form is October 4 in the civil fields.
  std::uniform_real_distribution<double> near(-3e8, 2e9);
  for (int i = 0; i < 20000; ++i) {
    times.push_back(far(rng));
    times.push_back(near(rng));
    times.push_back(std::floor(near(rng)) + 0.9995);  // a half at the third digit: carries
  }
  int failures = 0;
  for (double t : times) {
    const std::string want = writers_iso_utc(t);
    const std::string got = iso(t, "UTC", 3);
    if (got != want && ++failures <= 5) ADD_FAILURE() << t << ": " << got << ", not " << want;
  }
}

// Every text reads back to its instant, rounded to the digits (a scale's
// with its name appended).
TEST(time_numeric_test, iso_texts_read_back) {
  const char *const zones[] = {"UTC", "Europe/Paris", "America/Los_Angeles", "+0530", "EST",
                               "TAI", "TT", "GPS"};
  std::mt19937_64 rng(1712600225);
  std::uniform_real_distribution<double> instants(-4e11, 4e11);  // the years -10700 .. 14600
  int failures = 0;
  for (int i = 0; i < 3000; ++i) {
    const double t = instants(rng);
    for (const char *zone : zones) {
      // Region names are recognised by their slash. They need two exceptions below that the fixed
      // offsets and the scales do not.
      const bool region = std::strchr(zone, '/') != nullptr;
      // Before 1912 Paris kept its mean time, +00:09:21, an offset no
      // reading takes.
      if (region && t < -2.0e9) continue;
      for (int digits = 0; digits <= 9; ++digits) {
        std::string text = iso(t, zone, digits);
        // Picks out TAI, TT and GPS by their first letter. Their texts end without a designator,
        // so the name is appended to tell the reader which clock the fields belong to. A zone
        // added to the list with T or G in front would get the same treatment.
        const bool scale = zone[0] == 'T' || zone[0] == 'G';
        if (scale) text += std::string("_") + zone;
        double back = 0;
        const int status = sundisk_parse_time(text.c_str(), &back);
        // Half a unit of the last printed digit plus the resolution of t. The factor 2.3e-16 is
        // just above 2^-52, so the second term covers one last bit at any size: at t = 4e11 it is
        // 9.2e-5 s, against a last bit of 6.1e-5 s.
        const double rounding = 0.5 * std::pow(10.0, -digits) + std::fabs(t) * 2.3e-16;
        // A region's repeated hour reads as its first pass: that text then
        // names an instant an hour earlier, which prints the same fields.
        const bool repeated = region && std::fabs(std::fabs(back - t) - 3600) <= rounding;
        if ((status != SUNDISK_OK || !(std::fabs(back - t) <= rounding || repeated)) &&
            ++failures <= 5)
          ADD_FAILURE() << t << " in " << zone << ": " << text << " reads " << back;
      }
    }
  }
}

// ---- Failures -------------------------------------------------------------------

TEST(time_numeric_test, failures_set_every_output) {
  // Each table starts its outputs at a value that differs from the one expected after a failure,
  // so the comparison proves that the call wrote them. Epoch times are expected to become the
  // sentinel, and other numbers 0.
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  const struct {
    double unix_s;
    int status;
  } from_unix[] = {{nan, SUNDISK_BAD_TIME}, {inf, SUNDISK_BAD_TIME}, {-inf, SUNDISK_BAD_TIME},
                   {1e16, SUNDISK_BAD_TIME}, {-1e16, SUNDISK_BAD_TIME}};
  for (const auto &c : from_unix) {
    double t = 0;
    EXPECT_EQ(c.status, sundisk_time_from_unix(c.unix_s, &t)) << c.unix_s;
    EXPECT_EQ(sentinel, t);
  }
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_time_from_unix(0.0, nullptr));

  // The POSIX seconds and the offset fall back to 0.0, which is also the valid POSIX time of
  // 1970-01-01; here too the status has to be read first.
  for (double t : {nan, inf, 1e16}) {
    double u = 1, s = 1;
    EXPECT_EQ(SUNDISK_BAD_TIME, sundisk_time_to_unix(t, &u)) << t;
    EXPECT_EQ(0.0, u);
    EXPECT_EQ(SUNDISK_BAD_TIME, sundisk_tai_minus_utc(t, &s)) << t;
    EXPECT_EQ(0.0, s);
  }
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_time_to_unix(0.0, nullptr));
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_tai_minus_utc(0.0, nullptr));

  // Day 19821 has 86400 s and day 17166, a leap day, 86401, so the bound on the second depends on
  // the day. The last two rows are beyond integer seconds: 2^50 * 86400 is about 9.7e19, over the
  // 9.2e18 of a long long, so a product taken in integers before a range check would overflow.
  const struct {
    long long day;
    double second;
    int status;
    const char *note;
  } from_day[] = {
      {19821, 86400.0, SUNDISK_BAD_TIME, "2024-04-08 has no 86400th second"},
      {19821, -0.25, SUNDISK_BAD_TIME, "before the day"},
      {19821, nan, SUNDISK_BAD_TIME, "not a number"},
      {17166, 86401.0, SUNDISK_BAD_TIME, "2016-12-31 ends at 86401"},
      {1LL << 50, 0.0, SUNDISK_BAD_TIME, "beyond the years"},
      {-(1LL << 62), 0.0, SUNDISK_BAD_TIME, "far beyond the years"},
  };
  for (const auto &c : from_day) {
    double t = 0;
    EXPECT_EQ(c.status, sundisk_time_from_utc_day(c.day, c.second, &t)) << c.note;
    EXPECT_EQ(sentinel, t) << c.note;
  }
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_time_from_utc_day(0, 0.0, nullptr));

  // The rows separate two kinds of error: a date that is not finite or too far away is a bad time,
  // a scale number outside the known ones a bad option.
  const struct {
    double jd1, jd2;
    int scale, status;
  } from_jd[] = {{2460409.5, nan, SUNDISK_TT, SUNDISK_BAD_TIME},
                 {inf, 0.0, SUNDISK_TAI, SUNDISK_BAD_TIME},
                 {1e20, 0.0, SUNDISK_UTC, SUNDISK_BAD_TIME},
                 {-1e12, 0.0, SUNDISK_TDB, SUNDISK_BAD_TIME},
                 {2460409.5, 0.0, -1, SUNDISK_BAD_OPTION},
                 {2460409.5, 0.0, 5, SUNDISK_BAD_OPTION}};
  for (const auto &c : from_jd) {
    double t = 0;
    EXPECT_EQ(c.status, sundisk_time_from_jd(c.jd1, c.jd2, c.scale, &t)) << c.jd1 << " " << c.scale;
    EXPECT_EQ(sentinel, t);
  }
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_time_from_jd(2460409.5, 0.0, SUNDISK_TT, nullptr));

  const struct {
    double t;
    int scale, status;
  } to_jd[] = {{nan, SUNDISK_TAI, SUNDISK_BAD_TIME},
               {1e16, SUNDISK_UTC, SUNDISK_BAD_TIME},
               {0.0, 7, SUNDISK_BAD_OPTION}};
  for (const auto &c : to_jd) {
    // Both parts start at 1 so that the zeros below are seen to be written, also when the scale
    // and not the time is at fault.
    double jd1 = 1, jd2 = 1;
    EXPECT_EQ(c.status, sundisk_time_to_jd(c.t, c.scale, &jd1, &jd2)) << c.t;
    EXPECT_EQ(0.0, jd1);
    EXPECT_EQ(0.0, jd2);
  }
  double jd1 = 1;
  // One of the two outputs is missing, yet the one that is present must still be cleared. A caller
  // who overlooks the status then does not read an old value.
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_time_to_jd(0.0, SUNDISK_TAI, &jd1, nullptr));
  EXPECT_EQ(0.0, jd1) << "set before the check";

  const struct {
    double t;
    const char *zone;
    int status;
  } civil[] = {{0.0, "Europe/Pari", SUNDISK_UNKNOWN_ZONE},
               {0.0, "IST", SUNDISK_UNKNOWN_ZONE},
               {nan, "UTC", SUNDISK_BAD_TIME},
               {-inf, "Europe/Paris", SUNDISK_BAD_TIME},
               {0.0, nullptr, SUNDISK_NULL_ARGUMENT}};
  for (const auto &c : civil) {
    // The fields are filled with 1 beforehand, so a failing call must have cleared the structure
    // for the zeros below to appear.
    sundisk_civil out{1, 1, 1, 1, 1, 1.0, 1};
    EXPECT_EQ(c.status, sundisk_time_civil(c.t, c.zone, &out)) << (c.zone ? c.zone : "null");
    EXPECT_EQ(0, out.year);
    EXPECT_EQ(0, out.month);
    EXPECT_EQ(0.0, out.second);
    EXPECT_EQ(0, out.offset_s);
  }
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_time_civil(0.0, "UTC", nullptr));

  // Two codes share the work: fields that name no moment on the calendar or clock are "not a
  // date", while a year beyond the range or seconds that are not a number are a "bad time". Second
  // 60 is accepted solely in the last UTC minute of a leap day, so TAI, 23:58 and ordinary days
  // refuse it.
  const struct {
    sundisk_civil fields;
    const char *zone;
    int status;
    const char *note;
  } from_civil[] = {
      {{2024, 13, 1, 0, 0, 0, 0}, "UTC", SUNDISK_NOT_A_DATE, "month 13"},
      {{2024, 4, 31, 0, 0, 0, 0}, "UTC", SUNDISK_NOT_A_DATE, "April 31"},
      {{2023, 2, 29, 0, 0, 0, 0}, "UTC", SUNDISK_NOT_A_DATE, "2023-02-29"},
      {{1582, 10, 10, 0, 0, 0, 0}, "UTC", SUNDISK_NOT_A_DATE, "a day the reform left out"},
      {{2024, 4, 8, 24, 0, 0, 0}, "UTC", SUNDISK_NOT_A_DATE, "hour 24"},
      {{2024, 4, 8, 12, 60, 0, 0}, "UTC", SUNDISK_NOT_A_DATE, "minute 60"},
      {{2024, 4, 8, 12, 0, -0.5, 0}, "UTC", SUNDISK_NOT_A_DATE, "negative seconds"},
      {{2024, 4, 8, 23, 59, 60, 0}, "UTC", SUNDISK_NOT_A_DATE, "no inserted second"},
      {{2016, 12, 31, 23, 59, 60, 0}, "TAI", SUNDISK_NOT_A_DATE, "no leap second in TAI"},
      {{2016, 12, 31, 23, 58, 60, 0}, "UTC", SUNDISK_NOT_A_DATE, "not the last minute"},
      {{2016, 12, 31, 23, 59, 61, 0}, "UTC", SUNDISK_NOT_A_DATE, "second 61"},
      {{1000000, 1, 1, 0, 0, 0, 0}, "UTC", SUNDISK_BAD_TIME, "the year 1000000"},
      {{2024, 4, 8, 12, 0, nan, 0}, "UTC", SUNDISK_BAD_TIME, "seconds not a number"},
      {{2024, 4, 8, 12, 0, 0, 0}, "Mars/Olympus", SUNDISK_UNKNOWN_ZONE, "an unknown region"},
      {{2024, 4, 8, 12, 0, 0, 0}, nullptr, SUNDISK_NULL_ARGUMENT, "no zone"},
  };
  for (const auto &c : from_civil) {
    double t = 0;
    EXPECT_EQ(c.status, sundisk_time_from_civil(&c.fields, c.zone, &t)) << c.note;
    EXPECT_EQ(sentinel, t) << c.note;
  }
  double t = 0;
  // A missing input structure still leaves the sentinel in the output.
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_time_from_civil(nullptr, "UTC", &t));
  EXPECT_EQ(sentinel, t);

  // The range of years applies to the rounded text: 59.75 s at the end of the year 999999 would
  // print as the year 1000000 with 0 digits and is refused. The row of size 24 is one short
  // because a UTC text with 3 digits has 24 characters and needs 25 bytes.
  const struct {
    double t;
    const char *zone;
    int digits;
    std::size_t size;
    int status;
    const char *note;
  } format[] = {
      {nan, "UTC", 3, 64, SUNDISK_BAD_TIME, "not a number"},
      {inf, "Europe/Paris", 0, 64, SUNDISK_BAD_TIME, "infinite"},
      {31494563856036.75, "UTC", 0, 64, SUNDISK_BAD_TIME, "rounded into the year 1000000"},
      {-31619308608000.0, "UTC", 0, 64, SUNDISK_BAD_TIME, "the Gregorian year -1000000"},
      {0.0, "UTC", -1, 64, SUNDISK_BAD_OPTION, "digits -1"},
      {0.0, "UTC", 10, 64, SUNDISK_BAD_OPTION, "digits 10"},
      {0.0, "Europe/Pari", 3, 64, SUNDISK_UNKNOWN_ZONE, "a misspelt region"},
      {0.0, "UTC+2", 3, 64, SUNDISK_UNKNOWN_ZONE, "no rule knows it"},
      {0.0, nullptr, 3, 64, SUNDISK_NULL_ARGUMENT, "no zone"},
      {0.0, "UTC", 3, 24, SUNDISK_BUFFER_TOO_SMALL, "one byte short"},
      {0.0, "UTC", 3, 1, SUNDISK_BUFFER_TOO_SMALL, "room for the NUL only"},
  };
  for (const auto &c : format) {
    char out[64];
    // Filled with x so that the empty string expected below shows a NUL written by the call,
    // whatever the reason for the failure.
    std::memset(out, 'x', sizeof out);
    EXPECT_EQ(c.status, sundisk_format_iso(c.t, c.zone, c.digits, out, c.size)) << c.note;
    EXPECT_STREQ("", out) << c.note;
  }
  char out[4] = "xxx";
  // With a size of 0 there is no room even for the NUL, so this case is the exception to the rule
  // that a failure leaves an empty string: the buffer must stay untouched.
  EXPECT_EQ(SUNDISK_BUFFER_TOO_SMALL, sundisk_format_iso(0.0, "UTC", 3, out, 0));
  EXPECT_EQ('x', out[0]) << "no room: nothing written";
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_format_iso(0.0, "UTC", 3, nullptr, 64));
}

}  // namespace
