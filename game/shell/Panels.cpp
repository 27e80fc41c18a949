#include "game/shell/Panels.h"

#include <algorithm>

#include "engine/TNLibPlayer.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"

PanelsStatics Panels_statics;
TV_STATIC_RUN(ClassId::cGame, Panels_statics, &PanelsStatics::s_panels);

namespace {

constexpr int32_t kFirstStatWord = cGame::GameState::DAYS_ELAPSED;
constexpr int32_t kLastStatWord = cGame::GameState::CHANCE_LEVEL;
constexpr int32_t kStatusPlayer = 1;

bool g_noPanelLogged = false;

bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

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
        row->data()[MOVING] = -1;
    }
    s_panels = table;
}

IntArray* Panels::panel(int32_t panel) {
    ObjectArray* table = s_panels;
    if (!filled(table) || panel < 0 || panel >= table->m_length) return nullptr;
    IntArray* row = static_cast<IntArray*>(table->data()[panel]);
    return filled(row) && row->m_length >= PANEL_WORDS ? row : nullptr;
}

void Panels::slidePanel(int32_t p, int32_t target, int32_t speed) {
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
    if (w[MOVING] > 0 && w[TARGET] == target) return;
    w[TARGET] = target;
    w[MOVING] = speed > 0 ? 1 : speed;
}

void Panels::updatePanels(int32_t p) {
    IntArray* row = panel(p);
    if (row == nullptr) return;
    int32_t* w = row->data();
    if (w[MOVING] <= 0) return;
    const int32_t frameTime = cGame::s_frameTime;
    if (frameTime <= 0) return;
    const int32_t step = std::max<int32_t>(1, int32_t(int64_t(frameTime) * PIXELS_PER_SECOND / 1000));
    const int32_t distance = w[TARGET] - w[OFFSET];
    if (distance > step)
        w[OFFSET] += step;
    else if (distance < -step)
        w[OFFSET] -= step;
    else {
        w[OFFSET] = w[TARGET];
        w[MOVING] = 0;
    }
}

void Panels::markStatChange(int32_t word, int32_t duration) {
    if (word < kFirstStatWord || word > kLastStatWord) return;
    ObjectArray* snapshot = cGame::s_statusSnapshot;
    const int32_t r = word - kFirstStatWord;
    if (!filled(snapshot) || r >= snapshot->m_length) {
        DebugPrintf("cGame.markStatChange: no status snapshot; word %d shows no change", int(word));
        return;
    }
    IntArray* row = static_cast<IntArray*>(snapshot->data()[r]);
    if (!filled(row) || row->m_length < cGame::SNAPSHOT_WORDS) return;
    int32_t* s = row->data();
    s[1] = cGame::saturate(int64_t(cGame::gameStateWord(word)) - s[0]);
    s[2] = duration;
    s[3] = duration;
    if (word != kFirstStatWord) return;
    ObjectArray* players = cGame::s_hudPlayers;
    if (!filled(players) || players->m_length <= kStatusPlayer) return;
    Object* o = players->data()[kStatusPlayer];
    if (o == nullptr || o->m_classId != ClassId::TNLibPlayer) return;
    TNLibPlayer* player = static_cast<TNLibPlayer*>(o);
    // From its first frame, keeping its loop value.
    player->setFrame(0);
    player->ended = false;
}
