#include "driver/numbers.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string_view>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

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

// The sixteen digits of v < 10^16, leading zeros kept, as the bytes of a
// 128-bit value, the first digit in the lowest.  In vector lanes where the
// processor has them: the shortest digits' search keeps the integer
// multiplier busy, and a row's numbers are worked out side by side.
[[gnu::always_inline]] inline uint128 sixteen_digits(std::uint64_t v) noexcept {
  const std::uint64_t high = v / 100000000;
  const std::uint64_t low = v - high * 100000000;
#if defined(__SSE2__)
  // Four groups of four digits (x / 10^4 as x 0xd1b71759 >> 45), then each
  // group's digits in 16-bit lanes: abcd / 1000, / 100, / 10, / 1 by
  // multiplying the high halves, less ten times the lane before.
  const __m128i x = _mm_set_epi64x(static_cast<long long>(low), static_cast<long long>(high));
  const __m128i q =
      _mm_srli_epi64(_mm_mul_epu32(x, _mm_set1_epi32(static_cast<int>(0xd1b71759))), 45);
  const __m128i r = _mm_sub_epi32(x, _mm_mul_epu32(q, _mm_set1_epi32(10000)));
  const __m128i groups =
      _mm_shuffle_epi32(_mm_or_si128(q, _mm_slli_epi64(r, 16)), _MM_SHUFFLE(3, 3, 2, 0));
  const __m128i times4 = _mm_slli_epi16(groups, 2);
  const __m128i pairs = _mm_unpacklo_epi16(times4, times4);
  const __m128i divide = _mm_set_epi16(-32768, 13108, 5243, 8389, -32768, 13108, 5243, 8389);
  const __m128i shift =
      _mm_set_epi16(-32768, 1 << 13, 1 << 11, 1 << 7, -32768, 1 << 13, 1 << 11, 1 << 7);  // 2^15 unsigned
  const auto digits = [&](__m128i four_times) {
    const __m128i prefixes = _mm_mulhi_epu16(_mm_mulhi_epu16(four_times, divide), shift);
    return _mm_sub_epi16(prefixes,
                         _mm_slli_epi64(_mm_mullo_epi16(prefixes, _mm_set1_epi16(10)), 16));
  };
  const __m128i bytes =
      _mm_add_epi8(_mm_packus_epi16(digits(_mm_unpacklo_epi32(pairs, pairs)),
                                    digits(_mm_unpackhi_epi32(pairs, pairs))),
                   _mm_set1_epi8('0'));
  const auto first = static_cast<std::uint64_t>(_mm_cvtsi128_si64(bytes));
  const auto second = static_cast<std::uint64_t>(_mm_cvtsi128_si64(_mm_unpackhi_epi64(bytes, bytes)));
  return first | static_cast<uint128>(second) << 64;
#else
  return eight_digits(static_cast<std::uint32_t>(high)) |
         static_cast<uint128>(eight_digits(static_cast<std::uint32_t>(low))) << 64;
#endif
}

[[gnu::always_inline]] inline void store(char *p, uint128 bytes) noexcept {
  std::memcpy(p, &bytes, sizeof bytes);
}

// The digits of a number with a point after the first `whole` (0 < whole,
// and whole - k < 16) at p: the seventeenth digit when k is 1, then the
// sixteen (or fewer) of `digits`.  Up to p + 33 written.
[[gnu::always_inline]] inline void put_pointed(char *p, char top_digit, int k, uint128 digits,
                                               int whole) noexcept {
  *p = top_digit;
  char *const q = p + k;
  const int w = whole - k;
  store(q, digits);
  store(q + w + 1, digits >> (8 * w));
  q[w] = '.';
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

// A nonzero finite x's shortest digits, as they are laid out.
struct shortest_digits {
  std::uint64_t significand;  // x = significand x 10^exponent
  int exponent;
  int n;           // the significand's digits
  char top_digit;  // the seventeenth digit's text, when n is 17
  uint128 digits;  // the other n (at most sixteen), the first in the lowest byte
};

[[gnu::always_inline]] inline void find_digits(double x, shortest_digits &d) noexcept {
  const auto decimal = fmt::detail::dragonbox::to_decimal(x);
  d.significand = decimal.significand;
  d.exponent = decimal.exponent;
}

[[gnu::always_inline]] inline void make_digits(shortest_digits &d) noexcept {
  d.n = fmt::detail::count_digits(d.significand);
  const std::uint64_t top = d.significand / 10000000000000000ULL;
  d.top_digit = static_cast<char>('0' + top);
  // A seventeenth digit is written first, where a shorter number's first
  // store covers it.
  d.digits = sixteen_digits(d.significand - top * 10000000000000000ULL) >> (8 * (16 - d.n + (d.n > 16)));
}

// x's text from its digits at p (room: shortest_size); the end.  The
// digits are only stored, the point by a second store of the digits after
// it one byte on: reading back bytes just stored in pieces would stall the
// loads.
[[gnu::always_inline]] inline char *put_shortest(char *p, double x, const shortest_digits &d) noexcept {
  const int n = d.n, e = d.exponent, k = n > 16;
  const int exp10 = n - 1 + e;
  const int exp_abs = exp10 < 0 ? -exp10 : exp10;
  // The lengths std::to_chars compares: d.ddde+XX (two exponent digits at
  // least) against the digits with their zeros and point.
  const int scientific = n + (n > 1) + 2 + (exp_abs >= 100 ? 3 : 2);
  const int fixed = e >= 0 ? n + e : exp10 >= 0 ? n + 1 : n + 1 - exp10;
  if (fixed <= scientific && e > 0 && !(std::fabs(x) < exact_integers))
    return std::to_chars(p, p + shortest_size, x).ptr;  // its exact digits, past the shortest
  *p = '-';
  p += std::signbit(x);
  if (fixed <= scientific) {
    if (e >= 0) {
      *p = d.top_digit;
      store(p + k, d.digits);
      std::memset(p + n, '0', 8);  // e <= 5: fixed is longer beyond
      return p + n + e;
    }
    if (exp10 >= 0) {
      put_pointed(p, d.top_digit, k, d.digits, exp10 + 1);
      return p + n + 1;
    }
    const int zeros = -exp10 - 1;  // at most 3: fixed is longer beyond
    std::memcpy(p, "0.000", 5);
    p += 2 + zeros;
    *p = d.top_digit;
    store(p + k, d.digits);
    return p + n;
  }
  // d.ddd, or one digit alone (its point is past the end).
  put_pointed(p, d.top_digit, k, d.digits, 1);
  p += n > 1 ? n + 1 : 1;
  p[0] = 'e';
  p[1] = exp10 < 0 ? '-' : '+';
  if (exp_abs >= 100) {
    p[2] = static_cast<char>('0' + exp_abs / 100);
    std::memcpy(p + 3, two_digits + 2 * (exp_abs % 100), 2);
    return p + 5;
  }
  std::memcpy(p + 2, two_digits + 2 * exp_abs, 2);
  return p + 4;
}

// What a value takes before its digits are found.
enum class field_kind : unsigned char { digits, memo, absent, other };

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
  shortest_digits d;
  find_digits(x, d);
  make_digits(d);
  return put_shortest(p, x, d);
}

// Flattened: the digits' search inlined in the loop, not called for each
// value.
[[gnu::flatten]] char *write_shortest_fields(char *p, const double *x, std::size_t count,
                                             const std::string_view *prefix, std::string_view absent,
                                             shortest_memo *memo) noexcept {
  // Every value's digits are found before any is laid out: the searches
  // are independent, and none waits on where the one before ended.
  shortest_digits d[shortest_batch];
  field_kind kind[shortest_batch];
  std::uint64_t bits[shortest_batch];
  for (std::size_t i = 0; i < count; ++i) {
    bits[i] = std::bit_cast<std::uint64_t>(x[i]);
    if (std::isnan(x[i])) {
      kind[i] = field_kind::absent;
    } else if (bits[i] == memo[i].bits && memo[i].size != 0) {
      kind[i] = field_kind::memo;
    } else if (x[i] != 0 && std::isfinite(x[i])) {
      kind[i] = field_kind::digits;
      find_digits(x[i], d[i]);
    } else {
      kind[i] = field_kind::other;
    }
  }
  for (std::size_t i = 0; i < count; ++i)
    if (kind[i] == field_kind::digits) make_digits(d[i]);
  for (std::size_t i = 0; i < count; ++i) {
    p = put_text(p, prefix[i]);
    shortest_memo &m = memo[i];
    if (kind[i] == field_kind::absent) {
      p = put_text(p, absent);
      continue;
    }
    if (kind[i] == field_kind::memo) {
      std::memcpy(p, m.text, sizeof m.text);
      p += m.size;
      continue;
    }
    char *const start = p;
    p = kind[i] == field_kind::digits ? put_shortest(p, x[i], d[i]) : write_shortest(p, x[i]);
    // The text is kept once the value repeats: copying bytes just written
    // for every value that changes would cost more than it saves.
    if (bits[i] == m.bits) {
      m.size = static_cast<unsigned char>(p - start);
      std::memcpy(m.text, start, static_cast<std::size_t>(p - start));
    } else {
      m.bits = bits[i];
      m.size = 0;
    }
  }
  return p;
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
