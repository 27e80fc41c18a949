/*
 * Supplies absolute values, roots and trigonometry in floating point, and a second set in integer
 * arithmetic. The float versions compute in double and round once at the end, toDegrees excepted.
 * The fixed-point angle functions hold 1.0 as 65536, widen products to 64 bits and shift them back
 * by 16, and use symmetry to bring arguments into the range their polynomials cover.
 */
#include "runtime/java/Math.h"

#include <array>
#include <cmath>

// Negating in unsigned arithmetic avoids signed overflow; INT32_MIN has no positive counterpart
// and comes back unchanged.
int32_t java_lang_Math::abs(int32_t x) { return x < 0 ? int32_t(0u - uint32_t(x)) : x; }

int64_t java_lang_Math::abs(int64_t x) { return x < 0 ? int64_t(0ull - uint64_t(x)) : x; }

float java_lang_Math::abs(float x) { return x >= 0 ? x : -x; }

double java_lang_Math::abs(double x) { return x >= 0 ? x : -x; }

float java_lang_Math::sqrt(float x) { return float(std::sqrt(double(x))); }
float java_lang_Math::sin(float x) { return float(std::sin(double(x))); }
float java_lang_Math::cos(float x) { return float(std::cos(double(x))); }
float java_lang_Math::tan(float x) { return float(std::tan(double(x))); }
float java_lang_Math::asin(float x) { return float(std::asin(double(x))); }
float java_lang_Math::acos(float x) { return float(std::acos(double(x))); }
float java_lang_Math::atan2(float y, float x) { return float(std::atan2(double(y), double(x))); }
double java_lang_Math::sqrt(double x) { return std::sqrt(x); }
double java_lang_Math::sin(double x) { return std::sin(x); }
double java_lang_Math::cos(double x) { return std::cos(x); }

float java_lang_Math::toRadians(float x) { return float(double(x) * 0.017453292519943295); }

float java_lang_Math::toDegrees(float x) {
    // This product is rounded to float before the second step, so folding both factors into one
    // double constant could change the last bit of a result.
    float scaled = x * 180.0f;
    return float(double(scaled) * 0.3183098861837907);
}

// ---- fixed point ----------------------------------------------------------------------

namespace {

constexpr int64_t kOne = 65536;
constexpr int64_t kHalfPi = 102943;
constexpr int64_t kPi = 205887;

// Built on the first call, with one entry per whole degree scaled by 65536: entry 30 is 32768 and
// entry 90 is 65536.
const std::array<int32_t, 360>& sineTable() {
    static const std::array<int32_t, 360> table = [] {
        std::array<int32_t, 360> t{};
        for (int i = 0; i < 360; ++i)
            t[size_t(i)] = int32_t(std::lround(std::sin(i * 3.14159265358979323846 / 180.0) * 65536.0));
        return t;
    }();
    return table;
}

// Square root of a 64-bit value, bit by bit.
uint64_t isqrt64(uint64_t n) {
    uint64_t root = 0;
    for (int bit = 31; bit >= 0; --bit) {
        uint64_t trial = root | (uint64_t(1) << bit);
        if (trial * trial <= n) root = trial;
    }
    return root;
}

}  // namespace

// A plain integer root, rounded down, with no 16.16 scaling: 10 gives 3 and 65536 gives 256. Each
// bit from the top is kept if the square still fits. The argument is taken as unsigned, so -1
// gives 65535.
int32_t fixedSqrt(int32_t value) {
    uint32_t n = uint32_t(value);
    uint32_t root = 0;
    for (int bit = 15; bit >= 0; --bit) {
        uint32_t trial = root | (1u << bit);
        if (uint64_t(trial) * trial <= n) root = trial;
    }
    return int32_t(root);
}

int32_t fixedSinDegrees(int32_t degrees) {
    int64_t full = 360 * kOne;
    // The second remainder brings negative angles into 0 to just under 360 degrees: -90 becomes
    // 270.
    int64_t v = ((int64_t(degrees) % full) + full) % full;
    int32_t whole = int32_t(v >> 16);
    int64_t fraction = v & 0xFFFF;
    int64_t low = sineTable()[size_t(whole)];
    // Interpolates between neighbouring degrees, and the wrap lets 359 use entry 0. Half a degree
    // (32768) lies midway between 0 and 1144 and gives 572.
    int64_t high = sineTable()[size_t((whole + 1) % 360)];
    return int32_t(low + (((high - low) * fraction) >> 16));
}

int32_t fixedAtan(int32_t x) {
    // The function is odd, so negative input is mirrored; INT32_MIN cannot be negated and uses
    // INT32_MAX instead.
    if (x < 0) return -fixedAtan(x == INT32_MIN ? INT32_MAX : -x);
    // Above 1.0 the identity atan(x) = pi/2 - atan(1/x) applies. The reciprocal is below 1.0, so
    // this recurses once: 131072 (2.0) becomes 32768 (0.5).
    if (x > kOne) return int32_t(kHalfPi - fixedAtan(int32_t(kOne * kOne / x)));
    int64_t x2 = (int64_t(x) * x) >> 16;
    int64_t x4 = (x2 * x2) >> 16;
    int64_t x6 = (x4 * x2) >> 16;
    int64_t x8 = (x4 * x4) >> 16;
    int64_t poly = 65527 - ((21646 * x2) >> 16) + ((11805 * x4) >> 16) - ((5579 * x6) >> 16) +
                   ((1365 * x8) >> 16);
    return int32_t((int64_t(x) * poly) >> 16);
}

int32_t fixedAcos(int32_t x) {
    // Uses acos(x) = pi - acos(-x). Input beyond 1.0 on either side is clamped, which keeps kOne -
    // v from going negative under the root.
    if (x < 0) return int32_t(kPi - fixedAcos(x < -kOne ? int32_t(kOne) : -x));
    int64_t v = x > kOne ? kOne : x;
    int64_t v2 = (v * v) >> 16;
    int64_t v3 = (v2 * v) >> 16;
    int64_t poly = 102939 - ((13901 * v) >> 16) + ((4866 * v2) >> 16) - ((1228 * v3) >> 16);
    // sqrt(1 - x) in 16.16: the root of (1 - x) << 16.
    int64_t root = int64_t(isqrt64(uint64_t(kOne - v) << 16));
    return int32_t((root * poly) >> 16);
}

// Inherits the clamping of fixedAcos, so 65536 and anything above it give 102943.
int32_t fixedAsin(int32_t x) { return int32_t(kHalfPi - fixedAcos(x)); }
