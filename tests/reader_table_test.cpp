// The ephemeris reader on tiny tables that the tests write themselves:
// layouts, header checks, byte orders, truncations, the record cache, the
// date handling of the state evaluation and the body pairs.  Every request
// goes through the historical function and, on a handle of its own, the
// reentrant one; the two must agree.
#include <gtest/gtest.h>
#include <sundisk/ephemeris.h>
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
#include <limits>
#include <string>
#include <vector>

#include "ephemeris/hooks.h"
#include "ephemeris/table.h"
#include "tests/reader_status.h"
#include "tests/reader_stderr.h"

namespace {

namespace fs = std::filesystem;
namespace eph = sundisk::ephemeris;
namespace rd = sundisk::ephemeris::historical;
using eph::series;
using vec6 = std::array<double, 6>;

constexpr double day0 = 2451536.5;  // start of the first data record, a 0h
// A power of two, so that normalised times and the rate factor 2 / 32 = 1/16 are exact in doubles
// and the tests can compare results with EXPECT_EQ.
constexpr double step_days = 32;
constexpr double nan = std::numeric_limits<double>::quiet_NaN();
constexpr double inf = std::numeric_limits<double>::infinity();

// Components evaluated per triple, as the reader does.
constexpr int components[13] = {3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 3, 2, 3};

// What a fixture table's series hold at the middle of data record k (the
// normalised time 0 of a one-sub-interval series): position c0 and rate
// c1 * 2 / 32 days.
double raw_pos(int triple, int m, int k) { return (triple + 1) * 10.0 + m + 100.0 * k; }
// Quarters are exact in doubles. The same rate goes into every data record, which is why k is
// missing here: between records only the position differs, by 100.
double raw_rate(int triple, int m) { return (triple + 1) + 0.25 * m; }
// Position and rate of one triple in the order the reader returns them. raw(10, 0) is {110, 111,
// 112, 11, 11.25, 11.5}.
vec6 raw(int triple, int k) {
  vec6 v{};
  for (int m = 0; m < 3; ++m) {
    v[m] = raw_pos(triple, m, k);
    v[3 + m] = raw_rate(triple, m);
  }
  return v;
}

// A table file still to be written, as table_bytes lays it out. The defaults describe a table the
// reader accepts, so a test changes just the fields it is about and can blame a failure on them.
struct tiny_table {
  // Stored in the header and also used to pick the record size. The number in line1 is separate
  // text, so a test that changes one changes the other as well.
  int series = 405;
  std::string line1 = "JPL Planetary Ephemeris DE405/LE405";
  std::string line2;  // empty: made from title_start
  std::string line3;  // empty: made from title_final
  // The title dates are kept apart from the binary start and stop below, because the reader checks
  // the two against each other. A test that moves stop on purpose moves title_final too, or the
  // opening fails on the dates before it gets to the check under test.
  double title_start = day0;
  double title_final = day0 + 2 * step_days;
  double start = day0;
  double stop = day0 + 2 * step_days;
  double step = step_days;
  int ncon = 400;
  double au = 1;  // so that au come out as the stored kilometres
  double emrat = 3;  // so that the Earth-Moon split is exact
  // For each series: the first coefficient counted from 1, the coefficients per component, and the
  // sub-intervals. Places 1 and 2 of a record hold its dates, so 3 is the lowest usable first
  // coefficient.
  int ipt[13][3];
  int records = 2;  // data records written
  bool swapped = false;
  std::size_t cut = std::string::npos;  // keep only this many bytes

  tiny_table() {
    // Two coefficients, one sub-interval per series, one after another.
    int first = 3;
    // With two coefficients a series takes 6 places, the nutations 4. The first coefficients are
    // therefore 3, 9, 15, ..., 27 for triple 5, 57 for triple 10, 63, 69 and 73, and place 79 is
    // the first free one. The expected messages further down quote these numbers.
    for (int i = 0; i < 13; ++i) {
      ipt[i][0] = first;
      ipt[i][1] = 2;
      ipt[i][2] = 1;
      first += 2 * components[i];
    }
  }
};

// Doubles per record. A series the reader does not know, such as 402, gets the size of DE405, so
// its file is complete and can be refused for its number alone.
int coeffs_of(int series) {
  switch (series) {
    case 200:
      return 826;
    case 404:
    case 406:
      return 728;
    default:
      return 1018;
  }
}

// Stores a value in the file's byte order. A value that would not fit whole inside the buffer is
// dropped, so a fixture with a wild layout cannot write past the end.
template <class T>
void put(std::vector<unsigned char> &b, std::size_t at, T v, bool swapped) {
  auto bytes = std::bit_cast<std::array<unsigned char, sizeof(T)>>(v);
  if (swapped) std::reverse(bytes.begin(), bytes.end());
  if (at + sizeof(T) <= b.size()) std::copy(bytes.begin(), bytes.end(), b.begin() + at);
}

// Pads with blanks up to n characters and drops what is longer. Unlike put it checks no bounds, so
// the buffer must reach at + n; the header fields lie inside the first record for each size
// coeffs_of gives.
void put_text(std::vector<unsigned char> &b, std::size_t at, const std::string &s, std::size_t n) {
  for (std::size_t i = 0; i < n; ++i) b[at + i] = i < s.size() ? s[i] : ' ';
}

// The width of 11 leaves two blanks before a seven-digit date: "Start Epoch: JED=  2451536.5". One
// decimal holds the half days on which the fixture dates fall.
std::string epoch_line(const char *label, double jed) {
  char line[100];
  std::snprintf(line, sizeof line, "%s JED=%11.1f", label, jed);
  return line;
}

// Builds the whole file in memory: record 0 is the header, record 1 the constants, and data record
// k is file record 2 + k. That offset of 2 is why the tests see the first data record as number 2.
std::vector<unsigned char> table_bytes(const tiny_table &t) {
  const int coeffs = coeffs_of(t.series);
  const std::size_t recsize = 8 * static_cast<std::size_t>(coeffs);
  std::vector<unsigned char> b((2 + t.records) * recsize, 0);
  const bool sw = t.swapped;
  put_text(b, 0, t.line1, 84);
  put_text(b, 84, t.line2.empty() ? epoch_line("Start Epoch:", t.title_start) : t.line2, 84);
  put_text(b, 168, t.line3.empty() ? epoch_line("Final Epoch:", t.title_final) : t.line3, 84);
  // The three title lines fill 3 * 84 = 252 bytes, and 400 names of 6 characters follow up to byte
  // 2652, where the binary part begins.
  for (int i = 0; i < 400; ++i) {
    char name[8];
    std::snprintf(name, sizeof name, "C%05d", i);
    put_text(b, 252 + 6 * i, name, 6);
  }
  put(b, 2652, t.start, sw);
  put(b, 2660, t.stop, sw);
  put(b, 2668, t.step, sw);
  // A four-byte integer between doubles. The file has no padding after it, so au starts at 2680,
  // which is not a multiple of 16 or aligned as a struct would suggest; hence explicit offsets
  // instead of a struct.
  put(b, 2676, t.ncon, sw);
  put(b, 2680, t.au, sw);
  put(b, 2688, t.emrat, sw);
  // Twelve triples of 12 bytes end at 2840. The series number stands there, and the thirteenth
  // triple comes after it at 2844, so the header ends at byte 2856.
  for (int i = 0; i < 12; ++i)
    for (int j = 0; j < 3; ++j) put(b, 2696 + 12 * i + 4 * j, t.ipt[i][j], sw);
  put(b, 2840, t.series, sw);
  for (int j = 0; j < 3; ++j) put(b, 2844 + 4 * j, t.ipt[12][j], sw);
  // every one of the 400 values, whatever ncon says
  for (int i = 0; i < 400; ++i) put(b, recsize + 8 * i, 0.5 + i, sw);

  for (int k = 0; k < t.records; ++k) {
    // Each data record begins with the first and last date it covers, in doubles; the coefficients
    // start at the third double.
    const std::size_t at = (2 + k) * recsize;
    put(b, at, t.start + k * t.step, sw);
    put(b, at + 8, t.start + (k + 1) * t.step, sw);
    for (int i = 0; i < 13; ++i) {
      const int first = t.ipt[i][0], ncf = t.ipt[i][1], na = t.ipt[i][2];
      // Triples that tests spoil on purpose get no coefficients. This also keeps the loops short
      // when the number of sub-intervals is as large as INT_MAX.
      if (first < 3 || ncf < 2 || na < 1 || ncf > 18 || na > 64) continue;
      for (int s = 0; s < na; ++s)
        for (int m = 0; m < components[i]; ++m) {
          // Zero-based place of the constant coefficient: sub-intervals follow one another, and
          // within one the components do. For the Sun (first 63, two coefficients) component 1 of
          // sub-interval 0 is at 62 + 1 * 2 = 64. The product is taken in long long so that it
          // cannot overflow.
          const long long c = first - 1 + (static_cast<long long>(s) * components[i] + m) * ncf;
          if (c + ncf > coeffs) continue;
          // The 1000 per sub-interval makes a wrongly chosen sub-interval show in the position.
          put(b, at + 8 * c, raw_pos(i, m, k) + 1000.0 * s, sw);
          // The reader turns c1 into a rate by 2 / 32 days, so 16 times the rate is stored. That
          // holds for the default step and one sub-interval; a test with another layout cannot
          // compare its rates with raw_rate.
          put(b, at + 8 * (c + 1), 16 * raw_rate(i, m), sw);
        }
    }
  }
  // The cut comes last, so that what remains is byte for byte the beginning of a complete file.
  // npos is larger than any size and leaves the file whole.
  if (t.cut < b.size()) b.resize(t.cut);
  return b;
}

// What one historical call left behind: its return code, the six numbers, and the exact bytes it
// printed, newline included.
struct call_result {
  int rc;
  vec6 out;
  std::string err;
};

// The same request on a handle of its own: a failure there too, with the
// status its message goes with, the same bits and the printed message
// without its newline.  Only the historical function takes |jd| < 1 for
// an opening request.
void agrees_with_a_handle(const call_result &r, int target, int centre, const std::string &path,
                          double jd, int km) {
  char message[1024];
  sundisk_table *h = nullptr;
  const int opened = sundisk_table_open_status(path.c_str(), &h, message, sizeof message);
  // An empty message maps to SUNDISK_OK, so this one check covers success and failure: the status
  // must fit the text, and a text the reader is not known to write gives -1.
  EXPECT_EQ(opened, status_of_message(message)) << message;
  if (h == nullptr) {
    // Both failed at the opening, unless the historical one never got there.
    if (rd::open_header() == nullptr && !r.err.empty()) {
      // An empty r.err means the historical call answered without needing the file, as it does for
      // two equal body numbers with an absent path. There is then no failure to compare.
      EXPECT_EQ(r.rc, 1);
      EXPECT_EQ(std::string(message) + "\n", r.err);
    }
    return;
  }
  vec6 out;
  // The same preset as in call, so that the bitwise comparison also shows a number that one
  // function sets and the other leaves alone.
  out.fill(-999);
  const int rc =
      sundisk_table_state(h, target, centre, km, jd, out.data(), message, sizeof message);
  sundisk_table_close(h);
  EXPECT_EQ(rc, status_of_message(message)) << message;
  // An opening request is known by its failure without a message. A small date that does come with
  // a message, such as one for a bad body number, goes on to the full comparison.
  if (std::fabs(jd) < 1 && r.rc == 1 && r.err.empty()) {
    EXPECT_EQ(rc, SUNDISK_OUTSIDE_TABLE);
    EXPECT_EQ(std::string(message).rfind("Requested JED not within ephemeris limits:\n", 0), 0u)
        << message;
    EXPECT_EQ(out, vec6{});
    return;
  }
  EXPECT_EQ(rc != SUNDISK_OK, r.rc != 0);
  // Compared as bytes, because == would accept 0.0 for -0.0 and reject equal NaNs.
  EXPECT_EQ(std::memcmp(out.data(), r.out.data(), sizeof out), 0) << "the handle's answer differs";
  EXPECT_EQ(*message ? std::string(message) + "\n" : std::string(), r.err);
}

// The historical call runs first, then the handle repeats the request. The tests that count
// openings and record reads expect the handle's own work not to show in those counters.
call_result call(int target, int centre, const std::string &path, double jd, int km = 0) {
  call_result r;
  // A value the tests never expect back, so that zeros in the result prove the function cleared
  // the array.
  r.out.fill(-999);
  r.err = stderr_of(
      [&] { r.rc = pleph_ext_status(target, centre, km, r.out.data(), path.c_str(), jd); });
  agrees_with_a_handle(r, target, centre, path, jd, km);
  return r;
}

// An evaluation of the shared table's series with every row preset, so
// that what it leaves alone shows.
struct state_result {
  // 0 on success and 1 on failure, also when the table could not be opened at all.
  int rc;
  std::string err;
  eph::series_states rows;
  const eph::state_vector &operator[](series s) const { return rows[eph::index(s)]; }
};
// Every fixture position and rate at the middle of a record is positive, so this cannot be
// mistaken for a result.
constexpr double untouched = -999;

// Goes straight to the shared table, below the historical function: no body pairs, no rule for
// dates under one day, and messages without their final newline.
state_result call_state(const std::string &path, double jed0, double jed1,
                        std::initializer_list<series> wanted, bool km = false) {
  state_result r;
  for (eph::state_vector &v : r.rows) v.fill(untouched);
  eph::table *t = rd::table_for(path.c_str(), r.err);
  // Without a table evaluate is not called, so the rows stay preset.
  r.rc = t != nullptr && t->evaluate(jed0, jed1, wanted, km, r.rows, r.err) == SUNDISK_OK ? 0 : 1;
  return r;
}

// Gives each test an empty start: a directory of its own for the files and no shared table open.
// The shared table outlives a call, and so would also outlive a test if nobody closed it.
class reader_table_test : public ::testing::Test {
 protected:
  void SetUp() override {
    const auto *info = testing::UnitTest::GetInstance()->current_test_info();
    // The process number and the test name keep test programs that run at the same time out of
    // each other's files.
    dir_ = fs::temp_directory_path() /
           ("sundisk_reader_" + std::to_string(::getpid()) + "_" + info->name());
    fs::create_directories(dir_);
    rd::close_table();
  }
  void TearDown() override {
    // Closed before the directory goes, so that no file is removed while the reader still has it
    // open.
    rd::close_table();
    // With an error code remove_all does not throw, so a directory that cannot be removed does not
    // fail the test.
    std::error_code ec;
    fs::remove_all(dir_, ec);
  }

  // Writes the fixture and returns its path. The default name is the same each time, so a loop
  // that rewrites it must close the shared table after each case; otherwise the reader would go on
  // with the table it already has open under that path.
  std::string write(const tiny_table &t, const std::string &name = "table.405") {
    const std::vector<unsigned char> b = table_bytes(t);
    const fs::path p = dir_ / name;
    // The temporary stream is closed at the end of this statement, so the bytes are in the file
    // before the path is handed out.
    std::ofstream(p, std::ios::binary).write(reinterpret_cast<const char *>(b.data()),
                                            static_cast<std::streamsize>(b.size()));
    return p.string();
  }

  fs::path dir_;
};

// Earth - Sun at the middle of data record k of a fixture table.
vec6 earth_minus_sun(int k) {
  vec6 v;
  // The Earth is the Earth-Moon barycentre less 1 / (1 + 3) of the geocentric Moon. For x in
  // record 0 that gives 30 - 100 / 4 - 110 = -105. It holds for tables with the default emrat
  // only.
  for (int i = 0; i < 6; ++i) v[i] = raw(2, k)[i] - raw(9, k)[i] / 4 - raw(10, k)[i];
  return v;
}

// The request falls in the second data record on purpose: with a wrong record size the reader
// would seek to the wrong place. For DE405 that record starts at 3 * 8144 = 24432, for DE200 at 3
// * 6608 = 19824.
TEST_F(reader_table_test, each_series_has_its_record_layout) {
  struct Case {
    int series, coeffs, recsize;
  };
  // The record size in bytes is eight times the number of doubles, as in 826 * 8 = 6608.
  const Case cases[] = {{200, 826, 6608}, {403, 1018, 8144}, {404, 728, 5824},
                        {405, 1018, 8144}, {406, 728, 5824}};
  for (const Case &c : cases) {
    SCOPED_TRACE(c.series);
    tiny_table t;
    t.series = c.series;
    t.line1 = "JPL Planetary Ephemeris DE" + std::to_string(c.series) + "/LE" +
              std::to_string(c.series);
    const std::string path = write(t, std::to_string(c.series) + ".tab");
    // The second data record: its offset is three records in.
    const call_result r = call(3, 11, path, day0 + 1.5 * step_days);
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(r.out, earth_minus_sun(1));
    ASSERT_NE(rd::open_header(), nullptr);
    EXPECT_EQ(rd::open_header()->coeffs, c.coeffs);
    EXPECT_EQ(rd::open_header()->recsize, c.recsize);
    rd::close_table();
  }
}

// Title and binary header both say 402 and the file is complete, so nothing but the series number
// can cause the refusal.
TEST_F(reader_table_test, unknown_series_is_refused) {
  tiny_table t;
  t.series = 402;
  t.line1 = "JPL Planetary Ephemeris DE402/LE402";
  const std::string path = write(t);
  const call_result r = call(3, 11, path, day0 + 10);
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "** Error: Unknown ephemeris series 402 in file\n  " + path + "\n");
  EXPECT_EQ(r.out, vec6{});
  EXPECT_EQ(rd::open_header(), nullptr);
}

// The cases follow the rules of a scanf format: a blank matches any run of white space or none,
// other characters must match exactly and in their case, and a number must follow where one is
// converted.
TEST_F(reader_table_test, title_lines_are_scanned_as_formats) {
  struct Case {
    const char *line1, *line2, *line3;
    bool accepted;
    const char *note;
  };
  // These dates agree with the fixture's binary start and stop. If they did not, an accepted title
  // would still fail at the check of the dates.
  const char *start = "Start Epoch: JED=  2451536.5 1999 DEC 24 00:00:00";
  const char *final = "Final Epoch: JED=  2451600.5 2000 FEB 26 00:00:00";
  const Case cases[] = {
      {"JPL Planetary Ephemeris DE405/LE405", start, final, true, "as written by JPL"},
      {"JPL Planetary Ephemeris DE405", start, final, true, "no /LE after the number"},
      {"JPL   Planetary\tEphemeris DE405/LE405", start, final, true, "runs of white space"},
      {"JPL PlanetaryEphemeris DE405/LE405", start, final, true, "a blank matches none"},
      {"JPL Planetary Ephemeris DE405/LE405", "Start Epoch: JED=2451536.5", final, true,
       "no blank before the date"},
      {" JPL Planetary Ephemeris DE405/LE405", start, final, false, "leading blank"},
      {"JPL Planetary Ephemeris 405/LE405", start, final, false, "no DE"},
      {"JPL Planetary Ephemeris DEx405", start, final, false, "no number"},
      {"JPL Planetary Ephemeris DE405/LE405", "Start epoch: JED= 2451536.5", final, false,
       "case of line 2"},
      {"JPL Planetary Ephemeris DE405/LE405", start, "Final Epoch JED= 2451600.5", false,
       "line 3 without its colon"},
      {"JPL Planetary Ephemeris DE405/LE405", start, "Final Epoch: JED= x", false,
       "line 3 without a number"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    tiny_table t;
    t.line1 = c.line1;
    t.line2 = c.line2;
    t.line3 = c.line3;
    const std::string path = write(t);
    const call_result r = call(3, 11, path, day0 + 16);
    if (c.accepted) {
      EXPECT_EQ(r.rc, 0) << r.err;
      EXPECT_EQ(r.out, earth_minus_sun(0));
    } else {
      EXPECT_EQ(r.rc, 1);
      EXPECT_EQ(r.err, "** Error: Unexpected title format in file\n  " + path + "\n");
      EXPECT_EQ(rd::open_header(), nullptr);
    }
    // The next case writes to the same path, so the table must be closed for the new title to be
    // read.
    rd::close_table();
  }
}

// The reader takes the byte order in which the binary dates lie within half a day of the title
// dates, and refuses the file if neither does. Each case runs in both orders, so the tolerance is
// tested on swapped values too.
TEST_F(reader_table_test, byte_order_is_settled_by_the_title_dates) {
  const std::string ieee =
      "Error: Local architecture does not support IEEE-754\n"
      "       or binary epoch limits inconsistent with header\n";
  struct Case {
    double start_shift, stop_shift;
    bool accepted;
    const char *note;
  };
  // The excess of 2^-20 day is small but survives exactly when added to a date near 2451536.5,
  // where doubles are 2^-31 apart.
  const double just_over = 0.5 + std::ldexp(1.0, -20);
  const Case cases[] = {
      {0, 0, true, "dates as titled"},
      // The span stays a whole number of steps.
      {0.5, 0.5, true, "both half a day late"},
      {-0.5, -0.5, true, "both half a day early"},
      {just_over, 0, false, "start just over half a day late"},
      {0, -just_over, false, "stop just over half a day early"},
  };
  for (bool swapped : {false, true}) {
    for (const Case &c : cases) {
      SCOPED_TRACE(testing::Message() << c.note << (swapped ? ", swapped" : ", host order"));
      tiny_table t;
      t.swapped = swapped;
      // The titles keep their default dates; only the binary ones move.
      t.start += c.start_shift;
      t.stop += c.stop_shift;
      const std::string path = write(t);
      // A date under one day makes the historical function open the table and stop there, so no
      // data record plays a part.
      const call_result r = call(12, 11, path, 0.5);  // opening only
      if (c.accepted) {
        EXPECT_EQ(r.err, "");
        ASSERT_NE(rd::open_header(), nullptr);
        EXPECT_EQ(rd::open_header()->reorder, swapped ? 1 : 0);
        // The header keeps the binary date, not the titled one: half a day late it is 2451537.0
        // while the title still says 2451536.5.
        EXPECT_EQ(rd::open_header()->tstart, t.start);
        EXPECT_EQ(rd::open_header()->tstop, t.stop);
      } else {
        EXPECT_EQ(r.err, ieee);
        EXPECT_EQ(rd::open_header(), nullptr);
      }
      rd::close_table();
    }
  }
}

// Doubles, integers, the constants and the coefficients are all swapped in one of the files, so a
// kind of value the reader forgets to reorder shows as a difference.
TEST_F(reader_table_test, both_byte_orders_decode_alike) {
  tiny_table t;
  t.ncon = 3;  // the 400 values are taken all the same
  const std::string host = write(t, "host.405");
  t.swapped = true;
  const std::string swapped = write(t, "swapped.405");

  eph::table_header seen[2];
  std::vector<vec6> results[2];
  const std::string *paths[2] = {&swapped, &host};  // the host table after a swapped one
  for (int p = 0; p < 2; ++p) {
    // Between them these bodies use a planet, the Earth-Moon split, the Sun, the nutations and the
    // librations.
    for (int target : {1, 3, 10, 13, 14, 15}) {
      // Day 40.25 is off the middle of its record, so the second coefficients count in the
      // positions as well.
      const call_result r = call(target, 11, *paths[p], day0 + 40.25);
      ASSERT_EQ(r.rc, 0) << r.err;
      results[p].push_back(r.out);
    }
    ASSERT_NE(rd::open_header(), nullptr);
    // A copy, because the next table replaces the open one and its header.
    seen[p] = *rd::open_header();
  }
  EXPECT_EQ(results[0], results[1]);
  const eph::table_header &a = seen[0], &b = seen[1];
  EXPECT_EQ(a.reorder, 1);
  EXPECT_EQ(b.reorder, 0);
  EXPECT_EQ(a.tstart, b.tstart);
  EXPECT_EQ(a.tstop, b.tstop);
  EXPECT_EQ(a.tstep, b.tstep);
  EXPECT_EQ(a.au, b.au);
  EXPECT_EQ(a.earth_moon_mass_ratio, 3);
  EXPECT_EQ(a.earth_moon_mass_ratio, b.earth_moon_mass_ratio);
  EXPECT_TRUE(a.ipt == b.ipt);
  // The last triple lies apart from the other twelve in the file, after the series number, so it
  // is checked against the fixture itself.
  EXPECT_EQ(a.ipt[12].first, t.ipt[12][0]);
  EXPECT_TRUE(a.val == b.val);
  EXPECT_EQ(a.val[0], 0.5);
  EXPECT_EQ(a.val[399], 399.5);
}

// Every request here only opens the table. The layout must therefore be checked at the opening,
// before any date or body leads the reader to use it.
TEST_F(reader_table_test, inconsistent_headers_are_refused_at_opening) {
  struct Case {
    void (*change)(tiny_table &);
    // An empty text marks a header that must be accepted. Null means that just the beginning is
    // compared, since the printed form of a NaN differs between C libraries.
    const char *message;  // %s: the path
    const char *note;
  };
  // A triple fits if first - 1 + components * coefficients * sub-intervals is at most 1018. The
  // Sun at 1013 ends at 1012 + 6 = 1018 and is accepted, at 1014 it needs 1019. The nutations,
  // with two components, may start at 1015: 1014 + 4 = 1018.
  const Case cases[] = {
      {[](tiny_table &t) { t.step = 0; },
       "** Error: Invalid span 2451536.500000 to 2451600.500000 with step 0 days in file\n  %s\n",
       "step 0"},
      {[](tiny_table &t) { t.step = -32; },
       "** Error: Invalid span 2451536.500000 to 2451600.500000 with step -32 days in file\n  "
       "%s\n",
       "negative step"},
      {[](tiny_table &t) { t.step = nan; }, nullptr, "step not a number"},
      {[](tiny_table &t) { t.step = inf; },
       "** Error: Invalid span 2451536.500000 to 2451600.500000 with step inf days in file\n  "
       "%s\n",
       "infinite step"},
      {[](tiny_table &t) { t.stop = t.title_final = t.start; },
       "** Error: Invalid span 2451536.500000 to 2451536.500000 with step 32 days in file\n  "
       "%s\n",
       "stop at the start"},
      {[](tiny_table &t) { t.ipt[0][0] = 2; },
       "** Error: Triple 1 of 13 (2 2 1) does not fit a record of 1018 doubles in file\n  %s\n",
       "first coefficient on the record's dates"},
      {[](tiny_table &t) { t.ipt[10][0] = 1014; },
       "** Error: Triple 11 of 13 (1014 2 1) does not fit a record of 1018 doubles in file\n"
       "  %s\n",
       "Sun one past the record's end"},
      {[](tiny_table &t) { t.ipt[4][1] = 19; },
       "** Error: Triple 5 of 13 (27 19 1) does not fit a record of 1018 doubles in file\n  %s\n",
       "19 coefficients"},
      {[](tiny_table &t) { t.ipt[9][2] = 0; },
       "** Error: Triple 10 of 13 (57 2 0) does not fit a record of 1018 doubles in file\n  %s\n",
       "no sub-interval"},
      {[](tiny_table &t) { t.ipt[12][2] = INT_MAX; },
       "** Error: Triple 13 of 13 (73 2 2147483647) does not fit a record of 1018 doubles in "
       "file\n  %s\n",
       "sub-intervals beyond any record"},
      {[](tiny_table &t) {
         // Each number is acceptable alone, but together they need 499 + 3 * 18 * 10 = 1039
         // doubles.
         t.ipt[8][0] = 500;
         t.ipt[8][1] = 18;
         t.ipt[8][2] = 10;
       },
       "** Error: Triple 9 of 13 (500 18 10) does not fit a record of 1018 doubles in file\n"
       "  %s\n",
       "Pluto past the end"},
      // accepted
      {[](tiny_table &t) { t.ipt[10][0] = 1013; }, "", "Sun ending on the record's end"},
      {[](tiny_table &t) { t.ipt[11][0] = 1015; }, "", "nutations have two components"},
      {[](tiny_table &t) { t.ipt[4][1] = 18; }, "", "18 coefficients"},
      {[](tiny_table &t) {
         // Three zeros say that the table has no such series. Librations and nutations may be
         // absent; a body may not, as a later test shows.
         t.ipt[12][0] = 0;
         t.ipt[12][1] = 0;
         t.ipt[12][2] = 0;
       },
       "", "no librations"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    tiny_table t;
    c.change(t);
    const std::string path = write(t);
    const call_result r = call(12, 11, path, 0.5);  // opening only
    if (c.message == nullptr) {
      EXPECT_EQ(r.err.rfind("** Error: Invalid span", 0), 0u) << r.err;
    } else {
      char expected[400];
      std::snprintf(expected, sizeof expected, c.message, path.c_str());
      EXPECT_EQ(r.err, expected);
    }
    // A refused header must leave no table open, and an accepted one must.
    EXPECT_EQ(rd::open_header() != nullptr, c.message != nullptr && *c.message == '\0');
    rd::close_table();
  }
}

// Each cut falls in a part the reader needs at a different stage, and the message must name that
// part.
TEST_F(reader_table_test, truncated_tables_fail_with_their_own_message) {
  const std::size_t recsize = 8144;
  struct Case {
    std::size_t cut;
    double jd;
    const char *message;  // %s: the path
    const char *note;
  };
  // The header needs 2856 bytes and the 400 constants 3200 bytes of their record, so 2855 and 3199
  // are each one byte short. The last case shows that a missing later record does no harm until a
  // date asks for it.
  const Case cases[] = {
      {2000, day0 + 16, "** Error: Truncated header in file\n  %s\n", "inside the names"},
      {2855, day0 + 16, "** Error: Truncated header in file\n  %s\n", "one byte short"},
      {recsize + 3199, day0 + 16, "** Error: Truncated constants record in file\n  %s\n",
       "inside the constants"},
      {recsize + 100, day0 + 16, "** Error: Truncated constants record in file\n  %s\n",
       "constants record begun"},
      {2 * recsize + 800, day0 + 16, "** Error: Truncated data record 2 in file\n  %s\n",
       "first data record cut"},
      {3 * recsize, day0 + 48, "** Error: Truncated data record 3 in file\n  %s\n",
       "second data record missing"},
      {3 * recsize, day0 + 16, "", "first data record whole"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    tiny_table t;
    t.cut = c.cut;
    const std::string path = write(t);
    // The data record number in the message counts from the start of the file, so the first data
    // record is 2.
    const call_result r = call(3, 11, path, c.jd);
    char expected[300];
    std::snprintf(expected, sizeof expected, c.message, path.c_str());
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(r.rc, *c.message ? 1 : 0);
    if (*c.message) {
      EXPECT_EQ(r.out, vec6{});
    }
    rd::close_table();
  }
}

// A failed read has already overwritten part of the buffer. If the reader still took the old
// record number as valid, a request for either record would be answered from a mixture.
TEST_F(reader_table_test, failed_record_read_leaves_nothing_cached) {
  tiny_table t;
  // Three whole records and half of the fourth: header, constants and the first data record are
  // complete.
  t.cut = 2 * 8144 + 8144 + 8144 / 2;  // the second data record is cut in half
  const std::string path = write(t);
  ASSERT_EQ(call(3, 11, path, day0 + 16).rc, 0);
  EXPECT_EQ(rd::held_record(), 2);
  EXPECT_EQ(call(3, 11, path, day0 + 48).rc, 1);
  // 0 stands for no record held; file record 0 is the header and never a data record.
  EXPECT_EQ(rd::held_record(), 0);
  // Neither the half-read record nor the one it overwrote is taken.
  const call_result again = call(3, 11, path, day0 + 48);
  EXPECT_EQ(again.rc, 1);
  EXPECT_EQ(again.err, "** Error: Truncated data record 3 in file\n  " + path + "\n");
  const long reads = rd::record_reads();
  const call_result first = call(3, 11, path, day0 + 16);
  EXPECT_EQ(first.rc, 0);
  EXPECT_EQ(first.out, earth_minus_sun(0));
  // The first record was held before the failure, but its numbers are gone, so it must be read
  // once more.
  EXPECT_EQ(rd::record_reads(), reads + 1);
}

TEST_F(reader_table_test, a_null_path_is_a_table_that_cannot_be_opened) {
  // Regression: with a table open, a null path was compared as a string.
  const std::string good = write(tiny_table{});
  ASSERT_EQ(call(3, 11, good, day0 + 16).rc, 0);
  vec6 out;
  out.fill(-999);
  int rc = -1;
  // Called directly, because call takes a std::string, which cannot carry a null pointer. The
  // handle is therefore not compared here.
  const std::string err =
      stderr_of([&] { rc = pleph_ext_status(3, 11, 0, out.data(), nullptr, day0 + 16); });
  EXPECT_EQ(rc, 1);
  EXPECT_EQ(err, "** Error: Unable to open file \"(null)\" for read\n");
  EXPECT_EQ(out, vec6{});
  // The good table opened before is gone as well: a failed opening does not fall back on the
  // previous one.
  EXPECT_EQ(rd::open_header(), nullptr);
  EXPECT_EQ(call(3, 11, good, day0 + 16).out, earth_minus_sun(0));
}

// A good table is open first, so that leftovers would be noticed: after the failure neither its
// header nor its record may remain.
TEST_F(reader_table_test, failed_opening_leaves_no_table_open) {
  const std::string missing = (dir_ / "no-such.405").string();
  const std::string good = write(tiny_table{});
  ASSERT_EQ(call(3, 11, good, day0 + 16).rc, 0);

  const call_result r = call(3, 11, missing, day0 + 16);
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "** Error: Unable to open file \"" + missing + "\" for read\n");
  EXPECT_EQ(r.out, vec6{});
  EXPECT_EQ(rd::open_header(), nullptr);
  EXPECT_EQ(rd::held_record(), 0);

  // The same bad path again runs the opening again; then a good one opens.
  const long before = rd::openings();
  EXPECT_EQ(call(3, 11, missing, day0 + 16).rc, 1);
  // The failed path is not remembered as the open one. If it were, the second request would skip
  // the opening and go on without a table.
  EXPECT_EQ(rd::openings(), before + 1);
  const call_result ok = call(3, 11, good, day0 + 16);
  EXPECT_EQ(ok.rc, 0) << ok.err;
  EXPECT_EQ(ok.out, earth_minus_sun(0));
}

// The reader holds one table and one record at a time. The counters are compared with their values
// at the start, since other tests have moved them already.
TEST_F(reader_table_test, one_read_per_record_and_one_opening_per_table) {
  const std::string a = write(tiny_table{}, "a.405");
  tiny_table tb;
  tb.emrat = 7;  // another Earth-Moon split tells the tables apart
  const std::string b = write(tb, "b.405");

  const long opened = rd::openings(), read = rd::record_reads();
  ASSERT_EQ(call(3, 11, a, day0 + 1).rc, 0);
  // Days 1 and 31.5 both lie in the first record, so a second body costs no further read.
  ASSERT_EQ(call(10, 11, a, day0 + 31.5).rc, 0);
  EXPECT_EQ(rd::openings(), opened + 1);
  EXPECT_EQ(rd::record_reads(), read + 1);
  ASSERT_EQ(call(3, 11, a, day0 + 33).rc, 0);
  EXPECT_EQ(rd::record_reads(), read + 2);
  ASSERT_EQ(call(3, 11, a, day0 + 2).rc, 0);
  // Going back to the first record means another read, because the second one took its place.
  EXPECT_EQ(rd::record_reads(), read + 3);
  EXPECT_EQ(rd::openings(), opened + 1);

  // Another table, same record number: read again, and from the new table.
  const call_result from_b = call(3, 12, b, day0 + 16);
  ASSERT_EQ(from_b.rc, 0);
  EXPECT_EQ(rd::record_reads(), read + 4);
  // Against the solar system barycentre the Earth's x is 30 - 100 / 8 = 17.5 in table b and 30 -
  // 100 / 4 = 5 in table a. A record kept from the other table would still have the same number,
  // so the tables differ in the mass ratio to tell them apart.
  EXPECT_EQ(from_b.out[0], raw_pos(2, 0, 0) - raw_pos(9, 0, 0) / 8);
  const call_result from_a = call(3, 12, a, day0 + 16);
  EXPECT_EQ(from_a.out[0], raw_pos(2, 0, 0) - raw_pos(9, 0, 0) / 4);
  // Table a was opened twice, with b in between, as a change of path closes the table that was
  // open.
  EXPECT_EQ(rd::openings(), opened + 3);
  EXPECT_EQ(rd::record_reads(), read + 5);
}

// The two parts may be of any size or sign, and the reader must regroup them without losing the
// fraction. The expected values are compared exactly, so a rounding error in the sum would show.
TEST_F(reader_table_test, any_split_of_a_date_selects_the_same_record_and_time) {
  const std::string path = write(tiny_table{});
  struct Case {
    double jed0, jed1;
    int record;
    double days_in;  // into that record
    const char *note;
  };
  // The last three cases lie a quarter day before a record boundary. Rounding the date to the
  // nearest 0h before choosing the record would put them in the next one.
  const Case cases[] = {
      {day0 + 40.25, 0, 3, 8.25, "whole date first"},
      {day0 + 40, 0.25, 3, 8.25, "whole and fraction"},
      {day0 + 41, -0.75, 3, 8.25, "negative second part"},
      {0.25, day0 + 40, 3, 8.25, "fraction first"},
      {day0 + 1040.25, -1000, 3, 8.25, "large parts"},
      {-1000, day0 + 1040.25, 3, 8.25, "negative first part"},
      {day0 + 40.5, -0.25, 3, 8.25, "whole days first, negative fraction"},
      {day0 + 31.75, 0, 2, 31.75, "late on the last day of a record"},
      {day0 + 32.5, -0.75, 2, 31.75, "the same, from the next day back"},
      {day0 + 31, 0.75, 2, 31.75, "the same, from its 0h"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    const state_result r = call_state(path, c.jed0, c.jed1, {series::sun});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(rd::held_record(), c.record);
    // Time within the record, from -1 at its start to 1 at its end. For 8.25 days it is 2 * 8.25 /
    // 32 - 1 = -0.484375.
    const double tc = 2 * (c.days_in / 32) - 1;
    for (int m = 0; m < 3; ++m) {
      // With two coefficients the position is c0 + c1 * tc. For the Sun's x in record 3 that is
      // 210 - 176 * 0.484375 = 124.75.
      EXPECT_EQ(r[series::sun][m], raw_pos(10, m, c.record - 2) + 16 * raw_rate(10, m) * tc);
      EXPECT_EQ(r[series::sun][3 + m], raw_rate(10, m));
    }
  }
}

// The fixture's positions jump between records, so the value shows which one was used: at day 32
// the Sun's x is 210 - 176 = 34 from the later record but would be 110 + 176 = 286 from the
// earlier.
TEST_F(reader_table_test, record_boundaries_and_the_span_limits) {
  const std::string path = write(tiny_table{});
  struct Case {
    double jd;
    int record;
    double tc;  // normalised time within the record
    const char *note;
  };
  // A date on a boundary belongs to the record that begins there. The stop has no such record, so
  // it is taken as the end of the last one.
  const Case cases[] = {
      {day0, 2, -1, "the start: first record at t = 0"},
      {day0 + 32, 3, -1, "a boundary: the later record"},
      {day0 + 31.999, 2, 2 * (31.999 - 0) / 32 - 1, "just before the boundary"},
      {day0 + 64, 3, 1, "the stop: last record at t = 1"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    const state_result r = call_state(path, c.jd, 0, {series::sun});
    ASSERT_EQ(r.rc, 0) << r.err;
    EXPECT_EQ(rd::held_record(), c.record);
    const int k = c.record - 2;
    // A tolerance is needed because 31.999 has no exact double, and adding it to a large date
    // rounds it again.
    EXPECT_NEAR(r[series::sun][0], raw_pos(10, 0, k) + 16 * raw_rate(10, 0) * c.tc, 1e-7);
  }

  struct Outside {
    double jd;
    const char *message;
  };
  // The core's messages, without the newline the historical functions add.
  const Outside outside[] = {
      {day0 + 64.25,
       "Requested JED not within ephemeris limits:\n"
       "2451600.750000 < 2451536.500000 || > 2451600.500000"},
      {day0 - 0.000001,
       "Requested JED not within ephemeris limits:\n"
       "2451536.499999 < 2451536.500000 || > 2451600.500000"},
  };
  for (const Outside &o : outside) {
    SCOPED_TRACE(o.jd);
    // The limits are checked before any record is read, so a refused date must leave the held
    // record as it was, even none or the one of the last case.
    const int held = rd::held_record();
    const state_result r = call_state(path, o.jd, 0, {series::sun, series::earth_moon_barycentre});
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, o.message);
    EXPECT_EQ(rd::held_record(), held);
    EXPECT_EQ(r[series::sun][0], untouched);
    EXPECT_EQ(r[series::earth_moon_barycentre][0], untouched);
  }
  // Every comparison with a NaN is false, so a check written as "before the start or after the
  // stop" would let it through.
  const state_result r = call_state(path, nan, 0, {series::sun});
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err.rfind("Requested JED not within ephemeris limits:\n", 0), 0u);
}

// The rows are preset, so a series written without being asked for, or one asked for and left out,
// both show.
TEST_F(reader_table_test, state_writes_only_what_was_asked) {
  const std::string path = write(tiny_table{});
  const state_result nothing = call_state(path, day0 + 16, 0, {});
  ASSERT_EQ(nothing.rc, 0);
  for (int i = 0; i < eph::series_count; ++i) EXPECT_EQ(nothing.rows[i][0], untouched) << i;

  const state_result sun = call_state(path, day0 + 16, 0, {series::sun});
  ASSERT_EQ(sun.rc, 0);
  EXPECT_EQ(sun[series::sun], raw(10, 0));
  ASSERT_NE(rd::open_header(), nullptr);
  EXPECT_EQ(rd::open_header()->earth_moon_mass_ratio, 3);
  // The header knows of both series although neither was asked for: what a table holds does not
  // depend on the request.
  EXPECT_EQ(rd::open_header()->block(series::nutations).coefficients, 2);
  EXPECT_EQ(rd::open_header()->block(series::librations).coefficients, 2);
  for (int i = 0; i < eph::series_count; ++i) {
    if (i != eph::index(series::sun)) {
      EXPECT_EQ(sun.rows[i][0], untouched) << i;
    }
  }

  const state_result some =
      call_state(path, day0 + 16, 0,
                 {series::jupiter, series::geocentric_moon, series::nutations, series::librations});
  ASSERT_EQ(some.rc, 0);
  EXPECT_EQ(some[series::jupiter], raw(4, 0));
  EXPECT_EQ(some[series::geocentric_moon], raw(9, 0));
  EXPECT_EQ(some[series::librations], raw(12, 0));
  EXPECT_EQ(some[series::mars][0], untouched);
  EXPECT_EQ(some[series::sun][0], untouched);
  // With two angles the rates follow at places 2 and 3, not at 3 as for a body.
  for (int m = 0; m < 2; ++m) {
    EXPECT_EQ(some[series::nutations][m], raw_pos(11, m, 0));
    EXPECT_EQ(some[series::nutations][2 + m], raw_rate(11, m));
  }
  EXPECT_EQ(some[series::nutations][4], untouched);  // two angles fill four
}

TEST_F(reader_table_test, kilometres_and_seconds) {
  tiny_table t;
  t.au = 0.5;  // a factor that doubles hold exactly
  const std::string path = write(t);
  // The list keeps its elements alive as long as this variable, so it can be passed to both calls.
  const auto wanted = {series::sun, series::mercury, series::nutations, series::librations};
  const state_result au = call_state(path, day0 + 16, 0, wanted);
  const state_result km = call_state(path, day0 + 16, 0, wanted, true);
  ASSERT_EQ(au.rc, 0);
  ASSERT_EQ(km.rc, 0);
  const eph::state_vector &au_lib = au[series::librations], &km_lib = km[series::librations];
  for (int m = 0; m < 3; ++m) {
    // Stored kilometres are divided by au, here 0.5, which doubles them. Rates stay per day unless
    // kilometres are asked for.
    EXPECT_EQ(au[series::mercury][m], 2 * raw_pos(0, m, 0));
    EXPECT_EQ(km[series::mercury][m], raw_pos(0, m, 0));
    EXPECT_EQ(au[series::mercury][3 + m], 2 * raw_rate(0, m));
    // Kilometres also mean seconds. Dividing by 86400 is not exact, so these rates are compared to
    // within a few units in the last place.
    EXPECT_DOUBLE_EQ(km[series::mercury][3 + m], raw_rate(0, m) / 86400);
    EXPECT_EQ(km[series::sun][m], au[series::sun][m] * 0.5);
    // angles are never scaled; their rates follow the time unit
    EXPECT_EQ(au_lib[m], raw_pos(12, m, 0));
    EXPECT_EQ(km_lib[m], raw_pos(12, m, 0));
    EXPECT_DOUBLE_EQ(km_lib[3 + m], au_lib[3 + m] / 86400);
  }
  EXPECT_EQ(au[series::nutations][0], km[series::nutations][0]);
  EXPECT_DOUBLE_EQ(km[series::nutations][2], au[series::nutations][2] / 86400);
}

TEST_F(reader_table_test, whole_part_zero_only_opens_the_table) {
  const std::string path = write(tiny_table{});
  const long opened = rd::openings();
  // Both dates have a whole part of 0 when cut toward zero, although the second one is negative.
  for (double jd : {0.75, -0.25}) {
    SCOPED_TRACE(jd);
    const call_result r = call(3, 11, path, jd);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, vec6{});
    // The same number in both rounds: the second request finds the table already open.
    EXPECT_EQ(rd::openings(), opened + 1);
    ASSERT_NE(rd::open_header(), nullptr);
    EXPECT_EQ(rd::open_header()->earth_moon_mass_ratio, 3);  // the header was read
    EXPECT_EQ(rd::held_record(), 0);                         // and no record
  }

  // Only the historical functions have that rule: to the table a first
  // part of 0 is a split like any other.
  const state_result s = call_state(path, 0, day0 + 16, {series::sun});
  EXPECT_EQ(s.rc, 0) << s.err;
  EXPECT_EQ(s[series::sun], raw(10, 0));
  EXPECT_EQ(rd::held_record(), 2);
}

// The expected states are put together here from the stored series alone, and each pair is then a
// plain difference of two of them.
TEST_F(reader_table_test, body_pairs) {
  const std::string path = write(tiny_table{});
  const double jd = day0 + 48;  // middle of the second record
  // Barycentric states as the table defines them (mass ratio 3).
  auto bary = [](int b) {
    // Body 12, the solar system barycentre, keeps these zeros.
    vec6 v{};
    auto add = [&](const vec6 &w, double f) {
      for (int i = 0; i < 6; ++i) v[i] += f * w[i];
    };
    // The Earth is the Earth-Moon barycentre less a quarter of the geocentric Moon; the Moon is
    // that Earth plus the whole geocentric Moon.
    if (b == 3 || b == 10) {
      add(raw(2, 1), 1);
      add(raw(9, 1), -0.25);
      if (b == 10) add(raw(9, 1), 1);
    } else if (b == 11) {
      add(raw(10, 1), 1);
    } else if (b == 13) {
      add(raw(2, 1), 1);
    } else if (b != 12) {
      // Planets other than the Earth stand in the table one row below their body number.
      add(raw(b - 1, 1), 1);
    }
    return v;
  };
  struct Case {
    int target, centre;
    const char *note;
  };
  const Case cases[] = {
      {3, 11, "the program's own request"}, {11, 3, "Sun from the Earth"},
      {10, 3, "geocentric Moon"},           {3, 10, "Earth from the Moon"},
      {13, 3, "barycentre from the Earth"}, {3, 13, "Earth from the barycentre"},
      {1, 12, "Mercury as read"},           {12, 11, "Sun negated"},
      {10, 11, "Moon from the Sun"},        {13, 12, "barycentre as read"},
      {9, 5, "Pluto from Jupiter"},         {2, 10, "Venus from the Moon"},
      {13, 10, "barycentre from the Moon"}, {4, 13, "Mars from the barycentre"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    const call_result r = call(c.target, c.centre, path, jd);
    ASSERT_EQ(r.rc, 0) << r.err;
    vec6 expected;
    for (int i = 0; i < 6; ++i) expected[i] = bary(c.target)[i] - bary(c.centre)[i];
    EXPECT_EQ(r.out, expected);
  }
  // The geocentric Moon must be the stored series bit for bit, without a trace of the Earth being
  // added and taken away.
  EXPECT_EQ(call(10, 3, path, jd).out, raw(9, 1));
}

TEST_F(reader_table_test, nutations_and_librations) {
  tiny_table with;
  const std::string path = write(with, "with.405");
  // The centre plays no part for the nutations, so 0 is accepted although it is no body number.
  const call_result nut = call(14, 0, path, day0 + 16);
  ASSERT_EQ(nut.rc, 0) << nut.err;
  // Two angles, then their two rates; the two places left over are cleared to zero.
  EXPECT_EQ(nut.out, (vec6{raw_pos(11, 0, 0), raw_pos(11, 1, 0), raw_rate(11, 0),
                           raw_rate(11, 1), 0, 0}));
  const call_result lib = call(15, 3, path, day0 + 16);
  ASSERT_EQ(lib.rc, 0) << lib.err;
  EXPECT_EQ(lib.out, raw(12, 0));

  tiny_table without;
  // Three zeros in a triple mark the series as absent, and table_bytes then writes no coefficients
  // for it.
  for (int i : {11, 12})
    for (int j = 0; j < 3; ++j) without.ipt[i][j] = 0;
  const std::string none = write(without, "without.405");
  const call_result no_nut = call(14, 11, none, day0 + 16);
  EXPECT_EQ(no_nut.rc, 1);
  EXPECT_EQ(no_nut.err, "***** no nutations on the ephemeris file  ******\n");
  EXPECT_EQ(no_nut.out, vec6{});
  const call_result no_lib = call(15, 0, none, day0 + 16);
  EXPECT_EQ(no_lib.rc, 1);
  EXPECT_EQ(no_lib.err, "***** no librations on the ephemeris file  ******\n");
  EXPECT_EQ(no_lib.out, vec6{});
  const state_result s =
      call_state(none, day0 + 16, 0, {series::sun, series::nutations, series::librations});
  // To the table itself an absent series is no failure: the others are evaluated and its row is
  // left alone. The refusal with a message comes from the function for body pairs.
  EXPECT_EQ(s.rc, 0);
  ASSERT_NE(rd::open_header(), nullptr);
  EXPECT_EQ(rd::open_header()->block(series::nutations).coefficients, 0);
  EXPECT_EQ(rd::open_header()->block(series::librations).coefficients, 0);
  EXPECT_EQ(s[series::nutations][0], untouched);
  EXPECT_EQ(s[series::librations][0], untouched);
}

// The pair {0, 0} shows that a number out of range is refused even if both are equal. Numbers 14
// and 15 are in range but name angles, so as a centre of a body they get a message of their own.
TEST_F(reader_table_test, body_numbers_outside_the_rows_are_refused) {
  const std::string path = write(tiny_table{});
  struct Case {
    int target, centre;
    const char *message;
  };
  const Case cases[] = {
      {0, 3, "** Error: Body number 0 not within 1 to 15\n"},
      {16, 3, "** Error: Body number 16 not within 1 to 15\n"},
      {-2, 11, "** Error: Body number -2 not within 1 to 15\n"},
      {3, 0, "** Error: Body number 0 not within 1 to 15\n"},
      {3, 99, "** Error: Body number 99 not within 1 to 15\n"},
      {3, 14, "** Error: Centre 14 is not a body (target 3)\n"},
      {13, 15, "** Error: Centre 15 is not a body (target 13)\n"},
      {0, 0, "** Error: Body number 0 not within 1 to 15\n"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(testing::Message() << c.target << " " << c.centre);
    const call_result r = call(c.target, c.centre, path, day0 + 16);
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, c.message);
    EXPECT_EQ(r.out, vec6{});
  }
  // The centre of nutations and librations is not used, whatever it is.
  for (int centre : {0, 14, 15, 99, -1}) {
    SCOPED_TRACE(centre);
    const call_result r = call(15, centre, path, day0 + 16);
    EXPECT_EQ(r.rc, 0) << r.err;
    // Centre 15 equals the target, and the rule for equal numbers comes first and gives zeros.
    EXPECT_EQ(r.out, centre == 15 ? vec6{} : raw(12, 0));
  }
  // Equal numbers: zeros and no message, before any table work.
  for (int b : {5, 14}) {
    // The path names no file, so an attempt to open it would end in a failure with a message.
    const call_result r = call(b, b, (dir_ / "absent").string(), day0 + 16);
    EXPECT_EQ(r.rc, 0);
    EXPECT_EQ(r.err, "");
    EXPECT_EQ(r.out, vec6{});
  }
}

TEST_F(reader_table_test, a_date_outside_its_record_is_refused) {
  // Records of a quarter day: the day's 0h picks the record, so a date late
  // in the day lies beyond it.
  tiny_table t;
  // Eight records of a quarter day fill the two days of the span, and the title's final date moves
  // with the stop to keep the two consistent.
  t.step = 0.25;
  t.records = 8;
  t.stop = t.title_final = day0 + 2;
  t.ipt[10][0] = 79;  // the Sun in two sub-intervals, after the librations
  t.ipt[10][2] = 2;
  const std::string path = write(t);
  // The day's 0h selects the first record, which ends at day0 + 0.25, while the request is for
  // day0 + 0.9. Evaluating there would carry the polynomial far outside the interval it was made
  // for.
  const call_result r = call(3, 11, path, day0 + 0.9);
  EXPECT_EQ(r.rc, 1);
  EXPECT_EQ(r.err, "** Error: No data record covers JED 2451537.400000 in file\n  " + path + "\n");
  EXPECT_EQ(r.out, vec6{});
  // Early in the day the record holds the date.
  EXPECT_EQ(call(3, 11, path, day0 + 0.1).rc, 0);
}

TEST_F(reader_table_test, a_body_series_without_coefficients_is_refused) {
  // Regression: its unchecked first and sub-interval numbers once reached
  // interp's index arithmetic; later it was evaluated as zeros, a Jupiter
  // sitting at the barycentre.
  struct Case {
    int first, ncf, na;
    const char *message;
  };
  // In the second case the place and the sub-interval number are fine and only the coefficients
  // are missing, which for nutations or librations could mean an absent series but for a body is
  // an error.
  const Case cases[] = {
      {-7, -16777214, 1524,
       "** Error: Triple 5 of 13 (-7 -16777214 1524) does not fit a record of 1018 doubles in "
       "file\n  %s\n"},
      {27, 0, 1,
       "** Error: Triple 5 of 13 (27 0 1) does not fit a record of 1018 doubles in file\n  %s\n"},
  };
  for (const Case &c : cases) {
    tiny_table t;
    t.ipt[4][0] = c.first;
    t.ipt[4][1] = c.ncf;
    t.ipt[4][2] = c.na;
    const std::string path = write(t);
    // The request is for Mars although Jupiter's triple is bad: the table is refused at the
    // opening, whichever body is wanted.
    const call_result r = call(4, 12, path, day0 + 16);
    char expected[400];
    std::snprintf(expected, sizeof expected, c.message, path.c_str());
    EXPECT_EQ(r.rc, 1);
    EXPECT_EQ(r.err, expected);
    EXPECT_EQ(r.out, vec6{});
    rd::close_table();
  }
}

}  // namespace
