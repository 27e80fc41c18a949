// The minigame framework: the results page (one line per update, the
// tallies shown and stored clamped, the emblem and prompt after the last
// line), the level bookkeeping in the save record, the ways out of a
// minigame, and the tables a minigame's loading step refuses.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <fstream>
#include <string>
#include <vector>

#include "game/minigames/PipeBoard.h"
#include "game/minigames/SequenceGame.h"
#include "tests/game/minigames/MinigameFixture.h"
#include "tests/support/JdkRandom.h"

namespace {

using Tally = Minigame::Tally;

class MinigameFrameworkTest : public MinigameFixture {
protected:
    static bool drawn(const std::vector<std::string>& calls, const std::string& call) {
        return std::find(calls.begin(), calls.end(), call) != calls.end();
    }
    static bool anyStartsWith(const std::vector<std::string>& calls, const std::string& prefix) {
        return std::any_of(calls.begin(), calls.end(), [&](const std::string& c) { return c.rfind(prefix, 0) == 0; });
    }
    // The results page's lines and the tallies of a game that has just ended.
    static void endedGame(IntArray* kinds, IntArray* texts) {
        cGame::s_minigameParams = params(kinds, texts, ints({0}), ints({0}));
        M::resetMinigameTallies();
    }
};

// One line completes per update, in order; tally words 25 and 26 take in
// their changes clamped to 0 .. 300 and show what they store; a goal line
// counts nothing; the page waits for FIRE after its last line.
TEST_F(MinigameFrameworkTest, ResultsPageCompletesOneLinePerUpdate) {
    struct Case {
        const char* label;
        std::vector<int32_t> kinds;
        std::vector<std::pair<int32_t, int32_t>> tallies;  // word, value
        std::vector<std::pair<int32_t, int32_t>> shown;    // word, shown and stored value after the page
    };
    const Case cases[] = {
        {"a count, a bonus over 300, a goal line", {14, 25, 31}, {{14, 7}, {27, 200}}, {{14, 7}, {25, 300}}},
        {"a bonus below 0", {26}, {{28, -400}}, {{26, 0}}},
        {"a bonus within range", {25, 26}, {{27, -50}, {28, 30}}, {{25, 100}, {26, 180}}},
        {"a bonus of exactly 301 is cut", {25}, {{27, 151}}, {{25, 300}}},
        {"no lines", {}, {}, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        IntArray* kinds = newIntArray(int32_t(c.kinds.size()));
        IntArray* texts = newIntArray(int32_t(c.kinds.size()));
        for (size_t i = 0; i < c.kinds.size(); ++i) {
            kinds->data()[i] = c.kinds[i];
            texts->data()[i] = 0x1080 + int32_t(i);
        }
        endedGame(kinds, texts);
        EXPECT_EQ(M::tally(Tally::BONUS_A), 150);
        EXPECT_EQ(M::tallyShown(Tally::BONUS_B), 150);
        for (auto [w, v] : c.tallies) M::s_minigameTally->data()[w] = v;
        for (size_t line = 0; line < c.kinds.size(); ++line) {
            EXPECT_EQ(M::s_resultLine, int32_t(line));
            cGame::s_keys->data()[Key::FIRE] = -1;  // too early: taken for nothing
            EXPECT_EQ(M::updateMinigameResults(), 0);
            EXPECT_EQ(M::s_resultLine, int32_t(line) + 1);
        }
        for (auto [w, v] : c.shown) {
            EXPECT_EQ(M::tallyShown(w), v) << "word " << w;
            EXPECT_EQ(M::tally(w), v) << "word " << w;
        }
        cGame::s_keys->data()[Key::FIRE] = 0;
        EXPECT_EQ(M::updateMinigameResults(), 0) << "waits";
        cGame::s_keys->data()[Key::FIRE] = -1;
        EXPECT_EQ(M::updateMinigameResults(), 2) << "closed";
        cGame::s_keys->data()[Key::FIRE] = 0;
        cGame::s_pointerReleased = true;
        EXPECT_EQ(M::updateMinigameResults(), 2) << "closed by a tap";
        cGame::s_pointerReleased = false;
    }
}

// The page draws line i once it has been reached, the emblem of the result
// after the last text and the prompt after the last line, blinking.
TEST_F(MinigameFrameworkTest, ResultsPageShowsTheEmblemAndPromptAfterTheLastLine) {
    installTexts({0x105A, 0x1080, 0x1081, 0x855});
    endedGame(ints({14, 13}), ints({0x1080, 0x1081}));
    M::s_minigameTally->data()[14] = 4;
    M::s_minigameTally->data()[13] = 2;
    word(GS::MINIGAME_RESULT) = 1;
    cGame::s_frameClock = 0x200;  // the prompt's blink is on
    auto page = [&] {
        painter.calls.clear();
        M::paintMinigameResults(120, 50);
        return painter.drawn();
    };
    std::vector<std::string> calls = page();
    EXPECT_TRUE(drawn(calls, "frame 14 36 320 180"));
    EXPECT_TRUE(drawn(calls, "text 320 63 3 t4186"));
    EXPECT_TRUE(drawn(calls, "text 150 120 6 t4224")) << "line 0 while it is being completed";
    EXPECT_TRUE(drawn(calls, "text 494 120 10 0")) << "its value not yet counted";
    EXPECT_FALSE(anyStartsWith(calls, "text 150 170"));
    EXPECT_FALSE(anyStartsWith(calls, "frame 42"));
    EXPECT_FALSE(drawn(calls, "text 320 443 17 t2133"));
    M::updateMinigameResults();
    M::updateMinigameResults();
    calls = page();
    EXPECT_TRUE(drawn(calls, "text 494 120 10 4"));
    EXPECT_TRUE(drawn(calls, "text 150 170 6 t4225"));
    EXPECT_TRUE(drawn(calls, "text 494 170 10 2"));
    EXPECT_TRUE(drawn(calls, "frame 42 0 520 390")) << "the emblem of result 1";
    EXPECT_TRUE(drawn(calls, "text 320 443 17 t2133")) << "the prompt";
    cGame::s_frameClock = 0x1FF;
    EXPECT_FALSE(drawn(page(), "text 320 443 17 t2133")) << "blinked off";
    for (auto [result, emblem] : {std::pair{0, 13}, std::pair{2, 6}}) {
        word(GS::MINIGAME_RESULT) = result;
        EXPECT_TRUE(drawn(page(), "frame 42 " + std::to_string(emblem) + " 520 390")) << "result " << result;
    }
}

// A level word of -1 becomes the first unplayed extra level, then a random
// extra level once every one has been played; any other value stays.
TEST_F(MinigameFrameworkTest, ChooseMinigameLevelTakesTheFirstUnplayedExtraLevel) {
    JdkRandom expected(kSeed);
    struct Case {
        const char* label;
        int32_t word;
        int16_t extraPlayed;
        int32_t chosen;  // -2: the generator's pick
    };
    const Case cases[] = {
        {"no extra level played", -1, 0, 5},
        {"the first one played", -1, 0b01, 6},
        {"the second one played", -1, 0b10, 5},
        {"both played: a random one", -1, 0b11, -2},
        {"a level already chosen", 3, 0b11, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        word(GS::MINIGAME_LEVEL) = c.word;
        cGame::s_minigameExtraPlayed->data()[0] = c.extraPlayed;
        M::chooseMinigameLevel(GS::MINIGAME_LEVEL);
        EXPECT_EQ(word(GS::MINIGAME_LEVEL), c.chosen == -2 ? 5 + expected.below(2) : c.chosen);
    }
}

// The played bits go into the save record at once: base levels in the
// awards section, extra levels in the award levels section; a level the
// game does not have records nothing.
TEST_F(MinigameFrameworkTest, MarkMinigameLevelPlayedStoresTheBitInTheSaveRecord) {
    struct Case {
        const char* label;
        int32_t n, level;
        int32_t base, extra;  // the game's bits afterwards
    };
    const Case cases[] = {
        {"sequence practice", 5, 0, 0b1, 0},
        {"sequence bonus level", 5, 5, 0, 0b1},
        {"hunting's second bonus level", 0, 6, 0, 0b10},
        {"the pipe board's last level", 6, 6, 0b1000000, 0},
        {"the tile map's level 9", 9, 9, 0b1000000000, 0},
        {"beyond the sequence game's levels", 5, 6, 0, 0},
        {"a negative level", 7, -1, 0, 0},
        {"a level far out, no shift past bit 15", 1, 40, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        for (int32_t n = 0; n < M::COUNT; ++n) {
            cGame::s_minigameBasePlayed->data()[n] = 0;
            cGame::s_minigameExtraPlayed->data()[n] = 0;
        }
        ASSERT_TRUE(cGame::newSaveBuffer());
        word(GS::MINIGAME_LEVEL + c.n) = c.level;
        M::markMinigameLevelPlayed(GS::MINIGAME_LEVEL + c.n);
        EXPECT_EQ(uint16_t(cGame::s_minigameBasePlayed->data()[c.n]), c.base);
        EXPECT_EQ(uint16_t(cGame::s_minigameExtraPlayed->data()[c.n]), c.extra);
        // Read back from the stored record.
        cGame::s_minigameBasePlayed->data()[c.n] = 0;
        cGame::s_minigameExtraPlayed->data()[c.n] = 0;
        ASSERT_EQ(cGame::readSave(), cGame::SaveRead::LOADED);
        cGame::saveLoadSection(cGame::SaveSection::AWARDS, cGame::SaveSection::LOAD);
        cGame::saveLoadSection(cGame::SaveSection::AWARD_LEVELS, cGame::SaveSection::LOAD);
        EXPECT_EQ(uint16_t(cGame::s_minigameBasePlayed->data()[c.n]), c.base);
        EXPECT_EQ(uint16_t(cGame::s_minigameExtraPlayed->data()[c.n]), c.extra);
    }
}

// With no record stored, a new one is made and written with the bit; a
// stored record too short to be one is not read as one, and is left as it is.
TEST_F(MinigameFrameworkTest, MarkMinigameLevelPlayedWithoutAWholeRecord) {
    word(GS::MINIGAME_LEVEL + 6) = 2;
    cGame::s_minigameBasePlayed->data()[5] = 0b11;
    M::markMinigameLevelPlayed(GS::MINIGAME_LEVEL + 6);
    ASSERT_EQ(storedRecord().size(), size_t(cGame::SaveSection::SIZE)) << "made and written";
    ASSERT_EQ(cGame::readSave(), cGame::SaveRead::LOADED);
    cGame::saveLoadSection(cGame::SaveSection::AWARDS, cGame::SaveSection::LOAD);
    EXPECT_EQ(cGame::s_minigameBasePlayed->data()[6], 0b100);
    EXPECT_EQ(cGame::s_minigameBasePlayed->data()[5], 0b11) << "the other games' bits kept";

    const std::string shortRecord(100, 'x');
    writeHost(appFolder() / "rms_tvsave.rms_1.rms", shortRecord);
    word(GS::MINIGAME_LEVEL + 6) = 3;
    M::markMinigameLevelPlayed(GS::MINIGAME_LEVEL + 6);
    EXPECT_EQ(cGame::s_minigameBasePlayed->data()[6], 0b1100) << "kept for this run";
    EXPECT_EQ(storedRecord(), shortRecord) << "the damaged record is left as it was";
}

// The level rises once a game is won, unless it was started from the
// menu or the word has reached the game's cap; the sequence game's cap is
// 4, the pipe board's scripts set its word.
TEST_F(MinigameFrameworkTest, RaiseLevelByResultMenuAndCap) {
    struct Case {
        const char* label;
        int32_t result;
        bool fromMenu;
        int32_t level, cap;
        bool fromWord;
        int32_t after;
    };
    const Case cases[] = {
        {"won", 2, false, 1, 4, false, 2},
        {"target reached", 1, false, 3, 4, false, 4},
        {"failed", 0, false, 1, 4, false, 1},
        {"won from the menu", 2, true, 1, 4, false, 1},
        {"at the cap", 2, false, 4, 4, false, 4},
        {"the word + 1 (picture puzzle)", 2, false, 2, 3, true, 3},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        word(GS::MINIGAME_RESULT) = c.result;
        cGame::s_minigameFromMenu = c.fromMenu;
        word(GS::MINIGAME_LEVEL) = c.level;
        M::s_minigameLevel = c.level;
        M::raiseLevel(GS::MINIGAME_LEVEL, c.cap, c.fromWord);
        EXPECT_EQ(word(GS::MINIGAME_LEVEL), c.after);
    }
}

// Leaving: to the minigame menu through the loading screen when the menu
// started the game (Screen.arg 24), else to the game screen through the
// loading screen with the game's follow-up scene: 16 for the sequence game,
// the scene of word 80, 81 or 82 for the pipe board's result 2, 1 or 0.
TEST_F(MinigameFrameworkTest, LeavingOpensTheMenuOrTheGameScreenWithTheFollowUpScene) {
    struct Case {
        const char* label;
        int32_t type;
        bool fromMenu;
        int32_t result;
        int32_t target;  // the screen the loading screen prepares
        int32_t scene;   // the loading screen's scene (game screen only)
    };
    const Case cases[] = {
        {"sequence from the menu", Type::SEQUENCE, true, 2, Type::MINIGAME_MENU, 0},
        {"pipes from the menu", Type::PIPES, true, 0, Type::MINIGAME_MENU, 0},
        {"sequence from a script", Type::SEQUENCE, false, 0, Type::GAME, 16},
        {"pipes from a script, perfect", Type::PIPES, false, 2, Type::GAME, 41},
        {"pipes from a script, target reached", Type::PIPES, false, 1, Type::GAME, 42},
        {"pipes from a script, failed", Type::PIPES, false, 0, Type::GAME, 43},
    };
    cGame::s_minigameParams = params(ints({}), ints({}), ints({0, 0, 0, 0, 0, 0, 0}), ints({0, 0, 0, 0, 0, 0, 0}));
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        resetScreens();
        const int32_t slot = openMinigame(c.type, c.fromMenu);
        for (int32_t k = 0; k < 3; ++k) word(GS::PIPE_EXIT_SCENE + k) = 41 + k;
        word(GS::MINIGAME_RESULT) = c.result;
        const int32_t before = cGame::s_msgWrite;
        M::leaveMinigame(slot);
        M::leaveMinigame(slot);  // a second call before the first took effect
        EXPECT_EQ((cGame::s_msgWrite - before + cGame::RING_SIZE) % cGame::RING_SIZE, 1) << "one opening";
        frames(2);
        EXPECT_EQ(topType(), Type::LOADING);
        const int32_t target = cGame::screenWord(cGame::s_topScreen, Screen::arg);
        EXPECT_EQ(cGame::screenWord(target, Screen::type), c.target);
        if (c.target == Type::GAME) {
            EXPECT_EQ(cGame::screenWord(cGame::s_topScreen, Screen::widget), c.scene);
        }
        EXPECT_EQ(slotOf(c.type), -1) << "the minigame is gone";
    }
}

// The pause menu's "leave" over a minigame fails it (result 0) and leaves
// it: a pipe board a script opened returns to the scene of word 82.
TEST_F(MinigameFrameworkTest, LeavingThroughThePauseMenuFailsTheGame) {
    cGame::setScreenHandler(Type::PAUSE_MENU, &cGame::handlePauseMenuScreen);
    cGame::s_minigameParams = params(ints({}), ints({}), ints({0, 0, 0, 0, 0, 0, 0}), ints({0, 0, 0, 0, 0, 0, 0}));
    cGame::s_pipeLayouts = nullptr;
    word(GS::MINIGAME_LEVEL + M::PIPES_ID) = 1;  // no tutorial
    for (int32_t k = 0; k < 3; ++k) word(GS::PIPE_EXIT_SCENE + k) = 41 + k;
    const int32_t slot = openMinigame(Type::PIPES, false);
    key(Key::FIRE);
    ASSERT_TRUE(runTo(slot, M::SubState::PLAY));
    canvasFrame();
    word(GS::MINIGAME_RESULT) = 2;
    key(Key::SOFT_LEFT);
    frames(2);
    const int32_t pause = slotOf(Type::PAUSE_MENU);
    ASSERT_GE(pause, 0) << "the pause key pushed the menu";
    choose(pause, 2118);
    answer(kYes);
    EXPECT_EQ(word(GS::MINIGAME_RESULT), 0);
    frames(2);
    ASSERT_EQ(topType(), Type::LOADING);
    EXPECT_EQ(cGame::screenWord(cGame::s_topScreen, Screen::widget), 43);
}

// The third hidden sequence wins a minigame at once: result 2, and back
// where it was started from, with no level raised.
TEST_F(MinigameFrameworkTest, TheHiddenSequenceWinsAndLeaves) {
    cGame::s_keySequence3 = ints({Key::NUM1, Key::NUM3});
    cGame::s_minigameParams = params(ints({}), ints({}), ints({3, 4, 5, 6, 8, 0}), ints({0, 0, 0, 0, 0, 0}));
    word(GS::MINIGAME_LEVEL + M::SEQUENCE_ID) = 1;
    const int32_t slot = openMinigame(Type::SEQUENCE, false);
    key(Key::FIRE);
    ASSERT_TRUE(runTo(slot, SequenceGame::WAITING));
    key(Key::NUM1);
    key(Key::NUM3);
    frames(2);
    EXPECT_EQ(word(GS::MINIGAME_RESULT), 2);
    EXPECT_EQ(word(GS::MINIGAME_LEVEL + M::SEQUENCE_ID), 1);
    ASSERT_EQ(topType(), Type::LOADING);
    EXPECT_EQ(cGame::screenWord(cGame::s_topScreen, Screen::widget), 16);
}

// The tables a minigame's loading step reads are refused, with what they
// lack, when rows or layouts are shorter than the game needs.
TEST_F(MinigameFrameworkTest, LoadingRefusesTablesTooShortToPlay) {
    auto whole = [&] {
        return params(ints({14, 31}), ints({1, 2}), ints({0, 0, 0, 0, 0, 0, 0}), ints({0, 0, 0, 0, 0, 0, 0}));
    };
    IntArray* layouts = newIntArray(PipeBoard::LAYOUT_WORDS * PipeBoard::LEVELS);
    for (int32_t i = 0; i < layouts->m_length; ++i) layouts->data()[i] = i % PipeBoard::LAYOUT_WORDS < 2 ? 0 : 1;
    // The tile map's ten levels, money per coin for `money` of them.
    auto tileMap = [&](int32_t money) {
        return rows({ints({14, 31}), ints({0}), ints({1, 2}), ints({0}), ints({0}), newIntArray(money),
                     newIntArray(10), newIntArray(10)});
    };
    struct Case {
        const char* label;
        int32_t type;
        ObjectArray* table;
        IntArray* layouts;
        const char* problem;  // part of the refusal, null for none
    };
    IntArray* shortLayouts = newIntArray(PipeBoard::LAYOUT_WORDS * 3);
    IntArray* badCell = newIntArray(PipeBoard::LAYOUT_WORDS * PipeBoard::LEVELS);
    for (int32_t i = 0; i < badCell->m_length; ++i) badCell->data()[i] = layouts->data()[i];
    badCell->data()[PipeBoard::LAYOUT_WORDS * 2 + 2 + 5] = 3;
    IntArray* badSource = newIntArray(PipeBoard::LAYOUT_WORDS * PipeBoard::LEVELS);
    for (int32_t i = 0; i < badSource->m_length; ++i) badSource->data()[i] = layouts->data()[i];
    badSource->data()[PipeBoard::LAYOUT_WORDS * 4] = 6;
    const Case cases[] = {
        {"whole sequence tables", Type::SEQUENCE, whole(), nullptr, nullptr},
        {"whole pipe tables", Type::PIPES, whole(), layouts, nullptr},
        {"no parameters", Type::SEQUENCE, nullptr, nullptr, "no row 0"},
        {"targets for fewer levels", Type::SEQUENCE,
         params(ints({}), ints({}), ints({3, 4, 5}), ints({0, 0, 0, 0, 0, 0})), nullptr,
         "row 6 holds fewer than 6 levels"},
        {"results rows of two lengths", Type::PIPES,
         params(ints({14, 23}), ints({1}), ints({0, 0, 0, 0, 0, 0, 0}), ints({0, 0, 0, 0, 0, 0, 0})), layouts, "differ"},
        {"layouts for three levels", Type::PIPES, whole(), shortLayouts, "not 266"},
        {"a cell that is no piece", Type::PIPES, whole(), badCell, "pipe layout 2: cell 5"},
        {"a source outside the board", Type::PIPES, whole(), badSource, "pipe layout 4: source 6"},
        {"whole tile map tables", Type::TILE_MAP, tileMap(10), nullptr, nullptr},
        {"tile map money for nine levels", Type::TILE_MAP, tileMap(9), nullptr, "row 5 is short"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        cGame::s_minigameParams = c.table;
        cGame::s_pipeLayouts = c.layouts;
        ASSERT_NE(cGame::s_minigameTablesCheck, nullptr);
        const char* problem = cGame::s_minigameTablesCheck(c.type);
        if (c.problem == nullptr) {
            EXPECT_EQ(problem, nullptr) << problem;
        } else {
            ASSERT_NE(problem, nullptr);
            EXPECT_NE(std::string(problem).find(c.problem), std::string::npos) << problem;
        }
    }
}

// A level word outside the game's levels is brought within them before it
// indexes a row (logged); the word itself is left as it was.
TEST_F(MinigameFrameworkTest, ALevelWordBeyondTheLevelsPlaysTheLastLevel) {
    cGame::s_minigameParams = params(ints({}), ints({}), ints({3, 4, 5, 6, 8, 9}), ints({0, 0, 0, 0, 0, 0}));
    for (auto [stored, played] : {std::pair{99, 5}, std::pair{-4, 0}}) {
        SCOPED_TRACE(stored);
        word(GS::MINIGAME_LEVEL + M::SEQUENCE_ID) = stored;
        testing::internal::CaptureStdout();
        M::beginLevel(M::SEQUENCE_ID);
        const std::string log = testing::internal::GetCapturedStdout();
        EXPECT_EQ(M::s_minigameLevel, played);
        EXPECT_EQ(M::s_minigameTarget, played == 5 ? 9 : 3);
        EXPECT_NE(log.find("does not exist"), std::string::npos) << log;
        EXPECT_EQ(word(GS::MINIGAME_LEVEL + M::SEQUENCE_ID), stored);
    }
}

// Create steps 4 to 6: HUD flags by target and time limit, the time in
// milliseconds when positive, the row's value as it is otherwise, and tally
// word 24 from the limit and the time left (each rounded toward zero).
TEST_F(MinigameFrameworkTest, TimeLimitHudFlagsAndSecondsUsed) {
    struct Case {
        int32_t target, time;
        int32_t flags;
        bool timed;
        int64_t left;      // ms left at the end
        int32_t seconds;   // tally word 24
    };
    const Case cases[] = {
        {0, 0, 0, false, 0, 0},
        {5, 0, 1, false, 0, 0},
        {0, 60, 2, true, 12500, 48},
        {3, 60, 3, true, -700, 60},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "target " << c.target << " time " << c.time);
        cGame::s_minigameParams = params(ints({}), ints({}), ints({c.target}), ints({c.time}));
        word(GS::MINIGAME_LEVEL + M::PUZZLE_ID) = 0;
        M::beginLevel(M::PUZZLE_ID);
        EXPECT_EQ(M::s_minigameHudFlags, c.flags);
        EXPECT_EQ(M::s_minigameTimed, c.timed);
        EXPECT_EQ(M::s_minigameTimeLimit, c.timed ? c.time * 1000 : c.time);
        EXPECT_EQ(M::s_minigameTimeLeft, c.timed ? c.time * 1000 : c.time);
        if (c.timed) M::s_minigameTimeLeft = c.left;
        M::countSecondsUsed();
        EXPECT_EQ(M::tally(Tally::SECONDS_USED), c.seconds);
    }
}

// Money a minigame pays stays within the int's range whatever the record held.
TEST_F(MinigameFrameworkTest, MoneyEarnedIsHeldToTheIntsRange) {
    struct Case {
        int32_t money, earned, after;
    };
    const Case cases[] = {
        {40, 25, 65},
        {INT32_MAX - 10, 25, INT32_MAX},
        {INT32_MAX, 1, INT32_MAX},
        {INT32_MIN, 25, INT32_MIN + 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.money << " + " << c.earned);
        word(GS::MONEY) = c.money;
        M::addMoney(c.earned);
        EXPECT_EQ(word(GS::MONEY), c.after);
    }
}

}  // namespace
