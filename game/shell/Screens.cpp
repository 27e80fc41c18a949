// The screen framework and the message ring.
//
// Every screen is a slot of s_screens driven by the messages of s_msgRing, a
// circular queue of RING_SIZE entries from s_msgRead up to s_msgWrite. Row
// SENT_MSG of the ring is outside the queue: sendMessage handles its message
// there, so a handler that posts while it handles a sent message still reads
// its own code, target and parameter. The framework's own steps read the
// target and parameter into locals before they post anything.
#include <cstdint>

#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/Exceptions.h"

namespace {

using MessageCode = cGame::MessageCode;
using Message = cGame::Message;
using Screen = cGame::Screen;

// The screen handlers by type; the shell's own are there from the start.
struct HandlerTable {
    // A type left null here, GAME for one, gets no slot from allocScreen until setScreenHandler
    // installs its handler.
    cGame::ScreenHandler byType[cGame::ScreenType::COUNT] = {};
    HandlerTable() {
        using Type = cGame::ScreenType;
        byType[Type::EXIT] = &cGame::handleExitScreen;
        byType[Type::SPLASH] = &cGame::handleSplashScreen;
        byType[Type::FIGURE_CHOICE] = &cGame::handleFigureChoiceScreen;
        byType[Type::MESSAGE_BOX] = &cGame::handleMessageBoxScreen;
        byType[Type::MESSAGE_MENU] = &cGame::handleMessageMenuScreen;
        byType[Type::MAIN_MENU] = &cGame::handleMainMenuScreen;
        byType[Type::NEW_GAME] = &cGame::handleNewGameScreen;
        byType[Type::OPTIONS] = &cGame::handleOptionsScreen;
        byType[Type::PAUSE_MENU] = &cGame::handlePauseMenuScreen;
        byType[Type::LOADING] = &cGame::handleLoadingScreen;
        byType[Type::ONLINE_PROMPT] = &cGame::handleOnlinePromptScreen;
        byType[Type::SOUND_PROMPT] = &cGame::handleSoundPromptScreen;
        byType[Type::MINIGAME_MENU] = &cGame::handleMinigameMenuScreen;
        byType[Type::PAGED_TEXT] = &cGame::handlePagedTextScreen;
    }
};
HandlerTable g_handlerTable;
// Bound to the table's own array, so the lookups index it directly; it must stay below
// g_handlerTable, whose constructor fills that array first.
cGame::ScreenHandler (&g_handlers)[cGame::ScreenType::COUNT] = g_handlerTable.byType;

// Types whose refused allocation has been logged in this run (bit 0: a type
// outside the table).
uint64_t g_refusedTypesLogged = 0;

// What screenWord and messageWord hand out for a bad index. It is zeroed each time, so a value
// written through one bad reference is not read back through the next.
int32_t g_scratchWord = 0;

bool isSlot(int32_t slot) { return slot >= 0 && slot < cGame::SCREEN_SLOTS; }
// A range test: it relies on the screen codes being numbered without a gap from UPDATE to
// SET_SUBSTATE.
bool isScreenCode(int32_t code) { return code >= MessageCode::UPDATE && code <= MessageCode::SET_SUBSTATE; }
int32_t next(int32_t index) { return (index + 1) % cGame::RING_SIZE; }
// RING_SIZE is added before the remainder, so that index 0 gives RING_SIZE - 1 and not a negative
// number.
int32_t previous(int32_t index) { return (index + cGame::RING_SIZE - 1) % cGame::RING_SIZE; }

IntArray* row(ObjectArray* table, int32_t index) {
    if (table == nullptr || index < 0 || index >= table->m_length) return nullptr;
    return static_cast<IntArray*>(table->data()[index]);
}

// The bound is the table's own length, not RING_SIZE, so the row of a sent message is reachable
// through the same call as the queue's rows.
int32_t* entry(int32_t index) {
    IntArray* r = row(cGame::s_msgRing, index);
    return r != nullptr && r->m_length >= 4 ? r->data() : nullptr;
}

// Answers null for -1 as well, so callers may pass an empty s_topScreen or a root's parent without
// testing it first.
int32_t* screen(int32_t slot) {
    IntArray* r = isSlot(slot) ? row(cGame::s_screens, slot) : nullptr;
    return r != nullptr && r->m_length >= cGame::SCREEN_WORDS ? r->data() : nullptr;
}

// The -1 for a missing slot reads as "no screen" when the word is a link, and as a type without a
// handler when it is the type.
int32_t screenField(int32_t slot, int32_t word) {
    const int32_t* s = screen(slot);
    return s != nullptr ? s[word] : -1;
}

void setScreenField(int32_t slot, int32_t word, int32_t value) {
    if (int32_t* s = screen(slot)) s[word] = value;
}

bool exceptionPending() { return getPendingException() != nullptr; }

// "Cancel the first pending X of s": from the read index, at most one entry.
void cancelFirst(int32_t mask, int32_t slot) { cGame::markMessageHandled(mask, slot, cGame::s_msgRead); }

// The open screens from the top down (at most one per slot, so a broken
// chain cannot loop). Answers the count.
int32_t stackTopDown(int32_t (&out)[cGame::SCREEN_SLOTS]) {
    // out[0] is the top screen and out[n - 1] the root. The chain is read before any queued
    // message changes it, so it shows the screens as they stand now.
    int32_t n = 0;
    for (int32_t s = cGame::s_topScreen; isSlot(s) && n < cGame::SCREEN_SLOTS; s = screenField(s, Screen::parent)) {
        out[n++] = s;
    }
    return n;
}

// Replaces the whole stack by n. Nothing is torn down here, only queued: with 3 on top of 1, the
// ring gets DEACTIVATE 3, DESTROY 3, DEACTIVATE 1, DESTROY 1 and then the messages of n. Each
// DESTROY hands the top to the parent, so s_topScreen is -1 when CREATE runs and n becomes a root.
void openScreen(int32_t n, int32_t p) {
    if (p != -1) setScreenField(n, Screen::arg, p);
    int32_t stack[cGame::SCREEN_SLOTS];
    const int32_t count = stackTopDown(stack);
    for (int32_t k = 0; k < count; ++k) {
        const int32_t s = stack[k];
        cancelFirst(cGame::MessageMask::UPDATE_OF, s);
        cancelFirst(cGame::MessageMask::PAINT_OF, s);
        cancelFirst(cGame::MessageMask::END_FRAME_OF, s);
        cGame::postMessage(MessageCode::DEACTIVATE, s, 0);
        cGame::postMessage(MessageCode::DESTROY, s, 0);
    }
    // This is the first frame of n. Handling UPDATE and PAINT posts them again behind this
    // END_FRAME, where they form the next frame, so the screen keeps itself running from here on.
    for (int32_t code : {MessageCode::CREATE, MessageCode::ACTIVATE, MessageCode::UPDATE, MessageCode::PAINT,
                         MessageCode::END_FRAME}) {
        cGame::postMessage(code, n, 0);
    }
    cGame::resetTouchZones();
}

// Puts n over the open screens, which go on being updated and painted below it. With 5 on top of 2
// and 7 pushed, the order is DEACTIVATE 5, CREATE 7, ACTIVATE 7, UPDATE 7, 5, 2, PAINT 2, 5, 7,
// END_FRAME 7.
void pushScreen(int32_t n) {
    if (cGame::s_topScreen != -1) cGame::postMessage(MessageCode::DEACTIVATE, cGame::s_topScreen, 0);
    cGame::postMessage(MessageCode::CREATE, n, 0);
    cGame::postMessage(MessageCode::ACTIVATE, n, 0);
    cGame::postMessage(MessageCode::UPDATE, n, 0);
    int32_t stack[cGame::SCREEN_SLOTS];
    const int32_t count = stackTopDown(stack);
    for (int32_t k = 0; k < count; ++k) {
        // The waiting message is cancelled before a new one is posted. Without this the screen
        // would have two UPDATE messages in the ring, each posting itself again, and would run
        // twice per frame.
        cancelFirst(cGame::MessageMask::UPDATE_OF, stack[k]);
        cGame::postMessage(MessageCode::UPDATE, stack[k], 0);
    }
    // From the root up, so that higher screens paint over lower ones. The old END_FRAME goes too,
    // or the frame would end before n is painted.
    for (int32_t k = count - 1; k >= 0; --k) {
        cancelFirst(cGame::MessageMask::PAINT_OF, stack[k]);
        cancelFirst(cGame::MessageMask::END_FRAME_OF, stack[k]);
        cGame::postMessage(MessageCode::PAINT, stack[k], 0);
    }
    cGame::postMessage(MessageCode::PAINT, n, 0);
    cGame::postMessage(MessageCode::END_FRAME, n, 0);
    cGame::resetTouchZones();
}

void closeScreen(int32_t t) {
    // The parent is read now; by the time the queued DESTROY has been handled, the slot's words
    // are zero.
    const int32_t q = screenField(t, Screen::parent);
    cancelFirst(cGame::MessageMask::UPDATE_OF, t);
    cancelFirst(cGame::MessageMask::PAINT_OF, t);
    cancelFirst(cGame::MessageMask::END_FRAME_OF, t);
    cGame::postMessage(MessageCode::DEACTIVATE, t, 0);
    cGame::postMessage(MessageCode::DESTROY, t, 0);
    // A root has no parent to re-activate.
    if (isSlot(q)) {
        // The parent gets no UPDATE or PAINT here, because a screen below the top keeps posting
        // its own. Once DESTROY has made it the top screen, its next PAINT posts the END_FRAME.
        cGame::postMessage(MessageCode::ACTIVATE, q, 0);
        cancelFirst(cGame::MessageMask::END_FRAME_OF, q);
    }
    cGame::resetTouchZones();
}

// Takes effect at once, without a queued message; the step count starts over with each substate,
// even when the same one is set again.
void setSubState(int32_t t, int32_t p) {
    setScreenField(t, Screen::subState, p);
    setScreenField(t, Screen::step, 0);
    cGame::resetTouchZones();
}

}  // namespace

// ---- handlers ---------------------------------------------------------------------

void cGame::setScreenHandler(int32_t type, ScreenHandler handler) {
    // Type 0 is refused as well, since 0 in a slot's type word marks the slot as free. A null
    // handler is accepted and makes allocScreen refuse the type again.
    if (type < 1 || type >= ScreenType::COUNT) {
        DebugPrintf("cGame.setScreenHandler: screen type %d does not exist", int(type));
        return;
    }
    g_handlers[type] = handler;
}

cGame::ScreenHandler cGame::screenHandler(int32_t type) {
    return type >= 0 && type < ScreenType::COUNT ? g_handlers[type] : nullptr;
}

// ---- tables ---------------------------------------------------------------------

void cGame::initScreens() {
    const int32_t screens[] = {SCREEN_SLOTS, SCREEN_WORDS};
    // New arrays hold zeros, so each slot starts with type 0, which allocScreen takes as free.
    s_screens = static_cast<ObjectArray*>(newMultiArray("[[I", 2, screens));
    s_topScreen = -1;
    const int32_t zones[] = {ZONE_COUNT, ZONE_WORDS};
    s_touchZonesA = static_cast<ObjectArray*>(newMultiArray("[[I", 2, zones));
    s_touchZonesB = static_cast<ObjectArray*>(newMultiArray("[[I", 2, zones));
    for (int32_t i = 0; i < ZONE_COUNT; ++i) {
        if (IntArray* z = row(s_touchZonesA, i)) z->data()[TouchZone::link] = -1;
    }
    s_zoneCountA = 0;
    s_zoneCountB = 0;
    g_refusedTypesLogged = 0;
}

void cGame::createMessageRing() {
    // The queue's rows and the sent message's row.
    const int32_t lengths[] = {RING_SIZE + 1, 4};
    s_msgRing = static_cast<ObjectArray*>(newMultiArray("[[I", 2, lengths));
    // Equal indices mean an empty ring. postMessage therefore leaves one row unused, as a
    // completely full ring would look the same.
    s_msgRead = 0;
    s_msgWrite = 0;
    s_msgCursor = 0;
}

// The reference points into the slot's row. Do not keep it across a call that may allocate;
// sendMessage looks its row up again after the handler for the same reason.
int32_t& cGame::screenWord(int32_t slot, int32_t word) {
    int32_t* s = screen(slot);
    if (s != nullptr && word >= 0 && word < SCREEN_WORDS) return s[word];
    DebugPrintf("cGame.screenWord: no word %d of screen slot %d", int(word), int(slot));
    g_scratchWord = 0;
    return g_scratchWord;
}

int32_t& cGame::messageWord(int32_t index, int32_t word) {
    int32_t* e = entry(index);
    if (e != nullptr && word >= 0 && word < 4) return e[word];
    DebugPrintf("cGame.messageWord: no word %d of ring entry %d", int(word), int(index));
    g_scratchWord = 0;
    return g_scratchWord;
}

// Screens below the top still receive UPDATE, so a handler needs this test to leave keys and
// touches to the top screen.
bool cGame::isInputFor(int32_t msg) {
    const int32_t* e = entry(msg);
    return e != nullptr && isSlot(s_topScreen) && e[Message::target] == s_topScreen;
}

// ---- slots ---------------------------------------------------------------------

int32_t cGame::allocScreen(int32_t type) {
    if (screenHandler(type) == nullptr) {
        // Type 5 uses bit 5 (value 32); types outside the table share bit 0, which no valid type
        // needs. The shift holds only while COUNT is at most 64.
        const uint64_t bit = type > 0 && type < ScreenType::COUNT ? uint64_t(1) << type : 1;
        // Logged once per type, because a caller may try again on each update, as the splash
        // screen does.
        if ((g_refusedTypesLogged & bit) == 0) {
            g_refusedTypesLogged |= bit;
            DebugPrintf("cGame.allocScreen: screen type %d has no handler; no slot given", int(type));
        }
        return -1;
    }
    for (int32_t slot = 0; slot < SCREEN_SLOTS; ++slot) {
        int32_t* s = screen(slot);
        if (s != nullptr && s[Screen::type] == 0) {
            // Writing the type reserves the slot before any CREATE. The caller then has to post
            // OPEN or PUSH for it or call freeScreen, else it stays taken.
            s[Screen::type] = type;
            return slot;
        }
    }
    return -1;
}

void cGame::freeScreen(int32_t slot) {
    if (int32_t* s = screen(slot)) {
        // Clearing the type word is what frees the slot; clearing the rest keeps old links and
        // arguments from the next owner. Slot -1 is accepted and does nothing.
        for (int32_t w = 0; w < SCREEN_WORDS; ++w) s[w] = 0;
    }
}

// ---- the ring ---------------------------------------------------------------------

void cGame::postMessage(int32_t code, int32_t target, int32_t param) {
    if (code < MessageCode::UPDATE || code > MessageCode::IGNORED) {
        // No pass would ever take it: it would stay in the ring for good.
        DebugPrintf("cGame.postMessage: unknown message %d refused", int(code));
        return;
    }
    if (isScreenCode(code) && !isSlot(target)) {
        DebugPrintf("cGame.postMessage: message %d for screen slot %d refused", int(code), int(target));
        return;
    }
    int32_t* e = entry(s_msgWrite);
    // The ring holds at most RING_SIZE - 1 messages. A message dropped here is not logged, and the
    // caller gets no sign of it.
    if (e == nullptr || next(s_msgWrite) == s_msgRead) return;  // full: dropped
    e[Message::code] = code;
    e[Message::target] = target;
    e[Message::param] = param;
    e[Message::status] = Message::PENDING;
    s_msgWrite = next(s_msgWrite);
}

// Runs the handler before it returns, ahead of everything queued. OPEN, PUSH and CLOSE still only
// queue their steps, so after sending one of them the stack has not changed yet.
void cGame::sendMessage(int32_t code, int32_t target, int32_t param) {
    if (isScreenCode(code) && !isSlot(target)) {
        DebugPrintf("cGame.sendMessage: message %d for screen slot %d refused", int(code), int(target));
        return;
    }
    int32_t* e = entry(SENT_MSG);
    if (e == nullptr) return;
    // A handler may itself send. The outer message's words are kept here and put back afterwards,
    // so the outer handler can go on reading its row.
    const int32_t outer[4] = {e[0], e[1], e[2], e[3]};
    e[Message::code] = code;
    e[Message::target] = target;
    e[Message::param] = param;
    e[Message::status] = Message::TAKEN;
    processMessage(SENT_MSG);
    // The handler may have allocated: find the row again.
    if ((e = entry(SENT_MSG)) != nullptr) {
        for (int32_t w = 0; w < 4; ++w) e[w] = outer[w];
    }
}

// The mask bits are alternatives: one that fits is enough. SCREEN, OBJECT and IGNORED disregard
// the slot, while the three _OF bits also need the target to be that slot.
bool cGame::matchMessage(int32_t index, int32_t mask, int32_t slot) {
    const int32_t* e = entry(index);
    if (e == nullptr) return false;
    const int32_t code = e[Message::code];
    const bool mine = e[Message::target] == slot;
    return ((mask & MessageMask::SCREEN) != 0 && isScreenCode(code)) ||
           ((mask & MessageMask::OBJECT) != 0 && code == MessageCode::OBJECT) ||
           ((mask & MessageMask::IGNORED) != 0 && code == MessageCode::IGNORED) ||
           ((mask & MessageMask::UPDATE_OF) != 0 && code == MessageCode::UPDATE && mine) ||
           ((mask & MessageMask::PAINT_OF) != 0 && code == MessageCode::PAINT && mine) ||
           ((mask & MessageMask::END_FRAME_OF) != 0 && code == MessageCode::END_FRAME && mine);
}

// Searches from start to the write index, then wraps to the oldest entry. With read 2, write 5 and
// start 4, it looks at 4, 2, 3 and so on, for RING_SIZE steps at most. A start of -1 with a mask
// begins at the read index.
int32_t cGame::findPendingMessage(int32_t mask, int32_t slot, int32_t start) {
    if (s_msgRing == nullptr || s_msgRead == s_msgWrite) return -1;
    int32_t pos;
    if (start == -1) {
        if (mask != 0) s_msgCursor = s_msgRead;
        pos = s_msgCursor;
    } else {
        // Brings any other start into range: RING_SIZE, which runMessagePass passes after the last
        // row, becomes 0.
        pos = ((start % RING_SIZE) + RING_SIZE) % RING_SIZE;
    }
    for (int32_t examined = 0; examined < RING_SIZE; ++examined) {
        if (pos == s_msgWrite) pos = s_msgRead;
        s_msgCursor = next(pos);
        const int32_t* e = entry(pos);
        if (e != nullptr && e[Message::status] == Message::PENDING && matchMessage(pos, mask, slot)) return pos;
        pos = next(pos);
    }
    return -1;
}

int32_t cGame::markMessageHandled(int32_t mask, int32_t slot, int32_t start) {
    const int32_t i = findPendingMessage(mask, slot, start);
    // Only the status changes; the entry keeps its place in the ring until purgeMessages removes
    // it.
    if (i != -1) messageWord(i, Message::status) = Message::TAKEN;
    return i;
}

// Closes the gap by moving the older entries up one place. Newer entries and s_msgWrite stay put,
// but an index held for an older entry now names a different message.
void cGame::removeMessage(int32_t index) {
    if (s_msgRing == nullptr) return;
    // Only a live entry: from the read index up to the write index.
    const int32_t offset = ((index - s_msgRead) % RING_SIZE + RING_SIZE) % RING_SIZE;
    const int32_t live = ((s_msgWrite - s_msgRead) % RING_SIZE + RING_SIZE) % RING_SIZE;
    if (index < 0 || index >= RING_SIZE || offset >= live) {
        DebugPrintf("cGame.removeMessage: entry %d is not in the ring", int(index));
        return;
    }
    // Runs backwards, so each entry is copied before it is overwritten. Removing 4 with read 2
    // copies 3 to 4 and 2 to 3, clears 2 and moves the read index to 3.
    for (int32_t k = index; k != s_msgRead; k = previous(k)) {
        int32_t* to = entry(k);
        const int32_t* from = entry(previous(k));
        if (to != nullptr && from != nullptr) {
            for (int32_t w = 0; w < 4; ++w) to[w] = from[w];
        }
    }
    // The vacated entry is cleared, so a search that starts before the read
    // index cannot find a stale copy of a message that moved up.
    if (int32_t* vacated = entry(s_msgRead)) {
        for (int32_t w = 0; w < 4; ++w) vacated[w] = 0;
    }
    s_msgRead = next(s_msgRead);
}

// Must not run inside a queued message's handler: that message is already TAKEN, so its row would
// be refilled or cleared while the handler still reads it by index.
void cGame::purgeMessages() {
    if (s_msgRing == nullptr) return;
    for (int32_t pos = s_msgRead; pos != s_msgWrite; pos = next(pos)) {
        // The older entries move up behind a removal: the walk goes on after it.
        const int32_t* e = entry(pos);
        if (e != nullptr && e[Message::status] == Message::TAKEN) removeMessage(pos);
    }
}

// ---- processing -------------------------------------------------------------------

void cGame::processMessage(int32_t index) {
    const int32_t* e = entry(index);
    if (e == nullptr) return;
    const int32_t code = e[Message::code];
    // Other codes, IGNORED among them, fall through both tests and are used up without effect.
    if (isScreenCode(code)) {
        dispatchMessage(index);
    } else if (code == MessageCode::OBJECT) {
        if (s_objectMessageHook != nullptr) s_objectMessageHook(e[Message::target], e[Message::param]);
    }
}

void cGame::callScreenHandler(int32_t index) {
    const int32_t* e = entry(index);
    if (e == nullptr) return;
    // The handler gets the ring index, not the message, and reads code and target through
    // messageWord. A slot without a type or handler is passed over.
    if (ScreenHandler handler = screenHandler(screenField(e[Message::target], Screen::type))) handler(index);
}

void cGame::dispatchMessage(int32_t index) {
    const int32_t* e = entry(index);
    if (e == nullptr) return;
    const int32_t code = e[Message::code];
    const int32_t t = e[Message::target];
    const int32_t p = e[Message::param];
    if (screen(t) == nullptr) return;  // no slot: taken without effect
    switch (code) {
        case MessageCode::UPDATE:
            setScreenField(t, Screen::word11, 0);
            callScreenHandler(index);
            if (exceptionPending()) return;
            // Posted even if the handler has just closed the screen; the DESTROY that follows
            // cancels it.
            postMessage(MessageCode::UPDATE, t, 0);
            // The clock must exceed 1500, and only the top screen resets it. The flag is set after
            // the handler ran, so the next PAINT finds it.
            if (s_repaintClock > 1500 && t == s_topScreen) {
                setScreenField(t, Screen::repaint, REPAINT_ALL);
                s_repaintClock = 0;
            }
            break;
        case MessageCode::PAINT:
            callScreenHandler(index);
            if (exceptionPending()) return;
            postMessage(MessageCode::PAINT, t, 0);
            // Only the top screen ends the frame. Lower screens paint earlier and post just their
            // own PAINT, which leaves one END_FRAME behind all of them.
            if (t == s_topScreen) postMessage(MessageCode::END_FRAME, t, 0);
            break;
        case MessageCode::CREATE:
            // The old top must be stored as parent before s_topScreen changes. The handler comes
            // last, so it already sees itself as the top screen.
            setScreenField(t, Screen::parent, s_topScreen);
            setScreenField(s_topScreen, Screen::child, t);
            setScreenField(t, Screen::child, -1);
            setScreenField(t, Screen::word4, 0);
            s_topScreen = t;
            callScreenHandler(index);
            break;
        case MessageCode::DESTROY: {
            const int32_t q = screenField(t, Screen::parent);
            setScreenField(q, Screen::child, -1);
            // The parent is the top screen before the handler runs, so whatever the handler opens
            // or asks about the top refers to the parent.
            s_topScreen = isSlot(q) ? q : -1;
            callScreenHandler(index);
            // A failed handler still gives its slot back; its exception stays
            // pending for the frame to report.
            cancelFirst(MessageMask::UPDATE_OF, t);
            // closeScreen cancelled these already, but an UPDATE or PAINT in progress at that time
            // was posted again afterwards. Left in the ring, it would reach the slot's next owner.
            cancelFirst(MessageMask::PAINT_OF, t);
            cancelFirst(MessageMask::END_FRAME_OF, t);
            freeScreen(t);
            break;
        }
        case MessageCode::ACTIVATE:
        case MessageCode::DEACTIVATE:
            callScreenHandler(index);
            break;
        case MessageCode::OPEN:
            openScreen(t, p);
            break;
        case MessageCode::PUSH:
            pushScreen(t);
            break;
        case MessageCode::CLOSE:
            closeScreen(t);
            break;
        case MessageCode::SET_SUBSTATE:
            setSubState(t, p);
            break;
        default:  // END_FRAME
            break;
    }
}

void cGame::runMessagePass() {
    if (s_msgRing == nullptr) return;
    // A pass that keeps finding messages without an end of frame (a lost
    // END_FRAME under a screen that re-posts) ends after a full ring's worth.
    for (int32_t processed = 0; processed < RING_SIZE; ++processed) {
        // Goes on after the last message handled, also across frames, so messages run in the order
        // they were posted.
        const int32_t i = findPendingMessage(MessageMask::SCREEN | MessageMask::OBJECT | MessageMask::IGNORED, 0,
                                             s_currentMsg + 1);
        if (i == -1) return;
        // Marked before the handler runs, so that no search or cancel made by the handler finds
        // this message again.
        messageWord(i, Message::status) = Message::TAKEN;
        s_currentMsg = i;
        const int32_t code = messageWord(i, Message::code);
        processMessage(i);
        // Whatever is still pending stays in the ring for the next pass.
        if (exceptionPending() || code == MessageCode::END_FRAME) return;
    }
    DebugPrintf("cGame.runMessagePass: %d messages without an end of frame; the pass ends", int(RING_SIZE));
}

// ---- openers ----------------------------------------------------------------------

void cGame::openLoadingToGame(int32_t param) {
    const int32_t loading = allocScreen(ScreenType::LOADING);
    const int32_t game = allocScreen(ScreenType::GAME);
    if (loading == -1 || game == -1) {
        // Half an opening would leave a reserved slot nobody frees.
        DebugPrintf("cGame.openLoadingToGame: no screen slot (loading %d, game %d); nothing opened", int(loading),
                    int(game));
        freeScreen(loading);
        freeScreen(game);
        return;
    }
    setScreenField(loading, Screen::widget, param);
    // The game slot travels as the parameter and openScreen stores it in the loading screen's arg
    // word. Here it is only reserved and gets no message of its own.
    postMessage(MessageCode::OPEN, loading, game);
}

void cGame::openMessageBox(int32_t textId, int32_t style) {
    const int32_t slot = allocScreen(ScreenType::MESSAGE_BOX);
    if (slot != -1) {
        // One style word serves all message boxes, so a second box changes it for an open one too.
        s_messageBoxStyle = style;
        setScreenField(slot, Screen::widget, textId);
    }
    // For slot -1 postMessage refuses and logs the PUSH, and nothing opens.
    postMessage(MessageCode::PUSH, slot, 0);
}

void cGame::openMessageMenu(int32_t textId, int32_t listId) {
    // Recorded before a slot is sought, so the question already has its answer if the menu cannot
    // open.
    recordNoAnswer(listId);
    const int32_t slot = allocScreen(ScreenType::MESSAGE_MENU);
    if (slot == -1) {
        DebugPrintf("cGame.openMessageMenu: no screen slot for question %d; answered no", int(textId));
        return;
    }
    postMessage(MessageCode::PUSH, slot, 0);
    // Writing after the post is in time, since PUSH is only queued, and the later CREATE leaves
    // both widget words alone.
    setScreenField(slot, Screen::widget, textId);
    setScreenField(slot, Screen::widget2, listId);
    resetTouchZones();
}

void cGame::setScriptFlag(int32_t bit, bool set) {
    if (bit < 0 || bit >= 32) return;
    // The unsigned 1u lets bit 31 be shifted without signed overflow; bit 5 gives the mask 32.
    if (set) s_scriptFlags |= int32_t(1u << bit);
    else s_scriptFlags &= ~int32_t(1u << bit);
}
