// java_lang_Byte: the boxed byte and its parsers.
#pragma once

#include <cstdint>

#include "runtime/Object.h"

class String;

class java_lang_Byte : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_lang_Byte;

    explicit java_lang_Byte(int8_t value) : Object(kClassId), value(value) {}
    bool equals(Object* other) override;
    String* toString() override;  // decimal
    int32_t hashCode() override { return value; }
    TV_NO_REFERENCE_FIELDS(java_lang_Byte)

    int8_t byteValue() const { return value; }

    // parseByte(s, 10): 0 when that made the exception pending, which stays
    // pending for the caller.
    static int8_t parseByte(String* s);
    // java_lang_Integer::parseInt(s, radix); a value outside -128 to 127
    // makes java_lang_NumberFormatException (pool entry 14) pending and gives 0.
    static int8_t parseByte(String* s, int32_t radix);

    int8_t value;
};
