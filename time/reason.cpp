// Why a text is not a date, for callers that tell people.
#include <sundisk/time.h>

#include <cstdio>

extern "C" int sundisk_parse_time_reason(const char *text, double *t, char *message, size_t size) {
  const int status = sundisk_parse_time(text, t);
  if (message != nullptr && size > 0) {
    if (status != 0)
      std::snprintf(message, size, "cannot read '%s' as a date", text ? text : "");
    else
      message[0] = '\0';
  }
  return status;
}
