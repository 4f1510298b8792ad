/*
 * Chooses the leap-second table for the run and checks a list from disk before it may replace the
 * compiled-in one. leaps_in_use picks a path from the environment, choose_leaps has read_leap_file
 * load it, and that passes the whole text to read_leap_list, which parses it, compares its SHA-1
 * and rebuilds the steps. Each result starts out holding the built-in table and is overwritten
 * only after the last check, so a failure at any stage still yields a complete table, with a
 * status and a message. The choice is made once and kept for the life of the process.
 */
#include "time/leaps.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <charconv>
#include <cstdarg>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <new>
#include <string>

#include "time/calendar.h"
#include "time/scales.h"
#include "time/sha1.h"

namespace sundisk::time_detail {

namespace {

// NTP seconds (from 1900-01-01) at the epoch's date, 1977-01-01.
constexpr std::int64_t ntp_of_epoch_s = -days_from_gregorian(1900, 1, 1) * seconds_per_day_int;
// 1977-01-01 is 28124 days after 1900-01-01, and 28124 * 86400 = 2429913600.
static_assert(ntp_of_epoch_s == 2429913600LL);

// The lists start with the step of 1972-01-01, TAI - UTC 10 s; the
// built-in steps before it (whole seconds from 1960) stay.
constexpr int steps_before_1972 = 9;
static_assert(leap_steps[steps_before_1972].year == 1972 && leap_steps[steps_before_1972].month == 1);
// On the library's clock this is 2272060800 - 2429913600 = -157852800, or 1827 days before
// 1977-01-01.
constexpr std::int64_t first_list_step_ntp = 2272060800LL;  // 1972-01-01
constexpr int first_list_tai_minus_utc = 10;

// Runs at compile time. Entries from count on stay zero, so readers have to stop at count.
constexpr leap_table make_builtin() noexcept {
  leap_table t{};
  t.count = leap_step_count;
  for (int k = 0; k < leap_step_count; ++k) {
    t.clock_s[static_cast<std::size_t>(k)] = leap_step_clock_s[static_cast<std::size_t>(k)];
    t.epoch[static_cast<std::size_t>(k)] = ut_leap_time[static_cast<std::size_t>(k)];
  }
  t.expiry_clock_s = static_cast<double>(
      days_from_gregorian(builtin_leap_expiry.year, builtin_leap_expiry.month,
                          builtin_leap_expiry.day) *
      seconds_per_day_int);
  return t;
}
constexpr leap_table builtin = make_builtin();
static_assert(leap_step_count <= max_leap_steps);

// The separate declaration carries the attribute that lets the compiler check arguments against
// the format. out must have room for leap_message_size bytes; longer text is cut and still
// NUL-terminated.
void say(char *out, const char *format, ...) noexcept __attribute__((format(printf, 2, 3)));
void say(char *out, const char *format, ...) noexcept {
  va_list args;
  va_start(args, format);
  std::vsnprintf(out, leap_message_size, format, args);
  va_end(args);
}

void copy_text(char *out, std::string_view text) noexcept {
  const std::size_t n = std::min(text.size(), leap_message_size - 1);
  std::memcpy(out, text.data(), n);
  out[n] = '\0';
}

bool is_blank(char c) noexcept { return c == ' ' || c == '\t'; }

std::string_view skip_blanks(std::string_view s) noexcept {
  while (!s.empty() && is_blank(s.front())) s.remove_prefix(1);
  return s;
}

// A number of decimal digits at the front of s, up to 10^13 (NTP seconds
// reach 4.3e9 in 2036); its digits for the hash.
bool take_number(std::string_view &s, std::int64_t &value, std::string_view &digits) noexcept {
  s = skip_blanks(s);
  std::size_t n = 0;
  while (n < s.size() && s[n] >= '0' && s[n] <= '9') ++n;
  // Thirteen digits always fit in 64 bits, so the conversion below cannot overflow and its result
  // needs no check. A longer run of digits is refused whole, not split. On failure s has lost its
  // leading blanks but no digits.
  if (n == 0 || n > 13) return false;
  digits = s.substr(0, n);
  value = 0;
  std::from_chars(s.data(), s.data() + n, value);
  s.remove_prefix(n);
  return true;
}

// Nothing but blanks, or a comment, is left.
bool ends_line(std::string_view s) noexcept {
  s = skip_blanks(s);
  return s.empty() || s.front() == '#';
}

// Reads one hash word of one to eight hex digits, which just fill 32 bits. The scan goes on to a
// ninth digit so that an overlong word is refused instead of being split in two. A word written
// without its leading zeros gives the same value.
bool take_hex_word(std::string_view &s, std::uint32_t &value) noexcept {
  s = skip_blanks(s);
  std::size_t n = 0;
  while (n < s.size() && n < 9 && std::isxdigit(static_cast<unsigned char>(s[n]))) ++n;
  if (n == 0 || n > 8) return false;
  std::from_chars(s.data(), s.data() + n, value, 16);
  s.remove_prefix(n);
  return true;
}

struct ntp_date {
  civil_date date;
  bool at_midnight;
};

ntp_date date_of_ntp(std::int64_t ntp) noexcept {
  const std::int64_t clock = ntp - ntp_of_epoch_s;
  // Division truncates toward zero, so days before 1977 are rounded down by hand. Clock -157852800
  // gives day -1827 exactly, hence midnight; one second earlier gives day -1828, whose midnight
  // differs from the clock, so at_midnight is false.
  const std::int64_t day = clock >= 0 ? clock / seconds_per_day_int
                                      : -((-clock + seconds_per_day_int - 1) / seconds_per_day_int);
  return {gregorian_from_days(day), clock == day * seconds_per_day_int};
}

// A data line as read; its line number is kept because its meaning is checked only after the whole
// text has been parsed, and the messages then still have to name the line.
struct data_line {
  std::int64_t ntp;
  std::int64_t tai_minus_utc;
  int line;
};

// Up to the longest list this library keeps; a longer one is refused.
constexpr int max_list_lines = max_leap_steps - steps_before_1972;

}  // namespace

const leap_table &builtin_leap_table() noexcept { return builtin; }

// Works in two passes: the first checks the form of each line and feeds the hash, the second
// checks what the steps mean and builds the table.
leap_list read_leap_list(std::string_view text, std::string_view name) noexcept {
  leap_list out{};
  // Set in advance, so each early return below only has to write its message.
  out.status = SUNDISK_TABLE_DAMAGED;
  out.table = builtin;
  // The name is printed by length, as a view need not end in a NUL; the cap of 300 leaves room for
  // the reason in the 512-byte message.
  const int shown = static_cast<int>(std::min<std::size_t>(name.size(), 300));
  const char *path = name.data();

  data_line lines[max_list_lines];
  int n = 0;
  std::int64_t updated = -1, expiry = -1;
  int updated_line = 0, expiry_line = 0;
  sha1_digest hash{};
  bool has_hash = false;
  sha1 computed;

  int number = 0;
  while (!text.empty()) {
    ++number;
    const std::size_t end = text.find('\n');
    std::string_view line = text.substr(0, end);
    // The last line may lack its newline; the rest of the text is then taken, which also ends the
    // loop.
    text.remove_prefix(end == std::string_view::npos ? text.size() : end + 1);
    if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
    if (line.find('\0') != std::string_view::npos)
      return say(out.message, "'%.*s': line %d holds a NUL byte", shown, path, number), out;
    if (skip_blanks(line).empty()) continue;
    // Only a '#' in the first column makes a comment line; after blanks it is parsed as data and
    // refused. Comments other than '#$', '#@' and '#h' are ignored.
    if (line.front() == '#') {
      if (line.size() >= 2 && (line[1] == '$' || line[1] == '@')) {
        std::string_view rest = line.substr(2);
        std::int64_t value = 0;
        std::string_view digits;
        const bool is_update = line[1] == '$';
        if (!take_number(rest, value, digits) || !skip_blanks(rest).empty())
          return say(out.message, "'%.*s': line %d: '#%c' is not followed by NTP seconds alone",
                     shown, path, number, line[1]),
                 out;
        // The starting value -1 means not yet seen; take_number yields no negative value, so even
        // 0 counts as seen.
        if ((is_update ? updated : expiry) >= 0)
          return say(out.message, "'%.*s': line %d: a second '#%c' line", shown, path, number,
                     line[1]),
                 out;
        (is_update ? updated : expiry) = value;
        (is_update ? updated_line : expiry_line) = number;
        // The hash takes bare digits, without blanks or line ends, in the order in which the lines
        // stand. Feeding value instead, or feeding after the loop in another order, would change
        // the digest.
        computed.add(digits);
      } else if (line.size() >= 2 && line[1] == 'h') {
        std::string_view rest = line.substr(2);
        if (has_hash)
          return say(out.message, "'%.*s': line %d: a second '#h' line", shown, path, number), out;
        for (auto &word : hash)
          if (!take_hex_word(rest, word))
            return say(out.message, "'%.*s': line %d: '#h' is not followed by five hex words",
                       shown, path, number),
                   out;
        if (!skip_blanks(rest).empty())
          return say(out.message, "'%.*s': line %d: '#h' is not followed by five hex words",
                     shown, path, number),
                 out;
        has_hash = true;
      }
      continue;
    }
    std::string_view rest = line;
    data_line d{0, 0, number};
    std::string_view ntp_digits, dtai_digits;
    if (!take_number(rest, d.ntp, ntp_digits) || rest.empty() || !is_blank(rest.front()) ||
        !take_number(rest, d.tai_minus_utc, dtai_digits) || !ends_line(rest))
      return say(out.message,
                 "'%.*s': line %d: '%.*s' is not NTP seconds and TAI-UTC (with a '#' comment)",
                 shown, path, number, static_cast<int>(std::min<std::size_t>(line.size(), 60)),
                 line.data()),
             out;
    // Tested before the store, so lines is never overrun: 160 - 9 = 151 lines at most, and with
    // the nine early steps the table below cannot exceed its arrays either.
    if (n == max_list_lines)
      return say(out.message, "'%.*s': line %d: more than %d leap steps", shown, path, number,
                 max_list_lines),
             out;
    lines[n++] = d;
    computed.add(ntp_digits);
    computed.add(dtai_digits);
  }
  if (updated < 0) return say(out.message, "'%.*s': no '#$' line (last update)", shown, path), out;
  if (expiry < 0) return say(out.message, "'%.*s': no '#@' line (expiry)", shown, path), out;
  if (!has_hash) return say(out.message, "'%.*s': no '#h' line (SHA-1 hash)", shown, path), out;
  // The expiry check at the end reads lines[n - 1], so n must be at least 1 from here on.
  if (n == 0) return say(out.message, "'%.*s': no leap-second lines", shown, path), out;
  // The hash covers the numbers, so any altered one is found here, before
  // what it would mean is looked at.
  const sha1_digest digest = computed.finish();
  if (digest != hash)
    return say(out.message,
               "'%.*s': the '#h' hash does not match the data (their SHA-1 is %08x %08x %08x "
               "%08x %08x): the file is altered or damaged",
               shown, path, digest[0], digest[1], digest[2], digest[3], digest[4]),
           out;

  // Built in a local copy, keeping the first nine built-in steps and writing the list's steps from
  // index 9 on. With a shorter list, old built-in entries remain past count.
  leap_table table = builtin;
  table.count = steps_before_1972;
  for (int i = 0; i < n; ++i) {
    const data_line &d = lines[i];
    const ntp_date when = date_of_ntp(d.ntp);
    if (!when.at_midnight || when.date.day != 1)
      return say(out.message, "'%.*s': line %d: %lld is not 00:00 on the first of a month", shown,
                 path, d.line, static_cast<long long>(d.ntp)),
             out;
    if (i == 0 && (d.ntp != first_list_step_ntp || d.tai_minus_utc != first_list_tai_minus_utc))
      return say(out.message, "'%.*s': line %d: the first step is not 1 Jan 1972, TAI-UTC 10 s",
                 shown, path, d.line),
             out;
    if (i > 0 && d.ntp <= lines[i - 1].ntp)
      return say(out.message, "'%.*s': line %d: not later than the line before", shown, path,
                 d.line),
             out;
    // A negative leap second (TAI - UTC falling) has never been made; this
    // library has no clock for one.
    if (i > 0 && d.tai_minus_utc != lines[i - 1].tai_minus_utc + 1)
      return say(out.message,
                 "'%.*s': line %d: TAI-UTC goes from %lld to %lld s; only steps of one "
                 "inserted second are known here",
                 shown, path, d.line, static_cast<long long>(lines[i - 1].tai_minus_utc),
                 static_cast<long long>(d.tai_minus_utc)),
             out;
    const std::size_t k = static_cast<std::size_t>(table.count);
    table.clock_s[k] = static_cast<double>(d.ntp - ntp_of_epoch_s);
    // k + 1 equals the line's TAI-UTC: the first list step has k = 9 and 10 s, giving epoch
    // -157852800 + 10 = -157852790, and the check above makes both rise by one per line.
    table.epoch[k] = table.clock_s[k] + static_cast<double>(k + 1);
    // A list that disagrees with the steps compiled in is no newer copy of
    // the same data.
    if (table.count < leap_step_count && table.clock_s[k] != leap_step_clock_s[k]) {
      const leap_step &b = leap_steps[k];
      return say(out.message,
                 "'%.*s': line %d: the step of %04d-%02d-01 is not the built-in table's "
                 "%04d-%02d-01",
                 shown, path, d.line, when.date.year, when.date.month, b.year, b.month),
             out;
    }
    ++table.count;
  }
  if (table.count < leap_step_count) {
    // An older list: it holds fewer steps; kept as read, the choice
    // prefers the built-in table.
  }
  if (expiry <= lines[n - 1].ntp || expiry <= updated)
    return say(out.message,
               "'%.*s': line %d: the expiry is not later than the last step and the update",
               shown, path, expiry_line),
           out;
  (void)updated_line;
  table.expiry_clock_s = static_cast<double>(expiry - ntp_of_epoch_s);
  out.table = table;
  out.status = SUNDISK_OK;
  out.message[0] = '\0';
  return out;
}

leap_list read_leap_file(const char *path) noexcept {
  leap_list out{};
  out.table = builtin;
  out.status = SUNDISK_TABLE_UNREADABLE;
  // O_NONBLOCK keeps the open from waiting for a writer when the path is a FIFO, and O_NOCTTY
  // keeps a terminal from becoming the controlling one. Both matter because the file type is known
  // only after opening.
  const int fd = ::open(path, O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (fd < 0) {
    say(out.message, "cannot open '%.300s': %s", path, std::strerror(errno));
    return out;
  }
  struct stat st {};
  // Examines the open descriptor, not the path, so the file checked is the one that is read.
  if (::fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    ::close(fd);
    say(out.message, "'%.300s' is not a regular file", path);
    return out;
  }
  // Comes before the allocation, which it limits to 1 MiB.
  if (static_cast<std::uint64_t>(st.st_size) > max_leap_file_bytes) {
    ::close(fd);
    out.status = SUNDISK_TABLE_DAMAGED;
    say(out.message, "'%.300s' is larger than %zu bytes: no leap-second list", path,
        max_leap_file_bytes);
    return out;
  }
  std::string text;
  // This function is noexcept, so an exception that got out would end the program.
  try {
    text.resize(static_cast<std::size_t>(st.st_size));
  } catch (const std::bad_alloc &) {
    ::close(fd);
    say(out.message, "'%.300s': out of memory", path);
    return out;
  }
  std::size_t got = 0;
  // One read may return less than was asked for, so it goes on until the size from fstat is
  // reached; an early end of file leaves got short and is reported below.
  while (got < text.size()) {
    const ssize_t r = ::read(fd, text.data() + got, text.size() - got);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<std::size_t>(r);
  }
  // Saved first, since close may change errno.
  const int read_errno = errno;
  ::close(fd);
  if (got != text.size()) {
    say(out.message, "cannot read '%.300s': %s", path,
        got < text.size() && read_errno ? std::strerror(read_errno) : "it is shorter than it was");
    return out;
  }
  return read_leap_list(text, path);
}

leap_choice choose_leaps(const char *path, bool missing_is_silent) noexcept {
  leap_choice c{};
  c.table = builtin;
  c.from_file = false;
  c.file_status = SUNDISK_OK;
  if (!path || !*path) return c;
  copy_text(c.file, path);
  // Only ENOENT is silent; a path that cannot be looked up for another reason goes on to the open,
  // whose failure is reported. Clearing c.file makes the result the same as for no path.
  if (missing_is_silent && ::access(path, F_OK) != 0 && errno == ENOENT) {
    c.file[0] = '\0';
    return c;
  }
  const leap_list list = read_leap_file(path);
  c.file_status = list.status;
  if (list.status != SUNDISK_OK) {
    say(c.message, "%s; the built-in table is used", list.message);
    return c;
  }
  const leap_table &f = list.table;
  // A list that read well agrees with the built-in steps as far as both go, so more steps means
  // newer; the expiry decides only between equal counts. A list with fewer steps loses even if it
  // expires later.
  if (f.count > builtin.count || (f.count == builtin.count && f.expiry_clock_s > builtin.expiry_clock_s)) {
    c.table = f;
    c.from_file = true;
    return c;
  }
  const civil_date e = gregorian_from_days(static_cast<std::int64_t>(builtin.expiry_clock_s) /
                                           seconds_per_day_int);
  // file_status stays SUNDISK_OK here: the list is whole, and only the message tells why it is not
  // in use.
  say(c.message, "'%.300s' is not newer than the built-in table (expires %04d-%02d-%02d)", path,
      e.year, e.month, e.day);
  return c;
}

const leap_choice &leaps_in_use() noexcept {
  // Initialization of a local static runs once even when several threads call at the same time.
  // Later changes to the environment or the file have no effect on this process.
  static const leap_choice choice = [] {
    // A missing file is reported here, unlike in the default places below.
    if (const char *named = std::getenv("SUNDISK_LEAPS")) return choose_leaps(named, false);
    constexpr const char *system_list = "/usr/share/zoneinfo/leap-seconds.list";
    const char *dir = std::getenv("TZDIR");
    if (dir && *dir) {
      std::string path;
      try {
        path = std::string(dir) + "/leap-seconds.list";
      } catch (const std::bad_alloc &) {
        return choose_leaps(system_list, true);
      }
      // A directory without a list falls through to the system's. A list that exists but turns out
      // damaged does not: its failure is kept and the built-in table is used.
      if (::access(path.c_str(), F_OK) == 0) return choose_leaps(path.c_str(), true);
    }
    return choose_leaps(system_list, true);
  }();
  return choice;
}

}  // namespace sundisk::time_detail
