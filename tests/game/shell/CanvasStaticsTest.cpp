// The canvas's start values: what the statics block holds before and after
// the class initialisers run, the fixed tables and the arrays' shapes.
#include <cstring>
#include <set>
#include <string>

#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "tests/game/shell/CanvasStaticsFixture.h"

namespace {

// An array as text: its kind and elements ("int[1,2]", "char[AB]",
// "[int[0],null,\"pool5\"]"), "null" for none.
std::string describe(Object* o) {
    // Null is handled first, because the class id below is read from the object. Strings come next
    // and are put in quotes, so the string "null" and a missing one read differently.
    if (o == nullptr) return "null";
    if (o->m_classId == ClassId::String) return '"' + String::toCString(static_cast<String*>(o)) + '"';
    // The kind brings its own opening bracket and the lambda adds the commas and the closing one:
    // "int[" with 1 and 2 gives "int[1,2]". An empty array gives "int[]", which still differs from
    // "null".
    auto list = [](const char* kind, int32_t n, auto element) {
        std::string out = kind;
        for (int32_t i = 0; i < n; ++i) out += (i ? "," : "") + std::to_string(element(i));
        return out + "]";
    };
    switch (o->m_classId) {
        case ClassId::ObjectArray: {
            auto* a = static_cast<ObjectArray*>(o);
            std::string out = "[";
            // Calls itself for each element, so a table of tables reads as nested brackets and a
            // missing row as null. An array that contained itself would never end.
            for (int32_t i = 0; i < a->m_length; ++i) out += (i ? "," : "") + describe(a->data()[i]);
            return out + "]";
        }
        case ClassId::CharArray: {
            auto* a = static_cast<CharArray*>(o);
            std::string out = "char[";
            // Each character is cut to one byte, which is enough for the plain letters, digits and
            // signs of the tables compared here.
            for (int32_t i = 0; i < a->m_length; ++i) out += char(a->data()[i]);
            return out + "]";
        }
        case ClassId::ByteArray: {
            auto* a = static_cast<ByteArray*>(o);
            return list("byte[", a->m_length, [a](int32_t i) { return int(a->data()[i]); });
        }
        case ClassId::ShortArray: {
            auto* a = static_cast<ShortArray*>(o);
            return list("short[", a->m_length, [a](int32_t i) { return int(a->data()[i]); });
        }
        case ClassId::IntArray: {
            auto* a = static_cast<IntArray*>(o);
            return list("int[", a->m_length, [a](int32_t i) { return a->data()[i]; });
        }
        // Other classes show as their id, so an unexpected object makes the comparison fail with a
        // readable text.
        default:
            return "class " + std::to_string(o->m_classId);
    }
}

// n copies of an element, as describe writes them in a list.
std::string times(int32_t n, const std::string& element) {
    // The comma goes before each element but the first: three copies of "0" give "0,0,0", and no
    // copies give an empty text.
    std::string out;
    for (int32_t i = 0; i < n; ++i) out += (i ? "," : "") + element;
    return out;
}
// The text describe gives for an array of n zeros: zeros("int", 2) is "int[0,0]". The kind comes
// without its bracket here, unlike in describe's own lambda.
std::string zeros(const char* kind, int32_t n) { return std::string(kind) + "[" + times(n, "0") + "]"; }

// Compares raw bytes, so a whole statics block can be checked without naming its fields, and one
// added later is covered as well.
bool allZero(const void* run, size_t size) {
    const auto* bytes = static_cast<const unsigned char*>(run);
    for (size_t i = 0; i < size; ++i)
        if (bytes[i] != 0) return false;
    return true;
}

class CanvasStaticsTest : public CanvasStaticsFixture {};

TEST_F(CanvasStaticsTest, EverythingReadsZeroBeforeStartAndTheLayoutSeesTheSizeSetFirst) {
    // The block of a runtime that has run the initialisers before.
    start();
    // The first start has filled the blocks with values other than zero. Only with that can the
    // checks below show that a new runtime clears them, and not just that a fresh process begins
    // with zeros.
    stopRuntime();
    startRuntime(1 << 20, 2 << 20, pool());

    EXPECT_TRUE(allZero(&cGame_statics, sizeof cGame_statics));
    EXPECT_TRUE(allZero(&cGameEngine_statics, sizeof cGameEngine_statics));

    start();
    // The layout's size has to match the canvas's 640 x 480. Had its initialiser run before the
    // canvas set its size, it would have seen the zeros checked above.
    EXPECT_EQ(UIINGAME::s_screenWidth, 640);
    EXPECT_EQ(UIINGAME::s_screenHeight, 480);
}

TEST_F(CanvasStaticsTest, StartValues) {
    start();
    // The values are copied when this table is built, so start() has to come before it. The angles
    // belong together: 256 units make a full turn, so 90 degrees are 64, 180 are 128 and 270 are
    // 192.
    const struct {
        const char* name;
        int64_t value;
        int64_t expected;
    } kValues[] = {
        {"s_screenWidth", cGame::s_screenWidth, 640},
        {"s_screenHeight", cGame::s_screenHeight, 480},
        {"s_framePeriod", cGame::s_framePeriod, 66},
        {"s_scale", cGame::s_scale, 256},
        {"s_angleUnits", cGame::s_angleUnits, 256},
        {"s_angle90", cGame::s_angle90, 64},
        {"s_angle180", cGame::s_angle180, 128},
        {"s_angle270", cGame::s_angle270, 192},
        {"s_angle360", cGame::s_angle360, 256},
        {"s_bufferWidth", cGame::s_bufferWidth, 640},
        {"s_bufferHeight", cGame::s_bufferHeight, 480},
        {"s_blitTileWidth", cGame::s_blitTileWidth, 80},
        {"s_blitTileHeight", cGame::s_blitTileHeight, 60},
        {"s_zoneHitA", cGame::s_zoneHitA, -1},
        {"s_zoneHitB", cGame::s_zoneHitB, -1},
        {"s_inputBlock", cGame::s_inputBlock.load(), -1},
        {"s_typedChar", cGame::s_typedChar, -1},
        {"s_cinematic", cGame::s_cinematic, -1},
        {"s_gameScreenOnTop", cGame::s_gameScreenOnTop, 1},
        {"s_portraitPack", cGame::s_portraitPack, -1},
        {"s_onlineMenuCount", cGame::s_onlineMenuCount, 3},
        {"s_onlineListCount", cGame::s_onlineListCount, 10},
        {"s_nameEntryDone", cGame::s_nameEntryDone, 1},
        {"s_onlineState", cGame::s_onlineState, 1},
        {"s_nameEntryKey", cGame::s_nameEntryKey, -1},
        {"s_onlineResult", cGame::s_onlineResult, -1},
        {"s_onlineConnectPending", cGame::s_onlineConnectPending, 1},
        {"s_onlineRowsPerPage", cGame::s_onlineRowsPerPage, 10},
    };
    for (const auto& v : kValues) EXPECT_EQ(v.value, v.expected) << v.name;

    // The rotated blit covers the back buffer exactly; the counts are their tables' lengths.
    EXPECT_EQ(cGame::s_blitTileWidth * 8, cGame::s_bufferWidth);
    // Eight tiles each way fill the buffer without a remainder: 8 x 80 = 640 and 8 x 60 = 480. A
    // change of the buffer size needs a matching change of the tile size.
    EXPECT_EQ(cGame::s_blitTileHeight * 8, cGame::s_bufferHeight);
    // The lengths are read through these pointers below, so a missing table has to end the test
    // here.
    ASSERT_NE(cGame::s_onlineMenuItems, nullptr);
    ASSERT_NE(cGame::s_onlineListItems, nullptr);
    EXPECT_EQ(cGame::s_onlineMenuCount, cGame::s_onlineMenuItems->m_length);
    EXPECT_EQ(cGame::s_onlineListCount, cGame::s_onlineListItems->m_length);

    // The strings are the pool's own entries.
    EXPECT_EQ(cGame::s_textEncoding, getStringConstant(18));
    // Compares pointers, not texts: the static must hold the pool's own object, and a copy with
    // equal characters would fail.
    EXPECT_EQ(cGame::s_nameEntryBuffer, getStringConstant(14));
}

TEST_F(CanvasStaticsTest, Tables) {
    start();
    // Each table is compared as one text, which covers its element type, its length and its
    // contents at once, and a failure prints the whole array. The fixture names pool entries by
    // number, so "pool233" also tells which entry was read.
    const struct {
        const char* name;
        Object* table;
        std::string expected;
    } kTables[] = {
        {"s_daysPerMonth", cGame::s_daysPerMonth, "byte[31,28,31,30,31,30,31,31,30,31,30,31]"},
        {"s_menus", cGame::s_menus, "[" + times(5, zeros("int", 16)) + "]"},
        {"s_lastMenu", cGame::s_lastMenu, zeros("int", 16)},
        {"s_textBoxes", cGame::s_textBoxes, "[" + times(10, zeros("int", 11)) + "]"},
        {"s_textBoxLines", cGame::s_textBoxLines, "[" + times(10, "null") + "]"},
        {"s_textBoxTexts", cGame::s_textBoxTexts, "[" + times(10, "null") + "]"},
        {"s_keyboardChars", cGame::s_keyboardChars, "char[ABCDEFGHIJKLMNOPQRSTUVWXYZ]"},
        {"s_gameState", cGame::s_gameState, zeros("int", 84)},
        {"s_legLink", cGame::s_legLink, "int[0]"},
        {"s_curvePoints", cGame::s_curvePoints, zeros("short", 512)},
        {"s_saveBuffer", cGame::s_saveBuffer, zeros("byte", 12780)},
        {"s_minigameBasePlayed", cGame::s_minigameBasePlayed, zeros("short", 10)},
        {"s_minigameBaseLevels", cGame::s_minigameBaseLevels, "int[5,9,4,9,5,5,7,5,4,10]"},
        {"s_minigameExtraPlayed", cGame::s_minigameExtraPlayed, zeros("short", 10)},
        {"s_minigameExtraLevels", cGame::s_minigameExtraLevels, "int[2,4,0,0,0,1,0,0,0,0]"},
        {"s_resultsTable", cGame::s_resultsTable, "[" + times(5, "int[0,0]") + "]"},
        {"s_resultsNames", cGame::s_resultsNames, "[" + times(5, "null") + "]"},
        {"s_scoreLabels", cGame::s_scoreLabels,
         R"(["pool233","pool234","pool235","pool236","pool237","pool238","pool239"])"},
        {"s_keySequence1", cGame::s_keySequence1, "int[7,8,7,8,8]"},
        {"s_keySequence2", cGame::s_keySequence2, "int[9,9,7,9,8]"},
        {"s_keySequence3", cGame::s_keySequence3, "int[8,7,9,7,8]"},
        {"s_keySequence4", cGame::s_keySequence4, "int[9,7]"},
        {"s_pipeCoinValue", cGame::s_pipeCoinValue, "int[30,25,20]"},
        {"s_sequenceStepTimes", cGame::s_sequenceStepTimes, "int[700,600,500]"},
        {"s_puzzleRotations", cGame::s_puzzleRotations, "int[0,5,3,6]"},
        {"s_pipeCellTimes", cGame::s_pipeCellTimes, "int[4500,3500,3000]"},
        {"s_panPacePercent", cGame::s_panPacePercent, "int[200,180,150]"},
        {"s_tileMapTimeBonus", cGame::s_tileMapTimeBonus, "int[30,0,-15]"},
        {"s_walkerStunTimes", cGame::s_walkerStunTimes, "int[500,1500,3000]"},
        {"s_onlineConnectText", cGame::s_onlineConnectText, "int[2156,2157]"},
        {"s_onlineMenuItems", cGame::s_onlineMenuItems, "int[2136,2172,2069]"},
        {"s_onlineChoiceItems", cGame::s_onlineChoiceItems, "int[2054,2055]"},
        {"s_onlineListItems", cGame::s_onlineListItems, "int[2143,2144,2145,2146,2147,2148,2149,2150,2151,2152]"},
        {"s_multiTapChars", cGame::s_multiTapChars,
         "[char[0],char[_1],char[ABC2],char[DEF3],char[GHI4],char[JKL5],char[MNO6],char[PQRS7],char[TUV8],"
         "char[WXYZ9]]"},
    };
    // EXPECT and not ASSERT, so one wrong table does not hide the others; a missing one reads as
    // "null" and is reported by name.
    for (const auto& t : kTables) EXPECT_EQ(describe(t.table), t.expected) << t.name;

    // Two-dimensional tables: every row its own array.
    for (ObjectArray* rows : {cGame::s_menus, cGame::s_textBoxes, cGame::s_resultsTable}) {
        // describe cannot tell separate rows from one row entered several times, as both read the
        // same. The set keeps each pointer once, so a shared row would make it smaller than the
        // table. With a shared row, a write to one menu would change the others.
        ASSERT_NE(rows, nullptr);
        std::set<Object*> distinct(rows->data(), rows->data() + rows->m_length);
        EXPECT_EQ(distinct.size(), size_t(rows->m_length));
    }
}

TEST_F(CanvasStaticsTest, TheEngineKeepsTheTextBoxTablesItFinds) {
    start();
    // The pointers are kept from before the first use of a text box. Allocating and freeing one
    // must work on these tables; if the engine built its own, the comparisons at the end would see
    // other addresses.
    ObjectArray* const boxes = cGame::s_textBoxes;
    ObjectArray* const lines = cGame::s_textBoxLines;
    ObjectArray* const texts = cGame::s_textBoxTexts;
    const int32_t slot = cGame::allocTextBox();
    // A negative slot means no box was free, and it must not reach freeTextBox.
    ASSERT_GE(slot, 0);
    cGame::freeTextBox(slot);
    EXPECT_EQ(cGame::s_textBoxes, boxes);
    EXPECT_EQ(cGame::s_textBoxLines, lines);
    EXPECT_EQ(cGame::s_textBoxTexts, texts);
}

}  // namespace
