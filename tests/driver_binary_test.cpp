// The real sundisk binary: output streams and exit statuses.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/driver_reference.h"

#include <sundisk/ephemeris.h>

namespace {


// Inside single quotes the shell takes each character as it stands, so the quote itself is the one
// character to treat: it closes the string, adds an escaped quote and opens the string again. it's
// becomes 'it'\''s', and an empty text becomes '', which still counts as an argument.
std::string shell_quoted(const std::string &s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

struct ran {
  // The exit status, or -1 when the command did not end by exiting; no case here expects -1, so
  // such an end fails its check.
  int status;
  std::string out, err;
};

// A shell command run, its standard error kept apart.
ran shell(const std::string &command) {
  // Cases run in parallel processes: each needs a file of its own.
  std::string err_file = ::testing::TempDir() + "sundisk_binary_test.XXXXXX";
  // mkstemp overwrites the six X in place, so err_file holds the real name from here on. It also
  // creates the file, which keeps the name from being taken by a parallel case.
  const int fd = mkstemp(err_file.data());
  EXPECT_GE(fd, 0) << err_file;
  // The shell opens the file again by name, so this descriptor has done its work.
  close(fd);
  ran r;
  // popen carries standard output alone. The redirection is put at the end of the text, so in a
  // pipeline it covers the last command, here the binary, and not a printf that feeds it.
  std::FILE *pipe = popen((command + " 2>" + shell_quoted(err_file)).c_str(), "r");
  char buf[4096];
  // Reads to the end of the stream before pclose, since a command still writing could otherwise
  // fail on a closed pipe. Appending by count keeps NUL bytes in the text.
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) r.out.append(buf, n);
  // pclose waits for the command to end, so the error file is complete when it is read below.
  const int w = pclose(pipe);
  r.status = WIFEXITED(w) ? WEXITSTATUS(w) : -1;
  std::ifstream e(err_file);
  std::stringstream ss;
  ss << e.rdbuf();
  r.err = ss.str();
  std::remove(err_file.c_str());
  return r;
}

// The binary run after the shell words `before` (assignments, a pipe in).
ran sundisk_after(const std::string &before, const std::vector<std::string> &args) {
  // A run that does not end by itself is killed, and fails its case.
  std::string command = before + "timeout -s KILL 20 " + shell_quoted(SUNDISK_BINARY);
  // Each argument is quoted on its own, so spaces, quotes and newlines in it reach the binary as
  // one word. `before` goes in unquoted because it is shell text, and it must bring its own
  // trailing space.
  for (const auto &a : args) command += " " + shell_quoted(a);
  return shell(command);
}

// The binary run with SUNDISK_SITE set to site, or unset when site is null.
ran sundisk_with_site(const char *site, const std::vector<std::string> &args) {
  // A null site removes the variable rather than leaving it alone, so that a SUNDISK_SITE set
  // where the tests run cannot change the expected reports.
  return sundisk_after(
      site ? "SUNDISK_SITE=" + shell_quoted(site) + " " : std::string("env -u SUNDISK_SITE "), args);
}

// The end of a refused command line's error text; cases append it to the reason and compare the
// whole stream, so a change of wording in the program must be made here too.
constexpr const char *usage_text =
    "Usage: sundisk [OPTION]... DATE_TIME\n"
    "Try 'sundisk --help' for more information.\n";

// The usual way to run a case: no site in the environment, so the site comes from the arguments or
// the program's default.
ran sundisk(const std::vector<std::string> &args) { return sundisk_with_site(nullptr, args); }

// Tells only whether the file opens; cases use it to skip when a table or page has not been built.
bool readable(const std::string &path) {
  std::ifstream f(path);
  return f.good();
}

// The seven numbers of the row that follows heading number `which` (0, 1).
std::vector<double> row(const std::string &report, int which) {
  std::istringstream in(report);
  std::string line;
  // A report is a header, then a heading and a row, twice. Three reads stop on the first row
  // (which = 0) and five on the second (which = 1).
  for (int i = 0; i < 3 + 2 * which; ++i) std::getline(in, line);
  // Zeros to start with: a short or odd line converts fewer than seven numbers, fails the check
  // below and still returns a vector that can be indexed.
  std::vector<double> v(7);
  EXPECT_EQ(std::sscanf(line.c_str(), "%lf %lf %lf %lf %lf %lf %lf", &v[0], &v[1], &v[2], &v[3],
                        &v[4], &v[5], &v[6]),
            7)
      << line;
  return v;
}

// Compares the report byte for byte, so any change of format or of a last digit shows here.
TEST(binary_test, reference_instant_prints_the_five_lines) {
  if (!readable(pleph_default_table())) GTEST_SKIP() << "default table not built";
  const ran r = sundisk({reference});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, reference_report);
  EXPECT_EQ(r.err, "");
}

TEST(binary_test, other_byte_order_gives_the_same_report) {
  // The result is held against the stored text and the table is named with -f, so this case needs
  // no default table.
  const std::string swapped = std::string(SUNDISK_TABLE_DIR) + "/de405_swapped.405";
  if (!readable(swapped)) GTEST_SKIP() << swapped << " not built";
  const ran r = sundisk({reference, "-f", swapped});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, reference_report);
}

TEST(binary_test, de200_agrees_with_de405) {
  const std::string de200 = std::string(SUNDISK_TABLE_DIR) + "/de200.200";
  if (!readable(de200) || !readable(pleph_default_table())) GTEST_SKIP() << "tables not built";
  for (const char *when : {reference, "1965.03.07_12:00_UT", "2024.04.08_18:00_UT"}) {
    SCOPED_TRACE(when);
    const ran a = sundisk({when});
    const ran b = sundisk({when, "-f", de200});
    // A fatal check, because row() below would otherwise parse the output of a failed run and bury
    // the real cause.
    ASSERT_EQ(a.status, 0);
    ASSERT_EQ(b.status, 0);
    // Distance, L0, B0, VR, VN, VW, Carrington number: the Earth-Sun
    // states of DE200 and DE405 differ by about 1e-9 au, below all but the
    // last printed digit.
    const double tol[7] = {1e-8, 1.5e-3, 1.5e-4, 0.015, 0.015, 0.15, 1.5e-6};
    for (int which = 0; which < 2; ++which) {
      const auto x = row(a.out, which), y = row(b.out, which);
      for (int k = 0; k < 7; ++k) EXPECT_NEAR(x[k], y[k], tol[k]) << "row " << which << " col " << k;
    }
  }
}

// Status 2 means the command line was refused, with nothing on standard output; status 1 means the
// run itself failed, after the header line was printed. The first two runs need no default table
// and so come before the skip.
TEST(binary_test, exit_statuses_tell_failures_apart) {
  const ran usage = sundisk({"not-a-date"});
  EXPECT_EQ(usage.status, 2);
  EXPECT_EQ(usage.out, "");
  // The program's name without its folders, and where to read more.
  EXPECT_EQ(usage.err, std::string("sundisk: cannot read 'not-a-date' as a date or an option\n") +
                           usage_text);

  const ran missing = sundisk({reference, "-f", "/nonexistent.405"});
  EXPECT_EQ(missing.status, 1);
  EXPECT_EQ(missing.out.find('\n'), missing.out.size() - 1) << "header line only";
  EXPECT_EQ(missing.err,
            "** Error: Unable to open file \"/nonexistent.405\" for read: No such file or "
            "directory\n");

  if (!readable(pleph_default_table())) GTEST_SKIP() << "default table not built";
  const ran outside = sundisk({"2100.01.01_00:00"});
  EXPECT_EQ(outside.status, 1);
  // No site was given, so the header shows the default one; the date is printed with its seconds
  // and zone filled in.
  EXPECT_EQ(outside.out,
            "Local ephemeris for lon -118.06 lat 34.22 alt 1742 at 2100.01.01_00:00:00_UT\n");
  // rfind with position 0 matches only at the start of the text, so the rest of the message is
  // left open.
  EXPECT_EQ(without_leap_warning(outside.err)
                .rfind("sundisk: 2100.01.01_00:00:00_UT is outside the table ", 0),
            0u)
      << outside.err;
}

TEST(binary_test, extreme_command_lines_end_at_once) {
  if (!readable(pleph_default_table())) GTEST_SKIP() << "no default table at " << pleph_default_table();
  const std::string ref = reference;
  struct Case {
    std::string note;
    std::vector<std::string> args;
    int status;  // 0: a report of five lines; 1: the header alone; 2: usage
  };
  // Three cases show how far a large time field carries from 2000: 10^9 hours are about 114079
  // years, 10^9 minutes about 1901 and 10^9 seconds about 31.7, so only the last stays inside the
  // table. 10^10 hours no longer fits a 32-bit int (at most 2147483647) and is refused as usage
  // instead.
  const Case cases[] = {
      {"a 10000-character date", {std::string(10000, '1')}, 2},
      {"a 10000-character date after a good one is refused too", {ref, ref + std::string(9973, '9')}, 2},
      {"a 300-character table path", {ref, "-f", std::string(300, 't')}, 2},
      {"a 50-character zone", {"2000.01.01_12:00_" + std::string(50, 'A')}, 2},
      {"JD_1e300", {"JD_1e300"}, 2},
      {"JD_INF", {"JD_INF"}, 2},
      {"JD_NAN", {"JD_NAN"}, 2},
      {"JD_-1e300", {"JD_-1e300"}, 2},
      {"year 10^11", {"100000000000.01.01_00:00_UT"}, 2},
      {"year -10^11", {"-100000000000.01.01_00:00_UT"}, 2},
      {"10^9 hours: year 116079, past the table", {"2000.01.01_1000000000:00_UT"}, 1},
      {"10^9 minutes: year 3901, past the table", {"2000.01.01_00:1000000000_UT"}, 1},
      {"10^9 seconds: year 2031", {"2000.01.01_00:00:1000000000_UT"}, 0},
      {"10^10 hours, beyond an int", {"2000.01.01_10000000000:00_UT"}, 2},
      {"-lat nan is no latitude", {ref, "-lat", "nan"}, 2},
      {"-lon 1e308 is no longitude", {ref, "-lon", "1e308"}, 2},
      {"-alt 1e308 is beyond any site", {ref, "-alt", "1e308"}, 2},
      {"the highest site", {ref, "-alt", "1e8"}, 0},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    // A run that hangs is killed after 20 seconds, and its status then matches none of the three
    // expected.
    const ran r = sundisk(c.args);
    EXPECT_EQ(r.status, c.status) << r.err;
    if (c.status == 2) {
      EXPECT_EQ(r.out, "");
      // The newline before the word requires a line with the reason ahead of the usage text.
      EXPECT_NE(r.err.find("\nUsage: "), std::string::npos) << r.err;
    } else {
      EXPECT_EQ(std::count(r.out.begin(), r.out.end(), '\n'), c.status == 0 ? 5 : 1) << r.out;
      // A NaN prints as nan or -nan, and this search finds both.
      EXPECT_EQ(r.out.find("nan"), std::string::npos) << r.out;
    }
  }
  // The limit appears as 1e+08, and the case above with 1e8 exactly is accepted, so the bound
  // itself belongs to the range.
  EXPECT_EQ(sundisk({ref, "-alt", "1e308"}).err,
            std::string("sundisk: -alt: '1e308' is outside -12000 to 1e+08\n") + usage_text);
}

TEST(binary_test, gnu_spellings_and_the_end_of_the_options) {
  // What a GNU user types, and the program's own spelling of it.
  const ran gnu = sundisk({"--lat=34.2", "--lon", "-118", "--alt", "1742", "--model", "IAU",
                           "--format", "CSV", "2024-04-08T18:17Z"});
  const ran own = sundisk({"-lat", "34.2", "-lon", "-118", "-alt", "1742", "-model", "iau", "-o",
                           "csv", "2024-04-08T18:17Z"});
  // Only these checks need the table. The two comparisons after them hold without it as well,
  // since both spellings must then fail in the same words.
  if (readable(pleph_default_table())) {
    EXPECT_EQ(gnu.status, 0) << gnu.err;
    EXPECT_EQ(gnu.out.rfind("time_utc,viewpoint,", 0), 0u) << gnu.out;
    // One instant in CSV is a heading and two rows.
    EXPECT_EQ(std::count(gnu.out.begin(), gnu.out.end(), '\n'), 3);
  }
  EXPECT_EQ(gnu.out, own.out);
  EXPECT_EQ(gnu.err, own.err);
  // After "--" a text is a date even when it begins with a dash.
  const ran negative = sundisk({"--", "-4000.01.01"});
  // The refusal names the year, which shows that the text was read as a date and not as an unknown
  // option.
  EXPECT_EQ(negative.status, 2);
  EXPECT_EQ(negative.out, "");
  EXPECT_EQ(negative.err, std::string("sundisk: '-4000.01.01' lies before the year 1\n") + usage_text);
}

TEST(binary_test, a_site_given_whole_wins_over_a_broken_site_variable) {
  if (!readable(pleph_default_table())) GTEST_SKIP() << "default table not built";
  // The variable has two numbers where three are needed. With longitude, latitude and altitude all
  // on the command line nothing is missing, so the bad value costs only a warning.
  const ran r = sundisk_with_site("10 52", {reference, "-lon", "-118.0577", "-lat", "34.2241",
                                            "-alt", "1742"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, reference_report);
  EXPECT_EQ(r.err, "sundisk: warning: SUNDISK_SITE: '10 52' is not 'LON LAT ALT'; ignored\n");
  // With only the altitude given, longitude and latitude would have to come from the variable, so
  // the same bad value now stops the run.
  const ran refused = sundisk_with_site("10 52", {reference, "-alt", "1742"});
  EXPECT_EQ(refused.status, 2);
  EXPECT_EQ(refused.out, "");
  EXPECT_EQ(refused.err,
            std::string("sundisk: SUNDISK_SITE: '10 52' is not 'LON LAT ALT'\n") + usage_text);
}

TEST(binary_test, help_version_and_the_man_page) {
  const ran help = sundisk({"--help"});
  EXPECT_EQ(help.status, 0);
  EXPECT_NE(help.out.find("SYNOPSIS"), std::string::npos);
  const ran version = sundisk({"--version"});
  EXPECT_EQ(version.status, 0);
  // The version number is written out here and has to move with the program's.
  EXPECT_EQ(version.out.rfind("sundisk 1.0.0\n", 0), 0u);
  if (!readable(SUNDISK_MAN_PAGE)) GTEST_SKIP() << "man page not built";
  if (std::system("command -v man >/dev/null 2>&1") != 0) GTEST_SKIP() << "no man";
  // A fixed width keeps line breaks independent of the terminal, -l formats the named file instead
  // of searching the installed pages, and man's own complaints join the page so that a failure
  // shows them.
  const std::string command =
      "MANWIDTH=80 man -l " + shell_quoted(SUNDISK_MAN_PAGE) + " 2>&1";
  std::FILE *pipe = popen(command.c_str(), "r");
  std::string page;
  char buf[4096];
  for (std::size_t n; (n = std::fread(buf, 1, sizeof buf, pipe)) > 0;) page.append(buf, n);
  EXPECT_EQ(pclose(pipe), 0);
  for (const char *part : {"SYNOPSIS", "-step STEP", "EXIT STATUS", "SUNDISK_SITE"})
    EXPECT_NE(page.find(part), std::string::npos) << part << " in\n" << page;
}

TEST(binary_test, a_closed_pipe_ends_the_run_quietly) {
  if (!readable(pleph_default_table())) GTEST_SKIP() << "default table not built";
  // head leaves after 100 bytes while a million instants are still to be written, so the binary
  // meets a closed pipe. PIPESTATUS[0] is the binary's own status, where the pipeline's would be
  // head's; a death by SIGPIPE would give 141.
  const std::string command = shell_quoted(SUNDISK_BINARY) +
                              " 2000.01.01 -n 1000000 -step 1m -o csv 2>&1 | head -c 100 >/dev/null;"
                              " exit ${PIPESTATUS[0]}";
  // PIPESTATUS belongs to bash, while system() uses sh, hence the inner bash. The text is quoted a
  // second time to pass through the outer shell whole.
  const int w = std::system(("bash -c " + shell_quoted(command)).c_str());
  EXPECT_TRUE(WIFEXITED(w));
  EXPECT_EQ(WEXITSTATUS(w), 0);
}

}  // namespace

namespace {

// A shell script run with $S the binary, under a timeout that kills it.
ran script(const std::string &text) {
  // S reaches bash through the environment. The redirection that shell() adds lands outside the
  // quoted script, so it gathers the errors of every command in it, not just of the last.
  return shell("S=" + shell_quoted(SUNDISK_BINARY) + " timeout -s KILL 60 bash -c " +
               shell_quoted("export S; " + text));
}

// Counts newlines, so a last line without one is not counted.
std::size_t line_count(const std::string &s) { return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n')); }

}  // namespace

// Hostile input: each case refused with its reason and status, or read
// right; none hangs (the timeout kills it and fails its status).
TEST(binary_test, hostile_input_is_refused_with_its_reason) {
  if (!readable(pleph_default_table())) GTEST_SKIP() << "default table not built";
  const struct {
    // The script is a C string and cannot hold a NUL byte, so the text spells \0 and the shell's
    // printf makes the byte.
    const char *note, *script;
    // The status of the script's last command: the binary's where it ends the pipe, but that of
    // cut in the case that ends in cut.
    int status;
    const char *err;  // the whole error stream, or its start when it ends in '*'
    // For n instants CSV has 2n + 1 lines, a heading and two rows each: 3 for one instant, 5 for
    // two, 7 for three. A refused line of a list still counts as an instant. JSON has one line an
    // instant.
    std::size_t out_lines;
  } cases[] = {
      {"a NUL cuts no text short", "printf '2024-04-08\\0T18:17:00Z\\n' | $S - -o csv", 1,
       "sundisk: line 1: '2024-04-08\\x00...' holds the control byte \\x00, which no date has\n",
       3},
      {"a NUL in a list, as JSON",
       "printf '2024-04-08\\0T18:17:00Z\\n' | $S - -o json", 1, "sundisk: line 1: *", 1},
      {"standard input closed: no table read as the list", "$S - -o csv <&-", 1,
       "sundisk: '-': standard input is closed\n", 0},
      {"standard input closed, a table named", "$S - -f \"$($S --version | sed -n 's/^default table: \\(.*\\), DE.*/\\1/p')\" -o csv <&-", 1,
       "sundisk: '-': standard input is closed\n", 0},
      {"standard input a folder", "$S - -o csv < /", 1,
       "sundisk: '-': cannot read standard input: Is a directory\n", 1},
      {"a line without end is refused as soon as it is too long, in flat memory",
       "head -c 300000000 /dev/zero | tr '\\0' A | /usr/bin/time -q -f 'rss %M' $S - -o csv", 1,
       "sundisk: line 1: the line is longer than 255 characters, longer than any date: "
       "'AAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAAA...'\nrss *",
       3},
      {"a step below a microsecond", "$S 2024-04-08 -step 1e-320 -n 3", 2,
       "sundisk: -step: '1e-320' is shorter than 1 microsecond, the finest step a series "
       "has\n*",
       0},
      {"a step of a nanosecond", "$S 2024-04-08 -step 1e-9 -n 3", 2, "sundisk: -step: '1e-9' *", 0},
      {"a series beyond the calendar", "$S 2024-04-08 -step 1e308 -n 3", 2,
       "sundisk: -step and -n: the series would end after the year 999999\n*", 0},
      {"-j 300 on a 3-instant job opens one table",
       "ulimit -n 12; $S 2024-04-08 -step 1s -n 3 -j 300 -o csv", 0, "", 7},
      {"-j 300 beyond the open-file limit says why and goes on",
       "ulimit -n 9; $S 2024-04-08 -step 1s -n 20000 -j 300 -o csv | tail -1 | cut -c1-27", 0,
       "sundisk: warning: -j 300: no more table handles (** Error: Unable to open file *", 1},
      {"a byte order mark before the first line", "printf '\\xef\\xbb\\xbf2024-04-08T18:17Z\\n' | $S - -o csv", 0, "", 3},
      {"CR-only line ends", "printf '2024-04-08T18:17Z\\r2024-04-09\\r' | $S - -o csv", 0, "", 5},
      {"CR LF is one line end", "printf '2024-04-08T18:17Z\\r\\n\\r\\n2024-04-09' | $S - -o json", 0, "", 2},
      {"control bytes of a line are shown escaped", "printf '\\033[2J\\n' | $S - -o csv", 1,
       "sundisk: line 1: '\\x1B...' holds the control byte \\x1B, which no date has\n", 3},
      {"control bytes of a path are shown escaped", "$S 2024-04-08 -f \"$(printf '/no\\033[2J.405')\"",
       1, "** Error: Unable to open file \"/no\\x1B[2J.405\" for read: No such file or directory\n", 1},
      {"control bytes of an argument are shown escaped", "$S \"$(printf '2024\\033[2J')\"", 2,
       "sundisk: cannot read '2024\\x1B[2J' as a date or an option\n*", 0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    const ran r = script(c.script);
    EXPECT_EQ(r.status, c.status) << r.err;
    const std::string want = c.err;
    if (!want.empty() && want.back() == '*')
      EXPECT_EQ(r.err.substr(0, want.size() - 1), want.substr(0, want.size() - 1)) << r.err;
    else
      EXPECT_EQ(r.err, want);
    EXPECT_EQ(line_count(r.out), c.out_lines) << r.out;
    // The words of the note switch this check on, so they must stay in that case's note.
    if (std::string(c.note).find("flat memory") != std::string::npos) {
      // The last "rss " is the line that time adds after the program's own message.
      const auto at = r.err.rfind("rss ");
      ASSERT_NE(at, std::string::npos);
      // time gives the peak in kB, so the limit is 50 MiB; a run that stored the whole 300 MB line
      // would go far past it.
      EXPECT_LT(std::stol(r.err.substr(at + 4)), 50 * 1024) << "kB";
    }
  }
}

namespace {

TEST(binary_test, instants_past_the_leap_tables_expiry_are_marked_and_warned_of_once) {
  const std::string data = std::string(SUNDISK_SOURCE_DIR) + "/tests/data/leaps/";
  // Only the start of each warning is kept, enough to find it and to count it.
  const std::string expired = "sundisk: warning: the leap-second table (";
  const std::string refused = "sundisk: warning: '" + data + "altered.list': the '#h' hash";
  const struct {
    const char *note;
    std::string leaps;  // SUNDISK_LEAPS
    std::string input;  // standard input, for "-"
    std::vector<std::string> args;
    // One character a row, and an instant has two rows, so "0011" is a first day before the expiry
    // and a second past it. With -points there is a row for each point, hence the single "1". The
    // day of expiry itself already counts as expired, as 2027-12-28 shows.
    const char *marks;  // leap_expired of each row, in order
    bool warned, refused;
  } cases[] = {
      {"built-in table, before its expiry", "", "", {"2024-04-08T18:17Z"}, "00", false, false},
      {"built-in table, a series across its expiry", "", "",
       {"2026-06-27", "-n", "2", "-step", "1d"}, "0011", true, false},
      {"a list's lines past it: one warning", "", "2024-01-01\n2027-06-30T12:00Z\n2028-01-01\n",
       {"-"}, "001111", true, false},
      {"a valid newer list: not expired", data + "newer.list", "", {"2027-06-30T12:00Z"}, "00",
       false, false},
      {"... until its own expiry", data + "newer.list", "", {"2027-12-28"}, "11", true, false},
      {"points of a list after a date, both past it: one warning", "", "2028-01-01 1,2\n",
       {"2027-01-01", "-points", "-"}, "1", true, false},
      {"an altered list is refused, the built-in table kept", data + "altered.list", "",
       {"2027-06-30T12:00Z"}, "11", true, true},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    std::vector<std::string> args = c.args;
    args.insert(args.end(), {"-o", "csv"});
    // The assignment stands after the pipe, so it applies to the binary and not to printf. The
    // input serves as printf's format, so it must hold no percent sign or backslash.
    const std::string before = (c.input.empty() ? "" : "printf " + shell_quoted(c.input) + " | ") +
                               "SUNDISK_LEAPS=" + shell_quoted(c.leaps) + " ";
    const ran r = sundisk_after(before, args);
    // An expired or refused table only warns; the run still succeeds.
    EXPECT_EQ(r.status, 0) << r.err;
    std::istringstream rows(r.out);
    std::string line, marks;
    std::getline(rows, line);
    // The loop below takes the last character of each row as its mark, which works only while this
    // column is the last.
    EXPECT_TRUE(line.ends_with(",leap_expired")) << line;
    while (std::getline(rows, line)) marks += line.back();
    EXPECT_EQ(marks, c.marks) << r.out;
    const std::size_t first = r.err.find(expired);
    EXPECT_EQ(first != std::string::npos, c.warned) << r.err;
    if (first != std::string::npos) {
      // Searching again from one past the first find shows that the warning was not repeated.
      EXPECT_EQ(r.err.find(expired, first + 1), std::string::npos) << r.err;
    }
    EXPECT_EQ(r.err.find(refused) != std::string::npos, c.refused) << r.err;
  }
  // JSON says the same.
  const ran json = sundisk_after("SUNDISK_LEAPS='' ", {"2027-06-30T12:00Z", "-o", "json"});
  // In JSON the mark is the number 1, and the commas around it pin the whole field.
  EXPECT_NE(json.out.find(",\"leap_expired\":1,"), std::string::npos) << json.out;
  // --version names the list in use, and why another was refused.
  const ran version =
      sundisk_after("SUNDISK_LEAPS=" + shell_quoted(data + "newer.list") + " ", {"--version"});
  // These values come from the test's list file, so a change there must be repeated here and in
  // the case that runs on its day of expiry.
  EXPECT_NE(version.out.find("leap seconds: " + data +
                             "newer.list, TAI - UTC 38 s from 2027-01-01, expires 2027-12-28\n"),
            std::string::npos)
      << version.out;
  const ran altered =
      sundisk_after("SUNDISK_LEAPS=" + shell_quoted(data + "altered.list") + " ", {"--version"});
  EXPECT_NE(altered.out.find("the file is altered or damaged; the built-in table is used"),
            std::string::npos)
      << altered.out;
}

}  // namespace
