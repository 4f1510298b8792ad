// The C faces of the reader.  The historical functions keep one table open
// between calls and print their messages to standard error; the reentrant
// sundisk_table_* functions work on the caller's handle and hand their
// messages back.  Neither computes: the core does.  No exception leaves.
#include <sundisk/ephemeris.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <new>
#include <optional>
#include <string>

#include "ephemeris/bodies.h"
#include "ephemeris/handle.h"
#include "ephemeris/historical.h"
#include "ephemeris/table.h"

namespace sundisk::ephemeris::historical {

namespace {

// All the historical functions keep between calls.
struct shared_state {
  std::optional<table> open;  // the one open table
  long openings = 0;
  long reads_before = 0;  // data records read from the tables closed since
};

shared_state &shared() {
  static shared_state s;
  return s;
}

void close(shared_state &s) {
  if (s.open) s.reads_before += s.open->record_reads();
  s.open.reset();
}

}  // namespace

table *table_for(const char *path, std::string &message) {
  shared_state &s = shared();
  if (s.open && (path == nullptr || s.open->path() != path)) close(s);
  if (!s.open) {
    ++s.openings;
    s.open = table::open(path, message);
    if (!s.open) return nullptr;
  }
  return &*s.open;
}

const table_header *open_header() {
  const shared_state &s = shared();
  return s.open ? &s.open->header() : nullptr;
}

int held_record() {
  const shared_state &s = shared();
  return s.open ? s.open->held_record() : 0;
}

long openings() { return shared().openings; }

long record_reads() {
  const shared_state &s = shared();
  return s.reads_before + (s.open ? s.open->record_reads() : 0);
}

void close_table() { close(shared()); }

}  // namespace sundisk::ephemeris::historical

namespace {

using namespace sundisk::ephemeris;

void zero(double *out) {
  for (int k = 0; k < 6; ++k) out[k] = 0;
}

void say(const std::string &message) { std::fputs(message.c_str(), stderr); }

int historical_state(int target, int centre, int km, double *out, const char *table_path,
                     double jd) noexcept {
  zero(out);
  try {
    std::string message;
    if (!valid_pair(target, centre, message)) {
      say(message);
      return 1;
    }
    if (target == centre) return 0;
    table *t = historical::table_for(table_path, message);
    if (t == nullptr) {
      say(message);
      return 1;
    }
    // A whole part of 0 asks only for the opening: nothing is evaluated.
    const date_parts d = parts_of(jd);
    if (d.whole == 0) return 1;
    if (!pair_state(*t, target, centre, km != 0, d.whole, d.fraction, out, message)) {
      zero(out);
      say(message);
      return 1;
    }
    return 0;
  } catch (const std::bad_alloc &) {
    std::fputs("** Error: Out of memory\n", stderr);
  } catch (...) {
    std::fputs("** Error: Unexpected failure of the ephemeris reader\n", stderr);
  }
  zero(out);
  return 1;
}

// The message without its final newline, cut to fit; "" when empty.
void hand_back(const char *text, char *message, std::size_t size) {
  if (message == nullptr || size == 0) return;
  std::size_t n = std::strlen(text);
  if (n > 0 && text[n - 1] == '\n') --n;
  n = std::min(n, size - 1);
  std::memcpy(message, text, n);
  message[n] = '\0';
}

sundisk_table *open_handle(const char *path, char *message, std::size_t size) noexcept {
  hand_back("", message, size);
  const char *named = path != nullptr && *path != '\0' ? path : pleph_default_table();
  try {
    std::string text;
    std::optional<table> t = table::open(named, text);
    if (!t) {
      hand_back(text.c_str(), message, size);
      return nullptr;
    }
    return new sundisk_table(std::move(*t));
  } catch (const std::bad_alloc &) {
    // No text to build: it could not be allocated either.
    if (message != nullptr && size > 0)
      std::snprintf(message, size, "** Error: Out of memory opening the table in file\n  %s",
                    named);
  } catch (...) {
    hand_back("** Error: Unexpected failure of the ephemeris reader", message, size);
  }
  return nullptr;
}

int handle_state(sundisk_table *table, int target, int centre, int km, double jd, double *out,
                 char *message, std::size_t size) noexcept {
  hand_back("", message, size);
  if (out == nullptr) {
    hand_back("** Error: Null output array", message, size);
    return 1;
  }
  zero(out);
  if (table == nullptr) {
    hand_back("** Error: Null table handle", message, size);
    return 1;
  }
  try {
    std::string text;
    if (table->state(target, centre, km != 0, jd, out, text)) return 0;
    hand_back(text.c_str(), message, size);
    return 1;
  } catch (const std::bad_alloc &) {
    hand_back("** Error: Out of memory", message, size);
  } catch (...) {
    hand_back("** Error: Unexpected failure of the ephemeris reader", message, size);
  }
  zero(out);
  return 1;
}

}  // namespace

extern "C" int pleph_ext_status(int target, int centre, int km, double *out, const char *table_path,
                                double jd) noexcept {
  return historical_state(target, centre, km, out, table_path, jd);
}

extern "C" int pleph_status(int target, int centre, double *out, double jd) noexcept {
  return historical_state(target, centre, 0, out, pleph_default_table(), jd);
}

extern "C" void pleph_ext(int target, int centre, int km, double *out, const char *table_path,
                          double jd) noexcept {
  historical_state(target, centre, km, out, table_path, jd);
}

extern "C" void pleph(int target, int centre, double *out, double jd) noexcept {
  historical_state(target, centre, 0, out, pleph_default_table(), jd);
}

extern "C" sundisk_table *sundisk_table_open(const char *path, char *message,
                                             size_t size) noexcept {
  return open_handle(path, message, size);
}

extern "C" void sundisk_table_close(sundisk_table *table) noexcept { delete table; }

extern "C" int sundisk_table_span(const sundisk_table *table, double *first_jd, double *last_jd,
                                  int *series) noexcept {
  if (first_jd != nullptr) *first_jd = 0;
  if (last_jd != nullptr) *last_jd = 0;
  if (series != nullptr) *series = 0;
  if (table == nullptr) return 1;
  if (first_jd != nullptr) *first_jd = table->first_jd();
  if (last_jd != nullptr) *last_jd = table->last_jd();
  if (series != nullptr) *series = table->series_number();
  return 0;
}

extern "C" int sundisk_table_state(sundisk_table *table, int target, int centre, int km, double jd,
                                   double out[6], char *message, size_t size) noexcept {
  return handle_state(table, target, centre, km, jd, out, message, size);
}
