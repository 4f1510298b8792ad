// Regions' files as hostile input: TZif data checked as RFC 8536 has it,
// POSIX TZ rules (RFC 8536's transition times of -167 .. 167 h included)
// read and evaluated against Python's zoneinfo and the C library, and
// files that are no regular files (a FIFO must not hang a reading).
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <fstream>
#include <future>
#include <iterator>
#include <string>
#include <thread>
#include <vector>

#include <sundisk/time.h>
#include "time/calendar.h"
#include "time/region.h"

namespace {

using namespace sundisk::time_detail;

// ---- TZif files built here ----------------------------------------------------

struct tzif_spec {
  // The defaults describe one valid file, and each case breaks a single thing in it. With them the
  // file is 184 bytes long: 54 for the version 1 block, 44 for the second header, 24 for times, 3
  // for indices, 18 for types, 13 for text and 28 for the footer. Two expected messages quote that
  // 184, so changing a default means changing them too.
  std::vector<std::int64_t> times = {-1830383032, 1711846800, 1729990800};
  // One entry for each transition time, giving the position in types of the offset that starts
  // there. Type 0 is named by no transition, so it only applies before the first one.
  std::vector<unsigned char> indices = {1, 2, 1};
  struct type {
    std::int32_t utoff;
    // The index is a byte offset into chars, not a count of names: 0, 4 and 8 are where LMT, CET
    // and CEST begin.
    unsigned char dst, index;
  };
  std::vector<type> types = {{561, 0, 0}, {3600, 0, 4}, {7200, 1, 8}};
  // The length has to be given, since building the string from the bare literal would stop at the
  // first NUL and keep only LMT. The 13 bytes include the NUL that ends CEST.
  std::string chars = std::string("LMT\0CET\0CEST\0", 13);
  std::uint32_t leaps = 0;
  std::string footer = "\nCET-1CEST,M3.5.0,M10.5.0/3\n";
  char version = '2';
  // Counts as written, when they should lie (0xffffffff: the real one).
  std::uint32_t time_count = 0xffffffff;
};

// Writes the high byte first, as TZif wants on any host: 561 = 0x231 becomes 00 00 02 31.
void put32(std::vector<unsigned char> &out, std::uint32_t v) {
  for (int shift = 24; shift >= 0; shift -= 8)
    out.push_back(static_cast<unsigned char>(v >> shift));
}

// The value becomes unsigned before the shift, so that a negative time such as -1830383032 gives
// its two's complement bit pattern, high word first.
void put64(std::vector<unsigned char> &out, std::int64_t v) {
  put32(out, static_cast<std::uint32_t>(static_cast<std::uint64_t>(v) >> 32));
  put32(out, static_cast<std::uint32_t>(v));
}

// Emits 44 bytes: magic and version (5), reserved zeros (15) and six counts (24). TZif fixes the
// order of the counts, which differs from the order of the parameters: the two indicator counts,
// zero here, then leaps, times, types and chars.
void header(std::vector<unsigned char> &out, char version, std::uint32_t times, std::uint32_t types,
            std::uint32_t chars, std::uint32_t leaps) {
  out.insert(out.end(), {'T', 'Z', 'i', 'f', static_cast<unsigned char>(version)});
  out.insert(out.end(), 15, 0);
  for (std::uint32_t v : {0u, 0u, leaps, times, types, chars}) put32(out, v);
}

// A file of version 2: a small version 1 block, then the 64-bit data.
std::vector<unsigned char> build(const tzif_spec &s) {
  std::vector<unsigned char> out;
  // The version 1 block has no transitions, one type of offset 0 and the four bytes of its
  // abbreviation. A reader has to work out the block's length from these counts to find the second
  // header.
  header(out, s.version, 0, 1, 4, s.leaps);
  put32(out, 0);
  out.insert(out.end(), {0, 0, 'U', 'T', 'C', 0});
  // Leap records take 8 bytes in this block but 12 in the 64-bit one, where the time is wider.
  // Both blocks must hold as many as their headers count, or the file would be refused for its
  // size and not for its leap seconds.
  for (std::uint32_t k = 0; k < s.leaps; ++k) put32(out, 0), put32(out, k + 1);
  const auto count = static_cast<std::uint32_t>(s.times.size());
  // Only the header lies about the count; the loop below still writes the real times. That leaves
  // a file whose counts and length disagree.
  header(out, s.version, s.time_count == 0xffffffff ? count : s.time_count,
         static_cast<std::uint32_t>(s.types.size()), static_cast<std::uint32_t>(s.chars.size()),
         s.leaps);
  for (std::int64_t t : s.times) put64(out, t);
  out.insert(out.end(), s.indices.begin(), s.indices.end());
  for (const auto &t : s.types) {
    put32(out, static_cast<std::uint32_t>(t.utoff));
    out.push_back(t.dst);
    out.push_back(t.index);
  }
  out.insert(out.end(), s.chars.begin(), s.chars.end());
  for (std::uint32_t k = 0; k < s.leaps; ++k) put64(out, 78796800 + k), put32(out, k + 1);
  out.insert(out.end(), s.footer.begin(), s.footer.end());
  return out;
}

// Also checks on each call that a reading gives either a zone or a reason, never both and never
// neither. The reason is returned as a string of its own, so it outlives the local reading.
std::string why_of(const std::vector<unsigned char> &bytes) {
  const tzif_reading r = read_tzif(bytes.data(), bytes.size());
  EXPECT_EQ(r.zone.has_value(), r.why[0] == '\0');
  return r.why;
}

struct tzif_case {
  const char *note;
  // A plain function pointer is enough because the lambdas in the table capture nothing; whatever
  // a case needs has to be in its spec.
  void (*change)(tzif_spec &);
  const char *why;  // "" for a zone
};

TEST(time_tzif_test, files_checked_as_rfc_8536_has_them) {
  // The cases sit on both sides of each limit. Offsets must lie strictly between -25 h and +26 h,
  // so -89999 and 93599 pass while -90000 and 93600 fail. Two equal times already count as not
  // ascending, type 3 of 3 is one too far, and so is text index 13 of 13 bytes.
  const tzif_case cases[] = {
      {"as built", [](tzif_spec &) {}, ""},
      {"version 3", [](tzif_spec &s) { s.version = '3'; }, ""},
      {"an empty rule: the last offset holds", [](tzif_spec &s) { s.footer = "\n\n"; }, ""},
      {"the largest offset east", [](tzif_spec &s) { s.types[2].utoff = 93599; }, ""},
      {"the largest offset west", [](tzif_spec &s) { s.types[1].utoff = -89999; }, ""},
      {"offset 0x7fffffff s", [](tzif_spec &s) { s.types[2].utoff = 0x7fffffff; },
       "type 2 has a UT offset of 2147483647 s, outside -89999 .. 93599 s"},
      {"offset -2^31 s", [](tzif_spec &s) { s.types[1].utoff = INT32_MIN; },
       "type 1 has a UT offset of -2147483648 s, outside -89999 .. 93599 s"},
      {"26 h east", [](tzif_spec &s) { s.types[2].utoff = 93600; },
       "type 2 has a UT offset of 93600 s, outside -89999 .. 93599 s"},
      {"25 h west", [](tzif_spec &s) { s.types[0].utoff = -90000; },
       "type 0 has a UT offset of -90000 s, outside -89999 .. 93599 s"},
      {"an invalid rule", [](tzif_spec &s) { s.footer = "\nAAA3BBB,M13.6.9,J400\n"; },
       "its rule 'AAA3BBB,M13.6.9,J400' is no POSIX TZ rule: no month 1..12 after 'M'"},
      {"leap-second records (right/)", [](tzif_spec &s) { s.leaps = 27; },
       "it counts leap seconds (27 records): its times are not UTC"},
      {"version 1 only", [](tzif_spec &s) { s.version = 0; },
       "it is a TZif file of version 1, without 64-bit times"},
      {"an unknown version", [](tzif_spec &s) { s.version = '9'; },
       "it is a TZif file of unknown version 0x39"},
      {"a count beyond the file", [](tzif_spec &s) { s.time_count = 0x7fffffff; },
       "its counts do not fit its 184 bytes"},
      {"a count of 2^32 - 2", [](tzif_spec &s) { s.time_count = 0xfffffffe; },
       "its counts do not fit its 184 bytes"},
      {"no type", [](tzif_spec &s) { s.types.clear(), s.indices.clear(), s.times.clear(); },
       "it has no local time type"},
      {"times not ascending", [](tzif_spec &s) { s.times[2] = s.times[1]; },
       "its transition times are not ascending (transition 2)"},
      {"a type that is not there", [](tzif_spec &s) { s.indices[1] = 3; },
       "transition 1 names type 3 of 3"},
      {"a summer-time flag of 2", [](tzif_spec &s) { s.types[2].dst = 2; },
       "type 2 has a summer-time flag of 2"},
      {"an abbreviation beyond the text", [](tzif_spec &s) { s.types[2].index = 13; },
       "type 2 names an abbreviation beyond its 13 bytes"},
      {"abbreviations without their NUL", [](tzif_spec &s) { s.chars.back() = 'X'; },
       "its abbreviations do not end with a NUL"},
      {"no footer", [](tzif_spec &s) { s.footer.clear(); }, "it has no footer"},
      {"a footer cut short", [](tzif_spec &s) { s.footer.pop_back(); }, "its footer does not end"},
      {"bytes after the footer", [](tzif_spec &s) { s.footer += "abc"; },
       "3 bytes follow its footer"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    // A new spec for each case, so that no change leaks into the next one.
    tzif_spec s;
    c.change(s);
    EXPECT_EQ(c.why, why_of(build(s)));
  }
  // Cut anywhere, the file is refused, never read past its end.
  const std::vector<unsigned char> whole = build(tzif_spec{});
  // The lengths run from 0 to 183. The last of them lacks nothing but the newline that closes the
  // footer, so even that loss has to be noticed.
  for (std::size_t n = 0; n < whole.size(); ++n) {
    const tzif_reading r = read_tzif(whole.data(), n);
    EXPECT_FALSE(r.zone) << n << " bytes";
    EXPECT_NE('\0', r.why[0]) << n << " bytes";
  }
  // These four bytes are also too short for a header, yet the expected reason is the wrong magic.
  EXPECT_EQ("it is not a TZif file", why_of({'T', 'Z', 'i', 'x'}));
}

// Follows the default file through its three sources of offsets: the first type before any
// transition, the stored transitions, and the footer's rule after the last of them. A transition's
// own second already has the new offset, hence the pairs one second apart.
TEST(time_tzif_test, the_zone_of_a_file) {
  const std::vector<unsigned char> bytes = build(tzif_spec{});
  const tzif_reading r = read_tzif(bytes.data(), bytes.size());
  ASSERT_TRUE(r.zone);
  const region_zone &z = *r.zone;
  const struct {
    std::int64_t unix_s;
    std::int32_t offset_s;
    const char *note;
  } cases[] = {
      {-1830383033, 561, "local mean time before the first transition"},
      {-1830383032, 3600, "the first transition"},
      {1711846799, 3600, "before summer time"},
      {1711846800, 7200, "summer time"},
      {1729990800, 3600, "the last transition"},
      {4078428000, 3600, "2099-03-29T00:00Z: the rule, winter"},
      {4078432800, 7200, "2099-03-29T01:20Z: the rule, summer"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.note);
    // The library counts seconds from an epoch of its own, so Unix times are shifted first. The
    // subtraction is done in integers, and the result is small enough for a double to hold
    // exactly.
    EXPECT_EQ(c.offset_s, region_offset_at_utc(z, static_cast<double>(c.unix_s - unix_to_epoch_s)));
  }
}

// ---- POSIX TZ rules ---------------------------------------------------------------

TEST(time_tzif_test, rules_read_or_refused_with_their_reason) {
  // POSIX offsets count westward, so CET-1 is one hour east of UTC. The reasons show how far the
  // reader got: after BBB, anything but a comma is taken for a summer offset, so 'BBB;' lacks
  // hours, while in 'BBB4;' the offset is complete and the ';' itself is at fault. Hours may reach
  // 24 in an offset but 167 in a date's time.
  const struct {
    const char *rule;
    const char *why;  // "" for a rule
  } cases[] = {
      {"CET-1CEST,M3.5.0,M10.5.0/3", ""},
      {"<-02>2<-01>,M3.5.0/-1,M10.5.0/0", ""},
      {"EET-2EEST,M3.4.4/50,M10.4.4/50", ""},
      {"IST-1GMT0,M10.5.0,M3.5.0/1", ""},
      {"<+1245>-12:45<+1345>,M9.5.0/2:45,M4.1.0/3:45", ""},
      {"EST5EDT,0/0,J365/25", ""},
      {"AAA3BBB,M3.5.0/167,M10.5.0/-167", ""},
      {"JST-9", ""},
      {"<+0545>-5:45", ""},
      {"AAA3BBB,M13.6.9,J400", "no month 1..12 after 'M'"},
      {"AAA3BBB,M3.6.0,M10.5.0", "no week 1..5 in month 3"},
      {"AAA3BBB,M3.5.7,M10.5.0", "no weekday 0..6 in month 3"},
      {"AAA3BBB,M3.5.0,J400", "no Julian day 1..365 after 'J'"},
      {"AAA3BBB,J0,J300", "no Julian day 1..365 after 'J'"},
      {"AAA3BBB,366,5", "no day 0..365"},
      {"AAA3BBB,M3.5.0/168,M10.5.0", "168 hours, beyond 167"},
      {"AAA3BBB,M3.5.0/2:60,M10.5.0", "no minute 0..59 after ':'"},
      {"AAA3BBB", "summer time without the dates it begins and ends"},
      {"AAA3BBB,M3.5.0", "one date, where two are needed"},
      {"AAA3BBB,M3.5.0,M10.5.0x", "'x' after the end of the rule"},
      {"AAA3BBB4;M3.5.0,M10.5.0", "';' where a ',' should begin the dates"},
      {"AAA3BBB;M3.5.0,M10.5.0", "no hours where a time should stand"},
      {"AAA3BBB,X3,M10.5.0", "'X' where a date should begin (J, M or a digit)"},
      {"AAA25", "25 hours, beyond 24"},
      {"AAA", "no hours where a time should stand"},
      {"AA3", "a zone name of 2 letters, fewer than 3"},
      {"<AB>3", "a zone name of 2 letters, fewer than 3"},
      {"<ABC3", "a name '<' without its '>'"},
      {"<A?C>3", "a byte 0x3f inside the name <...>"},
      {"", "a zone name of 0 letters, fewer than 3"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.rule);
    // Starts out non-empty, so that a rule that is accepted must clear the text for the comparison
    // with "" to hold.
    char why[96] = "x";
    const auto rule = read_tz_rule(c.rule, why, sizeof why);
    EXPECT_EQ(*c.why == '\0', rule.has_value());
    EXPECT_STREQ(c.why, why);
  }
}

// Offsets of the system's regions over 2038..2099, where only their rules
// speak: Python 3.11's zoneinfo, once, at either side of every change of
// 2040 and 2099 (a year without one: a day in July), found hour by hour
// and to the second.  Nuuk's and
// Scoresbysund's summer time begins at -1:00 (RFC 8536's extension), Gaza's
// at 50:00, Jerusalem's at 26:00; Dublin's "summer" is its winter.
struct offset_case {
  const char *region;
  std::int64_t unix_s;
  std::int32_t offset_s;
};

// Rows come in pairs: the last second of the old offset, then the first of the new. Paris has 3600
// at 2216249999 and 7200 at 2216250000, so a change found one second early or late fails. Gaza
// changes four times in 2040, more than a yearly rule with two dates can give; Tokyo never changes
// and has single rows.
const offset_case zoneinfo_cases[] = {
    {"America/Nuuk", 2216249999, -7200},           {"America/Nuuk", 2216250000, -3600},
    {"America/Nuuk", 2234998799, -3600},           {"America/Nuuk", 2234998800, -7200},
    {"America/Nuuk", 4078429199, -7200},           {"America/Nuuk", 4078429200, -3600},
    {"America/Nuuk", 4096573199, -3600},           {"America/Nuuk", 4096573200, -7200},
    {"America/Scoresbysund", 2216249999, -7200},   {"America/Scoresbysund", 2216250000, -3600},
    {"America/Scoresbysund", 2234998799, -3600},   {"America/Scoresbysund", 2234998800, -7200},
    {"America/Scoresbysund", 4078429199, -7200},   {"America/Scoresbysund", 4078429200, -3600},
    {"America/Scoresbysund", 4096573199, -3600},   {"America/Scoresbysund", 4096573200, -7200},
    {"America/Godthab", 2216249999, -7200},        {"America/Godthab", 2216250000, -3600},
    {"America/Godthab", 2234998799, -3600},        {"America/Godthab", 2234998800, -7200},
    {"America/Godthab", 4078429199, -7200},        {"America/Godthab", 4078429200, -3600},
    {"America/Godthab", 4096573199, -3600},        {"America/Godthab", 4096573200, -7200},
    {"Asia/Gaza", 2216159999, 7200},               {"Asia/Gaza", 2216160000, 10800},
    {"Asia/Gaza", 2230066799, 10800},              {"Asia/Gaza", 2230066800, 7200},
    {"Asia/Gaza", 2234303999, 7200},               {"Asia/Gaza", 2234304000, 10800},
    {"Asia/Gaza", 2234905199, 10800},              {"Asia/Gaza", 2234905200, 7200},
    {"Asia/Gaza", 4078339199, 7200},               {"Asia/Gaza", 4078339200, 10800},
    {"Asia/Gaza", 4096479599, 10800},              {"Asia/Gaza", 4096479600, 7200},
    {"Asia/Jerusalem", 2216073599, 7200},          {"Asia/Jerusalem", 2216073600, 10800},
    {"Asia/Jerusalem", 2234991599, 10800},         {"Asia/Jerusalem", 2234991600, 7200},
    {"Asia/Jerusalem", 4078252799, 7200},          {"Asia/Jerusalem", 4078252800, 10800},
    {"Asia/Jerusalem", 4096565999, 10800},         {"Asia/Jerusalem", 4096566000, 7200},
    {"Europe/Dublin", 2216249999, 0},              {"Europe/Dublin", 2216250000, 3600},
    {"Europe/Dublin", 2234998799, 3600},           {"Europe/Dublin", 2234998800, 0},
    {"Europe/Dublin", 4078429199, 0},              {"Europe/Dublin", 4078429200, 3600},
    {"Europe/Dublin", 4096573199, 3600},           {"Europe/Dublin", 4096573200, 0},
    {"Pacific/Chatham", 2216815199, 49500},        {"Pacific/Chatham", 2216815200, 45900},
    {"Pacific/Chatham", 2232539999, 45900},        {"Pacific/Chatham", 2232540000, 49500},
    {"Pacific/Chatham", 4078994399, 49500},        {"Pacific/Chatham", 4078994400, 45900},
    {"Pacific/Chatham", 4094114399, 45900},        {"Pacific/Chatham", 4094114400, 49500},
    {"Atlantic/Azores", 2216249999, -3600},        {"Atlantic/Azores", 2216250000, 0},
    {"Atlantic/Azores", 2234998799, 0},            {"Atlantic/Azores", 2234998800, -3600},
    {"Atlantic/Azores", 4078429199, -3600},        {"Atlantic/Azores", 4078429200, 0},
    {"Atlantic/Azores", 4096573199, 0},            {"Atlantic/Azores", 4096573200, -3600},
    {"Australia/Sydney", 2216822399, 39600},       {"Australia/Sydney", 2216822400, 36000},
    {"Australia/Sydney", 2233151999, 36000},       {"Australia/Sydney", 2233152000, 39600},
    {"Australia/Sydney", 4079001599, 39600},       {"Australia/Sydney", 4079001600, 36000},
    {"Australia/Sydney", 4094726399, 36000},       {"Australia/Sydney", 4094726400, 39600},
    {"America/Santiago", 2217466799, -10800},      {"America/Santiago", 2217466800, -14400},
    {"America/Santiago", 2230171199, -14400},      {"America/Santiago", 2230171200, -10800},
    {"America/Santiago", 4079041199, -10800},      {"America/Santiago", 4079041200, -14400},
    {"America/Santiago", 4092350399, -14400},      {"America/Santiago", 4092350400, -10800},
    {"Europe/Paris", 2216249999, 3600},            {"Europe/Paris", 2216250000, 7200},
    {"Europe/Paris", 2234998799, 7200},            {"Europe/Paris", 2234998800, 3600},
    {"Europe/Paris", 4078429199, 3600},            {"Europe/Paris", 4078429200, 7200},
    {"Europe/Paris", 4096573199, 7200},            {"Europe/Paris", 4096573200, 3600},
    {"America/Los_Angeles", 2215072799, -28800},   {"America/Los_Angeles", 2215072800, -25200},
    {"America/Los_Angeles", 2235632399, -25200},   {"America/Los_Angeles", 2235632400, -28800},
    {"America/Los_Angeles", 4076647199, -28800},   {"America/Los_Angeles", 4076647200, -25200},
    {"America/Los_Angeles", 4097206799, -25200},   {"America/Los_Angeles", 4097206800, -28800},
    {"Asia/Tokyo", 2226268800, 32400},             {"Asia/Tokyo", 4088188800, 32400},
};

TEST(time_tzif_test, rules_agree_with_python_zoneinfo_after_2037) {
  for (const auto &c : zoneinfo_cases) {
    SCOPED_TRACE(std::string(c.region) + " at " + std::to_string(c.unix_s));
    const region_zone *z = find_region(c.region);
    ASSERT_NE(nullptr, z);
    EXPECT_EQ(c.offset_s,
              region_offset_at_utc(*z, static_cast<double>(c.unix_s - unix_to_epoch_s)));
  }
  // The program's reading: summer time (-01:00) in Nuuk in 2040.
  double t = 0, noon = 0;
  // 11:00 at -01:00 is 12:00 UTC. Both readings must give the very same double, with no tolerance.
  ASSERT_EQ(SUNDISK_TIME_OK, sundisk_parse_time("2040.07.01_11:00_America/Nuuk", &t));
  ASSERT_EQ(SUNDISK_TIME_OK, sundisk_parse_time("2040-07-01T12:00Z", &noon));
  EXPECT_EQ(noon, t);
}

// Every region of the system whose rule has summer time, against the C
// library over 2038..2099: the offset every other day, and at either side
// of each change this reader finds.
std::vector<std::string> region_names(const std::string &root, const std::string &prefix) {
  std::vector<std::string> names;
  DIR *d = ::opendir((root + "/" + prefix).c_str());
  if (!d) return names;
  while (const dirent *e = ::readdir(d)) {
    const std::string name = e->d_name;
    if (name[0] == '.' || name == "right" || name == "posix") continue;
    const std::string relative = prefix.empty() ? name : prefix + "/" + name;
    struct stat st;
    // stat follows symbolic links, so a linked region is listed under its own name as well, and a
    // link that leads nowhere is skipped.
    if (::stat((root + "/" + relative).c_str(), &st) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      for (auto &n : region_names(root, relative)) names.push_back(std::move(n));
    } else if (relative.find('/') != std::string::npos) {
      names.push_back(relative);
    }
  }
  ::closedir(d);
  return names;
}

// The answer depends on the process's current TZ. The caller has to set it and call tzset first,
// since localtime_r is not required to look at the variable again.
long c_library_offset(std::int64_t unix_s) {
  const std::time_t t = static_cast<std::time_t>(unix_s);
  std::tm tm{};
  ::localtime_r(&t, &tm);
  return tm.tm_gmtoff;
}

TEST(time_tzif_test, rules_agree_with_the_c_library_over_2038_to_2099) {
  const std::string root = "/usr/share/zoneinfo";
  const char *saved = std::getenv("TZ");
  // Copied at once, because the setenv calls below may invalidate the pointer. After them, saved
  // only tells whether TZ was set at all.
  const std::string saved_tz = saved ? saved : "";
  int regions = 0;
  constexpr std::int64_t from = 2145916800, to = 4102444800;  // 2038-01-01, 2100-01-01
  for (const std::string &name : region_names(root, "")) {
    const region_zone *z = find_region(name);
    // Regions without a yearly summer rule are passed over before they are counted, so the minimum
    // at the end speaks only of regions really compared.
    if (!z || !z->rule || !z->rule->has_summer) continue;
    ++regions;
    // TZ is pointed at the file itself: the leading ':' with a full path keeps the C library from
    // reading the name as a POSIX rule. The tzset that follows makes the new value count before
    // the first comparison.
    SCOPED_TRACE(name);
    ::setenv("TZ", (":" + root + "/" + name).c_str(), 1);
    ::tzset();
    const auto ours = [&](std::int64_t s) {
      return static_cast<long>(region_offset_at_utc(*z, static_cast<double>(s - unix_to_epoch_s)));
    };
    int failures = 0;
    long previous = ours(from);
    // The odd 3607 s moves each sample to another time of day, so the comparison isn't tied to one
    // hour. At most one change is expected within a step of 176407 s; two that cancel out would go
    // unseen. Three failures end a region, to keep the output short.
    for (std::int64_t s = from; s < to && failures < 3; s += 2 * 86400 + 3607) {
      const long offset = ours(s);
      if (offset != c_library_offset(s)) ++failures, ADD_FAILURE() << "at " << s;
      if (offset == previous) continue;
      // The change, to the second.
      std::int64_t lo = s - 2 * 86400 - 3607, hi = s;
      // Bisection: lo still has the previous offset and hi no longer has it. The window of 176407
      // s shrinks to one second in about 18 halvings, leaving hi as the first second of the new
      // offset. The first sample equals previous, so the window never starts before from.
      while (hi - lo > 1) {
        const std::int64_t mid = lo + (hi - lo) / 2;
        (ours(mid) == previous ? lo : hi) = mid;
      }
      // Both seconds are needed: the C library must still have the old offset at hi - 1 and
      // already the new one at hi. Either alone would let a shifted change pass.
      if (c_library_offset(hi - 1) != previous || c_library_offset(hi) != offset)
        ++failures, ADD_FAILURE() << "the change at " << hi;
      previous = offset;
    }
  }
  if (saved)
    ::setenv("TZ", saved_tz.c_str(), 1);
  else
    ::unsetenv("TZ");
  ::tzset();
  EXPECT_GT(regions, 150) << "the system's database has some 180 rules with summer time";
}

// Every file of the system's database reads, but the right/ ones.
TEST(time_tzif_test, the_system_files_pass_the_checks) {
  const std::string root = "/usr/share/zoneinfo";
  int files = 0;
  for (const std::string &name : region_names(root, "")) {
    SCOPED_TRACE(name);
    std::ifstream in(root + "/" + name, std::ios::binary);
    // The extra parentheses around the first argument keep this from being parsed as the
    // declaration of a function.
    const std::vector<unsigned char> bytes((std::istreambuf_iterator<char>(in)),
                                           std::istreambuf_iterator<char>());
    // The folders may also hold files that are not TZif, and these don't count. The size is tested
    // first so that memcmp never reads beyond a short file.
    if (bytes.size() < 4 || std::memcmp(bytes.data(), "TZif", 4) != 0) continue;
    ++files;
    EXPECT_EQ("", why_of(bytes));
  }
  EXPECT_GT(files, 300);
  std::ifstream in(root + "/right/Europe/Paris", std::ios::binary);
  const std::vector<unsigned char> right((std::istreambuf_iterator<char>(in)),
                                         std::istreambuf_iterator<char>());
  // Not every system installs the right/ files. A failed open leaves the vector empty, and the
  // check is then left out.
  if (!right.empty()) {
    // rfind from position 0 tests for a prefix only, as the number of records depends on the
    // installed database.
    EXPECT_EQ(0u, why_of(right).rfind("it counts leap seconds (", 0)) << why_of(right);
  }
}

// ---- Files that are no regions ------------------------------------------------------

// A database of its own: a good region, and what a hostile TZDIR may hold.
class hostile_folder : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the X's in place, so this has to be a writable array and not a pointer to a
    // literal.
    char name[] = "/tmp/sundisk-tz-XXXXXX";
    ASSERT_NE(nullptr, ::mkdtemp(name));
    dir_ = name;
    ASSERT_EQ(0, ::mkdir((dir_ + "/X").c_str(), 0700));
    copy("/usr/share/zoneinfo/Europe/Paris", "X/Good");
    copy("/usr/share/zoneinfo/right/Europe/Paris", "X/Right");
    // Opening a FIFO for reading normally blocks until someone opens it for writing, and nobody
    // here does. This is the entry the deadline below is for.
    ASSERT_EQ(0, ::mkfifo((dir_ + "/X/Fifo").c_str(), 0600));
    ASSERT_EQ(0, ::mkdir((dir_ + "/X/Folder").c_str(), 0700));
    std::ofstream((dir_ + "/X/Text").c_str()) << "Europe/Paris\n";
    // 1048577 bytes, one more than the limit of 1048576 that the expected message names.
    std::ofstream((dir_ + "/X/Big").c_str()) << std::string((1 << 20) + 1, 'T');
    const char *saved = std::getenv("TZDIR");
    saved_ = saved ? saved : "";
    // Kept apart from the text, so that a TZDIR set to the empty string is restored as such and
    // not removed.
    had_ = saved != nullptr;
    ::setenv("TZDIR", dir_.c_str(), 1);
  }

  void TearDown() override {
    if (had_)
      ::setenv("TZDIR", saved_.c_str(), 1);
    else
      ::unsetenv("TZDIR");
    // rmdir removes only empty folders, so the files go first and then the folders from the inside
    // out. A new entry in SetUp needs its removal here, or the temporary folder stays behind.
    for (const char *f : {"X/Good", "X/Right", "X/Fifo", "X/Text", "X/Big"})
      ::unlink((dir_ + "/" + f).c_str());
    ::rmdir((dir_ + "/X/Folder").c_str());
    ::rmdir((dir_ + "/X").c_str());
    ::rmdir(dir_.c_str());
  }

  void copy(const std::string &from, const std::string &to) {
    std::ifstream in(from, std::ios::binary);
    std::ofstream out(dir_ + "/" + to, std::ios::binary);
    out << in.rdbuf();
  }

  std::string dir_, saved_;
  bool had_ = false;
};

struct refusal_case {
  const char *text;
  int status;
  const char *why;  // what follows the path in the message; null: no path
};

// A reading that does not end within the deadline ends the test program:
// a hang fails at once instead of holding the suite.
int read_within_deadline(const std::string &text, double &t, std::string &message) {
  // The promise is shared and the text is copied, so the detached thread owns what it uses. Only t
  // is borrowed from the caller; that holds because this function returns only once the result is
  // set, and otherwise ends the process.
  auto reading = std::make_shared<std::promise<std::pair<int, std::string>>>();
  std::future<std::pair<int, std::string>> done = reading->get_future();
  // Detached because a join would wait for a stuck reading for as long as it hangs. The thread
  // writes t before it sets the promise, so the caller sees the finished value once the future is
  // ready.
  std::thread([reading, text, &t] {
    char m[512];
    const int status = sundisk_parse_time_reason(text.c_str(), &t, m, sizeof m);
    reading->set_value({status, m});
  }).detach();
  if (done.wait_for(std::chrono::seconds(20)) != std::future_status::ready) {
    std::fprintf(stderr, "reading '%s' hangs\n", text.c_str());
    // _Exit runs no destructors or exit handlers, so nothing can wait for the stuck thread or pull
    // objects away from under it.
    std::_Exit(1);
  }
  const auto [status, m] = done.get();
  message = m;
  return status;
}

TEST_F(hostile_folder, files_that_are_no_regions_are_refused_at_once) {
  // The second case shows that region names match without regard to case. The last two name no
  // existing file, so their messages carry no path and no reason.
  const refusal_case cases[] = {
      {"2024.04.08_20:17_X/Good", SUNDISK_TIME_OK, nullptr},
      {"2024.04.08_20:17_x/good", SUNDISK_TIME_OK, nullptr},
      {"2024.04.08_20:17_X/Fifo", SUNDISK_TIME_UNKNOWN_ZONE, "is not a regular file"},
      {"2024.04.08_20:17_X/Folder", SUNDISK_TIME_UNKNOWN_ZONE, "is a folder"},
      {"2024.04.08_20:17_X/Text", SUNDISK_TIME_UNKNOWN_ZONE, "it is not a TZif file"},
      {"2024.04.08_20:17_X/Big", SUNDISK_TIME_UNKNOWN_ZONE, "is larger than 1048576 bytes"},
      {"2024.04.08_20:17_X/Right", SUNDISK_TIME_UNKNOWN_ZONE,
       "it counts leap seconds (27 records): its times are not UTC"},
      {"2024.04.08_20:17_X/None", SUNDISK_TIME_UNKNOWN_ZONE, nullptr},
      {"2024.04.08_20:17_Y/Good", SUNDISK_TIME_UNKNOWN_ZONE, nullptr},
  };
  double paris = 0;
  // Paris is two hours ahead of UTC on that day, so 20:17 there is 18:17Z.
  ASSERT_EQ(SUNDISK_TIME_OK, sundisk_parse_time("2024-04-08T18:17Z", &paris));
  for (int round = 0; round < 2; ++round) {  // read, then kept
    for (const auto &c : cases) {
      SCOPED_TRACE(c.text);
      double t = 0;
      std::string message;
      EXPECT_EQ(c.status, read_within_deadline(c.text, t, message));
      // The date, the time and their two underscores take 17 characters, which leaves "X/Fifo".
      // Dropping two more gives "Fifo" for the path, so each case with a reason must lie in the
      // one-letter folder X.
      const std::string zone = std::string(c.text).substr(17);
      std::string expected;
      if (c.status == SUNDISK_TIME_UNKNOWN_ZONE) {
        expected = "unknown zone '" + zone + "' in '" + c.text + "'";
        if (c.why) expected += " (" + dir_ + "/X/" + zone.substr(2) + ": " + c.why + ")";
      }
      // For a reading that succeeds, expected stays empty, so the message must be empty too.
      EXPECT_EQ(expected, message);
      if (c.status == SUNDISK_TIME_OK) {
        EXPECT_EQ(paris, t);
      }
    }
  }
}

// Names that name no file are answered from the folders' listings, kept
// nowhere: past any count of them a region still reads (the speed:
// bench/time_bench.cpp).
TEST_F(hostile_folder, junk_names_leave_the_regions_alone) {
  // Each name is new, so no answer can come from an earlier lookup of the same name. The valid
  // region is read only afterwards, when any limit on remembered names would have been used up.
  for (int k = 0; k < 5000; ++k) {
    const std::string text = "2024.04.08_20:17_X/Junk" + std::to_string(k);
    double t = 0;
    ASSERT_EQ(SUNDISK_TIME_UNKNOWN_ZONE, sundisk_parse_time(text.c_str(), &t)) << text;
  }
  double t = 0, paris = 0;
  EXPECT_EQ(SUNDISK_TIME_OK, sundisk_parse_time("2024.04.08_20:17_X/Good", &t));
  ASSERT_EQ(SUNDISK_TIME_OK, sundisk_parse_time("2024-04-08T18:17Z", &paris));
  EXPECT_EQ(paris, t);
}

}  // namespace
