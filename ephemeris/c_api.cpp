// The reentrant face of the reader: sundisk_table handles, each holding
// its own source, and their messages handed back into the caller's
// buffer.  It converts and reports; the core computes.  No exception
// leaves.
#include <sundisk/common.h>
#include <sundisk/ephemeris.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <string>

#include "ephemeris/handle.h"
#include "ephemeris/source.h"

// Handles are created only after open or duplicate has returned 0, and core is then dereferenced
// without a check.
struct sundisk_table {
  std::unique_ptr<sundisk::ephemeris::source> core;
};

namespace sundisk::ephemeris {

// The reference lasts only as long as the handle, and the handle must not be null.
source &core_of(sundisk_table &table) { return *table.core; }
// A const unique_ptr still gives a mutable pointee, so the return type is what keeps the source
// const here.
const source &core_of(const sundisk_table &table) { return *table.core; }

}  // namespace sundisk::ephemeris

namespace {

using namespace sundisk::ephemeris;

// A literal, so reporting it from a catch block needs no allocation.
constexpr const char *unexpected = "** Error: Unexpected failure of the ephemeris reader";

// Writes six doubles, so callers must check for null first.
void zero(double *out) {
  for (int k = 0; k < 6; ++k) out[k] = 0;
}

// The message cut to fit; "" when empty.
void hand_back(const char *text, char *message, std::size_t size) {
  // A size of 0 must stop here, or size - 1 would wrap to a huge value. With size 8, "** Error:
  // Null table handle" is cut to "** Erro" and the terminator.
  if (message == nullptr || size == 0) return;
  const std::size_t n = std::min(std::strlen(text), size - 1);
  std::memcpy(message, text, n);
  message[n] = '\0';
}

// Being noexcept, it would end the process if an exception got out, hence the catch-all below.
int open_handle(const char *path, sundisk_table **table, char *message, std::size_t size) noexcept {
  // Cleared first so that success never leaves an earlier call's text in the buffer.
  hand_back("", message, size);
  if (table == nullptr) {
    hand_back("** Error: Null table output", message, size);
    return SUNDISK_NULL_ARGUMENT;
  }
  *table = nullptr;
  // A null and an empty path both mean the default table. The choice is made outside the try block
  // because the out-of-memory handler prints it.
  const char *named = path != nullptr && *path != '\0' ? path : pleph_default_table();
  try {
    std::string text;
    // Owns the source until the handle takes it over; if the handle cannot be allocated, unwinding
    // frees the source and *table stays null.
    std::unique_ptr<source> core;
    if (const int status = open(named, core, text)) {
      hand_back(text.c_str(), message, size);
      return status;
    }
    *table = new sundisk_table{std::move(core)};
    return SUNDISK_OK;
  } catch (const std::bad_alloc &) {
    // No text to build: it could not be allocated either.
    if (message != nullptr && size > 0)
      std::snprintf(message, size, "** Error: Out of memory opening the table in file\n  %s",
                    named);
    return SUNDISK_NO_MEMORY;
  } catch (...) {
    hand_back(unexpected, message, size);
    return SUNDISK_INTERNAL;
  }
}

int handle_state(sundisk_table *table, int target, int centre, int km, double jd, double *out,
                 char *message, std::size_t size) noexcept {
  hand_back("", message, size);
  // Tested before the handle because every later failure is expected to leave six zeros in out.
  if (out == nullptr) {
    hand_back("** Error: Null output array", message, size);
    return SUNDISK_NULL_ARGUMENT;
  }
  zero(out);
  if (table == nullptr) {
    hand_back("** Error: Null table handle", message, size);
    return SUNDISK_NULL_ARGUMENT;
  }
  int status = SUNDISK_INTERNAL;
  try {
    std::string text;
    status = table->core->state(target, centre, km != 0, jd, out, text);
    // An error status returns without zeroing out again: the sources' own state methods leave
    // zeros when they report failure.
    if (status != SUNDISK_OK) hand_back(text.c_str(), message, size);
    return status;
  } catch (const std::bad_alloc &) {
    status = SUNDISK_NO_MEMORY;
    hand_back("** Error: Out of memory", message, size);
  } catch (...) {
    status = SUNDISK_INTERNAL;
    hand_back(unexpected, message, size);
  }
  // Reached only after an exception, when the source may already have written part of the state.
  zero(out);
  return status;
}

}  // namespace

extern "C" int sundisk_table_open_status(const char *path, sundisk_table **table, char *message,
                                         size_t size) noexcept {
  return open_handle(path, table, message, size);
}

extern "C" sundisk_table *sundisk_table_open(const char *path, char *message,
                                             size_t size) noexcept {
  sundisk_table *table = nullptr;
  // The status is dropped: a null result signals the failure and the message alone says why.
  open_handle(path, &table, message, size);
  return table;
}

extern "C" int sundisk_table_duplicate(const sundisk_table *table, sundisk_table **out,
                                       char *message, size_t size) noexcept {
  hand_back("", message, size);
  // Done ahead of the handle check, so a caller that passes a null table still gets a null *out.
  if (out != nullptr) *out = nullptr;
  if (out == nullptr) {
    hand_back("** Error: Null table output", message, size);
    return SUNDISK_NULL_ARGUMENT;
  }
  if (table == nullptr) {
    hand_back("** Error: Null table handle", message, size);
    return SUNDISK_NULL_ARGUMENT;
  }
  try {
    std::string text;
    std::unique_ptr<source> core;
    // The copy is built by the source itself, so the new handle shares no core with the old one
    // and each must be closed separately.
    if (const int status = table->core->duplicate(core, text)) {
      hand_back(text.c_str(), message, size);
      return status;
    }
    *out = new sundisk_table{std::move(core)};
    return SUNDISK_OK;
  } catch (const std::bad_alloc &) {
    // Fixed text, since building a string here could fail again.
    hand_back("** Error: Out of memory", message, size);
    return SUNDISK_NO_MEMORY;
  } catch (...) {
    hand_back(unexpected, message, size);
    return SUNDISK_INTERNAL;
  }
}

// Deleting null does nothing; otherwise the source goes with the handle, and references from
// core_of end there.
extern "C" void sundisk_table_close(sundisk_table *table) noexcept { delete table; }

// Each output is optional and may be null. A series of 0 is also what the builtin source reports,
// so only the status tells a null handle from a valid answer.
extern "C" int sundisk_table_span(const sundisk_table *table, double *first_jd, double *last_jd,
                                  int *series) noexcept {
  if (first_jd != nullptr) *first_jd = 0;
  if (last_jd != nullptr) *last_jd = 0;
  if (series != nullptr) *series = 0;
  if (table == nullptr) return SUNDISK_NULL_ARGUMENT;
  const source &core = *table->core;
  if (first_jd != nullptr) *first_jd = core.first_jd();
  if (last_jd != nullptr) *last_jd = core.last_jd();
  if (series != nullptr) *series = core.series_number();
  return SUNDISK_OK;
}

extern "C" int sundisk_table_state(sundisk_table *table, int target, int centre, int km, double jd,
                                   double out[6], char *message, size_t size) noexcept {
  return handle_state(table, target, centre, km, jd, out, message, size);
}
