// java_lang_Character and the Latin-1 case rules it applies
// (com_sun_cldc_i18n_uclc_DefaultCaseConverter). Units above 255 are neither
// letters nor digits and convert to themselves.
#pragma once

#include <cstdint>

#include "runtime/Object.h"

class String;

class com_sun_cldc_i18n_uclc_DefaultCaseConverter : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::com_sun_cldc_i18n_uclc_DefaultCaseConverter;

    com_sun_cldc_i18n_uclc_DefaultCaseConverter() : Object(kClassId) {}
    TV_NO_REFERENCE_FIELDS(com_sun_cldc_i18n_uclc_DefaultCaseConverter)

    // 97 to 122, 223 to 246, 248 to 255.
    static bool isLowerCase(char16_t unit);
    // 65 to 90, 192 to 214, 216 to 222.
    static bool isUpperCase(char16_t unit);
    static bool isDigit(char16_t unit);  // 48 to 57
    // + 32 for upper case; - 32 for lower case (223 gives 191, 255 gives 223).
    static char16_t toLowerCase(char16_t unit);
    static char16_t toUpperCase(char16_t unit);
    // For 2 <= radix <= 36: a digit its value, a letter (unit AND 31) + 9;
    // -1 when that is not below radix, and for every other radix.
    static int32_t digit(char16_t unit, int32_t radix);
};

class java_lang_Character : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_lang_Character;

    explicit java_lang_Character(char16_t value) : Object(kClassId), value(value) {}
    // A Character (instanceOf 31) of the same value.
    bool equals(Object* other) override;
    // String::valueOf(char[]) of a one-element CharArray.
    String* toString() override;
    int32_t hashCode() override { return value; }
    TV_NO_REFERENCE_FIELDS(java_lang_Character)

    char16_t charValue() const { return value; }

    // The converter's rules.
    static bool isLowerCase(char16_t unit);
    static bool isUpperCase(char16_t unit);
    static bool isDigit(char16_t unit);
    static char16_t toLowerCase(char16_t unit);
    static char16_t toUpperCase(char16_t unit);
    static int32_t digit(char16_t unit, int32_t radix);

    char16_t value;
};

// The class's converter slot; it stays null (the rules are applied directly).
struct java_lang_CharacterStatics {
    com_sun_cldc_i18n_uclc_DefaultCaseConverter* s_caseConverter;
};
extern java_lang_CharacterStatics java_lang_Character_statics;
