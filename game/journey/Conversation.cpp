// The conversation screen and its name entry.
#include "game/journey/Conversation.h"

#include <cstdint>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/journey/Cinematics.h"
#include "game/shell/Panels.h"
#include "game/shell/UILayout.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

// Runs the conversation screen as a set of message handlers on one screen slot: handleConversation
// sends each message to create, activate, update, paint, deactivate or destroy. The four words of
// s_conversation choose what appears, and the mode word is read again at every stage, so it has to
// stay unchanged until destroy has run. Create takes the widgets a mode needs; update moves the
// slot from starting to active to closing and then posts the close. Destroy frees the widgets and
// raises the script flag. The name entry keeps its buffer, cursor and timer in statics, which
// updateTextEntry changes and paintNameEntry reads.
ConversationStatics Conversation_statics;
TV_STATIC_RUN(ClassId::cGame, Conversation_statics, &ConversationStatics::s_portraitPlayer,
              &ConversationStatics::s_textEntry, &ConversationStatics::s_textEntryString,
              &ConversationStatics::s_richTextIcons);

namespace {

using G = cGame;
using C = Conversation;
using Mode = Conversation::Mode;
using Screen = cGame::Screen;
using Key = cGame::GameKey;
using TB = cGame::TextBox;
using W = cGame::MenuWidget;

// Substates of the slot, changed by posted SET_SUBSTATE messages. The usual order is starting,
// active, closing, but a page turn in a speech goes from active back to starting.
constexpr int32_t kStarting = 0;
constexpr int32_t kActive = 1;
constexpr int32_t kClosing = 2;

// Elements of s_conversation.
constexpr int32_t kSubject = 0;  // speech text id, answer list or member type
constexpr int32_t kMode = 1;
constexpr int32_t kSpeaker = 2;  // TEXT; the prompt line in the other modes
// 0 puts the portrait at the left screen edge and the text further right; other values put the
// portrait at the right edge.
constexpr int32_t kSide = 3;

// Speech.
constexpr int32_t kLeftTextOffset = 130;
constexpr int32_t kRightTextOffset = 10;
constexpr int32_t kTextBelow = 50;
constexpr int32_t kSpeechHeight = 100;
constexpr int32_t kPortraitsPerPack = 6;
constexpr int32_t kFirstPortraitPack = 7;
constexpr int32_t kMirrored = 1;
constexpr int32_t kContinueAnim = 23;
constexpr int32_t kContinueInset = 32;
constexpr int32_t kContinueRise = 100;

// Answers.
constexpr int32_t kListStyle = 2;
constexpr int32_t kListHeight = 120;
constexpr int32_t kListBelow = 60;
constexpr int32_t kListLeft = 20;
constexpr int32_t kItemHeight = 44;
constexpr int32_t kListRows = 3;
constexpr int32_t kCentred = 3;
constexpr int32_t kDescriptionY = 85;
constexpr int32_t kDescriptionAnchor = 1;
constexpr int32_t kChancePanelShift = 50;
// Text ids of answers that createChoice disables whenever they occur in a list.
constexpr int32_t kHiddenAnswers[] = {8943, 8830, 8871};
constexpr int32_t kListSound = 17;

// Panels: the offsets where they park out of view.
constexpr int32_t kDescriptionOut = -170;
constexpr int32_t kDialogueOut = 170;
constexpr int32_t kChanceOut = 100;

// Interface sprite frames.
constexpr int32_t kDialogueFrame = 65;
constexpr int32_t kDescriptionFrame = 98;

// Prompts and the name entry.
constexpr int32_t kPromptFont = 2;
constexpr int32_t kTextFont = 0;
constexpr int32_t kTextPalette = 0;    // dark ink on the dialogue panel's parchment
constexpr int32_t kPromptPalette = 1;  // gold over the scene and the panel's rim
constexpr int32_t kPromptY = 322;
constexpr int32_t kEntryHintText = 2290;
constexpr int32_t kEntryHintY = 372;
constexpr int32_t kPoolCursor = 174;
constexpr int32_t kPoolEntryFailed = 203;
// Tested against the clock, so the cursor is on for 512 units of now() and off for the next 512.
constexpr int32_t kCursorBlinkBit = 512;
constexpr int32_t kFirstMember = 13;
constexpr int32_t kMembers = 5;
constexpr int32_t kOkText = 2057;
constexpr int32_t kDeleteText = 2058;
constexpr int32_t kOkIcon = 149;
constexpr int32_t kDeleteIcon = 155;
// Updates before a letter is committed. The timer is decremented first and commits on reaching 1,
// so 2 commits on the next update, while 5 runs 4, 3, 2, 1 and commits on the fourth.
constexpr int32_t kTypedCommitTime = 2;
constexpr int32_t kKeyboardCommitTime = 5;
constexpr int32_t kBackspace = 8;
constexpr int32_t kSoftKeyTested = 64;

// Tells whether the array has storage, not whether it holds anything: an array of zeros passes.
bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

// A missing array or a too short one reads as -1, the value clearConversation stores, so callers
// handle both alike. The index must not be negative.
int32_t element(int32_t i) {
    const IntArray* c = G::s_conversation;
    return filled(c) && i < c->m_length ? c->data()[i] : -1;
}

// A missing panel reads as 0, in place, so paint does not wait for it.
int32_t panelOffset(int32_t panel) {
    IntArray* p = Panels::panel(panel);
    return p != nullptr ? p->data()[Panels::OFFSET] : 0;
}

bool panelMoving(int32_t panel) {
    IntArray* p = Panels::panel(panel);
    return p != nullptr && p->data()[Panels::TIME_LEFT] > 0;
}

void raiseScreenClosed() { Cinematics::s_scriptFlags |= 1 << ScriptFlag::SCREEN_CLOSED; }

// Gives a pointer into the live record, or null for a slot out of range (such as the -1 of an
// unused widget), an empty slot or a record too short to read. Callers can then index the words
// without further checks.
int32_t* textBoxRecord(int32_t slot) {
    ObjectArray* boxes = G::s_textBoxes;
    if (boxes == nullptr || slot < 0 || slot >= boxes->m_length) return nullptr;
    auto* r = static_cast<IntArray*>(boxes->data()[slot]);
    return r != nullptr && r->m_length >= G::TEXT_BOX_WORDS ? r->data() : nullptr;
}

// The player is made on first use and kept in the HUD table, so later speeches reuse it. Null when
// the table is missing or too short.
TNLibPlayer* continueArrow() {
    ObjectArray* hud = G::s_hudPlayers;
    if (hud == nullptr || hud->m_length <= C::CONTINUE_PLAYER) return nullptr;
    auto* p = static_cast<TNLibPlayer*>(hud->data()[C::CONTINUE_PLAYER]);
    if (p == nullptr) {
        p = newObject<TNLibPlayer>();
        hud->data()[C::CONTINUE_PLAYER] = p;
    }
    return p;
}

// The arrow at the speech box's lower right, following the dialogue panel.
void placeContinueArrow(int32_t slot) {
    TNLibPlayer* p = continueArrow();
    const int32_t* box = textBoxRecord(G::screenWord(slot, Screen::widget));
    if (p == nullptr || box == nullptr) return;
    // X is the box's centre, so half the width leads to its right edge: X 330 and width 400 give
    // 330 + 200 - 32 = 498.
    p->x = box[TB::X] + box[TB::WIDTH] / 2 - kContinueInset;
    // With a height of 100 this is Y - 50 when the panel is in place, and Y + 120 when it is
    // parked at 170.
    p->y = panelOffset(C::DIALOGUE_PANEL) + box[TB::HEIGHT] / 2 + box[TB::Y] - kContinueRise;
}

// The speaker's portrait bank: pack "/<p + 7>" entry 0 holds speakers
// 6p to 6p + 5, one animation each.
void loadPortrait(int32_t portraitX, bool left) {
    int32_t speaker = element(kSpeaker);
    // Speaker 0 stands for the player's current character. A negative speaker has no portrait and
    // leaves the empty player that create made.
    if (speaker == 0) speaker = G::gameStateWord(G::GameState::CHARACTER);
    if (speaker < 0) return;
    C::s_speaker = speaker;
    // Speaker 14 gives pack 14 / 6 = 2, whose file number is 2 + 7 = 9, and animation 14 % 6 = 2.
    const int32_t pack = speaker / kPortraitsPerPack;
    // Speakers of the same pack share the loaded bank. The pack number is stored before the load,
    // but loading depends on the sprite being null, so a failed load is tried again at the next
    // speech.
    if (G::s_portraitPack != pack) {
        G::s_portraitSprite = G::releaseSprite(G::s_portraitSprite);
        G::s_portraitPack = pack;
    }
    String* prefix = getStringConstant(G::PACK_PORTRAITS);
    if (G::s_portraitSprite == nullptr && prefix != nullptr) {
        G::openPack(prefix->concat(String::valueOf(pack + kFirstPortraitPack)));
        ByteArray* data = G::readPackEntry(0);
        if (data != nullptr) {
            if (auto* bank = newObject<ASprite>()) {
                bank->load(data, 0, 0xFFFFFF, true);
                bank->allocImageCache(G::CACHE_SPRITES);
                bank->setCurrentPalette(G::gameStateWord(G::GameState::CHARACTER));
                G::s_portraitSprite = bank;
            }
        } else {
            DebugPrintf("cGame.handleConversation: no portraits for speaker %d", int(speaker));
        }
        G::closePack();
    }
    C::s_portraitAnim = speaker % kPortraitsPerPack;
    if (G::s_portraitSprite == nullptr) return;
    TNLibPlayer* p = newObject<TNLibPlayer>(G::s_portraitSprite, portraitX, UIDIALOG::s_portraitY);
    if (p == nullptr) return;
    p->setAnim(C::s_portraitAnim, 0);
    if (left) p->flags = kMirrored;
    C::s_portraitPlayer = p;
}

void createText(int32_t slot) {
    const int32_t widget = G::allocTextBox();
    // Stored before the arrow is placed, because placeContinueArrow finds the box through the
    // slot.
    G::screenWord(slot, Screen::widget) = widget;
    const bool left = element(kSide) == 0;
    const int32_t portraitX = left ? 0 : G::s_screenWidth;
    const int32_t offset = left ? kLeftTextOffset : kRightTextOffset;
    // A subject of -1 takes the message text from the game state and is written back into the
    // conversation. The storage check is needed because element also gives -1 when there is no
    // array.
    if (element(kSubject) == -1 && filled(G::s_conversation))
        G::s_conversation->data()[kSubject] = G::gameStateWord(G::GameState::MESSAGE_TEXT);
    // The box is placed by its centre, so its left edge falls on the offset: on the left side a
    // width of 400 gives a centre of 130 + 200 = 330.
    G::setTextBoxEx(widget, element(kSubject), offset + UIDIALOG::s_textWidth / 2, UIDIALOG::s_textY + kTextBelow,
                    UIDIALOG::s_textWidth, kSpeechHeight, kTextFont, kTextPalette, true);
    loadPortrait(portraitX, left);
    if (TNLibPlayer* arrow = continueArrow()) {
        G::setPlayer(arrow, G::SPRITE_UI, kContinueAnim, 0, 0);
        placeContinueArrow(slot);
    }
}

void showDescription(int32_t widget, int32_t text) {
    G::setTextBox(widget, text, G::s_screenWidth / 2, kDescriptionY, UIDIALOG::s_textWidth, kSpeechHeight, kTextFont,
                  kDescriptionAnchor);
}

// -1 stands both for an answer without a description and for an answer that has no record.
int32_t description(int32_t answer) {
    const int32_t* c = C::choice(answer);
    return c != nullptr ? c[C::CHOICE_DESCRIPTION] : -1;
}

int32_t cinematic(int32_t answer) {
    const int32_t* c = C::choice(answer);
    return c != nullptr ? c[C::CHOICE_CINEMATIC] : -1;
}

void createChoice(int32_t slot) {
    // Drops the empty player create made, since an answer list has no portrait.
    C::s_portraitPlayer = nullptr;
    const int32_t menu = G::allocMenuWidget();
    G::createMenuWidget(menu, element(kSubject), kListStyle, UIDIALOG::s_choicesWidth / 2 + kListLeft,
                        UIDIALOG::s_choicesY + kListBelow, UIDIALOG::s_choicesWidth, kListHeight, kItemHeight, kCentred,
                        0, kListRows, C::s_choiceMask, 0);
    // Without a list the slot stays free: the screen holds no menu.
    const int32_t* m = G::menuRecord(menu);
    G::screenWord(slot, Screen::widget2) = m != nullptr && m[W::list] >= 0 ? menu : -1;

    // A text box is taken only if at least one answer has a description; it is then reused for
    // whichever answer is selected.
    bool anyDescription = false;
    for (int32_t a = 0; G::s_choices != nullptr && a < G::s_choices->m_length; ++a)
        anyDescription = anyDescription || description(a) != -1;
    const int32_t widget = anyDescription ? G::allocTextBox() : -1;
    G::screenWord(slot, Screen::widget) = widget;
    // The screen opens on answer 0, so its description decides whether the chance panel is shifted
    // by 50. A failed box allocation counts as no description.
    if (description(0) == -1 || widget < 0) {
        C::s_chancePanelY = 0;
    } else {
        showDescription(widget, description(0));
        C::s_chancePanelY = kChancePanelShift;
    }
    Panels::slidePanel(C::CHANCE_PANEL, 0, Panels::SLIDE_MS);
    for (int32_t text : kHiddenAnswers) G::setMenuItemEnabled(G::screenWord(slot, Screen::widget2), text, false);
}

void createNameEntry() {
    // Member types 13 to 17 map to names 0 to 4, so type 15 edits name 2. Other types, or a name
    // table that is too short, are logged and the entry starts empty.
    const int32_t member = element(kSubject) - kFirstMember;
    ObjectArray* names = G::s_partyNames;
    String* name = nullptr;
    if (names != nullptr && member >= 0 && member < kMembers && member < names->m_length)
        name = static_cast<String*>(names->data()[member]);
    else
        DebugPrintf("%s no party member of type %d", String::toCString(getStringConstant(kPoolEntryFailed)).c_str(),
                    int(element(kSubject)));
    C::initTextEntry(name, C::ENTRY_LENGTH);
}

void create(int32_t slot) {
    C::s_portraitPlayer = newObject<TNLibPlayer>();
    G::screenWord(slot, Screen::timer) = 0;
    // Both widgets start as -1 because a mode fills only those it uses, and destroy frees whatever
    // is not negative.
    G::screenWord(slot, Screen::widget) = -1;
    G::screenWord(slot, Screen::widget2) = -1;
    switch (element(kMode)) {
        case Mode::TEXT: createText(slot); break;
        case Mode::CHOICE: createChoice(slot); break;
        case Mode::NAME_ENTRY: createNameEntry(); break;
        default: DebugPrintf("cGame.handleConversation: mode %d is not a conversation", int(element(kMode))); break;
    }
    // Posted for an unknown mode too: the default case in update then closes the screen, so it
    // cannot stay open with nothing to answer.
    G::postMessage(G::MessageCode::SET_SUBSTATE, slot, kStarting);
}

void activate(int32_t slot) {
    // Drops earlier key releases, which update would otherwise take as a tap on the new screen.
    G::clearKeys();
    if (element(kMode) == Mode::NAME_ENTRY)
        G::setSoftKeysByText(kOkText, kDeleteText);
    else
        G::setSoftKeysByText(C::s_conversationLeftKey, C::s_conversationRightKey);
    G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
}

void toSubState(int32_t slot, int32_t subState) {
    // With the timer at 0, the starting or closing substate passes on its first update.
    G::screenWord(slot, Screen::timer) = 0;
    G::postMessage(G::MessageCode::SET_SUBSTATE, slot, subState);
}

// Any byte other than a space counts, digits included; the scan ends at the first 0. An entry of
// spaces alone therefore cannot be confirmed.
bool entryHasLetter() {
    ByteArray* e = C::s_textEntry;
    if (!filled(e)) return false;
    for (int32_t i = 0; i < e->m_length && e->data()[i] != 0; ++i) {
        if (e->data()[i] != ' ') return true;
    }
    return false;
}

void updateChoice(int32_t slot) {
    const int32_t menu = G::screenWord(slot, Screen::widget2);
    int32_t* m = G::menuRecord(menu);
    // Read before the menu is updated, as the only way to tell a real change of selection from a
    // repeated one; without it the sound and cinematic could restart on the same answer.
    const int32_t before = m != nullptr ? m[W::selected] : -1;
    if (m != nullptr && G::updateMenuWidget(menu) != 0 && m[W::selected] != before) {
        G::playSound(G::SOUND_CHANNEL_EFFECTS, kListSound, false);
        const int32_t s = m[W::selected];
        if (cinematic(s) != -1) Cinematics::startCinematic(cinematic(s));
        const int32_t widget = G::screenWord(slot, Screen::widget);
        if (description(s) == -1 || widget < 0) {
            Panels::slidePanel(C::DESCRIPTION_PANEL, kDescriptionOut, Panels::SHORT_SLIDE_MS);
        } else {
            showDescription(widget, description(s));
            Panels::slidePanel(C::DESCRIPTION_PANEL, 0, Panels::SHORT_SLIDE_MS);
        }
    }
    // Accepting leaves the selection as the answer, and is tested first, so it wins when both soft
    // keys are hit in one update. It also closes a screen whose menu could not be made.
    if (G::s_zoneTapped || G::isSoftKeyTapped(1) || G::isKeyReleased(Key::FIRE) || G::isKeyReleased(Key::SOFT_LEFT)) {
        // Cancelling exists only when a right key was set. The selection becomes -1 before the
        // menu is freed, so no answer is left in it.
        toSubState(slot, kClosing);
    } else if (C::s_conversationRightKey != -1 && (G::isSoftKeyTapped(2) || G::isKeyReleased(Key::SOFT_RIGHT))) {
        if (m != nullptr) m[W::selected] = -1;
        toSubState(slot, kClosing);
    }
}

void updateNameEntry(int32_t slot) {
    const int32_t r = C::updateTextEntry(C::ENTRY_LENGTH);
    if (r == C::ENTRY_CONFIRMED) toSubState(slot, kClosing);
    // Only the first byte matters here: an entry of spaces can still be deleted although it cannot
    // be confirmed.
    const bool empty = !filled(C::s_textEntry) || C::s_textEntry->data()[0] == 0;
    G::setSoftKeys(entryHasLetter() ? kOkIcon : -1, empty ? -1 : kDeleteIcon);
}

void update(int32_t msg, int32_t slot) {
    if (!G::isInputFor(msg)) {
        const int32_t child = G::screenWord(slot, Screen::child);
        // When the screen above repaints in full, this one has to be redrawn beneath it, even
        // though it takes no input.
        if (child >= 0 && child < G::SCREEN_SLOTS && G::screenWord(child, Screen::repaint) == G::REPAINT_ALL)
            G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
        G::clearPointerRelease();
        return;
    }
    // A reference into the slot, so the 0 that toSubState writes is also what the countdown at the
    // end of this method sees.
    int32_t& timer = G::screenWord(slot, Screen::timer);
    const int32_t subState = G::screenWord(slot, Screen::subState);
    if (subState == kStarting || subState == kClosing) {
        // A tap or accept key cuts the remaining wait short.
        if (G::s_zoneTapped || G::isKeyReleased(Key::SOFT_LEFT) || G::isKeyReleased(Key::FIRE)) timer = 0;
        if (timer < 1) {
            if (subState == kStarting) {
                if (element(kMode) == Mode::CHOICE && cinematic(0) != -1) Cinematics::startCinematic(cinematic(0));
                G::postMessage(G::MessageCode::SET_SUBSTATE, slot, kActive);
            } else {
                // The script flag comes with the destroy, once the answer is
                // in the last-menu record and the slot is free.
                G::postMessage(G::MessageCode::CLOSE, slot, 0);
            }
        }
    } else if (subState == kActive) {
        switch (element(kMode)) {
            case Mode::TEXT: {
                const int32_t r = G::updateTextBox(G::screenWord(slot, Screen::widget));
                if (r == G::TEXT_BOX_CONFIRMED) toSubState(slot, kClosing);
                else if (r == G::TEXT_BOX_PAGE_TURNED) toSubState(slot, kStarting);
                placeContinueArrow(slot);
                if (TNLibPlayer* arrow = continueArrow()) arrow->update(G::s_frameTime);
                break;
            }
            case Mode::CHOICE: updateChoice(slot); break;
            case Mode::NAME_ENTRY: updateNameEntry(slot); break;
            default: toSubState(slot, kClosing); break;
        }
    }
    G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
    // The wait does not run while the dialogue panel slides: a timer of 3 lasts three updates
    // counted from when the panel stops.
    if (timer > 0 && !panelMoving(C::DIALOGUE_PANEL)) --timer;
    G::clearPointerRelease();
}

void drawPrompt() {
    if (element(kSpeaker) != -1)
        G::drawFontString(kPromptFont, kPromptPalette, G::getString(element(kSpeaker)), UIDIALOG::s_promptX, kPromptY,
                          kCentred);
}

void paintChoice(int32_t slot) {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    drawPrompt();
    const int32_t subState = G::screenWord(slot, Screen::subState);
    // While starting, drawing is limited to the list's area. The clip is widened again at the end
    // of this method, or the soft keys would be cut off.
    if (subState == kStarting) g->setClip(0, UIDIALOG::s_choicesY, UIDIALOG::s_choicesWidth, kListHeight);
    const int32_t menu = G::screenWord(slot, Screen::widget2);
    C::paintRichText(menu, 0, 0, subState != kStarting);
    const int32_t* m = G::menuRecord(menu);
    const int32_t widget = G::screenWord(slot, Screen::widget);
    // The selection is -1 after a cancel, so it is checked before it is used to look up a
    // description.
    if (m != nullptr && m[W::selected] >= 0 && description(m[W::selected]) != -1 && widget >= 0) {
        // The same offset moves frame and text, so they slide as one.
        const int32_t dy = panelOffset(C::DESCRIPTION_PANEL);
        if (ASprite* ui = G::spriteAt(G::SPRITE_UI)) ui->paintFrame(g, kDescriptionFrame, 0, dy, 0, 0, 0);
        G::paintTextBox(widget, kTextPalette, 0, dy, kCentred);
    }
    g->setClip(0, 0, G::s_screenWidth, G::s_screenHeight);
}

void paintNameEntry() {
    drawPrompt();
    String* entry = C::s_textEntryString != nullptr ? C::s_textEntryString : getStringConstant(G::STR_EMPTY);
    // The cursor is hidden when the entry is full, and while a letter is still waiting to be
    // committed.
    const bool blink = (G::now() & kCursorBlinkBit) != 0 && entry->length() <= C::ENTRY_LENGTH - 1 &&
                       C::s_textEntryTimer <= 0;
    String* cursor = getStringConstant(blink ? kPoolCursor : G::STR_EMPTY);
    G::drawFontString(kTextFont, kTextPalette, entry->concat(cursor), G::s_screenWidth / 2,
                      UIDIALOG::s_textY + kTextBelow, kCentred);
    G::drawFontString(kTextFont, kTextPalette, G::getString(kEntryHintText), UIDIALOG::s_promptX, kEntryHintY,
                      kCentred);
    G::paintTouchKeyboard(UIINGAME::s_keyboardY);
}

void paint(int32_t slot) {
    int32_t& repaint = G::screenWord(slot, Screen::repaint);
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    if (repaint != G::REPAINT_ALL || g == nullptr) return;
    g->setClip(0, 0, G::s_screenWidth, G::s_screenHeight);
    const int32_t dialogueY = panelOffset(C::DIALOGUE_PANEL);
    if (ASprite* ui = G::spriteAt(G::SPRITE_UI))
        ui->paintFrame(g, kDialogueFrame, 0, dialogueY + UIINGAME::s_sceneY, 0, 0, 0);
    // During the slide only the frame is drawn. Leaving here keeps the repaint request set, so the
    // contents follow once the offset reaches 0.
    if (dialogueY != 0) return;
    switch (element(kMode)) {
        case Mode::TEXT:
            // The portrait's animation advances with painting, whereas the arrow's advances in
            // update and is only drawn here.
            if (TNLibPlayer* p = C::s_portraitPlayer) p->updateAndRender();
            G::paintTextBox(G::screenWord(slot, Screen::widget), kTextPalette, 0, 0, kCentred);
            placeContinueArrow(slot);
            if (TNLibPlayer* arrow = continueArrow()) arrow->render();
            break;
        case Mode::CHOICE: paintChoice(slot); break;
        case Mode::NAME_ENTRY: paintNameEntry(); break;
        default: break;
    }
    G::s_softKeyTouch |= kSoftKeyTested;
    G::drawSoftKeys(0);
    repaint = 0;
}

void deactivate() {
    Panels::slidePanel(C::DIALOGUE_PANEL, kDialogueOut, Panels::SLIDE_MS);
    Panels::slidePanel(C::CHANCE_PANEL, kChanceOut, Panels::SLIDE_MS);
    G::clearKeys();
}

void destroy(int32_t slot) {
    C::s_chancePanelY = 0;
    const int32_t widget = G::screenWord(slot, Screen::widget);
    if (widget >= 0) G::freeTextBox(widget);
    // Depends on the mode word still being the one create saw; clearing the conversation earlier
    // would leave the menu allocated.
    if (element(kMode) == Mode::CHOICE) {
        const int32_t menu = G::screenWord(slot, Screen::widget2);
        if (menu >= 0) {
            G::freeMenuWidget(menu);
        } else if (G::s_lastMenu != nullptr) {
            // No menu, no answer: an older menu's answer must not stand for this one.
            for (int32_t w = 0; w < G::s_lastMenu->m_length; ++w) G::s_lastMenu->data()[w] = -1;
        }
        Panels::slidePanel(C::CHANCE_PANEL, kChanceOut, Panels::SLIDE_MS);
    }
    G::screenWord(slot, Screen::widget) = -1;
    G::screenWord(slot, Screen::widget2) = -1;
    C::s_portraitPlayer = nullptr;
    raiseScreenClosed();
}

// The entry's bytes up to the cursor (or its first empty byte) as a String.
String* entryString() {
    ByteArray* e = C::s_textEntry;
    char16_t text[C::ENTRY_LENGTH];
    int32_t n = 0;
    // The byte under the cursor is included: bytes ANNA with the cursor at 2 give ANN. The other
    // limits keep the copy inside both the entry and the local buffer.
    while (filled(e) && n <= C::s_textEntryCursor && n < e->m_length && n < C::ENTRY_LENGTH && e->data()[n] != 0) {
        // Going through uint8_t keeps bytes above 127 as 128 to 255 instead of sign-extending
        // them.
        text[n] = char16_t(uint8_t(e->data()[n]));
        ++n;
    }
    CharArray* chars = newCharArray(n);
    // If the characters cannot be allocated, the previous string stays in use.
    if (!filled(chars) && n > 0) return C::s_textEntryString;
    for (int32_t i = 0; i < n; ++i) chars->data()[i] = text[i];
    return String::valueOf(chars, 0, n);
}

}  // namespace

void Conversation::handleConversation(int32_t msg) {
    const int32_t code = G::messageWord(msg, G::Message::code);
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (code) {
        case G::MessageCode::CREATE: create(slot); break;
        case G::MessageCode::ACTIVATE: activate(slot); break;
        case G::MessageCode::UPDATE: update(msg, slot); break;
        case G::MessageCode::PAINT: paint(slot); break;
        case G::MessageCode::DEACTIVATE: deactivate(); break;
        case G::MessageCode::DESTROY: destroy(slot); break;
        default: break;
    }
}

void Conversation::clearConversation() {
    if (IntArray* c = G::s_conversation) {
        for (int32_t i = 0; i < c->m_length; ++i) c->data()[i] = -1;
    }
    for (int32_t a = 0; G::s_choices != nullptr && a < G::s_choices->m_length; ++a) {
        auto* r = static_cast<IntArray*>(G::s_choices->data()[a]);
        // Records are reset in place and null ones skipped. Words below ICON_SLOTS - 1 become 0,
        // the rest -1.
        for (int32_t w = 0; r != nullptr && w < r->m_length; ++w) r->data()[w] = w < ICON_SLOTS - 1 ? 0 : -1;
    }
}

void Conversation::initTextEntry(String* text, int32_t maxLength) {
    if (text == nullptr) text = getStringConstant(G::STR_EMPTY);
    // The rest of the entry code takes a 0 byte as the end of the text, so it relies on a new
    // buffer being zeroed.
    s_textEntry = newByteArray(ENTRY_LENGTH);
    if (text == nullptr) return;
    int32_t length = text->length();
    if (length > ENTRY_LENGTH) {
        DebugPrintf("%s the name \"%s\" is longer than %d; it is cut",
                    String::toCString(getStringConstant(kPoolEntryFailed)).c_str(), String::toCString(text).c_str(),
                    int(ENTRY_LENGTH));
        length = ENTRY_LENGTH;
    }
    for (int32_t i = 0; filled(s_textEntry) && i < length; ++i) s_textEntry->data()[i] = int8_t(text->m_chars[i]);
    // Index of the last usable cell, with maxLength held between 1 and ENTRY_LENGTH: a maxLength
    // of 0 gives 0, as 1 does.
    const int32_t last = (maxLength < 1 ? 1 : maxLength > ENTRY_LENGTH ? ENTRY_LENGTH : maxLength) - 1;
    // The cursor goes to the first free cell, or onto the last character when there is none: with
    // last at 9, length 4 gives 4 and length 10 gives 9.
    s_textEntryCursor = length < last ? length : last;
    s_textEntryTimer = 0;
    // A cut name is read back from the buffer. This must follow the cursor's setting, because
    // entryString stops at the cursor.
    s_textEntryString = length < text->length() ? entryString() : text;
}

int32_t Conversation::updateTextEntry(int32_t maxLength) {
    if (!filled(s_textEntry) || s_textEntry->m_length < ENTRY_LENGTH) initTextEntry(nullptr, maxLength);
    if (!filled(s_textEntry)) return ENTRY_IDLE;
    int8_t* e = s_textEntry->data();
    const int32_t last = (maxLength < 1 ? 1 : maxLength > ENTRY_LENGTH ? ENTRY_LENGTH : maxLength) - 1;
    int32_t& cursor = s_textEntryCursor;
    if (cursor < 0) cursor = 0;
    if (cursor > last) cursor = last;
    // Moves on only if the current cell is taken, so a character never overwrites a pending one
    // while there is room. In the last cell it replaces what is there.
    auto put = [&](int32_t c) {
        if (e[cursor] != 0 && cursor < last) ++cursor;
        e[cursor] = int8_t(c);
    };

    // Commits the pending letter by moving to the next cell and emptying it. The timer keeps
    // falling below 0 when idle, so the test for exactly 1 fires once per letter.
    if (--s_textEntryTimer == 1 && cursor < last) {
        ++cursor;
        e[cursor] = 0;
    }
    s_pressedKey = 0;
    // When several keys are released together the highest index wins. Key 0 is not looked at,
    // since 0 means none.
    for (int32_t k = G::KEY_COUNT - 1; k > 0; --k) {
        if (G::isKeyReleased(k)) {
            s_pressedKey = k;
            break;
        }
    }

    int32_t result;
    const int32_t typed = G::s_typedChar;
    if (G::isKeyReleased(Key::POUND)) {
        // A space is refused while the cursor is in the first cell.
        if (cursor == 0) return ENTRY_IDLE;
        put(' ');
        s_textEntryTimer = kTypedCommitTime;
        result = ENTRY_TYPED;
    } else if ((typed >= 'A' && typed <= 'Z') || (typed >= '0' && typed <= '9')) {
        put(typed);
        s_pressedKey = typed;
        s_textEntryTimer = kTypedCommitTime;
        // Confirming pulls the cursor back over empty cells and spaces, so the string ends at the
        // last visible character: ANNA plus two spaces moves it from 6 to 3. The letter test
        // ensures the loop finds a place to stop.
        result = ENTRY_TYPED;
    } else if ((G::isSoftKeyTapped(1) || G::isKeyReleased(Key::SOFT_LEFT)) && e[0] != 0 && entryHasLetter()) {
        while (cursor >= 0 && (e[cursor] == 0 || e[cursor] == ' ')) --cursor;
        result = ENTRY_CONFIRMED;
    } else if (G::isSoftKeyTapped(2) || G::isKeyReleased(Key::SOFT_RIGHT) || typed == kBackspace) {
        // A letter still waiting is committed first and its timer stopped; otherwise the later
        // commit would step past the emptied cell and leave a gap that ends the text.
        if (s_textEntryTimer > 1 && cursor < last) {
            ++cursor;
            e[cursor] = 0;
            s_textEntryTimer = 0;
        }
        // With AB committed the cursor is on empty cell 2, so it steps back to 1 and clears B. On
        // a filled cell, as in a full entry, that character is cleared in place.
        if (e[cursor] == 0 && cursor > 0) --cursor;
        e[cursor] = 0;
        result = ENTRY_DELETED;
    } else {
        const int32_t letter = G::getKeyboardKeyAtPointer(UIINGAME::s_keyboardY);
        if (letter == -1) return ENTRY_IDLE;
        // Written straight into the cursor's cell, unlike put: until the timer commits it, another
        // touch on the keyboard replaces this letter.
        e[cursor] = int8_t(letter);
        s_textEntryTimer = kKeyboardCommitTime;
        result = ENTRY_TYPED;
    }
    // Reached only when something was typed, deleted or confirmed; the idle returns above leave
    // the string as it was.
    s_textEntryString = entryString();
    return result;
}
