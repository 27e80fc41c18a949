/*
 * Boxes 32-bit and 64-bit integers and converts them to and from text. Both parsers share one
 * decimal routine and differ in the range they pass to it, while the radix overloads check the
 * radix and then call the plain ones. The instance toString methods forward to the static ones.
 */
#include "runtime/java/Integer.h"

#include <cstdio>
#include <string>

#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/NumberText.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

int64_t parseDecimal(String* s, int64_t min, int64_t max) {
    if (!nullCheck(s)) return 0;
    std::string text = String::toCString(s);
    return parseDecimalPrefix(text.c_str(), min, max);
}

void checkRadix(int32_t radix) {
    if (radix != 10) reportRuntimeError("base == 10");
}

}  // namespace

// ---- java_lang_Integer ------------------------------------------------------------

bool java_lang_Integer::equals(Object* other) {
    return instanceOf(other, kClassId) && static_cast<java_lang_Integer*>(other)->intValue() == value;
}

String* java_lang_Integer::toString() { return toString(value); }

int32_t java_lang_Integer::parseInt(String* s) {
    return int32_t(parseDecimal(s, INT32_MIN, INT32_MAX));
}

int32_t java_lang_Integer::parseInt(String* s, int32_t radix) {
    checkRadix(radix);
    return parseInt(s);
}

// Null is sorted out before parseInt, so it gives 0 without the null report that parseInt would
// make.
java_lang_Integer* java_lang_Integer::valueOf(String* s) {
    int32_t v = isLive(s) ? parseInt(s) : 0;
    return newObject<java_lang_Integer>(v);
}

String* java_lang_Integer::toString(int32_t value) { return String::valueOf(value); }

// The unsigned cast shows negative values as their two's complement bits: -1 gives "ffffffff", the
// longest result at 8 digits.
String* java_lang_Integer::toHexString(int32_t value) {
    char text[16];
    std::snprintf(text, sizeof text, "%x", unsigned(value));
    return newStringFromCString(text);
}

String* java_lang_Integer::toBinaryString(int32_t value) {
    // Room for 32 digits and the terminator, which a negative value needs in full.
    char text[33];
    uint32_t v = uint32_t(value);
    int n = 0;
    // Walks from the top bit and writes nothing until the first 1; after that n > 0 lets zeros
    // through, so 5 gives "101". The bit == 0 test makes 0 come out as "0" instead of empty text.
    for (int bit = 31; bit >= 0; --bit)
        if (n > 0 || (v >> bit & 1) != 0 || bit == 0) text[n++] = char('0' + (v >> bit & 1));
    text[n] = 0;
    return newStringFromCString(text);
}

String* java_lang_Integer::toDecimalString(int32_t value) {
    NumberText t(value);
    return newStringFromCString(t.text);
}

// ---- java_lang_Long ----------------------------------------------------------------

bool java_lang_Long::equals(Object* other) {
    return instanceOf(other, kClassId) && static_cast<java_lang_Long*>(other)->value == value;
}

String* java_lang_Long::toString() { return toString(value); }

int64_t java_lang_Long::parseLong(String* s) { return parseDecimal(s, INT64_MIN, INT64_MAX); }

int64_t java_lang_Long::parseLong(String* s, int32_t radix) {
    checkRadix(radix);
    return parseLong(s);
}

String* java_lang_Long::toString(int64_t value) { return String::valueOf(value); }
