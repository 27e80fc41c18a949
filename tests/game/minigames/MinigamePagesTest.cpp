// The minigame pages drawn through a recording painter: texts with values
// (a placeholder's digits placed between the text's parts by the anchor, at
// most 11 lines), the intro page's title and goal by mode and level, and the
// play HUD by mode, never showing a negative number.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/minigames/SequenceGame.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "runtime/String.h"
#include "tests/game/minigames/MinigameFixture.h"

namespace {

using Mode = Minigame::Mode;

// Checks the drawing of minigame texts, intro pages and play HUDs by setting the game's static
// state, calling one paint method and comparing the calls a recording painter took down. Apart
// from the tint test, whole call lists are mostly compared, so the order of drawing counts as much
// as positions and digits. The recorder accumulates, so it is cleared before each case. Level
// rows, texts and tallies must be in place before painting, because the painted values come from
// them. The tint test draws on a real image and reads a pixel back.
class MinigamePagesTest : public MinigameFixture {};

// A text is 10 px a character, a digit 20 px, a line 32 + 4 px down.
TEST_F(MinigamePagesTest, DrawTextWithValuesPlacesTheDigitsBetweenTheParts) {
    // Recorded calls read "text x y anchor string" and "number style x y anchor digits". Anchors
    // are lcdui bits: 1 centre, 2 vertical centre, 4 left, 8 right, so 3 is centred both ways and
    // 10 ends at x.
    struct Case {
        const char* label;
        const char16_t* text;
        int32_t x, anchor;
        std::vector<std::string> calls;
    };
    // The centred case is 70 px of text, 40 px of digits and 60 px of text, 170 in all, so it
    // starts at 320 - 85 = 235, with digits at 305 and the suffix at 345. Once a line is split,
    // its parts are placed from the left whatever the anchor was. Digits sit at y - 16, half a
    // line up: 240 gives 224. Empty parts still produce a call.
    const Case cases[] = {
        {"no placeholder: one call", u"Plain\ntext", 320, 3, {"text 320 240 3 Plain\ntext"}},
        {"the target between the parts, centred",
         u"Repeat %0% signs",
         320,
         3,
         {"text 235 240 6 Repeat ", "number 0 305 224 4 12", "text 345 240 6  signs"}},
        {"the time limit on the second line, from the left",
         u"Line one\nTime %1%s",
         150,
         6,
         {"text 150 240 6 Line one", "text 150 276 6 Time ", "number 0 200 260 4 90", "text 240 276 6 s"}},
        {"ending at x", u"%1%s", 500, 10, {"text 450 240 6 ", "number 0 450 224 4 90", "text 490 240 6 s"}},
        {"two placeholders: the second is suffix text",
         u"a%0%b%1%",
         100,
         4,
         {"text 100 240 6 a", "number 0 110 224 4 12", "text 150 240 6 b%1%"}},
        {"an unknown name has no digits", u"x%z%y", 100, 4, {"text 100 240 6 x", "number 0 110 224 4 ", "text 110 240 6 y"}},
        {"one % alone: the rest is the name", u"n %0", 100, 4, {"text 100 240 6 n ", "number 0 120 224 4 12", "text 160 240 6 "}},
    };
    // Name 0 takes its digits from the third row (12) and name 1 from the fourth (90), both at
    // index s_minigameLevel, here 0. The time is shown in the row's own seconds, not in
    // milliseconds.
    cGame::s_minigameParams = params(ints({}), ints({}), ints({12}), ints({90}));
    M::s_minigameLevel = 0;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        painter.calls.clear();
        String* s = newObject<String>();
        s->initFromWide(c.text);
        M::drawTextWithValues(s, c.x, 240, c.anchor);
        EXPECT_EQ(painter.drawn(), c.calls);
    }
}

// Text after the 11th line is not drawn.
TEST_F(MinigamePagesTest, DrawTextWithValuesDrawsAtMostElevenLines) {
    cGame::s_minigameParams = params(ints({}), ints({}), ints({7}), ints({0}));
    M::s_minigameLevel = 0;
    // Fourteen lines, three more than may be drawn. The placeholder matters: a text without one
    // goes out as a single call with its line breaks inside, so no lines could be counted.
    std::u16string text = u"%0%";
    for (int i = 1; i < 14; ++i) text += u"\nline";
    String* s = newObject<String>();
    s->initFromWide(text.c_str());
    M::drawTextWithValues(s, 320, 0, 3);
    const std::vector<std::string> calls = painter.drawn();
    // The first line gives three calls, an empty prefix, the digits and an empty suffix; the ten
    // plain lines after it give one each.
    ASSERT_EQ(calls.size(), 3u + 10u);
    EXPECT_EQ(calls.back(), "text 320 360 3 line") << "line 10, the 11th";
}

// The intro's title by mode and level and its goal text: 0x105E at level
// 0, 0x105D then " " and the level above it, 0x105C on the extra levels;
// the goal from the mode's own texts or row 2's last entry + level.
TEST_F(MinigamePagesTest, IntroTitleAndGoalByModeAndLevel) {
    // An installed text is drawn as "t" and its id in decimal, so 0x105E appears as t4190 and
    // 0x1093 as t4243. The goal for hunting level 5 is left out on purpose, to reach the case of
    // an absent text.
    installTexts({0x105C, 0x105D, 0x105E, 0x102E, 0x102F, 0x1039, 0x1090, 0x1093, 0x855});
    struct Case {
        const char* label;
        int32_t mode, level;
        const char* title;
        const char* goal;
    };
    const Case cases[] = {
        {"pipes practice", Mode::PIPES, 0, "t4190", "t4240"},
        {"pipes level 3", Mode::PIPES, 3, "t4189 3", "t4243"},
        {"sequence level 4", Mode::SEQUENCE, 4, "t4189 4", "t4142"},
        {"sequence bonus level", Mode::SEQUENCE, 5, "t4188", "t4143"},
        {"panning level 6", Mode::PANNING, 6, "t4188", "t4153"},
        {"hunting level 5: its goal text is not there", Mode::HUNTING, 5, "t4188", nullptr},
    };
    // Pipes take their goal from the last entry of the texts row: 0x1090 + level 3 = 0x1093. The
    // entry before it, 0x1080, must not appear on the page.
    cGame::s_minigameParams = params(ints({14, 31}), ints({0x1080, 0x1090}), ints({0}), ints({0}));
    M::resetMinigameTallies();
    // The blink runs opposite to the results page's: the intro shows its prompt at 100 and hides
    // it at 600, while the results page shows it at 0x200 and hides it at 0x1FF.
    cGame::s_frameClock = 100;  // the prompt's first half second
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        M::s_minigameMode = c.mode;
        M::s_minigameLevel = c.level;
        painter.calls.clear();
        M::paintMinigameIntro();
        std::vector<std::string> expected = {"frame 14 36 320 180", std::string("text 320 63 3 ") + c.title};
        // An absent goal text must leave no call at all, not an empty one, and the prompt still
        // follows.
        if (c.goal != nullptr) expected.push_back(std::string("text 320 240 3 ") + c.goal);
        expected.push_back("text 320 443 17 t2133");
        EXPECT_EQ(painter.drawn(), expected);
    }
    cGame::s_frameClock = 600;
    M::s_minigameMode = Mode::PIPES;
    M::s_minigameLevel = 0;
    painter.calls.clear();
    M::paintMinigameIntro();
    // The three calls left are the frame, the title and the goal.
    EXPECT_EQ(painter.drawn().size(), 3u) << "the prompt is off in the second half second";
}

// The HUD's panel and numbers by mode: the target reached turns style 2,
// the sequence game's misses are style 1; no count is drawn below 0.
TEST_F(MinigamePagesTest, PlayHudByModeAndNoNegativeNumber) {
    // In hudFlags, 1 stands for a target and 2 for a time limit, as beginLevel sets them. Without
    // the target bit the "/target" part is dropped and the score moves from x 104 to 128.
    struct Case {
        const char* label;
        int32_t mode, level, hudFlags, score, target;
        int64_t timeLeft;
        int32_t lives, startChoice;
        std::vector<std::string> calls;
    };
    // Time is cut to whole seconds, 61500 ms showing 61, and held at 0 when negative. Misses are
    // the lives allowed less the lives left: 3 - 2 = 1. With start choice 2 only one is allowed,
    // so 1 - 3 = -2 is shown as 0. The bonus level also allows one. A score equal to or above the
    // target takes style 2, as 5 of 5 and 4 of 3 show.
    const Case cases[] = {
        {"pipes: coins and time",
         Mode::PIPES, 1, 2, 0, 0, 61500, 0, 0,
         {"frame 19 218 0 0", "number 0 128 24 8 3", "frame 19 64 0 0", "number 0 530 24 1 61"}},
        {"pipes: the time run out shows 0",
         Mode::PIPES, 1, 2, 0, 0, -4000, 0, 0,
         {"frame 19 218 0 0", "number 0 128 24 8 3", "frame 19 64 0 0", "number 0 530 24 1 0"}},
        {"sequence: turns of the target, misses of three",
         Mode::SEQUENCE, 2, 1, 2, 5, 0, 2, 0,
         {"frame 19 135 0 0", "number 0 104 24 8 2", "number 0 108 24 4 /5", "number 1 510 24 8 1",
          "number 0 514 24 4 /3"}},
        {"sequence: the target reached",
         Mode::SEQUENCE, 2, 1, 5, 5, 0, 3, 1,
         {"frame 19 135 0 0", "number 2 104 24 8 5", "number 0 108 24 4 /5", "number 1 510 24 8 0",
          "number 0 514 24 4 /3"}},
        {"sequence, hard pace: one miss allowed, more lives shown as 0 misses",
         Mode::SEQUENCE, 2, 1, 0, 5, 0, 3, 2,
         {"frame 19 135 0 0", "number 0 104 24 8 0", "number 0 108 24 4 /5", "number 1 510 24 8 0",
          "number 0 514 24 4 /1"}},
        {"sequence bonus level: turns only",
         Mode::SEQUENCE, 5, 0, 12, 0, 0, 1, 0,
         {"frame 19 135 0 0", "number 0 128 24 8 12", "number 1 510 24 8 0", "number 0 514 24 4 /1"}},
        {"panning without target or time: nothing", Mode::PANNING, 0, 0, 0, 0, 0, 0, 0, {}},
        {"tile map with both", Mode::TILE_MAP, 0, 3, 4, 3, 1000, 0, 0,
         {"frame 19 218 0 0", "number 2 104 24 8 4", "number 0 108 24 4 /3", "frame 19 64 0 0",
          "number 0 530 24 1 1"}},
    };
    cGame::s_minigameParams = params(ints({}), ints({}), ints({0}), ints({0}));
    M::resetMinigameTallies();
    // The pipes cases show this tally as their coins, which is why they expect 3 although their
    // score is 0. It is written after the reset, which sets up the tallies anew.
    M::s_minigameTally->data()[14] = 3;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        M::s_minigameMode = c.mode;
        M::s_minigameLevel = c.level;
        // The level word and s_minigameLevel are set to the same value, as a case describes one
        // level and the two are separate variables.
        word(GS::MINIGAME_LEVEL + M::SEQUENCE_ID) = c.level;
        word(GS::START_CHOICE) = c.startChoice;
        // The flags, target and time left are assigned directly instead of through beginLevel,
        // which would derive them from the one-entry rows above and overwrite the case's values.
        M::s_minigameHudFlags = c.hudFlags;
        M::s_minigameScore = c.score;
        M::s_minigameTarget = c.target;
        M::s_minigameTimeLeft = c.timeLeft;
        SequenceGame::s_sequenceLives = c.lives;
        painter.calls.clear();
        M::paintMinigameHud();
        EXPECT_EQ(painter.drawn(), c.calls);
    }
}

// The time of day's tint covers the scene only while the journey gives an
// overlay colour.
TEST_F(MinigamePagesTest, TimeOfDayTintOnlyWithAnOverlayColour) {
    javax_microedition_lcdui_Image* image = javax_microedition_lcdui_Image::createImage(640, 480);
    cGame::s_graphics = newObject<javax_microedition_lcdui_Graphics>(image);
    // A plain white ground gives a known colour to compare with, so a change in the pixel can only
    // come from the tint.
    cGame::s_graphics->setColor(0xFFFFFF);
    cGame::s_graphics->fillRect(0, 0, 640, 480);
    // Static storage lets the hook below read the current colour without capturing anything, so
    // the test can change the colour between two paints.
    static int32_t colour = 0;
    cGame::s_overlayColorHook = [] { return colour; };
    auto pixel = [&] {
        IntArray* rgb = newIntArray(1);
        image->getRGB(rgb, 0, 1, 10, 10, 1, 1);
        // getRGB returns alpha in the top byte; the mask leaves only the colour for the
        // comparison.
        return rgb->data()[0] & 0xFFFFFF;
    };
    M::paintTimeOfDayTint();
    EXPECT_EQ(pixel(), 0xFFFFFF) << "no overlay";
    // The literal is above INT32_MAX, hence the cast to the signed type the hook returns.
    colour = int32_t(0x80000080);
    M::paintTimeOfDayTint();
    // Only a difference from white is asked for, so the test does not depend on the exact blended
    // colour.
    EXPECT_NE(pixel(), 0xFFFFFF) << "tinted";
    // The static pointer is cleared so that later tests do not draw on this test's image.
    cGame::s_graphics = nullptr;
}

}  // namespace
