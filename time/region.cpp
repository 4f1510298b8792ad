// Regions of the system's tz database, read from its compiled files (TZif,
// RFC 8536: the transitions and offsets the tzdata package ships), with
// their POSIX rules beyond the last transition.  The rules are read and
// evaluated here rather than by Hinnant's ptz.h, which reads no transition
// time outside 0 .. 99 h (RFC 8536's -167 .. 167 h: Nuuk's M3.5.0/-1) and
// takes a month 13 or a weekday 9 without complaint.
#include "time/region.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "time/calendar.h"
#include "time/text.h"

namespace sundisk::time_detail {

namespace {

// Clock values beyond a million years either way are held there: the
// conversion to whole seconds must not overflow, and no offset changes so
// far out.
constexpr double far_s = 4e13;
// The largest file of the database is some 4 kB; a bound keeps a hostile
// TZDIR from filling memory.
constexpr std::size_t max_file_bytes = 1 << 20;
// RFC 8536: a UT offset lies in -25 h < utoff < 26 h.
constexpr std::int32_t min_offset_s = -89999, max_offset_s = 93599;
// RFC 8536's extension of POSIX: rule times of -167 .. 167 hours.
constexpr int max_rule_hours = 167;

void say(char *out, std::size_t size, const char *format, ...)
    __attribute__((format(printf, 3, 4)));
void say(char *out, std::size_t size, const char *format, ...) {
  if (size == 0) return;
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, size, format, args);
  va_end(args);
}

// ---- POSIX TZ rules ---------------------------------------------------------

class rule_reader {
 public:
  rule_reader(std::string_view text, char *why, std::size_t size)
      : s_(text), why_(why), size_(size) {}

  std::optional<tz_rule> read() {
    tz_rule r{};
    if (!name() || !offset(r.standard_s)) return std::nullopt;
    r.summer_s = r.standard_s + 3600;
    if (at_end()) return r;
    if (!name()) return std::nullopt;
    r.has_summer = true;
    if (!at_end() && peek() != ',' && !offset(r.summer_s)) return std::nullopt;
    if (at_end()) return fail("summer time without the dates it begins and ends");
    if (peek() != ',') return fail("'%c' where a ',' should begin the dates", peek());
    ++i_;
    if (!date(r.start)) return std::nullopt;
    if (at_end() || peek() != ',') return fail("one date, where two are needed");
    ++i_;
    if (!date(r.end)) return std::nullopt;
    if (!at_end()) return fail("'%c' after the end of the rule", peek());
    return r;
  }

 private:
  bool at_end() const { return i_ == s_.size(); }
  char peek() const { return s_[i_]; }

  std::nullopt_t fail(const char *format, ...) __attribute__((format(printf, 2, 3))) {
    if (size_ > 0) {
      va_list args;
      va_start(args, format);
      std::vsnprintf(why_, size_, format, args);
      va_end(args);
    }
    return std::nullopt;
  }

  // A zone abbreviation: three or more letters, or <...> of three or more
  // letters, digits, '+' and '-'.
  bool name() {
    std::size_t n = 0;
    if (!at_end() && peek() == '<') {
      ++i_;
      for (; !at_end() && peek() != '>'; ++i_, ++n) {
        const char c = peek();
        if (!is_alpha(c) && !is_digit(c) && c != '+' && c != '-')
          return fail("a byte 0x%02x inside the name <...>", static_cast<unsigned char>(c)), false;
      }
      if (at_end()) return fail("a name '<' without its '>'"), false;
      ++i_;
    } else {
      for (; !at_end() && is_alpha(peek()); ++i_) ++n;
    }
    if (n < 3) return fail("a zone name of %zu letters, fewer than 3", n), false;
    return true;
  }

  // Digits, at most `most`, as a number; false without one.
  bool number(int most, int &value) {
    if (at_end() || !is_digit(peek())) return false;
    value = 0;
    for (int k = 0; k < most && !at_end() && is_digit(peek()); ++k, ++i_)
      value = value * 10 + (peek() - '0');
    if (!at_end() && is_digit(peek())) return false;
    return true;
  }

  // [+-]hh[:mm[:ss]], hours up to `max_hours` (of up to `digits` digits).
  bool clock(int digits, int max_hours, bool sign_allowed, std::int32_t &seconds) {
    bool negative = false;
    if (!at_end() && (peek() == '+' || peek() == '-')) {
      if (!sign_allowed) return fail("a sign where none may stand"), false;
      negative = peek() == '-';
      ++i_;
    }
    int h = 0, m = 0, sec = 0;
    if (!number(digits, h)) return fail("no hours where a time should stand"), false;
    if (h > max_hours) return fail("%d hours, beyond %d", h, max_hours), false;
    if (!at_end() && peek() == ':') {
      ++i_;
      if (!number(2, m) || m > 59) return fail("no minute 0..59 after ':'"), false;
      if (!at_end() && peek() == ':') {
        ++i_;
        if (!number(2, sec) || sec > 59) return fail("no second 0..59 after ':'"), false;
      }
    }
    const std::int32_t v = (h * 60 + m) * 60 + sec;
    seconds = negative ? -v : v;
    return true;
  }

  // POSIX offsets are west positive, and 24 h at most.
  bool offset(std::int32_t &east_s) {
    std::int32_t west = 0;
    if (!clock(2, 24, true, west)) return false;
    east_s = -west;
    return true;
  }

  bool date(tz_rule_date &d) {
    d.time_s = 2 * 3600;
    if (at_end()) return fail("no date where one should stand"), false;
    if (peek() == 'J') {
      ++i_;
      d.form = tz_rule_date::kind::julian;
      if (!number(3, d.number) || d.number < 1 || d.number > 365)
        return fail("no Julian day 1..365 after 'J'"), false;
    } else if (peek() == 'M') {
      ++i_;
      d.form = tz_rule_date::kind::month_week_day;
      if (!number(2, d.number) || d.number < 1 || d.number > 12)
        return fail("no month 1..12 after 'M'"), false;
      if (at_end() || peek() != '.') return fail("no '.' after the month"), false;
      ++i_;
      if (!number(1, d.week) || d.week < 1 || d.week > 5)
        return fail("no week 1..5 in month %d", d.number), false;
      if (at_end() || peek() != '.') return fail("no '.' after the week"), false;
      ++i_;
      if (!number(1, d.weekday) || d.weekday > 6)
        return fail("no weekday 0..6 in month %d", d.number), false;
    } else if (is_digit(peek())) {
      d.form = tz_rule_date::kind::zero_based;
      if (!number(3, d.number) || d.number > 365) return fail("no day 0..365"), false;
    } else {
      return fail("'%c' where a date should begin (J, M or a digit)", peek()), false;
    }
    if (!at_end() && peek() == '/') {
      ++i_;
      if (!clock(3, max_rule_hours, true, d.time_s)) return false;
    }
    return true;
  }

  static bool is_alpha(char c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }

  std::string_view s_;
  std::size_t i_ = 0;
  char *why_;
  std::size_t size_;
};

std::int64_t floor_div(std::int64_t a, std::int64_t b) {
  return a / b - ((a % b != 0) && ((a < 0) != (b < 0)));
}

// Unix day of a rule's date in a year.
std::int64_t rule_day(const tz_rule_date &d, std::int64_t year) {
  constexpr std::int64_t unix_days = unix_to_epoch_s / seconds_per_day_int;
  const std::int64_t jan1 = days_from_gregorian(year, 1, 1) + unix_days;
  switch (d.form) {
    case tz_rule_date::kind::julian: {
      const bool leap = days_from_gregorian(year, 3, 1) - days_from_gregorian(year, 2, 1) == 29;
      return jan1 + d.number - 1 + (leap && d.number >= 60);
    }
    case tz_rule_date::kind::zero_based:
      return jan1 + d.number;
    case tz_rule_date::kind::month_week_day:
      break;
  }
  const std::int64_t first = days_from_gregorian(year, d.number, 1) + unix_days;
  const std::int64_t next = (d.number == 12 ? days_from_gregorian(year + 1, 1, 1)
                                            : days_from_gregorian(year, d.number + 1, 1)) +
                            unix_days;
  // 1970-01-01 was a Thursday (4; Sunday is 0).
  const std::int64_t first_weekday = ((first + 4) % 7 + 7) % 7;
  std::int64_t day = first + (d.weekday - first_weekday + 7) % 7 + 7 * (d.week - 1);
  while (day >= next) day -= 7;
  return day;
}

// ---- TZif -------------------------------------------------------------------------

std::int64_t big_endian(const unsigned char *p, int bytes) {
  std::uint64_t v = 0;
  for (int i = 0; i < bytes; ++i) v = v << 8 | p[i];
  if (bytes == 4) return static_cast<std::int32_t>(static_cast<std::uint32_t>(v));
  return static_cast<std::int64_t>(v);
}

struct counts {
  std::int64_t isut, isstd, leap, time, type, chars;
};

// The counts of a header as unsigned 32-bit numbers, so that none is
// negative; their sum is then far from overflowing.
std::int64_t unsigned32(const unsigned char *p) {
  return static_cast<std::int64_t>(static_cast<std::uint32_t>(big_endian(p, 4)));
}

std::int64_t block_bytes(const counts &c, int time_bytes) {
  return c.time * time_bytes + c.time + c.type * 6 + c.chars + c.leap * (time_bytes + 4) + c.isstd +
         c.isut;
}

tzif_reading refuse(tzif_reading &r, const char *format, ...) __attribute__((format(printf, 2, 3)));
tzif_reading refuse(tzif_reading &r, const char *format, ...) {
  va_list args;
  va_start(args, format);
  std::vsnprintf(r.why, sizeof r.why, format, args);
  va_end(args);
  r.zone.reset();
  return std::move(r);
}

tzif_reading parse_tzif(const unsigned char *data, std::size_t size) {
  tzif_reading r{};
  const auto header = [&](std::size_t at, counts &c) {
    if (at > size || size - at < 44 || std::memcmp(&data[at], "TZif", 4) != 0) return false;
    std::int64_t *fields[] = {&c.isut, &c.isstd, &c.leap, &c.time, &c.type, &c.chars};
    for (int i = 0; i < 6; ++i) *fields[i] = unsigned32(&data[at + 20 + 4 * i]);
    return true;
  };
  // What RFC 8536 asks of the counts of either header.
  const auto counts_problem = [&](const counts &c) -> const char * {
    if (c.type == 0) return "it has no local time type";
    if (c.chars == 0) return "it has no abbreviations";
    if (c.isut != 0 && c.isut != c.type) return "its UT indicators do not match its types";
    if (c.isstd != 0 && c.isstd != c.type) return "its standard indicators do not match its types";
    return nullptr;
  };
  counts v1{}, v2{};
  if (!header(0, v1)) return refuse(r, "it is not a TZif file");
  if (data[4] == 0) return refuse(r, "it is a TZif file of version 1, without 64-bit times");
  if (data[4] < '2' || data[4] > '4')
    return refuse(r, "it is a TZif file of unknown version 0x%02x", data[4]);
  if (const char *problem = counts_problem(v1)) return refuse(r, "%s", problem);
  const std::int64_t v1_end = 44 + block_bytes(v1, 4);
  if (v1_end > static_cast<std::int64_t>(size) || !header(static_cast<std::size_t>(v1_end), v2))
    return refuse(r, "its counts do not fit its %zu bytes", size);
  if (const char *problem = counts_problem(v2)) return refuse(r, "%s", problem);
  // A file that counts leap seconds (the "right/" ones) keeps times that
  // are not UTC's.
  if (v1.leap != 0 || v2.leap != 0)
    return refuse(r, "it counts leap seconds (%lld records): its times are not UTC",
                  static_cast<long long>(std::max(v1.leap, v2.leap)));
  std::size_t at = static_cast<std::size_t>(v1_end) + 44;
  if (block_bytes(v2, 8) > static_cast<std::int64_t>(size - at))
    return refuse(r, "its counts do not fit its %zu bytes", size);

  region_zone z;
  const std::size_t times = at, indices = at + 8 * static_cast<std::size_t>(v2.time),
                    types = indices + static_cast<std::size_t>(v2.time);
  const std::size_t type_count = static_cast<std::size_t>(v2.type);
  const std::size_t chars = types + 6 * type_count;
  std::vector<std::int32_t> type_offsets(type_count);
  std::vector<bool> type_dst(type_count);
  for (std::size_t k = 0; k < type_count; ++k) {
    const std::int64_t offset = big_endian(&data[types + 6 * k], 4);
    if (offset < min_offset_s || offset > max_offset_s)
      return refuse(r, "type %zu has a UT offset of %lld s, outside %d .. %d s", k,
                    static_cast<long long>(offset), min_offset_s, max_offset_s);
    const unsigned char dst = data[types + 6 * k + 4];
    if (dst > 1) return refuse(r, "type %zu has a summer-time flag of %u", k, dst);
    if (data[types + 6 * k + 5] >= v2.chars)
      return refuse(r, "type %zu names an abbreviation beyond its %lld bytes", k,
                    static_cast<long long>(v2.chars));
    type_offsets[k] = static_cast<std::int32_t>(offset);
    type_dst[k] = dst != 0;
  }
  if (data[chars + static_cast<std::size_t>(v2.chars) - 1] != '\0')
    return refuse(r, "its abbreviations do not end with a NUL");
  const std::size_t indicators = chars + static_cast<std::size_t>(v2.chars);
  for (std::size_t k = 0; k < static_cast<std::size_t>(v2.isstd + v2.isut); ++k)
    if (data[indicators + k] > 1) return refuse(r, "an indicator of %u", data[indicators + k]);
  z.transitions.reserve(static_cast<std::size_t>(v2.time));
  z.offsets.reserve(static_cast<std::size_t>(v2.time));
  for (std::size_t k = 0; k < static_cast<std::size_t>(v2.time); ++k) {
    const std::size_t type = data[indices + k];
    if (type >= type_count)
      return refuse(r, "transition %zu names type %zu of %zu", k, type, type_count);
    const std::int64_t when = big_endian(&data[times + 8 * k], 8);
    if (!z.transitions.empty() && when <= z.transitions.back())
      return refuse(r, "its transition times are not ascending (transition %zu)", k);
    z.transitions.push_back(when);
    z.offsets.push_back(type_offsets[type]);
  }
  // Before the first transition: the first type that is not summer time.
  const auto standard = std::find(type_dst.begin(), type_dst.end(), false);
  z.before_first = type_offsets[standard == type_dst.end() ? 0 : standard - type_dst.begin()];

  // The footer: "\n<POSIX rule>\n", the end of the file.
  at += static_cast<std::size_t>(block_bytes(v2, 8));
  if (at == size || data[at] != '\n') return refuse(r, "it has no footer");
  const auto *rule_begin = data + at + 1;
  const auto *rule_end =
      static_cast<const unsigned char *>(std::memchr(rule_begin, '\n', size - at - 1));
  if (!rule_end) return refuse(r, "its footer does not end");
  if (rule_end + 1 != data + size)
    return refuse(r, "%zu bytes follow its footer",
                  static_cast<std::size_t>(data + size - rule_end - 1));
  const std::string_view rule(reinterpret_cast<const char *>(rule_begin),
                              static_cast<std::size_t>(rule_end - rule_begin));
  if (!rule.empty()) {
    char why[96] = "";
    z.rule = read_tz_rule(rule, why, sizeof why);
    if (!z.rule)
      return refuse(r, "its rule '%.*s' is no POSIX TZ rule: %s",
                    static_cast<int>(std::min<std::size_t>(rule.size(), 40)), rule.data(), why);
  }
  r.zone = std::move(z);
  r.why[0] = '\0';
  return r;
}

// ---- The database's files ---------------------------------------------------------

const char *zone_directory() {
  const char *dir = std::getenv("TZDIR");
  return dir && *dir ? dir : "/usr/share/zoneinfo";
}

// A name of the database: letters, digits, '_', '-', '+' and '/' between
// them, nothing that leaves the directory.
bool plain_name(std::string_view name) {
  if (name.empty() || name.front() == '/' || name.back() == '/') return false;
  for (std::size_t i = 0; i < name.size(); ++i) {
    const char c = name[i];
    const bool ok = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') ||
                    c == '_' || c == '-' || c == '+' || c == '/';
    if (!ok || (c == '/' && name[i + 1] == '/')) return false;
  }
  return true;
}

bool same_folded(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

std::string folded(std::string_view s) {
  std::string f(s);
  for (char &c : f) c = upper(c);
  return f;
}

// A folder's entries by their upper-case names, each with its spellings
// in order (the exact case wins, else the first).
using folder = std::map<std::string, std::vector<std::string>, std::less<>>;

folder list_folder(const std::string &path) {
  folder f;
  if (DIR *d = ::opendir(path.c_str())) {
    while (const dirent *e = ::readdir(d)) {
      const std::string_view name = e->d_name;
      if (name == "." || name == ".." || !plain_name(name)) continue;
      f[folded(name)].emplace_back(name);
    }
    ::closedir(d);
  }
  for (auto &entry : f) std::sort(entry.second.begin(), entry.second.end());
  return f;
}

// The bytes of a regular file, opened without waiting (a FIFO would block
// an open for reading until a writer came) and read up to the bound.
std::optional<std::vector<unsigned char>> file_bytes(const std::string &path, char *why,
                                                     std::size_t size) {
  const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    say(why, size, "cannot be opened: %s", std::strerror(errno));
    return std::nullopt;
  }
  struct closer {
    int fd;
    ~closer() { ::close(fd); }
  } close_it{fd};
  struct stat st;
  if (::fstat(fd, &st) != 0) {
    say(why, size, "cannot be read: %s", std::strerror(errno));
    return std::nullopt;
  }
  if (!S_ISREG(st.st_mode)) {
    say(why, size, "%s", S_ISDIR(st.st_mode) ? "is a folder" : "is not a regular file");
    return std::nullopt;
  }
  if (st.st_size < 0 || static_cast<std::uint64_t>(st.st_size) > max_file_bytes) {
    say(why, size, "is larger than %zu bytes", max_file_bytes);
    return std::nullopt;
  }
  // One byte more than the size, to tell a file that grew.
  std::vector<unsigned char> data(static_cast<std::size_t>(st.st_size) + 1);
  std::size_t got = 0;
  while (got < data.size()) {
    const ssize_t n = ::read(fd, data.data() + got, data.size() - got);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      say(why, size, "cannot be read: %s", std::strerror(errno));
      return std::nullopt;
    }
    if (n == 0) break;
    got += static_cast<std::size_t>(n);
  }
  if (got == data.size()) {
    say(why, size, "changed while it was read");
    return std::nullopt;
  }
  data.resize(got);
  return data;
}

// A region read, or the reason its file was refused.
struct region_entry {
  std::unique_ptr<region_zone> zone;
  std::string refusal;  // "<path>: <why>"
};

// The zones read so far and the folders listed, by folder and upper-case
// name; kept for the life of the process (a reading during its exit still
// finds them).  Both grow only with what the database holds: a name that
// names no file is answered from the listings and kept nowhere.  No file
// is read or folder listed while the lock is held.
class region_cache {
 public:
  const region_entry *find(std::string_view name) {
    // A thread reading a few regions over and over (a report in several
    // zones) takes neither the lock nor an allocation.
    struct recent {
      std::string dir, name;
      const region_entry *entry = nullptr;
    };
    thread_local recent last[4];
    thread_local std::size_t next = 0;
    const char *dir = zone_directory();
    for (const recent &r : last)
      if (!r.name.empty() && r.dir == dir && same_folded(r.name, name)) return r.entry;
    const region_entry *found = find_shared(dir, name);
    recent &r = last[next++ % std::size(last)];
    r.dir.assign(dir);
    r.name.assign(name);
    r.entry = found;
    return found;
  }

 private:
  const region_entry *find_shared(const std::string &dir, std::string_view name) {
    std::string key = dir;
    key += '\0';
    key += folded(name);
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (const auto it = zones_.find(key); it != zones_.end()) return it->second.get();
    }
    const std::string path = path_of(dir, name);
    if (path.empty()) return nullptr;
    auto entry = std::make_unique<region_entry>();
    char why[192] = "";
    if (const auto bytes = file_bytes(path, why, sizeof why)) {
      tzif_reading read = read_tzif(bytes->data(), bytes->size());
      if (read.zone)
        entry->zone = std::make_unique<region_zone>(std::move(*read.zone));
      else
        say(why, sizeof why, "%s", read.why);
    }
    if (!entry->zone) entry->refusal = path + ": " + why;
    const std::lock_guard<std::mutex> lock(mutex_);
    // Another thread may have read it meanwhile: the first kept wins.
    return zones_.emplace(std::move(key), std::move(entry)).first->second.get();
  }

  // The listing of a folder, made once.
  std::shared_ptr<const folder> listing(const std::string &path) {
    {
      const std::lock_guard<std::mutex> lock(mutex_);
      if (const auto it = folders_.find(path); it != folders_.end()) return it->second;
    }
    auto made = std::make_shared<const folder>(list_folder(path));
    const std::lock_guard<std::mutex> lock(mutex_);
    return folders_.emplace(path, std::move(made)).first->second;
  }

  // The file's path, each part of the name matched in any case; "" when a
  // part names nothing.
  std::string path_of(const std::string &dir, std::string_view name) {
    std::string path = dir;
    while (!name.empty()) {
      const auto slash = name.find('/');
      const std::string_view part = name.substr(0, slash);
      name.remove_prefix(slash == std::string_view::npos ? name.size() : slash + 1);
      const std::shared_ptr<const folder> entries = listing(path);
      const auto it = entries->find(folded(part));
      if (it == entries->end()) return {};
      const auto exact = std::find(it->second.begin(), it->second.end(), part);
      path += '/';
      path += exact != it->second.end() ? *exact : it->second.front();
    }
    return path;
  }

  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<region_entry>, std::less<>> zones_;
  std::map<std::string, std::shared_ptr<const folder>, std::less<>> folders_;
};

region_cache &cache() {
  static region_cache *const c = new region_cache;
  return *c;
}

const region_entry *entry_of(std::string_view name) noexcept {
  if (name.find('/') == std::string_view::npos || !plain_name(name)) return nullptr;
  // The "right/" files count leap seconds into their times: not UTC.
  if (same_folded(name.substr(0, 6), "right/")) return nullptr;
  try {
    return cache().find(name);
  } catch (...) {
    return nullptr;
  }
}

std::int64_t unix_seconds(double clock_s) noexcept {
  if (!(clock_s > -far_s)) clock_s = -far_s;  // NaN too
  if (clock_s > far_s) clock_s = far_s;
  return static_cast<std::int64_t>(std::floor(clock_s + static_cast<double>(unix_to_epoch_s)));
}

std::int32_t offset_at(const region_zone &z, std::int64_t unix_s) {
  if (z.transitions.empty() || unix_s < z.transitions.front())
    return z.transitions.empty() && z.rule ? tz_rule_offset(*z.rule, unix_s) : z.before_first;
  if (unix_s >= z.transitions.back() && z.rule) return tz_rule_offset(*z.rule, unix_s);
  const auto it = std::upper_bound(z.transitions.begin(), z.transitions.end(), unix_s);
  return z.offsets[static_cast<std::size_t>(it - z.transitions.begin()) - 1];
}

}  // namespace

std::optional<tz_rule> read_tz_rule(std::string_view text, char *why, std::size_t size) noexcept {
  if (size > 0) why[0] = '\0';
  return rule_reader(text, why, size).read();
}

std::int32_t tz_rule_offset(const tz_rule &rule, std::int64_t unix_s) noexcept {
  if (!rule.has_summer) return rule.standard_s;
  // A change may fall days into the next or the previous year (rule
  // times reach 167 h): the last change at or before the instant among
  // those of the years around it.  At a tie the later year's change holds,
  // so that a summer time that ends where the next one begins lasts.
  const std::int64_t local_day = floor_div(unix_s + rule.standard_s, seconds_per_day_int);
  const std::int64_t year =
      gregorian_from_days(local_day - unix_to_epoch_s / seconds_per_day_int).year;
  std::int64_t best = 0;
  bool found = false, summer = false;
  for (std::int64_t y = year - 2; y <= year + 1; ++y) {
    const std::int64_t start =
        rule_day(rule.start, y) * seconds_per_day_int + rule.start.time_s - rule.standard_s;
    const std::int64_t end =
        rule_day(rule.end, y) * seconds_per_day_int + rule.end.time_s - rule.summer_s;
    for (const auto &[when, to_summer] : {std::pair{end, false}, std::pair{start, true}}) {
      if (when <= unix_s && (!found || when >= best)) {
        best = when;
        summer = to_summer;
        found = true;
      }
    }
  }
  return summer ? rule.summer_s : rule.standard_s;
}

tzif_reading read_tzif(const unsigned char *data, std::size_t size) noexcept {
  try {
    return parse_tzif(data, size);
  } catch (...) {
    tzif_reading r{};
    std::snprintf(r.why, sizeof r.why, "no memory to read it");
    return r;
  }
}

const region_zone *find_region(std::string_view name) noexcept {
  const region_entry *entry = entry_of(name);
  return entry ? entry->zone.get() : nullptr;
}

bool region_refusal(std::string_view name, char *out, std::size_t size) noexcept {
  if (size > 0) out[0] = '\0';
  const region_entry *entry = entry_of(name);
  if (!entry || entry->zone) return false;
  say(out, size, "%s", entry->refusal.c_str());
  return true;
}

double region_offset_at_utc(const region_zone &region, double utc_clock_s) noexcept {
  return offset_at(region, unix_seconds(utc_clock_s));
}

double region_offset_at_local(const region_zone &region, double local_clock_s) noexcept {
  const std::int64_t local = unix_seconds(local_clock_s);
  // Offsets change at least days apart: the change near a local time, if
  // any, lies within two days of it, whatever the offset.
  constexpr std::int64_t window = 2 * 86400;
  const std::int32_t before = offset_at(region, local - window);
  const std::int32_t after = offset_at(region, local + window);
  if (before == after) return before;
  // The instant of the change, to the second.
  std::int64_t lo = local - window, hi = local + window;
  while (hi - lo > 1) {
    const std::int64_t mid = lo + (hi - lo) / 2;
    (offset_at(region, mid) == before ? lo : hi) = mid;
  }
  // Skipped or repeated, a reading takes the offset before the change.
  return local < hi + std::max(before, after) ? before : after;
}

}  // namespace sundisk::time_detail
