// The screen, conversation, cinematic and HUD opcodes: screens pushed over
// the game screen or opened in its place, the conversation's parameters,
// cinematics, the sky and the weather, the screen flash, sounds and
// vibration, the HUD panels and the animation players scripts place.
#include "engine/TNLibPlayer.h"
#include "game/journey/Cinematics.h"
#include "game/journey/Conversation.h"
#include "game/shell/Panels.h"
#include "game/journey/ScriptOpsStatics.h"
#include "game/journey/Sky.h"
#include "game/journey/TravelPaint.h"
#include "game/journey/cObject.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"

namespace {

using SM = ScriptMachine;
using Step = ScriptMachine::Step;
using GS = cGame::GameState;
using ST = cGame::ScreenType;
using MC = cGame::MessageCode;
using Screen = cGame::Screen;

constexpr int32_t kWeathers = 3;     // clear, streaks, flakes
constexpr int32_t kFixedAnim = 78;   // of the HUD players 9 to 15
constexpr int32_t kLowerAnim = 79;   // of the HUD players 16 and 17
constexpr int32_t kRouteMapPage = 0; // the journal's page and map mode of OPEN_JOURNAL
constexpr int32_t kPickMode = 1;

// The handlers below take their operands from this alias, a[0] being the first, and leave their
// own pointer parameter unnamed. Anything that changes the operands while a handler runs therefore
// changes what it reads next.
const int32_t* const a = ScriptMachine_statics.s_operands;

// The shift is done on an unsigned 1, so bit 31 is reached without signed overflow. The bit number
// must be 0 to 31.
int32_t flagBit(int32_t bit) { return int32_t(1u << bit); }
void raiseFlags(int32_t mask) { Cinematics::s_scriptFlags |= mask; }
void clearFlags(int32_t mask) { Cinematics::s_scriptFlags &= ~mask; }

// Meant to be returned directly: a handler that checks its operands first and leaves through here
// has changed nothing yet.
Step fault(const char* why) {
    SM::s_fault = why;
    return Step::FAULT;
}

int32_t word(int32_t w) { return cGame::gameStateWord(w); }
// False means nothing was written, either because there is no game state or because the index is
// out of range. setPace and setMainMode turn that into a fault, while the counters further down
// ignore it.
bool setWord(int32_t w, int32_t v) {
    IntArray* state = cGame::s_gameState;
    if (state == nullptr || w < 0 || w >= state->m_length) return false;
    state->data()[w] = v;
    return true;
}

void slide(int32_t panel, int32_t target, int32_t ms = Panels::SLIDE_MS) { Panels::slidePanel(panel, target, ms); }

// An open that did not happen: logged once per screen type, and the flags a
// script waits on after that screen raised so the journey goes on.
void passRefused(const char* op, int32_t type, int32_t flags) {
    // Types 1 to 63 have a bit each, so type 5 uses the value 32. Type 0, negative types and types
    // from 64 up share bit 0, which also keeps the shift within 64 bits.
    const uint64_t bit = type > 0 && type < 64 ? uint64_t(1) << type : 1;
    if ((ScriptOps::s_refusedLogged & bit) == 0) {
        ScriptOps::s_refusedLogged |= bit;
        DebugPrintf("cGame.%s: screen type %d cannot open (%s); the script goes on", op, int(type),
                    cGame::screenHandler(type) == nullptr ? "no handler" : "no free screen slot or ring room");
    }
    // Raised on every refusal, also when the log line was skipped. A script that waits on these
    // flags would otherwise stop for good at the second refusal.
    raiseFlags(flags);
}

// Posts the message; false when the ring took nothing (full).
bool post(int32_t code, int32_t slot, int32_t param) {
    // The ring's write index is the evidence used: if it has not moved after the call, the message
    // was not taken.
    const int32_t before = cGame::s_msgWrite;
    cGame::postMessage(code, slot, param);
    return cGame::s_msgWrite != before;
}

// A slot of the type, or -1 (then refused as above).
int32_t takeSlot(const char* op, int32_t type, int32_t passFlags) {
    const int32_t slot = cGame::allocScreen(type);
    if (slot < 0) passRefused(op, type, passFlags);
    return slot;
}

// Pushes a new screen of the type over the top screen, widget word set to
// value when word is not -1. A screen that cannot open raises SCREEN_CLOSED.
void pushScreen(const char* op, int32_t type, int32_t widgetWord = -1, int32_t value = 0) {
    // Takes a slot, fills in its widget word, then posts the message. The word has to be set
    // before the post, so that whoever handles PUSH finds the slot complete.
    const int32_t closed = flagBit(ScriptFlag::SCREEN_CLOSED);
    const int32_t slot = takeSlot(op, type, closed);
    if (slot < 0) return;
    if (widgetWord != -1) cGame::screenWord(slot, widgetWord) = value;
    // The slot already belongs to this call, so a full ring must give it back before the refusal
    // is reported. Without that each failed push would use up one slot.
    if (!post(MC::PUSH, slot, 0)) {
        cGame::freeScreen(slot);
        passRefused(op, type, closed);
    }
}

// The types whose open clears CINEMATIC_ENDED and GAME_LOADED: the minigames.
bool clearsLoadFlags(int32_t type) { return type == ST::HUNTING || (type >= ST::SEQUENCE && type <= ST::TILE_MAP); }

// Null when the table is missing, the index is outside it, the entry is empty or the object is of
// another class. The class id is compared before the cast because the table holds plain Objects.
// One log line serves all indices together.
TNLibPlayer* hudPlayer(int32_t p) {
    static bool logged = false;
    ObjectArray* players = cGame::s_hudPlayers;
    Object* o = players != nullptr && p >= 0 && p < players->m_length ? players->data()[p] : nullptr;
    if (o != nullptr && o->m_classId == ClassId::TNLibPlayer) return static_cast<TNLibPlayer*>(o);
    if (!logged) DebugPrintf("cGame.setPlayer: HUD player %d does not exist; scripts place nothing there", int(p));
    logged = true;
    return nullptr;
}

// The player in the state of a new bare player (no sprite, no animation, ended).
void resetHudPlayer(int32_t p) {
    // Replaces the object in the table instead of clearing its fields, so a pointer fetched
    // earlier through hudPlayer still refers to the old player. If no new object can be made, the
    // old one stays in place.
    if (hudPlayer(p) == nullptr) return;
    if (TNLibPlayer* fresh = newObject<TNLibPlayer>()) cGame::s_hudPlayers->data()[p] = fresh;
}

// A player that does not exist is skipped, so the opcodes that call this carry on with their
// remaining steps.
void placeHudPlayer(int32_t p, int32_t anim, int32_t x, int32_t y) {
    if (TNLibPlayer* player = hudPlayer(p)) cGame::setPlayer(player, Sky::INTERFACE_SLOT, anim, x, y);
}

// Keeps the low 16 bits and reads them as signed: 65535 becomes -1, while 9340 stays 9340.
int32_t signedText(int32_t v) { return int16_t(v); }

}  // namespace

// Success is read from s_cinematic, which must equal n after the call. Any other value is treated
// as a refusal and raises the flag the script would wait for.
void ScriptOps::startCinematicOrPass(int32_t n) {
    Cinematics::startCinematic(n);
    if (cGame::s_cinematic == n) return;
    DebugPrintf("cGame.startCinematic: cinematic %d is not one of the location's; the script goes on", int(n));
    raiseFlags(flagBit(ScriptFlag::CINEMATIC_ENDED));
}

// ---- the party's pace and the HUD's mode --------------------------------------------

Step ScriptOps::setPace(int32_t*) {
    // A missing game state ends the context here, before a party member or the sound flags are
    // touched.
    if (!setWord(GS::PACE, a[0])) return fault("no game state");
    for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next)
        if (e->kind == cObject::Kind::PARTY) cObject::updatePartyAnim(e);
    // The tempo request is raised in scene 0 alone; in other scenes the pace changes without it.
    if (word(GS::SCENE) == 0) cGame::s_soundFlags |= cGame::SOUND_FLAG_PACE_TEMPO;
    return Step::NEXT;
}

// Any non-zero mode brings panels 0 and 1 to offset 0. Mode 0 sends them out in opposite
// directions, panel 0 to -170 and panel 1 to 170.
Step ScriptOps::setMainMode(int32_t*) {
    if (!setWord(GS::MAIN_MODE, a[0])) return fault("no game state");
    slide(0, a[0] != 0 ? 0 : -HIDDEN);
    slide(1, a[0] != 0 ? 0 : HIDDEN);
    return Step::NEXT;
}

// ---- cinematics, sky and weather ------------------------------------------------------

Step ScriptOps::startCinematic(int32_t*) {
    startCinematicOrPass(a[0]);
    return Step::NEXT;
}

Step ScriptOps::applyTimeOfDay(int32_t*) {
    Sky::applyTimeOfDay();
    return Step::NEXT;
}

Step ScriptOps::setWeather(int32_t*) {
    if (a[0] < 0 || a[0] >= kWeathers) return fault("no such weather");
    // Scene 0 just notes the weather as pending. In other scenes it takes effect at once, and the
    // order matters: applyTimeOfDay picks its sky row from the WEATHER word that setWeather has
    // just written.
    if (word(GS::SCENE) != 0) {
        Sky::setWeather(a[0]);
        Sky::applyTimeOfDay();
    } else {
        Sky::s_pendingWeather = a[0];
    }
    return Step::NEXT;
}

// A flash started while another is running replaces its value and starts the full time again.
Step ScriptOps::flash(int32_t*) {
    Cinematics::s_flashValue = a[0];
    Cinematics::s_flashTime = Cinematics::FLASH_MS;
    return Step::NEXT;
}

// ---- messages and conversations -----------------------------------------------------

Step ScriptOps::showMessage(int32_t*) {
    // The flag is cleared before the box is opened, so that the closing of an earlier screen is
    // not taken for this one. A refused or passed-over box raises it again below.
    const int32_t closed = flagBit(ScriptFlag::SCREEN_CLOSED);
    clearFlags(closed);
    // Operand -1 means the text number is in the MESSAGE_TEXT word, which goes through the 16-bit
    // sign cut. A number given directly is used as it is.
    const int32_t text = a[0] == -1 ? signedText(word(GS::MESSAGE_TEXT)) : a[0];
    // After a continued journey this text is passed over once: the mark is dropped and
    // SCREEN_CLOSED raised as if the player had closed the box. The next request for the same text
    // opens it normally.
    if (text == CONTINUED_TEXT && s_continuedGame) {
        s_continuedGame = false;
        raiseFlags(closed);
        return Step::NEXT;
    }
    const int32_t before = cGame::s_msgWrite;
    cGame::openMessageBox(text, a[1]);
    if (cGame::s_msgWrite == before) passRefused("SHOW_MESSAGE", ST::MESSAGE_BOX, closed);
    return Step::NEXT;
}

// Starts a conversation's parameters afresh, so it has to run before setConversationExtra and
// disableChoice: it puts both keys back to -1 and enables choices 0 to 15 again, undoing whatever
// those two had set.
Step ScriptOps::setupConversation(int32_t*) {
    IntArray* conversation = cGame::s_conversation;
    if (conversation == nullptr || conversation->m_length < 4) return fault("no conversation parameters");
    clearFlags(flagBit(ScriptFlag::SCREEN_CLOSED));
    Conversation::clearConversation();
    int32_t* p = conversation->data();
    // The first two operands change places: a[0], the mode, goes to word 1 and a[1] to word 0. In
    // TEXT mode a[1] of -1 takes the text number from MESSAGE_TEXT instead.
    p[1] = a[0];
    p[0] = a[0] == Conversation::Mode::TEXT && a[1] == -1 ? signedText(word(GS::MESSAGE_TEXT)) : a[1];
    p[2] = a[2];
    p[3] = a[3];
    Conversation::s_conversationLeftKey = -1;
    Conversation::s_conversationRightKey = -1;
    Conversation::s_choiceMask = 0xFFFF;
    // The chance panel comes in for a CHOICE conversation whose third operand is not -1. In other
    // cases this opcode leaves the panel where it is.
    if (a[0] == Conversation::Mode::CHOICE && a[2] != -1) slide(Conversation::CHANCE_PANEL, 0);
    return Step::NEXT;
}

// a[0] selects the entry and the operands from a[1] on fill its CHOICE_WORDS words in order, so
// every word of the entry is overwritten.
Step ScriptOps::setChoice(int32_t*) {
    int32_t* entry = Conversation::choice(a[0]);
    if (entry == nullptr) return fault("no such choice entry");
    for (int32_t v = 0; v < Conversation::CHOICE_WORDS; ++v) entry[v] = a[v + 1];
    return Step::NEXT;
}

Step ScriptOps::disableChoice(int32_t*) {
    // The limit of 32 keeps the shift in flagBit valid. Disabling choice 3 of a fresh mask turns
    // 0xFFFF into 0xFFF7.
    if (a[0] < 0 || a[0] >= 32) return fault("no such choice entry");
    Conversation::s_choiceMask &= ~flagBit(a[0]);
    return Step::NEXT;
}

Step ScriptOps::setConversationExtra(int32_t*) {
    Conversation::s_conversationLeftKey = a[0];
    Conversation::s_conversationRightKey = a[1];
    return Step::NEXT;
}

// Arranges the panels for the conversation set up before, then pushes its screen. The mode and the
// first choice entry decide the layout, so setupConversation and setChoice have to come first.
Step ScriptOps::openConversation(int32_t*) {
    const IntArray* conversation = cGame::s_conversation;
    const int32_t* first = Conversation::choice(0);
    // True when the mode is CHOICE and entry 0 has a description. Panel 0 then gives way to the
    // description panel; otherwise the two go the other way round.
    const bool answers = conversation != nullptr && conversation->m_length > 1 &&
                         conversation->data()[1] == Conversation::Mode::CHOICE && first != nullptr &&
                         first[Conversation::CHOICE_DESCRIPTION] != -1;
    slide(0, answers ? -HIDDEN : 0);
    slide(Conversation::DESCRIPTION_PANEL, answers ? 0 : -HIDDEN, Panels::SHORT_SLIDE_MS);
    slide(1, HIDDEN);
    slide(Conversation::DIALOGUE_PANEL, 0);
    // Has to come before the push, since a refused push raises this flag. Cleared afterwards, a
    // script waiting on it would never go on.
    clearFlags(flagBit(ScriptFlag::SCREEN_CLOSED));
    pushScreen("OPEN_CONVERSATION", ST::CONVERSATION);
    return Step::NEXT;
}

// ---- screens ----------------------------------------------------------------------

Step ScriptOps::openScreen(int32_t*) {
    // a[1] is the type to open, and a non-zero a[0] puts the loading screen in front of it. Such
    // an open needs two slots and one message, and all of them are given back when any part fails.
    const int32_t type = a[1];
    const bool minigame = clearsLoadFlags(type);
    const int32_t loadFlags = flagBit(ScriptFlag::CINEMATIC_ENDED) | flagBit(ScriptFlag::GAME_LOADED);
    // Cleared before the first slot is asked for, because a refusal raises the same flags to let
    // the script pass.
    if (minigame) clearFlags(loadFlags);
    // A refused open passes as a finished screen: the minigame's flags, else GAME_LOADED.
    const int32_t passFlags = minigame ? loadFlags : flagBit(ScriptFlag::GAME_LOADED);
    int32_t loading = -1;
    if (a[0] != 0 && (loading = takeSlot("OPEN_SCREEN", ST::LOADING, passFlags)) < 0) return Step::NEXT;
    const int32_t slot = takeSlot("OPEN_SCREEN", type, passFlags);
    bool opened = false;
    // With a loading screen, the message names the loading slot and carries the target slot as its
    // parameter. A direct open names the target itself and carries -1.
    if (slot >= 0) opened = a[0] != 0 ? post(MC::OPEN, loading, slot) : post(MC::OPEN, slot, -1);
    if (!opened) {
        // Either index may be negative here: loading stays -1 for a direct open, and slot is
        // negative when none was free. In that second case takeSlot has already logged and raised
        // the flags, hence the test before passRefused.
        cGame::freeScreen(loading);
        cGame::freeScreen(slot);
        if (slot >= 0) passRefused("OPEN_SCREEN", type, passFlags);
        return Step::NEXT;
    }
    // Counted after the message was accepted, so a refused hunt does not count. The sum is formed
    // in 64 bits and saturated, so the largest value cannot wrap round to a negative one.
    if (type == ST::HUNTING) setWord(GS::HUNT_COUNT, cGame::saturate(int64_t(word(GS::HUNT_COUNT)) + 1));
    return Step::NEXT;
}

Step ScriptOps::enterScene(int32_t*) {
    const int32_t before = cGame::s_msgWrite;
    cGame::openLoadingToGame(a[0]);
    if (cGame::s_msgWrite == before) passRefused("ENTER_SCENE", ST::GAME, flagBit(ScriptFlag::GAME_LOADED));
    return Step::NEXT;
}

Step ScriptOps::openCatalogue(int32_t*) {
    pushScreen("OPEN_CATALOGUE", ST::ITEM_CATALOGUE);
    return Step::NEXT;
}

// The journal on its route map, the player picking a place of list a0.
Step ScriptOps::openJournal(int32_t*) {
    // The page and the mode are handed over before the push. The hook is optional, and without it
    // the journal is still pushed with its list number.
    if (cGame::s_setJournalPageHook != nullptr) cGame::s_setJournalPageHook(kRouteMapPage, kPickMode);
    pushScreen("OPEN_JOURNAL", ST::JOURNAL, Screen::widget2, a[0]);
    return Step::NEXT;
}

Step ScriptOps::openChoiceScreen(int32_t*) {
    pushScreen("OPEN_CHOICE_SCREEN", ST::FIGURE_CHOICE);
    return Step::NEXT;
}

Step ScriptOps::openSummary(int32_t*) {
    pushScreen("OPEN_SUMMARY", ST::STATUS_SUMMARY, Screen::widget, a[0]);
    return Step::NEXT;
}

Step ScriptOps::openCinematicShow(int32_t*) {
    pushScreen("OPEN_CINEMATIC_SHOW", ST::CINEMATIC_SHOW);
    return Step::NEXT;
}

// ---- sound and vibration -------------------------------------------------------------

Step ScriptOps::playSound(int32_t*) {
    cGame::playSound(a[0], a[1], a[2] != 0);
    return Step::NEXT;
}

Step ScriptOps::vibrate(int32_t*) {
    cGame::vibrateIfEnabled(a[0]);
    return Step::NEXT;
}

// ---- the HUD -------------------------------------------------------------------------

Step ScriptOps::setHudPlayers(int32_t*) {
    // Place and panel of the players 9 to 17.
    struct Place {
        int32_t x, y, panel;
    };
    // Built anew on each call, so the first row follows the current layout values. Row k belongs
    // to player 9 + k: row 5 is player 14 on the chance panel, row 8 is player 17 on panel 1.
    const Place places[FIXED_PLAYERS] = {
        {UIINGAME::s_statusPlayerX, TravelPaint::s_statusOffsetY + 120, 0},
        {100, 44, 0}, {475, 44, 0}, {450, 92, 0}, {120, 92, 0},
        {0, 0, Conversation::CHANCE_PANEL}, {0, 0, 7}, {0, 0, 1}, {0, 0, 1},
    };
    for (int32_t k = 0; k < FIXED_PLAYERS; ++k) {
        const int32_t p = FIRST_FIXED_PLAYER + k;
        // Operand -1 empties the player and leaves its panel where it is. Any other value places
        // the player and slides the panel in; the value itself is not used further.
        if (a[k] == -1) {
            resetHudPlayer(p);
            continue;
        }
        placeHudPlayer(p, p >= 16 ? kLowerAnim : kFixedAnim, places[k].x, places[k].y);
        slide(places[k].panel, 0);
    }
    clearFlags(flagBit(ScriptFlag::KEY_RELEASED) | flagBit(ScriptFlag::HALT));
    return Step::NEXT;
}

// Players other than 39 and 40 are ignored without a fault, but the two flags are cleared all the
// same.
Step ScriptOps::setHudPlayer(int32_t*) {
    if (a[0] == FREE_PLAYER_A || a[0] == FREE_PLAYER_B) placeHudPlayer(a[0], a[1], a[2], a[3]);
    clearFlags(flagBit(ScriptFlag::KEY_RELEASED) | flagBit(ScriptFlag::HALT));
    return Step::NEXT;
}

Step ScriptOps::resetHudPlayers(int32_t*) {
    resetHudPlayer(FREE_PLAYER_A);
    resetHudPlayer(FREE_PLAYER_B);
    return Step::NEXT;
}

Step ScriptOps::setPanel(int32_t*) {
    IntArray* panel = Panels::panel(a[0]);
    if (panel == nullptr) return fault("no such HUD panel");
    // The field must lie within the agreed panel size and also within the real array, which may be
    // shorter.
    if (a[1] < 0 || a[1] >= Panels::PANEL_WORDS || a[1] >= panel->m_length) return fault("no such panel field");
    panel->data()[a[1]] = a[2];
    return Step::NEXT;
}

Step ScriptOps::showStatusChanges(int32_t*) {
    slide(0, 0);
    ObjectArray* snapshot = cGame::s_statusSnapshot;
    const ShortArray* lengths = cGame::s_phaseLengths;
    // The third phase length is how long a change stays marked; without a table that long it is 0.
    const int32_t duration = lengths != nullptr && lengths->m_length > 2 ? lengths->data()[2] : 0;
    for (int32_t r = 0; snapshot != nullptr && r < snapshot->m_length && r < cGame::SNAPSHOT_ROWS; ++r) {
        // Snapshot row r describes game state word r + 2. If row 0 holds 40 and word 2 is now 35,
        // word 2 is marked as changed. The snapshot itself is just read, so a second call compares
        // with the same old values.
        const int32_t w = r + 2;
        // The shown stock is brought up to date before the comparison below; otherwise a change in
        // STOCK would not be noticed in this row.
        if (w == GS::STOCK_SHOWN) setWord(GS::STOCK_SHOWN, word(GS::STOCK));
        const IntArray* row = static_cast<const IntArray*>(snapshot->data()[r]);
        if (row != nullptr && row->m_length > 0 && word(w) != row->data()[0]) Panels::markStatChange(w, duration);
    }
    return Step::NEXT;
}
