// The promotion module's life cycle: initialisation, a visit's states, keys,
// commands and pen input, the worker that opens links, the visited flag.
#include "game/online/PomarqModule.h"

#include <algorithm>
#include <cstdint>

#include "game/online/PromotionFormat.h"
#include "game/shell/Pomarq.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Lcdui.h"
#include "platform/shell/MIDlet.h"
#include "platform/storage/RecordStore.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/Monitor.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/System.h"

// Drives a visit to the promotion as a state machine that moves on a step with each handleAction
// call. enter resets the visit and starts a worker thread; handleAction then loads stage by stage,
// browses, waits while a link is opened and, on leaving, drops the pages and returns true. A
// chosen link goes from browse through handOver into s_pendingLink, where run picks it up, and
// openPendingLink answers through s_linkResult. s_linkLock guards that hand-over and s_running
// tells the worker when to end. initialize has to come before enter, since it sets the screen
// sizes and calls loadResource.
PomarqModuleStatics PomarqModule_statics;
// The members listed are the pointers among the statics; numbers, flags and the two atomics are
// left out. A pointer member added to the struct belongs in this list too.
TV_STATIC_RUN(ClassId::Pomarq, PomarqModule_statics, &PomarqModuleStatics::s_chunkOffsets,
              &PomarqModuleStatics::s_texts, &PomarqModuleStatics::s_glyphs, &PomarqModuleStatics::s_fontImages,
              &PomarqModuleStatics::s_sharedImages, &PomarqModuleStatics::s_itemImages,
              &PomarqModuleStatics::s_listIcons, &PomarqModuleStatics::s_languageImage,
              &PomarqModuleStatics::s_baseLinkImage, &PomarqModuleStatics::s_languages,
              &PomarqModuleStatics::s_listNames, &PomarqModuleStatics::s_label, &PomarqModuleStatics::s_dataKind,
              &PomarqModuleStatics::s_itemLinks, &PomarqModuleStatics::s_itemEnabled,
              &PomarqModuleStatics::s_itemKind, &PomarqModuleStatics::s_listLinks,
              &PomarqModuleStatics::s_listNameIndex, &PomarqModuleStatics::s_listTextIds,
              &PomarqModuleStatics::s_listLength, &PomarqModuleStatics::s_linkTemplate,
              &PomarqModuleStatics::s_baseLink, &PomarqModuleStatics::s_notice, &PomarqModuleStatics::s_pendingLink,
              &PomarqModuleStatics::s_openingLink, &PomarqModuleStatics::s_linkLock, &PomarqModuleStatics::s_worker,
              &PomarqModuleStatics::s_midlet, &PomarqModuleStatics::s_display, &PomarqModuleStatics::s_owner,
              &PomarqModuleStatics::s_listener, &PomarqModuleStatics::s_okCommand,
              &PomarqModuleStatics::s_backCommand, &PomarqModuleStatics::s_loadingLabel,
              &PomarqModuleStatics::s_lineWidths, &PomarqModuleStatics::s_lineBreaks,
              &PomarqModuleStatics::s_selectBox);

namespace {

using P = PomarqModule;
using State = PomarqModule::State;
using Action = PomarqModule::Action;
using LinkResult = PomarqModule::LinkResult;
using Command = javax_microedition_lcdui_Command;
using RecordStore = javax_microedition_rms_RecordStore;

constexpr int32_t kEmpty = 14;
constexpr int32_t kDisabling = 58;
constexpr int32_t kVisitedStore = 95;
// Upper bound of one wait in run: a notification that goes astray delays the worker by this long
// at worst, as it then checks its condition again.
constexpr int64_t kPollMs = 1000;
constexpr int64_t kAfterRequestMs = 200;
constexpr int32_t kSelectText = 9;          // text slots b + 9 and, for entries, b + 10
constexpr int32_t kEntrySelectText = 10;
constexpr int32_t kSelectBoxColour = 0xCF0900;
constexpr int32_t kSoftKeyMargin = 2;
// Shared-image numbers index s_sharedWidth and s_sharedHeight directly. Those arrays have 14
// entries, so 13 is the highest number that fits.
constexpr int32_t kSoftKeyFrame = 12;
constexpr int32_t kSoftKeyPressed = 13;
constexpr int32_t kLeftArrow = 5;
constexpr int32_t kRightArrow = 7;

}  // namespace

// Availability starts out false, so until it is set handleAction returns true at once and
// wasVisited does not look for the store. The null s_midlet is what lets the first initialize call
// go past its guard.
void PomarqModule::clinit() {
    P::s_state = State::LOADING;
    P::s_enabledCount = -1;
    P::s_linkCounter = 0;
    P::s_baseLink = getStringConstant(kEmpty);
    P::s_notice = getStringConstant(kEmpty);
    P::s_badgeShown = true;
    P::s_leftMargin = kSoftKeyMargin;
    P::s_rightMargin = kSoftKeyMargin;
    P::s_selectBoxColour = kSelectBoxColour;
    P::s_stateBeforePause = -1;
    P::s_running = false;
    P::s_linkResult = LinkResult::NONE;
    P::s_midlet = nullptr;
    Pomarq::s_pointerAction = false;
    Pomarq::s_pointerHover = 0;
    Pomarq::s_isAvailable = false;
}

namespace {

void PomarqModule_clinit() { PomarqModule::clinit(); }
TV_CLASS_INITIALISER(ClassId::Pomarq, PomarqModule_clinit);

// Clears a pending java_lang_Exception and reports that there was one. A Throwable of another kind
// stays pending and the answer is false, so callers do not swallow errors by accident.
bool exceptionCaught() {
    java_lang_Throwable* e = getPendingException();
    if (e == nullptr || !instanceOf(e, ClassId::java_lang_Exception)) return false;
    clearPendingException();
    return true;
}

// A null array and an index out of range both give null, which lets callers pass a page or row
// number without checking it first.
String* stringAt(ObjectArray* a, int32_t n) {
    return a != nullptr && n >= 0 && n < a->m_length ? static_cast<String*>(a->data()[n]) : nullptr;
}

// The link of the shown page: the highlighted row's on a list page.
String* pageLink() {
    // On a list page the link depends on two indices, the category of the page and the highlighted
    // row. The row counts the packed valid links, not the names of the list.
    if (Pomarq::s_listLayout) {
        auto* links = P::s_listLinks != nullptr && P::s_listCategory >= 0 && P::s_listCategory < P::s_listLinks->m_length
                          ? static_cast<ObjectArray*>(P::s_listLinks->data()[P::s_listCategory])
                          : nullptr;
        return stringAt(links, Pomarq::s_currentItem);
    }
    return stringAt(P::s_itemLinks, P::s_page);
}

// Hands the link to the worker, once; false when there is none to open.
bool handOver(String* link) {
    if (link == nullptr || link->length() == 0) return false;
    // The language goes in before the check below, so isOpenableLink judges the link in exactly
    // the form the worker will receive.
    if (P::s_tracking) link = P::withLanguage(link);
    if (!P::isOpenableLink(link)) {
        DebugPrintf("Pomarq.handleAction: the page's link is not one the browser may open; it stays closed");
        return false;
    }
    // Without a living worker nobody would ever set s_linkResult, and the visit would hang in
    // OPENING_LINK. Refusing here keeps the state at BROWSING.
    if (P::s_linkLock == nullptr || !P::s_running.load() || !java_lang_Thread::isAlive(P::s_worker)) {
        DebugPrintf("Pomarq.handleAction: no worker to open the link");
        return false;
    }
    // The old result has to be cleared before the link is published. Done afterwards, it could
    // wipe out the answer of a fast worker, and handleAction would wait for it forever.
    P::s_linkResult = LinkResult::NONE;
    monitorEnter(P::s_linkLock);
    P::s_pendingLink = link;
    Object::notify(P::s_linkLock, 1);
    monitorExit(P::s_linkLock);
    return true;
}

// The next (step 1) or previous (step -1) enabled item, wrapping around.
int32_t nextEnabled(int32_t from, int32_t step) {
    int32_t item = from;
    for (int32_t i = 0; i < P::s_itemCount; ++i) {
        // Adding s_itemCount keeps the remainder from going negative when stepping back: with 5
        // items, from 0 by -1 gives (0 - 1 + 5) % 5 = 4. The last round comes back to the starting
        // item, and with no items the loop body, and so the division, is never reached.
        item = (item + step + P::s_itemCount) % P::s_itemCount;
        if (P::isItemEnabled(item)) return item;
    }
    return from;
}

// Applies one action to the shown page. A change of s_state made here takes effect at the next
// handleAction call, which then runs the branch of the new state.
void browse(int32_t action) {
    switch (action) {
        case Action::UP:
            if (Pomarq::s_listLayout && Pomarq::s_currentItem > 0) {
                --Pomarq::s_currentItem;
                if (Pomarq::s_currentItem < P::s_listFirstRow) P::s_listFirstRow = Pomarq::s_currentItem;
            }
            break;
        case Action::DOWN:
            if (Pomarq::s_listLayout && Pomarq::s_currentItem < P::s_listSize - 1) {
                ++Pomarq::s_currentItem;
                // Scrolls by one row once the highlight passes the last visible one. With 4
                // visible rows and first row 0, moving from row 3 to row 4 gives 4 - 0 >= 4, so
                // the first row becomes 1.
                if (Pomarq::s_currentItem - P::s_listFirstRow >= P::s_listVisibleRows) ++P::s_listFirstRow;
            }
            break;
        case Action::LEFT:
        case Action::RIGHT:
            if (P::s_enabledCount < 2) break;
            if (action == Action::LEFT) {
                P::s_page = nextEnabled(P::s_page, -1);
                // The flag also keeps the step to the right below from running in this same call,
                // which would take the move back.
                P::s_movedLeft = true;
            }
            // A right that comes while the left arrow still shows pressed
            // only prepares the page again.
            if (!P::s_movedLeft) {
                P::s_page = nextEnabled(P::s_page, 1);
                P::s_movedRight = true;
            }
            Pomarq::s_currentItem = 0;
            P::s_listFirstRow = 0;
            P::selectPage();
            break;
        case Action::SELECT:
        case Action::TAP_SELECT:
            // The state changes only if the worker has been given the link; a missing or refused
            // link leaves the page as it is.
            if (handOver(pageLink())) P::s_state = State::OPENING_LINK;
            break;
        case Action::BACK:
            P::s_state = State::LEAVING;
            break;
        default:
            break;
    }
}

// Both ends are excluded, so a point exactly on the border between two neighbouring zones hits
// neither of them.
bool strictlyBetween(int32_t v, int32_t low, int32_t high) { return v > low && v < high; }

int32_t sharedWidth(int32_t n) { return PomarqModule_statics.s_sharedWidth[n]; }
int32_t sharedHeight(int32_t n) { return PomarqModule_statics.s_sharedHeight[n]; }

// Tests the rows first, then the scroll arrows. The result is an action, 0 when the tap was used
// up by moving the highlight, or -1 when nothing was hit, in which case hitTest goes on to the
// page arrows and soft keys.
int32_t hitList(int32_t x, int32_t y) {
    const bool insideList = strictlyBetween(x, P::s_listX, P::s_listX + P::s_listWidth);
    for (int32_t k = 0; k < P::s_listVisibleRows; ++k) {
        const int32_t row = P::s_listFirstRow + k;
        // With the list top at 40 and rows 20 high, the row at k = 1 takes y from 61 to 79.
        if (insideList && strictlyBetween(y, P::s_listTop + k * P::s_listRowHeight, P::s_listTop + (k + 1) * P::s_listRowHeight)) {
            // The first tap on a row highlights it and a second tap on the same row selects it.
            // The new highlight is stored here directly, so no action has to follow.
            if (row == Pomarq::s_currentItem) return Action::SELECT;
            Pomarq::s_currentItem = row;
            return 0;
        }
    }
    const int32_t w12 = sharedWidth(kSoftKeyFrame);
    // The arrows count only while the list is longer than its visible rows, and across a narrower
    // strip that leaves out the sides of the screen.
    if (P::s_listSize > P::s_listVisibleRows && insideList && strictlyBetween(x, 3 * w12 / 2 + 2, P::s_width - 3 * w12 / 2 + 2)) {
        const int32_t band = P::rowIconWidth(P::s_listCategory) + sharedWidth(kLeftArrow) + P::s_width / 100 +
                             P::s_height * 5 / 100;
        // The zone reaches about twice as far below the arrow's y as above it. With a band of 21
        // and the arrow at y 50, it runs from 41 to 69.
        if (strictlyBetween(y, P::s_upArrowY - (band - 1) / 2, P::s_upArrowY + band - 1) && Pomarq::s_currentItem > 0) {
            return Action::UP;
        }
        if (strictlyBetween(y, P::s_downArrowY - (band - 1) / 2, P::s_downArrowY + band - 1) &&
            Pomarq::s_currentItem < P::s_listSize - 1) {
            return Action::DOWN;
        }
    }
    return -1;
}

}  // namespace

void* PomarqModule::getInterface(int32_t interfaceId) {
    // The cast matters: the Runnable base is a second base class, so its address may differ from
    // that of the object, and a plain this would hand out the wrong pointer.
    if (interfaceId == ClassId::java_lang_Runnable) return static_cast<java_lang_Runnable*>(this);
    return Object::getInterface(interfaceId);
}

int32_t PomarqModule::rowIconWidth(int32_t list) {
    return list >= 0 && list < 3 ? PomarqModule_statics.s_firstIconWidth[list] : 0;
}

void PomarqModule::initialize(javax_microedition_midlet_MIDlet* midlet, javax_microedition_lcdui_Displayable* display,
                              int32_t width, int32_t height, Object* owner) {
    // The sizes are taken over on every call, even when the guard below ends it, so a later call
    // can change the screen size. Divisions round down: a height of 320 gives a top margin of 16
    // and a lower y of 297.
    s_width = width;
    s_height = height;
    s_halfWidth = width >> 1;
    s_halfHeight = height >> 1;
    s_topMargin = height * 5 / 100;
    s_middleY = height / 2;
    s_lowerY = height * 93 / 100;
    // From here on the set-up runs once; a midlet already stored, or a missing display, ends the
    // call before the resource is loaded.
    if (s_midlet != nullptr || display == nullptr) return;
    if (owner != nullptr) {
        s_commandMode = true;
        if (s_listener == nullptr) s_listener = newObject<PomarqModule>();
        s_owner = owner;
    }
    s_midlet = midlet;
    s_display = display;
    loadResource();
}

void PomarqModule::enter(String* label, int32_t language) {
    // Marks action 0 as already delivered by the pen, so the first handleAction call of the visit
    // ignores its argument. The key that opened the promotion therefore has no effect inside it.
    Pomarq::s_pointerAction = true;
    Pomarq::s_action = 0;
    Pomarq::s_pointerHover = 0;
    start(label, language);
    // Every stage up to the close stage runs, however few the items.
    s_loadStageEnd = std::max(s_itemCount + 4, s_closeStage + 1);
    markVisited();
    // This has to follow start, which sets s_page to 0 whether or not item 0 is enabled.
    s_page = firstEnabledItem();
}

// Resets the visit and starts its worker. Without a language table, or with a language outside it,
// the call returns before it changes anything.
void PomarqModule::start(String* label, int32_t language) {
    if (s_languages == nullptr || language < 0 || language >= s_languages->m_length) return;
    // An earlier worker must have ended before the shared link fields are reset, or two workers
    // could wait for the same link.
    stopWorker();
    s_loadStage = -1;
    s_stateBeforePause = -1;
    s_language = language;
    s_loadingLabel = label;
    s_state = State::LOADING;
    s_page = 0;
    Pomarq::s_currentItem = 0;
    s_listFirstRow = 0;
    // One entry per line: a text holds at most MAX_LINE_ENDS line ends.
    s_lineWidths = newIntArray(MAX_LINE_ENDS + 1);
    if (s_linkLock == nullptr) s_linkLock = newObject<PomarqModule>();
    s_linkResult = LinkResult::NONE;
    s_pendingLink = nullptr;
    // Set before the thread starts, because run returns as soon as it finds the flag false.
    s_running = true;
    PomarqModule* target = newObject<PomarqModule>();
    java_lang_Thread* worker = target != nullptr ? newObject<java_lang_Thread>(target) : nullptr;
    s_worker = worker;
    // A worker that fails to start does not end the visit: pages can still be browsed, and
    // handOver turns links down because s_worker is null.
    if (worker == nullptr || worker->start() < 0) {
        DebugPrintf("Pomarq.start: the worker cannot start; links stay closed");
        s_worker = nullptr;
    }
}

void PomarqModule::stopWorker() {
    java_lang_Thread* worker = s_worker;
    if (s_linkLock != nullptr) {
        // Flag and link change under the lock so that the worker cannot test its condition in
        // between and go to sleep just after the notification.
        monitorEnter(s_linkLock);
        s_running = false;
        s_pendingLink = nullptr;
        Object::notify(s_linkLock, -1);
        monitorExit(s_linkLock);
    } else {
        s_running = false;
    }
    // The join comes after the lock is released, because a waiting worker must take the lock again
    // before it can leave run. Joining while holding it would block both threads.
    if (worker != nullptr && java_lang_Thread::isAlive(worker)) worker->join();
    s_worker = nullptr;
}

// Advances the visit by one step and returns true when it is over or the promotion is unavailable.
// An action set by the pen takes precedence over the argument, once; the flag is cleared as it is
// used.
bool PomarqModule::handleAction(int32_t action) {
    if (!Pomarq::s_isAvailable) return true;
    if (Pomarq::s_pointerAction) {
        Pomarq::s_pointerAction = false;
    } else {
        Pomarq::s_action = action;
    }
    switch (s_state) {
        case State::LOADING:
            // One stage is loaded per call, so the caller gets control back between stages. Once
            // the count reaches s_loadStageEnd, a further call prepares the texts and opens the
            // first page.
            if (s_loadStage < s_loadStageEnd) {
                loadPage(s_loadStage);
            } else {
                prepareTexts();
                s_state = State::BROWSING;
                selectPage();
            }
            ++s_loadStage;
            break;
        case State::BROWSING:
            browse(Pomarq::s_action);
            break;
        // Input is ignored while the worker is busy. A declined link leads back to the page; after
        // an opened one the state stays here, since the worker has already told the game loop to
        // end.
        case State::OPENING_LINK:
            if (s_settleHook != nullptr) s_settleHook();
            if (s_linkResult.load() == LinkResult::DECLINED) {
                s_linkResult = LinkResult::NONE;
                s_state = State::BROWSING;
            }
            break;
        case State::LEAVING:
            releasePages(true);
            if (s_commandMode) {
                s_okCommand = nullptr;
                s_backCommand = nullptr;
            }
            stopWorker();
            return true;
        default:
            break;
    }
    return false;
}

// Turns a pen position into an action, or 0 for none. It does not run the action itself, but on a
// list page it may move the highlight through hitList.
int32_t PomarqModule::hitTest(int32_t x, int32_t y) {
    if (x < 1 || y < 1 || s_state == State::LOADING || !s_running.load()) return 0;
    if (!Pomarq::s_listLayout) {
        if (s_selectBox != nullptr) {
            const int32_t* b = s_selectBox->data();
            // The box is stored as width, height, x, y, so entries 2 and 3 are the corner and
            // entries 0 and 1 the extent.
            if (strictlyBetween(x, b[2], b[2] + b[0]) && strictlyBetween(y, b[3], b[3] + b[1])) return Action::TAP_SELECT;
        }
    } else {
        const int32_t hit = hitList(x, y);
        if (hit >= 0) return hit;
    }
    const int32_t w7 = sharedWidth(kRightArrow), h7 = sharedHeight(kRightArrow);
    if (strictlyBetween(y, s_height / 2 - h7, s_height / 2 + h7)) {
        // Each arrow's zone is about two image widths deep. With an arrow 10 wide on a screen of
        // 240, x from 1 to 19 is left and from 221 up is right.
        if (strictlyBetween(x, 0, 2 * w7)) return Action::LEFT;
        if (strictlyBetween(x, s_width - 2 * w7, s_width + w7)) return Action::RIGHT;
    }
    if (!s_commandMode) {
        const int32_t w13 = sharedWidth(kSoftKeyPressed), h13 = sharedHeight(kSoftKeyPressed);
        // Soft keys are tested only outside command mode, where commandAction delivers OK and back
        // instead. The left key's zone gives no action; the right one goes back.
        if (y >= s_height - 2 * h13 && y <= s_height) {
            if (strictlyBetween(x, s_leftMargin, s_leftMargin + 2 * w13)) return 0;
            if (strictlyBetween(x, s_width - 2 * w13 - s_rightMargin, s_width - s_rightMargin)) return Action::BACK;
        }
    }
    return 0;
}

void PomarqModule::run() {
    for (;;) {
        monitorEnter(s_linkLock);
        // The condition is tested again after every wake-up, since a wait also ends on its time
        // limit. Clearing the exception keeps an interrupted wait from leaving it pending on this
        // thread.
        while (s_running.load() && s_pendingLink == nullptr) {
            Object::wait(s_linkLock, kPollMs);
            exceptionCaught();
        }
        if (!s_running.load()) {
            monitorExit(s_linkLock);
            return;
        }
        // The link is taken out under the lock but opened after its release. Opening blocks until
        // the user answers, and handOver and stopWorker need the lock in the meantime.
        s_openingLink = s_pendingLink;
        s_pendingLink = nullptr;
        monitorExit(s_linkLock);
        openPendingLink();
    }
}

void PomarqModule::openPendingLink() {
    String* link = s_openingLink;
    if (link == nullptr || link->length() == 0) return;
    s_openingLink = nullptr;
    // Without a midlet the request counts as declined, so the visit returns to browsing instead of
    // waiting.
    const bool agreed = s_midlet != nullptr && s_midlet->platformRequestAnswered(link);
    exceptionCaught();
    java_lang_Thread::sleep(kAfterRequestMs);
    exceptionCaught();
    if (!agreed) {
        s_linkResult = LinkResult::DECLINED;
        return;
    }
    // The browser has the link: the game loop ends on the game thread at its
    // next turn, which it takes even while the window is minimised.
    DebugPrintf("Pomarq.openPendingLink: the link is opened; the game ends");
    s_linkResult = LinkResult::OPENED;
    // Ends the worker too: run finds the flag false on its next round and returns.
    s_running = false;
    cGame::s_runState = -1;
}

void PomarqModule::commandAction(javax_microedition_lcdui_Command* c, javax_microedition_lcdui_Displayable*) {
    // The null test is needed because both commands are null after a visit in command mode, and a
    // null c would then compare equal to s_okCommand.
    if (!s_commandMode || c == nullptr) return;
    if (c == s_okCommand) handleAction(Action::SELECT);
    else if (c == s_backCommand) handleAction(Action::BACK);
}

// Derives everything that depends on s_page, so it has to be called after each change of page. The
// highlight and scroll position start again at the top.
void PomarqModule::selectPage() {
    s_pageTitleText = s_page;
    Pomarq::s_currentItem = 0;
    s_listSize = 0;
    s_listFirstRow = 0;
    Pomarq::s_listLayout = false;
    String* link = stringAt(s_itemLinks, s_page);
    s_pageHasLink = link != nullptr && link->length() > 0 && !link->equals(getStringConstant(kDisabling));
    // The two list items are neighbours, so the difference is the category: with s_listItem at 6,
    // page 7 shows category 1. s_pageHasLink is false here because the links belong to the rows.
    if (s_page == s_listItem || s_page == s_listItem + 1) {
        Pomarq::s_listLayout = true;
        s_listCategory = s_page - s_listItem;
        s_pageHasLink = false;
        s_listSize = s_listLength != nullptr ? s_listLength->data()[s_listCategory] : 0;
    } else if (s_page == s_baseLinkItem || s_page == s_altItem) {
        s_pageHasLink = true;
    }
    const bool entry = s_itemKind != nullptr && s_page >= 0 && s_page < s_itemKind->m_length &&
                       s_itemKind->data()[s_page] == ITEM_KIND_ENTRY;
    s_selectText = s_textBase + (entry ? kEntrySelectText : kSelectText);
}

void PomarqModule::releasePages(bool all) {
    s_listIcons = nullptr;
    // The array itself is kept and just its entries are cleared, so a partial release leaves room
    // for images to be loaded again. A full release drops the array below.
    for (int32_t i = 0; s_itemImages != nullptr && i < s_itemImages->m_length; ++i) s_itemImages->data()[i] = nullptr;
    s_languageImage = nullptr;
    s_baseLinkImage = nullptr;
    if (all) {
        if (s_chunkCount > 0) closeDataFile();
        s_glyphs = nullptr;
        s_fontImages = nullptr;
        s_sharedImages = nullptr;
        s_texts = nullptr;
        s_lineWidths = nullptr;
        s_loadingLabel = nullptr;
        s_itemImages = nullptr;
    }
    java_lang_System::gc();
}

// The existence of the record store is the flag; no record is written to it. The flag in memory is
// set first, so the visit counts for this run even if the storage fails.
void PomarqModule::markVisited() {
    Pomarq::s_wasVisited = true;
    s_visitKnown = true;
    String* name = getStringConstant(kVisitedStore);
    // Tries to open without creating, and creates the store only if that fails.
    RecordStore* store = RecordStore::openRecordStore(name, false);
    if (exceptionCaught() || store == nullptr) {
        store = RecordStore::openRecordStore(name, true);
        if (exceptionCaught()) store = nullptr;
    }
    if (store != nullptr) {
        store->closeRecordStore();
        if (exceptionCaught()) DebugPrintf("Pomarq.markVisited: the visited flag cannot be written");
    }
}

bool PomarqModule::wasVisited() {
    // The store is looked up at most once, and not before the promotion is available, so an early
    // call does not fix the answer too soon.
    if (Pomarq::s_isAvailable && !s_visitKnown) {
        RecordStore* store = RecordStore::openRecordStore(getStringConstant(kVisitedStore), false);
        if (!exceptionCaught() && store != nullptr) {
            store->closeRecordStore();
            exceptionCaught();
            Pomarq::s_wasVisited = true;
        }
        s_visitKnown = true;
    }
    return Pomarq::s_wasVisited;
}
