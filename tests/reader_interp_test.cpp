// The Chebyshev evaluator and the byte reversal of the ephemeris reader.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <vector>

#include "ephemeris/chebyshev.h"
#include "ephemeris/hooks.h"

namespace {

using sundisk::ephemeris::bytereorder;
using sundisk::ephemeris::chebyshev_workspace;

// T_j(x) and dT_j/dx by the trigonometric definition, independent of the
// recurrences under test; x inside (-1, 1).
double cheb(int j, double x) { return std::cos(j * std::acos(x)); }
// With x = cos th, T_j is cos(j th), so the chain rule gives j sin(j th) / sin(th). At x = -1 and
// x = 1 this is 0/0, which is why the block edge tests use closed forms instead.
double cheb_rate(int j, double x) {
  const double th = std::acos(x);
  return j * std::sin(j * th) / std::sin(th);
}

// A block of na sub-intervals, ncm components, ncf coefficients, every
// coefficient distinct so that a wrong index shows.
std::vector<double> block(int ncf, int ncm, int na) {
  // The cast comes first so that the whole product is formed as size_t.
  std::vector<double> b(static_cast<std::size_t>(ncf) * ncm * na);
  for (std::size_t i = 0; i < b.size(); ++i) b[i] = std::sin(1.0 + 0.7 * static_cast<double>(i));
  return b;
}

// The order j runs fastest, then the component i, then the sub-interval k. With ncf = 13 and ncm =
// 3, the item k = 2, i = 1, j = 4 is at (2 * 3 + 1) * 13 + 4 = 95.
double coef(const std::vector<double> &b, int ncf, int ncm, int k, int i, int j) {
  return b[static_cast<std::size_t>((k * ncm + i) * ncf + j)];
}

// GoogleTest builds a new fixture object for each test, so every test starts with an untouched
// workspace, while the calls inside one test share it.
class reader_interp_test : public ::testing::Test {
 protected:
  // The workspace as a table starts with it.
  void interp(const double *coef, int ncf, int ncm, int na, double *out, double t, double intv) {
    // The name has to be qualified, since a plain interp here would find this member function.
    sundisk::ephemeris::interp(ws_, coef, ncf, ncm, na, out, t, intv);
  }
  void reset_interp() { ws_ = chebyshev_workspace{}; }

  // Carries cached values from one interp call to the next, so the order of calls within a test
  // matters.
  chebyshev_workspace ws_;
};

// Sums the series term by term for the sub-interval named in each case and compares both halves of
// the output with it. The number k is written by hand, so a wrong choice of sub-interval shows up
// as a wrong value.
TEST_F(reader_interp_test, matches_the_trigonometric_definition) {
  struct Case {
    int ncf, ncm, na;
    double t, intv;
    int k;  // sub-interval the instant falls in
    const char *note;
  };
  const Case cases[] = {
      {13, 3, 8, 0.3, 32.0, 2, "Moon-like: 8 sub-intervals"},
      {11, 3, 2, 0.9, 32.0, 1, "Sun-like: 2 sub-intervals"},
      {14, 3, 4, 0.1, 32.0 * 86400, 0, "rates per second"},
      {10, 2, 4, 0.6, 32.0, 2, "nutations: 2 components"},
      {18, 3, 1, 0.77, 16.0, 0, "the largest block interp takes"},
      {6, 1, 3, 0.5, 1.0, 1, "one component"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    const std::vector<double> b = block(c.ncf, c.ncm, c.na);
    // Positions fill the first ncm places and rates the next ncm, so six places are enough for up
    // to three components.
    std::array<double, 6> out{};
    interp(b.data(), c.ncf, c.ncm, c.na, out.data(), c.t, c.intv);
    // Fraction of the way through sub-interval k. In the first case 8 * 0.3 = 2.4, so k = 2, u =
    // 0.4 and tc = -0.2.
    const double u = c.na * c.t - c.k;
    const double tc = 2 * u - 1;
    // The argument tc moves by 2 * na while t goes from 0 to 1, and that takes intv time units.
    // For na = 8 and intv = 32 the factor is 0.5.
    const double vfac = 2.0 * c.na / c.intv;
    for (int i = 0; i < c.ncm; ++i) {
      double p = 0, v = 0;
      for (int j = 0; j < c.ncf; ++j) {
        p += cheb(j, tc) * coef(b, c.ncf, c.ncm, c.k, i, j);
        v += cheb_rate(j, tc) * coef(b, c.ncf, c.ncm, c.k, i, j);
      }
      EXPECT_NEAR(out[i], p, 1e-13) << "position " << i;
      // The tolerance follows vfac because the rates do: in the per second case vfac is about
      // 2.9e-6, and a fixed 1e-11 would be far looser there than in the other cases.
      EXPECT_NEAR(out[c.ncm + i], v * vfac, 1e-11 * std::fabs(vfac)) << "rate " << i;
    }
  }
}

// At t = 0 the argument is tc = -1, where T_j is (-1)^j, so neighbouring coefficients enter with
// opposite signs.
TEST_F(reader_interp_test, block_start_is_the_alternating_sum) {
  const int ncf = 7, ncm = 3, na = 4;
  const std::vector<double> b = block(ncf, ncm, na);
  std::array<double, 6> out{};
  interp(b.data(), ncf, ncm, na, out.data(), 0.0, 8.0);
  const double vfac = 2.0 * na / 8.0;
  for (int i = 0; i < ncm; ++i) {
    double p = 0, v = 0, sign = 1;
    for (int j = 0; j < ncf; ++j, sign = -sign) {
      p += sign * coef(b, ncf, ncm, 0, i, j);
      // Since sign is (-1)^j, subtracting gives the needed (-1)^(j+1). For j = 2 the term is -4
      // times the coefficient, matching T_2' = 4x at x = -1.
      v -= sign * j * j * coef(b, ncf, ncm, 0, i, j);  // T_j'(-1) = (-1)^(j+1) j^2
    }
    EXPECT_NEAR(out[i], p, 1e-14);
    EXPECT_NEAR(out[ncm + i], v * vfac, 1e-13);
  }
}

// At t = 1 the product na * t is 3, one past the last sub-interval, so the evaluator must stay in
// sub-interval 2 and use tc = 1. There T_j is 1 and its derivative is j squared.
TEST_F(reader_interp_test, block_end_is_the_plain_sum_of_the_last_sub_interval) {
  const int ncf = 9, ncm = 3, na = 3;
  const std::vector<double> b = block(ncf, ncm, na);
  std::array<double, 6> out{};
  interp(b.data(), ncf, ncm, na, out.data(), 1.0, 32.0);
  const double vfac = 2.0 * na / 32.0;
  for (int i = 0; i < ncm; ++i) {
    double p = 0, v = 0;
    for (int j = 0; j < ncf; ++j) {
      p += coef(b, ncf, ncm, na - 1, i, j);
      v += j * j * coef(b, ncf, ncm, na - 1, i, j);
    }
    EXPECT_NEAR(out[i], p, 1e-14);
    EXPECT_NEAR(out[ncm + i], v * vfac, 1e-13);
  }
}

// The coefficients of neighbouring sub-intervals are unrelated in this block, so the end of
// sub-interval 1 and the start of sub-interval 2 give different values and the choice is visible.
TEST_F(reader_interp_test, inner_boundary_belongs_to_the_later_sub_interval) {
  // S = 4, t = 0.5: sub-interval 2 at tc = -1.
  const int ncf = 5, ncm = 3, na = 4;
  const std::vector<double> b = block(ncf, ncm, na);
  std::array<double, 6> out{};
  interp(b.data(), ncf, ncm, na, out.data(), 0.5, 32.0);
  for (int i = 0; i < ncm; ++i) {
    double p = 0, sign = 1;
    for (int j = 0; j < ncf; ++j, sign = -sign) p += sign * coef(b, ncf, ncm, 2, i, j);
    EXPECT_NEAR(out[i], p, 1e-14);
  }
}

TEST_F(reader_interp_test, one_and_two_coefficients) {
  // The same six numbers are read in two shapes: three components of one coefficient each, then
  // one component with two coefficients in each of two sub-intervals.
  const double c[] = {3.5, -1.25, 7.0, 0.5, 2.0, -4.0};
  std::array<double, 6> out{};
  // Fill the cache with many orders first: N = 1 must not use them.
  interp(block(18, 3, 1).data(), 18, 3, 1, out.data(), 0.8, 32.0);
  // A single coefficient is a constant, so positions are returned exactly and rates are zero. The
  // array still holds the previous results, so those zeros have to be written by this call.
  interp(c, 1, 3, 1, out.data(), 0.8, 32.0);
  EXPECT_EQ(out[0], 3.5);
  EXPECT_EQ(out[1], -1.25);
  EXPECT_EQ(out[2], 7.0);
  EXPECT_EQ(out[3], 0.0);
  EXPECT_EQ(out[5], 0.0);

  // N = 2, S = 2, t = 0.8: sub-interval 1 at tc = 0.2 (as doubles make it).
  interp(c, 2, 1, 2, out.data(), 0.8, 32.0);
  const double tc = (2 * 0.8 - 1) * 2 - 1;
  // Sub-interval 1 starts at the third number, giving 7.0 + 0.5 * 0.2 = 7.1.
  EXPECT_NEAR(out[0], 7.0 + 0.5 * tc, 1e-15);
  // The slope 0.5 times 2 * 2 / 32 gives 0.0625.
  EXPECT_DOUBLE_EQ(out[1], 0.5 * 2 * 2 / 32.0);
}

TEST_F(reader_interp_test, first_call_at_the_centre_uses_the_initial_cache) {
  // S = 1, t = 0.5 is tc = 0, the time the initial workspaces hold.
  const std::vector<double> b = block(12, 3, 1);
  std::array<double, 6> first{}, again{};
  // This must remain the first interp call of the test, otherwise the initial cache is no longer
  // what it exercises.
  interp(b.data(), 12, 3, 1, first.data(), 0.5, 32.0);
  interp(b.data(), 12, 3, 1, again.data(), 0.1, 32.0);  // move the cache away
  interp(b.data(), 12, 3, 1, again.data(), 0.5, 32.0);
  // Exact equality is wanted: the values the workspace starts with must match those computed on
  // returning to the same time.
  EXPECT_EQ(first, again);
  // T_j(0) is 0, -1, 0, 1, ... for odd, 2, 4, ... orders
  EXPECT_NEAR(first[0], b[0] - b[2] + b[4] - b[6] + b[8] - b[10], 1e-15);
}

TEST_F(reader_interp_test, cache_gives_the_same_results_as_a_cleared_one) {
  // Sequences of calls whose results must not depend on what came before.
  struct Step {
    int ncf, na;
    double t;
  };
  // Runs of steps keep t and the sub-interval count while the number of coefficients rises and
  // falls, and others change only the sub-interval count, which can move tc although t stays the
  // same.
  const Step steps[] = {{3, 2, 0.3}, {13, 2, 0.3}, {8, 2, 0.3},  {13, 8, 0.3},
                        {11, 2, 0.3}, {2, 4, 0.9}, {14, 4, 0.9}, {14, 1, 0.9},
                        {13, 8, 1.0}, {5, 8, 1.0}, {18, 3, 0.0}, {18, 3, 0.62}};
  // Holds 432 values, enough for the largest step, which reads 13 * 3 * 8 = 312. Each step lays
  // its own shape over the front of the block.
  const std::vector<double> b = block(18, 3, 8);
  for (const Step &s : steps) {
    SCOPED_TRACE(testing::Message() << "N " << s.ncf << " S " << s.na << " t " << s.t);
    std::array<double, 6> cached{}, fresh{};
    // Runs on whatever the previous step left in the workspace.
    interp(b.data(), s.ncf, 3, s.na, cached.data(), s.t, 32.0);
    reset_interp();
    interp(b.data(), s.ncf, 3, s.na, fresh.data(), s.t, 32.0);
    EXPECT_EQ(cached, fresh);
    // Leave the cache as the sequence had it, not cleared.
    interp(b.data(), 18, 3, 8, fresh.data(), 0.45, 32.0);
    // Repeating the step puts the workspace back at this step's time, which is what the next
    // cached call has to cope with.
    interp(b.data(), s.ncf, 3, s.na, fresh.data(), s.t, 32.0);
  }
}

// The interval length enters only the rates. Doubling it changes them by a power of two, which is
// exact in binary floating point, so no tolerance is needed.
TEST_F(reader_interp_test, doubling_the_interval_halves_the_rates) {
  const std::vector<double> b = block(13, 3, 8);
  std::array<double, 6> one{}, two{};
  interp(b.data(), 13, 3, 8, one.data(), 0.37, 32.0);
  interp(b.data(), 13, 3, 8, two.data(), 0.37, 64.0);
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(two[i], one[i]);
    EXPECT_EQ(two[3 + i], one[3 + i] / 2);
  }
}

// The size is the number of bytes in one item and the count is the number of items. With a count
// of zero or less the buffer must stay unchanged.
TEST_F(reader_interp_test, bytereorder_reverses_each_item_in_place) {
  struct Case {
    int size, count;
    std::vector<unsigned char> in, out;
    const char *note;
  };
  const Case cases[] = {
      {8, 1, {1, 2, 3, 4, 5, 6, 7, 8}, {8, 7, 6, 5, 4, 3, 2, 1}, "a double"},
      {4, 2, {1, 2, 3, 4, 5, 6, 7, 8}, {4, 3, 2, 1, 8, 7, 6, 5}, "two ints"},
      {3, 2, {1, 2, 3, 4, 5, 6}, {3, 2, 1, 6, 5, 4}, "odd size: the middle byte stays"},
      {1, 3, {1, 2, 3}, {1, 2, 3}, "single bytes"},
      {4, 0, {1, 2, 3, 4}, {1, 2, 3, 4}, "no items"},
      {4, -1, {1, 2, 3, 4}, {1, 2, 3, 4}, "negative count"},
  };
  for (const Case &c : cases) {
    SCOPED_TRACE(c.note);
    // The reversal works in place, so it gets a copy of the constant case data.
    std::vector<unsigned char> bytes = c.in;
    bytereorder(bytes.data(), c.size, c.count);
    EXPECT_EQ(bytes, c.out);
  }
}

TEST_F(reader_interp_test, bytereorder_twice_restores_a_double) {
  double x = 2451545.123456789;
  const double original = x;
  bytereorder(&x, sizeof x, 1);
  std::uint64_t bits;
  // The reversed pattern is inspected as an integer, because as a double it need not be a
  // meaningful number.
  std::memcpy(&bits, &x, sizeof bits);
  EXPECT_EQ(bits, __builtin_bswap64(std::bit_cast<std::uint64_t>(original)));
  bytereorder(&x, sizeof x, 1);
  EXPECT_EQ(x, original);
}

}  // namespace
