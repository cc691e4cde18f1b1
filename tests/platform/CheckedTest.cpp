/*
 * Probes the checked integer helpers on both sides of their limits: the last value that fits must
 * come back exactly and the next one must raise. The exception type tells the cause, so overflow,
 * failed narrowing, division by zero and NaN are kept apart.
 */
#include "platform/Checked.h"

#include <gtest/gtest.h>

#include <limits>

namespace {
constexpr int32_t kMax32 = std::numeric_limits<int32_t>::max();
constexpr int32_t kMin32 = std::numeric_limits<int32_t>::min();
constexpr int64_t kMax64 = std::numeric_limits<int64_t>::max();
}  // namespace

TEST(Checked, ArithmeticAtTheLimits) {
  EXPECT_EQ(checkedAdd(kMax32 - 1, 1), kMax32);
  EXPECT_THROW(checkedAdd(kMax32, 1), EIntOverflow);
  EXPECT_THROW(checkedSub(kMin32, 1), EIntOverflow);
  EXPECT_EQ(checkedSub(kMin32 + 1, 1), kMin32);
  EXPECT_THROW(checkedMul(int32_t{46341}, int32_t{46341}), EIntOverflow);  // 46341^2 > 2^31
  EXPECT_EQ(checkedMul(int32_t{46340}, int32_t{46340}), 2147395600);
  EXPECT_THROW(checkedMul(kMax64, int64_t{2}), EIntOverflow);
  // Two's complement has one more negative value than positive ones, so 2147483648 does not fit.
  // Dividing kMin32 by -1 fails for the same reason.
  EXPECT_THROW(checkedNeg(kMin32), EIntOverflow);
  EXPECT_EQ(checkedNeg(kMax32), -kMax32);
}

TEST(Checked, DivisionTruncatesAndRaises) {
  // -3.5 is cut toward zero, not rounded down to -4.
  EXPECT_EQ(checkedDiv(-7, 2), -3);
  EXPECT_THROW(checkedDiv(1, 0), EZeroDivide);
  EXPECT_THROW(checkedDiv(kMin32, -1), EIntOverflow);
}

TEST(Checked, NarrowingAndFromDouble) {
  EXPECT_EQ(checkedNarrow<int32_t>(int64_t{kMax32}), kMax32);
  EXPECT_THROW(checkedNarrow<int32_t>(int64_t{kMax32} + 1), ERangeError);
  EXPECT_THROW(checkedNarrow<uint8_t>(-1), ERangeError);
  EXPECT_EQ(checkedFromDouble<int32_t>(-2147483648.0), kMin32);
  EXPECT_EQ(checkedFromDouble<int32_t>(2147483647.0), kMax32);
  EXPECT_THROW(checkedFromDouble<int32_t>(2147483648.0), EIntOverflow);
  EXPECT_THROW(checkedFromDouble<int32_t>(std::numeric_limits<double>::infinity()), EIntOverflow);
  // Comparisons with NaN are false, so a plain range check of the form "below minimum or above
  // maximum" would let it through.
  EXPECT_THROW(checkedFromDouble<int32_t>(std::nan("")), EInvalidOp);
  EXPECT_THROW(checkedFromDouble<uint32_t>(-1.0), EIntOverflow);
}

TEST(Checked, ExceptionsCarryTheirMessages) {
  EXPECT_EQ(EAssertionFailed().Message(), "Assertion failure");
  EXPECT_STREQ(EConvertError(QString::fromUtf8("'ä' is not valid")).what(), "'ä' is not valid");
}
