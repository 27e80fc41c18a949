// Entity animation: each kind's players placed on the screen, mirrored and
// advanced by the frame time; the party figures' animation choice.
#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/journey/Sky.h"
#include "game/journey/cObject.h"
#include "log/DebugPrintf.h"

namespace {

using GS = cGame::GameState;

int32_t word(int32_t i) { return cGame::gameStateWord(i); }

// Only bit 0 of the player's flags is replaced; the other bits survive, and whole entity flags may
// be passed in.
void setMirror(TNLibPlayer* p, int32_t flags) {
    p->flags = (p->flags & ~1) | (flags & cObject::Flag::MIRRORED);
}

void place(TNLibPlayer* p, int32_t x, int32_t y) {
    p->x = x;
    p->y = y;
}

// The frame a player shows, or -1 without a bank or an animation.
int32_t shownFrame(const TNLibPlayer* p) {
    // A result of 0 or more also proves the player and its sprite non-null, which callers rely on
    // before asking for frame sizes.
    if (p == nullptr || p->sprite == nullptr || p->anim < 0) return -1;
    return p->sprite->getAnimFrame(p->anim, p->frame);
}

// Flag 0x2000 faces the walker: mirrored while the walker stands left of the
// entity. Without the flag, or without a walker, flag 0x1.
int32_t facing(cObject* e) {
    if ((e->flags & cObject::Flag::WATCH_WALKER) == 0) return e->flags;
    cObject* walker = cObject::entityOfType(cObject::Type::WALKER);
    if (walker == nullptr) return e->flags;
    // The comparison is strict: at equal x the entity is not mirrored.
    return walker->posX(cObject::POS_CURRENT) < e->posX(cObject::POS_CURRENT) ? 1 : 0;
}

bool inactive(const cObject* e) {
    return e->state == cObject::State::NEW || e->state == cObject::State::INACTIVE;
}

// Shared by all layers, so the message appears once per run and not on every update.
bool parallaxLogged = false;

}  // namespace

void cObject::animate(cObject* entity) {
    if (entity == nullptr) return;
    switch (entity->kind) {
        case Kind::STRIP:
        case Kind::COUNTER_STRIP: animateKind1(entity); break;
        case Kind::PARTY: animateKind2(entity); break;
        case Kind::LAYER: animateKind3(entity); break;
        case Kind::INTERACTIVE: animateKind5(entity); break;
        case Kind::WALKER: animateKind6(entity); break;
        case Kind::TILE_WALKER: animateKind12(entity); break;
        default: break;
    }
}

// Walks the ring from stripHead, adding up widths to find each segment's screen x. Word 1 of a
// segment is its width in pixels, while x counts 1/256 pixel: from x 2560 (screen 10) a width of
// 64 leads to 18944 (screen 74). paintKind1 repeats this walk, so the limits of both must agree.
void cObject::animateKind1(cObject* e) {
    if (inactive(e) || e->hidden()) return;
    const int32_t dt = cGame::s_frameTime;
    const int32_t weather = word(GS::WEATHER);
    const bool weatherStrip = e->type == Type::RAIN || e->type == Type::SNOW;
    // A still weather strip keeps its frame and mirroring but is placed all the same.
    const bool still = (e->type == Type::RAIN && weather != 1) || (e->type == Type::SNOW && weather != 2);
    const int32_t sy = screenY(e->posY(POS_CURRENT));
    int32_t x = e->posX(POS_CURRENT);
    int32_t left = -1;  // ring index the walk left at
    for (int32_t i = 0; i < STRIP_SEGMENTS; ++i) {
        const int32_t j = (e->stripHead + i) % STRIP_SEGMENTS;
        const int32_t sx = x >> 8;
        IntArray* seg = e->segment(j);
        if (seg == nullptr) break;  // no ring yet
        int32_t* s = seg->data();
        if (weatherStrip || s[1] + sx >= 0) {
            if (sx > s_viewWidth) {
                left = j;
                break;
            }
            TNLibPlayer* p = e->segmentPlayer(j);
            if (p != nullptr && p->anim != -1) {
                if (!still) {
                    p->update(dt);
                    setMirror(p, e->flags);
                }
                const int32_t f = shownFrame(p);
                // The frame's own x offset is taken out so that its left edge lands on sx: sx 40
                // with offset 3 gives 37.
                p->x = sx - (f >= 0 ? p->sprite->getFrameX(f) : 0);
                p->y = sy;
                // The frame can be narrower than its segment: at sx -50 a segment of 60 passes the
                // test above (10), while a frame of 40 is off screen (-10) and is emptied. The
                // segment keeps its width, so those after it do not shift.
                if (f >= 0 && p->sprite->getFrameWidth(f) + sx < 0 &&
                    (e->flags & (Flag::EMPTY_STRIP | Flag::EMPTY_LEFT)) != 0) {
                    p->setAnim(-1, -1);
                    s[0] = -1;
                }
            }
        }
        // Needed for skipped segments too, or the following ones would slide left.
        x += s[1] * 256;
    }
    // The walk stopped at the first segment past the right edge, so at most one is emptied here
    // per update.
    if (left >= 0 && (e->flags & (Flag::EMPTY_STRIP | Flag::EMPTY_RIGHT)) != 0) {
        if (TNLibPlayer* p = e->segmentPlayer(left); p != nullptr) p->setAnim(-1, -1);
        e->segment(left)->data()[0] = -1;
    }
}

void cObject::animateKind2(cObject* e) {
    if (inactive(e) || e->hidden()) return;
    const int32_t dt = cGame::s_frameTime;
    const int32_t sx = screenX(e->posX(POS_CURRENT));
    const int32_t sy = screenY(e->posY(POS_CURRENT));
    if (e->player != nullptr) {
        place(e->player, sx, sy);
        e->player->update(dt);
    }
    if (e->overlayPlayer != nullptr) {
        place(e->overlayPlayer, sx, sy);
        e->overlayPlayer->update(dt);
    }
    if (TNLibPlayer* marker = e->markerPlayer; marker != nullptr) {
        // A marker using the MARKER_SLOT sprite is lifted by the height of the body's current
        // frame: sy 200 and height 48 place it at 152. Other markers stay at the entity's
        // position.
        int32_t h = 0;
        if (marker->sprite != nullptr && marker->sprite == cGame::spriteAt(MARKER_SLOT)) {
            const int32_t f = shownFrame(e->player);
            if (f >= 0) h = e->player->sprite->getFrameHeight(f);
        }
        place(marker, sx, sy - h);
        marker->update(dt);
    }
}

void cObject::animateKind3(cObject* e) {
    if (inactive(e) || e->hidden() || e->player == nullptr) return;
    cObject* cam = camera();
    const int32_t camX = cam != nullptr ? cam->posX(POS_CURRENT) : 0;
    int32_t cx = camX;
    if (word(GS::SCENE) != 0) {
        cObject* reference = entityOfType(Type::REFERENCE_LAYER);
        if (reference != nullptr && reference->speed != 0) {
            // With camX 25600, speed 1 and reference speed 4, cx is 6400, so a layer at 12800
            // lands on screen x 25. The product is 64-bit because it can exceed 32 bits.
            cx = int32_t(int64_t(camX) * e->speed / reference->speed);
        } else if (!parallaxLogged) {
            // No divisor: the layer moves with the camera.
            parallaxLogged = true;
            DebugPrintf("cObject.animate: no type-%d layer with a speed; parallax off", int(Type::REFERENCE_LAYER));
        }
    }
    const int32_t x = e->posX(POS_CURRENT), y = e->posY(POS_CURRENT);
    // The sun and moon ignore the camera; their position is already a screen position in 1/256
    // pixel.
    if (e->type == Type::SUN || e->type == Type::MOON) place(e->player, x >> 8, y >> 8);
    else place(e->player, (x - cx) >> 8, screenY(y));
    setMirror(e->player, facing(e));
    e->player->update(cGame::s_frameTime);
}

void cObject::animateKind5(cObject* e) {
    if (e->hidden() || e->state == State::INACTIVE || e->player == nullptr) return;
    setMirror(e->player, facing(e));
    // The trigger is matched by type. When it no longer matches, the else branch brings back the
    // entity's own animation.
    if (s_triggerEntity == e->type) e->player->setAnim(e->anim + 1, -1);
    else if (e->player->anim != e->anim) e->player->setAnim(e->anim, -1);
    place(e->player, screenX(e->posX(POS_CURRENT)), screenY(e->posY(POS_CURRENT)));
    e->player->update(cGame::s_frameTime);
}

void cObject::animateKind6(cObject* e) {
    if (e->player == nullptr) return;
    setMirror(e->player, e->flags);
    place(e->player, screenX(e->posX(POS_CURRENT)), screenY(e->posY(POS_CURRENT)));
    e->player->update(cGame::s_frameTime);
}

void cObject::animateKind12(cObject* e) {
    if (e->hidden() || e->player == nullptr) return;
    const int32_t dt = cGame::s_frameTime;
    place(e->player, screenX(e->posX(POS_CURRENT)), screenY(e->posY(POS_CURRENT)));
    // The overlay stands on the move's target and advances only while the move lasts.
    if (e->moveTime > 0 && e->overlayPlayer != nullptr) {
        place(e->overlayPlayer, screenX(e->posX(POS_TARGET)), screenY(e->posY(POS_TARGET)));
        e->overlayPlayer->update(dt);
    }
    e->player->update(dt);
    setMirror(e->player, e->flags);
}

// With pace 2 the base animation is 4; a member state other than -1 gives 5, and otherwise the
// walker at night, once the sky blend is over, gives 31.
void cObject::updatePartyAnim(cObject* e) {
    if (e == nullptr || e->player == nullptr) return;
    const int32_t pace = word(GS::PACE);
    const bool night = word(GS::NIGHT) == 1;
    int32_t anim = pace * 2;
    if (e->isPartyMember()) {
        const int32_t member = word(GS::MEMBER_STATE + e->type - Type::WALKER);
        // During the blend the two players show different animations (13 and, at pace 2, 11). The
        // early return keeps the final setAnim from replacing the first.
        if (e->overlayPlayer != nullptr && Sky::s_skyBlendTime > 0 && night) {
            e->player->setAnim(13, 1);
            e->overlayPlayer->setAnim(pace + 9, 1);
            return;
        }
        if (member != -1) anim = pace * 2 + 1;
        else if (e->type == Type::WALKER && night && Sky::s_skyBlendTime <= 0) anim = pace + 29;
    } else if (e->type == Type::WAGON) {
        anim = pace * 2 + word(GS::DAMAGED);
    }
    e->player->setAnim(anim, -1);
}
