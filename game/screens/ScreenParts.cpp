/*
 * Gives the screens null-checked and range-checked access to cGame's static tables, so that a
 * missing table, index or object yields 0, null, false or no drawing. Text results pass through
 * join, which swaps a null for the empty text, and percentOf leans on divide for its zero case.
 */
#include "game/screens/ScreenParts.h"

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/shell/cGame.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace screen_parts {

namespace {

using G = cGame;

bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

// Set back to 0 on each failed wordRef call, so a write to a word that does not exist is dropped
// and the next failed read still gives 0.
int32_t g_scratch = 0;

}  // namespace

int32_t word(int32_t w) { return G::gameStateWord(w); }

int32_t& wordRef(int32_t w) {
    IntArray* state = G::s_gameState;
    if (!filled(state) || w < 0 || w >= state->m_length) {
        g_scratch = 0;
        return g_scratch;
    }
    return state->data()[w];
}

TNLibPlayer* hudPlayer(int32_t i) {
    ObjectArray* players = G::s_hudPlayers;
    if (!filled(players) || i < 0 || i >= players->m_length) return nullptr;
    Object* o = players->data()[i];
    // The class id is checked before the cast, so an object of another class reads as no player.
    return o != nullptr && o->m_classId == ClassId::TNLibPlayer ? static_cast<TNLibPlayer*>(o) : nullptr;
}

void resetPlayer(TNLibPlayer* p) {
    if (p == nullptr) return;
    p->sprite = nullptr;
    p->anim = -1;
    p->frame = 0;
    p->time = 0;
    p->loops = 0;
    p->ended = true;
    p->palette = -1;
    p->flags = 0;
    p->x = 0;
    p->y = 0;
}

bool zonePressedB(int32_t n) {
    ObjectArray* zones = G::s_touchZonesB;
    if (!filled(zones) || n < 0 || n >= G::s_zoneCountB || n >= zones->m_length) return false;
    auto* z = static_cast<IntArray*>(zones->data()[n]);
    return filled(z) && z->m_length > G::TouchZone::state && z->data()[G::TouchZone::state] == 2;
}

String* empty() { return getStringConstant(G::STR_EMPTY); }

String* join(String* a, String* b) {
    // With one part null the other is returned as it is, without a new string.
    if (a == nullptr) return b != nullptr ? b : empty();
    return b != nullptr ? a->concat(b) : a;
}

String* join(String* a, String* b, String* c) { return join(join(a, b), c); }

String* number(int32_t n) { return String::valueOf(n); }

String* text(int32_t textId) { return join(G::getString(textId), nullptr); }

void paintFrame(int32_t slot, int32_t frame, int32_t x, int32_t y) {
    ASprite* s = G::spriteAt(slot);
    if (s != nullptr && G::s_graphics != nullptr) s->paintFrame(G::s_graphics, frame, x, y, 0, 0, 0);
}

ASprite* font(int32_t f) {
    ObjectArray* fonts = G::s_fonts;
    if (!filled(fonts) || f < 0 || f >= fonts->m_length) return nullptr;
    Object* o = fonts->data()[f];
    return o != nullptr && o->m_classId == ClassId::ASprite ? static_cast<ASprite*>(o) : nullptr;
}

void drawText(int32_t f, int32_t palette, String* s, int32_t x, int32_t y, int32_t anchor) {
    if (s != nullptr) G::drawFontString(f, palette, s, x, y, anchor);
}

// The 64-bit step keeps the lowest int32 divided by -1 from overflowing in the division.
int32_t divide(int32_t a, int32_t b) { return b == 0 ? 0 : int32_t(int64_t(a) / b); }

// The fraction goes first: 25728 (100.5) with a cap of 150 gives 100 * 100 / 150 = 66.
int32_t percentOf(int32_t value88, int32_t cap) { return divide((value88 >> 8) * 100, cap); }

}  // namespace screen_parts
