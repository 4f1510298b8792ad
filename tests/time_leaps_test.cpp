// The leap table as data: SHA-1 against FIPS 180's vectors, IERS lists
// read, refused and preferred, and the expiry of the table in use.
//
// The lists are written here into a temporary folder: the IERS list of
// 2025-07 as tzdata ships it (its data lines, '#$', '#@' and '#h' as
// published), and variants whose '#h' lines were computed once, outside
// this library, with Python's hashlib.  The table in use is read once per
// run, so each case about it runs in a child process of its own with
// SUNDISK_LEAPS set there.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>

#include <sundisk/time.h>
#include "time/sha1.h"

namespace {

using sundisk::time_detail::sha1;
using sundisk::time_detail::sha1_digest;
using sundisk::time_detail::sha1_of;

// The lengths exercise the padding. The empty text is padding alone; 56 bytes leave no room in
// their 64-byte block for the end mark and the 8-byte length, so a second block follows; a million
// bytes fill exactly 15625 blocks, so the padding takes one of its own.
TEST(time_leaps_test, sha1_of_the_fips_180_vectors) {
  const struct {
    std::string text;
    sha1_digest digest;
  } cases[] = {
      {"abc", {0xa9993e36, 0x4706816a, 0xba3e2571, 0x7850c26c, 0x9cd0d89d}},
      {"", {0xda39a3ee, 0x5e6b4b0d, 0x3255bfef, 0x95601890, 0xafd80709}},
      {"abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq",
       {0x84983e44, 0x1c3bd26e, 0xbaae4aa1, 0xf95129e5, 0xe54670f1}},
      {"abcdefghbcdefghicdefghijdefghijkefghijklfghijklmghijklmnhijklmnoijklmnopjklmnopqklmnopqrlmn"
       "opqrsmnopqrstnopqrstu",
       {0xa49b2446, 0xa02c645b, 0xf419f995, 0xb6709125, 0x3a04a259}},
      {std::string(1000000, 'a'), {0x34aa973c, 0xd4c4daa4, 0xf61eeb2b, 0xdbad2731, 0x6534016f}},
  };
  for (const auto &c : cases) {
    // Only the first 20 characters go into the trace, as the last text is a million bytes long.
    SCOPED_TRACE(c.text.substr(0, 20) + " (" + std::to_string(c.text.size()) + " bytes)");
    EXPECT_EQ(c.digest, sha1_of(c.text));
    // Fed in pieces that straddle the 64-byte blocks: the same digest.
    sha1 h;
    // Since 64 is 9 * 7 + 1, the tenth piece covers bytes 63 to 69 and crosses the first block's
    // end. substr shortens the last piece by itself, and for the empty text the loop adds nothing,
    // so finish() has to work on a fresh state.
    for (std::size_t at = 0; at < c.text.size(); at += 7) h.add(std::string_view(c.text).substr(at, 7));
    EXPECT_EQ(c.digest, h.finish());
  }
}

// Each line gives the NTP second at which a value starts, counted from 1900, and TAI - UTC from
// then on. For the last, 3692217600 - 2208988800 = 1483228800 in Unix time, which is 2017-01-01.
// The hashes below were computed for these numbers, so an edit here needs new ones.
constexpr const char *data_lines =
    "2272060800\t10\t# 1 Jan 1972\n2287785600\t11\t# 1 Jul 1972\n2303683200\t12\t# 1 Jan 1973\n"
    "2335219200\t13\t# 1 Jan 1974\n2366755200\t14\t# 1 Jan 1975\n2398291200\t15\t# 1 Jan 1976\n"
    "2429913600\t16\t# 1 Jan 1977\n2461449600\t17\t# 1 Jan 1978\n2492985600\t18\t# 1 Jan 1979\n"
    "2524521600\t19\t# 1 Jan 1980\n2571782400\t20\t# 1 Jul 1981\n2603318400\t21\t# 1 Jul 1982\n"
    "2634854400\t22\t# 1 Jul 1983\n2698012800\t23\t# 1 Jul 1985\n2776982400\t24\t# 1 Jan 1988\n"
    "2840140800\t25\t# 1 Jan 1990\n2871676800\t26\t# 1 Jan 1991\n2918937600\t27\t# 1 Jul 1992\n"
    "2950473600\t28\t# 1 Jul 1993\n2982009600\t29\t# 1 Jul 1994\n3029443200\t30\t# 1 Jan 1996\n"
    "3076704000\t31\t# 1 Jul 1997\n3124137600\t32\t# 1 Jan 1999\n3345062400\t33\t# 1 Jan 2006\n"
    "3439756800\t34\t# 1 Jan 2009\n3550089600\t35\t# 1 Jul 2012\n3644697600\t36\t# 1 Jul 2015\n"
    "3692217600\t37\t# 1 Jan 2017\n";

// An IERS list: the header lines, the data, the hash line last.
std::string list(const char *update, const char *expiry, const std::string &data,
                 const char *hash) {
  return std::string("#\tLeap seconds (test copy)\n#\n#$\t") + update + "\n#@\t" + expiry +
         "\n#NTP Time      DTAI    Day Month Year\n" + data + "#h\t" + hash + "\n";
}

// Its expiry, 3991593600 in NTP seconds, is 1782604800 in Unix time, or 2026-06-28. That equals
// the built-in table's, so this list is valid but not preferred.
const std::string system_copy = list("3960835200", "3991593600", data_lines,
                                     "49db2447 571e5e1b 2f002a53 9c8da8e4 39b8e49e");
// Expiry 2026-12-28.
const std::string later_expiry = list("3976387200", "4007404800", data_lines,
                                      "ca45a7ad db1c55ab 38229555 aa1f8ade 98bbd950");
// A step on 2027-01-01 (TAI - UTC 38 s), expiry 2027-12-28.
const std::string new_step =
    list("3976387200", "4038940800", std::string(data_lines) + "4007750400\t38\t# 1 Jan 2027\n",
         "78b9b483 0e104be0 d1082475 caf15bd6 af5e8074");

// Changes the first occurrence only and leaves the '#h' line as it was unless that is the target,
// so an edited number no longer matches its hash. The text sought must occur: otherwise find
// returns npos and replace throws std::out_of_range.
std::string replaced(std::string s, const std::string &from, const std::string &to) {
  s.replace(s.find(from), from.size(), to);
  return s;
}

class time_leaps_lists : public ::testing::Test {
 protected:
  // The process id and the test's name make the folder distinct, so test processes running side by
  // side do not overwrite or remove each other's lists.
  void SetUp() override {
    dir_ = std::filesystem::temp_directory_path() /
           ("sundisk_leaps_" + std::to_string(::getpid()) + "_" +
            ::testing::UnitTest::GetInstance()->current_test_info()->name());
    std::filesystem::create_directories(dir_);
  }
  void TearDown() override { std::filesystem::remove_all(dir_); }
  // The temporary stream is closed at the end of its statement, so the file is complete on disk
  // before the path is handed out and the library opens it.
  std::string write(const std::string &name, const std::string &text) const {
    const auto path = dir_ / name;
    std::ofstream(path, std::ios::binary) << text;
    return path.string();
  }
  std::filesystem::path dir_;
};

TEST_F(time_leaps_lists, lists_read_refused_and_preferred) {
  const struct {
    const char *name;
    std::string text;
    // Whether the list was taken is separate from its condition in file_status: the plain copy is
    // SUNDISK_OK and still not used, because it expires no later than the built-in table. The
    // remaining fields describe the table that won, not the file that was refused.
    int from_file;
    int file_status;
    int step_count;
    const char *expiry;
    const char *last_step;
    std::string message;  // after the path
  } cases[] = {
      {"copy", system_copy, 0, SUNDISK_OK, 37, "2026-06-28", "2017-01-01",
       "' is not newer than the built-in table (expires 2026-06-28)"},
      {"later", later_expiry, 1, SUNDISK_OK, 37, "2026-12-28", "2017-01-01", ""},
      {"step", new_step, 1, SUNDISK_OK, 38, "2027-12-28", "2027-01-01", ""},
      // CRLF line ends read as well.
      {"crlf", replaced(replaced(later_expiry, "\n", "\r\n"), "\n#@", "\n#@"), 1, SUNDISK_OK, 37,
       "2026-12-28", "2017-01-01", ""},
      {"altered", replaced(system_copy, "3692217600\t37", "3692217600\t38"), 0,
       SUNDISK_TABLE_DAMAGED, 37, "2026-06-28", "2017-01-01",
       "': the '#h' hash does not match the data (their SHA-1 is 0eb7cd2f 9dfdc174 92043b78 "
       "7794b198 c77ba61c): the file is altered or damaged; the built-in table is used"},
      {"expiry_moved", replaced(system_copy, "#@\t3991593600", "#@\t4007404800"), 0,
       SUNDISK_TABLE_DAMAGED, 37, "2026-06-28", "2017-01-01", ""},
      {"malformed", replaced(system_copy, "2303683200\t12", "2303683200\t12x"), 0,
       SUNDISK_TABLE_DAMAGED, 37, "2026-06-28", "2017-01-01",
       "': line 8: '2303683200\t12x\t# 1 Jan 1973' is not NTP seconds and TAI-UTC (with a '#' "
       "comment); the built-in table is used"},
      {"no_hash", replaced(system_copy, "#h\t", "# \t"), 0, SUNDISK_TABLE_DAMAGED, 37,
       "2026-06-28", "2017-01-01", "': no '#h' line (SHA-1 hash); the built-in table is used"},
      {"bad_hash_line", replaced(system_copy, "39b8e49e", "39b8e49g"), 0, SUNDISK_TABLE_DAMAGED,
       37, "2026-06-28", "2017-01-01",
       "': line 34: '#h' is not followed by five hex words; the built-in table is used"},
      {"empty", "", 0, SUNDISK_TABLE_DAMAGED, 37, "2026-06-28", "2017-01-01",
       "': no '#$' line (last update); the built-in table is used"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const std::string path = write(c.name, c.text);
    sundisk_leap_info info;
    // The call succeeds even for a damaged list, since a table always results; what was wrong with
    // the file is found in info.file_status and info.message.
    ASSERT_EQ(SUNDISK_OK, sundisk_leap_table_from(path.c_str(), &info));
    EXPECT_EQ(c.from_file, info.from_file);
    EXPECT_EQ(c.file_status, info.file_status);
    EXPECT_EQ(c.step_count, info.step_count);
    // The count equals TAI - UTC because each step adds one second. It is larger than the number
    // of data lines: 28 lines run from 10 s to 37 s, and the nine steps before them are counted as
    // well.
    EXPECT_EQ(c.step_count, info.tai_minus_utc_s);
    EXPECT_STREQ(c.expiry, info.expiry);
    EXPECT_STREQ(c.last_step, info.last_step);
    EXPECT_STREQ(c.from_file ? path.c_str() : "built-in", info.source);
    // The path asked for is reported even when the list was not used, whereas source above names
    // where the table in use came from.
    EXPECT_EQ(path, info.file);
    // An empty message in a case means its text is not compared here. For refused lists the next
    // check still wants the fallback to the built-in table mentioned, and for accepted ones the
    // last check wants no message at all.
    if (!c.message.empty()) {
      EXPECT_EQ("'" + path + c.message, info.message);
    }
    if (c.file_status != SUNDISK_OK) {
      EXPECT_NE(nullptr, std::strstr(info.message, "built-in"));
    }
    if (c.from_file) {
      EXPECT_STREQ("", info.message);
    }
  }
}

TEST_F(time_leaps_lists, files_that_cannot_be_lists) {
  sundisk_leap_info info;
  const std::string missing = (dir_ / "missing").string();
  ASSERT_EQ(SUNDISK_OK, sundisk_leap_table_from(missing.c_str(), &info));
  EXPECT_EQ(SUNDISK_TABLE_UNREADABLE, info.file_status);
  EXPECT_EQ("cannot open '" + missing +
                "': No such file or directory; the built-in table is used",
            info.message);
  // A directory exists, so the reason given is the kind of file and not a system error as for the
  // missing path.
  ASSERT_EQ(SUNDISK_OK, sundisk_leap_table_from(dir_.c_str(), &info));
  EXPECT_EQ(SUNDISK_TABLE_UNREADABLE, info.file_status);
  EXPECT_EQ("'" + dir_.string() + "' is not a regular file; the built-in table is used",
            info.message);
  // A negative leap second: its hash is not right either, and the reading
  // stops there, before what the numbers would mean.
  const std::string negative = write("negative", replaced(system_copy, "3692217600\t37", "3692217600\t35"));
  ASSERT_EQ(SUNDISK_OK, sundisk_leap_table_from(negative.c_str(), &info));
  EXPECT_EQ(SUNDISK_TABLE_DAMAGED, info.file_status);
  EXPECT_NE(nullptr, std::strstr(info.message, "hash does not match")) << info.message;
  // The two pointers differ: without a place for the result the call is refused, but without a
  // path it succeeds and describes the built-in table, with an empty file name.
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_leap_table_from(missing.c_str(), nullptr));
  ASSERT_EQ(SUNDISK_OK, sundisk_leap_table_from(nullptr, &info));
  EXPECT_STREQ("built-in", info.source);
  EXPECT_STREQ("", info.file);
}

// What a child process reports of the table in use.
struct in_use {
  // The struct crosses the pipe as raw bytes, so its members must stay plain data held in place. A
  // std::string or a pointer to memory allocated in the child would mean nothing in the parent.
  sundisk_leap_info info;
  int past[4];
  double tai_minus_utc_2027;
};

// The child inherits the parent's memory, so the parent must not have read its own table before
// the fork; the child would then keep that one and ignore the SUNDISK_LEAPS set for it.
in_use in_child(const char *leaps) {
  int fds[2];
  EXPECT_EQ(0, ::pipe(fds));
  const pid_t pid = ::fork();
  if (pid == 0) {
    ::close(fds[0]);
    // Null removes the variable, while an empty string sets it to nothing; the cases below use the
    // latter to get the built-in table. This has to come before the first call into the library,
    // which fixes the table for the process.
    if (leaps)
      ::setenv("SUNDISK_LEAPS", leaps, 1);
    else
      ::unsetenv("SUNDISK_LEAPS");
    in_use r{};
    sundisk_leap_table(&r.info);
    // The four instants are 1 ms before the built-in expiry, that expiry itself, a day after the
    // 2027 step, and the expiry of the new list. The second and fourth show that the expiry
    // instant already counts as past.
    const char *texts[] = {"2026-06-27T23:59:59.999Z", "2026-06-28T00:00Z",
                           "2027-06-30T12:00Z", "2027-12-28T00:00Z"};
    for (int i = 0; i < 4; ++i) {
      double t = 0;
      sundisk_parse_time(texts[i], &t);
      r.past[i] = sundisk_past_leap_expiry(t);
    }
    double t = 0;
    sundisk_parse_time("2027-06-30T12:00Z", &t);
    sundisk_tai_minus_utc(t, &r.tai_minus_utc_2027);
    // A failed check in the child would not reach the parent's test result, so the child only
    // reports values and says by its exit status whether all bytes were written.
    const ssize_t written = ::write(fds[1], &r, sizeof r);
    ::_exit(written == static_cast<ssize_t>(sizeof r) ? 0 : 1);
  }
  ::close(fds[1]);
  in_use r{};
  // The parent has closed its own write end, so a child that dies early gives end of file here and
  // not an endless wait. Reading comes before waitpid, so the child can't be stuck on a full pipe
  // while the parent waits for it.
  EXPECT_EQ(static_cast<ssize_t>(sizeof r), ::read(fds[0], &r, sizeof r));
  ::close(fds[0]);
  int status = 0;
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  return r;
}

TEST_F(time_leaps_lists, the_table_in_use_and_its_expiry) {
  const std::string newer = write("newer", new_step);
  // The new step's 38 s becomes 39 s under the old hash, so the whole list is refused: its later
  // expiry is not used either, and the flags equal those of the built-in table.
  const std::string altered = write("altered", replaced(new_step, "\t38\t", "\t39\t"));
  const struct {
    const char *note;
    std::string leaps;
    int from_file;
    int past[4];
    double tai_minus_utc_2027;
  } cases[] = {
      {"SUNDISK_LEAPS empty: the built-in table", "", 0, {0, 1, 1, 1}, 37.0},
      {"a newer list: its step and expiry", newer, 1, {0, 0, 0, 1}, 38.0},
      {"an altered list: refused", altered, 0, {0, 1, 1, 1}, 37.0},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    const in_use r = in_child(c.leaps.c_str());
    EXPECT_EQ(c.from_file, r.info.from_file);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(c.past[i], r.past[i]) << i;
    EXPECT_EQ(c.tai_minus_utc_2027, r.tai_minus_utc_2027);
    EXPECT_STREQ(c.leaps.c_str(), r.info.file);
  }
  const in_use refused = in_child(altered.c_str());
  EXPECT_EQ(SUNDISK_TABLE_DAMAGED, refused.info.file_status);
  EXPECT_NE(nullptr, std::strstr(refused.info.message, "hash does not match"));
  // The built-in table's own values, pinned.
  const in_use builtin = in_child("");
  EXPECT_STREQ("built-in", builtin.info.source);
  EXPECT_EQ(37, builtin.info.step_count);
  EXPECT_STREQ("2017-01-01", builtin.info.last_step);
  // 2017-01-01 is 14610 days after the epoch, 1262304000 s, plus the 37 s in force from then on.
  // The inserted second before it starts at 1262304036.
  EXPECT_EQ(1262304037.0, builtin.info.last_step_t);
  EXPECT_STREQ("2026-06-28", builtin.info.expiry);
  EXPECT_EQ(1782604800LL, builtin.info.expiry_unix);
  double t = 0;
  // The parent reads a time only now, after the last child of this test was forked, so no child
  // here inherits a table loaded by this call.
  sundisk_parse_time("2026-06-28T00:00Z", &t);
  EXPECT_EQ(t, builtin.info.expiry_t);
  // NaN has no place in time and is reported as not past the expiry, not as an error.
  EXPECT_EQ(0, sundisk_past_leap_expiry(std::nan("")));
  EXPECT_EQ(SUNDISK_NULL_ARGUMENT, sundisk_leap_table(nullptr));
}

}  // namespace
