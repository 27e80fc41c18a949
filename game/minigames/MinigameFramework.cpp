// The minigame framework: level bookkeeping, the results page's logic,
// leaving, and the life cycle's shared pieces (see Minigame.h).
#include <algorithm>
#include <cstdint>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/minigames/Minigame.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

// One minigame's run lives in static fields, so a second one cannot be open beside it. beginLevel
// sets level, target, time and empty tallies, and needs the parameter table in place by then.
// endPlay stores the result that raiseLevel, the pipe game's exit and the results page read later.
// The results page then copies the tally line by line into the shown tally, and leaveMinigame
// posts the next screen as a message. destroy drops the players and the table rows; the tallies
// stay until the next beginLevel.
MinigameStatics Minigame_statics;
TV_STATIC_RUN(ClassId::cGame, Minigame_statics, &MinigameStatics::s_minigameTally,
              &MinigameStatics::s_minigameTallyShown, &MinigameStatics::s_resultLineKinds,
              &MinigameStatics::s_resultLineTexts, &MinigameStatics::s_resultPlayer,
              &MinigameStatics::s_minigameCharacter, &MinigameStatics::s_minigameOverlay,
              &MinigameStatics::s_minigameMainPlayer, &MinigameStatics::s_flyingIconPlayer);

namespace {

using G = cGame;
using GS = cGame::GameState;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using Type = cGame::ScreenType;
using Key = cGame::GameKey;

constexpr int32_t kSequenceScene = 16;    // the sequence game's follow-up scene
constexpr int32_t kEffectsChannel = 1;
constexpr int32_t kStoredBits = 16;       // a played-level word holds 16 bits

// A missing table, an index outside it and an array of another class all read as 0, which callers
// take as "no such level". Short elements widen with their sign, so a bit field with bit 15 set
// comes back negative until it is masked.
int32_t tableValue(Array* table, int32_t n) {
    if (table == nullptr || n < 0 || n >= table->m_length) return 0;
    if (table->m_classId == ClassId::ShortArray) return static_cast<ShortArray*>(table)->data()[n];
    if (table->m_classId == ClassId::IntArray) return static_cast<IntArray*>(table)->data()[n];
    return 0;
}

// Checks the class of the outer array and of the row before casting. A nullptr row becomes the
// fallback in param, and a page without lines when resetMinigameTallies stores it.
IntArray* paramRow(int32_t row) {
    ObjectArray* params = G::s_minigameParams;
    if (params == nullptr || params->m_classId != ClassId::ObjectArray || row < 0 || row >= params->m_length)
        return nullptr;
    Object* r = params->data()[row];
    return r != nullptr && r->m_classId == ClassId::IntArray ? static_cast<IntArray*>(r) : nullptr;
}

// Every log line below appears once per run.
void logOnce(bool& logged, const char* format, int32_t a = 0) {
    // The flag belongs to the caller, so one message falling silent does not silence another.
    if (logged) return;
    logged = true;
    DebugPrintf(format, int(a));
}

}  // namespace

// ---- helpers -------------------------------------------------------------------------

int32_t Minigame::baseLevels(int32_t n) { return n >= 0 && n < COUNT ? tableValue(G::s_minigameBaseLevels, n) : 0; }
int32_t Minigame::extraLevels(int32_t n) { return n >= 0 && n < COUNT ? tableValue(G::s_minigameExtraLevels, n) : 0; }
// The level words lie side by side in the game state. chooseMinigameLevel and
// markMinigameLevelPlayed subtract MINIGAME_LEVEL to get the minigame's number back, so this
// layout must stay contiguous.
int32_t Minigame::levelWordOf(int32_t n) { return GS::MINIGAME_LEVEL + n; }

int32_t Minigame::word(int32_t i) { return G::gameStateWord(i); }

// A write before the state exists, or outside it, is dropped without a log line; callers cannot
// tell that it failed.
void Minigame::setWord(int32_t i, int32_t value) {
    IntArray* state = G::s_gameState;
    if (state != nullptr && i >= 0 && i < state->m_length) state->data()[i] = value;
}

void Minigame::postSubState(int32_t slot, int32_t subState) {
    G::postMessage(MessageCode::SET_SUBSTATE, slot, subState);
}

void Minigame::place(TNLibPlayer* p, int32_t x, int32_t y) {
    if (p == nullptr) return;
    p->x = x;
    p->y = y;
}

// The sum is formed in 64 bits, where two 32-bit values cannot overflow, and saturate then brings
// it back into range.
void Minigame::addMoney(int32_t amount) { setWord(GS::MONEY, G::saturate(int64_t(word(GS::MONEY)) + amount)); }

// A level past the end of its row gets the fallback, not the row's last entry.
int32_t Minigame::param(int32_t row, int32_t i, int32_t fallback) {
    IntArray* r = paramRow(row);
    return r != nullptr && i >= 0 && i < r->m_length ? r->data()[i] : fallback;
}

int32_t Minigame::startChoice() { return std::clamp(word(GS::START_CHOICE), 0, 2); }

int32_t Minigame::tally(int32_t w) {
    IntArray* t = s_minigameTally;
    return t != nullptr && w >= 0 && w < t->m_length ? t->data()[w] : 0;
}

// Changes the running count alone. The results page shows the other array, which catches up when
// countResultLine reaches the line.
void Minigame::addTally(int32_t w, int32_t amount) {
    IntArray* t = s_minigameTally;
    if (t != nullptr && w >= 0 && w < t->m_length) t->data()[w] += amount;
}

int32_t Minigame::tallyShown(int32_t w) {
    IntArray* t = s_minigameTallyShown;
    return t != nullptr && w >= 0 && w < t->m_length ? t->data()[w] : 0;
}

// Tells a waiting sub-state whether it may go on. A null or hidden player counts as over, so a
// missing animation cannot hold the game up.
bool Minigame::hasEnded(const TNLibPlayer* p) {
    if (p == nullptr || p->anim < 0) return true;
    // No bank, or a bank without the animation, never ends it: it counts as over.
    if (p->sprite == nullptr || p->getFrameCount() <= 0) return true;
    // With negative loops this stays false whatever ended says, so a wait on such a player would
    // not finish.
    return p->loops >= 0 && p->ended;
}

void Minigame::restart(TNLibPlayer* p, int32_t anim, int32_t count) {
    if (p == nullptr) return;
    // Has to come before setAnim: raised afterwards, it would make hasEnded report the fresh
    // animation as over at once.
    p->ended = true;
    p->setAnim(anim, count);
}

// A negative animation is what hasEnded takes as over, so waiting on a hidden player ends
// immediately.
void Minigame::hide(TNLibPlayer* p) {
    if (p != nullptr) p->setAnim(-1, 1);
}

void Minigame::draw(TNLibPlayer* p) {
    if (p != nullptr && p->sprite != nullptr) p->updateAndRender();
}

// The result may be null; place, restart, hide, draw and hasEnded all accept that, so callers can
// go on without the player.
TNLibPlayer* Minigame::newPlayer(int32_t slot, int32_t x, int32_t y) {
    TNLibPlayer* p = newObject<TNLibPlayer>(G::spriteAt(slot), x, y);
    if (p == nullptr) DebugPrintf("cGame: no room for a player of sprite slot %d", int(slot));
    return p;
}

String* Minigame::number(int32_t value) {
    StringBuffer* b = newObject<StringBuffer>(getStringConstant(G::STR_EMPTY));
    if (b == nullptr) return nullptr;
    b->append(value);
    return b->toString();
}

// ---- level bookkeeping -------------------------------------------------------------------

void Minigame::chooseMinigameLevel(int32_t levelWord) {
    // -1 asks for an extra level to be picked. Another value is a level already settled and is
    // kept, so a repeated call does not change the choice.
    if (word(levelWord) != -1) return;
    const int32_t n = levelWord - GS::MINIGAME_LEVEL;
    // The extra levels follow the base levels, from base up to base + extra - 1. The count is
    // capped because each needs its own bit in the played word.
    const int32_t base = baseLevels(n), extra = std::min(extraLevels(n), kStoredBits);
    if (extra <= 0) {
        DebugPrintf("cGame.chooseMinigameLevel: minigame %d has no extra level; level 0 is played", int(n));
        setWord(levelWord, 0);
        return;
    }
    // The mask undoes the sign extension of a stored word whose bit 15 is set.
    const int32_t played = tableValue(G::s_minigameExtraPlayed, n) & 0xFFFF;
    // Takes the lowest extra level not yet played. With base 5, extra 3 and played 0b011, bits 0
    // and 1 are taken, i stops at 2 and level 7 is stored.
    for (int32_t i = 0; i < extra; ++i) {
        if ((played & (1 << i)) == 0) {
            setWord(levelWord, base + i);
            return;
        }
    }
    // Reached when all the extra levels have been played; one of them is then repeated at random.
    setWord(levelWord, base + G::getRandom(0, extra));
}

void Minigame::markMinigameLevelPlayed(int32_t levelWord) {
    const int32_t n = levelWord - GS::MINIGAME_LEVEL;
    const int32_t level = word(levelWord);
    const int32_t base = baseLevels(n);
    const bool isBase = level < base;
    // Both words count bits from 0. With 5 base levels, level 3 is bit 3 of the base word and
    // level 7 is bit 2 of the extra word, the numbering chooseMinigameLevel reads.
    const int32_t bit = isBase ? level : level - base;
    // Tested before the save is touched, so a bad level leaves it alone. It also keeps the shift
    // below within the 16 bits of a word.
    if (n < 0 || n >= COUNT || level < 0 || level >= levelCount(n) || bit >= kStoredBits) {
        DebugPrintf("cGame.markMinigameLevelPlayed: level %d is not a level of minigame %d; nothing recorded",
                    int(level), int(n));
        return;
    }
    // The stored record, not the journey in memory, is what gets written back.
    const G::SaveRead read = G::readSave();
    const int32_t section = isBase ? G::SaveSection::AWARDS : G::SaveSection::AWARD_LEVELS;
    // Loading replaces the words in memory with the stored ones before the new bit goes in.
    // Without a loaded save, the words in memory are the starting point.
    if (read == G::SaveRead::LOADED) G::saveLoadSection(section, G::SaveSection::LOAD);
    ShortArray* bits = isBase ? G::s_minigameBasePlayed : G::s_minigameExtraPlayed;
    // The OR keeps earlier levels marked, and marking a level twice changes nothing. Bit 15 makes
    // the short negative, which the reader masks away.
    if (bits != nullptr && n < bits->m_length) bits->data()[n] = int16_t(bits->data()[n] | (1 << bit));
    // The order matters: the bit first, then STORE, then writeSave, or the save goes out without
    // the new level.
    G::saveLoadSection(section, G::SaveSection::STORE);
    G::writeSave();
}

// ---- results page ----------------------------------------------------------------------

void Minigame::resetMinigameTallies() {
    s_minigameTally = newIntArray(Tally::WORDS);
    s_minigameTallyShown = newIntArray(Tally::WORDS);
    // Both arrays start from the same bonus value, because the page paints a bonus line once
    // before it has been counted.
    for (IntArray* t : {s_minigameTally, s_minigameTallyShown}) {
        if (t == nullptr) continue;
        t->data()[Tally::BONUS_A] = Tally::BONUS_START;
        t->data()[Tally::BONUS_B] = Tally::BONUS_START;
    }
    // A run counts as failed until endPlay says otherwise, so raiseLevel does nothing for one that
    // was broken off.
    setWord(GS::MINIGAME_RESULT, FAILED);
    s_resultLine = 0;
    // -1 marks a page that has not begun; the first updateMinigameResults call sees it and plays
    // the opening sound.
    s_resultLineTime = -1;
    s_resultLineKinds = paramRow(Params::RESULT_KINDS);
    s_resultLineTexts = paramRow(Params::RESULT_TEXTS);
}

// Must run once per line: a bonus takes in its pending change, stored CHANGE_OFFSET words further
// on, and a second call would add that change again. The second parameter is ignored.
void Minigame::countResultLine(int32_t kind, int32_t) {
    IntArray* t = s_minigameTally;
    IntArray* shown = s_minigameTallyShown;
    if (t == nullptr || shown == nullptr || kind < 0 || kind >= GOAL_LINE) return;
    if (kind == Tally::BONUS_A || kind == Tally::BONUS_B) {
        // Added in 64 bits and then clamped, so a large penalty stops at 0 and a large gain at
        // BONUS_MAX.
        const int64_t v = int64_t(t->data()[kind]) + t->data()[kind + Tally::CHANGE_OFFSET];
        t->data()[kind] = int32_t(std::clamp<int64_t>(v, 0, Tally::BONUS_MAX));
    }
    shown->data()[kind] = t->data()[kind];
}

// Handles one line per call and returns 2 when the player dismisses the page, otherwise 0. With
// three lines, calls one to three count them and the fourth is the first that looks at the keys.
int32_t Minigame::updateMinigameResults() {
    if (s_resultLineTime == -1) {
        s_resultLineTime = 0;
        G::playSound(kEffectsChannel, RESULTS_SOUND, false);
    }
    IntArray* kinds = s_resultLineKinds;
    const int32_t lines = kinds != nullptr ? kinds->m_length : 0;
    if (s_resultLine < lines) {
        const int32_t k = kinds->data()[s_resultLine];
        // The goal line has no number to count, so it just uses up its turn.
        if (k < GOAL_LINE) countResultLine(k, -1);
        ++s_resultLine;
        // Set to 0 and not to -1, which would play the opening sound again.
        s_resultLineTime = 0;
        return 0;
    }
    return G::isKeyReleased(Key::FIRE) || G::s_pointerReleased ? 2 : 0;
}

// ---- leaving ------------------------------------------------------------------------------

int32_t Minigame::followUpScene(int32_t screenType) {
    if (screenType == Type::SEQUENCE) return kSequenceScene;
    if (screenType == Type::PIPES) {
        const int32_t result = std::clamp(word(GS::MINIGAME_RESULT), FAILED, PERFECT);
        // The exit scenes are stored best result first: PERFECT reads the word at PIPE_EXIT_SCENE
        // itself, and FAILED the one PERFECT - FAILED words further on.
        return word(GS::PIPE_EXIT_SCENE + PERFECT - result);
    }
    return 0;
}

// The slot is stored plus one so that 0 can mean "nobody is leaving" although slot 0 is valid:
// slot 0 is kept as 1.
bool Minigame::isLeaving(int32_t slot) { return s_leavingSlot != 0 && s_leavingSlot == slot + 1; }

void Minigame::leaveMinigame(int32_t slot) {
    // The next screen opens through a message, so the minigame may still be updated meanwhile. A
    // second call must not take more slots or post again.
    if (isLeaving(slot)) return;
    const int32_t type = G::screenWord(slot, Screen::type);
    if (G::screenWord(slot, Screen::arg) == G::MINIGAME_FROM_MENU) {
        const int32_t loading = G::allocScreen(Type::LOADING);
        const int32_t menu = G::allocScreen(Type::MINIGAME_MENU);
        // Both screens are needed. If either slot is lacking, both results are handed back and the
        // slot is not marked as leaving, so a later call can try again.
        if (loading < 0 || menu < 0) {
            DebugPrintf("cGame.leaveMinigame: no screen slot (loading %d, menu %d); the minigame stays",
                        int(loading), int(menu));
            G::freeScreen(loading);
            G::freeScreen(menu);
            return;
        }
        G::postMessage(MessageCode::OPEN, loading, menu);
        DebugPrintf("cGame.leaveMinigame: screen type %d goes back to the minigame menu", int(type));
    } else {
        // openLoadingToGame gives no result here; a write position that has not moved shows that
        // it posted nothing.
        const int32_t before = G::s_msgWrite;
        const int32_t scene = followUpScene(type);
        G::openLoadingToGame(scene);
        if (G::s_msgWrite == before) return;  // nothing opened (logged): the minigame stays
        DebugPrintf("cGame.leaveMinigame: screen type %d goes back to the journey, scene %d", int(type), int(scene));
    }
    // Set last, once a message is on its way. From here on followScreenAbove keeps the minigame
    // still.
    s_leavingSlot = slot + 1;
}

// ---- life cycle ----------------------------------------------------------------------------

void Minigame::newCharacter() { s_minigameCharacter = newPlayer(CHARACTER_SLOT, 0, 0); }

// A level word of -1 should have gone through chooseMinigameLevel by now; here it would just be
// clamped to level 0.
void Minigame::beginLevel(int32_t n, int32_t timeBonus) {
    DebugPrintf("cGame: minigame %d opens at level %d", int(n), int(word(levelWordOf(n))));
    s_minigameTally = nullptr;
    s_minigameTallyShown = nullptr;
    resetMinigameTallies();
    const int32_t levelWord = levelWordOf(n);
    const int32_t count = levelCount(n);
    const int32_t stored = word(levelWord);
    // The inner max keeps the upper bound from falling below the lower one, which std::clamp
    // requires, when there are no levels. With 7 levels, a stored 9 is played as 6; the stored
    // word itself is not corrected.
    s_minigameLevel = std::clamp(stored, 0, std::max(count - 1, 0));
    if (s_minigameLevel != stored)
        DebugPrintf("cGame: level %d of minigame %d does not exist; level %d is played", int(stored), int(n),
                    int(s_minigameLevel));
    s_minigameTarget = param(Params::TARGET, s_minigameLevel);
    s_minigameScore = 0;
    const int32_t time = param(Params::TIME, s_minigameLevel) + timeBonus;
    // Bit 1 asks the HUD for score and target, bit 2 for the clock. The clock bit looks at the
    // table alone: a table time of 0 with a bonus of 30 gives a 30-second limit but no clock
    // panel.
    s_minigameHudFlags = (s_minigameTarget > 0 ? 1 : 0) | (param(Params::TIME, s_minigameLevel) > 0 ? 2 : 0);
    s_minigameEndDelay = 0;
    if (time > 0) {
        // The table holds seconds and play counts milliseconds, so 60 becomes 60000.
        s_minigameTimeLeft = int64_t(time) * 1000;
        s_minigameTimeLimit = time * 1000;
        s_minigameTimed = true;
    } else {
        s_minigameTimeLeft = time;
        s_minigameTimeLimit = time;
        s_minigameTimed = false;
    }
    s_flyingIconTime = 0;
    s_vibrateTime = 0;
    // A mark left from a former minigame in the same slot would freeze this one in
    // followScreenAbove.
    s_leavingSlot = 0;
}

void Minigame::activate(int32_t slot) {
    G::s_softKeyLeft = G::SOFT_KEY_NONE;
    G::s_softKeyRight = G::SOFT_KEY_NONE;
    G::setSoftKeys(-1, -1);
    G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
}

// Returns true when the minigame must not advance this frame, either because it is leaving or
// because another screen has the input.
bool Minigame::followScreenAbove(int32_t msg, int32_t slot) {
    if (isLeaving(slot)) return true;
    if (G::isInputFor(msg)) return false;
    const int32_t above = G::screenWord(slot, Screen::child);
    // The screen above is drawn over this one, so its full repaint needs this one repainted
    // beneath it. The range test covers a slot without a child.
    if (above >= 0 && above < G::SCREEN_SLOTS && G::screenWord(above, Screen::repaint) == G::REPAINT_ALL)
        G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
    return true;
}

void Minigame::showPauseKey() {
    G::setPlayer(G::s_softKeyLeftIcon, G::SPRITE_UI, PAUSE_ANIM, 0, 0);
    G::s_softKeyLeft = G::SOFT_KEY_ICON;
    G::s_softKeyRight = G::SOFT_KEY_NONE;
}

// Reacts only while the left key shows the icon set by showPauseKey, so other uses of that key do
// not open the menu.
bool Minigame::pauseRequested(int32_t slot) {
    TNLibPlayer* icon = G::s_softKeyLeftIcon;
    if (G::s_softKeyLeft != G::SOFT_KEY_ICON || icon == nullptr || icon->anim != PAUSE_ANIM) return false;
    // The tap test comes first: it also lets the key be drawn this frame.
    if (!G::isSoftKeyTapped(1) && !G::isKeyReleased(Key::SOFT_LEFT)) return false;
    const int32_t pause = G::allocScreen(Type::PAUSE_MENU);
    if (pause < 0) {
        static bool logged = false;
        logOnce(logged, "cGame: no screen slot for the pause menu over minigame %d; play goes on", slot);
        return false;
    }
    G::postMessage(MessageCode::PUSH, pause, 0);
    // Uses up the tap, so that code running later does not take the same release for its own.
    G::clearPointerRelease();
    return true;
}

// Call it once per frame, with step at 0 on entry. The first call places and starts the character,
// later ones wait, and true comes back when the next sub-state is posted.
bool Minigame::updateStartAnimation(int32_t slot, int32_t x, int32_t y, int32_t next) {
    TNLibPlayer* c = s_minigameCharacter;
    int32_t& step = G::screenWord(slot, Screen::step);
    G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
    if (step == 0) {
        if (c != nullptr) {
            c->x = x;
            c->y = y;
            restart(c, START_ANIM, 1);
        }
        ++step;
        return false;
    }
    // Without a character this is true at once, so the second call already moves on.
    if (!hasEnded(c)) return false;
    hide(c);
    postSubState(slot, next);
    return true;
}

// result is what gets stored, while success picks nothing but the music; the caller has to keep
// the two in agreement.
void Minigame::endPlay(int32_t result, int32_t endAnim, int32_t x, int32_t y, bool success) {
    DebugPrintf("cGame: the minigame of mode %d ends with result %d", int(s_minigameMode), int(result));
    setWord(GS::MINIGAME_RESULT, result);
    s_minigameEndDelay = END_DELAY_MS;
    if (TNLibPlayer* c = s_minigameCharacter) {
        c->x = x;
        c->y = y;
        restart(c, endAnim, 1);
    }
    G::playSound(G::SOUND_CHANNEL_MUSIC, success ? SUCCESS_MUSIC : FAILURE_MUSIC, false);
}

void Minigame::raiseLevel(int32_t levelWord, int32_t cap, bool fromWord) {
    // Reads the result word, so it must come after endPlay. Failed runs, games from the menu and
    // words already at the cap leave the level alone.
    if (word(GS::MINIGAME_RESULT) == FAILED || G::s_minigameFromMenu || word(levelWord) >= cap) return;
    // With a word of 3 and level 1 being played, fromWord stores 4 and otherwise 2 is stored.
    setWord(levelWord, (fromWord ? word(levelWord) : s_minigameLevel) + 1);
}

void Minigame::countSecondsUsed() {
    IntArray* t = s_minigameTally;
    if (t == nullptr) return;
    // Each side is cut to whole seconds first, so the figure agrees with the clock on screen: a
    // limit of 60000 with 12500 left gives 60 - 12 = 48, where dividing the difference would give
    // 47.
    t->data()[Tally::SECONDS_USED] = int32_t(s_minigameTimeLimit / 1000 - s_minigameTimeLeft / 1000);
}

bool Minigame::updateResultsPage(int32_t slot) {
    G::s_softKeyLeft = G::SOFT_KEY_NONE;
    G::s_softKeyRight = G::SOFT_KEY_NONE;
    if (updateMinigameResults() != 2) return false;
    // Cleared before leaving, so the release that closes this page does not also act on the next
    // screen. If leaving fails, the page stays and a new press tries again.
    G::clearPointerRelease();
    leaveMinigame(slot);
    return true;
}

void Minigame::destroy() {
    G::stopSound(G::SOUND_CHANNEL_MUSIC);
    G::stopSound(kEffectsChannel);
    s_minigameCharacter = nullptr;
    s_minigameOverlay = nullptr;
    s_minigameMainPlayer = nullptr;
    s_flyingIconPlayer = nullptr;
    s_resultPlayer = nullptr;
    s_flyingIconTime = 0;
    // The two result line fields point at rows of this table, so they are dropped together with
    // it.
    G::s_minigameParams = nullptr;
    s_resultLineKinds = nullptr;
    s_resultLineTexts = nullptr;
    s_leavingSlot = 0;
}

void Minigame::applyTimeOfDay() {
    static bool logged = false;
    if (G::s_applyTimeOfDayHook != nullptr) G::s_applyTimeOfDayHook();
    else logOnce(logged, "cGame.applyTimeOfDay: not set by the game; the time of day stays as it is");
}

// 0 stands for no tint, and paintTimeOfDayTint then draws nothing.
int32_t Minigame::overlayColor() { return G::s_overlayColorHook != nullptr ? G::s_overlayColorHook() : 0; }
