// java_lang_Integer and java_lang_Long: the boxed values and the natives
// that turn text into numbers (the atoi rule, radix 10 only) and back.
#pragma once

#include <cstdint>

#include "runtime/Object.h"

class String;

class java_lang_Integer : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_lang_Integer;

    explicit java_lang_Integer(int32_t value) : Object(kClassId), value(value) {}
    // An Integer (instanceOf 40) of the same intValue.
    bool equals(Object* other) override;
    String* toString() override;
    int32_t hashCode() override { return value; }
    // Slots 6 to 9.
    virtual int8_t byteValue() { return int8_t(value); }
    virtual int16_t shortValue() { return int16_t(value); }
    virtual int32_t intValue() { return value; }
    virtual int64_t longValue() { return value; }
    TV_NO_REFERENCE_FIELDS(java_lang_Integer)

    // The text narrowed to 8 bits and read by the atoi rule; no digit gives
    // 0 and a value beyond the int range gives the nearer bound. Null gives
    // 0 after a "NullPointer" report.
    static int32_t parseInt(String* s);
    // Another radix than 10 logs "base == 10" with a runtime-error report;
    // the text is read in decimal all the same.
    static int32_t parseInt(String* s, int32_t radix);
    // A new Integer of parseInt; null gives an Integer of 0.
    static java_lang_Integer* valueOf(String* s);
    static String* toString(int32_t value);         // "%d"
    static String* toHexString(int32_t value);      // "%x" of the unsigned value
    static String* toBinaryString(int32_t value);   // no leading zeros
    static String* toDecimalString(int32_t value);  // "%d"

    int32_t value;
};

class java_lang_Long : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_lang_Long;

    explicit java_lang_Long(int64_t value) : Object(kClassId), value(value) {}
    bool equals(Object* other) override;
    String* toString() override;
    int32_t hashCode() override { return int32_t(uint32_t(uint64_t(value))); }
    int64_t longValue() { return value; }
    TV_NO_REFERENCE_FIELDS(java_lang_Long)

    // As parseInt, over the 64-bit range.
    static int64_t parseLong(String* s);
    static int64_t parseLong(String* s, int32_t radix);
    static String* toString(int64_t value);  // full decimal

    int64_t value;
};
