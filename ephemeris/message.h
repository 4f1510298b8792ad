// Messages of the reader as values: the text printf would print.  Only the
// reader includes this.
#ifndef SUNDISK_EPHEMERIS_MESSAGE_H
#define SUNDISK_EPHEMERIS_MESSAGE_H

#include <cstdarg>
#include <cstddef>
#include <cstdio>
#include <string>

namespace sundisk::ephemeris {

[[gnu::format(printf, 1, 2)]] inline std::string printed(const char *format, ...) {
  // Most messages fit here; nothing that can throw runs between va_start
  // and va_end.
  char text[512];
  std::va_list args;
  va_start(args, format);
  const int n = std::vsnprintf(text, sizeof text, format, args);
  va_end(args);
  if (n < 0) return {};
  const auto size = static_cast<std::size_t>(n);
  if (size < sizeof text) return std::string(text, size);
  std::string long_text(size, '\0');
  va_start(args, format);
  std::vsnprintf(long_text.data(), size + 1, format, args);
  va_end(args);
  return long_text;
}

}  // namespace sundisk::ephemeris

#endif  // SUNDISK_EPHEMERIS_MESSAGE_H
