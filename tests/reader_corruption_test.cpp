// A real DE405 table of three records, damaged one way at a time: cut short
// at every field boundary, each header field given hostile values, records
// misplaced, unreadable paths.  Every damage ends in its own message and
// result 1 (status 1 and no rows from the program), the same message
// whether the reader returns it (the core, a sundisk_table handle) or
// prints it (the historical function), and the good table opens and
// evaluates exactly as before right after.
#include <gtest/gtest.h>
#include <sundisk/ephemeris.h>
#include <sundisk/solar.h>
#include <sundisk/time.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <bit>
#include <climits>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

#include "driver/entry.h"
#include "ephemeris/hooks.h"
#include "ephemeris/table.h"
#include "tests/driver_reference.h"
#include "tests/reader_status.h"
#include "tests/reader_stderr.h"

namespace {

namespace fs = std::filesystem;
namespace eph = sundisk::ephemeris;
namespace rd = sundisk::ephemeris::historical;
using eph::series;
using bytes = std::vector<unsigned char>;

// Five records of recsize bytes: record 0 holds the header, record 1 the constants, and records 2
// to 4 the data, so data record n starts at byte n * recsize.
const std::string good_table = SUNDISK_TABLE_DIR "/de405_cut.405";
// 1018 doubles of 8 bytes, the record length the triple messages quote for this series.
constexpr int recsize = 8144;
// One date in each of the three data records (numbers 2, 3 and 4).
constexpr double in_record[5] = {0, 0, 2451545.0, 2451580.25, 2451620.75};
// The program's instants in the same records: the reference instant, and
// the UT times of the dates above.
constexpr const char *instants[5] = {"", "", reference, "2000.02.05_17:58_UT",
                                     "2000.03.17_05:58_UT"};
constexpr double nan = std::numeric_limits<double>::quiet_NaN();

// The values of -1 and the -999 rows are marks that no call has replaced; same_results compares
// only rows and emrat.
struct evaluation {
  int rc = -1;
  int status = -1;  // as the core gives it
  std::string err;
  eph::series_states rows;
  double emrat = 0;
  int nut_count = 0, lib_count = 0;
  const eph::state_vector &operator[](series s) const { return rows[eph::index(s)]; }
};

// Every series at once on the shared table, so that every triple is
// evaluated.
evaluation evaluate(const std::string &path, double jd) {
  evaluation e;
  // A row still at -999 afterwards was never written, which is how check shows that a refused
  // table wrote no state, and hostile_triples that an absent series was skipped.
  for (eph::state_vector &v : e.rows) v.fill(-999.0);
  eph::series_set every;
  for (int i = 0; i < eph::series_count; ++i) every.add(static_cast<series>(i));
  eph::source *s = nullptr;
  e.status = rd::source_for(path.c_str(), s, e.err);
  // A null source after a failed opening casts to null as well, so both cases leave here with rc 1
  // and with the status and message that source_for gave.
  auto *t = dynamic_cast<eph::table *>(s);
  if (t == nullptr) {
    e.rc = 1;
    return e;
  }
  e.emrat = t->header().earth_moon_mass_ratio;
  // The counts come from the header rather than from the rows, so a triple whose coefficients were
  // set to 0 shows up here as an absent series.
  e.nut_count = t->header().block(series::nutations).coefficients;
  e.lib_count = t->header().block(series::librations).coefficients;
  e.status = t->evaluate(jd, 0, every, false, e.rows, e.err);
  e.rc = e.status == SUNDISK_OK ? 0 : 1;
  return e;
}

// The rows are compared byte for byte, so even a difference in the last bit or in the sign of a
// zero counts. Status and message are left to the caller.
bool same_results(const evaluation &a, const evaluation &b) {
  return std::memcmp(a.rows.data(), b.rows.data(), sizeof a.rows) == 0 && a.emrat == b.emrat;
}

using vec6 = std::array<double, 6>;

// opened separates a table refused at opening from one that opens and fails at a date. In the
// first case no state is asked for, and out keeps its -999 fill.
struct face_result {
  bool opened = false;
  int rc = -1;
  vec6 out;
  std::string message;
  int observed = -1;  // the status of an observation in the same record
  std::string observe_message;
};

// The Earth from the Sun through a handle of its own, in data record
// `record`: the message as returned, without its newline; and the
// observation of the program's instant there.
face_result through_a_handle(const std::string &path, int record) {
  // record is 2, 3 or 4; entries 0 and 1 of in_record and instants are placeholders that let the
  // record number serve directly as the index.
  const double jd = in_record[record];
  face_result r;
  r.out.fill(-999.0);
  char message[1024];
  sundisk_table *h = nullptr;
  r.rc = sundisk_table_open_status(path.c_str(), &h, message, sizeof message);
  // The handle, not the code, decides whether to go on: without one there is nothing to evaluate
  // or close, and r.rc already holds the opening's status.
  if (h == nullptr) {
    r.message = message;
    return r;
  }
  r.opened = true;
  // This overwrites the status of the opening, so for an opened table rc and message tell of the
  // evaluation alone.
  r.rc = sundisk_table_state(h, 3, 11, 0, jd, r.out.data(), message, sizeof message);
  r.message = message;
  double t = 0;
  // The observation has its own status and message, since it asks for its own instant and may fail
  // with other words than the state call. If the instant does not parse, observed stays -1.
  if (sundisk_parse_time(instants[record], &t) == 0) {
    sundisk_view earth, site;
    r.observed = sundisk_observe(h, t, nullptr, &earth, &site, message, sizeof message);
    r.observe_message = message;
  }
  sundisk_table_close(h);
  return r;
}

// The same through the historical function on a freshly opened shared
// table: the message as printed.
face_result through_the_historical_function(const std::string &path, double jd) {
  face_result r;
  r.out.fill(-999.0);
  // Closing first makes the call open path anew, so that the messages of the opening are printed
  // inside the capture; closing again afterwards leaves no damaged table as the shared one.
  rd::close_table();
  r.message = stderr_of([&] { r.rc = pleph_ext_status(3, 11, 0, r.out.data(), path.c_str(), jd); });
  rd::close_table();
  return r;
}

struct program_run {
  int status;
  std::string out;
};

// Runs the program's entry point within this process, with its standard output and error in
// temporary files. Only the output is kept; what the reader prints to stderr meanwhile is captured
// and dropped.
program_run run_program(const std::string &path, int record) {
  // The arguments live in named strings because argv needs pointers to writable characters that
  // stay valid throughout the run.
  std::string args[] = {"sundisk", instants[record], "-f", path};
  char *argv[] = {args[0].data(), args[1].data(), args[2].data(), args[3].data()};
  std::FILE *out = std::tmpfile();
  std::FILE *err = std::tmpfile();
  int status = -1;
  stderr_of([&] { status = sundisk::run(4, argv, out, err); });  // the reader's messages
  std::fclose(err);
  return {status, slurp(out)};
}

// Counts newlines, so a last line without one is not counted. check expects 5 from a run that
// succeeds and 1 from a run that fails.
std::size_t lines(const std::string &s) {
  return static_cast<std::size_t>(std::count(s.begin(), s.end(), '\n'));
}

// Overwrites sizeof(T) bytes in the machine's own byte order, without a bounds check. T comes from
// the argument, so the literal's type matters: an int writes 4 bytes and a double 8, and the wrong
// one would reach into the next field or leave half the old one.
template <class T>
void put(bytes &b, std::size_t at, T v) {
  const auto raw = std::bit_cast<std::array<unsigned char, sizeof(T)>>(v);
  std::copy(raw.begin(), raw.end(), b.begin() + static_cast<std::ptrdiff_t>(at));
}

// The reverse of put: the caller names T, and at + sizeof(T) must lie within b.
template <class T>
T get(const bytes &b, std::size_t at) {
  std::array<unsigned char, sizeof(T)> raw;
  std::copy_n(b.begin() + static_cast<std::ptrdiff_t>(at), sizeof(T), raw.begin());
  return std::bit_cast<T>(raw);
}

// The field alone in the other byte order.
void swap_field(bytes &b, std::size_t at, std::size_t size) {
  // Reversing the bytes works for any size: 4 for an int, 8 for a double, and 84 to turn a whole
  // title line back to front.
  std::reverse(b.begin() + static_cast<std::ptrdiff_t>(at),
               b.begin() + static_cast<std::ptrdiff_t>(at + size));
}

// A title line takes exactly 84 bytes, so text is padded with blanks or cut to that length.
// Nothing of the old line remains and the next field, at 84 * (line + 1), is untouched.
void put_title(bytes &b, int line, const std::string &text) {
  std::string padded = text;
  padded.resize(84, ' ');
  std::copy(padded.begin(), padded.end(), b.begin() + 84 * line);
}

// The path replaces the two characters of %s, so the two lengths plus the terminator are always
// room enough. A format without %s, such as epochs, ignores the path and comes out as it is.
std::string formatted(const std::string &format, const std::string &path) {
  std::vector<char> out(format.size() + path.size() + 1);
  std::snprintf(out.data(), out.size(), format.c_str(), path.c_str());
  return out.data();
}

// One way to spoil the good table, with what every reader must then say. apply works on a private
// copy, so it may resize or overwrite freely.
struct damage {
  std::string note;
  std::function<void(bytes &)> apply;
  // The message with %s for the path; empty: the damage is harmless and
  // the table evaluates exactly as the good one.
  std::string message;
  int record = 2;  // where the evaluation date lies
};

// Holds the good table's bytes and its evaluations, made once for each test, against which the
// damaged copies and the later readings of the good table are compared.
class reader_corruption_test : public ::testing::Test {
 protected:
  void SetUp() override {
    std::ifstream in(good_table, std::ios::binary);
    if (!in) GTEST_SKIP() << good_table << " was not made (casacore-data-jpl-de405 missing)";
    good_.assign(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    // The tests address fields by fixed offsets into this file, so a table of another size must
    // stop them here rather than be damaged in the wrong places.
    ASSERT_EQ(good_.size(), 5u * recsize);
    // The process number keeps test processes running at the same time out of each other's
    // directory.
    dir_ = fs::temp_directory_path() / ("sundisk_corruption_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    // The reference values are to come from a freshly opened table, not from one an earlier test
    // left shared.
    rd::close_table();
    for (int r = 2; r <= 4; ++r) {
      reference_[r] = evaluate(good_table, in_record[r]);
      ASSERT_EQ(reference_[r].rc, 0) << reference_[r].err;
    }
    rd::close_table();
  }
  // This runs after a skipped SetUp too, when dir_ is still empty and nothing may be removed. The
  // error code keeps a failed removal from throwing.
  void TearDown() override {
    rd::close_table();
    std::error_code ec;
    if (!dir_.empty()) fs::remove_all(dir_, ec);
  }

  // Each call takes a new number, so no two damaged tables of a test share a path and none can be
  // mistaken for one opened before. The temporary stream closes at the end of its statement, so
  // the file is complete when the path is returned.
  std::string write(const bytes &b) {
    const fs::path p = dir_ / ("table_" + std::to_string(++written_) + ".405");
    std::ofstream(p, std::ios::binary)
        .write(reinterpret_cast<const char *>(b.data()), static_cast<std::streamsize>(b.size()));
    return p.string();
  }

  // The damaged table as the reader and the program see it, then the good
  // table named next.
  void check(const damage &d) {
    // The trace puts the note of the damage beside each failure below, since all damages share
    // these lines.
    SCOPED_TRACE(d.note);
    bytes b = good_;
    d.apply(b);
    const std::string path = write(b);
    // The same file goes through four ways in: the core on the shared table, a handle of its own,
    // the historical function and the program. They must agree on success or on the message.
    const evaluation e = evaluate(path, in_record[d.record]);
    const face_result handle = through_a_handle(path, d.record);
    const face_result historical = through_the_historical_function(path, in_record[d.record]);
    const program_run p = run_program(path, d.record);
    // Harmless damage: the evaluation must match the reference of the same record to the bit, with
    // no message from any way in.
    if (d.message.empty()) {
      EXPECT_EQ(e.rc, 0) << e.err;
      EXPECT_EQ(e.err, "");
      EXPECT_TRUE(same_results(e, reference_[d.record]));
      EXPECT_EQ(handle.rc, 0) << handle.message;
      EXPECT_EQ(handle.message, "");
      EXPECT_EQ(handle.observed, SUNDISK_OK) << handle.observe_message;
      EXPECT_EQ(historical.rc, 0) << historical.message;
      EXPECT_EQ(historical.message, "");
      EXPECT_EQ(handle.out, historical.out);
      // Without this, the handle and the historical function would also agree if both had merely
      // cleared their output to zeros.
      EXPECT_NE(handle.out, vec6{});
      EXPECT_EQ(p.status, 0);
      EXPECT_EQ(lines(p.out), 5u) << p.out;
    } else {
      // The expected text carries the newline of the printed form, so one is added below to the
      // messages that are returned instead of printed.
      const std::string message = formatted(d.message, path);
      EXPECT_EQ(e.rc, 1);
      EXPECT_EQ(e.err + "\n", message);  // the core's message has no newline
      EXPECT_EQ(e[series::sun][0], -999.0) << "a state vector was written";
      // status_of_message gives -1 for text it does not know. Checking that first keeps an unknown
      // message from matching a status of -1 that was never set.
      EXPECT_NE(status_of_message(message), -1) << message;
      EXPECT_EQ(e.status, status_of_message(message));
      EXPECT_EQ(handle.rc, status_of_message(message));
      EXPECT_EQ(handle.message + "\n", message);
      // The solar core passes the reader's status on, with its message.
      if (handle.opened) {
        // The observation is held to the status of its own message, not of the expected one; it
        // must fail, but not necessarily in the same words.
        EXPECT_EQ(handle.observed, status_of_message(handle.observe_message))
            << handle.observe_message;
        EXPECT_NE(handle.observed, SUNDISK_OK);
      }
      if (handle.opened) {
        // A failed evaluation clears the six numbers. This holds only for an opened table, as
        // otherwise the -999 fill is still there.
        EXPECT_EQ(handle.out, vec6{});
      }
      EXPECT_EQ(historical.rc, 1);
      EXPECT_EQ(historical.message, message);
      // The historical function clears its output even when the table could not be opened, unlike
      // the handle's path, where no state call is made then.
      EXPECT_EQ(historical.out, vec6{});
      EXPECT_EQ(p.status, 1);
      EXPECT_EQ(lines(p.out), 1u) << p.out;
    }
    // After each damage the good table is read again at all three records, to show that nothing of
    // the damaged one stays behind in the shared state.
    for (int r = 2; r <= 4; ++r) {
      const evaluation again = evaluate(good_table, in_record[r]);
      ASSERT_EQ(again.rc, 0) << again.err;
      EXPECT_TRUE(same_results(again, reference_[r])) << "record " << r;
    }
  }

  bytes good_;
  fs::path dir_;
  int written_ = 0;
  // Indexed by record number, like in_record, so entries 0 and 1 stay unused.
  evaluation reference_[5];
};

// These are formats for formatted, which fills in the path; epochs names no file.
constexpr const char *title_format = "** Error: Unexpected title format in file\n  %s\n";
constexpr const char *truncated_header = "** Error: Truncated header in file\n  %s\n";
constexpr const char *truncated_constants = "** Error: Truncated constants record in file\n  %s\n";
constexpr const char *epochs =
    "Error: Local architecture does not support IEEE-754\n"
    "       or binary epoch limits inconsistent with header\n";

TEST_F(reader_corruption_test, cut_at_every_field_boundary) {
  struct cut {
    std::size_t size;
    const char *message;  // "": harmless
    int record;
  };
  // The sizes step through the fields in file order. The header ends at byte 2856 and the
  // constants need 3200 bytes of record 1, so recsize + 3199 still fails there while recsize +
  // 3200 gets as far as data record 2. The last entry repeats an earlier size with a date in
  // record 3, which lies whole before the cut.
  const cut cuts[] = {
      {0, title_format, 2},
      {20, title_format, 2},      // inside "JPL Planetary Ephemeris DE"
      {30, truncated_header, 2},  // the series number read, the rest missing
      {84, truncated_header, 2},
      {168, truncated_header, 2},
      {252, truncated_header, 2},
      {1000, truncated_header, 2},  // among the constant names
      {2652, truncated_header, 2},
      {2660, truncated_header, 2},
      {2668, truncated_header, 2},
      {2676, truncated_header, 2},
      {2680, truncated_header, 2},
      {2688, truncated_header, 2},
      {2696, truncated_header, 2},
      {2696 + 12 * 5, truncated_header, 2},
      {2696 + 12 * 11 + 4, truncated_header, 2},
      {2840, truncated_header, 2},
      {2844, truncated_header, 2},
      {2852, truncated_header, 2},
      {2856, truncated_constants, 2},  // the header whole, nothing after it
      {5000, truncated_constants, 2},  // the rest of record 0, never read
      {recsize, truncated_constants, 2},
      {recsize + 8, truncated_constants, 2},
      {recsize + 1600, truncated_constants, 2},
      {recsize + 3199, truncated_constants, 2},
      {recsize + 3200, "** Error: Truncated data record 2 in file\n  %s\n", 2},
      {2 * recsize, "** Error: Truncated data record 2 in file\n  %s\n", 2},
      {2 * recsize + 8, "** Error: Truncated data record 2 in file\n  %s\n", 2},
      {2 * recsize + 4000, "** Error: Truncated data record 2 in file\n  %s\n", 2},
      {3 * recsize - 8, "** Error: Truncated data record 2 in file\n  %s\n", 2},
      {4 * recsize + 4000, "** Error: Truncated data record 4 in file\n  %s\n", 4},
      {5 * recsize - 1, "** Error: Truncated data record 4 in file\n  %s\n", 4},
      // the records before a cut one are whole
      {4 * recsize + 4000, "", 3},
  };
  for (const cut &c : cuts) {
    check({"cut to " + std::to_string(c.size) + " bytes",
           [size = c.size](bytes &b) { b.resize(size); }, c.message, c.record});
  }
}

TEST_F(reader_corruption_test, hostile_titles) {
  struct title {
    int line;
    std::string text;
    const char *message;
  };
  // The series number in the title sets the record length the triples must fit. Read as DE406, a
  // record has 728 doubles, and triple 10 (441 13 8) needs 13 * 3 * 8 = 312 from place 441 on, up
  // to 752. The number 4294967701 is 2^32 + 405 and would pass for 405 if it were narrowed to 32
  // bits.
  const title titles[] = {
      {0, "JPL Planetary Ephemeris DE0/LE405",
       "** Error: Unknown ephemeris series 0 in file\n  %s\n"},
      {0, "JPL Planetary Ephemeris DE-405/LE405",
       "** Error: Unknown ephemeris series -405 in file\n  %s\n"},
      {0, "JPL Planetary Ephemeris DE99999999999999999999999/LE405",
       "** Error: Unknown ephemeris series 9223372036854775807 in file\n  %s\n"},
      {0, "JPL Planetary Ephemeris DE4294967701/LE405",  // 405 modulo 2^32
       "** Error: Unknown ephemeris series 4294967701 in file\n  %s\n"},
      {0, "JPL Planetary Ephemeris DEnan", title_format},
      {0, "JPL Planetary Ephemeris DE200/LE200",
       "** Error: Triple 12 of 13 (819 10 4) does not "
       "fit a record of 826 doubles in file\n  %s\n"},
      {0, "JPL Planetary Ephemeris DE406/LE406",
       "** Error: Triple 10 of 13 (441 13 8) does not "
       "fit a record of 728 doubles in file\n  %s\n"},
      {1, "Start Epoch: JED= 0", epochs},
      {1, "Start Epoch: JED= -2451536.5", epochs},
      {1, "Start Epoch: JED= 1e308", epochs},
      {1, "Start Epoch: JED= nan", epochs},
      {1, "Start Epoch: JED= 2451537.5", epochs},
      {1, "Start Epoch: JED=", title_format},
      {2, "Final Epoch: JED= 0", epochs},
      {2, "Final Epoch: JED= -2451632.5", epochs},
      {2, "Final Epoch: JED= 1e308", epochs},
      {2, "Final Epoch: JED= nan", epochs},
      {2, "Final Epoch: JED= 2451631.5", epochs},
  };
  for (const title &t : titles) {
    check({"title line " + std::to_string(t.line + 1) + " '" + t.text + "'",
           [t](bytes &b) { put_title(b, t.line, t.text); }, t.message});
  }
  for (int line = 0; line < 3; ++line) {
    check({"title line " + std::to_string(line + 1) + " reversed",
           [line](bytes &b) { swap_field(b, 84 * line, 84); }, title_format});
  }
}

TEST_F(reader_corruption_test, hostile_header_numbers) {
  // Builds the message for a bad step; start and stop are the good table's, 96 days apart, so the
  // good step of 32 gives three records.
  auto span = [](const char *step) {
    return "** Error: Invalid span 2451536.500000 to 2451632.500000 with step " +
           std::string(step) + " days in file\n  %s\n";
  };
  struct number {
    std::size_t at;
    const char *field;
    double value;  // NaN in `swap`: the stored field in the other byte order
    bool swap;
    std::string message;
  };
  // The expected message shows which check catches a value. A step of 31.5 does not divide the 96
  // days; 16 does, six times, and is caught only by the dates inside data record 2. An au of 1e300
  // is positive and so passes as valid, but then differs from the constant AU; zero, negative and
  // NaN values stop earlier.
  const number numbers[] = {
      {2652, "start", 0, false, epochs},
      {2652, "start", -2451536.5, false, epochs},
      {2652, "start", 1e300, false, epochs},
      {2652, "start", nan, false, epochs},
      {2652, "start", 0, true, epochs},
      {2660, "stop", 0, false, epochs},
      {2660, "stop", -2451632.5, false, epochs},
      {2660, "stop", 1e300, false, epochs},
      {2660, "stop", nan, false, epochs},
      {2660, "stop", 0, true, epochs},
      {2668, "step", 0, false, span("0")},
      {2668, "step", -32, false, span("-32")},
      {2668, "step", 1e300, false, span("1e+300")},
      {2668, "step", nan, false, span("nan")},
      {2668, "step", 0, true, span("8.12639e-320")},
      {2668, "step", 31.5, false, span("31.5")},
      {2668, "step", 16, false,
       "** Error: Data record 2 holds JED 2451536.500000 to 2451568.500000, not 2451536.500000 to "
       "2451552.500000 in file\n  %s\n"},
      {2680, "au", 0, false, "** Error: Invalid astronomical unit (km) 0 in file\n  %s\n"},
      {2680, "au", -149597870.691, false,
       "** Error: Invalid astronomical unit (km) -1.49598e+08 in file\n  %s\n"},
      {2680, "au", 1e300, false,
       "** Error: Header value 1.0000000000000001e+300 differs from constant AU "
       "149597870.69100001 in file\n  %s\n"},
      {2680, "au", nan, false, "** Error: Invalid astronomical unit (km) nan in file\n  %s\n"},
      {2680, "au", 0, true,
       "** Error: Invalid astronomical unit (km) -8.85177e+08 in file\n  %s\n"},
      {2680, "au", 149597870.0, false,
       "** Error: Header value 149597870 differs from constant AU 149597870.69100001 in file\n  "
       "%s\n"},
      {2688, "ratio", 0, false, "** Error: Invalid Earth/Moon mass ratio 0 in file\n  %s\n"},
      {2688, "ratio", -1, false, "** Error: Invalid Earth/Moon mass ratio -1 in file\n  %s\n"},
      {2688, "ratio", 1e300, false,
       "** Error: Header value 1.0000000000000001e+300 differs from constant EMRAT "
       "81.300560000000004 in file\n  %s\n"},
      {2688, "ratio", nan, false, "** Error: Invalid Earth/Moon mass ratio nan in file\n  %s\n"},
      {2688, "ratio", 0, true,
       "** Error: Header value 6.6373468622139949e-195 differs from constant EMRAT "
       "81.300560000000004 in file\n  %s\n"},
      // The constants record itself: the header no longer agrees with it.
      {recsize + 8 * 7, "constant EMRAT", 80, false,
       "** Error: Header value 81.300560000000004 differs from constant EMRAT 80 in file\n  %s\n"},
  };
  for (const number &n : numbers) {
    const std::string note = std::string(n.field) + (n.swap ? " swapped" : " = ") +
                             (n.swap ? "" : std::to_string(n.value));
    check({note,
           [n](bytes &b) {
             // For a swapped field the value in the table above is a dummy 0; the bytes already
             // stored are reversed instead.
             if (n.swap)
               swap_field(b, n.at, 8);
             else
               put(b, n.at, n.value);
           },
           n.message});
  }
  // Fields the reader does not use: any value is harmless.
  for (std::size_t at : {std::size_t{2676}, std::size_t{2840}}) {
    // v is an int, so put replaces just the 4 bytes of the field and leaves its neighbours alone.
    for (int v : {0, -1, INT_MAX, INT_MIN}) {
      check({"unused int at " + std::to_string(at) + " = " + std::to_string(v),
             [at, v](bytes &b) { put(b, at, v); }, ""});
    }
    check({"unused int at " + std::to_string(at) + " swapped",
           [at](bytes &b) { swap_field(b, at, 4); }, ""});
  }
}

// Each of the 39 numbers in the 13 triples is replaced in turn by six values, and the message must
// quote the triple as damaged.
TEST_F(reader_corruption_test, hostile_triples) {
  const char *members[] = {"first", "coefficients", "sub-intervals"};
  for (int i = 0; i < 13; ++i) {
    // The first twelve triples lie together from byte 2696, 12 bytes each, up to 2840. An unused
    // int follows there, so the thirteenth starts at 2844.
    const std::size_t at = i < 12 ? 2696 + 12 * i : 2844;
    for (int j = 0; j < 3; ++j) {
      const std::size_t field = at + 4 * j;
      const int stored = get<int>(good_, field);
      std::array<unsigned char, 4> raw = std::bit_cast<std::array<unsigned char, 4>>(stored);
      std::reverse(raw.begin(), raw.end());
      const int swapped = std::bit_cast<int>(raw);
      for (int v : {0, -1, -stored, INT_MAX, INT_MIN, swapped}) {
        // The expected message needs all three members: the two untouched ones as stored, and the
        // damaged one in its place.
        int triple[3];
        for (int m = 0; m < 3; ++m) triple[m] = get<int>(good_, at + 4 * m);
        triple[j] = v;
        // Nutations and librations may be absent; a body series may not.
        const bool absent = i >= 11 && j == 1 && v == 0;
        char message[200];
        // The doubled percent sign leaves a plain %s in the text, which check fills with the path
        // later.
        std::snprintf(message, sizeof message,
                      "** Error: Triple %d of 13 (%d %d %d) does not fit a record of 1018 doubles "
                      "in file\n  %%s\n",
                      i + 1, triple[0], triple[1], triple[2]);
        const std::string note =
            "triple " + std::to_string(i + 1) + " " + members[j] + " = " + std::to_string(v);
        // check cannot serve here: it would want every row equal to the reference, while the row
        // of the absent series must stay at -999. The Sun's row shows that the others are still
        // evaluated.
        if (absent) {
          bytes b = good_;
          put(b, field, v);
          const std::string path = write(b);
          const evaluation e = evaluate(path, in_record[2]);
          SCOPED_TRACE(note);
          EXPECT_EQ(e.rc, 0) << e.err;
          EXPECT_EQ(i == 11 ? e.nut_count : e.lib_count, 0);
          EXPECT_EQ(e[i == 11 ? series::nutations : series::librations][0], -999.0)
              << "an absent series was evaluated";
          EXPECT_EQ(e[series::sun], reference_[2][series::sun]);
          continue;
        }
        check({note, [field, v](bytes &b) { put(b, field, v); }, message});
      }
    }
  }
}

TEST_F(reader_corruption_test, misplaced_records) {
  // Each data record begins with its own start and stop dates, two doubles, and they must match
  // those reckoned from the header. Moving start and stop together by a quarter day keeps the span
  // at 96 days and passes the titles, so only the record's dates betray it; moving stop alone
  // makes 96.25 days, which 32 does not divide.
  const damage damages[] = {
      {"start and stop a quarter day late, as the titles still allow",
       [](bytes &b) {
         put(b, 2652, 2451536.75);
         put(b, 2660, 2451632.75);
       },
       "** Error: Data record 2 holds JED 2451536.500000 to 2451568.500000, not 2451536.750000 "
       "to 2451568.750000 in file\n  %s\n"},
      {"stop a quarter day late alone", [](bytes &b) { put(b, 2660, 2451632.75); },
       "** Error: Invalid span 2451536.500000 to 2451632.750000 with step 32 days in file\n  %s\n"},
      {"the first record's own start date changed",
       [](bytes &b) { put(b, 2 * recsize, 2451500.5); },
       "** Error: Data record 2 holds JED 2451500.500000 to 2451568.500000, not 2451536.500000 "
       "to 2451568.500000 in file\n  %s\n"},
      {"the last record's own stop date not a number",
       [](bytes &b) { put(b, 4 * recsize + 8, nan); },
       "** Error: Data record 4 holds JED 2451600.500000 to nan, not 2451600.500000 to "
       "2451632.500000 in file\n  %s\n",
       4},
      {"the second record where the third should be",
       [](bytes &b) { std::copy_n(b.begin() + 3 * recsize, recsize, b.begin() + 4 * recsize); },
       "** Error: Data record 4 holds JED 2451568.500000 to 2451600.500000, not 2451600.500000 "
       "to 2451632.500000 in file\n  %s\n",
       4},
  };
  for (const damage &d : damages) check(d);
}

// Each of these must be refused as unreadable with the one message for opening, without the test
// hanging on the FIFO or reading /dev/zero without end.
TEST_F(reader_corruption_test, paths_that_are_not_readable_tables) {
  const char *unable = "** Error: Unable to open file \"%s\" for read\n";
  const fs::path dir = dir_ / "a_directory.405";
  fs::create_directories(dir);
  // Opening a FIFO waits for a writer that never comes.
  const fs::path fifo = dir_ / "a_fifo.405";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  for (const std::string &path : {dir.string(), fifo.string(), (dir_ / "missing.405").string(),
                                  std::string("/dev/zero"), std::string()}) {
    SCOPED_TRACE("'" + path + "'");
    const evaluation e = evaluate(path, in_record[2]);
    EXPECT_EQ(e.rc, 1);
    EXPECT_EQ(e.status, SUNDISK_TABLE_UNREADABLE);
    EXPECT_EQ(e.err + "\n", formatted(unable, path));
    // After the failed opening no header is on offer, neither of this path nor of a table opened
    // earlier.
    EXPECT_EQ(rd::open_header(), nullptr);
    const face_result historical = through_the_historical_function(path, in_record[2]);
    EXPECT_EQ(historical.rc, 1);
    EXPECT_EQ(historical.message, formatted(unable, path));
    EXPECT_EQ(historical.out, vec6{});
    if (!path.empty()) {  // an empty path names the default table to -f and to a handle
      const face_result handle = through_a_handle(path, 2);
      EXPECT_EQ(handle.rc, SUNDISK_TABLE_UNREADABLE);
      EXPECT_EQ(handle.message + "\n", formatted(unable, path));
      const program_run p = run_program(path, 2);
      EXPECT_EQ(p.status, 1);
      EXPECT_EQ(lines(p.out), 1u);
    }
    const evaluation again = evaluate(good_table, in_record[2]);
    EXPECT_TRUE(same_results(again, reference_[2]));
  }
}

TEST_F(reader_corruption_test, a_file_without_read_permission) {
  if (::geteuid() == 0) GTEST_SKIP() << "root reads any file: no unreadable file to try";
  const std::string path = write(good_);
  // The bytes are those of the good table, so the missing permission alone can cause the refusal.
  ASSERT_EQ(::chmod(path.c_str(), 0), 0);
  const std::string unable = formatted("** Error: Unable to open file \"%s\" for read\n", path);
  const evaluation e = evaluate(path, in_record[2]);
  EXPECT_EQ(e.rc, 1);
  EXPECT_EQ(e.status, SUNDISK_TABLE_UNREADABLE);
  EXPECT_EQ(e.err + "\n", unable);
  EXPECT_EQ(through_a_handle(path, 2).message + "\n", unable);
  EXPECT_EQ(through_the_historical_function(path, in_record[2]).message, unable);
  EXPECT_TRUE(same_results(evaluate(good_table, in_record[2]), reference_[2]));
}

}  // namespace
