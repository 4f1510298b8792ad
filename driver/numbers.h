// Numbers as the writers print them, without the general-purpose
// formatters' cost: the same bytes as std::to_chars and snprintf.
#ifndef SUNDISK_DRIVER_NUMBERS_H
#define SUNDISK_DRIVER_NUMBERS_H

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <type_traits>

namespace sundisk {

// s at p; the end.  A short text (a row's comma, key, instant or tail)
// in two overlapping blocks, without a call of memcpy for each.
[[gnu::always_inline]] inline char *put_text(char *p, std::string_view s) noexcept {
  const char *from = s.data();
  const std::size_t n = s.size();
  const auto blocks = [&](auto block) {
    constexpr std::size_t size = decltype(block)::value;
    char first[size], last[size];
    std::memcpy(first, from, size);
    std::memcpy(last, from + n - size, size);
    std::memcpy(p, first, size);
    std::memcpy(p + n - size, last, size);
  };
  if (n > 32) {
    std::memcpy(p, from, n);
  } else if (n >= 16) {
    blocks(std::integral_constant<std::size_t, 16>{});
  } else if (n >= 8) {
    blocks(std::integral_constant<std::size_t, 8>{});
  } else if (n >= 4) {
    blocks(std::integral_constant<std::size_t, 4>{});
  } else if (n > 0) {
    const char first = from[0], middle = from[n / 2], last = from[n - 1];
    p[0] = first;
    p[n / 2] = middle;
    p[n - 1] = last;
  }
  return p + n;
}

// The room write_shortest wants: its longest text is 24 bytes
// (-2.2250738585072014e-308), and it writes whole blocks past the end.
inline constexpr std::size_t shortest_size = 48;

// The shortest text that reads back as x, at p (shortest_size bytes of
// room); the end of it.  The bytes of std::to_chars(p, end, x): the fixed
// or the exponent form, whichever is shorter, fixed on a tie.
char *write_shortest(char *p, double x) noexcept;

// What a column keeps of its last value: a value that repeats (a site's
// Earth-fixed place through a series) has its text copied, not made anew.
struct shortest_memo {
  std::uint64_t bits = 0;
  unsigned char size = 0;  // 0: no text kept
  char text[shortest_size];
};

// The most numbers write_shortest_fields takes at once.
inline constexpr std::size_t shortest_batch = 32;

// x[0..count) (count <= shortest_batch) at p, each after prefix[i]: the
// bytes of write_shortest, or `absent` for a NaN; memo[i] is column i's.
// Room: the prefixes' bytes and count * max(shortest_size, absent's).
// Faster than one at a time: the numbers' digits are found side by side.
char *write_shortest_fields(char *p, const double *x, std::size_t count,
                            const std::string_view *prefix, std::string_view absent,
                            shortest_memo *memo) noexcept;

// The room write_fixed wants for a finite x below 1e17 in magnitude, at a
// precision up to 18 and a width up to 20 (it too writes past the end).
inline constexpr std::size_t fixed_size = 48;

// x as snprintf's "%W.Pf" writes it, at p (room: fixed_size bytes, or
// what snprintf needs for a larger x or a wider field); the end.
char *write_fixed(char *p, double x, int precision, int width) noexcept;

}  // namespace sundisk

#endif  // SUNDISK_DRIVER_NUMBERS_H
