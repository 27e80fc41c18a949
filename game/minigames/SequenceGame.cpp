// The sequence-memory minigame (see SequenceGame.h).
#include "game/minigames/SequenceGame.h"

#include <algorithm>
#include <cstdint>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/minigames/Minigame.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/StaticClass.h"
#include "runtime/java/Random.h"

// Plays a memory game in which a sequence of directions is shown and has to be repeated, growing
// by one step after each completed turn. The screen's sub-state carries control: a new turn, a
// pause, the showing, another pause, then waiting and judging in alternation until the turn is
// complete or an answer is wrong. Each step is a mask with the bit 1 << d for direction d, and the
// player's answer is kept in the same form, so judging is a plain comparison. One position index
// serves the showing, the answers and the extension of the sequence, which makes the moment of its
// reset important.
SequenceGameStatics SequenceGame_statics;
TV_STATIC_RUN(ClassId::cGame, SequenceGame_statics, &SequenceGameStatics::s_sequence,
              &SequenceGameStatics::s_sequenceButtons, &SequenceGameStatics::s_sequenceHighlight);

namespace {

using G = cGame;
using M = Minigame;
using S = SequenceGame;
using GS = cGame::GameState;
using Key = cGame::GameKey;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using SubState = Minigame::SubState;

constexpr int32_t kLevelWord = GS::MINIGAME_LEVEL + Minigame::SEQUENCE_ID;
constexpr int32_t kPauseMs = 500;
constexpr int32_t kLitDelayMs = 200;    // a shown step lights 200 ms after its note starts
constexpr int32_t kRightWaitMs = 300;   // input ignored after a right answer
constexpr int32_t kWrongWaitMs = 700;   // and after a wrong one
// Time set after a wrong answer; update() asks for vibration in each update until it has run out.
constexpr int32_t kShakeMs = 40;
constexpr int32_t kVibrateMs = 200;
constexpr int32_t kDrawLimit = 1000;    // draws for one position before giving up on the generator
// Tally words: right answers (twice), wrong answers.
constexpr int32_t kRightTally = 15;
constexpr int32_t kRightTally2 = 24;
constexpr int32_t kWrongTally = 13;
// Extra level: turns for a result of 1 and of 2.
constexpr int32_t kReachedTurns = 10;
constexpr int32_t kPerfectTurns = 20;
// Animations of the central figure (slot 41) and of the character (slot 42).
constexpr int32_t kIdle = 0;
constexpr int32_t kFigureLost = 5;
constexpr int32_t kFigureWon = 6;
constexpr int32_t kCheer = 0;
constexpr int32_t kCheerTarget = 1;
constexpr int32_t kWrong = 2;
constexpr int32_t kYourTurn = 4;
constexpr int32_t kWatch = 5;

// The index is the direction: 0 left, 1 right, 2 up, 3 down. Notes, bits, press animations and
// zone ids follow the same order.
constexpr int32_t kButtonX[S::DIRECTIONS] = {200, 440, 320, 320};
constexpr int32_t kButtonY[S::DIRECTIONS] = {280, 280, 160, 400};
// Touch zone ids (the GameKey of the direction) and their centres' halves.
constexpr int32_t kZoneIds[S::DIRECTIONS] = {3, 4, 1, 2};
constexpr int32_t kZoneKind = 2;

int32_t& sw(int32_t slot, int32_t w) { return G::screenWord(slot, w); }

// Gives 0 outside the sequence. A drawn step has exactly one bit set, so 0 cannot match a
// registered answer.
int32_t element(int32_t i) {
    IntArray* s = S::s_sequence;
    return s != nullptr && i >= 0 && i < s->m_length ? s->data()[i] : 0;
}

TNLibPlayer* button(int32_t d) {
    ObjectArray* b = S::s_sequenceButtons;
    return b != nullptr && d >= 0 && d < b->m_length ? static_cast<TNLibPlayer*>(b->data()[d]) : nullptr;
}

// The showing time of one step in milliseconds, by the start choice; 700 when the table is missing
// or too short for that choice.
int32_t stepTime() {
    IntArray* times = G::s_sequenceStepTimes;
    const int32_t c = M::startChoice();
    return times != nullptr && c < times->m_length ? times->data()[c] : 700;
}

// Each direction has its own channel, d + 1, so notes of different directions can overlap.
// destroy() relies on this numbering to stop them.
void playNote(int32_t d) { G::playSound(d + 1, S::FIRST_NOTE + d, false); }

void playStepNotes(int32_t pos) {
    for (int32_t d = 0; d < S::DIRECTIONS; ++d)
        if (element(pos) & (1 << d)) playNote(d);
}


// The answer of this update: 0 left, 1 right, 2 up, 3 down; -1 none.
int32_t answer() {
    // A touch zone or a released key counts alike. If several apply at once, the first in this
    // order wins, so an update yields one answer at most.
    const int32_t zone = G::s_zoneId;
    if (zone == 3 || G::isKeyReleased(Key::LEFT)) return 0;
    if (zone == 4 || G::isKeyReleased(Key::RIGHT)) return 1;
    if (zone == 1 || G::isKeyReleased(Key::UP)) return 2;
    if (zone == 2 || G::isKeyReleased(Key::DOWN)) return 3;
    return -1;
}

// Animations 1 to 4 are the presses that registerAnswer() starts as d + 1; idle, lost and won lie
// outside that range.
bool pressing(const TNLibPlayer* figure) { return figure != nullptr && figure->anim >= 1 && figure->anim <= 4; }

void loop(TNLibPlayer* p, int32_t anim) {
    if (p != nullptr) p->setAnim(anim, -1);
}

void once(TNLibPlayer* p, int32_t anim) { M::restart(p, anim, 1); }

// ---- create ------------------------------------------------------------------------------

void create(int32_t slot) {
    M::markMinigameLevelPlayed(kLevelWord);
    if (ASprite* figure = G::spriteAt(S::FIGURE_SLOT)) figure->setModuleMap(M::word(GS::CHARACTER));
    M::s_minigameMainPlayer = M::newPlayer(S::FIGURE_SLOT, 320, 240);
    loop(M::s_minigameMainPlayer, kIdle);
    S::s_sequenceButtons = newObjectArray(S::DIRECTIONS);
    for (int32_t d = 0; d < S::DIRECTIONS && S::s_sequenceButtons != nullptr; ++d) {
        TNLibPlayer* b = M::newPlayer(S::BUTTON_SLOT, kButtonX[d], kButtonY[d]);
        // Button d loops animation d of the shared button sprite.
        loop(b, d);
        S::s_sequenceButtons->data()[d] = b;
    }
    S::s_sequenceHighlight = M::newPlayer(S::HIGHLIGHT_SLOT, 0, 0);
    M::newCharacter();
    if (M::s_minigameCharacter != nullptr) {
        M::s_minigameCharacter->x = 320;
        M::s_minigameCharacter->y = 240;
    }
    // Allocated at full length once, so later turns write further steps into the same array.
    S::s_sequence = newIntArray(S::MAX_STEPS);
    // With position 0 and length 1, the first new turn draws exactly one step.
    S::s_sequenceLength = 1;
    S::s_sequencePos = 0;
    S::s_sequenceInput = 0;
    S::s_sequenceTimer = 0;
    M::s_minigameMode = M::Mode::SEQUENCE;
    M::beginLevel(M::SEQUENCE_ID);
    // One life when the start choice is 2 or the extra level is reached, S::LIVES otherwise.
    S::s_sequenceLives = M::word(GS::START_CHOICE) != 2 && M::word(kLevelWord) < S::EXTRA_LEVEL ? S::LIVES : 1;
    M::postSubState(slot, SubState::INTRO);
}

// ---- turns --------------------------------------------------------------------------------

void newTurn(int32_t slot) {
    // Must come before the position is reset, because drawing starts at s_sequencePos. After a
    // completed turn of 3 the position is 3 and the length 4, so only step 3 is drawn and the
    // earlier ones stay.
    S::sequenceExtend(S::s_sequenceLength);
    S::s_sequencePos = 0;
    S::s_sequenceTimer = kPauseMs;
    once(S::s_sequenceHighlight, 0);
    M::postSubState(slot, S::BEFORE_SHOWING);
}

void beforeShowing(int32_t slot) {
    TNLibPlayer* c = M::s_minigameCharacter;
    // The step word is 0 on the first update of the sub-state, so the character's animation starts
    // once and can be waited for.
    if (sw(slot, Screen::step) == 0) {
        once(c, kWatch);
        ++sw(slot, Screen::step);
    }
    S::s_sequenceTimer -= G::s_frameTime;
    // Goes on when both the pause and the character's animation are over, whichever takes longer.
    if (S::s_sequenceTimer >= 1 || !M::hasEnded(c)) return;
    M::hide(c);
    // Step 0 is started here, with its time and its note, because showing() plays notes only for
    // the steps after it.
    S::s_sequenceTimer = stepTime();
    M::postSubState(slot, S::SHOWING);
    DebugPrintf("cGame.handleSequenceScreen: turn of %d, step 0 shows %d", int(S::s_sequenceLength), int(element(0)));
    playStepNotes(S::s_sequencePos);
}

void showing(int32_t slot) {
    S::s_sequenceTimer -= G::s_frameTime;
    if (S::s_sequenceTimer >= 1) return;
    // Tested when a step's time has run out. With a length of 3, positions 0 and 1 advance, and
    // position 2 ends the showing. The position goes back to 0 because the answers are counted
    // with it too.
    if (S::s_sequencePos >= S::s_sequenceLength - 1) {
        S::s_sequenceTimer = kPauseMs;
        S::s_sequencePos = 0;
        M::postSubState(slot, S::AFTER_SHOWING);
        return;
    }
    ++S::s_sequencePos;
    S::s_sequenceTimer = stepTime();
    // Restarts the highlight's animation so that the next step does not begin in the middle of it.
    once(S::s_sequenceHighlight, 0);
    DebugPrintf("cGame.handleSequenceScreen: turn of %d, step %d shows %d", int(S::s_sequenceLength),
                int(S::s_sequencePos), int(element(S::s_sequencePos)));
    playStepNotes(S::s_sequencePos);
}

// Mirrors beforeShowing(): the pause and the character's signal must both end before answers are
// taken.
void afterShowing(int32_t slot) {
    TNLibPlayer* c = M::s_minigameCharacter;
    if (sw(slot, Screen::step) == 0) {
        once(c, kYourTurn);
        ++sw(slot, Screen::step);
    }
    S::s_sequenceTimer -= G::s_frameTime;
    if (S::s_sequenceTimer >= 1 || !M::hasEnded(c)) return;
    M::hide(c);
    M::postSubState(slot, S::WAITING);
}

// ---- answers -------------------------------------------------------------------------------

// The figure's press animation has ended: what the answer showed.
void feedback() {
    TNLibPlayer* figure = M::s_minigameMainPlayer;
    TNLibPlayer* c = M::s_minigameCharacter;
    // Acts once per answer: each branch below either gives the figure an animation outside the
    // press range or, with the same effect, sends it back to idle.
    if (!pressing(figure) || !M::hasEnded(figure)) return;
    // Only shows the outcome and leaves position, length and lives alone; judgeRight() and
    // judgeWrong() change those later.
    if (element(S::s_sequencePos) == S::s_sequenceInput) {
        if (S::s_sequencePos != S::s_sequenceLength - 1) {
            // In the middle of a turn a right answer gets no cheer, just the return to idle.
            loop(figure, kIdle);
        } else if (S::s_sequenceLength < M::s_minigameTarget) {
            once(c, kCheer);
            loop(figure, kIdle);
        } else {
            once(c, kCheerTarget);
            once(figure, kFigureWon);
        }
    } else {
        // The life has not been taken yet at this point, so a count of 1 means that this answer
        // loses the game.
        if (S::s_sequenceLives == 1) once(figure, kFigureLost);
        else loop(figure, kIdle);
        once(c, kWrong);
        M::s_vibrateTime = kShakeMs;
    }
}

void win(int32_t slot) {
    const int32_t w = G::s_screenWidth, h = G::s_screenHeight;
    M::setWord(GS::MINIGAME_RESULT, M::PERFECT);
    M::raiseLevel(kLevelWord, S::LEVEL_CAP, true);
    M::endPlay(M::PERFECT, M::SUCCESS_ANIM, w / 2, h / 2, true);
    M::postSubState(slot, SubState::RESULTS);
}

// A right answer; false when the update ends here (turn complete).
bool judgeRight(int32_t slot) {
    M::addTally(kRightTally, 1);
    M::addTally(kRightTally2, 1);
    // Clearing the answer also puts out the button, since lit() compares it with the current step.
    S::s_sequenceInput = 0;
    ++S::s_sequencePos;
    // More steps remain in the turn. Returning true lets answering() register a further answer in
    // the same update.
    if (S::s_sequencePos < S::s_sequenceLength) {
        M::postSubState(slot, S::WAITING);
        return true;
    }
    // The turn is complete: the score counts whole turns, and the next sequence is one step
    // longer.
    ++M::s_minigameScore;
    ++S::s_sequenceLength;
    // A turn of the longest sequence ends the game won: no step is written past it.
    if ((S::s_sequenceLength > M::s_minigameTarget && M::word(kLevelWord) < S::EXTRA_LEVEL) ||
        S::s_sequenceLength > S::MAX_STEPS) {
        // With a target of 8, finishing the turn of 8 makes the length 9 and wins. In the extra
        // level the target does not end the game, and only the limit of MAX_STEPS does.
        win(slot);
        return false;
    }
    loop(M::s_minigameMainPlayer, kIdle);
    M::postSubState(slot, S::NEW_TURN);
    return false;
}

void judgeWrong(int32_t slot) {
    M::addTally(kWrongTally, 1);
    // The old count is kept for the test: with 2 lives left the turn is repeated, with 1 the game
    // ends.
    const int32_t lives = S::s_sequenceLives--;
    if (lives != 1) {
        loop(M::s_minigameMainPlayer, kIdle);
        // Setting the position to the length makes the next sequenceExtend() draw nothing, so the
        // same sequence is shown again.
        S::s_sequencePos = S::s_sequenceLength;
        M::postSubState(slot, S::NEW_TURN);
        return;
    }
    int32_t result = M::FAILED;
    // Only the extra level can end better than failed here, because its play runs on until a
    // mistake: 20 turns or more are perfect, 10 to 19 reached, fewer failed.
    if (M::word(kLevelWord) >= S::EXTRA_LEVEL) {
        if (M::s_minigameScore >= kPerfectTurns) result = M::PERFECT;
        else if (M::s_minigameScore >= kReachedTurns) result = M::REACHED;
    }
    M::endPlay(result, M::FAILURE_ANIM, G::s_screenWidth / 2, G::s_screenHeight / 2, result == M::PERFECT);
    M::postSubState(slot, SubState::RESULTS);
}

void registerAnswer(int32_t slot, int32_t d) {
    // Stored as a mask, like the steps: direction 3 becomes 8.
    S::s_sequenceInput = 1 << d;
    once(M::s_minigameMainPlayer, d + 1);
    once(S::s_sequenceHighlight, 0);
    playNote(d);
    // The verdict is already known here but only sets the waiting time; the sequence is judged
    // once that time is over.
    S::s_sequenceTimer = S::s_sequenceInput == element(S::s_sequencePos) ? kRightWaitMs : kWrongWaitMs;
    M::postSubState(slot, S::JUDGING);
}

void answering(int32_t msg, int32_t slot, int32_t subState) {
    // Read before the wait is tested, so an answer given while the timer still runs is dropped and
    // not kept for later.
    const int32_t d = answer();
    feedback();
    S::s_sequenceTimer -= G::s_frameTime;
    if (S::s_sequenceTimer > 0) return;
    // With no new answer, the last one is judged only after the figure's press and the character's
    // reaction have played out. A new answer skips this wait and has the previous one judged at
    // once.
    if (d == -1) {
        if (subState == S::WAITING) {
            S::s_sequenceInput = 0;
            loop(M::s_minigameMainPlayer, kIdle);
        } else {
            TNLibPlayer* figure = M::s_minigameMainPlayer;
            TNLibPlayer* c = M::s_minigameCharacter;
            if (pressing(figure) && !M::hasEnded(figure)) return;
            if (c != nullptr && c->anim != -1) {
                if (!M::hasEnded(c)) return;
                M::hide(c);
            }
        }
    }
    if (subState == S::JUDGING) {
        if (element(S::s_sequencePos) == S::s_sequenceInput) {
            // Judging comes before registering, so a new answer is compared with the advanced
            // position. When the turn is complete or the answer was wrong, the new answer is
            // discarded.
            if (!judgeRight(slot)) return;
        } else {
            judgeWrong(slot);
            return;
        }
    }
    if (d >= 0) registerAnswer(slot, d);
    G::setSoftKeys(M::PAUSE_ANIM, -1);
    G::checkCheatCodes(msg);
}

// ---- update ---------------------------------------------------------------------------------

void update(int32_t msg, int32_t slot) {
    if (M::followScreenAbove(msg, slot)) return;
    const int32_t sub = sw(slot, Screen::subState);
    if (M::pauseRequested(slot)) return;
    // Runs for the other sub-states as well, so a shake begun by a wrong answer continues when the
    // turn changes.
    if (M::s_vibrateTime > 0) {
        M::s_vibrateTime -= G::s_frameTime;
        G::vibrateIfEnabled(kVibrateMs);
    }
    sw(slot, Screen::repaint) = G::REPAINT_ALL;
    switch (sub) {
        case SubState::INTRO:
            if (G::isKeyReleased(Key::FIRE) || G::isTapReleased()) M::postSubState(slot, SubState::START);
            break;
        case SubState::START:
            M::showPauseKey();
            // A level of 0 goes through the tutorial; any other starts the first turn directly.
            M::updateStartAnimation(slot, G::s_screenWidth / 2, G::s_screenHeight / 2,
                                    M::s_minigameLevel != 0 ? S::NEW_TURN : SubState::TUTORIAL);
            break;
        case SubState::TUTORIAL:
            M::showPauseKey();
            // The step word guards the setup, so the timer is not started again with each update.
            if (sw(slot, Screen::step) == 0) {
                M::s_tutorialStep = 0;
                M::s_tutorialTimer = M::TUTORIAL_FIRST_MS;
                ++sw(slot, Screen::step);
            }
            if (M::s_tutorialStep == 0) {
                M::s_tutorialTimer -= G::s_frameTime;
                if (M::s_tutorialTimer <= 0) {
                    G::openMessageBox(S::TUTORIAL_TEXT, 0);
                    M::s_tutorialStep = 1;
                }
            } else {
                // On top again: the box has been closed.
                M::postSubState(slot, S::NEW_TURN);
            }
            break;
        case S::NEW_TURN:
            M::showPauseKey();
            newTurn(slot);
            break;
        case S::BEFORE_SHOWING:
            M::showPauseKey();
            beforeShowing(slot);
            break;
        case S::SHOWING:
            M::showPauseKey();
            showing(slot);
            break;
        case S::AFTER_SHOWING:
            M::showPauseKey();
            afterShowing(slot);
            break;
        case S::WAITING:
        case S::JUDGING:
            answering(msg, slot, sub);
            break;
        case SubState::RESULTS:
            G::s_softKeyLeft = G::SOFT_KEY_NONE;
            G::s_softKeyRight = G::SOFT_KEY_NONE;
            // The results page waits for the end delay, and the character is hidden in the update
            // where the delay ends, before the page takes over.
            if (M::s_minigameEndDelay > 0) {
                M::s_minigameEndDelay -= G::s_frameTime;
                if (M::s_minigameEndDelay >= 1) break;
                M::hide(M::s_minigameCharacter);
            }
            M::updateResultsPage(slot);
            break;
        default:
            break;
    }
    G::clearPointerRelease();
}

// ---- paint ---------------------------------------------------------------------------------

bool lit(int32_t sub, int32_t d) {
    const int32_t bit = 1 << d;
    // The timer runs down, so a step is dark at first: with 700 ms it lights once less than 500 ms
    // remain. The dark gap separates one step from the next.
    if (sub == S::SHOWING)
        return (element(S::s_sequencePos) & bit) != 0 && S::s_sequenceTimer < stepTime() - kLitDelayMs;
    // A pressed button lights only if it is the right one; a wrong answer matches no bit of the
    // step and stays dark.
    if (sub == S::WAITING || sub == S::JUDGING)
        return (S::s_sequenceInput & bit) != 0 && (element(S::s_sequencePos) & bit) != 0;
    return false;
}

void addZones() {
    // Without the button sprite the width and height are 0, and the zones are registered with no
    // area.
    ASprite* buttons = G::spriteAt(S::BUTTON_SLOT);
    const int32_t w = buttons != nullptr ? buttons->getFrameWidth(0) : 0;
    const int32_t h = buttons != nullptr ? buttons->getFrameHeight(0) : 0;
    ObjectArray* zones = G::s_touchZonesB;
    int32_t n = G::clearTouchZones(zones, G::s_zoneCountB);
    // The zone's top lies two thirds of the height above the button's centre, computed in halves:
    // for h = 90, 2 * (80 - 30) = 100, so it runs from 100 to 190 around the button at 160.
    n = G::addTouchZone(zones, n, kZoneKind, 320 - w / 2, 2 * (80 - h / 3), w, h, kZoneIds[2]);
    n = G::addTouchZone(zones, n, kZoneKind, 320 - w / 2, 2 * (200 - h / 3), w, h, kZoneIds[3]);
    n = G::addTouchZone(zones, n, kZoneKind, 200 - w / 2, 2 * (140 - h / 3), w, h, kZoneIds[0]);
    n = G::addTouchZone(zones, n, kZoneKind, 440 - w / 2, 2 * (140 - h / 3), w, h, kZoneIds[1]);
    G::s_zoneCountB = n;
    G::s_zonesDirtyB = false;
}

void paint(int32_t msg, int32_t slot) {
    int32_t& repaint = sw(slot, Screen::repaint);
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    if (repaint != G::REPAINT_ALL || g == nullptr) return;
    const int32_t sub = sw(slot, Screen::subState);
    if (ASprite* buttons = G::spriteAt(S::BUTTON_SLOT))
        buttons->paintFrame(g, S::BACKGROUND_FRAME, G::s_screenWidth / 2, G::s_screenHeight / 2, 0, 0, 0);
    ASprite* highlights = G::spriteAt(S::HIGHLIGHT_SLOT);
    for (int32_t d = 0; d < S::DIRECTIONS; ++d) {
        M::draw(button(d));
        TNLibPlayer* h = S::s_sequenceHighlight;
        if (lit(sub, d) && h != nullptr && highlights != nullptr) {
            // One highlight player serves all directions, so palette and position have to be set
            // right before each draw.
            highlights->setCurrentPalette(d);
            h->x = S::buttonX(d);
            h->y = S::buttonY(d);
            M::draw(h);
        }
        // The figure is drawn after the left, right and up buttons and before the down button,
        // which therefore lies in front of it.
        if (d == 2) M::draw(M::s_minigameMainPlayer);
    }
    if (G::s_zonesDirtyB && G::isInputFor(msg)) addZones();
    TNLibPlayer* c = M::s_minigameCharacter;
    // An animation of -1 means hidden. The page is told whether the character is showing, and the
    // character is drawn after it, so it appears on top.
    const bool characterShown = c != nullptr && c->anim != -1;
    M::paintPage(slot, !characterShown);
    if (sub != SubState::INTRO && characterShown) M::draw(c);
    M::paintSoftKeys(msg);
    repaint = 0;
}

void destroy() {
    M::destroy();
    // Static references are dropped after the shared cleanup; element() and button() then return 0
    // and null.
    S::s_sequence = nullptr;
    S::s_sequenceButtons = nullptr;
    S::s_sequenceHighlight = nullptr;
    // The notes' other channels (the framework stops channel 1).
    for (int32_t d = 1; d < S::DIRECTIONS; ++d) G::stopSound(d + 1);
}

}  // namespace

// A direction out of range gives 0 and does not read past the table.
int32_t SequenceGame::buttonX(int32_t d) { return d >= 0 && d < DIRECTIONS ? kButtonX[d] : 0; }
int32_t SequenceGame::buttonY(int32_t d) { return d >= 0 && d < DIRECTIONS ? kButtonY[d] : 0; }

void SequenceGame::sequenceExtend(int32_t n) {
    // Limits the length to the array's size, so a longer request cannot write past its end.
    n = std::min(n, MAX_STEPS);
    s_sequenceLength = n;
    IntArray* seq = s_sequence;
    // The length is already stored at this point; without a large enough array the steps simply
    // stay as they are.
    if (seq == nullptr || seq->m_length < n) return;
    java_util_Random* random = G::s_random;
    // Starts at the current position, so the steps before it are kept. The index advances at the
    // end of the body, after a step has been settled.
    for (int32_t i = std::max(s_sequencePos, 0); i < n;) {
        int32_t b = 0;
        if (random != nullptr) {
            for (int32_t tries = 0; tries < kDrawLimit && b == 0; ++tries) {
                const int32_t r = random->next(32);
                // The sign is removed in unsigned arithmetic, because negating the lowest int32_t
                // would overflow. A draw of -7 gives 7, and 7 % 4 = 3 selects the bit 8.
                const uint32_t magnitude = r < 0 ? 0u - uint32_t(r) : uint32_t(r);
                const int32_t candidate = 1 << int32_t(magnitude % DIRECTIONS);
                // Skips a direction the slot already holds. A candidate equal to the previous step
                // is written but not accepted, so drawing it again is turned away here until
                // another comes up.
                if (seq->data()[i] & candidate) continue;
                seq->data()[i] = candidate;
                // No step equals the one before it, so each step shown lights a different button.
                if (i > 0 && seq->data()[i] == seq->data()[i - 1]) continue;
                b = candidate;
            }
        }
        if (b == 0) {
            // No generator, or one that keeps repeating itself: the next direction round.
            static bool logged = false;
            if (!logged) DebugPrintf("cGame.sequenceExtend: the generator gives no new direction; one is chosen");
            logged = true;
            const int32_t before = i > 0 ? seq->data()[i - 1] : 0;
            // Takes the next bit round, 1, 2, 4, 8 and back to 1, which also differs from the step
            // before; the first position gets 1.
            b = before == 0 || before == 1 << (DIRECTIONS - 1) ? 1 : before << 1;
            seq->data()[i] = b;
        }
        ++i;
    }
}

// Sends each message to its handler by code, with the slot of the target screen; codes not listed
// are ignored.
void SequenceGame::handleSequenceScreen(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (G::messageWord(msg, G::Message::code)) {
        case MessageCode::CREATE: create(slot); break;
        case MessageCode::ACTIVATE: M::activate(slot); break;
        case MessageCode::UPDATE: update(msg, slot); break;
        case MessageCode::PAINT: paint(msg, slot); break;
        case MessageCode::DESTROY: destroy(); break;
        default: break;
    }
}
