/*
 * Reads text as doubles, boxes float and double values, and converts doubles to integers. Both
 * integer conversions share one clamping template, and the integer methods of the boxed classes
 * call them, so NaN and out-of-range values are settled in one place. Text passes through atof
 * whether or not the result is boxed.
 */
#include "runtime/java/Double.h"

#include <cmath>
#include <cstdlib>
#include <string>

#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

#include "log/DebugPrintf.h"

namespace {

// The tests come before the cast because converting a NaN or an out-of-range double to an integer
// is undefined in C++. NaN needs its own test, since it fails both comparisons.
template <class Int>
Int truncateTo(double value, double low, double high, Int min, Int max) {
    if (std::isnan(value)) return 0;
    if (value <= low) return min;
    if (value >= high) return max;
    return Int(value);
}

}  // namespace

int32_t truncateToInt32(double value) {
    return truncateTo<int32_t>(value, -2147483648.0, 2147483647.0, INT32_MIN, INT32_MAX);
}

int64_t truncateToInt64(double value) {
    // 2^63 is the first double above the range.
    return truncateTo<int64_t>(value, -9223372036854775808.0, 9223372036854775808.0, INT64_MIN,
                               INT64_MAX);
}

// ---- java_lang_Double --------------------------------------------------------------

String* java_lang_Double::toString() { return String::valueOf(value); }

bool java_lang_Double::isNaN() const { return std::isnan(value); }

bool java_lang_Double::isInfinite() const { return std::isinf(value); }

java_lang_Double* java_lang_Double::valueOf(String* s) {
    if (s == nullptr) {
        DebugPrintf("java_lang_Double::valueOf(): param0 is NULL, returning 0.0 Double.\n");
        return newObject<java_lang_Double>(0.0);
    }
    return newObject<java_lang_Double>(parseDouble(s));
}

// Malformed text is no error here: atof reads the longest numeric prefix, so "1.5x" gives 1.5 and
// "x" gives 0.0.
double java_lang_Double::parseDouble(String* s) {
    if (!nullCheck(s)) return 0.0;
    std::string text = String::toCString(s);
    return std::atof(text.c_str());
}

// ---- java_lang_Float ----------------------------------------------------------------

java_lang_Float::java_lang_Float(float value)
    : Object(kClassId), value(float(truncateToInt32(value))) {}

bool java_lang_Float::equals(Object* other) {
    return instanceOf(other, kClassId) && static_cast<java_lang_Float*>(other)->value == value;
}

String* java_lang_Float::toString() { return getStringConstant(321); }
