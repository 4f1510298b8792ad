// The command line and the run, in-process: what each argument reads as or
// why it is refused, series, lists, formats and threads.
#include <gtest/gtest.h>
#include <sundisk/ephemeris.h>
#include <sundisk/solar.h>
#include <sundisk/time.h>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

#include "driver/entry.h"
#include "driver/options.h"
#include "driver/writers.h"
#include "ephemeris/handle.h"
#include "solar/frames.h"
#include "solar/observe.h"
#include "tests/driver_reference.h"
#include "tests/table_handle.h"

namespace {

using namespace sundisk;

// These two lines follow the reason of a refused command line on stderr. The tests compare stderr
// as the reason plus this text, byte for byte, so the wording and both line breaks must match what
// run prints.
constexpr const char *usage =
    "Usage: sundisk [OPTION]... DATE_TIME\n"
    "Try 'sundisk --help' for more information.\n";

// Builds a C-style argv over the caller's strings. The pointers lead into args itself, so args
// must outlive the result and must not be changed meanwhile. The closing null is an entry of the
// vector but no argument, hence the size() - 1 at the callers: {"-lon", "10"} gives four entries
// and an argc of 3.
std::vector<char *> argv_of(std::vector<std::string> &args) {
  // The program's name goes in before a pointer is taken, because the insertion moves the strings
  // and may reallocate them. It also changes the caller's vector, so a second call on the same
  // vector would add the name twice.
  args.insert(args.begin(), "sundisk");
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  argv.push_back(nullptr);
  return argv;
}

// What one reading of a command line gave. Many tests look at reason alone, without ok, when a
// refusal is what they expect.
struct parsed {
  bool ok;
  run_options options;
  std::string reason;
};

// Reads a command line without running it. site_env stands in for the text of SUNDISK_SITE, null
// meaning that there is none, so these tests do not depend on the environment they run in. The
// arguments come by value because argv_of changes the vector it is given.
parsed parse(std::vector<std::string> args, const char *site_env = nullptr) {
  std::vector<char *> argv = argv_of(args);
  parsed p{};
  p.ok =
      read_options(static_cast<int>(argv.size()) - 1, argv.data(), site_env, p.options, p.reason);
  return p;
}

// What one whole run left behind: its exit status and the complete text of its two output streams.
struct ran {
  int status;
  std::string out, err;
};

// Runs the program in this process with temporary files as its three streams. Unlike parse, it
// hands over no site text: run looks at the process environment itself, which is what
// site_variable below builds on.
ran run_with(std::vector<std::string> args, const std::string &input = "") {
  std::vector<char *> argv = argv_of(args);
  std::FILE *in = std::tmpfile();
  std::fwrite(input.data(), 1, input.size(), in);
  // Without the rewind, the run would start reading at the end of what was just written and find
  // an empty standard input.
  std::rewind(in);
  std::FILE *out = std::tmpfile();
  std::FILE *err = std::tmpfile();
  ran r;
  r.status = run(static_cast<int>(argv.size()) - 1, argv.data(), in, out, err);
  std::fclose(in);
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

// Turns an expected instant into seconds through the library's public parser, so that a test can
// compare it exactly with what the command line gave. A text the parser refuses is recorded as a
// failure but does not stop the test.
double read(const char *text) {
  double t = 0;
  EXPECT_EQ(sundisk_parse_time(text, &t), 0) << text;
  return t;
}

// One command line with its expected outcome. Where reason is set, the loop stops after comparing
// it, so the date, the numbers and the path of such a row are mere fillers.
struct parse_case {
  const char *note;
  std::vector<std::string> args;
  const char *reason;  // null: accepted
  const char *date;    // expected instant, as a text the parser reads
  // The expected site in signed degrees, east and north positive, and in metres: 118W is -118 here
  // and 34.2s is -34.2.
  double lon, lat, alt;
  const char *path;
};

// Sends each row through parse. A refusal must match its whole message, so a change of wording in
// the option reader shows up here. An accepted row must give the instant, the site and the table
// path, whichever of them the row itself set.
TEST(command_line_test, arguments_read_as_what_they_say) {
  // This must live as long as the table of cases, because one row keeps a pointer to its
  // characters as the expected path.
  const std::string longest_path(255, 'p');
  // The site used when neither an option nor SUNDISK_SITE gives one. A row that sets one
  // coordinate expects the other two to keep these values.
  const double d_lon = -118.0577, d_lat = 34.2241, d_alt = 1742;
  const parse_case cases[] = {
      {"a date alone keeps the defaults", {reference}, nullptr, reference, d_lon, d_lat, d_alt, ""},
      {"options set the site",
       {"-lon", "10", reference, "-lat", "-20.5", "-alt", "0"},
       nullptr,
       reference,
       10,
       -20.5,
       0,
       ""},
      {"hemisphere letters before or after",
       {"-lon", "118W", "-lat", "N52", reference},
       nullptr,
       reference,
       -118,
       52,
       d_alt,
       ""},
      {"lower-case hemispheres",
       {"-lon", "e10", "-lat", "34.2s", reference},
       nullptr,
       reference,
       10,
       -34.2,
       d_alt,
       ""},
      {"degrees:minutes:seconds",
       {"-lon", "-118:03:27.72", "-lat", "34:13:26.76", reference},
       nullptr,
       reference,
       -(118 + 3 / 60.0 + 27.72 / 3600),
       34 + 13 / 60.0 + 26.76 / 3600,
       d_alt,
       ""},
      {"the range ends are angles",
       {"-lon", "360", "-lat", "-90", "-alt", "-12000", reference},
       nullptr,
       reference,
       360,
       -90,
       -12000,
       ""},
      {"-f names the table; a later -f replaces it",
       {"-f", "a.405", reference, "-f", "b.405"},
       nullptr,
       reference,
       d_lon,
       d_lat,
       d_alt,
       "b.405"},
      {"-f with an empty value selects the default table",
       {"-f", "a.405", "-f", "", reference},
       nullptr,
       reference,
       d_lon,
       d_lat,
       d_alt,
       ""},
      {"a 255-character path fits",
       {"-f", longest_path, reference},
       nullptr,
       reference,
       d_lon,
       d_lat,
       d_alt,
       longest_path.c_str()},
      {"the last date wins",
       {"2010.01.01_12:00", reference},
       nullptr,
       reference,
       d_lon,
       d_lat,
       d_alt,
       ""},
      {"year 1 is a date",
       {"0001.06.01_00:00_TAI"},
       nullptr,
       "0001.06.01_00:00_TAI",
       d_lon,
       d_lat,
       d_alt,
       ""},
      {"the first instant of year 1",
       {year_one_instant},
       nullptr,
       year_one_instant,
       d_lon,
       d_lat,
       d_alt,
       ""},
      {"GNU spellings, the value apart or after =",
       {"--lat", "52", "--lon=10", "--alt=5", reference},
       nullptr,
       reference,
       10,
       52,
       5,
       ""},
      {"the program's spellings take = too",
       {"-lat=N52", "-lon=-10:30", reference},
       nullptr,
       reference,
       -10.5,
       52,
       d_alt,
       ""},
      {"--table names the table",
       {"--table=a.405", reference},
       nullptr,
       reference,
       d_lon,
       d_lat,
       d_alt,
       "a.405"},
      {"a value after = may hold another =",
       {"--table==a.405", reference},
       nullptr,
       reference,
       d_lon,
       d_lat,
       d_alt,
       "=a.405"},
      {"-- ends the options",
       {"-lon", "10", "--", reference},
       nullptr,
       reference,
       10,
       d_lat,
       d_alt,
       ""},
      {"an option's value may be --",
       {"-f", "--", reference},
       nullptr,
       reference,
       d_lon,
       d_lat,
       d_alt,
       "--"},
      // Refusals: each was once a silent default or a silent drop.
      {"no date", {"-lon", "10"}, "no date given", nullptr, 0, 0, 0, ""},
      {"an option last has no value",
       {reference, "-lon", "10", "-lat"},
       "-lat needs a value",
       nullptr,
       0,
       0,
       0,
       ""},
      {"a value that is no number",
       {"-lon", "east", reference},
       "-lon: 'east' is not an angle",
       nullptr,
       0,
       0,
       0,
       ""},
      {"a decimal comma",
       {"-lat", "52,5", reference},
       "-lat: '52,5' is not an angle",
       nullptr,
       0,
       0,
       0,
       ""},
      {"trailing text",
       {"-alt", "12.5m", reference},
       "-alt: '12.5m' is not an altitude in metres",
       nullptr,
       0,
       0,
       0,
       ""},
      {"nan", {"-lat", "nan", reference}, "-lat: 'nan' is not an angle", nullptr, 0, 0, 0, ""},
      {"inf",
       {"-alt", "inf", reference},
       "-alt: 'inf' is not an altitude in metres",
       nullptr,
       0,
       0,
       0,
       ""},
      {"a sign and a hemisphere",
       {"-lon", "-118W", reference},
       "-lon: '-118W' is not an angle",
       nullptr,
       0,
       0,
       0,
       ""},
      {"minutes of 60",
       {"-lat", "34:60", reference},
       "-lat: '34:60' is not an angle",
       nullptr,
       0,
       0,
       0,
       ""},
      {"a latitude beyond the pole",
       {"-lat", "95", reference},
       "-lat: '95' is outside -90 to 90 degrees",
       nullptr,
       0,
       0,
       0,
       ""},
      {"a longitude beyond a turn",
       {"-lon", "-400", reference},
       "-lon: '-400' is outside -360 to 360 degrees",
       nullptr,
       0,
       0,
       0,
       ""},
      {"an altitude inside the Earth",
       {"-alt", "-7000000", reference},
       "-alt: '-7000000' is outside -12000 to 1e+08",
       nullptr,
       0,
       0,
       0,
       ""},
      {"an option as an option's value",
       {"-lon", "-lat", "5", reference},
       "-lon: '-lat' is not an angle",
       nullptr,
       0,
       0,
       0,
       ""},
      {"a capitalised option",
       {"-Lat", "52", reference},
       "cannot read '-Lat' as a date or an option",
       nullptr,
       0,
       0,
       0,
       ""},
      {"a capitalised GNU option",
       {"--Lat", "52", reference},
       "unknown option '--Lat'",
       nullptr,
       0,
       0,
       0,
       ""},
      {"an unknown GNU option",
       {"--latitude", "52", reference},
       "unknown option '--latitude'",
       nullptr,
       0,
       0,
       0,
       ""},
      {"an unknown GNU option with a value",
       {"--latitude=52", reference},
       "unknown option '--latitude=52'",
       nullptr,
       0,
       0,
       0,
       ""},
      {"a GNU option last has no value",
       {reference, "--lat"},
       "--lat needs a value",
       nullptr,
       0,
       0,
       0,
       ""},
      {"a refusal names the option as typed",
       {"--lat=95", reference},
       "--lat: '95' is outside -90 to 90 degrees",
       nullptr,
       0,
       0,
       0,
       ""},
      {"an empty joined value",
       {"-lat=", reference},
       "-lat: '' is not an angle",
       nullptr,
       0,
       0,
       0,
       ""},
      {"a flag takes no value",
       {"--extended=yes", reference},
       "--extended takes no value",
       nullptr,
       0,
       0,
       0,
       ""},
      {"after --, an option is a date",
       {reference, "--", "--lat"},
       "cannot read '--lat' as a date",
       nullptr,
       0,
       0,
       0,
       ""},
      {"after --, a negative year reaches the date reader",
       {"--", "-4000.01.01"},
       "'-4000.01.01' lies before the year 1",
       nullptr,
       0,
       0,
       0,
       ""},
      {"a second -- is a date", {"--", "--"}, "cannot read '--' as a date", nullptr, 0, 0, 0, ""},
      {"the last millisecond of year 0",
       {"0000.12.31_23:59:59.999_UT"},
       "'0000.12.31_23:59:59.999_UT' lies before the year 1",
       nullptr,
       0,
       0,
       0,
       ""},
      {"garbage after a date",
       {reference, "garbage"},
       "cannot read 'garbage' as a date or an option",
       nullptr,
       0,
       0,
       0,
       ""},
      {"a date in year 0",
       {"0000.06.01_00:00"},
       "'0000.06.01_00:00' lies before the year 1",
       nullptr,
       0,
       0,
       0,
       ""},
      {"a date before year 0",
       {"-0100.06.01_00:00"},
       "'-0100.06.01_00:00' lies before the year 1",
       nullptr,
       0,
       0,
       0,
       ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    const parsed p = parse(c.args);
    if (c.reason) {
      EXPECT_FALSE(p.ok);
      EXPECT_EQ(p.reason, c.reason);
      continue;
    }
    // An ASSERT leaves the whole test at the first row wrongly refused, so the rows after it are
    // not tried. The mismatches below are EXPECTs and let the loop go on.
    ASSERT_TRUE(p.ok) << p.reason;
    // Both sides come from parsing text, so the instants must be the same double, with no
    // tolerance.
    EXPECT_EQ(p.options.t, read(c.date));
    // The angles get a tolerance because some expected values are sums worked out in the table,
    // such as 34 + 13/60 + 26.76/3600, whose last bits depend on the order of the operations. The
    // altitude is a plain number and is compared exactly.
    EXPECT_NEAR(p.options.site.lon_deg, c.lon, 1e-12);
    EXPECT_NEAR(p.options.site.lat_deg, c.lat, 1e-12);
    EXPECT_EQ(p.options.site.alt_m, c.alt);
    EXPECT_EQ(p.options.table, c.path);
  }
  // Guards the 256-byte path: refused, never cut.
  EXPECT_EQ(parse({reference, "-f", std::string(256, 'p')}).reason,
            "-f: the path is longer than 255 characters");
}

// Pairs a date as somebody might type it with the same instant in the field notation, and expects
// both to give one double. An offset is taken off the clock reading: 12:00 at +05:30 is 06:30 UTC,
// 12:00 at -08 is 20:00 UTC, and 18:17 CEST is 16:17 UTC. Seconds past 59 carry over, so 12:00:75
// is 12:01:15.
TEST(command_line_test, dates_as_people_type_them) {
  // Exactly one of instant and reason is set in a row; the loop chooses the check by whether
  // instant is null.
  struct typed_case {
    const char *typed;
    const char *instant;  // as the field notation reads it; null: refused
    const char *reason;
  };
  // Each of these once read as another instant, with status 0 and no word.
  const typed_case cases[] = {
      {"2024-04-08T18:17:00Z", "2024.04.08_18:17:00_UTC", nullptr},
      {"2024-04-08", "2024.04.08_00:00_UTC", nullptr},
      {"20240408T181700Z", "2024.04.08_18:17_UTC", nullptr},
      {"2024-04-08T20:17_Europe/Paris", "2024.04.08_18:17_UTC", nullptr},
      {"2024.04.08_12:00_+2", "2024.04.08_10:00_UTC", nullptr},
      {"2024.04.08_12:00_+05:30", "2024.04.08_06:30_UTC", nullptr},
      {"2024.04.08_12:00_-08", "2024.04.08_20:00_UTC", nullptr},
      {"2024.04.08_18:17_CEST", "2024.04.08_16:17_UTC", nullptr},
      {"2024.04.08_12:00:75", "2024.04.08_12:01:15_UTC", nullptr},
      {"2024.04.08T18:17:00Z", nullptr,
       "cannot read '2024.04.08T18:17:00Z' as a date or an option"},
      {"2024.04.08 18:17", nullptr, "cannot read '2024.04.08 18:17' as a date or an option"},
      {"2024.04.08.18:17", nullptr, "cannot read '2024.04.08.18:17' as a date or an option"},
      {"2024.04.08_6:17pm", nullptr, "cannot read '2024.04.08_6:17pm' as a date or an option"},
      {"2024.04.08_18:17_IST", nullptr, "unknown zone 'IST' in '2024.04.08_18:17_IST'"},
      {"2024.04.08_12:00_CEST2", nullptr, "unknown zone 'CEST2' in '2024.04.08_12:00_CEST2'"},
      {"2024-02-30", nullptr, "'2024-02-30' is not a date: February 2024 has 29 days"},
      // What logs write.
      {"2024-04-08 18:17:05 UTC", "2024.04.08_18:17:05_UTC", nullptr},
      {"2024-04-08 20:17:05 Europe/Paris", "2024.04.08_18:17:05_UTC", nullptr},
      {"@1712600225.5", "2024.04.08_18:17:05.5_UTC", nullptr},
      {"@0", "1970.01.01_00:00_UTC", nullptr},
      {"2024-04-08T18:17:05.123+0000", "2024.04.08_18:17:05.123_UTC", nullptr},
      {"2024-04-08T19:47:05-0130", "2024.04.08_21:17:05_UTC", nullptr},
      {"2024-04-08 18:17:05 XYZ", nullptr,
       "cannot read '2024-04-08 18:17:05 XYZ' as a date or an option"},
      {"@", nullptr, "cannot read '@' as a date or an option"},
      {"@17e", nullptr, "'@17e' is not a date: '@' takes POSIX seconds (@1712600225.5)"},
      {"11/12/96", nullptr,
       "'11/12/96' is not a date: with slashes it reads as month/day or day/month; write "
       "YYYY-MM-DD"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.typed);
    const parsed p = parse({c.typed});
    if (c.instant) {
      ASSERT_TRUE(p.ok) << p.reason;
      EXPECT_EQ(p.options.t, read(c.instant));
    } else {
      EXPECT_FALSE(p.ok);
      EXPECT_EQ(p.reason, c.reason);
    }
  }
  // The status of a refused date is the command line's.
  const ran r = run_with({"2024.04.08_12:00_CEST2"});
  // A refused date counts as a wrong command line and not as a failed computation: it ends with
  // exit_usage, an empty stdout, and the usage lines after the reason.
  EXPECT_EQ(r.status, exit_usage);
  EXPECT_EQ(r.out, "");
  EXPECT_EQ(r.err,
            std::string("sundisk: unknown zone 'CEST2' in '2024.04.08_12:00_CEST2'\n") + usage);
}

// The variable holds longitude, latitude and altitude, separated by one or more blanks, with
// blanks allowed at both ends. Each angle may be written as on the command line: 52:30N is 52 +
// 30/60 = 52.5, which a double holds exactly, so no tolerance is needed.
TEST(command_line_test, default_site_from_the_environment) {
  const parsed p = parse({reference}, " 10.5E  52:30N 30 ");
  ASSERT_TRUE(p.ok) << p.reason;
  EXPECT_EQ(p.options.site.lon_deg, 10.5);
  EXPECT_EQ(p.options.site.lat_deg, 52.5);
  EXPECT_EQ(p.options.site.alt_m, 30);
  // Options still win.
  EXPECT_EQ(parse({reference, "-alt", "5"}, "10 52 30").options.site.alt_m, 5);
  // A wrong number of fields quotes the whole variable, while the next check shows that a single
  // bad field is quoted alone. Both messages name SUNDISK_SITE where an option's refusal would
  // name the option.
  EXPECT_EQ(parse({reference}, "10 52").reason, "SUNDISK_SITE: '10 52' is not 'LON LAT ALT'");
  EXPECT_EQ(parse({reference}, "10 95 0").reason,
            "SUNDISK_SITE: '95' is outside -90 to 90 degrees");
}

TEST(command_line_test, the_first_instant_is_what_the_parser_reads) {
  // Ties the constant to the text it belongs to. The comparison is exact, since the first instant
  // of year 1 must be accepted while the last millisecond of year 0 is refused.
  EXPECT_EQ(year_one_epoch_s, read(year_one_instant));
}

// Every setting a command line makes, to compare two readings.
std::string settings(const run_options &o) {
  std::ostringstream s;
  // Seventeen significant digits tell any two different doubles apart, so two equal strings mean
  // equal numbers and not merely numbers that print alike.
  s.precision(17);
  // A setting takes part in the comparison only if it is streamed here, so an option added to the
  // spelling cases needs its field in this list too. The brackets around the table path keep an
  // empty path visible and its ends clear.
  s << static_cast<int>(o.kind) << ' ' << o.have_date << ' ' << o.t << ' ' << o.site.lon_deg << ' '
    << o.site.lat_deg << ' ' << o.site.alt_m << " [" << o.table << "] " << o.list << ' ' << o.series
    << ' ' << o.step_s << ' ' << o.count << ' ' << static_cast<int>(o.format) << ' ' << o.threads
    << ' ' << o.model.model << ' ' << o.model.rsun_km << ' ' << o.extended << ' ' << o.carrington
    << ' ' << o.rotation;
  return s.str();
}

// Takes the program's own spelling as the yardstick and expects the GNU spelling, with the value
// apart or joined by =, to leave the same settings. Some names differ by more than a dash: -f is
// --table, -n is --count, -j is --jobs, -o is --format and -x is --extended.
TEST(command_line_test, gnu_spellings_read_as_the_programs_own) {
  struct spelling_case {
    // The trace below prints the first two words of own, so a case needs at least two arguments
    // there.
    std::vector<std::string> own, gnu, joined;
  };
  const spelling_case cases[] = {
      {{"-f", "x.405", reference}, {"--table", "x.405", reference}, {"--table=x.405", reference}},
      {{"-lon", "10", "-lat", "N52", "-alt", "30", reference},
       {"--lon", "10", "--lat", "N52", "--alt", "30", reference},
       {"--lon=10", "--lat=N52", "--alt=30", reference}},
      {{"2024.04.08", "-to", "2024.04.09", "-step", "1h"},
       {"2024.04.08", "--to", "2024.04.09", "--step", "1h"},
       {"2024.04.08", "--to=2024.04.09", "--step=1h"}},
      {{"2024.04.08", "-n", "3", "-step", "90s", "-j", "4"},
       {"2024.04.08", "--count", "3", "--step", "90s", "--jobs", "4"},
       {"2024.04.08", "--count=3", "--step=90s", "--jobs=4"}},
      {{reference, "-o", "json", "-model", "iau", "-rsun", "696000", "-x"},
       {reference, "--format", "json", "--model", "iau", "--rsun", "696000", "--extended"},
       {reference, "--format=json", "--model=iau", "--rsun=696000", "--extended"}},
      {{"-carr", "2290:90"}, {"--carr", "2290:90"}, {"--carr=2290:90"}},
  };
  for (const auto &c : cases) {
    const parsed own = parse(c.own);
    SCOPED_TRACE(c.own[0] + " " + c.own[1]);
    ASSERT_TRUE(own.ok) << own.reason;
    for (const auto &other : {c.gnu, c.joined}) {
      const parsed p = parse(other);
      ASSERT_TRUE(p.ok) << p.reason;
      EXPECT_EQ(settings(p.options), settings(own.options));
    }
  }
  // The first pass cannot tell a value from the help; the second can.
  EXPECT_EQ(parse({"-f", "--", "--help"}).options.kind, run_kind::help);
  // After -- even the help option is read as a date, so this is a refusal and not a request for
  // help. In the check before it, -- is the value of -f and ends nothing, which leaves --help an
  // option.
  EXPECT_EQ(parse({"--", "--help"}).reason, "cannot read '--help' as a date");
}

// Formats and models are matched without regard to case, but a refusal quotes the value as it was
// typed: 'CSV2' keeps its capitals in the message. The match is on the whole name, so IAU2015 does
// not pass for iau.
TEST(command_line_test, names_in_values_read_in_any_case) {
  // For a refused row the format and the model are fillers, since the loop compares the reason and
  // moves on.
  struct name_case {
    std::vector<std::string> args;
    output_format format;
    int model;
    const char *reason;  // null: accepted
  };
  const name_case cases[] = {
      {{reference, "-o", "CSV"}, output_format::csv, SUNDISK_MODEL_CLASSIC, nullptr},
      {{reference, "--format", "Json", "--model", "IAU"},
       output_format::json,
       SUNDISK_MODEL_IAU,
       nullptr},
      {{reference, "-o", "FITS", "-model", "Almanac"},
       output_format::fits,
       SUNDISK_MODEL_ALMANAC,
       nullptr},
      {{reference, "-o", "xml"},
       output_format::text,
       0,
       "-o: 'xml' is not a format (text, csv, json, fits, svg)"},
      {{reference, "--format=CSV2"},
       output_format::text,
       0,
       "--format: 'CSV2' is not a format (text, csv, json, fits, svg)"},
      {{reference, "--model", "IAU2015"},
       output_format::text,
       0,
       "--model: 'IAU2015' is not a model (classic, iau, almanac)"},
  };
  for (const auto &c : cases) {
    // The last argument is the name under test in the rows where one value is given. In the rows
    // with both a format and a model it is the model.
    SCOPED_TRACE(c.args.back());
    const parsed p = parse(c.args);
    if (c.reason) {
      EXPECT_FALSE(p.ok);
      EXPECT_EQ(p.reason, c.reason);
      continue;
    }
    ASSERT_TRUE(p.ok) << p.reason;
    EXPECT_EQ(p.options.format, c.format);
    EXPECT_EQ(p.options.model.model, c.model);
  }
}

// A bad field of the variable is ignored with a warning if the command line sets that same field,
// and refuses the run if it does not. With the wrong number of fields nothing tells which is
// missing, so such a variable is ignored only when longitude, latitude and altitude are all given.
TEST(command_line_test, a_site_on_the_command_line_wins_over_a_broken_environment) {
  struct site_case {
    const char *note;
    const char *env;
    std::vector<std::string> args;
    const char *reason;  // null: accepted
    double lon, lat, alt;
    std::vector<std::string> warnings;
  };
  // The three options are spelled in three different ways on purpose: whichever spelling sets a
  // coordinate, it counts as given.
  const std::vector<std::string> whole_site = {"-lon", "1", "--lat", "2", "--alt=3", reference};
  const site_case cases[] = {
      {"a good variable, no word", "10 52 30", {reference}, nullptr, 10, 52, 30, {}},
      {"the whole site given",
       "10 52",
       whole_site,
       nullptr,
       1,
       2,
       3,
       {"SUNDISK_SITE: '10 52' is not 'LON LAT ALT'; ignored"}},
      {"the bad field given, the others kept",
       "10 95 30",
       {"-lat", "2", reference},
       nullptr,
       10,
       2,
       30,
       {"SUNDISK_SITE: '95' is outside -90 to 90 degrees; ignored"}},
      {"two bad fields given",
       "x 95 30",
       {"--lon", "1", "-lat", "2", reference},
       nullptr,
       1,
       2,
       30,
       {"SUNDISK_SITE: 'x' is not an angle; ignored",
        "SUNDISK_SITE: '95' is outside -90 to 90 degrees; ignored"}},
      {"a bad field not given refuses",
       "x 95 30",
       {"-lat", "2", reference},
       "SUNDISK_SITE: 'x' is not an angle",
       0,
       0,
       0,
       {}},
      {"a bad count with part of the site",
       "10 52",
       {"-lon", "1", "-lat", "2", reference},
       "SUNDISK_SITE: '10 52' is not 'LON LAT ALT'",
       0,
       0,
       0,
       {}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    const parsed p = parse(c.args, c.env);
    if (c.reason) {
      EXPECT_FALSE(p.ok);
      EXPECT_EQ(p.reason, c.reason);
      continue;
    }
    ASSERT_TRUE(p.ok) << p.reason;
    EXPECT_EQ(p.options.site.lon_deg, c.lon);
    EXPECT_EQ(p.options.site.lat_deg, c.lat);
    EXPECT_EQ(p.options.site.alt_m, c.alt);
    // The warnings are compared as a list, so their number and order matter: longitude comes
    // before latitude, as in the variable. A good variable must give an empty list.
    EXPECT_EQ(p.options.warnings, c.warnings);
  }
}

// Checks how the end and the step turn into a count. From the 8th to the 9th at 1h there are 24
// steps and so 25 instants. At 7h the instants are 0, 7, 14 and 21 hours, and the fifth would lie
// beyond the end, so the count is 4. An end equal to the start leaves one instant.
TEST(command_line_test, series_and_lists) {
  struct series_case {
    const char *note;
    std::vector<std::string> args;
    const char *reason;
    // The step in seconds whatever the unit typed: 7h is 25200 and 1.5d is 129600. Step and count
    // are compared only for accepted rows.
    double step_s;
    long long count;
  };
  const series_case cases[] = {
      {"the end on the grid belongs to it",
       {"2024.04.08", "-to", "2024.04.09", "-step", "1h"},
       nullptr,
       3600,
       25},
      {"an end off the grid does not",
       {"2024.04.08", "-to", "2024.04.09", "-step", "7h"},
       nullptr,
       25200,
       4},
      {"an end at the start", {"2024.04.08", "-to", "2024.04.08", "-step", "10m"}, nullptr, 600, 1},
      {"a count", {"2024.04.08", "-n", "3", "-step", "90s"}, nullptr, 90, 3},
      {"seconds without a unit", {"2024.04.08", "-n", "2", "-step", "0.5"}, nullptr, 0.5, 2},
      {"days", {"2024.04.08", "-n", "2", "-step", "1.5d"}, nullptr, 129600, 2},
      {"a step of 0",
       {"2024.04.08", "-n", "2", "-step", "0"},
       "-step: '0' is not a duration above 0 (seconds, or with s, m, h or d)",
       0,
       0},
      {"a step of no unit we know",
       {"2024.04.08", "-n", "2", "-step", "1y"},
       "-step: '1y' is not a duration above 0 (seconds, or with s, m, h or d)",
       0,
       0},
      {"a count of 0",
       {"2024.04.08", "-n", "0", "-step", "1h"},
       "-n: '0' is not a count of 1 or more",
       0,
       0},
      {"an end before the start",
       {"2024.04.08", "-to", "2024.04.07", "-step", "1h"},
       "-to '2024.04.07' lies before the start",
       0,
       0},
      {"an end that is no date",
       {"2024.04.08", "-to", "soon", "-step", "1h"},
       "-to: cannot read 'soon' as a date",
       0,
       0},
      {"both ends",
       {"2024.04.08", "-to", "2024.04.09", "-n", "3", "-step", "1h"},
       "-to and -n both end the series: give one",
       0,
       0},
      {"a step alone", {"2024.04.08", "-step", "1h"}, "-step needs -to or -n", 0, 0},
      {"an end without a step", {"2024.04.08", "-to", "2024.04.09"}, "-to needs -step", 0, 0},
      {"a list and a date",
       {"-", "2024.04.08"},
       "'-' reads the instants from standard input: no date may be given too",
       0,
       0},
      {"a list and a step",
       {"-", "-n", "3", "-step", "1h"},
       "-to, -n and -step make a series; '-' reads a list",
       0,
       0},
      {"an unknown format",
       {"2024.04.08", "-o", "xml"},
       "-o: 'xml' is not a format (text, csv, json, fits, svg)",
       0,
       0},
      {"a thread count that is no number",
       {"2024.04.08", "-j", "-1"},
       "-j: '-1' is not a thread count (0 to 1024)",
       0,
       0},
      {"a list and a date", {"-", "2024.04.08"}, "'-' reads the instants from standard input: no date may be given too", 0, 0},
      {"a list and a step", {"-", "-n", "3", "-step", "1h"}, "-to, -n and -step make a series; '-' reads a list", 0, 0},
      {"an unknown format", {"2024.04.08", "-o", "xml"}, "-o: 'xml' is not a format (text, csv, json, fits, svg)", 0, 0},
      {"a thread count that is no number", {"2024.04.08", "-j", "-1"}, "-j: '-1' is not a thread count (0 to 1024)", 0, 0},
      {"a microsecond", {"2024.04.08", "-n", "3", "-step", "1e-6"}, nullptr, 1e-6, 3},
      {"below a microsecond", {"2024.04.08", "-n", "3", "-step", "1e-9"}, "-step: '1e-9' is shorter than 1 microsecond, the finest step a series has", 0, 0},
      {"a subnormal step", {"2024.04.08", "-n", "3", "-step", "1e-320"}, "-step: '1e-320' is shorter than 1 microsecond, the finest step a series has", 0, 0},
      {"a series past the calendar", {"2024.04.08", "-n", "3", "-step", "1e308"}, "-step and -n: the series would end after the year 999999", 0, 0},
      {"a series to the calendar's end", {"2024.04.08", "-n", "2", "-step", "3e13"}, nullptr, 3e13, 2},
      {"an unknown viewpoint", {"2024.04.08", "-view", "moon"}, "-view: 'moon' is not a viewpoint (site, earth)", 0, 0},
      {"an unknown date key", {"2024.04.08", "-datekey", "DATE"}, "-datekey: 'DATE' is not a date keyword (DATE-OBS, DATE-AVG, T_OBS)", 0, 0},
      {"ten decimals", {"2024.04.08", "-digits", "10"}, "-digits: '10' is not a count of decimals (0 to 9)", 0, 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    const parsed p = parse(c.args);
    if (c.reason) {
      EXPECT_FALSE(p.ok);
      EXPECT_EQ(p.reason, c.reason);
      continue;
    }
    ASSERT_TRUE(p.ok) << p.reason;
    // The accepted rows all describe a series, also where it has a single instant. The step near
    // the calendar's limit, 3e13 s, is some 950,000 years, so one step from 2024 still ends before
    // the year 999999, whereas 1e308 does not.
    EXPECT_TRUE(p.options.series);
    EXPECT_EQ(p.options.step_s, c.step_s);
    EXPECT_EQ(p.options.count, c.count);
  }
  // Seconds step on TAI, longer units on the UTC clock.
  EXPECT_FALSE(parse({"2024.04.08", "-n", "2", "-step", "90s"}).options.step_on_utc);
  // A bare number counts as seconds, so 60 steps on TAI although 1m, the same length on most days,
  // steps on the UTC clock. The two part at a leap second, which the leap-second test further down
  // follows instant by instant.
  EXPECT_FALSE(parse({"2024.04.08", "-n", "2", "-step", "60"}).options.step_on_utc);
  for (const char *step : {"1m", "2h", "1.5d"})
    EXPECT_TRUE(parse({"2024.04.08", "-n", "2", "-step", step}).options.step_on_utc) << step;
  // Values given in another case come out in one form: EARTH selects the same viewpoint as earth,
  // and t_obs is stored as T_OBS, the form of the keyword. A count of 0 decimals is the low end of
  // the range and must not be taken for a missing value.
  const parsed fits = parse({"2024.04.08", "-o", "fits", "--view=EARTH", "-datekey", "t_obs",
                             "--digits", "0"});
  ASSERT_TRUE(fits.ok) << fits.reason;
  EXPECT_EQ(fits.options.view, viewpoint::earth);
  EXPECT_EQ(fits.options.date_key, "T_OBS");
  EXPECT_EQ(fits.options.digits, 0);
  const parsed list = parse({"-", "-o", "json", "-j", "0"});
  ASSERT_TRUE(list.ok) << list.reason;
  EXPECT_TRUE(list.options.list);
  EXPECT_EQ(list.options.format, output_format::json);
  // The 0 is kept as typed at this stage: it is within the accepted 0 to 1024.
  EXPECT_EQ(list.options.threads, 0);
}

TEST(command_line_test, models_radius_and_carrington_rotations) {
  const parsed p = parse({reference, "-x", "-model", "almanac", "-rsun", "696000"});
  ASSERT_TRUE(p.ok) << p.reason;
  EXPECT_TRUE(p.options.extended);
  EXPECT_EQ(p.options.model.model, SUNDISK_MODEL_ALMANAC);
  EXPECT_EQ(p.options.model.rsun_km, 696000);
  // A rotation may be given with a fraction or as number and longitude. The longitude falls from
  // 360 to 0 while the rotation runs, so 2290:90 lies (360 - 90)/360 = 0.75 into it and 2290:270
  // lies 0.25 into it. Both 0 and 360 mean its start. A fraction together with a longitude is
  // refused.
  struct rotation_case {
    const char *text;
    double rotation;  // NAN: refused
  };
  const rotation_case rotations[] = {
      {"2290", 2290},       {"2290.25", 2290.25},  {"2290:0", 2290},   {"2290:360", 2290},
      {"2290:90", 2290.75}, {"2290:270", 2290.25}, {"2290.5:90", NAN}, {"2290:361", NAN},
      {"x", NAN},           {"2290:", NAN},
  };
  for (const auto &c : rotations) {
    SCOPED_TRACE(c.text);
    const parsed r = parse({"-carr", c.text});
    // NAN marks the refused rows and must be looked for with isnan, because it is unequal even to
    // itself. The accepted values are whole numbers and quarters, which a double holds exactly, so
    // they can be compared without a tolerance.
    EXPECT_EQ(r.ok, !std::isnan(c.rotation)) << r.reason;
    if (r.ok) {
      EXPECT_TRUE(r.options.carrington);
      EXPECT_EQ(r.options.rotation, c.rotation);
    }
  }
  EXPECT_EQ(parse({reference, "-model", "modern"}).reason,
            "-model: 'modern' is not a model (classic, iau, almanac)");
  EXPECT_EQ(parse({reference, "-rsun", "0"}).reason, "-rsun: '0' is outside 1 to 1e+07");
  // The rotation fixes the instant by itself, so a date beside it is refused and not quietly
  // preferred or dropped.
  EXPECT_EQ(parse({"-carr", "2290", reference}).reason,
            "-carr names the instant: no date, list or series may be given too");
}

// A text for one of the value readers and the number it must give, with NAN where the reader has
// to refuse it.
struct value_case {
  const char *text;
  double value;  // NAN: refused
};

TEST(command_line_test, angles_altitudes_and_durations) {
  // In -0:30 the sign has to survive although the degrees are zero: the result is -0.5 and not
  // 0.5. A sign and a hemisphere letter exclude each other, E and W are no latitudes, a fraction
  // may stand only in the last part, and minutes or seconds of 60 are refused.
  const value_case latitudes[] = {
      {"34.2S", -34.2}, {"S34.2", -34.2},    {"N52", 52},       {"52n", 52},
      {"+52", 52},      {"-0.5", -0.5},      {"1e1", 10},       {"34:13", 34 + 13 / 60.0},
      {"-0:30", -0.5},  {"E52", NAN},        {"52W", NAN},      {"N-52", NAN},
      {"NS52", NAN},    {"52 N", NAN},       {" 52", NAN},      {"", NAN},
      {"N", NAN},       {"0x10", NAN},       {"34:13:60", NAN}, {"34:-13", NAN},
      {"34.5:13", NAN}, {"34:13:27:1", NAN}, {"34::13", NAN},   {"90.0001", NAN},
  };
  for (const auto &c : latitudes) {
    SCOPED_TRACE(c.text);
    // A value outside the range of latitudes, so that a reader which wrote to its output before
    // refusing would be caught.
    double v = -999;
    std::string reason;
    const bool ok = read_angle("-lat", c.text, true, v, reason);
    EXPECT_EQ(ok, !std::isnan(c.value)) << reason;
    if (ok) {
      EXPECT_NEAR(v, c.value, 1e-12);
    } else {
      EXPECT_EQ(v, -999) << "a refused value leaves the setting";
    }
  }
  double v = 0;
  std::string reason;
  // The flag before the output tells latitude from longitude. With false, W and E are the letters
  // taken, and the 118S below is refused for its letter.
  EXPECT_TRUE(read_angle("-lon", "W118:03:28", false, v, reason));
  EXPECT_NEAR(v, -(118 + 3 / 60.0 + 28 / 3600.0), 1e-12);
  EXPECT_FALSE(read_angle("-lon", "118S", false, v, reason));

  // A bare number is in seconds, and one unit letter may follow it directly: no blank and no
  // second letter. Zero and negative lengths are refused, and so is 1e400, which is beyond the
  // range of a double.
  const value_case durations[] = {
      {"90s", 90}, {"10m", 600}, {"1h", 3600}, {"1d", 86400}, {"0.25", 0.25}, {"1e-3s", 0.001},
      {"0", NAN},  {"-1h", NAN}, {"h", NAN},   {"1 h", NAN},  {"1hh", NAN},   {"1e400", NAN},
  };
  for (const auto &c : durations) {
    SCOPED_TRACE(c.text);
    double s = 0;
    const bool ok = read_duration("-step", c.text, s, reason);
    EXPECT_EQ(ok, !std::isnan(c.value)) << reason;
    if (ok) {
      EXPECT_EQ(s, c.value);
    }
  }
}

// Checks the whole stderr of refused command lines, not just the reason. An empty command line is
// the special case: it gets the usage lines with no reason before them.
TEST(run_test, refusals_give_a_reason_then_the_usage_and_status_2) {
  struct refusal_case {
    std::vector<std::string> args;
    const char *reason;  // the line before the usage; empty: none
  };
  const refusal_case cases[] = {
      {{}, ""},
      {{"garbage"}, "sundisk: cannot read 'garbage' as a date or an option\n"},
      {{"-lon", "10"}, "sundisk: no date given\n"},
      {{"0000.01.01_00:00"}, "sundisk: '0000.01.01_00:00' lies before the year 1\n"},
      {{reference, "-f", std::string(256, 'p')},
       "sundisk: -f: the path is longer than 255 characters\n"},
      {{reference, "-lat", "abc"}, "sundisk: -lat: 'abc' is not an angle\n"},
  };
  for (const auto &c : cases) {
    const ran r = run_with(c.args);
    EXPECT_EQ(r.status, exit_usage);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, std::string(c.reason) + usage);
  }
}

TEST(run_test, help_and_version) {
  const ran help = run_with({"--help"});
  EXPECT_EQ(help.status, exit_ok);
  EXPECT_EQ(help.err, "");
  // Only a few landmarks of the help text are looked for, so its wording can change freely as long
  // as these parts stay.
  for (const char *part : {"SYNOPSIS", "-lat LAT", "-step STEP", "EXIT STATUS", "SUNDISK_TABLE"})
    EXPECT_NE(help.out.find(part), std::string::npos) << part;
  // The help wins over a date given with it: the output is the same help and no report.
  EXPECT_EQ(run_with({reference, "-h"}).out, help.out);

  // The skip stands here and not at the top because the help checks above need no table, while the
  // version text describes the default one.
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  const ran version = run_with({"--version"});
  EXPECT_EQ(version.status, exit_ok);
  // rfind with position 0 can match only at the very start, so this tests for a prefix. What
  // follows "leap seconds: " is left open on purpose, because it depends on the leap-second table
  // in use.
  EXPECT_EQ(version.out.rfind(std::string("sundisk 1.0.0\ndefault table: ") +
                                  pleph_default_table() + ", DE405, 1959.12.10 to 2060.01.30\n" +
                                  "leap seconds: ",
                              0),
            0u)
      << version.out;
}

// The anchor of the text format: the default run at the reference instant must reproduce the
// stored report byte for byte and leave stderr empty. Other tests compare with the same report, so
// a change to the format shows up in several places.
TEST(run_test, reference_instant_on_the_default_table) {
  if (!have_default_table())
    GTEST_SKIP() << "default table " << pleph_default_table() << " not built";
  const ran r = run_with({reference});
  EXPECT_EQ(r.status, exit_ok);
  EXPECT_EQ(r.out, reference_report);
  EXPECT_EQ(r.err, "");
  // Naming the default table with -f is the same run.
  const ran f = run_with({"-f", pleph_default_table(), reference});
  EXPECT_EQ(f.out, reference_report);
}

// A lookup can fail because the file does not open or because the instant lies outside its span.
// In both cases stdout holds the header line alone, stderr tells the cause, and the status is
// exit_ephemeris_failed and not the usage status.
TEST(run_test, failed_lookup_prints_the_header_only_and_status_1) {
  const ran missing = run_with({"-f", "/nonexistent/table.405", reference});
  EXPECT_EQ(missing.status, exit_ephemeris_failed);
  // The header shows the site to two decimals and the instant to the second: -118.0577 becomes
  // -118.06 and 34.2241 becomes 34.22.
  EXPECT_EQ(missing.out,
            "Local ephemeris for lon -118.06 lat 34.22 alt 1742 at 1999.12.31_17:21:13_UT\n");
  // The reader's words, then the system's reason.
  EXPECT_EQ(missing.err,
            "** Error: Unable to open file \"/nonexistent/table.405\" for read: No such file or "
            "directory\n");

  if (!have_default_table())
    GTEST_SKIP() << "default table " << pleph_default_table() << " not built";
  const ran outside = run_with({"1959.12.01_00:00"});
  EXPECT_EQ(outside.status, exit_ephemeris_failed);
  EXPECT_EQ(outside.out,
            "Local ephemeris for lon -118.06 lat 34.22 alt 1742 at 1959.12.01_00:00:00_UT\n");
  // The span to the second, its ends inward: never a contradiction.
  EXPECT_EQ(outside.err, std::string("sundisk: 1959.12.01_00:00:00_UT is outside the table ") +
                             pleph_default_table() +
                             " (1959.12.09_23:59:28_UT to 2060.01.29_23:58:50_UT)\n");
  const ran end = run_with({"2060.01.30_00:00"});
  // This message is compared through without_leap_warning, unlike the one for 1959, because an
  // instant past the leap-second table's expiry draws a warning of its own on stderr.
  EXPECT_EQ(without_leap_warning(end.err), std::string("sundisk: 2060.01.30_00:00:00_UT is outside the table ") +
                         pleph_default_table() +
                         " (1959.12.09_23:59:28_UT to 2060.01.29_23:58:50_UT)\n");
}

// Splits a text into lines without their line breaks. A closing line break adds no empty line at
// the end, so the size of the result is the number of lines written, and an empty text gives none.
// Carriage returns would stay.
std::vector<std::string> lines_of(const std::string &text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

// Sets SUNDISK_SITE for one scope and restores what it was.
class site_variable {
 public:
  explicit site_variable(const char *text) {
    // The old value is copied into a string at once, because the pointer from getenv may no longer
    // be valid after the setenv that follows.
    if (const char *old = std::getenv("SUNDISK_SITE")) old_ = old, had_ = true;
    ::setenv("SUNDISK_SITE", text, 1);
  }
  // had_ keeps a variable that was set but empty apart from one that did not exist: the first is
  // set back to empty, the second is removed. The destructor also runs when an ASSERT leaves the
  // test early.
  ~site_variable() {
    if (had_)
      ::setenv("SUNDISK_SITE", old_.c_str(), 1);
    else
      ::unsetenv("SUNDISK_SITE");
  }

 private:
  std::string old_;
  bool had_ = false;
};

TEST(run_test, a_broken_site_variable_the_command_line_replaces_draws_a_warning) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  // Stays in force to the end of the test, so both runs below see it. Its longitude and altitude
  // are those of the default site, so giving the right latitude by option must bring back the
  // reference report exactly.
  const site_variable broken("-118.0577 95 1742");
  const ran r = run_with({reference, "-lat", "34.2241"});
  EXPECT_EQ(r.status, exit_ok);
  EXPECT_EQ(r.out, reference_report);
  EXPECT_EQ(r.err, "sundisk: warning: SUNDISK_SITE: '95' is outside -90 to 90 degrees; ignored\n");
  // Here the option replaces a good field and leaves the bad one in use, so the same variable now
  // refuses the run instead of drawing a warning.
  const ran refused = run_with({reference, "-lon", "-118.0577"});
  EXPECT_EQ(refused.status, exit_usage);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            std::string("sundisk: SUNDISK_SITE: '95' is outside -90 to 90 degrees\n") + usage);
}

TEST(run_test, a_rotation_names_its_instant_in_text_only) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  const ran text = run_with({"-carr", "2290", "-model", "IAU"});
  ASSERT_EQ(text.status, exit_ok) << text.err;
  const auto lines = lines_of(text.out);
  // One line naming the rotation and its instant, then the five lines of the ordinary report.
  ASSERT_EQ(lines.size(), 6u) << text.out;
  // The instant, to the millisecond, and the report at it (to the minute,
  // as the report rounds the seconds on its own).
  const std::string first = "Carrington rotation 2290.000000 reaches the Earth's disk centre at ";
  ASSERT_EQ(lines[0].rfind(first, 0), 0u) << lines[0];
  // Cuts the instant out of the first line: the fixed words before it go here, the model's name
  // behind it two steps on. The size is checked in between because the substr calls would
  // otherwise start from a negative length wrapped round.
  const std::string rest = lines[0].substr(first.size());
  const std::string tail = " (iau model)";
  ASSERT_GT(rest.size(), tail.size());
  EXPECT_EQ(rest.substr(rest.size() - tail.size()), tail);
  const std::string when = rest.substr(0, rest.size() - tail.size());
  // Compares lengths only: the sample text stands for the form, with three decimals of the second,
  // and not for the expected instant. The next check takes its first 16 characters, the date with
  // hours and minutes.
  EXPECT_EQ(when.size(), std::string("2024.11.19_23:03:05.123_UT").size()) << when;
  EXPECT_EQ(lines[1].rfind(
                "Local ephemeris for lon -118.06 lat 34.22 alt 1742 at " + when.substr(0, 16), 0),
            0u)
      << lines[1];
  const ran json = run_with({"-carr", "2290", "-model", "IAU", "-o", "json"});
  ASSERT_EQ(json.status, exit_ok) << json.err;
  // The sentence about the rotation belongs to the text format. In json it would break the one
  // record per line that a reader of the output expects.
  EXPECT_EQ(lines_of(json.out).size(), 1u);
  EXPECT_EQ(json.out.rfind("{\"time_utc\":", 0), 0u);
}

// A series must print what separate runs at its instants print, joined end to end. Four instants
// 20 minutes apart from 23:00 end at 00:00 of the next day, so the change of date is covered, and
// 15E must mean the same as 15.
TEST(run_test, a_series_is_its_instants_run_one_by_one) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  const ran series = run_with({"2024.04.08_23:00", "-n", "4", "-step", "20m", "-lon", "15E"});
  ASSERT_EQ(series.status, exit_ok) << series.err;
  std::string one_by_one;
  for (const char *when :
       {"2024.04.08_23:00", "2024.04.08_23:20", "2024.04.08_23:40", "2024.04.09_00:00"})
    one_by_one += run_with({when, "-lon", "15"}).out;
  EXPECT_EQ(series.out, one_by_one);
}

TEST(run_test, csv_numbers_are_the_observation_to_the_last_bit) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  const ran r = run_with({"2024.04.08", "-to", "2024.04.09", "-step", "1h", "-o", "csv"});
  ASSERT_EQ(r.status, exit_ok) << r.err;
  const auto lines = lines_of(r.out);
  // One header line, then two rows for each of the 25 instants: the view from the Earth's centre
  // and the one from the site.
  ASSERT_EQ(lines.size(), 1u + 25 * 2);
  std::string header = "time_utc,viewpoint";
  // The expected header is built from the same field list that the comparison below walks, so a
  // field added to the views needs no change here, provided the writer keeps the order of that
  // list.
  for (const sundisk_field &f : view_fields()) header += std::string(",") + f.name;
  EXPECT_EQ(lines[0], header + ",model,table,leap_expired");
  EXPECT_EQ(lines[1].substr(0, 34), "2024-04-08T00:00:00.000000Z,earth,");
  EXPECT_EQ(lines[50].substr(0, 33), "2024-04-09T00:00:00.000000Z,site,");
  // The end of the row is cut by length, since the path of the table varies: 9 characters of
  // ",classic,", the path, and 2 of ",0".
  EXPECT_EQ(lines[1].substr(lines[1].size() - 11 - std::strlen(pleph_default_table())),
            std::string(",classic,") + pleph_default_table() + ",0");

  char message[512];
  sundisk_table *table = sundisk_table_open(nullptr, message, sizeof message);
  ASSERT_NE(table, nullptr) << message;
  const sundisk_site site{-118.0577, 34.2241, 1742};
  for (int k = 0; k < 25; ++k) {
    // The order matters: the first view is the Earth's and the second the site's, the same as the
    // order of the two rows, so which serves as the index of both.
    sundisk_view views[2];
    ASSERT_EQ(sundisk_observe(table, read("2024.04.08") + 3600.0 * k, &site, &views[0], &views[1],
                              message, sizeof message),
              0);
    for (int which = 0; which < 2; ++which) {
      const std::string &line = lines[1 + 2 * k + which];
      // Skips the time stamp and the viewpoint, leaving at on the first character of the first
      // number.
      std::size_t at = line.find(',', line.find(',') + 1) + 1;
      for (const sundisk_field &f : view_fields()) {
        double x;
        // Picks the field out of the view by its byte offset. Copying the bytes avoids reading the
        // struct through a pointer of another type.
        std::memcpy(&x, reinterpret_cast<const unsigned char *>(&views[which]) + f.offset,
                    sizeof x);
        // After the last comma find returns npos, which min cuts down to the end of the line.
        const std::size_t end = std::min(line.find(',', at), line.size());
        double got = 0;
        std::from_chars(line.data() + at, line.data() + end, got);
        // Compares the bits and not the values, which is stricter than ==: 0 and -0 would count as
        // different. It requires the writer to print enough digits for from_chars to get the very
        // same double back.
        EXPECT_EQ(std::memcmp(&got, &x, sizeof x), 0) << line;
        at = end + 1;
      }
    }
  }
  sundisk_table_close(table);
}

TEST(run_test, a_list_reports_every_good_line_in_order) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  const std::string input =
      "# DATE-OBS of tonight\n"
      "2024.04.08_18:17\n"
      "\n"
      "   1999.12.31_17:21:13.2386_UT  \r\n"
      "not a date\n"
      "2100.01.01_00:00\n"
      "2024.04.08_18:18";  // no final line break
  const ran r = run_with({"-", "-o", "csv"}, input);
  // Two lines failed, one for its text and one for an instant outside the table. That is enough
  // for status 1, although the other three gave their rows.
  EXPECT_EQ(r.status, exit_ephemeris_failed);
  const auto lines = lines_of(r.out);
  // Every line that is not blank or a comment: its two rows, in order,
  // the failed ones with their reason.
  ASSERT_EQ(lines.size(), 1u + 5 * 2) << r.out;
  EXPECT_EQ(lines[1].substr(0, 47), "2,2024.04.08_18:17,2024-04-08T18:17:00.000000Z,");
  EXPECT_EQ(lines[3].substr(0, 64),
            "4,1999.12.31_17:21:13.2386_UT,1999-12-31T17:21:13.238600Z,earth,");
  // A failed line keeps its number and its text, but has no time stamp and no numbers: their
  // columns stay empty so that the row has the usual layout, with the reason further to the right.
  EXPECT_EQ(lines[5].substr(0, 24), "5,not a date,,earth,,,,,");
  EXPECT_TRUE(lines[5].ends_with(",cannot read 'not a date' as a date,")) << lines[5];
  EXPECT_EQ(lines[7].rfind("6,2100.01.01_00:00,,earth,", 0), 0u);
  EXPECT_NE(lines[7].find(",2100.01.01_00:00:00_UT is outside the table "), std::string::npos);
  EXPECT_EQ(lines[9].substr(0, 47), "7,2024.04.08_18:18,2024-04-08T18:18:00.000000Z,");
  const auto err = lines_of(r.err);
  // One message for each failed line, not for each of its two rows.
  ASSERT_EQ(err.size(), 2u) << r.err;
  EXPECT_EQ(err[0], "sundisk: line 5: cannot read 'not a date' as a date");
  EXPECT_EQ(err[1].rfind("sundisk: line 6: 2100.01.01_00:00:00_UT is outside the table ", 0), 0u);
}

TEST(run_test, every_thread_count_writes_the_same_output) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  // 10^5 hours: some 140 records of the table, both ends.
  const std::vector<std::string> series = {"1960.01.01", "-n", "100000", "-step",
                                           "1h",         "-o", "csv"};
  const ran one = run_with(series);
  ASSERT_EQ(one.status, exit_ok) << one.err;
  // Runs the same series with four threads and with -j 0, and expects the output of the plain run:
  // the rows have to come out in the order of their instants, whichever thread worked them out.
  for (const char *threads : {"4", "0"}) {
    std::vector<std::string> args = series;
    args.insert(args.end(), {"-j", threads});
    const ran many = run_with(args);
    EXPECT_EQ(many.status, exit_ok);
    // Compared with == inside EXPECT_TRUE because EXPECT_EQ would print both texts on a mismatch,
    // and each has 200,001 lines.
    EXPECT_TRUE(many.out == one.out) << "-j " << threads;
  }
}

TEST(run_test, a_write_that_fails_is_reported_with_status_1) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  // Linux's /dev/full opens normally and fails writes with "no space left on device", so a full
  // disk can be tried without filling one.
  std::FILE *full = std::fopen("/dev/full", "w");
  if (!full) GTEST_SKIP() << "no /dev/full";
  std::vector<std::string> args = {reference};
  std::vector<char *> argv = argv_of(args);
  std::FILE *err = std::tmpfile();
  // Called directly because run_with would put a temporary file in place of the stream under test.
  // A short report can sit in the stream's buffer, where the failure does not show, so run has to
  // flush before it settles the status: the fclose below would come too late.
  const int status = run(static_cast<int>(argv.size()) - 1, argv.data(), stdin, full, err);
  std::fclose(full);
  EXPECT_EQ(status, exit_ephemeris_failed);
  EXPECT_EQ(slurp(err), "sundisk: cannot write the output: No space left on device\n");
}

}  // namespace

namespace {

TEST(command_line_test, observers_from_a_body_or_a_state_in_a_frame) {
  // One observer as given by -from or -obs. body is not 0 for a named body and 0 for a state in a
  // frame, and the loop chooses its checks by that, so frame, state and velocity matter only in
  // the second kind of row.
  struct observer_case {
    const char *note;
    std::vector<std::string> args;
    const char *reason;  // null: read
    const char *name;
    int body, frame;
    // Three numbers of the position, then three of the velocity. For hgs the position is longitude
    // and latitude in degrees and a distance in km.
    double state[6];
    bool velocity;
  };
  const observer_case cases[] = {
      {"a planet", {"-from", "mars", reference}, nullptr, "mars", SUNDISK_MARS, 0, {}, true},
      {"any case, GNU spelling",
       {"--from=MOON", reference},
       nullptr,
       "moon",
       SUNDISK_MOON,
       0,
       {},
       true},
      {"the Earth-Moon barycentre",
       {"-from", "emb", reference},
       nullptr,
       "emb",
       SUNDISK_EARTH_MOON_BARYCENTRE,
       0,
       {},
       true},
      {"a Stonyhurst position",
       {"-obs", "hgs:10,-5.5,1.2e8", reference},
       nullptr,
       "hgs",
       0,
       SUNDISK_FRAME_HGS,
       {10, -5.5, 1.2e8, 0, 0, 0},
       false},
      {"an HAE state with its velocity",
       {"--obs", "HAE:1e8,2e7,-3e6,1.5,-29,0.1", reference},
       nullptr,
       "hae",
       0,
       SUNDISK_FRAME_HAE,
       {1e8, 2e7, -3e6, 1.5, -29, 0.1},
       true},
      {"the Sun is no observer",
       {"-from", "sun", reference},
       "-from: 'sun' is not a body (mercury, venus, earth, moon, mars, jupiter, saturn, uranus, "
       "neptune, pluto, emb)",
       nullptr,
       0,
       0,
       {},
       false},
      {"an unknown frame",
       {"-obs", "xyz:1,2,3", reference},
       "-obs: 'xyz:1,2,3' is not FRAME:A,B,C[,VA,VB,VC] (FRAME one of icrf, hgs, hgc, heeq, hci, "
       "hae, hee, gei, gcrs, itrs)",
       nullptr,
       0,
       0,
       {},
       false},
      {"two numbers",
       {"-obs", "hgs:1,2", reference},
       "-obs: 'hgs:1,2' is not FRAME:A,B,C[,VA,VB,VC] (three numbers of the position, then three "
       "of the velocity, km and km/s; degrees for the longitude and latitude of hgs and hgc)",
       nullptr,
       0,
       0,
       {},
       false},
      {"seven numbers",
       {"-obs", "hae:1,2,3,4,5,6,7", reference},
       "-obs: 'hae:1,2,3,4,5,6,7' is not FRAME:A,B,C[,VA,VB,VC] (three numbers of the position, "
       "then three of the velocity, km and km/s; degrees for the longitude and latitude of hgs "
       "and hgc)",
       nullptr,
       0,
       0,
       {},
       false},
      {"two observers",
       {"-from", "mars", "-obs", "hae:1,2,3", reference},
       "-obs: one observer only (-from, -obs or -trajectory, once)",
       nullptr,
       0,
       0,
       {},
       false},
      {"almanac needs a velocity",
       {"-obs", "hgs:0,0,1.5e8", "-model", "almanac", reference},
       "-model almanac aberrates by the observer's velocity: give it in -obs (six numbers)",
       nullptr,
       0,
       0,
       {},
       false},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    std::vector<std::string> args = c.args;
    args.insert(args.begin(), "sundisk");
    std::vector<char *> argv;
    for (auto &a : args) argv.push_back(a.data());
    run_options o;
    std::string reason;
    // This argv is built without a closing null entry, so its size is the argument count as it
    // stands, with no 1 to take off as after argv_of.
    const bool ok = read_options(static_cast<int>(argv.size()), argv.data(), nullptr, o, reason);
    if (c.reason) {
      EXPECT_FALSE(ok);
      EXPECT_EQ(reason, c.reason);
      continue;
    }
    ASSERT_TRUE(ok) << reason;
    EXPECT_TRUE(o.have_observer);
    EXPECT_EQ(o.observer_name, c.name);
    if (c.body) {
      EXPECT_EQ(o.observer.what, vantage::kind::body);
      EXPECT_EQ(o.observer.body, c.body);
    } else {
      EXPECT_EQ(o.observer.what, vantage::kind::state);
      EXPECT_EQ(o.observer.frame, c.frame);
      // A state given with three numbers must leave the velocity at zero. Only has_velocity tells
      // that apart from an observer really at rest, and the almanac model refuses a state without
      // it.
      for (int k = 0; k < 6; ++k) EXPECT_EQ(o.observer.state[k], c.state[k]) << k;
      EXPECT_EQ(o.observer.has_velocity, c.velocity);
    }
  }
}

TEST(run_test, an_observer_is_the_second_viewpoint_in_every_format) {
  const char *when = "2024-04-08T18:17Z";
  // CSV: the observer's name as its viewpoint, its missing velocities
  // empty; JSON: null; FITS: no card; the Earth's centre first, as ever.
  const ran csv = run_with({when, "-obs", "hgs:0,0,1.5e8", "-model", "iau", "-o", "csv"});
  ASSERT_EQ(csv.status, exit_ok) << csv.err;
  // Finds the start of the third line, past the header and the row of the Earth's centre, which is
  // the observer's row.
  const auto second = csv.out.find("\n", csv.out.find("\n") + 1) + 1;
  const std::string row = csv.out.substr(second);
  EXPECT_EQ(row.rfind("2024-04-08T18:17:00.000000Z,hgs,", 0), 0u) << row;
  EXPECT_NE(row.find(",,,"), std::string::npos) << row;
  const ran json = run_with({when, "-from", "mars", "-model", "iau", "-o", "json"});
  ASSERT_EQ(json.status, exit_ok) << json.err;
  EXPECT_NE(json.out.find("\"observer_name\":\"mars\""), std::string::npos);
  EXPECT_NE(json.out.find("\"observer\":{\"dist_au\":1.38"), std::string::npos) << json.out;
  EXPECT_NE(json.out.find("\"itrs_x_m\":null"), std::string::npos);
  const ran fits = run_with({when, "-obs", "hgs:0,0,1.5e8", "-o", "fits"});
  ASSERT_EQ(fits.status, exit_ok) << fits.err;
  EXPECT_NE(fits.out.find("seen from the observer (hgs)"), std::string::npos);
  // The search starts at the observer's own block, because the Earth's block before it may hold
  // cards of the same name. A state without velocity must have no OBS_VR card, and an observer off
  // the Earth no OBSGEO cards.
  EXPECT_EQ(fits.out.find("OBS_VR", fits.out.find("seen from the observer")), std::string::npos);
  EXPECT_EQ(fits.out.find("OBSGEO", fits.out.find("seen from the observer")), std::string::npos);
  const ran text = run_with({when, "-from", "venus"});
  ASSERT_EQ(text.status, exit_ok) << text.err;
  EXPECT_EQ(text.out.substr(0, text.out.find('\n')),
            "Ephemeris from venus at 2024.04.08_18:17:00_UT");
  // The analytic Earth has no planets: a message per instant, status 1.
  const ran builtin = run_with({when, "-from", "venus", "-f", "builtin"});
  EXPECT_EQ(builtin.status, exit_ephemeris_failed);
  EXPECT_NE(builtin.err.find("builtin ephemeris holds the Earth"), std::string::npos)
      << builtin.err;
}

}  // namespace

namespace {

// Makes a path into the source tree from the directory the build passes in as a macro, so the
// fixtures are found from whatever directory the tests are started in.
std::string source_file(const char *relative) {
  return std::string(SUNDISK_SOURCE_DIR) + "/" + relative;
}

TEST(run_test, a_trajectory_is_the_observer_of_every_instant) {
  // The OEM fixture covers 2019-01-01 to -03 (TDB); the instant outside it
  // is refused alone, the run going on, status 1.
  const std::string oem = source_file("tests/data/trajectory/psp_like.oem");
  const ran inside =
      run_with({"2019-01-01T12:00Z", "-n", "2", "-step", "1h", "-trajectory", oem, "-o", "csv"});
  ASSERT_EQ(inside.status, exit_ok) << inside.err;
  EXPECT_NE(inside.out.find("2019-01-01T13:00:00.000000Z,trajectory,0.057"), std::string::npos)
      << inside.out;
  // The instants are 23:00, 00:00 and 01:00 UTC. TDB ran about 69 s ahead of UTC then, so midnight
  // UTC at the start of the 3rd is already past midnight TDB, and only the first of the three lies
  // inside the span.
  const ran outside =
      run_with({"2019-01-02T23:00Z", "-n", "3", "-step", "1h", "-trajectory", oem, "-o", "csv"});
  EXPECT_EQ(outside.status, exit_ephemeris_failed);
  EXPECT_NE(outside.out.find("2019-01-02T23:00:00.000000Z,trajectory,"), std::string::npos);
  EXPECT_EQ(outside.out.find("2019-01-03T00:00:00.000000Z,trajectory,"), std::string::npos);
  EXPECT_NE(outside.err.find("2019-01-03T00:00:00.000Z is outside the trajectory's span"),
            std::string::npos)
      << outside.err;
  struct refusal {
    std::vector<std::string> args;
    const char *err;
  };
  const refusal refusals[] = {
      {{"2019-01-01T12:00Z", "-trajectory", "/nonexistent.oem"}, "sundisk: cannot open trajectory file /nonexistent.oem: No such file or directory\n"},
      {{"2019-01-01T12:00Z", "-trajectory", oem, "-from", "mars"},
       "sundisk: -from: one observer only (-from, -obs or -trajectory, once)\n"},
      {{"2019-01-01T12:00Z", "-obs-frame", "hae"},
       "sundisk: -obs-frame and -obs-units describe a -trajectory file\n"},
  };
  for (const auto &r : refusals) {
    const ran got = run_with(r.args);
    // Checks only that the status is not exit_ok, because the rows mix a file that cannot be
    // opened with wrong command lines. The message is compared as a prefix, which leaves room for
    // the usage lines after it.
    EXPECT_NE(got.status, exit_ok);
    EXPECT_EQ(got.err.rfind(r.err, 0), 0u) << got.err;
  }
}

TEST(run_test, headers_give_their_instant_and_observer_and_their_check) {
  const std::string aia = source_file("tests/data/headers/aia_171_level1.header");
  const std::string hmi = source_file("tests/data/headers/hmi_resampled.header");
  // -header may be given several times, and each file adds its own instant and observer. The
  // viewpoint column then holds the file's path and the frame its observer was taken from, which
  // tells the rows apart.
  const ran csv = run_with({"-header", aia, "-header", hmi, "-model", "iau", "-o", "csv"});
  ASSERT_EQ(csv.status, exit_ok) << csv.err;
  // AIA's instant is its T_OBS; its observer the HAE set, as sunpy reads it.
  EXPECT_NE(csv.out.find("2011-02-15T00:00:01.340000Z," + aia + ":hae,"), std::string::npos)
      << csv.out;
  EXPECT_NE(csv.out.find(hmi + ":hgc,"), std::string::npos) << csv.out;
  // AIA's header disagrees with itself (its HGLN/HGLT/DSUN against its HAE
  // set, its CRLN_OBS taken without light time): status 1; HMI's agrees in
  // the iau model.
  const ran aia_check = run_with({"-header", aia, "-check"});
  EXPECT_EQ(aia_check.status, exit_ephemeris_failed);
  EXPECT_NE(aia_check.out.find("hgs-hae angle"), std::string::npos) << aia_check.out;
  EXPECT_NE(aia_check.out.find("iau: FAIL"), std::string::npos);
  const ran hmi_check = run_with({"-header", hmi, "-check", "-model", "iau"});
  EXPECT_EQ(hmi_check.status, exit_ok) << hmi_check.out;
  EXPECT_NE(hmi_check.out.find("iau: pass"), std::string::npos);
  // The same header checked only against classic fails.
  EXPECT_EQ(run_with({"-header", hmi, "-check", "-model", "classic"}).status,
            exit_ephemeris_failed);
  // A header already carries its instant, so a date beside it is a usage error. A header file that
  // cannot be opened, below, is a failure of the run, with status 1 and no usage lines.
  const ran refused = run_with({"-header", aia, "2024-04-08"});
  EXPECT_EQ(refused.status, exit_usage);
  const ran missing = run_with({"-header", "/nonexistent.fits"});
  EXPECT_EQ(missing.status, exit_ephemeris_failed);
  EXPECT_EQ(missing.err, "sundisk: /nonexistent.fits: No such file or directory\n");
}

}  // namespace
// A FITS card's value as a number.
double card_value(const std::string &fits, const std::string &key) {
  // Card names are padded with blanks to 8 columns before the =, so the key is padded the same
  // way: CAR_ROT is searched as "CAR_ROT =". The line break in front keeps it from matching inside
  // another card.
  const auto at = fits.find("\n" + std::string(key + "        ").substr(0, 8) + "=");
  // The very first card has no line break before it, so it is recognised by the text starting with
  // the key. A missing card gives NAN, which fails the comparisons of the caller.
  if (at == std::string::npos && fits.rfind(key, 0) != 0) return NAN;
  // The value starts 10 characters into the card, after the 8 of the name and the "= ". The + 1
  // steps over the line break that was matched.
  return std::strtod(fits.c_str() + (at == std::string::npos ? 0 : at + 1) + 10, nullptr);
}

TEST(run_test, every_rotation_of_the_table_starts_where_its_cards_say) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  // CAR_ROT is floor(carrington) of CRLN's viewer: at the first instant of
  // rotation N it says N, CRLN 360 less a hair (or 360), in every model
  // and for both viewpoints, at every rotation the table holds whole.
  for (const char *model : {"classic", "iau", "almanac"})
    for (const char *view : {"earth", "site"}) {
      int checked = 0;
      for (int n = 1422; n <= 2761; ++n) {
        const ran r = run_with({"-carr", std::to_string(n), "-model", model, "-view", view,
                                "-o", "fits"});
        ASSERT_EQ(r.status, exit_ok) << model << ' ' << view << ' ' << n << r.err;
        const double car_rot = card_value(r.out, "CAR_ROT"), crln = card_value(r.out, "CRLN_OBS");
        // A start put a hair too early would still belong to the rotation before and give n - 1
        // here, with a CRLN just above 0. The check on CRLN below catches the opposite error, a
        // start that comes too late.
        ASSERT_EQ(car_rot, n) << model << ' ' << view << " CRLN " << crln;
        ASSERT_GT(crln, 359.999) << model << ' ' << view << ' ' << n;
        ++checked;
      }
      // The bounds of the loop give 2761 - 1422 + 1 = 1340 rotations for this pair of model and
      // viewpoint.
      EXPECT_EQ(checked, 1340);
    }
}

TEST(run_test, a_step_of_minutes_follows_the_utc_clock_across_a_leap_second) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  // A step and the four time stamps it must give around the leap second at the end of 2016. With
  // 1m the minute that holds the leap second lasts 61 s, and the stamps stay on whole minutes.
  // With 60s the third instant is 23:59:60 itself and the fourth falls at 00:00:59.
  const struct {
    const char *step;
    std::vector<std::string> times;
  } cases[] = {
      {"1m", {"2016-12-31T23:58:00.000000Z", "2016-12-31T23:59:00.000000Z",
              "2017-01-01T00:00:00.000000Z", "2017-01-01T00:01:00.000000Z"}},
      {"1h", {"2016-12-31T22:58:00.000000Z", "2016-12-31T23:58:00.000000Z",
              "2017-01-01T00:58:00.000000Z", "2017-01-01T01:58:00.000000Z"}},
      // Seconds count on TAI, so the inserted second is one of them.
      {"60s", {"2016-12-31T23:58:00.000000Z", "2016-12-31T23:59:00.000000Z",
               "2016-12-31T23:59:60.000000Z", "2017-01-01T00:00:59.000000Z"}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.step);
    // The hourly series starts an hour earlier, so that its step from 23:58 to 00:58 is the one
    // that crosses the leap second.
    const char *start = std::string(c.step) == "1h" ? "2016-12-31T22:58Z" : "2016-12-31T23:58Z";
    const ran r = run_with({start, "-n", "4", "-step", c.step, "-o", "csv"});
    ASSERT_EQ(r.status, exit_ok) << r.err;
    const auto lines = lines_of(r.out);
    ASSERT_EQ(lines.size(), 9u);
    for (std::size_t k = 0; k < 4; ++k) EXPECT_EQ(lines[1 + 2 * k].substr(0, 27), c.times[k]);
  }
}

TEST(run_test, the_text_report_names_a_model_that_is_not_the_default) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  for (const char *model : {"iau", "almanac"}) {
    const ran r = run_with({reference, "-model", model});
    ASSERT_EQ(r.status, exit_ok) << r.err;
    // Only the first line is compared here: the numbers below it differ between models, while the
    // header differs from the default one by the name in brackets.
    EXPECT_EQ(lines_of(r.out)[0], "Local ephemeris for lon -118.06 lat 34.22 alt 1742 at "
                                  "1999.12.31_17:21:13_UT (" + std::string(model) + " model)");
  }
  // The default's report is as it always was, byte for byte.
  EXPECT_EQ(run_with({reference, "-model", "classic"}).out, reference_report);
}

TEST(run_test, the_frames_core_places_the_viewer_where_its_view_does) {
  if (!have_default_table()) GTEST_SKIP() << "default table not built";
  // The FITS cards take CRLN/CRLT and HGLN/HGLT from the view (geometric in
  // classic and iau) and the Cartesian positions from the frames core:
  // both must place the viewer alike.
  char message[512];
  sundisk_table *table = sundisk_table_open(nullptr, message, sizeof message);
  ASSERT_NE(table, nullptr) << message;
  const sundisk_site site{-70.7, -30.2, 2200};
  // The largest differences found, in degrees. The model's constant is the index into worst_hgc,
  // so classic has to be 0 and iau 1, as the printf at the end assumes too.
  double worst_hgc[2] = {0, 0}, worst_hgs = 0;
  for (const int model : {SUNDISK_MODEL_CLASSIC, SUNDISK_MODEL_IAU})
    for (const char *when : {"1961.03.01", "1999.12.31_17:21", "2024.04.08_18:17", "2059.06.30"}) {
      const sundisk_options options{model, 695700};
      observation o;
      observer_where where;
      std::string why;
      ASSERT_EQ(observe(ephemeris::core_of(*table), read(when), site, options, o, why, &where),
                SUNDISK_OK)
          << why;
      // The frames core gets the same instant, the same model and radius, and the Earth's position
      // and velocity that observe worked with. With another Earth or another radius, a difference
      // below would say nothing about the frames themselves.
      const frame_epoch epoch{read(when),
                              {where.earth[0], where.earth[1], where.earth[2]},
                              {where.earth[3], where.earth[4], where.earth[5]},
                              model,
                              695700,
                              0};
      for (const auto &[view, at] : {std::pair{&o.earth, where.earth}, std::pair{&o.site, where.at}}) {
        // The positions come in metres and the frames work in km. The velocity is zero and the
        // flag in the calls below is false, since only places are compared.
        const frame_state in{{at[0] / 1000, at[1] / 1000, at[2] / 1000}, {0, 0, 0}};
        frame_state hgc, hgs;
        ASSERT_EQ(convert_state(SUNDISK_FRAME_ICRF, SUNDISK_FRAME_HGC, in, false, epoch, hgc, why), 0);
        ASSERT_EQ(convert_state(SUNDISK_FRAME_ICRF, SUNDISK_FRAME_HGS, in, false, epoch, hgs, why), 0);
        // remainder brings the difference into -180 to 180 degrees, so that 359.9999 against
        // 0.0001 counts as 0.0002 and not as nearly a full turn.
        const double dl = std::remainder(hgc.pos[0] - view->l0_deg, 360.0);
        const double dh = std::remainder(hgs.pos[0] - view->hgln_deg, 360.0);
        worst_hgc[model] =
            std::max({worst_hgc[model], std::fabs(dl), std::fabs(hgc.pos[1] - view->b0_deg)});
        worst_hgs = std::max({worst_hgs, std::fabs(dh), std::fabs(hgs.pos[1] - view->b0_deg)});
      }
    }
  sundisk_table_close(table);
  EXPECT_LT(worst_hgc[SUNDISK_MODEL_CLASSIC], 1e-8) << "deg";
  // iau: hgc's light time is the viewer's own, and the Sun's centre turns
  // about the barycentre meanwhile (sundisk/frames.h: < 3e-6 deg, 0.01").
  EXPECT_LT(worst_hgc[SUNDISK_MODEL_IAU], 3e-6) << "deg";
  // Stonyhurst: the view's HGLN is L0 less the Earth's, whose light times
  // differ by the site's few thousand km: some 1e-6 deg.
  EXPECT_LT(worst_hgs, 1e-5) << "deg";
  // Prints the differences also when the test passes, so that one can see how much of each limit
  // is used up.
  std::printf("hgc against L0, B0: classic %.2g deg, iau %.2g deg; hgs against HGLN, B0: %.2g deg\n",
              worst_hgc[0], worst_hgc[1], worst_hgs);
}

namespace {

TEST(run_test, selftest_leap_expiry_and_earth_orientation) {
  const ran self = run_with({"--selftest"});
  EXPECT_EQ(self.status, exit_ok) << self.out << self.err;
  EXPECT_NE(self.out.find("pass"), std::string::npos);
  EXPECT_EQ(self.out.find("FAIL"), std::string::npos) << self.out;
  // Past the table's expiry: computed, and said once per run.
  const ran late = run_with({"2027-06-30T12:00Z", "-n", "3", "-step", "1d", "-o", "csv"});
  EXPECT_EQ(late.status, exit_ok);
  double t = 0;
  // The last instant of the series above, two days after its start. If the leap-second table has
  // not expired by then, the earlier instants lie before its expiry as well.
  ASSERT_EQ(sundisk_parse_time("2027-07-02T12:00Z", &t), SUNDISK_OK);
  const std::string warning = "sundisk: warning: the leap-second table";
  const std::size_t first = late.err.find(warning);
  // The library is asked whether the instant is past the expiry, so the test holds with a newer
  // leap-second table too. If it is past, one warning must appear for the whole run and not one
  // for each instant; if not, none.
  if (sundisk_past_leap_expiry(t)) {
    EXPECT_NE(first, std::string::npos) << late.err;
    EXPECT_EQ(late.err.find(warning, first + 1), std::string::npos) << late.err;
  } else {
    EXPECT_EQ(first, std::string::npos) << late.err;
  }
  EXPECT_EQ(run_with({"2024-04-08T18:17Z"}).err, "");
  // An Earth-orientation file moves the iau site, not the classic one.
  const std::string eop = source_file("tests/data/eop/eopc04_14.excerpt");
  const ran with = run_with({"2017-01-02T12:00Z", "-model", "iau", "-eop", eop, "-o", "csv"});
  const ran without = run_with({"2017-01-02T12:00Z", "-model", "iau", "-o", "csv"});
  ASSERT_EQ(with.status, exit_ok) << with.err;
  EXPECT_NE(with.out, without.out);
  const ran classic = run_with({"2017-01-02T12:00Z", "-eop", eop, "-o", "csv"});
  const ran plain = run_with({"2017-01-02T12:00Z", "-o", "csv"});
  // The whole output is compared, which shows that the classic model takes nothing from the file.
  // For iau the two outputs have to differ.
  EXPECT_EQ(classic.out, plain.out);
  const ran missing = run_with({"2000-01-01T12:00Z", "-model", "iau", "-eop", "/nonexistent"});
  EXPECT_EQ(missing.status, exit_ephemeris_failed);
  // An instant the table holds but the file does not: the file is named.
  const ran beyond = run_with({"2020-01-01T00:00Z", "-model", "iau", "-eop", eop, "-o", "csv"});
  // The ephemeris table reaches to 2060, so only the Earth-orientation file falls short here. The
  // message must blame that file, and the last check makes sure that the table is not named
  // instead.
  EXPECT_EQ(beyond.status, exit_ephemeris_failed);
  EXPECT_NE(beyond.err.find("outside the Earth orientation file's rows"), std::string::npos)
      << beyond.err;
  EXPECT_EQ(beyond.err.find("outside the table"), std::string::npos) << beyond.err;
}

}  // namespace

namespace {

TEST(run_test, every_model_writes_back_the_instant_it_read) {
  // A precise model reads these dates as the modern conventions do; its
  // records must name the instant it read, not the classic reading of it
  // (which is 1.2 s away in 1967 and minutes before 1960).
  const struct {
    // The instant as typed, as the records must write it with six decimals, and as the text report
    // shows it, rounded to the second: 15.5 becomes 16 and 42.995 becomes 43.
    const char *given, *iso, *report;
  } cases[] = {
      {"1613-06-03T12:00Z", "1613-06-03T12:00:00.000000Z", "1613.06.03_12:00:00_UT"},
      {"1955-03-01T06:30:15.5Z", "1955-03-01T06:30:15.500000Z", "1955.03.01_06:30:16_UT"},
      {"1961-01-01T00:00Z", "1961-01-01T00:00:00.000000Z", "1961.01.01_00:00:00_UT"},
      {"1967-12-31T10:46:42.995Z", "1967-12-31T10:46:42.995000Z", "1967.12.31_10:46:43_UT"},
      {"1971-12-31T23:59:59Z", "1971-12-31T23:59:59.000000Z", "1971.12.31_23:59:59_UT"},
      {"2024-04-08T18:17Z", "2024-04-08T18:17:00.000000Z", "2024.04.08_18:17:00_UT"},
  };
  for (const auto &c : cases)
    for (const char *model : {"classic", "iau", "almanac"}) {
      SCOPED_TRACE(std::string(c.given) + " " + model);
      // The builtin ephemeris lets the test go back to 1613, far before the default table begins,
      // and spares it the skip for a table that is not built.
      const ran csv = run_with({c.given, "-f", "builtin", "-model", model, "-o", "csv"});
      ASSERT_EQ(csv.status, exit_ok) << csv.err;
      const auto rows = lines_of(csv.out);
      ASSERT_EQ(rows.size(), 3u);
      EXPECT_EQ(rows[1].substr(0, rows[1].find(',')), c.iso);
      const ran json = run_with({c.given, "-f", "builtin", "-model", model, "-o", "json"});
      EXPECT_EQ(json.out.rfind(std::string("{\"time_utc\":\"") + c.iso + "\"", 0), 0u) << json.out;
      const ran text = run_with({c.given, "-f", "builtin", "-model", model});
      EXPECT_NE(text.out.find(std::string(" at ") + c.report), std::string::npos) << text.out;
      const ran fits = run_with({c.given, "-f", "builtin", "-model", model, "-o", "fits"});
      // The same time stamp without its closing Z, which the FITS card does not carry.
      const std::string date(c.iso, std::strlen(c.iso) - 1);
      EXPECT_NE(fits.out.find("DATE-OBS= '" + date + "'"), std::string::npos) << fits.out;
    }
}

TEST(run_test, the_precise_models_read_utc_before_1972_as_it_ran) {
  // sunpy 4.1 (astropy's UTC with its fractional offsets) gives L0
  // 202.75875684240123 deg at this instant; sundisk's iau model agrees
  // within 0.02" once it reads UTC the same way (the classic model reads
  // whole seconds, 1.2 s apart here).
  const ran iau = run_with({"1967-12-31T10:46:42.995Z", "-model", "iau", "-o", "json"});
  ASSERT_EQ(iau.status, exit_ok) << iau.err;
  // The record has more than one view, so the Earth's is found first and l0_deg is searched from
  // there on. The + 9 steps over the name with its quotes and colon.
  const auto at = iau.out.find("\"earth\":{\"dist_au\":");
  ASSERT_NE(at, std::string::npos);
  const auto l0 = iau.out.find("\"l0_deg\":", at) + 9;
  const double l0_deg = std::strtod(iau.out.c_str() + l0, nullptr);
  // The limit is 0.02 arcseconds turned into degrees, about 5.6e-6.
  EXPECT_NEAR(l0_deg, 202.75875684240123, 0.02 / 3600);
  // The model may follow the date on the command line.
  const ran before = run_with({"-model", "iau", "1967-12-31T10:46:42.995Z", "-o", "json"});
  // How the date is read depends on the model, so it can be settled only once the whole command
  // line is known. If it were read at once, this order of the arguments would give the classic
  // reading.
  EXPECT_EQ(before.out, iau.out);
  const ran classic = run_with({"1967-12-31T10:46:42.995Z", "-o", "json"});
  // Compares the records up to the site's location, the part with the time and the views, so that
  // a difference further on cannot make the test pass.
  EXPECT_NE(classic.out.substr(0, classic.out.find("\"site_location\"")),
            iau.out.substr(0, iau.out.find("\"site_location\"")));
}

}  // namespace
