// Conversions between numeric types that never overflow: values read from a drawing are hostile,
// so a float that does not fit (or is NaN) must not become undefined behaviour.
#pragma once

#include <concepts>
#include <limits>
#include <type_traits>
#include <utility>

namespace draftkit {

// Float to integer: truncates toward zero, clamps to the target range, NaN gives 0.
template <std::integral To, std::floating_point From>
constexpr To saturating_cast(From value) noexcept {
  if (value != value) return To{0};
  constexpr To lo = std::numeric_limits<To>::min();
  constexpr To hi = std::numeric_limits<To>::max();
  // The bounds converted to From round to a power of two at or beyond the range, so these tests
  // catch every out-of-range value before the conversion.
  if (value <= static_cast<From>(lo)) return lo;
  if (value >= static_cast<From>(hi)) return hi;
  return static_cast<To>(value);
}

// Integer to integer: clamps to the target range.
template <std::integral To, std::integral From>
constexpr To saturating_cast(From value) noexcept {
  if (std::cmp_less(value, std::numeric_limits<To>::min())) return std::numeric_limits<To>::min();
  if (std::cmp_greater(value, std::numeric_limits<To>::max()))
    return std::numeric_limits<To>::max();
  return static_cast<To>(value);
}

// Unsigned addition that stays at the largest value instead of wrapping. The type is the first
// operand's: a counter plus a smaller number (or a literal) stays a counter.
template <std::unsigned_integral T>
constexpr T saturating_add(T a, std::type_identity_t<T> b) noexcept {
  const T sum = static_cast<T>(a + b);
  return sum < a ? std::numeric_limits<T>::max() : sum;
}

}  // namespace draftkit
