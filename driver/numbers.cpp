#include "driver/numbers.h"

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

// The decimal digits of v (no leading zeros, "0" for 0) ending at end; the
// first of them.
char *digits_before(char *end, std::uint64_t v) noexcept {
  while (v >= 100) {
    end -= 2;
    std::memcpy(end, two_digits + 2 * (v % 100), 2);
    v /= 100;
  }
  if (v >= 10) {
    end -= 2;
    std::memcpy(end, two_digits + 2 * v, 2);
  } else {
    *--end = static_cast<char>('0' + v);
  }
  return end;
}

// v < 10^8 as exactly eight digits at p: two independent halves, which
// take half the time of one chain of divisions.
void write_eight(char *p, std::uint32_t v) noexcept {
  const std::uint32_t high = v / 10000, low = v % 10000;
  std::memcpy(p, two_digits + 2 * (high / 100), 2);
  std::memcpy(p + 2, two_digits + 2 * (high % 100), 2);
  std::memcpy(p + 4, two_digits + 2 * (low / 100), 2);
  std::memcpy(p + 6, two_digits + 2 * (low % 100), 2);
}

// The last n digits of v (leading zeros included, n <= 20) at p.
void write_digits(char *p, std::uint64_t v, int n) noexcept {
  while (n >= 8) {
    n -= 8;
    write_eight(p + n, static_cast<std::uint32_t>(v % 100000000));
    v /= 100000000;
  }
  for (; n >= 2; n -= 2) {
    std::memcpy(p + n - 2, two_digits + 2 * (v % 100), 2);
    v /= 100;
  }
  if (n == 1) p[0] = static_cast<char>('0' + v % 10);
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
      write_digits(p + 1, d.significand, n);
      for (int k = 0; k < whole; ++k) p[k] = p[k + 1];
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
  const auto whole = static_cast<std::uint64_t>(scaled / unit);
  const auto fraction = static_cast<std::uint64_t>(scaled % unit);
  char text[fixed_size];
  char *const end = text + sizeof text;
  char *start = end;
  if (precision > 0) {
    start -= precision;
    // The zeros a short fraction leaves before its digits, then its digits.
    const int n = fraction == 0 ? 1 : fmt::detail::count_digits(fraction);
    std::memset(start, '0', static_cast<std::size_t>(precision - n));
    write_digits(start + (precision - n), fraction, n);
    *--start = '.';
  }
  start = digits_before(start, whole);
  if (std::signbit(x)) *--start = '-';
  for (auto length = end - start; length < width; ++length) *--start = ' ';
  const auto size = static_cast<std::size_t>(end - start);
  std::memcpy(p, start, size);
  return p + size;
}

}  // namespace sundisk
