// Characters as the time library reads them (the C locale's classes).
#ifndef SUNDISK_TIME_TEXT_H
#define SUNDISK_TIME_TEXT_H

namespace sundisk::time_detail {

// Only 'a'..'z' change; every other byte is kept.
constexpr char upper(char c) noexcept {
  return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c;
}

// White space as formatted input skips it.
constexpr bool is_space(char c) noexcept { return c == ' ' || (c >= '\t' && c <= '\r'); }
constexpr bool is_digit(char c) noexcept { return c >= '0' && c <= '9'; }
constexpr bool is_hex_digit(char c) noexcept {
  return is_digit(c) || (c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f');
}

}  // namespace sundisk::time_detail

#endif  // SUNDISK_TIME_TEXT_H
