// Texts of numbers and numbers of texts, as the run-time library's printf
// and atoi make and read them.
#pragma once

#include <cfloat>
#include <cstddef>
#include <cstdint>

// A number formatted into a buffer sized for the largest value: "%f" of
// -DBL_MAX is a sign, 309 digits, a point and six decimals.
struct NumberText {
    static constexpr size_t kSize = 1 + (DBL_MAX_10_EXP + 1) + 1 + 6 + 1;

    explicit NumberText(int32_t value);  // "%d"
    explicit NumberText(int64_t value);  // full decimal
    explicit NumberText(double value);   // "%f" (a float is widened first)

    char text[kSize];
    int32_t length;
};

// The atoi rule: leading white space (space, \t, \n, \v, \f, \r), one
// optional sign, then decimal digits up to the first other character; no
// digit gives 0. A value beyond [min, max] gives the nearer bound.
int64_t parseDecimalPrefix(const char* text, int64_t min, int64_t max);
