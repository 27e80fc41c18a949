// The two questions of every start: the online features (preselected no),
// then sound (preselected yes). Each answer sets or clears one option bit of
// the options read at creation; the record is written when the screen is
// destroyed. Yes to the online question runs the online screens inside the
// question before the sound question follows.
#include <cstdint>

#include "engine/ASprite.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"

namespace {

using G = cGame;
using Screen = cGame::Screen;
using MessageCode = cGame::MessageCode;
using Key = cGame::GameKey;
using Section = cGame::SaveSection;

// Both questions build their list from this id, and confirmedAnswer looks up the same id to turn
// the selected row into a text id, so the two uses must stay equal.
constexpr int32_t kYesNoList = 3;
// The answers are text ids held in the list's items, not row numbers; the update functions compare
// what confirmedAnswer returns with these two.
constexpr int32_t kYes = 2054;
constexpr int32_t kNo = 2055;
constexpr int32_t kOnlineQuestion = 2175;
constexpr int32_t kSoundQuestion = 2178;
// Row number in the yes/no list, written straight into the widget's selected field by select.
constexpr int32_t kOnlineSelected = 1;  // no
constexpr int32_t kSoundSelected = 0;   // yes
// Layout of the question box and the list.
constexpr int32_t kBoxWidth = 280;
constexpr int32_t kBoxHeight = 410;
// Distance from UIMENU::s_promptY down to the list. On a 480 high screen s_promptY is 240 - 90 =
// 150, so the list is placed at y 340.
constexpr int32_t kListDrop = 190;
constexpr int32_t kListHeight = 200;
constexpr int32_t kRowHeight = 75;
constexpr int32_t kRows = 4;
constexpr int32_t kAllItems = 0xFFFF;
constexpr int32_t kFont = 0;
constexpr int32_t kPalette = 1;
constexpr int32_t kHCentre = 1;
constexpr int32_t kCentre = 3;
// Interface sprite: the question panel, the online panel, the OK key icon.
constexpr int32_t kPanelFrame = 124;
constexpr int32_t kOnlinePanelFrame = 125;
constexpr int32_t kOkIcon = 149;
constexpr int32_t kMoveSound = 17;
constexpr int32_t kEffectsChannel = 1;
constexpr int32_t kBlack = 0;
// Sub-states of the online question.
constexpr int32_t kAsking = 0;
constexpr int32_t kOnline = 1;
// Online states: the first, left, the name entry.
constexpr int32_t kOnlineStart = 1;
// Leaving the online screens is signalled by this value alone: updateOnlineQuestion opens the
// sound question when it finds it after an online update.
constexpr int32_t kOnlineLeft = -1;
constexpr int32_t kNameEntry = 30;
constexpr int32_t kNameEntry2 = 31;

// Limits the message in updateOnline to one line for the whole run, however often the online
// branch is entered.
bool g_noOnlineLogged = false;

// Describes one question, so that creating, selecting, answering, painting and freeing share the
// same code. The word fields say where a screen keeps its widget handles, not the handles
// themselves.
struct Question {
    int32_t textWord;   // Screen word of the text box
    int32_t menuWord;   // Screen word of the list widget
    int32_t selected;   // the item preselected
    int32_t textId;
};
// The two questions keep their handles in opposite words: here the text box is in widget and the
// list in widget2, below it is the reverse. A slot must be used with the same Question from
// creation to destruction, or a text box handle would be passed to the menu functions.
const Question kOnlineAsk{Screen::widget, Screen::widget2, kOnlineSelected, kOnlineQuestion};
const Question kSoundAsk{Screen::widget2, Screen::widget, kSoundSelected, kSoundQuestion};

// The options as stored: read, then every section loaded and the options
// once more.
void readOptions() {
    G::readSave();
    G::loadAllSections();
    G::saveLoadSection(Section::OPTIONS, Section::LOAD);
}

// The section is stored first so that the record written next carries the current option bits.
void writeOptions() {
    G::saveLoadSection(Section::OPTIONS, Section::STORE);
    G::writeSave();
}

// Builds the text box and the list, and leaves their handles in the screen words named by q. The
// position given by x and y applies to the text box only; the list hangs from UIMENU's prompt
// point for both questions.
void createQuestion(int32_t slot, const Question& q, int32_t x, int32_t y) {
    const int32_t box = G::allocTextBox();
    G::screenWord(slot, q.textWord) = box;
    G::setTextBoxEx(box, q.textId, x, y, kBoxWidth, kBoxHeight, kFont, kPalette, false);
    const int32_t menu = G::allocMenuWidget();
    G::screenWord(slot, q.menuWord) = menu;
    G::createMenuWidget(menu, kYesNoList, G::MenuStyle::VERTICAL, UIMENU::s_promptX, UIMENU::s_promptY + kListDrop,
                        kBoxWidth, kListHeight, kRowHeight, kCentre, 1, kRows, kAllItems, 0);
    // Loads the stored options over s_options, so a caller that wants a bit preset has to set it
    // after this function returns.
    readOptions();
}

// Puts the selection back on the preselected row; nothing happens when the widget has no record.
void select(int32_t slot, const Question& q) {
    if (int32_t* m = G::menuRecord(G::screenWord(slot, q.menuWord))) m[G::MenuWidget::selected] = q.selected;
}

// The text id of the confirmed item; 0 while nothing is confirmed.
int32_t confirmedAnswer(int32_t slot, const Question& q) {
    const int32_t menu = G::screenWord(slot, q.menuWord);
    // While input is blocked the preselected row is restored on each update, so a selection moved
    // in that time does not last.
    if (G::s_inputBlock > 0) select(slot, q);
    // A nonzero result is treated as a visible change in the list, which needs a repaint and the
    // move sound.
    if (G::updateMenuWidget(menu) != 0) {
        G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
        G::playSound(kEffectsChannel, kMoveSound, false);
    }
    // A tapped zone, the left soft key or the fire key confirms. The keys count on release, not on
    // press.
    if (!G::s_zoneTapped && !G::isKeyReleased(Key::SOFT_LEFT) && !G::isKeyReleased(Key::FIRE)) return 0;
    const int32_t* m = G::menuRecord(menu);
    ShortArray* items = G::menuList(kYesNoList);
    if (m == nullptr || items == nullptr) return 0;
    const int32_t p = m[G::MenuWidget::selected];
    // A row outside the list gives 0, the same as no confirmation. If the list holds 2054 then
    // 2055, the online question's row 1 gives 2055, which is kNo.
    return p >= 0 && p < items->m_length ? items->data()[p] : 0;
}

// Changes the bit in memory only and keeps the others: with s_options 5, switching bit 4 off
// leaves 1. The value reaches the record through writeOptions when the screen is destroyed.
void setOption(int32_t bit, bool on) {
    if (on) G::s_options |= bit;
    else G::s_options &= ~bit;
}

// The new screen's slot is allocated at once and becomes the target of the posted OPEN message;
// param travels with it, 0 for the sound question and -1 for the main menu.
void open(int32_t type, int32_t param) { G::postMessage(MessageCode::OPEN, G::allocScreen(type), param); }

// Below the top screen: repaint with the screen above, drop the release.
void followChild(int32_t slot) {
    // A negative child word means that no screen lies above, and it must not be used as a slot.
    const int32_t above = G::screenWord(slot, Screen::child);
    if (above >= 0 && G::screenWord(above, Screen::repaint) == G::REPAINT_ALL)
        G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
    G::clearPointerRelease();
}

// Two states count as name entry. The test decides who gets the keys, whether a pen release is
// kept for the paint, and whether the online panel is drawn.
bool inNameEntry() { return G::s_onlineState == kNameEntry || G::s_onlineState == kNameEntry2; }

void nameEntryKeys() {
    if (inNameEntry() && G::s_nameEntryKeysHook != nullptr) G::s_nameEntryKeysHook();
}

// Runs one step of the online screens through the hook, which then has to set the left state
// itself when it is done. Without a hook the state is set to left here, so the caller opens the
// sound question in the same update.
void updateOnline() {
    if (G::s_updateOnlineHook != nullptr) {
        G::s_updateOnlineHook();
        return;
    }
    if (!g_noOnlineLogged) {
        g_noOnlineLogged = true;
        DebugPrintf("cGame.updateOnline: no online screens in this build; they are left at once");
    }
    G::s_onlineState = kOnlineLeft;
}

// Starts the online screens from a clean input state. Keys, touch zones and the pen release that
// confirmed the answer are dropped, so that the same tap cannot also act on the first online
// screen.
void startOnline(int32_t slot) {
    // Must come before the next line, which overwrites the state being remembered.
    G::s_onlinePrevState = G::s_onlineState;
    G::s_onlineState = kOnlineStart;
    G::s_onlineSubState = 0;
    G::clearKeys();
    // The returned count replaces the old one, which keeps the counter in step with the emptied
    // zone array.
    G::s_zoneCountA = G::clearTouchZones(G::s_touchZonesA, G::s_zoneCountA);
    G::s_zoneCountB = G::clearTouchZones(G::s_touchZonesB, G::s_zoneCountB);
    G::s_zonesDirtyA = true;
    G::s_zonesDirtyB = true;
    G::s_pointerReleased = false;
    // The sub-state changes through a message, not directly; updateOnlineQuestion takes its online
    // branch once that message has been handled.
    G::postMessage(MessageCode::SET_SUBSTATE, slot, kOnline);
}

// Asks the question in the first sub-state and drives the online screens in the other. Without
// input it only follows the screen above and still serves the name entry keys. The sound question
// is opened from two places: the no answer, and the end of the online screens.
void updateOnlineQuestion(int32_t msg, int32_t slot) {
    if (!G::isInputFor(msg)) {
        followChild(slot);
        nameEntryKeys();
        return;
    }
    if (G::screenWord(slot, Screen::subState) == kAsking) {
        G::setSoftKeys(kOkIcon, -1);
        const int32_t answer = confirmedAnswer(slot, kOnlineAsk);
        if (answer == kYes) {
            setOption(G::OptionBit::ONLINE, true);
            startOnline(slot);
        } else if (answer == kNo) {
            setOption(G::OptionBit::ONLINE, false);
            open(G::ScreenType::SOUND_PROMPT, 0);
        }
    } else {
        updateOnline();
        // Tested right after the step, so the update that ends the online screens is also the one
        // that opens the next question.
        if (G::s_onlineState == kOnlineLeft) open(G::ScreenType::SOUND_PROMPT, 0);
    }
    // While the screen has input it is repainted after each update, so the online branch need not
    // report its own changes.
    G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
    // The name entry's keyboard and field take the taps (the field in the
    // paint, which consumes them); any other release is dropped here.
    nameEntryKeys();
    if (!inNameEntry()) G::clearPointerRelease();
}

// Nothing changes until a confirmed item is yes or no; the 0 for no confirmation and other text
// ids fall through to the repaint. Either answer continues to the main menu.
void updateSoundQuestion(int32_t msg, int32_t slot) {
    if (!G::isInputFor(msg)) {
        followChild(slot);
        return;
    }
    const int32_t answer = confirmedAnswer(slot, kSoundAsk);
    if (answer == kYes || answer == kNo) {
        setOption(G::OptionBit::SOUND, answer == kYes);
        // Set before the OPEN message is posted, so the flag is already in place when the menu
        // screen is created.
        G::s_menuFromStartup = true;
        open(G::ScreenType::MAIN_MENU, -1);
    }
    G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
    // Dropped only after confirmedAnswer has looked at the input, so that one release is not seen
    // again in the next update.
    G::clearPointerRelease();
}

// Without the interface sprite the panel is left out and the rest of the screen is still painted.
void paintPanel(int32_t frame) {
    if (ASprite* ui = G::spriteAt(G::SPRITE_UI))
        ui->paintFrame(G::s_graphics, frame, UIMENU::s_panelX, UIMENU::s_panelY, 0, 0, 0);
}

void paintOnlineQuestion(int32_t slot) {
    // A reference to the screen word itself, so the assignment at the end clears the request.
    int32_t& repaint = G::screenWord(slot, Screen::repaint);
    // With no drawing target the request stays set, and a later paint can still serve it.
    if (repaint != G::REPAINT_ALL || G::s_graphics == nullptr) return;
    G::drawMenuFrame();
    if (G::screenWord(slot, Screen::subState) == kOnline) {
        // The online name entry's keyboard is wider than the panel.
        if (!inNameEntry()) paintPanel(kOnlinePanelFrame);
        if (G::s_paintOnlineHook != nullptr) G::s_paintOnlineHook(G::s_graphics);
    } else {
        paintPanel(kPanelFrame);
        G::drawMenuWidget(G::screenWord(slot, kOnlineAsk.menuWord), 0, 0, false);
        G::paintTextBox(G::screenWord(slot, kOnlineAsk.textWord), kPalette, 0, 0, kHCentre);
        G::drawSoftKeys(0);
    }
    repaint = 0;
}

// Unlike the online question, this one blackens the whole screen first and draws its text as a
// string at UIMSG's question point, which is (320, 170) at 640 x 480.
void paintSoundQuestion(int32_t slot) {
    int32_t& repaint = G::screenWord(slot, Screen::repaint);
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    if (repaint != G::REPAINT_ALL || g == nullptr) return;
    g->setColor(kBlack);
    G::fillRect(g, 0, 0, G::s_screenWidth, G::s_screenHeight);
    G::drawMenuFrame();
    paintPanel(kPanelFrame);
    G::drawMenuWidget(G::screenWord(slot, kSoundAsk.menuWord), 0, 0, false);
    G::drawFontString(kFont, kPalette, G::getString(kSoundQuestion), UIMSG::s_questionX, UIMSG::s_questionY,
                      kCentre);
    G::drawSoftKeys(0);
    repaint = 0;
}

// Frees the widgets but leaves the old handles in the screen words, so the slot must not be
// painted or updated afterwards.
void destroyQuestion(int32_t slot, const Question& q) {
    G::freeTextBox(G::screenWord(slot, q.textWord));
    G::freeMenuWidget(G::screenWord(slot, q.menuWord));
}

}  // namespace

void cGame::handleOnlinePromptScreen(int32_t msg) {
    const int32_t slot = messageWord(msg, Message::target);
    switch (messageWord(msg, Message::code)) {
        case MessageCode::CREATE:
            // Stays true for as long as this screen exists; the DESTROY case clears it.
            s_onlineFromPrompt = true;
            createQuestion(slot, kOnlineAsk, UIMENU::s_questionX, UIMENU::s_questionY);
            break;
        case MessageCode::ACTIVATE:
            // Runs on each activation, so a player who comes back to this screen finds no selected
            // again.
            select(slot, kOnlineAsk);
            clearKeys();
            screenWord(slot, Screen::repaint) = REPAINT_ALL;
            break;
        case MessageCode::DEACTIVATE:
            clearKeys();
            break;
        case MessageCode::UPDATE:
            updateOnlineQuestion(msg, slot);
            break;
        case MessageCode::PAINT:
            paintOnlineQuestion(slot);
            break;
        case MessageCode::DESTROY:
            destroyQuestion(slot, kOnlineAsk);
            s_onlineFromPrompt = false;
            // Saves the bit that updateOnlineQuestion set or cleared in s_options. Without an
            // answer, the options are stored as they stand.
            writeOptions();
            break;
        default:
            break;
    }
}

void cGame::handleSoundPromptScreen(int32_t msg) {
    const int32_t slot = messageWord(msg, Message::target);
    switch (messageWord(msg, Message::code)) {
        case MessageCode::CREATE:
            createQuestion(slot, kSoundAsk, UIMENU::s_promptX, UIMENU::s_promptY);
            // Has to follow createQuestion, which loads the stored options and would undo it.
            // Sound is thus on until no is confirmed, in step with the preselected yes.
            s_options |= OptionBit::SOUND;
            break;
        case MessageCode::ACTIVATE:
            select(slot, kSoundAsk);
            // Set once per activation here, whereas the online question sets its soft keys in each
            // asking update.
            setSoftKeys(kOkIcon, -1);
            screenWord(slot, Screen::repaint) = REPAINT_ALL;
            break;
        case MessageCode::UPDATE:
            updateSoundQuestion(msg, slot);
            break;
        case MessageCode::PAINT:
            paintSoundQuestion(slot);
            break;
        case MessageCode::DESTROY:
            destroyQuestion(slot, kSoundAsk);
            writeOptions();
            break;
        default:
            break;
    }
}
