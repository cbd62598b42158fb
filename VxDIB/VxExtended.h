// TExtended: binary floating point with a 64-bit significand, computed in plain integer
// arithmetic so that it gives the same bits on every host.
//
// Each operation rounds its exact result once, to nearest with ties to even: the results of an
// x87 unit in its default 64-bit precision control. The exponent is a plain int, wider than the
// x87 range, so there is no overflow, underflow or denormal: results agree with the x87 unit
// wherever that unit stays within its normal range (|x| between 2^-16382 and 2^16384). There are
// no infinities or NaNs; a zero divisor is an internal fault.
#pragma once

#include <bit>
#include <cmath>
#include <compare>
#include <concepts>
#include <cstdint>
#include <type_traits>

namespace korvel {

class TExtended {
public:
  constexpr TExtended() = default;  // +0

  // Every 64-bit integer is exact, so integers convert implicitly.
  template <std::integral Integer>
  constexpr TExtended(Integer value) {
    if constexpr (std::is_signed_v<Integer>) {
      negative_ = value < 0;
      // Magnitude without overflowing on the most negative value.
      const auto magnitude = static_cast<std::uint64_t>(value);
      SetInteger(negative_ ? ~magnitude + 1 : magnitude);
    } else {
      SetInteger(static_cast<std::uint64_t>(value));
    }
  }
  // A finite host long double, rounded to nearest (ties to even). Exact where long double is the
  // 64-bit-significand format, and for every double everywhere.
  TExtended(long double value);

  // The value as a host long double: exact where long double has 64 significand bits or more.
  long double ToLongDouble() const;

  // The largest integer not above the value; the value must lie within +-2^63.
  std::int64_t Floor() const;
  // The nearest integer, halves to even; the value must lie within +-2^63.
  std::int64_t RoundHalfEven() const;

  // The value is (-1)^negative x significand x 2^(exponent - 63); a non-zero significand has
  // its top bit set, zero has significand 0 and exponent 0.
  bool IsNegative() const { return negative_; }
  std::int32_t Exponent() const { return exponent_; }
  std::uint64_t Significand() const { return significand_; }
  // The number with these parts, as above.
  static constexpr TExtended FromParts(bool negative, std::int32_t exponent,
                                       std::uint64_t significand) {
    TExtended r;
    r.negative_ = negative;
    r.exponent_ = exponent;
    r.significand_ = significand;
    return r;
  }

  friend TExtended operator+(const TExtended& a, const TExtended& b);
  friend TExtended operator-(const TExtended& a, const TExtended& b);
  friend TExtended operator*(const TExtended& a, const TExtended& b);
  friend TExtended operator/(const TExtended& a, const TExtended& b);
  friend TExtended operator-(const TExtended& a) {
    TExtended r = a;
    r.negative_ = !a.negative_;
    return r;
  }
  TExtended& operator+=(const TExtended& b) { return *this = *this + b; }
  TExtended& operator-=(const TExtended& b) { return *this = *this - b; }
  TExtended& operator*=(const TExtended& b) { return *this = *this * b; }
  TExtended& operator/=(const TExtended& b) { return *this = *this / b; }

  // +0 and -0 are equal, as on every IEEE unit.
  friend bool operator==(const TExtended& a, const TExtended& b) { return Compare(a, b) == 0; }
  friend std::weak_ordering operator<=>(const TExtended& a, const TExtended& b) {
    return Compare(a, b) <=> 0;
  }

private:
  constexpr void SetInteger(std::uint64_t magnitude) {
    if (magnitude == 0) {
      negative_ = false;
      return;
    }
    const int shift = std::countl_zero(magnitude);
    significand_ = magnitude << shift;
    exponent_ = 63 - shift;
  }
  // -1, 0 or 1 as a is below, equal to or above b.
  static int Compare(const TExtended& a, const TExtended& b);

  bool negative_ = false;
  std::int32_t exponent_ = 0;
  std::uint64_t significand_ = 0;
};

// Rounding to integers with one spelling for both arithmetics the colour divides may use.
inline std::int64_t FloorToInteger(long double v) {
  return static_cast<std::int64_t>(std::floor(v));
}
inline std::int64_t FloorToInteger(const TExtended& v) { return v.Floor(); }
// nearbyint rounds in the default mode: to nearest, exact halves to even.
inline std::int64_t RoundToInteger(long double v) {
  return static_cast<std::int64_t>(std::nearbyint(v));
}
inline std::int64_t RoundToInteger(const TExtended& v) { return v.RoundHalfEven(); }

}  // namespace korvel
