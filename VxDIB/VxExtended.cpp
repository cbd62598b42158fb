// TExtended arithmetic in 64-bit integer operations only: exact intermediate results in two
// 64-bit words, then one rounding to 64 significand bits.
#include "VxDIB/VxExtended.h"

#include "platform/Errors.h"

namespace korvel {

namespace {

constexpr std::uint64_t kTopBit = std::uint64_t{1} << 63;

// An unsigned 128-bit number as two words.
struct Wide {
  std::uint64_t high;
  std::uint64_t low;
};

// The exact product of two 64-bit numbers, from four 32 x 32-bit products.
Wide MultiplyWide(std::uint64_t a, std::uint64_t b) {
  const std::uint64_t a0 = a & 0xFFFFFFFF, a1 = a >> 32;
  const std::uint64_t b0 = b & 0xFFFFFFFF, b1 = b >> 32;
  const std::uint64_t p00 = a0 * b0, p01 = a0 * b1, p10 = a1 * b0, p11 = a1 * b1;
  // The middle column: at most 3 x (2^32 - 1), which fits.
  const std::uint64_t middle = (p00 >> 32) + (p01 & 0xFFFFFFFF) + (p10 & 0xFFFFFFFF);
  return {p11 + (p01 >> 32) + (p10 >> 32) + (middle >> 32), (middle << 32) | (p00 & 0xFFFFFFFF)};
}

// Divides high:low by divisor, whose top bit is set, with high < divisor: the quotient fits 64
// bits. Long division in 32-bit digits, each digit estimated from the divisor's top digit and
// corrected at most twice.
std::uint64_t DivideWide(std::uint64_t high, std::uint64_t low, std::uint64_t divisor,
                         std::uint64_t& remainder) {
  constexpr std::uint64_t kBase = std::uint64_t{1} << 32;
  const std::uint64_t d1 = divisor >> 32, d0 = divisor & 0xFFFFFFFF;
  const std::uint64_t n1 = low >> 32, n0 = low & 0xFFFFFFFF;

  std::uint64_t q1 = high / d1;
  std::uint64_t rest = high - q1 * d1;
  while (q1 >= kBase || q1 * d0 > (rest << 32 | n1)) {
    --q1;
    rest += d1;
    if (rest >= kBase) break;
  }
  // high:n1 less q1 x divisor; the true value is below the divisor, so wrapping words give it.
  const std::uint64_t middle = (high << 32 | n1) - q1 * divisor;

  std::uint64_t q0 = middle / d1;
  rest = middle - q0 * d1;
  while (q0 >= kBase || q0 * d0 > (rest << 32 | n0)) {
    --q0;
    rest += d1;
    if (rest >= kBase) break;
  }
  remainder = (middle << 32 | n0) - q0 * divisor;
  return q1 << 32 | q0;
}

// The number (-1)^negative x significand x 2^(exponent - 63), significand's top bit set, rounded
// up by one unit when roundUp; a carry out of the top bit moves into the exponent.
TExtended Make(bool negative, std::int32_t exponent, std::uint64_t significand, bool roundUp) {
  if (roundUp && ++significand == 0) {
    significand = kTopBit;
    ++exponent;
  }
  return TExtended::FromParts(negative, exponent, significand);
}

// Rounds high:low x 2^(exponent - 127), high's top bit set, to 64 bits: the low word holds the
// bits below the last kept one (any bit lost further down is already folded into its lowest bit).
TExtended RoundWide(bool negative, std::int32_t exponent, Wide v) {
  const bool half = v.low >> 63;
  const bool beyondHalf = (v.low << 1) != 0;
  return Make(negative, exponent, v.high, half && (beyondHalf || (v.high & 1)));
}

// Shifts v right by n bits, folding every bit shifted out into the lowest bit kept ("sticky"),
// which keeps rounding exact: the result is never a rounding boundary unless v was exact.
Wide ShiftRightSticky(Wide v, int n) {
  if (n == 0) return v;
  if (n < 64) {
    const bool lost = (v.low << (64 - n)) != 0;
    return {v.high >> n, (v.high << (64 - n)) | (v.low >> n) | (lost ? 1 : 0)};
  }
  if (n == 64) return {0, v.high | (v.low != 0 ? 1 : 0)};
  if (n < 128) {
    const bool lost = (v.high << (128 - n)) != 0 || v.low != 0;
    return {0, (v.high >> (n - 64)) | (lost ? 1 : 0)};
  }
  return {0, (v.high | v.low) != 0 ? 1u : 0u};
}

// a + b (subtract false) or a - b (subtract true) of magnitudes |a| >= |b|, b non-zero, with
// the sign of a.
TExtended AddMagnitudes(const TExtended& a, const TExtended& b, bool subtract) {
  const int shift = a.Exponent() - b.Exponent();  // >= 0
  const Wide x{a.Significand(), 0};
  const Wide y = ShiftRightSticky({b.Significand(), 0}, shift);
  std::int32_t exponent = a.Exponent();
  Wide sum;
  if (!subtract) {
    sum.low = x.low + y.low;
    const std::uint64_t carry = sum.low < x.low ? 1 : 0;
    sum.high = x.high + y.high + carry;
    if (sum.high < x.high || (sum.high == x.high && carry)) {
      // Carry out of the top: one bit right, the lost bit folded in.
      sum = {kTopBit | (sum.high >> 1), (sum.high << 63) | (sum.low >> 1) | (sum.low & 1)};
      ++exponent;
    }
  } else {
    sum.low = x.low - y.low;
    const std::uint64_t borrow = x.low < y.low ? 1 : 0;
    sum.high = x.high - y.high - borrow;
    if (sum.high == 0 && sum.low == 0) return TExtended();  // exact cancellation gives +0
    // Cancellation of leading bits. With a shift of two or more at most one bit goes, so a
    // sticky bit never reaches the kept bits.
    if (sum.high == 0) {
      sum = {sum.low, 0};
      exponent -= 64;
    }
    const int lead = std::countl_zero(sum.high);
    if (lead) {
      sum = {(sum.high << lead) | (sum.low >> (64 - lead)), sum.low << lead};
      exponent -= lead;
    }
  }
  return RoundWide(a.IsNegative(), exponent, sum);
}

// |a| >= |b|
bool MagnitudeNotBelow(const TExtended& a, const TExtended& b) {
  if (a.Exponent() != b.Exponent()) return a.Exponent() > b.Exponent();
  return a.Significand() >= b.Significand();
}

TExtended Add(const TExtended& a, const TExtended& b, bool bNegative) {
  const bool aZero = a.Significand() == 0, bZero = b.Significand() == 0;
  if (aZero && bZero) return TExtended::FromParts(a.IsNegative() && bNegative, 0, 0);
  const TExtended bSigned = TExtended::FromParts(bNegative, b.Exponent(), b.Significand());
  if (bZero) return a;
  if (aZero) return bSigned;
  const bool subtract = a.IsNegative() != bNegative;
  return MagnitudeNotBelow(a, b) ? AddMagnitudes(a, bSigned, subtract)
                                 : AddMagnitudes(bSigned, a, subtract);
}

}  // namespace

TExtended::TExtended(long double value) {
  VX_ASSERT(std::isfinite(value), "TExtended: Not A Finite Number");
  negative_ = std::signbit(value);
  if (value == 0) return;
  int exponent = 0;
  // |value| = fraction x 2^exponent with fraction in [1/2, 1); scaled into [2^63, 2^64) it is
  // exact in the host format, and its integer part is the significand before rounding.
  const long double scaled = std::ldexp(std::fabs(std::frexp(value, &exponent)), 64);
  const long double whole = std::floor(scaled);
  const long double rest = scaled - whole;  // exact; 0 unless long double has over 64 bits
  auto significand = static_cast<std::uint64_t>(whole);
  const bool roundUp = rest > 0.5L || (rest == 0.5L && (significand & 1));
  *this = Make(negative_, exponent - 1, significand, roundUp);
}

long double TExtended::ToLongDouble() const {
  const long double magnitude = std::ldexp(static_cast<long double>(significand_), exponent_ - 63);
  return negative_ ? -magnitude : magnitude;
}

std::int64_t TExtended::Floor() const {
  if (significand_ == 0) return 0;
  VX_ASSERT(exponent_ < 63, "TExtended: Integer Out Of Range");
  std::uint64_t whole = 0;
  bool fraction = true;
  if (exponent_ >= 0) {
    const int shift = 63 - exponent_;
    whole = significand_ >> shift;
    fraction = (significand_ << (64 - shift)) != 0;
  }
  const auto w = static_cast<std::int64_t>(whole);
  return negative_ ? -w - (fraction ? 1 : 0) : w;
}

std::int64_t TExtended::RoundHalfEven() const {
  if (significand_ == 0 || exponent_ < -1) return 0;  // |value| < 1/2
  VX_ASSERT(exponent_ < 63, "TExtended: Integer Out Of Range");
  std::uint64_t whole = 0;
  if (exponent_ == -1) {
    whole = significand_ > kTopBit ? 1 : 0;  // 1/2 itself goes to the even 0
  } else {
    const int shift = 63 - exponent_;
    whole = significand_ >> shift;
    const std::uint64_t rest = significand_ & ((std::uint64_t{1} << shift) - 1);
    const std::uint64_t half = std::uint64_t{1} << (shift - 1);
    if (rest > half || (rest == half && (whole & 1))) ++whole;
  }
  const auto w = static_cast<std::int64_t>(whole);
  return negative_ ? -w : w;
}

int TExtended::Compare(const TExtended& a, const TExtended& b) {
  const bool aZero = a.significand_ == 0, bZero = b.significand_ == 0;
  if (aZero && bZero) return 0;
  if (aZero) return b.negative_ ? 1 : -1;
  if (bZero) return a.negative_ ? -1 : 1;
  if (a.negative_ != b.negative_) return a.negative_ ? -1 : 1;
  int magnitude = 0;
  if (a.exponent_ != b.exponent_)
    magnitude = a.exponent_ < b.exponent_ ? -1 : 1;
  else if (a.significand_ != b.significand_)
    magnitude = a.significand_ < b.significand_ ? -1 : 1;
  return a.negative_ ? -magnitude : magnitude;
}

TExtended operator+(const TExtended& a, const TExtended& b) { return Add(a, b, b.negative_); }

TExtended operator-(const TExtended& a, const TExtended& b) { return Add(a, b, !b.negative_); }

TExtended operator*(const TExtended& a, const TExtended& b) {
  const bool negative = a.negative_ != b.negative_;
  if (a.significand_ == 0 || b.significand_ == 0) return TExtended::FromParts(negative, 0, 0);
  // Both significands lie in [2^63, 2^64), so the product lies in [2^126, 2^128).
  Wide p = MultiplyWide(a.significand_, b.significand_);
  std::int32_t exponent = a.exponent_ + b.exponent_ + 1;
  if (!(p.high >> 63)) {
    p = {p.high << 1 | p.low >> 63, p.low << 1};
    --exponent;
  }
  return RoundWide(negative, exponent, p);
}

TExtended operator/(const TExtended& a, const TExtended& b) {
  VX_ASSERT(b.significand_ != 0, "TExtended: Division By Zero");
  const bool negative = a.negative_ != b.negative_;
  if (a.significand_ == 0) return TExtended::FromParts(negative, 0, 0);
  // The quotient of the significands lies in (1/2, 2). Below 1, a x 2^64 / b has 64 bits; from
  // 1 on, a x 2^63 / b has. Either way the remainder against half the divisor rounds it.
  const std::uint64_t x = a.significand_, y = b.significand_;
  std::uint64_t remainder = 0;
  std::uint64_t q = 0;
  std::int32_t exponent = a.exponent_ - b.exponent_;
  if (x < y) {
    q = DivideWide(x, 0, y, remainder);
    --exponent;
  } else {
    q = DivideWide(x >> 1, x << 63, y, remainder);
  }
  // Up when the remainder exceeds half the divisor (compared as remainder > y - remainder, which
  // cannot wrap). It never equals half: q + 1/2 = x 2^k / y would make y a multiple of 2^(k+1).
  return Make(negative, exponent, q, remainder > y - remainder);
}

}  // namespace korvel
