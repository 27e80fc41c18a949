/*
 * Paints the travel view and the status panel over it, turning snapshot values and game state
 * words into frames, texts and clipped gauge fills. The scene is built from back to front, and the
 * panel's figures come from the small query methods, which change nothing. Both painters also
 * advance the animation players they draw, so a second call in one frame would run those
 * animations twice as fast. Clips are narrowed for single parts and widened again afterwards,
 * which makes the order of the drawing steps matter. Absent sprites, players and tables are
 * skipped or read as 0.
 */
#include "game/journey/TravelPaint.h"

#include <algorithm>
#include <cstdlib>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/shell/Panels.h"
#include "game/journey/SceneActors.h"
#include "game/journey/Sky.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

TravelPaintStatics TravelPaint_statics;
TV_STATIC_RUN(ClassId::cGame, TravelPaint_statics);

namespace {

using GS = cGame::GameState;
using G = cGame;

constexpr int32_t kPartyPlayer = 0;
constexpr int32_t kSkyBlendPlayer = 1;
constexpr int32_t kStockPlayer = 2;
constexpr int32_t kReservePlayer = 3;
constexpr int32_t kFirstIconPlayer = 4;
constexpr int32_t kReserveIconPlayer = 6;
constexpr int32_t kDistanceIconPlayer = 7;
constexpr int32_t kLastIconPlayer = 8;
// Players 9 to 15 are drawn in one run at the end of the status panel. The chance and condition
// players belong to that run, so their panels only position them.
constexpr int32_t kFirstScriptPlayer = 9;
constexpr int32_t kChancePlayer = 14;
constexpr int32_t kConditionPlayer = 15;
constexpr int32_t kMaxCapLevel = 2;  // the gauges have three sizes

// Snapshot rows (word r + 2).
constexpr int32_t kRowDays = 0;
// Distance, condition and chance are 8.8 values and are shifted down by their readers; days and
// money are used as they are.
constexpr int32_t kRowDistance = 3;
constexpr int32_t kRowMoney = 4;
constexpr int32_t kRowCondition = 5;
constexpr int32_t kRowChance = 6;

// Panel layout.
constexpr int32_t kTextY = 74;
constexpr int32_t kDistanceX = 521;
constexpr int32_t kMoneyX = 116;
constexpr int32_t kDateY = 125;
constexpr int32_t kGaugeY = 16;
constexpr int32_t kGaugeUnit = 28;       // px per cap step
constexpr int32_t kStockLeft = -50;
constexpr int32_t kReserveRight = 587;
constexpr int32_t kIconX = 345, kIconY = 120, kIconRaisedY = 63;
constexpr int32_t kConditionY = 146, kConditionTextDx = 100;
constexpr int32_t kConditionPlayerX = 40, kConditionPlayerY = 160;
constexpr int32_t kChanceY = 140, kChanceStep = 51, kChanceFirstDx = 30;
constexpr int32_t kChancePlayerDx = 40, kChancePlayerY = 160;
constexpr int32_t kPartyDx = 10;
constexpr int32_t kStatusFont = 0, kStatusPalette = 1;
constexpr int32_t kCentre = 3;  // anchor: horizontal and vertical centre

bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

int32_t word(int32_t i) { return G::gameStateWord(i); }

// Only the first value of a row is used. Callers pass one of the row constants, so there is no
// test for a negative row.
int32_t snapshotValue(int32_t row) {
    ObjectArray* s = G::s_statusSnapshot;
    if (!filled(s) || row >= s->m_length) return 0;
    IntArray* r = static_cast<IntArray*>(s->data()[row]);
    return filled(r) && r->m_length > 0 ? r->data()[0] : 0;
}

int32_t legLength(int32_t location) {
    ObjectArray* legs = G::s_legs;
    if (!filled(legs) || location < 0 || location >= legs->m_length) return 0;
    ShortArray* row = static_cast<ShortArray*>(legs->data()[location]);
    return filled(row) && row->m_length > 0 ? row->data()[0] : 0;
}

// The caller chooses what a missing panel means: 0 leaves things in place, while a hidden offset
// keeps the panel from being drawn.
int32_t panelOffset(int32_t p, int32_t absent) {
    IntArray* row = Panels::panel(p);
    return row != nullptr ? row->data()[Panels::OFFSET] : absent;
}

TNLibPlayer* hudPlayer(int32_t i) {
    ObjectArray* players = G::s_hudPlayers;
    if (!filled(players) || i < 0 || i >= players->m_length) return nullptr;
    Object* o = players->data()[i];
    // The class is checked before the cast, so an object of another class in the table counts as
    // no player.
    return o != nullptr && o->m_classId == ClassId::TNLibPlayer ? static_cast<TNLibPlayer*>(o) : nullptr;
}

bool hasAnimation(const TNLibPlayer* p) { return p != nullptr && p->anim != -1; }

int32_t targetOf(int32_t message) { return G::messageWord(message, G::Message::target); }

bool isScreenSlot(int32_t slot) { return slot >= 0 && slot < G::SCREEN_SLOTS && filled(G::s_screens); }

// The panel's animations stop only under the pause menu.
bool panelAdvances(int32_t message) {
    const int32_t target = targetOf(message);
    // With its own screen on top, or a target that is no screen, the panel runs. Otherwise only a
    // pause menu as the direct child stops it.
    if (target == G::s_topScreen || !isScreenSlot(target)) return true;
    const int32_t child = G::screenWord(target, G::Screen::child);
    return !isScreenSlot(child) || G::screenWord(child, G::Screen::type) != G::ScreenType::PAUSE_MENU;
}

void advanceAndDraw(TNLibPlayer* p, bool advance) {
    if (p == nullptr) return;
    // Without advance the current frame is still drawn, so a halted panel freezes instead of
    // disappearing.
    if (advance) p->update(G::s_frameTime);
    p->render();
}

void paintFrame(ASprite* s, int32_t frame, int32_t x, int32_t y) {
    if (s != nullptr) s->paintFrame(G::s_graphics, frame, x, y, 0, 0, 0);
}

void clipToScreen() { G::setClip(G::s_graphics, 0, 0, G::s_screenWidth, G::s_screenHeight); }

void drawText(String* text, int32_t x, int32_t y) {
    if (text != nullptr) G::drawFontString(kStatusFont, kStatusPalette, text, x, y, kCentre);
}

String* joined(String* prefix, int32_t number) {
    String* digits = String::valueOf(number);
    return prefix != nullptr ? prefix->concat(digits) : digits;
}

String* joined(int32_t number, String* suffix) {
    String* digits = String::valueOf(number);
    return digits != nullptr && suffix != nullptr ? digits->concat(suffix) : digits;
}

// Clamped because the level is added to a first frame number; a larger one would pick a frame
// outside the three sizes.
int32_t capLevel(int32_t w) { return std::clamp(word(w), 0, kMaxCapLevel); }

// Percent of a gauge's cap and the filled width in pixels.
struct Gauge {
    int32_t percent;
    int32_t width;
};
// Levels 0 to 2 give 3 to 5 steps of 50 units and 28 px each. At level 1 the cap is 200, so a
// value of 150 is 75 percent and 4 * 75 * 28 / 100 = 84 px of 112. The percentage rounds down, so
// 1 of 200 counts as 0, and it is not limited to 100.
Gauge gauge(int32_t valueWord, int32_t levelWord) {
    const int32_t steps = capLevel(levelWord) + 3;
    const int32_t percent = (word(valueWord) >> 8) * 100 / (steps * 50);
    return {percent, steps * percent * kGaugeUnit / 100};
}

// The gauge fill drawn by its player inside the clip that shows the fill.
void paintGaugeFill(TNLibPlayer* p, int32_t clipX, int32_t clipW, int32_t y, bool advance) {
    if (p == nullptr) return;
    int32_t h = 0;
    if (p->sprite != nullptr && p->anim >= 0 && p->sprite->getAFrames(p->anim) > 0)
        h = p->sprite->getFrameHeight(p->sprite->getAnimFrame(p->anim, p->frame));
    G::setClip(G::s_graphics, clipX, y + kGaugeY, clipW, h);
    p->x = 0;
    p->y = y;
    advanceAndDraw(p, advance);
}

}  // namespace

int32_t TravelPaint::remainingDistance() {
    // A leg of 300 with 120.5 travelled leaves 180, as the fraction is dropped first. The floor of
    // 0 covers travelling past the end of the leg.
    return std::max(0, legLength(word(GS::CURRENT_LOCATION)) - (snapshotValue(kRowDistance) >> 8));
}

int32_t TravelPaint::chanceLevel() {
    // The bonus is a whole number, so the 8.8 chance is shifted down before they are added.
    return std::clamp(word(GS::CHANCE_BONUS) + (snapshotValue(kRowChance) >> 8), 0, MAX_CHANCE_LEVEL);
}

TravelPaint::ConditionLook TravelPaint::conditionLook() {
    // An afflicted member overrides the percentage, however good the condition is.
    if (G::isAnyMemberAfflicted()) return {TEXT_CONDITION_AFFLICTED, CONDITION_POOR_FRAME};
    // Cap levels 0, 1 and 2 give 150, 175 and 200. At level 0 a condition of 100 is 66 percent and
    // fair, while 101 is 67 and good.
    const int32_t cap = (word(GS::CONDITION_CAP_LEVEL) + 6) * 25;
    const int32_t p = cap > 0 ? (snapshotValue(kRowCondition) >> 8) * 100 / cap : 0;
    if (p >= 67) return {TEXT_CONDITION_GOOD, CONDITION_GOOD_FRAME};
    if (p >= 34) return {TEXT_CONDITION_FAIR, CONDITION_FAIR_FRAME};
    return {TEXT_CONDITION_POOR, CONDITION_POOR_FRAME};
}

void TravelPaint::paintTravelScene(int32_t y, int32_t message) {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    if (g == nullptr) return;
    const int32_t W = G::s_screenWidth, H = G::s_screenHeight;
    ASprite* ui = G::spriteAt(Sky::INTERFACE_SLOT);
    ASprite* common = G::spriteAt(Sky::COMMON_SLOT);
    const int32_t w9 = ui != nullptr ? ui->getFrameWidth(BACKDROP_FRAME) : 0;
    const int32_t h9 = ui != nullptr ? ui->getFrameHeight(BACKDROP_FRAME) : 0;

    // y is the vertical centre of the view. This clip, as large as the backdrop, keeps the
    // elements and the ground strip inside it.
    G::setClip(g, (W - w9) / 2, y - h9 / 2, w9, h9);
    paintFrame(ui, BACKDROP_FRAME, W / 2, y);
    G::setClip(g, (W - w9) / 2, y - h9 / 2, w9, h9);

    ObjectArray* elements = Sky::s_backgroundElements;
    if (filled(elements) && common != nullptr) {
        for (int32_t i = 0; i < std::min(elements->m_length, Sky::BACKGROUND_ELEMENTS); ++i) {
            IntArray* row = static_cast<IntArray*>(elements->data()[i]);
            if (!filled(row) || row->m_length <= Sky::ELEMENT_X) continue;
            const int32_t* e = row->data();
            const int64_t span = e[Sky::ELEMENT_SPAN], x = e[Sky::ELEMENT_X];
            // Skips elements wholly outside the screen. With a span of 30 px, x = -20 leaves 10 px
            // showing and is drawn, while x = -30 leaves 0 and is not. The sums are 64-bit so that
            // they cannot overflow.
            if (((span + x) & ~int64_t(0xFF)) > 0 && ((x - span) >> 8) < W)
                paintFrame(common, e[Sky::ELEMENT_FRAME], int32_t(x >> 8), y);
        }
    }

    if (ui != nullptr) {
        const int32_t tile = ui->getFrameWidth(GROUND_FRAME);
        // The scroll lies between minus one tile width and 0, so the first tile covers the left
        // edge: a 64 px tile at -10 is drawn at -10, 54, 118 and so on.
        for (int32_t x = Sky::s_groundScroll >> 8; x < W; x += tile) {
            paintFrame(ui, GROUND_FRAME, x, y);
            if (tile <= 0) break;  // an empty tile draws once
        }
    }

    SceneActors::paintSceneActors(y, message);

    if (TNLibPlayer* party = hudPlayer(kPartyPlayer)) {
        // When another screen is on top, the party is neither moved nor advanced and stays at its
        // last position.
        const bool advance = targetOf(message) == G::s_topScreen || G::s_topScreen == 0;
        if (advance) {
            party->x = W / 2 + kPartyDx;
            party->y = y;
        }
        advanceAndDraw(party, advance);
    }

    if (ui != nullptr) {
        const int32_t w = ui->getFrameWidth(STRIP_FRAME), h = ui->getFrameHeight(STRIP_FRAME);
        G::setClip(g, (W - w) / 2, y - h / 2, w, h);
        paintFrame(ui, STRIP_FRAME, 0, y - STRIP_Y);
    }
    // The foreground needs the whole screen, and later drawing must not inherit the strip's clip.
    G::setClip(g, 0, 0, W, H);
    paintFrame(ui, FOREGROUND_FRAME, W / 2, UIINGAME::s_groundY - panelOffset(STATUS_PANEL, 0));
}

void TravelPaint::paintTravelStatus(int32_t message, int32_t y) {
    // Set before the graphics test, so the offset is current even when nothing is drawn. Here it
    // lifts the date plate, the month and the day only.
    s_statusOffsetY = s_sceneRaised != 0 ? RAISED_LIFT : 0;
    if (G::s_graphics == nullptr) return;
    const int32_t lift = s_statusOffsetY;
    const bool advance = panelAdvances(message);
    ASprite* ui = G::spriteAt(Sky::INTERFACE_SLOT);
    clipToScreen();

    paintFrame(ui, STOCK_GAUGE_FRAME + capLevel(GS::STOCK_CAP_LEVEL), 0, y);
    paintFrame(ui, RESERVE_GAUGE_FRAME + capLevel(GS::RESERVE_CAP_LEVEL), 0, y);
    paintFrame(ui, LEFT_PANEL_FRAME, 0, y);
    paintFrame(ui, RIGHT_PANEL_FRAME, 0, y);
    paintFrame(ui, DATE_PLATE_FRAME, 0, y + lift);

    const int32_t remaining = remainingDistance();
    drawText(joined(remaining, getStringConstant(STR_DISTANCE_UNIT)), kDistanceX, y + kTextY);
    drawText(joined(getStringConstant(STR_MONEY_PREFIX), snapshotValue(kRowMoney)), kMoneyX, y + kTextY);

    // Added in 64 bits so that a large day count cannot overflow before dayInYear reduces it.
    const int32_t day = G::dayInYear(int64_t(snapshotValue(kRowDays)) + word(GS::START_DAY));
    paintFrame(ui, FIRST_MONTH_FRAME + G::getMonthOfDay(day), 0, y + lift);
    drawText(joined(getStringConstant(STR_EMPTY), G::getDayOfMonth(day) + 1), UIINGAME::s_travelTextX,
             y + lift + kDateY);

    const int32_t blend = Sky::s_skyBlendTime;
    // Shown only if some of the blend remains after this frame, and not at night.
    if (blend > 0 && blend - G::s_frameTime > 0 && word(GS::NIGHT) == 0)
        advanceAndDraw(hudPlayer(kSkyBlendPlayer), advance);

    const Gauge stock = gauge(GS::STOCK_SHOWN, GS::STOCK_CAP_LEVEL);
    // The stock grows to the right and the reserve to the left. A width of 84 gives clips from -50
    // to 134 and from 503 to 687, so the outer edges stay fixed.
    paintGaugeFill(hudPlayer(kStockPlayer), kStockLeft, stock.width + 100, y, advance);
    const Gauge reserve = gauge(GS::TRAVEL_RESERVE, GS::RESERVE_CAP_LEVEL);
    paintGaugeFill(hudPlayer(kReservePlayer), kReserveRight - reserve.width, reserve.width + 100, y, advance);
    // The icons and panels below would otherwise be cut to the reserve gauge.
    clipToScreen();

    // At any other y the icons are neither drawn nor advanced.
    if (y == 0) {
        if (TNLibPlayer* p = hudPlayer(kFirstIconPlayer)) {
            p->x = kIconX;
            p->y = s_sceneRaised != 0 ? kIconRaisedY : kIconY;
        }
        for (int32_t i = kFirstIconPlayer; i <= kLastIconPlayer; ++i) {
            if (i == kReserveIconPlayer && reserve.percent <= 0) continue;
            if (i == kDistanceIconPlayer && remaining <= 0) continue;
            TNLibPlayer* p = hudPlayer(i);
            // A player that has ended is left out, unless its loop count is negative.
            if (hasAnimation(p) && (p->loops < 0 || !p->ended)) advanceAndDraw(p, advance);
        }
    }

    const int32_t conditionX = panelOffset(CONDITION_PANEL, CONDITION_HIDDEN);
    if (conditionX != CONDITION_HIDDEN) {
        const ConditionLook look = conditionLook();
        paintFrame(ui, look.frame, conditionX, kConditionY);
        drawText(G::getString(look.text), conditionX + kConditionTextDx, kConditionY + 1);
        TNLibPlayer* p = hudPlayer(kConditionPlayer);
        if (hasAnimation(p)) {
            p->x = kConditionPlayerX;
            p->y = kConditionPlayerY;
        }
    }

    const int32_t chanceOffset = panelOffset(CHANCE_PANEL, CHANCE_HIDDEN);
    if (chanceOffset != CHANCE_HIDDEN) {
        const int32_t x = chanceOffset + UIINGAME::s_rightEdgeX;
        const int32_t rowY = s_chancePanelY + kChanceY;
        paintFrame(ui, CHANCE_PANEL_FRAME, x, rowY);
        // Level 3 is neutral and shows no marks; 5 shows two up marks and 1 shows two down marks,
        // placed leftwards from 30 px in steps of 51.
        const int32_t k = chanceLevel() - 3;
        const int32_t frame = k > 0 ? CHANCE_UP_FRAME : CHANCE_DOWN_FRAME;
        for (int32_t j = 0; j < std::abs(k); ++j) paintFrame(ui, frame, x - kChanceFirstDx - kChanceStep * j, rowY);
        TNLibPlayer* p = hudPlayer(kChancePlayer);
        if (hasAnimation(p)) {
            p->x = x - kChancePlayerDx;
            p->y = s_chancePanelY + kChancePlayerY;
        }
    }

    // Comes last so that these players lie over both panels and use the positions just set.
    if (y == 0) {
        for (int32_t i = kFirstScriptPlayer; i <= kConditionPlayer; ++i) {
            TNLibPlayer* p = hudPlayer(i);
            if (hasAnimation(p)) advanceAndDraw(p, advance);
        }
    }
}
