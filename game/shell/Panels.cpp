/*
 * Slides the HUD panels and plays out changes of the status words, a frame at a time.
 * markStatChange records how far a word has moved from its shown value in a row of
 * cGame::s_statusSnapshot, and later calls of updateHudStatus use that row up by
 * cGame::s_frameTime. For condition and chance it also calls slidePanel, which only writes a
 * target and a time; the offset itself moves in updatePanels, so the shown value waits until those
 * calls have brought the panel to 0. initPanels has to come first, since without its table panel
 * returns null and nothing slides.
 */
#include "game/shell/Panels.h"

#include <algorithm>

#include "engine/TNLibPlayer.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"

PanelsStatics Panels_statics;
TV_STATIC_RUN(ClassId::cGame, Panels_statics, &PanelsStatics::s_panels);

namespace {

using GS = cGame::GameState;

constexpr int32_t kFirstStatWord = GS::DAYS_ELAPSED;
constexpr int32_t kLastStatWord = GS::CHANCE_LEVEL;
constexpr int32_t kMaxCapLevel = 2;  // gauges and panels come in three sizes
constexpr int32_t kBandWidth = 33;   // percent

// The gauge icons: flashing while a change shows (full, half, low), else
// steady by fill band and cap level; and the indicator of each word.
struct Gauge {
    int32_t valueWord, levelWord, player, flashFirst, steadyRow, indicator;
};
constexpr Gauge kStock = {GS::STOCK_SHOWN, GS::STOCK_CAP_LEVEL, Panels::STOCK_ICON_PLAYER, 42, 13, 69};
constexpr Gauge kReserve = {GS::TRAVEL_RESERVE, GS::RESERVE_CAP_LEVEL, Panels::RESERVE_ICON_PLAYER, 54, 17, 72};
constexpr int32_t kPlainIndicator = 75;  // days, distance and money

bool g_noPanelLogged = false;

bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

int32_t word(int32_t i) { return cGame::gameStateWord(i); }
// The clamp keeps the caps built from the level above 0 and the icon inside its row of three,
// whatever the word holds.
int32_t capLevel(int32_t levelWord) { return std::clamp(word(levelWord), 0, kMaxCapLevel); }

TNLibPlayer* hudPlayer(int32_t i) {
    ObjectArray* players = cGame::s_hudPlayers;
    if (!filled(players) || i < 0 || i >= players->m_length) return nullptr;
    Object* o = players->data()[i];
    return o != nullptr && o->m_classId == ClassId::TNLibPlayer ? static_cast<TNLibPlayer*>(o) : nullptr;
}

void playAnim(int32_t player, int32_t anim, int32_t count) {
    if (TNLibPlayer* p = hudPlayer(player)) p->setAnim(anim, count);
}

// Step 1 of the display for words 3 and 4: the gauge's icon.
void showGaugeIcon(const Gauge& g, const int32_t* e) {
    const int32_t level = capLevel(g.levelWord);
    // The caps are 150, 200 and 250 units for levels 0 to 2: at level 1 a shown 25600 is 100
    // units, so p is 50.
    const int32_t p = Panels::percentOf(e[Panels::SHOWN], (level + 3) * 50);
    if (e[Panels::SHOW_LEFT] > 0 && e[Panels::CHANGE] != 0) {
        playAnim(g.player, g.flashFirst + (p > 66 ? 0 : p > 33 ? 1 : 2), 1);
    } else {
        // Taking 2 off first keeps 100 in the third band: (100 - 2) / 33 is 2, where 100 / 33
        // would be 3. Rows count down as the gauge fills, so full stock at level 1 plays (13 - 2)
        // * 3 + 1 = 34.
        playAnim(g.player, (g.steadyRow - (p - 2) / kBandWidth) * 3 + level, -1);
    }
}

// The caps are 150, 175 and 200 units for levels 0 to 2. No 2 is taken off here, so 99 and 100
// percent form a fourth band.
int32_t conditionBand(int32_t v) {
    return Panels::percentOf(v, (capLevel(GS::CONDITION_CAP_LEVEL) + 6) * 25) / kBandWidth;
}

// Words 7 and 8: the side panel comes into view before the shown value
// changes (condition: only when the change crosses a band), and leaves
// when the display ends.
void showBySidePanel(int32_t w, int32_t* e) {
    const bool condition = w == GS::CONDITION;
    const int32_t panel = condition ? Panels::CONDITION_PANEL : Panels::CHANCE_PANEL;
    const int32_t hidden = condition ? Panels::CONDITION_HIDDEN : Panels::CHANCE_HIDDEN;
    // updateHudStatus cuts its last step so that the time left lands on 0, which brings control
    // here once at the end of a display.
    if (e[Panels::SHOW_LEFT] <= 0) {
        Panels::slidePanel(panel, hidden, Panels::SLIDE_MS);
        return;
    }
    const int32_t now = word(w);
    if (e[Panels::SHOWN] == now) return;
    if (condition && conditionBand(e[Panels::SHOWN]) == conditionBand(now)) {
        e[Panels::SHOWN] = now;
        return;
    }
    const int32_t at = Panels::offset(panel, hidden);
    if (at == hidden) Panels::slidePanel(panel, 0, Panels::SLIDE_MS);
    else if (at == 0) e[Panels::SHOWN] = now;
}

}  // namespace

void Panels::initPanels() {
    ObjectArray* table = newObjectArray(PANEL_COUNT);
    if (!filled(table)) {
        DebugPrintf("cGame.initPanels: no room for the panel table; the old one stays");
        return;
    }
    for (int32_t p = 0; p < PANEL_COUNT; ++p) {
        IntArray* row = newIntArray(PANEL_WORDS);
        table->data()[p] = row;
        if (!filled(row)) continue;
        row->data()[TARGET] = -1;
        row->data()[TIME_LEFT] = -1;
    }
    s_panels = table;
}

IntArray* Panels::panel(int32_t panel) {
    ObjectArray* table = s_panels;
    if (!filled(table) || panel < 0 || panel >= table->m_length) return nullptr;
    IntArray* row = static_cast<IntArray*>(table->data()[panel]);
    return filled(row) && row->m_length >= PANEL_WORDS ? row : nullptr;
}

int32_t Panels::offset(int32_t p, int32_t fallback) {
    IntArray* row = panel(p);
    return row != nullptr ? row->data()[OFFSET] : fallback;
}

void Panels::slidePanel(int32_t p, int32_t target, int32_t duration) {
    IntArray* row = panel(p);
    if (row == nullptr) {
        if (!g_noPanelLogged) {
            g_noPanelLogged = true;
            DebugPrintf("cGame.slidePanel: no panel %d (table %s); nothing slides", int(p),
                        s_panels == nullptr ? "not made" : "made");
        }
        return;
    }
    int32_t* w = row->data();
    if (w[LOCKED] != 0) return;
    // Without this test a caller repeating its request each frame would reset the time left each
    // time, and the slide would drag on.
    if (w[TIME_LEFT] > 0 && w[TARGET] == target) return;
    w[TARGET] = target;
    w[TIME_LEFT] = duration;
}

void Panels::updatePanels(int32_t p) {
    IntArray* row = panel(p);
    if (row == nullptr) return;
    int32_t* w = row->data();
    const int32_t dt = cGame::s_frameTime;
    if (w[TIME_LEFT] > 0 && w[OFFSET] != w[TARGET]) {
        if (w[TIME_LEFT] <= dt) {
            w[OFFSET] = w[TARGET];
            w[TIME_LEFT] = 0;
        } else {
            // A 32-bit product, as the table's words are; a script may
            // have written any offset.
            const int32_t moved = int32_t(uint32_t(w[TARGET]) - uint32_t(w[OFFSET]));
            // The rest of the way is shared over the rest of the time, so the speed stays even:
            // from -100 to 0 in 400 ms with frames of 100 ms, 100 * 100 / 400 moves 25, then 75 *
            // 100 / 300 again 25.
            w[OFFSET] += int32_t(uint32_t(moved) * uint32_t(dt)) / w[TIME_LEFT];
            w[TIME_LEFT] -= dt;
        }
    } else {
        w[TIME_LEFT] = -1;
    }
}

IntArray* Panels::statusRow(int32_t w) {
    if (w < kFirstStatWord || w > kLastStatWord) return nullptr;
    ObjectArray* snapshot = cGame::s_statusSnapshot;
    const int32_t r = w - kFirstStatWord;
    if (!filled(snapshot) || r >= snapshot->m_length) return nullptr;
    IntArray* row = static_cast<IntArray*>(snapshot->data()[r]);
    return filled(row) && row->m_length >= cGame::SNAPSHOT_WORDS ? row : nullptr;
}

int32_t Panels::percentOf(int32_t v, int32_t cap) {
    if (cap <= 0) return 0;
    // The fraction is dropped before scaling, and the product is 64 bits wide so that it cannot
    // overflow; 25600 in a cap of 150 gives 100 * 100 / 150 = 66.
    return int32_t(std::clamp<int64_t>(int64_t(v >> 8) * 100 / cap, 0, 100));
}

void Panels::markStatChange(int32_t w, int32_t duration) {
    if (w < kFirstStatWord || w > kLastStatWord) return;
    IntArray* row = statusRow(w);
    if (row == nullptr) {
        DebugPrintf("cGame.markStatChange: no status snapshot; word %d shows no change", int(w));
        return;
    }
    int32_t* e = row->data();
    // Measured from the shown value, so marking a word again in mid-ramp carries on from what is
    // on screen. The unsigned subtraction wraps where a signed one would be undefined.
    e[CHANGE] = int32_t(uint32_t(word(w)) - uint32_t(e[SHOWN]));
    e[SHOW_LEFT] = duration;
    e[DURATION] = duration;
    if (w == GS::DAYS_ELAPSED) playAnim(DAY_FLASH_PLAYER, -1, -1);
}

void Panels::updateHudStatus(int32_t w, int32_t force) {
    if (w < kFirstStatWord || w > kLastStatWord) return;
    if (force == 0 && cGame::s_scriptCount > 0) return;
    IntArray* row = statusRow(w);
    if (row == nullptr) return;
    int32_t* e = row->data();
    const int32_t dt = cGame::s_frameTime;

    const bool sidePanel = w == GS::CONDITION || w == GS::CHANCE_LEVEL;
    int32_t indicator = kPlainIndicator;
    if (w == GS::STOCK_SHOWN) {
        showGaugeIcon(kStock, e);
        indicator = kStock.indicator;
    } else if (w == GS::TRAVEL_RESERVE) {
        showGaugeIcon(kReserve, e);
        indicator = kReserve.indicator;
    }

    if (e[SHOW_LEFT] > 0) {
        // The last step is only what is left, so SHOW_LEFT ends on exactly 0, where the final
        // correction below applies: a change of 1000 over 300 ms in steps of 100 adds 333 three
        // times and needs 1 more.
        const int32_t step = e[SHOW_LEFT] - dt < 0 ? e[SHOW_LEFT] : dt;
        e[SHOW_LEFT] -= step;
        if (sidePanel) {
            showBySidePanel(w, e);
            return;
        }
        // The shown value runs linearly to the new one over the duration.
        if (e[DURATION] != 0)
            e[SHOWN] = cGame::saturate(int64_t(e[SHOWN]) + int64_t(e[CHANGE]) * step / e[DURATION]);
        // Days do not ramp: a step that leaves the value off the new day is replaced by that day
        // at once. The anim test keeps a flash already set from being started again.
        if (w == GS::DAYS_ELAPSED && e[CHANGE] != 0 && e[SHOWN] != word(w)) {
            TNLibPlayer* flash = hudPlayer(DAY_FLASH_PLAYER);
            if (flash != nullptr && flash->anim != DAY_FLASH_ANIM) flash->setAnim(DAY_FLASH_ANIM, 1);
            e[SHOWN] = word(w);
        }
        // Up adds 1 and down 2, swapped for the distance (the HUD shows
        // what is left of the leg).
        const bool swapped = w == GS::LEG_DISTANCE;
        if (e[CHANGE] > 0) indicator += swapped ? 2 : 1;
        else if (e[CHANGE] < 0) indicator += swapped ? 1 : 2;
        // The ramp's rounding never leaves a stale value.
        if (e[SHOWN] != word(w) && e[SHOW_LEFT] == 0) e[SHOWN] = word(w);
    }
    if (!sidePanel) playAnim(w + 2, indicator, 1);
}
