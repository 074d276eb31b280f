/* The numeric helpers: grid rounding, the rectangle test and the small rest. */
#include <cmath>
#include <limits>

#include <gtest/gtest.h>

#include "model/algebra.h"

namespace
{

// NaN is unequal to everything, itself included, so a NaN result has to be tested with isnan and
// not with EXPECT_EQ.
const double NaN = std::numeric_limits<double>::quiet_NaN();

TEST(Roundto, SnapsToTheNearestMultipleAndHalfwayGoesUp)
{
    // Halfway values go towards positive infinity, not away from zero: 24 lies between 16 and 32
    // and gives 32, while -24 gives -16. Just past the middle, -24.1 gives -32.
    struct Case {
        double x, step, expected;
    } cases[] = {
        {8, 16, 16},      {-8, 16, 0}, {23.99, 16, 16}, {24, 16, 32},     {-24, 16, -16},
        {-24.1, 16, -32}, {0, 16, 0},  {7.99, 16, 0},   {-8.01, 16, -16}, {-40, 16, -32},
        {1000, 16, 1008}, {2.5, 1, 3}, {-2.5, 1, -2},   {-0.5, 1, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "roundto(" << c.x << ", " << c.step << ")");
        EXPECT_EQ(roundto(c.x, c.step), c.expected);
    }
}

TEST(Between, EndsAreInclusiveAndMayComeInEitherOrder)
{
    // The tested value is the middle argument. The result is compared as a number, so "inside"
    // must be exactly 1, and NaN in any place must give 0.
    struct Case {
        double a, v, b;
        int expected;
    } cases[] = {
        {1, 1, 5, 1},     {1, 5, 5, 1},   {5, 3, 1, 1},   {1, 6, 5, 0},   {2, 2, 2, 1},
        {1, 0.999, 5, 0}, {-3, -4, 3, 0}, {NaN, 1, 5, 0}, {1, NaN, 5, 0}, {1, 3, NaN, 0},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(testing::Message() << "betweend(" << c.a << ", " << c.v << ", " << c.b << ")");
        EXPECT_EQ(betweend(c.a, c.v, c.b), c.expected);
    }

    struct IntCase {
        int a, v, b, expected;
    } int_cases[] = {
        {-3, 0, 3, 1}, {3, 4, -3, 0}, {3, -3, -3, 1}, {3, 0, -3, 1}, {0, 1, 0, 0}, {7, 7, 7, 1},
    };
    for (const IntCase &c : int_cases) {
        SCOPED_TRACE(testing::Message() << "betweeni(" << c.a << ", " << c.v << ", " << c.b << ")");
        EXPECT_EQ(betweeni(c.a, c.v, c.b), c.expected);
    }
}

TEST(MinMax, IntFormsPickTheExtremeValue)
{
    EXPECT_EQ(max2i(3, 3), 3);
    EXPECT_EQ(max2i(-1, 2), 2);
    EXPECT_EQ(min2i(-1, 2), -1);
    EXPECT_EQ(max3i(1, 7, 4), 7);
    EXPECT_EQ(max3i(9, 7, 4), 9);
    EXPECT_EQ(max3i(1, 4, 7), 7);
    EXPECT_EQ(min3i(1, 7, 4), 1);
    EXPECT_EQ(min3i(9, 7, 4), 4);
    EXPECT_EQ(min3i(9, 4, 7), 4);
}

TEST(MinMax, DoubleFormsPickTheExtremeValueAndGiveTheSecondForNaN)
{
    EXPECT_EQ(max2d(2.5, 1.0), 2.5);
    EXPECT_EQ(min2d(2.5, 1.0), 1.0);
    EXPECT_EQ(max3d(1, 7, 4), 7);
    EXPECT_EQ(max3d(8, 7, 4), 8);
    EXPECT_EQ(min3d(2.5, 2.5, 9), 2.5);
    EXPECT_EQ(min3d(3, 2.5, 9), 2.5);
    EXPECT_EQ(min3d(-1, 2.5, 9), -1);

    // The order of arguments matters with NaN, because comparisons with it are false: a form like
    // a > b ? a : b then yields b. So (NaN, 1) gives 1 and (1, NaN) gives NaN.
    EXPECT_EQ(max2d(NaN, 1.0), 1.0);
    EXPECT_TRUE(std::isnan(max2d(1.0, NaN)));
    EXPECT_EQ(min2d(NaN, 1.0), 1.0);
    EXPECT_TRUE(std::isnan(min2d(1.0, NaN)));
}

TEST(Sign, ZeroAndNaNGiveZero)
{
    // The smallest int has no positive counterpart, so its sign must be found without negating it.
    struct IntCase {
        int a, expected;
    } int_cases[] = {{0, 0}, {5, 1}, {-5, -1}, {std::numeric_limits<int>::min(), -1}};
    for (const IntCase &c : int_cases)
        EXPECT_EQ(sgni(c.a), c.expected) << "sgni(" << c.a << ")";

    // There is no tolerance around zero: 1e-300 already counts as positive. Negative zero equals
    // zero and gives 0.
    struct Case {
        double a;
        int expected;
    } cases[] = {{0.0, 0}, {-0.0, 0}, {NaN, 0}, {1e-300, 1}, {-1e-300, -1}, {-7.5, -1}};
    for (const Case &c : cases)
        EXPECT_EQ(sgnd(c.a), c.expected) << "sgnd(" << c.a << ")";
}

} // namespace
