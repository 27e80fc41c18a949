/*
 * Compares and prints a boxed byte, and parses text through the int parser with a narrower range
 * check on top.
 */
#include "runtime/java/Byte.h"

#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/String.h"
#include "runtime/java/Integer.h"

bool java_lang_Byte::equals(Object* other) {
    return instanceOf(other, kClassId) && static_cast<java_lang_Byte*>(other)->value == value;
}

String* java_lang_Byte::toString() { return String::valueOf(int32_t(value)); }

int8_t java_lang_Byte::parseByte(String* s) { return parseByte(s, 10); }

int8_t java_lang_Byte::parseByte(String* s, int32_t radix) {
    int32_t v = java_lang_Integer::parseInt(s, radix);
    // Checked before narrowing: 200 would otherwise turn into -56 without an error.
    if (v < -128 || v > 127) {
        throwNew(ClassId::java_lang_NumberFormatException);
        return 0;
    }
    return int8_t(v);
}
