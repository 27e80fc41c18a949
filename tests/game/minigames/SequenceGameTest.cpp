// The sequence-memory minigame: the sequence drawn from the shared
// generator (checked against the JDK's java.util.Random), and its state
// machine played through the screen: the steps shown by start choice, a
// wrong answer replaying the same sequence, the input locks after an
// answer, the win at the target, the bonus level's scoring, the longest
// sequence, and the note channels stopped when it closes.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "game/minigames/SequenceGame.h"
#include "tests/game/minigames/MinigameFixture.h"
#include "tests/support/JdkRandom.h"

namespace {

using S = SequenceGame;

class SequenceGameTest : public MinigameFixture {
protected:
    void SetUp() override {
        MinigameFixture::SetUp();
        cGame::s_minigameParams = params(ints({15, 13, 31}), ints({1, 2, 3}), ints({3, 4, 5, 6, 8, 0}),
                                         ints({0, 0, 0, 0, 0, 0}));
    }
    static int32_t element(int32_t i) { return S::s_sequence->data()[i]; }
    static std::vector<int32_t> elements(int32_t n) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < n; ++i) out.push_back(element(i));
        return out;
    }
    static int32_t keyOf(int32_t bit) {
        const int32_t keys[] = {Key::LEFT, Key::RIGHT, Key::UP, Key::DOWN};
        for (int32_t d = 0; d < 4; ++d)
            if (bit == 1 << d) return keys[d];
        return Key::LEFT;
    }
    static int32_t otherKey(int32_t bit) { return keyOf(bit == 1 ? 2 : 1); }

    // The game at the level and start choice, from a script, waiting for
    // the first turn's answer.
    int32_t start(int32_t level, int32_t choice = 0) {
        word(GS::MINIGAME_LEVEL + M::SEQUENCE_ID) = level;
        word(GS::START_CHOICE) = choice;
        const int32_t slot = openMinigame(Type::SEQUENCE, false);
        key(Key::FIRE);
        EXPECT_TRUE(runTo(slot, S::WAITING));
        return slot;
    }
    // Answers the turn shown, step by step, waiting out each lock; ends
    // when the game has left the answering sub-states.
    void answerTurn(int32_t slot) {
        for (int guard = 0; guard < 400; ++guard) {
            const int32_t s = sub(slot);
            if (s != S::WAITING && s != S::JUDGING) return;
            if (s == S::WAITING && S::s_sequenceTimer <= 0) key(keyOf(element(S::s_sequencePos)));
            else canvasFrame();
        }
        ADD_FAILURE() << "the turn did not end";
    }
    // Plays correct turns until the score reaches n, then waits for the next turn.
    void completeTurns(int32_t slot, int32_t n) {
        while (M::s_minigameScore < n) {
            answerTurn(slot);
            ASSERT_TRUE(runTo(slot, S::WAITING, 2000)) << "turn " << M::s_minigameScore;
        }
    }
};

// The draws of one generator, |next int| mod 4, never the direction of the
// step before nor a position's old direction; an extension continues the
// stream, a position redrawn never keeps its value, and nothing is written
// past 100 steps.
TEST_F(SequenceGameTest, SequenceExtendDrawsFromTheSharedGenerator) {
    // The twelve directions the JDK generator gives this seed: its draws,
    // each that repeats the step before drawn again (two of them here).
    JdkRandom jdk(kSeed);
    std::vector<int32_t> twelve;
    int draws = 0;
    while (twelve.size() < 12) {
        const int32_t bit = 1 << jdk.below(4);
        ++draws;
        if (twelve.empty() || twelve.back() != bit) twelve.push_back(bit);
    }
    ASSERT_EQ(draws, 14);
    S::s_sequence = newIntArray(S::MAX_STEPS);
    S::s_sequencePos = 0;
    S::sequenceExtend(12);
    EXPECT_EQ(elements(12), twelve);
    EXPECT_EQ(S::s_sequenceLength, 12);
    EXPECT_EQ(cGame::s_random->seed, jdk.state()) << "one draw of the shared generator a try";

    // In two extensions from a fresh generator: the same steps.
    cGame::s_random = newObject<java_util_Random>(kSeed);
    S::s_sequence = newIntArray(S::MAX_STEPS);
    S::s_sequencePos = 0;
    S::sequenceExtend(5);
    S::s_sequencePos = 5;
    S::sequenceExtend(12);
    EXPECT_EQ(elements(12), twelve);

    // A position not below the length: nothing drawn.
    const int64_t before = cGame::s_random->seed;
    S::s_sequencePos = 12;
    S::sequenceExtend(12);
    EXPECT_EQ(cGame::s_random->seed, before);
    EXPECT_EQ(elements(12), twelve);

    // Positions 2 and 3 drawn again: a new direction each, none repeating the step before.
    S::s_sequencePos = 2;
    S::sequenceExtend(4);
    EXPECT_NE(element(2), twelve[2]);
    EXPECT_NE(element(3), twelve[3]);
    for (int32_t i = 1; i < 4; ++i) EXPECT_NE(element(i), element(i - 1)) << i;

    // 150 steps asked for: the sequence holds 100.
    S::s_sequencePos = 12;
    S::sequenceExtend(150);
    EXPECT_EQ(S::s_sequenceLength, S::MAX_STEPS);
    for (int32_t i = 1; i < S::MAX_STEPS; ++i) ASSERT_NE(element(i), element(i - 1)) << i;
}

// A step shows for the start choice's time: 700, 600 or 500 ms (11, 10 or
// 8 frames of 66 ms), each step one direction bit.
TEST_F(SequenceGameTest, EachShownStepLastsTheStartChoicesTime) {
    for (auto [choice, frames] : {std::pair{0, 11}, std::pair{1, 10}, std::pair{2, 8}}) {
        SCOPED_TRACE(choice);
        resetScreens();
        const int32_t slot = start(1, choice);
        answerTurn(slot);
        ASSERT_TRUE(runTo(slot, S::SHOWING));
        EXPECT_EQ(S::s_sequenceLength, 2);
        int count = 1;  // the update that entered it
        while (sub(slot) == S::SHOWING && S::s_sequencePos == 0 && count < 50) {
            canvasFrame();
            ++count;
        }
        EXPECT_EQ(count, frames) << "frames step 0 showed";
    }
}

// A wrong answer with tries left shows the same sequence again from its
// first step, no longer; with the last try it ends the game, failed.
TEST_F(SequenceGameTest, AWrongAnswerReplaysTheSameSequence) {
    const int32_t slot = start(1);
    EXPECT_EQ(S::s_sequenceLives, 3);
    answerTurn(slot);
    ASSERT_TRUE(runTo(slot, S::WAITING));
    const std::vector<int32_t> turn = elements(2);
    key(keyOf(element(0)));
    ASSERT_TRUE(runOnTo(slot, S::WAITING));
    EXPECT_EQ(S::s_sequencePos, 1);
    key(otherKey(element(1)));
    ASSERT_TRUE(runTo(slot, S::SHOWING));
    EXPECT_EQ(S::s_sequencePos, 0) << "shown from its first step";
    EXPECT_EQ(S::s_sequenceLength, 2) << "no step added";
    EXPECT_EQ(elements(2), turn);
    EXPECT_EQ(element(2), 0) << "nothing drawn for a third step";
    EXPECT_EQ(S::s_sequenceLives, 2);
    EXPECT_EQ(M::tally(13), 1);
    EXPECT_EQ(M::tally(15), 2);
    EXPECT_EQ(M::tally(24), 2);
    // Two more mistakes: the game is lost.
    for (int k = 0; k < 2; ++k) {
        ASSERT_TRUE(runTo(slot, S::WAITING));
        key(element(0) == 1 ? Key::RIGHT : Key::LEFT);
        ASSERT_TRUE(runOnTo(slot, k == 0 ? S::SHOWING : M::SubState::RESULTS));
    }
    EXPECT_EQ(word(GS::MINIGAME_RESULT), M::FAILED);
    EXPECT_EQ(M::s_minigameEndDelay, M::END_DELAY_MS - 66) << "running on the results page";
}

// After a right answer input is not taken for 300 ms (4 frames of 66 ms),
// after a wrong one for 700 ms (10 frames); a tap on a stone's zone answers
// as its key does.
TEST_F(SequenceGameTest, AnswersAreLockedAfterAnAnswer) {
    const int32_t slot = start(1);
    answerTurn(slot);
    ASSERT_TRUE(runTo(slot, S::WAITING));
    // Step 0 answered by a tap on its stone's zone.
    const int32_t zoneIds[] = {3, 4, 1, 2};
    for (int32_t d = 0; d < 4; ++d)
        if (element(0) == 1 << d) cGame::s_zoneId = zoneIds[d];
    frame();
    cGame::s_zoneId = 0;
    EXPECT_EQ(S::s_sequenceInput, element(0));
    EXPECT_EQ(S::s_sequenceTimer, 300);
    // Step 1's answer in the next four frames is not taken.
    for (int k = 0; k < 4; ++k) {
        key(keyOf(element(1)));
        EXPECT_EQ(M::tally(15), 1) << "frame " << k;
    }
    ASSERT_TRUE(runOnTo(slot, S::WAITING));
    EXPECT_EQ(S::s_sequencePos, 1);
    // A wrong answer locks for 700 ms.
    const int32_t wrong = element(1) == 8 ? 1 : 8;
    key(keyOf(wrong));
    EXPECT_EQ(S::s_sequenceTimer, 700);
    for (int k = 0; k < 10; ++k) key(keyOf(element(1)));
    EXPECT_GT(S::s_sequenceTimer, 0);
    EXPECT_EQ(S::s_sequenceInput, wrong) << "nothing taken while locked";
    EXPECT_EQ(M::tally(15), 2) << "turn 1 and step 0";
    canvasFrame();
    EXPECT_EQ(M::tally(13), 1) << "then judged";
}

// Level 0 with target 3: the turns of 1, 2 and 3 steps win, perfect, and
// raise the level word to 1; from the menu the word stays.
TEST_F(SequenceGameTest, TheTurnAtTheTargetWins) {
    for (bool fromMenu : {false, true}) {
        SCOPED_TRACE(fromMenu ? "from the menu" : "from a script");
        resetScreens();
        word(GS::MINIGAME_LEVEL + M::SEQUENCE_ID) = 0;
        word(GS::START_CHOICE) = 0;
        const int32_t slot = openMinigame(Type::SEQUENCE, fromMenu);
        key(Key::FIRE);
        ASSERT_TRUE(runTo(slot, M::SubState::TUTORIAL));
        frames(10);
        ASSERT_EQ(topType(), Type::MESSAGE_BOX) << "the tutorial's box";
        cGame::sendMessage(MessageCode::CLOSE, cGame::s_topScreen, 0);
        frames(2);
        ASSERT_TRUE(runTo(slot, S::WAITING));
        for (int32_t turn = 1; turn <= 3; ++turn) {
            EXPECT_EQ(S::s_sequenceLength, turn);
            answerTurn(slot);
            if (turn < 3) {
                ASSERT_TRUE(runTo(slot, S::WAITING));
            }
        }
        EXPECT_EQ(sub(slot), M::SubState::RESULTS);
        EXPECT_EQ(word(GS::MINIGAME_RESULT), M::PERFECT);
        EXPECT_EQ(M::s_minigameScore, 3);
        EXPECT_EQ(word(GS::MINIGAME_LEVEL + M::SEQUENCE_ID), fromMenu ? 0 : 1);
        // The end delay runs on the results page (1000 ms), then its lines.
        int n = 0;
        while (M::s_resultLine == 0 && n < 30) {
            canvasFrame();
            ++n;
        }
        EXPECT_GE(n, 14);
        EXPECT_LE(n, 16);
    }
}

// The bonus level runs until the first mistake: 5 turns fail, 12 reach
// the target, 25 are perfect.
TEST_F(SequenceGameTest, TheBonusLevelScoresTheTurnsCompleted) {
    for (auto [turns, result] : {std::pair{5, 0}, std::pair{12, 1}, std::pair{25, 2}}) {
        SCOPED_TRACE(turns);
        resetScreens();
        const int32_t slot = start(S::EXTRA_LEVEL, 2);
        EXPECT_EQ(S::s_sequenceLives, 1);
        completeTurns(slot, turns);
        key(element(0) == 1 ? Key::RIGHT : Key::LEFT);
        ASSERT_TRUE(runTo(slot, M::SubState::RESULTS));
        EXPECT_EQ(word(GS::MINIGAME_RESULT), result);
        EXPECT_EQ(word(GS::MINIGAME_LEVEL + M::SEQUENCE_ID), S::EXTRA_LEVEL) << "never raised";
    }
}

// A turn of 100 steps completed ends the game won: no 101st step.
TEST_F(SequenceGameTest, TheLongestSequenceEndsTheGameWon) {
    const int32_t slot = start(S::EXTRA_LEVEL, 2);
    for (int32_t i = 0; i < S::MAX_STEPS; ++i) S::s_sequence->data()[i] = i % 2 ? 1 : 2;
    S::s_sequenceLength = S::MAX_STEPS;
    S::s_sequencePos = S::MAX_STEPS - 1;
    M::s_minigameScore = 99;
    key(keyOf(element(S::MAX_STEPS - 1)));
    ASSERT_TRUE(runTo(slot, M::SubState::RESULTS));
    EXPECT_EQ(word(GS::MINIGAME_RESULT), M::PERFECT);
    EXPECT_EQ(M::s_minigameScore, 100);
    EXPECT_EQ(S::s_sequence->m_length, S::MAX_STEPS);
}

// Closing the game stops the notes on every channel it played them on.
TEST_F(SequenceGameTest, ClosingStopsEveryNoteChannel) {
    startSound({23, 24, 25, 26});
    const int32_t slot = start(1);
    for (int32_t channel = 0; channel <= 4; ++channel) {
        commands(channel);
        setPlaying(channel, channel == 0 ? 3 : 22 + channel);
    }
    cGame::sendMessage(MessageCode::CLOSE, slot, 0);
    frames(1);
    for (int32_t channel = 0; channel <= 4; ++channel) EXPECT_EQ(commands(channel), "STOP") << "channel " << channel;
}

}  // namespace
