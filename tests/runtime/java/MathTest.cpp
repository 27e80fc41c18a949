// java_lang_Math's own rules (abs of the most negative value and of -0.0,
// min and max by plain comparison, float functions through double) and the
// fixed-point natives.
#include <cmath>
#include <limits>

#include "runtime/java/Math.h"
#include "tests/runtime/RuntimeFixture.h"

namespace {

using M = java_lang_Math;

// Pins the results of java_lang_Math at the edges of its integer and floating forms, then checks
// the fixed-point functions against exact values and against the C++ library. The most negative
// integer has no positive counterpart, so abs returns it unchanged. Apart from fixedSqrt,
// fixed-point values carry 16 fraction bits, so 65536 stands for 1.0; fixedSinDegrees takes
// degrees, and the inverse functions return radians.
TEST(MathTest, IntegerForms) {
    EXPECT_EQ(M::abs(int32_t(INT32_MIN)), INT32_MIN);
    EXPECT_EQ(M::abs(int32_t(-5)), 5);
    EXPECT_EQ(M::abs(INT64_MIN), INT64_MIN);
    EXPECT_EQ(M::abs(int64_t(-5000000000)), 5000000000);
    EXPECT_EQ(M::max(int32_t(-1), int32_t(-2)), -1);
    // 4294967296 is 2^32 and its low 32 bits are zero, so a comparison cut to 32 bits would pick
    // the wrong argument here and in the next line.
    EXPECT_EQ(M::min(int64_t(1), int64_t(4294967296)), 1);
    EXPECT_EQ(M::max(int64_t(1), int64_t(4294967296)), 4294967296);
}

TEST(MathTest, FloatingFormsCompareAsTheyAreWritten) {
    const double nan = std::numeric_limits<double>::quiet_NaN();
    EXPECT_TRUE(std::signbit(M::abs(-0.0)));  // -0.0 >= 0 holds: returned as it is
    EXPECT_TRUE(std::signbit(M::abs(-0.0f)));
    EXPECT_EQ(M::abs(-2.5), 2.5);
    EXPECT_EQ(M::abs(-2.5f), 2.5f);
    EXPECT_TRUE(std::isnan(M::abs(nan)));

    // The first argument only when it compares greater (less); else the second.
    EXPECT_TRUE(std::signbit(M::max(0.0, -0.0)));
    EXPECT_FALSE(std::signbit(M::max(-0.0, 0.0)));
    // Comparisons with NaN are false, so the second argument is returned: NaN is lost in first
    // place and kept in second.
    EXPECT_EQ(M::max(nan, 1.0), 1.0);
    EXPECT_TRUE(std::isnan(M::max(1.0, nan)));
    EXPECT_TRUE(std::signbit(M::min(0.0f, -0.0f)));
    EXPECT_EQ(M::min(nan, 1.0), 1.0);
    EXPECT_EQ(M::min(3.0f, 2.0f), 2.0f);
    EXPECT_EQ(M::max(3.0, 2.0), 3.0);

    EXPECT_EQ(M::sqrt(2.0f), float(std::sqrt(2.0)));
    EXPECT_EQ(M::toRadians(180.0f), 3.14159274f);
    EXPECT_EQ(M::toDegrees(3.14159274f), 180.0f);
    EXPECT_EQ(M::atan2(1.0f, 1.0f), float(std::atan2(1.0, 1.0)));
    EXPECT_EQ(M::cos(0.0), 1.0);
}

TEST(MathTest, FixedPoint) {
    struct Case { int32_t got, expected; const char* what; };
    // fixedSqrt is a plain integer root, rounded down: 65535 gives 255. Half a degree gives 572,
    // midway between the sines of 0 and 1 degree, 0 and 1144.
    const Case cases[] = {
        {fixedSqrt(65536), 256, "sqrt 65536"},
        {fixedSqrt(65535), 255, "sqrt 65535"},
        {fixedSqrt(-1), 65535, "sqrt of 0xFFFFFFFF as unsigned"},
        {fixedSqrt(0), 0, "sqrt 0"},
        {fixedSinDegrees(0), 0, "sin 0"},
        {fixedSinDegrees(1 << 16), 1144, "sin 1"},
        {fixedSinDegrees(30 << 16), 32768, "sin 30"},
        {fixedSinDegrees(90 << 16), 65536, "sin 90"},
        {fixedSinDegrees(359 << 16), -1144, "sin 359"},
        {fixedSinDegrees(360 << 16), 0, "sin 360"},
        {fixedSinDegrees(450 << 16), 65536, "sin 450"},
        {fixedSinDegrees(1 << 15), 572, "sin 0.5, interpolated"},
        {fixedSinDegrees((359 << 16) + (1 << 15)), -572, "sin 359.5, toward entry 0"},
        {fixedSinDegrees(-(90 << 16)), -65536, "sin -90"},
        {fixedAtan(0), 0, "atan 0"},
        {fixedAtan(65536), 51472, "atan 1"},
        {fixedAtan(-65536), -51472, "atan -1"},
        {fixedAcos(65536), 0, "acos 1"},
        {fixedAcos(0), 102939, "acos 0"},
        {fixedAsin(0), 4, "asin 0"},
    };
    for (const Case& c : cases) EXPECT_EQ(c.got, c.expected) << c.what;

    // Close to the real functions across their ranges.
    for (int32_t x = -65536; x <= 65536; x += 4096) {
        // Steps of 4096 are 1/16, so both ends and zero are among the points.
        double v = x / 65536.0;
        EXPECT_NEAR(fixedAcos(x) / 65536.0, std::acos(v), 0.001) << v;
        // The 4 expected for asin 0 above is about 0.00006, well within this tolerance.
        EXPECT_NEAR(fixedAsin(x) / 65536.0, std::asin(v), 0.001) << v;
    }
    for (int32_t x : {1 << 14, 1 << 16, 3 << 16, 100 << 16, INT32_MAX}) {
        EXPECT_NEAR(fixedAtan(x) / 65536.0, std::atan(x / 65536.0), 0.0005) << x;
    }
    // Two full turns in steps of about 3.01 degrees, so that most samples fall between whole
    // degrees and test the interpolation.
    for (int32_t d = 0; d < 720 << 16; d += 12345 << 4)
        EXPECT_NEAR(fixedSinDegrees(d) / 65536.0, std::sin(d / 65536.0 * M_PI / 180.0), 0.0002) << d;
}

}  // namespace
