// Why a text is not a date, for callers that tell people.
#include <sundisk/time.h>

#include <cstdio>

#include "time/calendar.h"
#include "time/face.h"
#include "time/parse.h"

using namespace sundisk::time_detail;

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
