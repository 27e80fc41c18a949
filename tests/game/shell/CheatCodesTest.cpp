// The hidden key sequences: matching rules and effects as a table of key
// streams per calling screen, the shipped sequences' shape, and sequence 4
// on the minigame menu saving every level of the minigames that have a
// screen.
#include <gtest/gtest.h>

#include <initializer_list>
#include <vector>

#include "tests/game/shell/ReplayScreensFixture.h"

namespace {

// A frame's key: a released key, or the pen held on a top corner (the
// corner's key), or nothing.
constexpr int32_t N1 = cGame::GameKey::NUM1, N2 = cGame::GameKey::NUM2, N3 = cGame::GameKey::NUM3;
constexpr int32_t NONE = 0;
constexpr int32_t HOLD1 = 101, HOLD2 = 102;

class CheatCodesTest : public ReplayScreensFixture {
protected:
    void SetUp() override {
        ReplayScreensFixture::SetUp();
        s_boxes.clear();
        s_scripts.clear();
        s_left.clear();
        registerRecorder(Type::MESSAGE_BOX);
        cGame::s_startScriptHook = [](int32_t script, int32_t param) { s_scripts.push_back(script * 10 + param); };
        cGame::s_leaveMinigameHook = [](int32_t slot) { s_left.push_back(slot); };
    }

    static IntArray* ints(std::initializer_list<int32_t> keys) {
        IntArray* a = newIntArray(int32_t(keys.size()));
        int32_t i = 0;
        for (int32_t k : keys) a->data()[i++] = k;
        return a;
    }

    // One call for the screen slot with the frame's key.
    static void call(int32_t slot, int32_t key) {
        cGame::s_pointerPressed = key == HOLD1 || key == HOLD2;
        cGame::s_pointerX = key == HOLD1 ? 20 : cGame::s_screenWidth / 2;
        cGame::s_pointerY = 20;
        if (key == N1 || key == N2 || key == N3) cGame::s_keys->data()[key] = -1;
        cGame::messageWord(cGame::SENT_MSG, Message::target) = slot;
        cGame::checkCheatCodes(cGame::SENT_MSG);
        cGame::s_keys->data()[key == HOLD1 || key == HOLD2 ? 0 : key] = 0;
        cGame::s_pointerPressed = false;
        // A message box the call opened: its text, and its slot back.
        for (int32_t s = 0; s < cGame::SCREEN_SLOTS; ++s) {
            if (word(s, Screen::type) != Type::MESSAGE_BOX) continue;
            s_boxes.push_back(word(s, Screen::widget));
            cGame::freeScreen(s);
        }
    }

    static inline std::vector<int32_t> s_boxes, s_scripts, s_left;
};

TEST_F(CheatCodesTest, SequencesMatchByTheirRulesAndActOnTheirScreen) {
    struct Case {
        const char* label;
        int32_t type;
        std::vector<int32_t> keys;
        bool fixedSpeed;
        std::vector<int32_t> boxes;
        std::vector<int32_t> scripts;  // script * 10 + parameter
        bool minigameLeft;
    };
    const Case cases[] = {
        {"sequence 1 turns the fixed speed on", Type::GAME, {N1, N2, N1, N2, N2}, true, {8194}, {}, false},
        {"twice: on, then off", Type::GAME, {N1, N2, N1, N2, N2, N1, N2, N1, N2, N2}, false, {8194, 8195}, {}, false},
        {"a wrong key restarts it and is not tried as its first", Type::GAME, {N1, N1, N2, N1, N2, N2}, false, {}, {},
         false},
        {"frames without a key keep its place", Type::GAME, {N1, NONE, N2, NONE, NONE, N1, N2, N2}, true, {8194}, {},
         false},
        {"the corners give their keys", Type::GAME, {HOLD1, HOLD2, HOLD1, HOLD2, HOLD2}, true, {8194}, {}, false},
        {"a held corner gives its key on every call", Type::GAME, {HOLD1, HOLD1, N2, N1, N2, N2}, false, {}, {},
         false},
        // Both advance together; the key that completes 1 is not seen by 2.
        {"sequence 1 ends the call before sequence 2 sees the key", Type::GAME, {N1, N2, N1, N2, N2, N3}, true,
         {8194}, {710}, false},
        {"sequence 3 on the game screen does nothing", Type::GAME, {N2, N1, N3, N1, N2}, false, {}, {}, false},
        {"sequence 3 wins a minigame", Type::SEQUENCE, {N2, N1, N3, N1, N2}, false, {}, {}, true},
        {"the game screen's sequences do nothing in a minigame", Type::PIPES, {N1, N2, N1, N2, N2, N3}, false, {}, {},
         false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        resetStage();
        s_boxes.clear();
        s_scripts.clear();
        s_left.clear();
        cGame::s_fixedTravelSpeed = false;
        cGame::s_keySequenceStep1 = cGame::s_keySequenceStep2 = cGame::s_keySequenceStep3 = 0;
        cGame::s_keySequence1 = ints({N1, N2, N1, N2, N2});
        cGame::s_keySequence2 = ints({N1, N2, N1, N2, N3});
        cGame::s_keySequence3 = ints({N2, N1, N3, N1, N2});
        int32_t* state = cGame::s_gameState->data();
        state[GS::DAYS_ELAPSED] = 9;
        state[GS::MINIGAME_RESULT] = 0;
        registerRecorder(c.type);
        const int32_t slot = cGame::allocScreen(c.type);
        for (int32_t key : c.keys) call(slot, key);
        EXPECT_EQ(cGame::s_fixedTravelSpeed, c.fixedSpeed);
        EXPECT_EQ(s_boxes, c.boxes);
        EXPECT_EQ(s_scripts, c.scripts);
        state = cGame::s_gameState->data();
        EXPECT_EQ(state[GS::DAYS_ELAPSED], c.scripts.empty() ? 9 : 1);
        EXPECT_EQ(s_left, c.minigameLeft ? std::vector<int32_t>{slot} : std::vector<int32_t>{});
        EXPECT_EQ(state[GS::MINIGAME_RESULT], c.minigameLeft ? 2 : 0);
    }
}

TEST_F(CheatCodesTest, TheShippedSequencesUseOnlyTheCornerKeys) {
    const std::pair<IntArray*, int32_t> sequences[] = {
        {cGame::s_keySequence1, 5}, {cGame::s_keySequence2, 5}, {cGame::s_keySequence3, 5}, {cGame::s_keySequence4, 2}};
    for (const auto& [sequence, length] : sequences) {
        ASSERT_NE(sequence, nullptr);
        ASSERT_EQ(sequence->m_length, length);
        for (int32_t i = 0; i < length; ++i) {
            EXPECT_GE(sequence->data()[i], N1);
            EXPECT_LE(sequence->data()[i], N3);
        }
    }
}

// Played bits of minigame n: base, extra.
std::pair<int32_t, int32_t> playedBits(int32_t n) {
    return {uint16_t(cGame::s_minigameBasePlayed->data()[n]), uint16_t(cGame::s_minigameExtraPlayed->data()[n])};
}

TEST_F(CheatCodesTest, SequenceFourOnTheMinigameMenuSavesEveryLevelOfTheMinigamesWithAScreen) {
    // Minigames 5 and 6 have their screens; the others are not built.
    registerRecorder(Type::SEQUENCE);
    registerRecorder(Type::PIPES);
    cGame::s_keySequence4 = ints({N3, N1});
    const int32_t slot = openScreen(Type::MINIGAME_MENU);
    const int32_t minigames = word(slot, Screen::widget);
    // Keys without a pending pointer release are not matched here.
    frameWithKey(N3);
    frameWithKey(N1);
    EXPECT_EQ(playedBits(0), std::make_pair(0, 0));
    // Taps on the top-right and the top-left corner.
    frameWithRelease(cGame::s_screenWidth - 20, 20);
    frameWithRelease(20, 20);

    const std::pair<int32_t, int32_t> expected[cGame::MINIGAME_COUNT] = {
        {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0, 0}, {0x1F, 0x1}, {0x7F, 0}, {0, 0}, {0, 0}, {0, 0}};
    for (int32_t n = 0; n < cGame::MINIGAME_COUNT; ++n) EXPECT_EQ(playedBits(n), expected[n]) << "minigame " << n;
    // The menu went over its items again: the two minigames (list positions 1
    // and 2) are offered, the others stay locked.
    EXPECT_EQ(uint32_t(menuWord(minigames, W::itemMask)) & 0x3F, 0x6u);

    // Saved at once.
    for (int32_t n = 0; n < cGame::MINIGAME_COUNT; ++n) {
        cGame::s_minigameBasePlayed->data()[n] = 0;
        cGame::s_minigameExtraPlayed->data()[n] = 0;
    }
    ASSERT_EQ(cGame::readSave(), cGame::SaveRead::LOADED);
    cGame::saveLoadSection(cGame::SaveSection::AWARDS, cGame::SaveSection::LOAD);
    cGame::saveLoadSection(cGame::SaveSection::AWARD_LEVELS, cGame::SaveSection::LOAD);
    for (int32_t n = 0; n < cGame::MINIGAME_COUNT; ++n) EXPECT_EQ(playedBits(n), expected[n]) << "minigame " << n;
}

}  // namespace
