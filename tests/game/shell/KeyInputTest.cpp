// Key codes to game keys, the live states and the frame's snapshot.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "tests/game/shell/ShellFixture.h"

namespace {

using GameKey = cGame::GameKey;

// Feeds raw key codes to cGame and checks each stage they pass through. pressKey and releaseKey
// change the live states, updateKeyStates carries them into the s_keys snapshot once per frame,
// and the queries read that snapshot, so an event shows in them only after a frame has run. The
// typed character is kept apart from both and changes as soon as the event arrives.
class KeyInputTest : public ShellFixture {
protected:
    // Events before a frame: "P<code>" press, "R<code>" release, "C" clearKeys.
    static void apply(const std::string& events) {
        // Events are separated by blanks and run in order; an empty string does nothing. The code
        // is what follows the first letter, so "P-5" presses -5.
        std::istringstream in(events);
        for (std::string e; in >> e;) {
            if (e == "C") {
                cGame::clearKeys();
            } else if (e[0] == 'P') {
                cGame::pressKey(std::stoi(e.substr(1)));
            } else {
                cGame::releaseKey(std::stoi(e.substr(1)));
            }
        }
    }
    static int32_t keyState(int32_t key) { return cGame::s_keys->data()[key]; }
};

TEST_F(KeyInputTest, KeyCodesMapToGameKeys) {
    // Two codes may share a game key, as 53 and -5 do for fire. 65 and 8 map to no game key,
    // though both count as typed characters.
    const std::vector<std::pair<int32_t, int32_t>> cases = {
        {53, GameKey::FIRE}, {-5, GameKey::FIRE}, {50, GameKey::UP},    {-1, GameKey::UP},
        {56, GameKey::DOWN}, {-4, GameKey::RIGHT}, {48, GameKey::NUM0}, {57, GameKey::NUM9},
        {42, GameKey::STAR}, {35, GameKey::POUND}, {-6, GameKey::SOFT_LEFT}, {-7, GameKey::SOFT_RIGHT},
        {65, GameKey::NONE}, {-999, GameKey::NONE}, {8, GameKey::NONE},
    };
    for (const auto& [code, key] : cases) EXPECT_EQ(cGame::mapKeyCode(code), key) << code;

    cGame::s_keyMap = nullptr;
    cGame::s_keyMapActions = nullptr;
    EXPECT_EQ(cGame::mapKeyCode(53), GameKey::NONE);
}

// A positive state counts the frames a key has been down, a negative one marks the frame of its
// release, and 0 is idle.
struct Step {
    const char* events;  // before the first of the frames
    int32_t frames;
    int32_t last;        // the key's state in the last of them
};
struct SnapshotCase {
    const char* name;
    int32_t key;
    std::vector<Step> steps;
};

TEST_F(KeyInputTest, TheSnapshotAdvancesEachKeyOncePerFrame) {
    // Fire goes 1, then 124 frames on 125, then 126, where it stays; its release negates the
    // count, and both ends fit a signed byte. A soft key turns to -2 in its second frame although
    // it is still down.
    const std::vector<SnapshotCase> cases = {
        {"a soft key reads pressed, then released, however long it is held", GameKey::SOFT_LEFT,
         {{"P-6", 1, 1}, {"", 1, -2}, {"", 1, 0}, {"", 7, 0}, {"R-6", 1, 0}}},
        {"fire held counts to 126 and reads -126 after the release", GameKey::FIRE,
         {{"P-5", 1, 1}, {"", 124, 125}, {"", 1, 126}, {"", 74, 126}, {"R-5", 1, -126}, {"", 1, 0}}},
        {"a press and release between frames reads released", GameKey::FIRE,
         {{"P53 R53", 1, -1}, {"", 1, 0}}},
        {"a repeated press of a held key changes nothing", GameKey::FIRE,
         {{"P53", 1, 1}, {"", 3, 4}, {"P53", 1, 5}, {"P-5", 1, 6}}},
        {"after clearKeys the release of a held key changes nothing", GameKey::FIRE,
         {{"P-5", 3, 3}, {"C", 1, 0}, {"R-5", 1, 0}, {"P-5", 1, 1}}},
    };
    for (const SnapshotCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Some cases end with fire still down, which would carry over into the next one's counts.
        cGame::clearKeys();
        for (const Step& step : c.steps) {
            apply(step.events);
            for (int32_t f = 0; f < step.frames; ++f) cGame::updateKeyStates();
            EXPECT_EQ(keyState(c.key), step.last) << "after \"" << step.events << "\"";
        }
    }
}

TEST_F(KeyInputTest, TheQueriesReadTheSnapshot) {
    apply("P50 P-5");
    cGame::updateKeyStates();
    apply("R50 R-5");
    EXPECT_TRUE(cGame::isKeyPressed(GameKey::FIRE));  // the live release is not seen yet
    EXPECT_EQ(cGame::getReleasedKey(), -1);
    cGame::updateKeyStates();
    // Fire and up are released in the same frame; this query gives one key, so up has to be asked
    // for by name.
    EXPECT_EQ(cGame::getReleasedKey(), GameKey::FIRE);
    EXPECT_TRUE(cGame::isKeyReleased(GameKey::UP));
    EXPECT_FALSE(cGame::isKeyHeld(GameKey::UP));

    apply("P-5");
    // Two frames bring the state to 2: 1 reads as pressed, anything above it as held.
    cGame::updateKeyStates();
    cGame::updateKeyStates();
    EXPECT_TRUE(cGame::isKeyHeld(GameKey::FIRE));
    EXPECT_FALSE(cGame::isKeyPressed(GameKey::FIRE));
    // Indices outside the arrays are never set.
    for (int32_t key : {-1, cGame::KEY_COUNT, 1000}) {
        EXPECT_FALSE(cGame::isKeyPressed(key) || cGame::isKeyHeld(key) || cGame::isKeyReleased(key)) << key;
    }
}

TEST_F(KeyInputTest, LettersDigitsAndBackspaceAreTypedWhileDown) {
    // The rows build on each other. Releasing -5 leaves the 90 alone because -5 is not a typed
    // code, while releasing 66 clears the 55 although another key typed it. 97 is not typed at
    // all.
    const std::vector<std::pair<const char*, int32_t>> cases = {
        {"P65", 65}, {"R65", -1}, {"P90 P-5", 90}, {"R-5", 90}, {"R90", -1},
        {"P8", 8},   {"R8", -1},  {"P55", 55},     {"R66", -1}, {"P97", -1},
    };
    for (const auto& [events, typed] : cases) {
        apply(events);
        EXPECT_EQ(cGame::s_typedChar, typed) << events;
    }
}

TEST_F(KeyInputTest, WithoutKeyArraysOnlyTheTypedCharacterChanges) {
    cGame::s_keys = nullptr;
    cGame::s_keysLive = nullptr;
    apply("P65 P-5");
    cGame::updateKeyStates();
    cGame::clearKeys();
    // The 65 outlives clearKeys here.
    EXPECT_EQ(cGame::s_typedChar, 65);
    EXPECT_FALSE(cGame::isKeyPressed(GameKey::FIRE));
    EXPECT_EQ(cGame::getReleasedKey(), -1);
}

}  // namespace
