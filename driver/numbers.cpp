#include "driver/numbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>

// Dragonbox (Jeon 2020) through {fmt}'s header-only build, in this file
// alone: the shortest digits at a third of the cost of libstdc++'s Ryu,
// and nothing of {fmt} in the library or its interface.
#define FMT_HEADER_ONLY
#define FMT_USE_FULL_CACHE_DRAGONBOX 1
#include <fmt/format.h>

namespace sundisk {

namespace {

__extension__ typedef unsigned __int128 uint128;

constexpr char two_digits[] =
    "00010203040506070809101112131415161718192021222324252627282930313233343536373839"
    "40414243444546474849505152535455565758596061626364656667686970717273747576777879"
    "8081828384858687888990919293949596979899";

// The eight decimal digits of v < 10^8 as eight bytes, the first digit in
// the lowest: the halves split in lanes of one register (x / 100 as
// x 10486 >> 20 for x < 10^4, x / 10 as x 103 >> 10 for x < 100) rather
// than by a chain of divisions and a table.
[[gnu::always_inline]] inline std::uint64_t eight_digits(std::uint32_t v) noexcept {
  const std::uint64_t x = (v / 10000) | static_cast<std::uint64_t>(v % 10000) << 32;
  const std::uint64_t hundreds = (x * 10486) >> 20 & 0x0000007F0000007FULL;
  const std::uint64_t y = hundreds | (x - hundreds * 100) << 16;
  const std::uint64_t tens = (y * 103) >> 10 & 0x000F000F000F000FULL;
  const std::uint64_t z = tens | (y - tens * 10) << 8;
  static_assert(std::endian::native == std::endian::little);
  return z + 0x3030303030303030ULL;
}

// The last n digits of v (leading zeros included; n <= 20, v < 10^n) at
// p, in stores of eight bytes: up to p + max(n, 8) written.
[[gnu::always_inline]] inline void write_digits(char *p, std::uint64_t v, int n) noexcept {
  std::uint64_t groups[3];
  int g = 0;
  for (; n > 8; n -= 8) {
    groups[g++] = eight_digits(static_cast<std::uint32_t>(v % 100000000));
    v /= 100000000;
  }
  // The first n digits: the last n of eight (one alone, as seventeen
  // digits leave it, needs no group).
  if (n == 1) {
    *p = static_cast<char>('0' + v);
  } else {
    const std::uint64_t first = eight_digits(static_cast<std::uint32_t>(v)) >> (8 * (8 - n));
    std::memcpy(p, &first, 8);
  }
  p += n;
  while (g > 0) {
    std::memcpy(p, &groups[--g], 8);
    p += 8;
  }
}

constexpr std::uint64_t powers_of_ten[] = {1ULL,
                                           10ULL,
                                           100ULL,
                                           1000ULL,
                                           10000ULL,
                                           100000ULL,
                                           1000000ULL,
                                           10000000ULL,
                                           100000000ULL,
                                           1000000000ULL,
                                           10000000000ULL,
                                           100000000000ULL,
                                           1000000000000ULL,
                                           10000000000000ULL,
                                           100000000000000ULL,
                                           1000000000000000ULL,
                                           10000000000000000ULL,
                                           100000000000000000ULL,
                                           1000000000000000000ULL};

// Below 2^52 every integer is a double, so a shortest text of an integer
// that names one is the integer itself, digits and zeros.
constexpr double exact_integers = 4503599627370496.0;

}  // namespace

char *write_shortest(char *p, double x) noexcept {
  // A zero, which an Earth's-centre view holds in every Earth-fixed field,
  // needs no search for its digits.
  if (x == 0) {
    if (std::signbit(x)) *p++ = '-';
    *p++ = '0';
    return p;
  }
  if (!std::isfinite(x)) return std::to_chars(p, p + shortest_size, x).ptr;
  const auto d = fmt::detail::dragonbox::to_decimal(x);
  const int n = fmt::detail::count_digits(d.significand);
  const int e = d.exponent;  // x = digits x 10^e
  const int exp10 = n - 1 + e;
  const int exp_abs = exp10 < 0 ? -exp10 : exp10;
  // The lengths std::to_chars compares: d.ddde+XX (two exponent digits at
  // least) against the digits with their zeros and point.
  const int scientific = n + (n > 1) + 2 + (exp_abs >= 100 ? 3 : 2);
  const int fixed = e >= 0 ? n + e : exp10 >= 0 ? n + 1 : n + 1 - exp10;
  if (fixed <= scientific && e > 0 && !(std::fabs(x) < exact_integers))
    return std::to_chars(p, p + shortest_size, x).ptr;  // its exact digits, past the shortest
  if (std::signbit(x)) *p++ = '-';
  // The digits go where they stay: bytes read back soon after they were
  // stored in pieces would stall the loads.
  if (fixed <= scientific) {
    if (e >= 0) {
      write_digits(p, d.significand, n);
      std::memset(p + n, '0', 8);  // e <= 5: fixed is longer beyond
      return p + n + e;
    }
    if (exp10 >= 0) {
      const int whole = exp10 + 1;  // < n <= 17
      write_digits(p, d.significand, n);
      // The fraction's digits one place on, in two fixed blocks (a loop
      // becomes a call of memmove): p + 34 at most, inside the room.
      char fraction[16];
      std::memcpy(fraction, p + whole, sizeof fraction);
      std::memcpy(p + whole + 1, fraction, sizeof fraction);
      p[whole] = '.';
      return p + n + 1;
    }
    const int zeros = -exp10 - 1;  // at most 3: fixed is longer beyond
    std::memcpy(p, "0.000", 5);
    write_digits(p + 2 + zeros, d.significand, n);
    return p + 2 + zeros + n;
  }
  write_digits(p + 1, d.significand, n);
  p[0] = p[1];
  if (n > 1) {
    p[1] = '.';
    p += n + 1;
  } else {
    p += 1;
  }
  *p++ = 'e';
  *p++ = exp10 < 0 ? '-' : '+';
  if (exp_abs >= 100) {
    *p++ = static_cast<char>('0' + exp_abs / 100);
    std::memcpy(p, two_digits + 2 * (exp_abs % 100), 2);
  } else {
    std::memcpy(p, two_digits + 2 * exp_abs, 2);
  }
  return p + 2;
}

char *write_fixed(char *p, double x, int precision, int width) noexcept {
  if (!(std::fabs(x) < 1e17) || precision < 0 || precision > 18 || width < 0 || width > 20) {
    char text[512];
    const int n = std::snprintf(text, sizeof text, "%*.*f", width, precision, x);
    const std::size_t size = n < 0 ? 0 : static_cast<std::size_t>(n) < sizeof text ? n : sizeof text - 1;
    std::memcpy(p, text, size);
    return p + size;
  }
  // x = m 2^b exactly; x 10^precision is rounded in integers, an exact
  // half to even, as glibc's printf rounds.
  const auto bits = std::bit_cast<std::uint64_t>(x);
  const int biased = static_cast<int>(bits >> 52 & 0x7ff);
  std::uint64_t m = bits & ((1ULL << 52) - 1);
  int b;
  if (biased == 0) {
    b = -1074;
  } else {
    m |= 1ULL << 52;
    b = biased - 1075;
  }
  const std::uint64_t unit = powers_of_ten[precision];
  uint128 scaled;  // round(|x| 10^precision) < 1e35
  if (b >= 0) {
    scaled = static_cast<uint128>(m << b) * unit;  // |x| < 2^57: b <= 4
  } else if (b < -120) {
    scaled = 0;  // m 10^18 < 2^113: under a half
  } else {
    const uint128 product = static_cast<uint128>(m) * unit;
    const int k = -b;
    scaled = product >> k;
    const uint128 rest = product - (scaled << k);
    const uint128 half = static_cast<uint128>(1) << (k - 1);
    if (rest > half || (rest == half && (scaled & 1) != 0)) ++scaled;
  }
  if (scaled >> 64 != 0) {  // 10^19 or more: snprintf's
    char text[512];
    const int n = std::snprintf(text, sizeof text, "%*.*f", width, precision, x);
    std::memcpy(p, text, static_cast<std::size_t>(n));
    return p + n;
  }
  const auto v = static_cast<std::uint64_t>(scaled);
  // The digits with a zero before the point at least, the sign, the
  // blanks that fill the width.
  const int n = std::max(fmt::detail::count_digits(v), precision + 1);
  const bool negative = std::signbit(x);
  const int length = negative + n + (precision > 0);
  for (int k = length; k < width; ++k) *p++ = ' ';
  if (negative) *p++ = '-';
  if (precision == 0) {
    write_digits(p, v, n);
    return p + n;
  }
  const int whole = n - precision;
  write_digits(p + 1, v, n);
  for (int k = 0; k < whole; ++k) p[k] = p[k + 1];
  p[whole] = '.';
  return p + n + 1;
}

}  // namespace sundisk
