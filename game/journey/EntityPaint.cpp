// Entity painting: the players drawn where the animation placed them, layer
// 1 the bodies, layer 0 the markers and the affliction counters.
#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/journey/cObject.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

using GS = cGame::GameState;

constexpr int32_t kCounterFont = 2;
constexpr int32_t kCounterRise = 16;
constexpr int32_t kCounterAnchor = 0x21;  // centred, bottom on y

bool drawable(const cObject* e) {
    return e->state != cObject::State::NEW && e->state != cObject::State::INACTIVE && !e->hidden();
}

void render(TNLibPlayer* p) {
    if (p != nullptr) p->render();
}

// The number comes from one game state word, so all counters show the same value. Without an
// ASprite in the font slot nothing is drawn.
void paintCounter(const TNLibPlayer* marker) {
    ObjectArray* fonts = cGame::s_fonts;
    if (fonts == nullptr || fonts->m_length <= kCounterFont) return;
    Object* f = fonts->data()[kCounterFont];
    if (f == nullptr || f->m_classId != ClassId::ASprite) return;
    String* days = String::valueOf(cGame::gameStateWord(GS::CONDITION_TIME));
    String* prefix = getStringConstant(cObject::STR_COUNTER);
    String* text = prefix != nullptr ? prefix->concat(days) : days;
    // The text's bottom sits 16 above the marker's position: marker y 152 gives 136.
    static_cast<ASprite*>(f)->drawStringAt(cGame::s_graphics, text, marker->x, marker->y - kCounterRise,
                                           kCounterAnchor, true);
}

}  // namespace

// Positions are not computed here, so animate must have placed the players first. Layer 0 is a
// separate pass for markers; any other value paints bodies.
void cObject::paint(cObject* e, int32_t layer) {
    if (e == nullptr || e->type == Type::UNDRAWN) return;
    if (layer == 0) {
        // Stricter than drawable(): the state must be ACTIVE, not merely something other than NEW
        // or INACTIVE.
        if (e->state != State::ACTIVE || e->hidden() || e->markerPlayer == nullptr) return;
        e->markerPlayer->render();
        if (e->isPartyMember()) {
            const int32_t member = cGame::gameStateWord(GS::MEMBER_STATE + e->type - Type::WALKER);
            if (member == 0 || member == 1) paintCounter(e->markerPlayer);
        }
        return;
    }
    switch (e->kind) {
        case Kind::STRIP:
        case Kind::COUNTER_STRIP: paintKind1(e); break;
        case Kind::PARTY: paintKind2(e); break;
        case Kind::LAYER: paintKind3(e); break;
        case Kind::INTERACTIVE: paintKind5(e); break;
        case Kind::WALKER: paintKind6(e); break;
        case Kind::TILE_WALKER: paintKind12(e); break;
        default: break;
    }
}

// Follows the same ring order and screen limits as animateKind1, so that the segments drawn are
// those it has just placed.
void cObject::paintKind1(cObject* e) {
    if (!drawable(e)) return;
    const bool weatherStrip = e->type == Type::RAIN || e->type == Type::SNOW;
    int32_t x = e->posX(POS_CURRENT);
    for (int32_t i = 0; i < STRIP_SEGMENTS; ++i) {
        const int32_t j = (e->stripHead + i) % STRIP_SEGMENTS;
        const int32_t sx = x >> 8;
        IntArray* seg = e->segment(j);
        if (seg == nullptr) break;
        const int32_t width = seg->data()[1];
        if (weatherStrip || width + sx >= 0) {
            if (sx > s_viewWidth) break;
            TNLibPlayer* p = e->segmentPlayer(j);
            // An animation of -1 marks an emptied segment; it draws nothing, but its width still
            // counts below.
            if (p != nullptr && p->anim != -1 && e->type != Type::UNDRAWN) p->render();
        }
        x += width * 256;
    }
}

// The overlay is drawn first, so the body covers it where they overlap.
void cObject::paintKind2(cObject* e) {
    if (!drawable(e)) return;
    render(e->overlayPlayer);
    render(e->player);
}

void cObject::paintKind3(cObject* e) {
    if (drawable(e)) render(e->player);
}

void cObject::paintKind5(cObject* e) {
    if (drawable(e)) render(e->player);
}

// Hidden and inactive walkers are painted too; only NEW holds them back, matching animateKind6,
// which does not test hidden either.
void cObject::paintKind6(cObject* e) {
    if (e->state != State::NEW) render(e->player);
}

// Here the overlay comes after the body and so lies on top. It is drawn until its animation is -1,
// even when moveTime has run out and animateKind12 no longer moves it.
void cObject::paintKind12(cObject* e) {
    if (e->state == State::NEW || e->hidden()) return;
    render(e->player);
    if (e->overlayPlayer != nullptr && e->overlayPlayer->anim != -1) e->overlayPlayer->render();
}
