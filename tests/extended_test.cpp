// TExtended, the colour divides' portable extended arithmetic: golden results of each operation
// (ties, carries, cancellation, the divides' own formulas) that must come out bit for bit on
// every host, and, where the host's long double is the 64-bit-significand format, agreement with
// it on many random operands.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <functional>
#include <limits>
#include <random>
#include <sstream>
#include <string>

#include "VxDIB/VxExtended.h"

namespace korvel {
namespace {

// Top bit of a significand; with it set, a Parts value lies in [2^exponent, 2^(exponent+1)), so
// Parts(false, 0, kTop) is exactly 1.
constexpr std::uint64_t kTop = std::uint64_t{1} << 63;

TExtended Parts(bool negative, int exponent, std::uint64_t significand) {
  return TExtended::FromParts(negative, exponent, significand);
}

// Prints the raw parts rather than a decimal value, so a failure shows which bit differs: the
// value is significand x 2^(exponent - 63).
std::string Show(const TExtended& v) {
  std::ostringstream s;
  s << (v.IsNegative() ? "-" : "+") << "0x" << std::hex << v.Significand() << std::dec
    << " x 2^(" << v.Exponent() << " - 63)";
  return s.str();
}

// Compares representation, not value, so +0 and -0 differ here, unlike operator==.
bool SameBits(const TExtended& a, const TExtended& b) {
  return a.IsNegative() == b.IsNegative() && a.Exponent() == b.Exponent() &&
         a.Significand() == b.Significand();
}

// --- Golden results, the same on every host ---

TEST(Extended, GoldenResults) {
  const TExtended one = 1, three = 3;
  const TExtended onePlus = Parts(false, 0, kTop | 1);         // 1 + 2^-63
  const TExtended oneHalfPlus = Parts(false, 0, kTop >> 1 | kTop | 1);  // 1.5 + 2^-63
  struct Case {
    const char* what;
    std::function<TExtended()> compute;
    TExtended expected;
  };
  const Case cases[] = {
      {"220 / 3", [&] { return TExtended(220) / three; }, Parts(false, 6, 0x92AAAAAAAAAAAAABu)},
      {"1 / 3", [&] { return one / three; }, Parts(false, -2, 0xAAAAAAAAAAAAAAABu)},
      {"-2 / 3", [&] { return TExtended(-2) / three; }, Parts(true, -1, 0xAAAAAAAAAAAAAAABu)},
      {"(2^64 - 1) / 3 is exact",
       [&] { return TExtended(~std::uint64_t{0}) / three; },
       Parts(false, 62, 0xAAAAAAAAAAAAAAAAu)},
      // 1 + 2^-62 + 2^-126: below half a unit, down.
      {"(1 + 2^-63)^2", [&] { return onePlus * onePlus; }, Parts(false, 0, kTop | 2)},
      // 1.5 + 2.5 x 2^-63 + 2^-126: above half a unit, up.
      {"(1.5 + 2^-63)(1 + 2^-63)",
       [&] { return oneHalfPlus * onePlus; },
       Parts(false, 0, 0xC000000000000003u)},
      // Exact halves go to the even neighbour, up or down.
      {"(1 + 2^-63) + 2^-64", [&] { return onePlus + Parts(false, -64, kTop); },
       Parts(false, 0, kTop | 2)},
      {"1 + 2^-64", [&] { return one + Parts(false, -64, kTop); }, Parts(false, 0, kTop)},
      {"1 + 3 x 2^-65", [&] { return one + Parts(false, -64, kTop | kTop >> 1); },
       Parts(false, 0, kTop | 1)},
      {"1 - 2^-65", [&] { return one - Parts(false, -65, kTop); }, Parts(false, 0, kTop)},
      {"1 - 2^-200", [&] { return one - Parts(false, -200, kTop); }, Parts(false, 0, kTop)},
      {"(1 + 2^-63) - 1", [&] { return onePlus - one; }, Parts(false, -63, kTop)},
      {"x - x is +0", [&] { return onePlus - onePlus; }, TExtended()},
      {"-1 x 0 is -0", [&] { return TExtended(-1) * TExtended(); }, Parts(true, 0, 0)},
      {"carry out of the top", [&] { return TExtended(~std::uint64_t{0}) + one; },
       Parts(false, 64, kTop)},
      {"2^64 - 1", [] { return TExtended(~std::uint64_t{0}); },
       Parts(false, 63, ~std::uint64_t{0})},
      {"most negative int64", [] { return TExtended(std::numeric_limits<std::int64_t>::min()); },
       Parts(true, 63, kTop)},
      // A box's statistics as the divides compute them: S1 = 9876, S2 = 1234567, W = 89.
      {"mean", [] { return TExtended(9876) / TExtended(89); },
       Parts(false, 6, 0xDDEEBDD7BAF75EECu)},
      {"variance",
       [] {
         // 9876 / 89 is about 110.97; it is rounded once here and the rounded value is squared on
         // the next line.
         const TExtended m = TExtended(9876) / TExtended(89);
         // Each of the division, the product and the subtraction rounds separately, so the golden
         // result fixes this exact order of steps.
         return TExtended(1234567) / TExtended(89) - m * m;
       },
       Parts(false, 10, 0xC2C0AEC82F50B370u)},
      {"3 x variance",
       [] {
         const TExtended m = TExtended(9876) / TExtended(89);
         return 3 * (TExtended(1234567) / TExtended(89) - m * m);
       },
       Parts(false, 12, 0x92108316237C8694u)},
      {"65025 / 7 - (255 / 7)^2",
       [] {
         // 65025 is 255 squared: S1 = 255, S2 = 255^2, W = 7, giving about 7962.24.
         const TExtended m = TExtended(255) / TExtended(7);
         return TExtended(65025) / TExtended(7) - m * m;
       },
       Parts(false, 12, 0xF8D1F58D0FAC687Du)},
  };
  // Every case is checked bit for bit, so a result equal in value but with another sign of zero
  // fails.
  for (const Case& c : cases) {
    const TExtended got = c.compute();
    EXPECT_TRUE(SameBits(got, c.expected))
        << c.what << ": " << Show(got) << ", expected " << Show(c.expected);
  }
}

TEST(Extended, ComparisonsAndRoundingToIntegers) {
  // Exactly 0.5, since 1 / 2 needs no rounding.
  const TExtended half = TExtended(1) / TExtended(2);
  // Opposite zeros compare equal although SameBits would tell them apart.
  EXPECT_TRUE(TExtended() == Parts(true, 0, 0));  // +0 == -0
  EXPECT_TRUE(TExtended(-1) < TExtended());
  // 1 + 2^-63 is the next value above 1, still below 2.
  EXPECT_TRUE(TExtended(2) > TExtended(1) + Parts(false, -63, kTop));
  EXPECT_TRUE(TExtended(-2) < TExtended(-1));
  // 220 / 3 is about 73.33, so it is at least 73 but not at most 73.
  EXPECT_TRUE(TExtended(220) / TExtended(3) >= 73);
  EXPECT_FALSE(TExtended(220) / TExtended(3) <= 73);
  EXPECT_TRUE(TExtended(5) == 5.0L);

  struct Case {
    TExtended value;
    std::int64_t floor, nearest;
  };
  // The last case is 2^62 + (2^62 - 1) = 2^63 - 1, which fits the 64-bit significand exactly and
  // must reach the int64 maximum without overflow.
  const Case cases[] = {
      {TExtended(), 0, 0},
      {half, 0, 0},                                  // halves to even
      {TExtended(3) / TExtended(2), 1, 2},
      {TExtended(5) / TExtended(2), 2, 2},
      {-half, -1, 0},
      {TExtended(-5) / TExtended(2), -3, -2},
      {Parts(false, -1, kTop | 1), 0, 1},            // just above 1/2
      {Parts(false, -2, ~std::uint64_t{0}), 0, 0},   // just below 1/2
      {TExtended(254) + Parts(false, -1, kTop | 1u << 10), 254, 255},  // 254.5 + 2^-54
      {TExtended(220) / TExtended(3), 73, 73},
      {TExtended(255), 255, 255},
      {Parts(false, -80, kTop), 0, 0},
      {Parts(true, -80, kTop), -1, 0},
      {TExtended(std::int64_t{1} << 62) + TExtended((std::int64_t{1} << 62) - 1),
       std::numeric_limits<std::int64_t>::max(), std::numeric_limits<std::int64_t>::max()},
  };
  // Floor goes towards minus infinity (-1/2 gives -1), while RoundHalfEven sends exact halves to
  // the even integer (2.5 and -2.5 give 2 and -2).
  for (const Case& c : cases) {
    EXPECT_EQ(c.value.Floor(), c.floor) << Show(c.value);
    EXPECT_EQ(c.value.RoundHalfEven(), c.nearest) << Show(c.value);
  }
}

TEST(Extended, ConvertsDoublesExactly) {
  // Includes -0.0, the smallest subnormal and the largest finite double, whose round trip through
  // TExtended must be exact and keep the sign.
  for (double d : {0.0, -0.0, 1.0, -1.5, 0.1, 1e-300, 5e-324, 1.7976931348623157e308}) {
    const TExtended v = static_cast<long double>(d);
    EXPECT_EQ(static_cast<double>(v.ToLongDouble()), d);
    EXPECT_EQ(v.IsNegative(), std::signbit(d));
  }
}

// --- Agreement with a host long double of 64 significand bits ---

// Random operands: mostly full significands, some with only a few leading bits (whose sums and
// products land on exact halves), powers of two and all-ones; exponents close together (for
// cancellation and carries) or far apart (for sticky bits); now and then zero.
class Operands {
public:
  // A fixed seed and the standard-specified mt19937 give the same operand sequence on every run.
  explicit Operands(unsigned seed) : random_(seed) {}

  TExtended Next(int nearExponent) {
    // Kind 0 (1 in 16) gives zero, 1 to 4 trimmed significands, 5 a power of two, 6 all ones, and
    // 7 to 15 a full random significand.
    const unsigned kind = random_() % 16;
    if (kind == 0) return TExtended();
    // The forced top bit keeps every nonzero operand normalized.
    std::uint64_t significand = Bits() | kTop;
    // A shift of 60, for example, keeps only the top four bits, so sums and products often fall on
    // exact halves.
    if (kind < 5) significand &= ~std::uint64_t{0} << (random_() % 64);  // few bits
    if (kind == 5) significand = kTop;
    if (kind == 6) significand = ~std::uint64_t{0};
    // Half the time the exponent is within 3 of the shared centre, otherwise within 140.
    const int spread = random_() % 2 ? 3 : 140;
    // The draw modulo 2 x spread + 1 lies in [0, 2 x spread]; subtracting spread centres it on
    // nearExponent.
    const int exponent = nearExponent + static_cast<int>(random_() % (2 * spread + 1)) - spread;
    return Parts(random_() % 2, exponent, significand);
  }
  // The shift binds tighter than ^, so the first draw fills the high 32 bits and the second the
  // low.
  std::uint64_t Bits() { return static_cast<std::uint64_t>(random_()) << 32 ^ random_(); }
  // Centres range over -60..60.
  int Exponent() { return static_cast<int>(random_() % 121) - 60; }

private:
  std::mt19937 random_;
};

// The signbit check is needed because == alone accepts -0 for +0.
bool SameValue(const TExtended& t, long double n) {
  return t.ToLongDouble() == n && std::signbit(t.ToLongDouble()) == std::signbit(n);
}

TEST(Extended, AgreesWithTheHostsExtendedLongDouble) {
  // Other hosts still run the golden results above.
  if (std::numeric_limits<long double>::digits != 64)
    GTEST_SKIP() << "long double here is not the 64-bit-significand format";
  Operands operands(20240611);
  for (int n = 0; n < 300000; ++n) {
    // Both operands share a centre, so their exponents are often close.
    const int near = operands.Exponent();
    const TExtended a = operands.Next(near), b = operands.Next(near);
    const long double x = a.ToLongDouble(), y = b.ToLongDouble();
    // Also checks that converting the long double back gives the same parts.
    ASSERT_TRUE(SameBits(TExtended(x), a)) << Show(a);
    ASSERT_TRUE(SameValue(a + b, x + y)) << Show(a) << " + " << Show(b);
    ASSERT_TRUE(SameValue(a - b, x - y)) << Show(a) << " - " << Show(b);
    ASSERT_TRUE(SameValue(a * b, x * y)) << Show(a) << " * " << Show(b);
    // A zero significand means b is zero, and division by zero is not compared.
    if (b.Significand() != 0) {
      ASSERT_TRUE(SameValue(a / b, x / y)) << Show(a) << " / " << Show(b);
    }
    ASSERT_EQ(a < b, x < y) << Show(a) << " < " << Show(b);
    ASSERT_EQ(a == b, x == y) << Show(a) << " == " << Show(b);
    // Keeps |a| below 2^62, so the native floor and nearest integer fit in int64 before the cast.
    if (a.Exponent() < 62) {
      ASSERT_EQ(a.Floor(), static_cast<std::int64_t>(std::floor(x))) << Show(a);
      // nearbyint rounds half to even in the default rounding mode, matching RoundHalfEven.
      ASSERT_EQ(a.RoundHalfEven(), static_cast<std::int64_t>(std::nearbyint(x))) << Show(a);
    }
    // Shifting by n % 64 spreads integer magnitudes from 64 bits down to 1.
    const std::uint64_t u = operands.Bits() >> (n % 64);
    ASSERT_TRUE(SameValue(TExtended(u), static_cast<long double>(u))) << u;
    const auto i = static_cast<std::int64_t>(operands.Bits());
    ASSERT_TRUE(SameValue(TExtended(i), static_cast<long double>(i))) << i;
  }
}

// The divides' formulas over random box sums within their range: weights below 2^31, colour
// components 0..255.
TEST(Extended, AgreesWithTheHostOnBoxStatistics) {
  if (std::numeric_limits<long double>::digits != 64)
    GTEST_SKIP() << "long double here is not the 64-bit-significand format";
  std::mt19937_64 random(7);
  for (int n = 0; n < 100000; ++n) {
    // Odd iterations use weights 1..50, even ones weights up to 2^31.
    const std::uint64_t weight = 1 + random() % (n % 2 ? 50 : std::uint64_t{1} << 31);
    // Sums of weight colours: between weight x lo and weight x hi, squares consistent enough.
    const std::uint64_t lo = random() % 256, hi = lo + random() % (256 - lo);
    // With weight under 2^31 and squares under 65536, every sum here stays far below 2^64.
    const std::uint64_t sum = weight * lo + random() % (weight * (hi - lo) + 1);
    const std::uint64_t squares = weight * lo * lo + random() % (weight * (hi * hi - lo * lo) + 1);
    const TExtended mean = TExtended(sum) / TExtended(weight);
    const TExtended variance = TExtended(squares) / TExtended(weight) - mean * mean;
    const long double nativeMean = static_cast<long double>(sum) / static_cast<long double>(weight);
    const long double nativeVariance =
        static_cast<long double>(squares) / static_cast<long double>(weight) -
        nativeMean * nativeMean;
    ASSERT_TRUE(SameValue(mean, nativeMean)) << sum << " / " << weight;
    ASSERT_TRUE(SameValue(variance, nativeVariance)) << squares << ", " << sum << ", " << weight;
    // The integer 3 converts to TExtended, as the divides use it.
    ASSERT_TRUE(SameValue(3 * variance, 3 * nativeVariance));
    ASSERT_EQ(mean.RoundHalfEven(), static_cast<std::int64_t>(std::nearbyint(nativeMean)));
    ASSERT_EQ(mean.Floor(), static_cast<std::int64_t>(std::floor(nativeMean)));
  }
}

}  // namespace
}  // namespace korvel
