/*
 * Handles the messages of a screen that shows either the party's current status or the journey's
 * results, chosen by the widget word of its screen slot. Creation works out the figures and starts
 * the parchment sliding. Each update with input asks for a full repaint, and paint draws and then
 * clears that request. The figures come from cGame's game-state words and from StatusLevels, so
 * those have to be up to date before the first paint.
 */
#include "game/screens/StatusSummary.h"

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/screens/ScreenParts.h"
#include "game/screens/StatusLevels.h"
#include "game/shell/Panels.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

using G = cGame;
using GS = cGame::GameState;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using SS = StatusSummary;
using SL = StatusLevels;
using namespace screen_parts;

constexpr int32_t kTitleFont = 2;
constexpr int32_t kTitlePalette = 1;
constexpr int32_t kTitleY = 35;
constexpr int32_t kTextFont = 0;
constexpr int32_t kTextPalette = 0;
constexpr int32_t kHintPalette = 1;
constexpr int32_t kHintRise = 37;
constexpr int32_t kLocationY = 85;
constexpr int32_t kStatusBlockY = 125;
constexpr int32_t kFirstResultY = 85;
constexpr int32_t kTitleLineY = 325;
constexpr int32_t kScoreLineY = 355;
// The frame clock counts milliseconds, so testing this bit shows the hint for 512 ms and hides it
// for the next 512.
constexpr int64_t kBlinkBit = 0x200;
constexpr int32_t kLost = 2;

bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

int32_t& screen(int32_t slot, int32_t w) { return G::screenWord(slot, w); }

String* pool(int32_t entry) { return getStringConstant(entry); }

// The name of the current location (word 1 of its leg row).
String* locationName() {
    ObjectArray* legs = G::s_legs;
    const int32_t l = word(GS::CURRENT_LOCATION);
    if (!filled(legs) || l < 0 || l >= legs->m_length) return empty();
    auto* row = static_cast<ShortArray*>(legs->data()[l]);
    if (!filled(row) || row->m_classId != ClassId::ShortArray || row->m_length < 2) return empty();
    return text(row->data()[1]);
}

// The start choice's name; an empty text for a word out of range.
String* startChoiceName() {
    const int32_t choice = word(GS::START_CHOICE);
    if (choice < 0 || choice >= SS::START_CHOICES) {
        DebugPrintf("cGame.handleStatusSummaryScreen: start choice %d has no name", int(choice));
        return empty();
    }
    return text(SS::TEXT_FIRST_START_CHOICE + choice);
}

// The end title's label; an empty text for a word out of range.
String* endTitle() {
    const int32_t title = word(GS::END_TITLE);
    ObjectArray* labels = G::s_scoreLabels;
    // Both limits apply: title 6 is the last one accepted even if the label array is longer, and a
    // shorter array lowers that.
    if (!filled(labels) || title < 0 || title >= labels->m_length || title >= SS::END_TITLES) {
        DebugPrintf("cGame.handleStatusSummaryScreen: end title %d has no label", int(title));
        return empty();
    }
    Object* o = labels->data()[title];
    return o != nullptr && o->m_classId == ClassId::String ? static_cast<String*>(o) : empty();
}

int32_t membersLeft() {
    int32_t n = 0;
    // Each comparison adds 1 or 0, so states -1, 2 and 0 count as two members left.
    for (int32_t m = 0; m < GS::MEMBER_STATE_COUNT; ++m) n += word(GS::MEMBER_STATE + m) != kLost;
    return n;
}

void paintStatusView() {
    const int32_t middle = G::s_screenWidth / 2;
    if (ASprite* f = font(kTextFont)) f->setCurrentPalette(kTextPalette);
    drawText(kTitleFont, kTitlePalette, text(SS::TEXT_TITLE), UIINGAME::s_journalX, kTitleY, CENTRED);
    drawText(kTextFont, kTextPalette, join(locationName(), pool(SS::STR_LOCATION_SUFFIX)), middle, kLocationY,
             CENTRED);
    const int32_t y = SL::drawStatusPage(kStatusBlockY);
    SL::drawStatusRow(text(SL::TEXT_PACE), text(SS::paceText(SL::s_statusPace)), middle, y);
    if (TNLibPlayer* p = SL::s_statusPlayer) {
        p->update(G::s_frameTime);
        p->render();
    }
}

void paintResultsView() {
    const int32_t middle = G::s_screenWidth / 2;
    drawText(kTitleFont, kTitlePalette, pool(SS::STR_RESULTS_TITLE), UIINGAME::s_journalX, kTitleY, CENTRED);
    if (ASprite* f = font(kTextFont)) f->setCurrentPalette(kTextPalette);
    struct Row {
        String* label;
        String* value;
    };
    // The values are read before the first row is drawn. Distance adds the current leg, held with
    // 8 fraction bits, to the whole units already done: 120 done and a leg of 2688 (10.5) give
    // 130. Money counts what was spent as well as what is left, so 40 left and 60 spent show 100.
    const Row rows[] = {
        {pool(SS::STR_START), startChoiceName()},
        {text(SL::TEXT_DAYS), number(word(GS::DAYS_ELAPSED))},
        {text(SL::TEXT_DISTANCE), number(word(GS::DISTANCE_DONE) + (word(GS::LEG_DISTANCE) >> 8))},
        {pool(SS::STR_MONEY), number(word(GS::MONEY) + word(GS::MONEY_SPENT))},
        {text(SL::TEXT_PARTY), join(number(membersLeft()), pool(SL::STR_PARTY_SUFFIX))},
        {pool(SS::STR_GOOD), number(word(GS::SCORE_TALLY))},
        {pool(SS::STR_MEDIUM), number(word(GS::SCORE_TALLY + 1))},
        {pool(SS::STR_BAD), number(word(GS::SCORE_TALLY + 2))},
    };
    int32_t y = kFirstResultY;
    for (const Row& row : rows) {
        SL::drawStatusRow(row.label, row.value, middle, y);
        y += SL::ROW_PITCH;
    }
    ASprite* f = font(kTextFont);
    if (f == nullptr) return;
    f->drawString(G::s_graphics, join(pool(SS::STR_TITLE_LINE), endTitle()), nullptr, middle, kTitleLineY, CENTRED,
                  true);
    f->drawString(G::s_graphics, join(pool(SS::STR_SCORE_LINE), number(word(GS::FINAL_SCORE))), nullptr, middle,
                  kScoreLineY, CENTRED, true);
}

void paint(int32_t slot) {
    // Returning before the word is cleared keeps the request pending when there is no graphics to
    // draw on.
    if (screen(slot, Screen::repaint) != G::REPAINT_ALL || G::s_graphics == nullptr) return;
    const int32_t offset = Panels::offset(SS::PARCHMENT_PANEL, 0);
    const int32_t x0 = G::s_screenWidth / 2 + offset;
    paintFrame(SLOT_PARCHMENT, 0, x0, G::s_screenHeight / 2);
    paintFrame(SLOT_PARCHMENT, 1, x0, G::s_screenHeight / 2);
    // The text is placed without the panel's offset, so it waits until the parchment is at rest;
    // during the slide only the parchment shows.
    if (offset == 0) {
        if (screen(slot, Screen::widget) == SS::STATUS_VIEW)
            paintStatusView();
        else
            paintResultsView();
        if ((G::s_frameClock & kBlinkBit) != 0)
            drawText(kTextFont, kHintPalette, text(SS::TEXT_HINT), G::s_screenWidth / 2,
                     G::s_screenHeight - kHintRise, CENTRED);
    }
    G::drawSoftKeys(0);
    screen(slot, Screen::repaint) = 0;
}

void update(int32_t msg, int32_t slot) {
    // Without input the screen stays passive and repaints only when the screen above it asks for a
    // full repaint, since that one draws over it.
    if (!G::isInputFor(msg)) {
        const int32_t above = screen(slot, Screen::child);
        if (above >= 0 && above < G::SCREEN_SLOTS && screen(above, Screen::repaint) == G::REPAINT_ALL)
            screen(slot, Screen::repaint) = G::REPAINT_ALL;
        return;
    }
    // The close is posted as a message, and the rest of this update still runs for the slot.
    // Clearing the pointer release keeps the same tap from being handled again.
    if (G::isTapReleased() || G::isKeyReleased(G::GameKey::FIRE)) {
        G::setScriptFlag(ScriptFlag::SCREEN_CLOSED, true);
        G::postMessage(MessageCode::CLOSE, slot, 0);
        G::clearPointerRelease();
    }
    // The blinking hint, the sliding panel and the status player change with time, so every frame
    // with input is repainted.
    screen(slot, Screen::repaint) = G::REPAINT_ALL;
}

}  // namespace

int32_t StatusSummary::paceText(int32_t pace) {
    return pace == SL::PACE_ON_TIME ? TEXT_ON_TIME : pace == SL::PACE_LATE ? TEXT_LATE : TEXT_VERY_LATE;
}

void StatusSummary::handleStatusSummaryScreen(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (G::messageWord(msg, G::Message::code)) {
        // The widget word must already hold the view here. The figures are calculated in this step
        // because painting runs repeatedly and would redo them.
        case MessageCode::CREATE:
            if (screen(slot, Screen::widget) == STATUS_VIEW)
                SL::updateStatusLevels();
            else
                G::evaluateResults();
            Panels::slidePanel(PARCHMENT_PANEL, 0, Panels::SLIDE_MS);
            G::playSound(G::SOUND_CHANNEL_EFFECTS, OPEN_SOUND, false);
            break;
        // Dropping old keys first keeps the press that opened the screen from closing it at once,
        // and lowering the flag lets update raise it afresh.
        case MessageCode::ACTIVATE:
            G::clearKeys();
            G::setSoftKeys(G::SOFT_KEY_NONE, G::SOFT_KEY_NONE);
            G::setScriptFlag(ScriptFlag::SCREEN_CLOSED, false);
            screen(slot, Screen::repaint) = G::REPAINT_ALL;
            break;
        case MessageCode::UPDATE:
            update(msg, slot);
            break;
        case MessageCode::PAINT:
            paint(slot);
            break;
        case MessageCode::DEACTIVATE:
            Panels::slidePanel(PARCHMENT_PANEL, 0, Panels::SLIDE_MS);
            G::clearKeys();
            break;
        // The player is held in a static field, which would keep it reachable after the screen is
        // gone.
        case MessageCode::DESTROY:
            SL::s_statusPlayer = nullptr;
            break;
        default:
            break;
    }
}
