/*
 * Classifies and converts single UTF-16 units by fixed numeric ranges, without tables or locale.
 * The static functions of java_lang_Character forward to the converter, whose conversions and
 * digit values rest on its own range tests, so a change to one range changes them too. Neither
 * class keeps state between these calls.
 */
#include "runtime/java/Character.h"

#include "runtime/Array.h"
#include "runtime/ClassRegistry.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

java_lang_CharacterStatics java_lang_Character_statics;
TV_STATIC_RUN(ClassId::java_lang_Character, java_lang_Character_statics,
              &java_lang_CharacterStatics::s_caseConverter);

// ---- com_sun_cldc_i18n_uclc_DefaultCaseConverter ------------------------------------

bool com_sun_cldc_i18n_uclc_DefaultCaseConverter::isLowerCase(char16_t c) {
    return (c >= 97 && c <= 122) || (c >= 223 && c <= 246) || (c >= 248 && c <= 255);
}

bool com_sun_cldc_i18n_uclc_DefaultCaseConverter::isUpperCase(char16_t c) {
    // The gap at 215 is the multiplication sign; 32 higher lies 247, the division sign, which
    // isLowerCase leaves out in turn.
    return (c >= 65 && c <= 90) || (c >= 192 && c <= 214) || (c >= 216 && c <= 222);
}

bool com_sun_cldc_i18n_uclc_DefaultCaseConverter::isDigit(char16_t c) { return c >= 48 && c <= 57; }

char16_t com_sun_cldc_i18n_uclc_DefaultCaseConverter::toLowerCase(char16_t c) {
    return isUpperCase(c) ? char16_t(c + 32) : c;
}

char16_t com_sun_cldc_i18n_uclc_DefaultCaseConverter::toUpperCase(char16_t c) {
    return isLowerCase(c) ? char16_t(c - 32) : c;
}

int32_t com_sun_cldc_i18n_uclc_DefaultCaseConverter::digit(char16_t c, int32_t radix) {
    int32_t value = -1;
    if (radix >= 2 && radix <= 36) {
        if (isDigit(c))
            value = c - 48;
        else if (isUpperCase(c) || isLowerCase(c))
            value = (c & 31) + 9;
    }
    // 'F' is 70, and 70 & 31 is 6, so it gives 15, as does 'f' (102). Radix 16 accepts that, while
    // radix 10 answers -1. A radix outside 2 to 36 leaves value at -1, so both outcomes here are
    // -1.
    return value < radix ? value : -1;
}

// ---- java_lang_Character ------------------------------------------------------------

using Converter = com_sun_cldc_i18n_uclc_DefaultCaseConverter;

bool java_lang_Character::equals(Object* other) {
    // The class test must come first: the cast is valid only once it has passed.
    return instanceOf(other, kClassId) && static_cast<java_lang_Character*>(other)->value == value;
}

String* java_lang_Character::toString() {
    CharArray* chars = newCharArray(1);
    if (!nullCheck(chars)) return nullptr;
    chars->data()[0] = value;
    return String::valueOf(chars);
}

bool java_lang_Character::isLowerCase(char16_t c) { return Converter::isLowerCase(c); }
bool java_lang_Character::isUpperCase(char16_t c) { return Converter::isUpperCase(c); }
bool java_lang_Character::isDigit(char16_t c) { return Converter::isDigit(c); }
char16_t java_lang_Character::toLowerCase(char16_t c) { return Converter::toLowerCase(c); }
char16_t java_lang_Character::toUpperCase(char16_t c) { return Converter::toUpperCase(c); }
int32_t java_lang_Character::digit(char16_t c, int32_t radix) { return Converter::digit(c, radix); }
