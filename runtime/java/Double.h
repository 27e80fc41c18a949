// java_lang_Double and java_lang_Float.
//
// Conversions to integers truncate toward zero; NaN gives 0 and a value
// beyond the target range its nearer bound.
#pragma once

#include <cstdint>

#include "runtime/Object.h"

class String;

int32_t truncateToInt32(double value);
int64_t truncateToInt64(double value);

class java_lang_Double : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_lang_Double;

    explicit java_lang_Double(double value) : Object(kClassId), value(value) {}
    // Slot 3: "%f".
    String* toString() override;
    // Slots 6 to 10: truncated to 32 bits, then narrowed; truncated to 64
    // bits; rounded to float.
    virtual int8_t byteValue() { return int8_t(truncateToInt32(value)); }
    virtual int16_t shortValue() { return int16_t(truncateToInt32(value)); }
    virtual int32_t intValue() { return truncateToInt32(value); }
    virtual int64_t longValue() { return truncateToInt64(value); }
    virtual float floatValue() { return float(value); }
    TV_NO_REFERENCE_FIELDS(java_lang_Double)

    double doubleValue() const { return value; }
    bool isNaN() const;
    bool isInfinite() const;

    // A new Double of atof of the text; null logs and gives a Double of 0.0.
    static java_lang_Double* valueOf(String* s);
    // atof of the text; null gives 0.0 after a "NullPointer" report.
    static double parseDouble(String* s);

    double value;
};

class java_lang_Float : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_lang_Float;

    // Stores the argument converted to an integer value.
    explicit java_lang_Float(float value);
    // A Float whose value compares equal as a number (0.0 equals -0.0; NaN
    // equals nothing).
    bool equals(Object* other) override;
    // String-pool entry 321.
    String* toString() override;
    TV_NO_REFERENCE_FIELDS(java_lang_Float)

    int32_t intValue() const { return truncateToInt32(value); }

    float value;
};
