// Why a text is not a date, for callers that tell people.
#include <sundisk/time.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string_view>

#include "time/calendar.h"
#include "time/face.h"
#include "time/parse.h"

using namespace sundisk::time_detail;

// Offers the reader to C callers: a text goes through parse_time, status_of turns the reading into
// a status, and explain words the message. The outputs are preset to the sentinel and an empty
// message, so an early return leaves them defined. The variants taking a length work on a bounded,
// NUL-terminated copy, as parse_time expects a terminator. A message buffer may be null or of size
// 0.
extern "C" int sundisk_parse_time_reason(const char *text, double *t, char *message,
                                         size_t size) noexcept {
  if (t) *t = sentinel_s;
  if (message && size > 0) message[0] = '\0';
  if (!text || !t) {
    if (message && size > 0)
      std::snprintf(message, size, "%s", text ? "the result pointer is null" : "the text is null");
    return SUNDISK_TIME_NULL;
  }
  const reading r = parse_time(text, system_utc_clock_s);
  const sundisk_time_status status = status_of(r);
  if (status != SUNDISK_TIME_NOT_A_DATE) *t = r.t;
  if (message && size > 0) explain(r, text, message, size);
  return status;
}

extern "C" int sundisk_parse_time_n(const char *text, size_t length, double *t, char *message,
                                    size_t size) noexcept {
  return sundisk_parse_time_with(text, length, SUNDISK_READ_CLASSIC, t, message, size);
}

extern "C" int sundisk_parse_time_with(const char *text, size_t length, int mode, double *t,
                                       char *message, size_t size) noexcept {
  if (t) *t = sentinel_s;
  if (message && size > 0) message[0] = '\0';
  // A null text is accepted when length is 0 and then reads as an empty text.
  if ((!text && length > 0) || !t) {
    if (message && size > 0)
      std::snprintf(message, size, "%s", t ? "the text is null" : "the result pointer is null");
    return SUNDISK_TIME_NULL;
  }
  if (mode != SUNDISK_READ_CLASSIC && mode != SUNDISK_READ_MODERN) {
    if (message && size > 0) std::snprintf(message, size, "unknown reading mode %d", mode);
    return SUNDISK_BAD_OPTION;
  }
  // The empty literal gives memcpy below a valid pointer even when no bytes are copied.
  const std::string_view view(text ? text : "", length);
  // Every other reader would stop at the NUL and read a shorter text: a
  // date hours away from the one meant.
  if (const std::size_t nul = view.find('\0'); nul != std::string_view::npos) {
    if (message && size > 0) {
      char shown[600];
      std::size_t n = 0;
      // A round writes up to two characters, so n + 3 keeps room for them and the final NUL; a
      // longer text is cut.
      for (std::size_t i = 0; i < view.size() && n + 3 < sizeof shown; ++i) {
        if (view[i] == '\0') {
          shown[n++] = '\\';
          shown[n++] = '0';
        } else {
          shown[n++] = view[i];
        }
      }
      shown[n] = '\0';
      // The position counts from 1: a NUL right after one character is byte 2.
      std::snprintf(message, size, "'%s' is not a date: it holds a NUL byte (byte %zu)", shown,
                    nul + 1);
    }
    return SUNDISK_TIME_NOT_A_DATE;
  }
  // A copy one byte longer than the longest text tells a text too long.
  char copy[max_text_length + 2];
  // Of 300 characters 256 are kept, and the NUL takes the last of the 257 places.
  const std::size_t kept = std::min<std::size_t>(length, max_text_length + 1);
  std::memcpy(copy, view.data(), kept);
  copy[kept] = '\0';
  const reading r = parse_time(
      copy, system_utc_clock_s,
      mode == SUNDISK_READ_MODERN ? time_reading::modern : time_reading::classic);
  const sundisk_time_status status = status_of(r);
  // A failed reading may hold the sentinel's date on another zone's clock, so the preset sentinel
  // stays instead.
  if (status != SUNDISK_TIME_NOT_A_DATE) *t = r.t;
  if (message && size > 0) explain(r, view, message, size);
  return status;
}
