/*
 * Answers the screen messages of the journal and hands the work of the open page to that page's
 * own class. CREATE sets the page up and starts the parchment's slide, UPDATE passes the frame on,
 * PAINT draws the parchment and then the page, and DESTROY gives back what was taken. These steps
 * switch on s_journalPage, so setPage has to run before CREATE and the page must stay the same
 * until DESTROY. s_journalReady is the gate between them: without a successful set-up neither the
 * page's update nor its paint runs.
 */
#include "game/screens/Journal.h"

#include "engine/TNLibPlayer.h"
#include "game/screens/ItemCatalogue.h"
#include "game/screens/JournalCollection.h"
#include "game/screens/JournalLists.h"
#include "game/screens/RouteMap.h"
#include "game/screens/RouteMapMarkers.h"
#include "game/screens/ScreenParts.h"
#include "game/screens/StatusLevels.h"
#include "game/shell/HudDrawing.h"
#include "game/shell/Panels.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"

JournalStatics Journal_statics;
TV_STATIC_RUN(ClassId::cGame, Journal_statics);

namespace {

using G = cGame;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using Key = cGame::GameKey;
using J = Journal;
using IC = ItemCatalogue;
using namespace screen_parts;

// Panels the journal slides: the status panel leaves upwards, the HUD menu
// downwards, the parchment comes in from the right.
constexpr int32_t kStatusPanel = 0;
constexpr int32_t kSoftKeyPanel = 2;
constexpr int32_t kMenuPanel = 6;
constexpr int32_t kStatusOut = -170;
constexpr int32_t kMenuOut = 170;
constexpr int32_t kParchmentStart = 460;

constexpr int32_t kArrowAnim = 2, kArrowPressedAnim = 23;  // sprite 39; + 1 the right one
constexpr int32_t kBackAnim = 120;
constexpr int32_t kBrowsing = 2;  // page 0's first sub-state

// The lined page under the objectives and the diary.
constexpr int32_t kLinesY = 110, kLinesHeight = 320, kLinesFont = 0;

int32_t& screen(int32_t slot, int32_t w) { return G::screenWord(slot, w); }

// Both are tested because setPage with map mode -1 keeps the last mode: MODE_PICK may still be
// stored while the diary is open.
bool pickingPlace() { return J::s_journalPage == J::PAGE_MAP && J::s_journalMapMode == J::MODE_PICK; }

void slide(int32_t panel, int32_t target) { Panels::slidePanel(panel, target, Panels::SLIDE_MS); }

void setArrow(TNLibPlayer* p, int32_t anim, int32_t x) {
    if (p != nullptr) G::setPlayer(p, SLOT_PARCHMENT, anim, x, J::HEADER_Y);
}

// Page 0: the text boxes, the players and markers, the mode's set-up.
bool createMap(int32_t slot) {
    screen(slot, Screen::widget) = J::takeTextBox();
    if (screen(slot, Screen::widget) == -1) {
        // The list id in widget2 is not a menu of the page's.
        if (pickingPlace()) G::recordNoAnswer(screen(slot, Screen::widget2));
        // Overwritten only after recordNoAnswer has read the list id from it.
        screen(slot, Screen::widget2) = -1;
        return false;
    }
    RouteMap::createJournalMapPlayers();
    RouteMapMarkers::buildMapMarkers();
    RouteMapMarkers::layoutMapMarkers();
    // A false from the mode's set-up takes the same way out as a missing text box: create logs it
    // and posts CLOSE.
    if (!RouteMap::setUpMode(slot)) return false;
    G::sendMessage(MessageCode::SET_SUBSTATE, slot, kBrowsing);
    return true;
}

// The page's own step, then what every page does: the panels slide, the
// parchment starts at the right, the header's arrows are set.
void create(int32_t msg, int32_t slot) {
    bool ready = true;
    switch (J::s_journalPage) {
        case J::PAGE_MAP:
            ready = createMap(slot);
            break;
        case J::PAGE_OBJECTIVES:
        case J::PAGE_DIARY:
        case J::PAGE_COLLECTION:
            screen(slot, Screen::widget) = J::takeTextBox();
            ready = screen(slot, Screen::widget) != -1;
            if (!ready) break;
            if (J::s_journalPage == J::PAGE_OBJECTIVES) JournalLists::createJournalObjectives(msg);
            else if (J::s_journalPage == J::PAGE_DIARY) JournalLists::createJournalDiary(msg);
            else JournalCollection::buildCollectionRows(msg);
            break;
        case J::PAGE_STATUS:
            StatusLevels::createJournalStatus();
            break;
        default:
            break;
    }
    // Lowered before the test of ready, so a failed opening in pick mode also starts with the flag
    // down; destroy raises it again.
    if (pickingPlace()) G::setScriptFlag(ScriptFlag::SCREEN_CLOSED, false);
    J::s_journalReady = ready;
    // A failed set-up returns before the panels and arrows are touched, and s_journalReady keeps
    // update and paint away from the half-built page.
    if (!ready) {
        DebugPrintf("cGame.handleJournalScreen: no free text box or menu for page %d; the journal closes",
                    int(J::s_journalPage));
        G::postMessage(MessageCode::CLOSE, slot, 0);
        return;
    }
    slide(kStatusPanel, kStatusOut);
    slide(kMenuPanel, kMenuOut);
    slide(J::PARCHMENT_PANEL, 0);
    // The slide's target is 0, so setting the offset to 460 makes the parchment travel in from
    // there. paint holds the page back until the offset is exactly 0.
    if (IntArray* parchment = Panels::panel(J::PARCHMENT_PANEL)) parchment->data()[Panels::OFFSET] = kParchmentStart;
    const int32_t x = UIINGAME::s_journalX;
    setArrow(hudPlayer(J::LEFT_ARROW_PLAYER), kArrowAnim, x - J::ARROW_DX);
    setArrow(hudPlayer(J::RIGHT_ARROW_PLAYER), kArrowAnim + 1, x + J::ARROW_DX);
    // The pressed arrows are shared with the item catalogue, and destroy leaves them for the next
    // opening. Both are made together here, so the left one stands for the pair; their positions
    // are set again each time.
    if (IC::s_arrowLeft == nullptr) {
        IC::s_arrowLeft = newObject<TNLibPlayer>();
        IC::s_arrowRight = newObject<TNLibPlayer>();
    }
    setArrow(IC::s_arrowLeft, kArrowPressedAnim, x - J::ARROW_DX);
    setArrow(IC::s_arrowRight, kArrowPressedAnim + 1, x + J::ARROW_DX);
}

void update(int32_t msg, int32_t slot) {
    // While another screen takes the input the page stands still. It only copies a full repaint
    // asked for by its child, so that the journal is drawn again too.
    if (!G::isInputFor(msg)) {
        const int32_t above = screen(slot, Screen::child);
        if (above >= 0 && above < G::SCREEN_SLOTS && screen(above, Screen::repaint) == G::REPAINT_ALL)
            screen(slot, Screen::repaint) = G::REPAINT_ALL;
        return;
    }
    // While the parchment slides the screens below draw too.
    IntArray* parchment = Panels::panel(J::PARCHMENT_PANEL);
    // A negative TIME_LEFT means that no slide is running; a missing panel counts as idle too.
    // paint zeroes the repaint word, so it is set anew on each update.
    const bool idle = parchment == nullptr || parchment->data()[Panels::TIME_LEFT] < 0;
    screen(slot, Screen::repaint) = idle ? 1 : G::REPAINT_ALL;
    if (!J::s_journalReady) return;
    switch (J::s_journalPage) {
        case J::PAGE_MAP:
            RouteMap::updateJournalMap(msg);
            break;
        case J::PAGE_OBJECTIVES:
            JournalLists::updateJournalObjectives(msg);
            break;
        case J::PAGE_DIARY:
            JournalLists::updateJournalDiary(msg);
            break;
        case J::PAGE_STATUS:
            StatusLevels::updateJournalStatus(msg);
            break;
        case J::PAGE_COLLECTION:
            JournalCollection::updateJournalCollection(msg);
            break;
        default:
            break;
    }
    // One tap acts once.
    G::clearPointerRelease();
}

void paintPage(int32_t msg) {
    switch (J::s_journalPage) {
        case J::PAGE_MAP:
            RouteMap::paintJournalMap(msg);
            break;
        case J::PAGE_OBJECTIVES:
            HudDrawing::drawIconRow(UIINGAME::s_journalIconsX, kLinesY, kLinesHeight, kLinesFont);
            JournalLists::paintJournalObjectives(msg);
            break;
        case J::PAGE_DIARY:
            HudDrawing::drawIconRow(UIINGAME::s_journalIconsX, kLinesY, kLinesHeight, kLinesFont);
            JournalLists::paintJournalDiary(msg);
            break;
        case J::PAGE_STATUS:
            StatusLevels::paintJournalStatus(msg);
            break;
        case J::PAGE_COLLECTION:
            JournalCollection::paintJournalCollection(msg);
            break;
        default:
            break;
    }
}

void paint(int32_t msg, int32_t slot) {
    if ((screen(slot, Screen::repaint) & 1) == 0 || G::s_graphics == nullptr) return;
    const int32_t offset = Panels::offset(J::PARCHMENT_PANEL, 0);
    paintFrame(SLOT_PARCHMENT, 0, G::s_screenWidth / 2 + offset, G::s_screenHeight / 2);
    paintFrame(SLOT_PARCHMENT, 1, G::s_screenWidth / 2 + offset, G::s_screenHeight / 2);
    // Page content is drawn at fixed screen positions that do not follow the panel's offset, so it
    // would stand beside a parchment still on the move.
    if (offset == 0 && J::s_journalReady) paintPage(msg);
    G::drawSoftKeys(Panels::offset(kSoftKeyPanel, 0));
    screen(slot, Screen::repaint) = 0;
}

void destroy(int32_t slot) {
    // Puts the panel at rest at once, also when the journal closes in mid-slide; the next create
    // moves it back to 460.
    slide(J::PARCHMENT_PANEL, 0);
    if (IntArray* parchment = Panels::panel(J::PARCHMENT_PANEL)) parchment->data()[Panels::OFFSET] = 0;
    switch (J::s_journalPage) {
        case J::PAGE_MAP:
            RouteMap::releaseMapPage(slot);
            // Raised after the page is released, since a script takes the raised flag as the sign
            // that the pick can be read.
            if (J::s_journalMapMode == J::MODE_PICK) G::setScriptFlag(ScriptFlag::SCREEN_CLOSED, true);
            break;
        case J::PAGE_DIARY:
            JournalLists::s_diaryRecords = nullptr;
            G::freeTextBox(screen(slot, Screen::widget));
            break;
        case J::PAGE_OBJECTIVES:
        case J::PAGE_COLLECTION:
            G::freeTextBox(screen(slot, Screen::widget));
            break;
        // The status page took no text box in create, so it has none to give back.
        default:
            break;
    }
    J::s_journalReady = false;
}

}  // namespace

// Only stores the values; nothing is rebuilt. A call while the journal is open would mislead
// destroy: going from page 2 to page 3, for example, would leave the diary's text box allocated,
// because page 3 frees none.
void Journal::setPage(int32_t page, int32_t mapMode) {
    s_journalPage = page;
    if (mapMode != -1) s_journalMapMode = mapMode;
}

int32_t Journal::takeTextBox() {
    const int32_t box = G::allocTextBox();
    if (box != -1) G::layoutTextBox(box, empty(), 0, 0, 0, -1, 0, 0, false);
    return box;
}

void Journal::close(int32_t msg) { G::sendMessage(MessageCode::CLOSE, G::messageWord(msg, G::Message::target), 0); }

// Touch zones carry key codes as their ids, such as Key::FIRE for a cell of the collection, so a
// page can treat a tap and a key alike. A zone wins over a key released in the same frame; 0
// stands for no zone.
int32_t Journal::frameKey() { return G::s_zoneId != 0 ? G::s_zoneId : G::getReleasedKey(); }

bool Journal::closeAsked() { return G::isSoftKeyTapped(2) || G::isKeyReleased(Key::SOFT_RIGHT); }

void Journal::handleJournalScreen(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (G::messageWord(msg, G::Message::code)) {
        case MessageCode::CREATE:
            create(msg, slot);
            break;
        case MessageCode::ACTIVATE:
            G::setSoftKeys(G::SOFT_KEY_NONE, kBackAnim);
            // Drops keys left over from the screen before, so that the press that opened the
            // journal does not act on the page.
            G::clearKeys();
            screen(slot, Screen::repaint) = G::REPAINT_ALL;
            break;
        case MessageCode::UPDATE:
            update(msg, slot);
            break;
        case MessageCode::PAINT:
            paint(msg, slot);
            break;
        case MessageCode::DESTROY:
            destroy(slot);
            break;
        default:
            break;
    }
}
