// The command line and the run, in-process.
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "driver/entry.h"
#include "tests/driver_reference.h"
#include <sundisk/ephemeris.h>
#include <sundisk/time.h>

namespace {

using namespace sundisk;

constexpr const char *usage =
    "Usage: sundisk DATE_TIME [-f TABLE] [-lat LAT] [-lon LON] [-alt ALT]\n";

struct parsed {
  int result;
  double t, lon, lat, alt;
  std::string path;
};

parsed parse(std::vector<std::string> args) {
  args.insert(args.begin(), "sundisk");
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  parsed p{};
  char path[table_path_size];
  path[0] = 'x';  // must be cleared
  p.t = -1;
  p.result = parse_args(static_cast<int>(argv.size()), argv.data(), &p.t, &p.lon, &p.lat, &p.alt, path);
  p.path = path;
  return p;
}

struct ran {
  int status;
  std::string out, err;
};

ran run_with(std::vector<std::string> args) {
  args.insert(args.begin(), "sundisk");
  std::vector<char *> argv;
  for (auto &a : args) argv.push_back(a.data());
  std::FILE *out = std::tmpfile();
  std::FILE *err = std::tmpfile();
  ran r;
  r.status = run(static_cast<int>(argv.size()), argv.data(), out, err);
  r.out = slurp(out);
  r.err = slurp(err);
  return r;
}

bool have_default_table() {
  std::FILE *f = std::fopen(pleph_default_table(), "rb");
  if (f) std::fclose(f);
  return f != nullptr;
}

struct parse_case {
  const char *note;
  std::vector<std::string> args;
  int result;
  const char *date;  // expected instant, as a text sscan_time reads; null: no date
  double lon, lat, alt;
  const char *path;
};

TEST(command_line_test, arguments_are_classified_whole) {
  const std::string long_path(300, 'p');
  const std::string longest_path(255, 'p');
  const parse_case cases[] = {
      {"no arguments", {}, -1, nullptr, -118.0577, 34.2241, 1742, ""},
      {"a date alone keeps the defaults", {reference}, 0, reference, -118.0577, 34.2241, 1742, ""},
      {"options set the site", {"-lon", "10", reference, "-lat", "-20.5", "-alt", "0"}, 0, reference, 10, -20.5, 0, ""},
      {"an option last has no value", {reference, "-lon", "10", "-lat"}, 0, reference, 10, 34.2241, 1742, ""},
      {"a value without a number keeps the setting", {"-lon", "east", reference}, 0, reference, -118.0577, 34.2241, 1742, ""},
      {"nan and inf name no site and keep the setting", {"-lat", "10", "-lat", "nan", "-lon", "-inf", "-alt", "INFINITY", reference}, 0, reference, -118.0577, 10, 1742, ""},
      {"a huge finite value is a number", {"-lon", "1e308", reference}, 0, reference, 1e308, 34.2241, 1742, ""},
      {"a value is read by its leading number", {"-alt", " 12.5m", reference}, 0, reference, -118.0577, 34.2241, 12.5, ""},
      {"an option's value is the next argument, even an option", {"-lon", "-lat", "5", reference}, 0, reference, -118.0577, 34.2241, 1742, ""},
      {"-f names the table; a later -f replaces it", {"-f", "a.405", reference, "-f", "b.405"}, 0, reference, -118.0577, 34.2241, 1742, "b.405"},
      {"-f with an empty value selects the default table", {"-f", "a.405", "-f", "", reference}, 0, reference, -118.0577, 34.2241, 1742, ""},
      {"a 255-character path fits", {"-f", longest_path, reference}, 0, reference, -118.0577, 34.2241, 1742, longest_path.c_str()},
      {"unknown or capitalised options are dates that fail", {"-x", "-F", reference}, 0, reference, -118.0577, 34.2241, 1742, ""},
      {"the last accepted date wins", {"2010.01.01_12:00", reference}, 0, reference, -118.0577, 34.2241, 1742, ""},
      {"a rejected date after an accepted one changes nothing", {reference, "garbage", "0000.06.01_00:00"}, 0, reference, -118.0577, 34.2241, 1742, ""},
      {"a date in year 0 is rejected", {"0000.06.01_00:00"}, -1, nullptr, -118.0577, 34.2241, 1742, ""},
      {"a date before year 0 is rejected", {"-0100.06.01_00:00"}, -1, nullptr, -118.0577, 34.2241, 1742, ""},
      {"options alone", {"-lon", "10"}, -1, nullptr, 10, 34.2241, 1742, ""},
      {"year 1 is accepted", {"0001.06.01_00:00_TAI"}, 0, "0001.06.01_00:00_TAI", -118.0577, 34.2241, 1742, ""},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    const parsed p = parse(c.args);
    EXPECT_EQ(p.result, c.result);
    if (c.date) {
      EXPECT_EQ(p.t, sscan_time(c.date));
    }
    EXPECT_EQ(p.lon, c.lon);
    EXPECT_EQ(p.lat, c.lat);
    EXPECT_EQ(p.alt, c.alt);
    EXPECT_EQ(p.path, c.path);
  }
  // Guards the 256-byte buffer: refused, never copied in part.
  const parsed p = parse({reference, "-f", long_path});
  EXPECT_EQ(p.result, -1);
  EXPECT_EQ(p.path, "");
}

TEST(run_test, usage_and_status_2_without_an_accepted_date) {
  const std::string long_path(256, 'p');
  const std::vector<std::vector<std::string>> lines = {
      {}, {"garbage"}, {"-lon", "10"}, {"0000.01.01_00:00"}, {reference, "-f", long_path}};
  for (const auto &args : lines) {
    const ran r = run_with(args);
    EXPECT_EQ(r.status, exit_usage);
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, usage);
  }
}

TEST(run_test, reference_instant_on_the_default_table) {
  if (!have_default_table()) GTEST_SKIP() << "default table " << pleph_default_table() << " not built";
  const ran r = run_with({reference});
  EXPECT_EQ(r.status, exit_ok);
  EXPECT_EQ(r.out, reference_report);
  EXPECT_EQ(r.err, "");
  // Naming the default table with -f is the same run.
  const ran f = run_with({"-f", pleph_default_table(), reference});
  EXPECT_EQ(f.out, reference_report);
}

TEST(run_test, failed_lookup_prints_the_header_only_and_status_1) {
  const ran missing = run_with({"-f", "/nonexistent/table.405", reference});
  EXPECT_EQ(missing.status, exit_ephemeris_failed);
  EXPECT_EQ(missing.out,
            "Local ephemeris for lon -118.06 lat 34.22 alt 1742 at 1999.12.31_17:21:13_UT\n");
  // The reader's own message goes to the process's standard error: the
  // binary test reads it.

  if (!have_default_table()) GTEST_SKIP() << "default table " << pleph_default_table() << " not built";
  const ran outside = run_with({"2100.01.01_00:00"});
  EXPECT_EQ(outside.status, exit_ephemeris_failed);
  EXPECT_EQ(outside.out,
            "Local ephemeris for lon -118.06 lat 34.22 alt 1742 at 2100.01.01_00:00:00_UT\n");
}

}  // namespace
