/*
 * Formats numbers through one snprintf helper and reads decimal text, stopping at the caller's
 * bounds instead of overflowing.
 */
#include "runtime/NumberText.h"

#include <cstdio>

namespace {

template <class... Args>
int32_t formatInto(char* out, const char* format, Args... args) {
    int n = std::snprintf(out, NumberText::kSize, format, args...);
    if (n < 0) {
        out[0] = 0;
        return 0;
    }
    // snprintf answers the length the full text would have had, so a cut text is given the kSize -
    // 1 characters really stored.
    return n < int(NumberText::kSize) ? n : int32_t(NumberText::kSize) - 1;
}

}  // namespace

NumberText::NumberText(int32_t value) : length(formatInto(text, "%d", int(value))) {}

NumberText::NumberText(int64_t value) : length(formatInto(text, "%lld", (long long)value)) {}

NumberText::NumberText(double value) : length(formatInto(text, "%f", value)) {}

int64_t parseDecimalPrefix(const char* text, int64_t min, int64_t max) {
    if (text == nullptr) return 0;
    const unsigned char* p = reinterpret_cast<const unsigned char*>(text);
    while (*p == ' ' || (*p >= '\t' && *p <= '\r')) ++p;
    bool negative = false;
    if (*p == '+' || *p == '-') negative = *p++ == '-';
    // The magnitude is gathered toward the sign's bound, so the most negative
    // value is reached without overflow.
    uint64_t limit = negative ? uint64_t(0) - uint64_t(min) : uint64_t(max);
    uint64_t magnitude = 0;
    bool saturated = false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        if (saturated) continue;
        uint64_t digit = *p - '0';
        // Tests before multiplying. With a limit of 127, 12 then 7 passes, as (127 - 7) / 10 is
        // 12; 12 then 8 gives 11, so the result becomes 127.
        if (magnitude > (limit - digit) / 10) {
            magnitude = limit;
            saturated = true;
        } else {
            magnitude = magnitude * 10 + digit;
        }
    }
    // Unsigned negation lets a magnitude of 2^63 become INT64_MIN.
    if (negative) return magnitude == 0 ? 0 : int64_t(uint64_t(0) - magnitude);
    return int64_t(magnitude);
}
