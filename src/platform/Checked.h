#pragma once

#include "platform/Exception.h"

#include <cmath>
#include <concepts>
#include <cstdint>
#include <limits>

// Integer arithmetic that raises EIntOverflow instead of wrapping or invoking undefined behaviour,
// and narrowing that raises ERangeError. Model code computes in these wherever the values come
// from files or users.
template <std::integral T>
T checkedAdd(T a, T b) {
  T r;
  if (__builtin_add_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}
template <std::integral T>
T checkedSub(T a, T b) {
  T r;
  if (__builtin_sub_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}
template <std::integral T>
T checkedMul(T a, T b) {
  T r;
  if (__builtin_mul_overflow(a, b, &r)) throw EIntOverflow();
  return r;
}
template <std::integral T>
T checkedNeg(T a) {
  if constexpr (std::is_signed_v<T>)
    if (a == std::numeric_limits<T>::min()) throw EIntOverflow();
  return static_cast<T>(-a);
}
// Integer division as the model uses it: truncates toward zero; raises on zero and on MIN / -1.
template <std::integral T>
T checkedDiv(T a, T b) {
  if (b == 0) throw EZeroDivide();
  if constexpr (std::is_signed_v<T>)
    if (a == std::numeric_limits<T>::min() && b == -1) throw EIntOverflow();
  return a / b;
}
// A value of another integer type that must fit into To.
template <std::integral To, std::integral From>
To checkedNarrow(From v) {
  if (!std::in_range<To>(v)) throw ERangeError();
  return static_cast<To>(v);
}
// A floating-point value converted to an integer after the caller rounded it; NaN, infinities and
// values out of range raise instead of being undefined behaviour.
template <std::integral To>
To checkedFromDouble(double v) {
  if (std::isnan(v)) throw EInvalidOp();
  const double upper = std::ldexp(1.0, std::numeric_limits<To>::digits);  // 2^31 for int32_t
  const double lower = std::is_signed_v<To> ? -upper : 0.0;
  if (!(v >= lower && v < upper)) throw EIntOverflow();
  return static_cast<To>(v);
}
