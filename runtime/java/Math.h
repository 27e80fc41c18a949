// java_lang_Math, and the 16.16 fixed-point natives.
#pragma once

#include <cstdint>

#include "runtime/Object.h"

class java_lang_Math : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_lang_Math;

    java_lang_Math() : Object(kClassId) {}
    TV_NO_REFERENCE_FIELDS(java_lang_Math)

    // The most negative value is returned unchanged.
    static int32_t abs(int32_t x);
    static int64_t abs(int64_t x);
    // x when x compares >= 0, else -x (so -0.0 gives -0.0).
    static float abs(float x);
    static double abs(double x);

    static int32_t max(int32_t a, int32_t b) { return a > b ? a : b; }
    static int64_t max(int64_t a, int64_t b) { return a > b ? a : b; }
    static int32_t min(int32_t a, int32_t b) { return a < b ? a : b; }
    static int64_t min(int64_t a, int64_t b) { return a < b ? a : b; }
    // a when it compares greater (less), else b.
    static float max(float a, float b) { return a > b ? a : b; }
    static double max(double a, double b) { return a > b ? a : b; }
    static float min(float a, float b) { return a < b ? a : b; }
    static double min(double a, double b) { return a < b ? a : b; }

    // The double functions of the argument widened, rounded back to float.
    static float sqrt(float x);
    static float sin(float x);
    static float cos(float x);
    static float tan(float x);
    static float asin(float x);
    static float acos(float x);
    static float atan2(float y, float x);
    static double sqrt(double x);
    static double sin(double x);
    static double cos(double x);
    // x times 0.017453292519943295 in double, rounded to float.
    static float toRadians(float x);
    // (x times 180 in float) times 0.3183098861837907 in double, rounded to float.
    static float toDegrees(float x);
};

// 16.16 fixed point (value times 65536 in 32 bits).
// Integer square root of the argument taken as unsigned, bit 15 down to bit 0.
int32_t fixedSqrt(int32_t value);
// Sine of 16.16 degrees, reduced modulo 360 (negative values too), the table
// entries of the whole degrees around it interpolated linearly.
int32_t fixedSinDegrees(int32_t degrees);
// Arc tangent in 16.16 radians (odd for negative x).
int32_t fixedAtan(int32_t x);
// acos and asin of x (16.16, cut to -1.0 .. 1.0) in 16.16 radians. The
// polynomial serves 0 to 1.0; a negative x is reflected (pi - acos(-x)).
int32_t fixedAcos(int32_t x);
int32_t fixedAsin(int32_t x);
