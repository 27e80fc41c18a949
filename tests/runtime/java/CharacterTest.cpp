// java_lang_Character and the Latin-1 case rules.
#include "runtime/java/Character.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/runtime/StringTestSupport.h"

using namespace text_test;

namespace {

using C = java_lang_Character;

TEST(CharacterRules, CaseAndDigitTable) {
    struct Case { char16_t unit; char16_t upper, lower; bool isUpper, isLower, isDigit; };
    // Lower-case units lose 32 when raised, even 223 and 255, which become 191 and 223. The signs
    // 215 and 247 sit inside the letter ranges but are no letters and stay unchanged, as do units
    // from 0x100 up.
    const Case cases[] = {
        {u'a', u'A', u'a', false, true, false},   {u'Z', u'Z', u'z', true, false, false},
        {201, 201, 233, true, false, false},      {233, 201, 233, false, true, false},
        {215, 215, 215, false, false, false},     {247, 247, 247, false, false, false},
        {223, 191, 223, false, true, false},      {255, 223, 255, false, true, false},
        {192, 192, 224, true, false, false},      {222, 222, 254, true, false, false},
        {u'7', u'7', u'7', false, false, true},   {u'@', u'@', u'@', false, false, false},
        {0x100, 0x100, 0x100, false, false, false}, {0x0391, 0x0391, 0x0391, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(int(c.unit));
        EXPECT_EQ(C::toUpperCase(c.unit), c.upper);
        EXPECT_EQ(C::toLowerCase(c.unit), c.lower);
        EXPECT_EQ(C::isUpperCase(c.unit), c.isUpper);
        EXPECT_EQ(C::isLowerCase(c.unit), c.isLower);
        EXPECT_EQ(C::isDigit(c.unit), c.isDigit);
    }
    // Every upper-case letter has its partner 32 above, and back.
    for (char16_t u = 0; u < 256; ++u) {
        // The round trip starts from upper case because it does not hold the other way: 255 is
        // raised to 223, and 223 lowered is still 223.
        if (!C::isUpperCase(u)) continue;
        EXPECT_EQ(C::toUpperCase(C::toLowerCase(u)), u) << int(u);
    }
}

TEST(CharacterRules, Digit) {
    struct Case { char16_t unit; int32_t radix, expected; };
    // A radix outside 2 to 36 gives -1 even for a plain 0. The digit must also be below the radix:
    // f is 15 and passes in 16, g would be 16 and fails, and z is 35, the highest in radix 36.
    const Case cases[] = {
        {u'7', 10, 7},  {u'f', 16, 15}, {u'F', 16, 15}, {u'g', 16, -1}, {u'z', 36, 35},
        {u'0', 1, -1},  {u'0', 37, -1}, {u'1', 2, 1},   {u'2', 2, -1},  {192, 36, 9},
        {u'@', 36, -1}, {0x100, 36, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(C::digit(c.unit, c.radix), c.expected) << int(c.unit) << " radix " << c.radix;
}

class CharacterTest : public RuntimeFixture {};

TEST_F(CharacterTest, Objects) {
    auto* a = newObject<C>(char16_t(65));
    // Equality goes by the unit held, since the two sides are separate objects. The hash is the
    // unit itself, 65 for A.
    EXPECT_TRUE(a->equals(newObject<C>(char16_t(65))));
    EXPECT_FALSE(a->equals(newObject<C>(char16_t(66))));
    EXPECT_EQ(a->hashCode(), 65);
    EXPECT_EQ(a->charValue(), 65);
    EXPECT_EQ(units(a->toString()), u"A");
    // Made through a one-element char array's text, which ends at a 0.
    EXPECT_EQ(newObject<C>(char16_t(0))->toString()->length(), 0);
    // Making, comparing and printing Character objects leaves this static unset.
    EXPECT_EQ(java_lang_Character_statics.s_caseConverter, nullptr);
}

}  // namespace
