// Entity update: the per-frame move step, each kind's state step, scenery
// strips and their segment ring, the steered walker with its blocking and
// trigger zones and the camera push, and the name label's place and time.
#include <algorithm>
#include <climits>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/journey/cObject.h"
#include "log/DebugPrintf.h"

namespace {

using GS = cGame::GameState;
using Flag = cObject::Flag;
using State = cObject::State;
using Type = cObject::Type;

constexpr int32_t kLabelScene = 17;  // scene with wide labels
constexpr int32_t kTileScene = 22;   // scene whose camera scrolls tile layer 0
constexpr int32_t kFillBank = 52;    // sprite slot of the weather-only type-8 strip

int32_t word(int32_t i) { return cGame::gameStateWord(i); }

// A count of zero or below means no script is running, so steering, the party overlay and the
// type-1 and type-4 scrolling all depend on this test.
bool noScript() { return cGame::s_scriptCount < 1; }
bool noCinematic() { return cGame::s_cinematic == -1; }

// Saturates instead of wrapping, so an oversized 64-bit step keeps its sign when it is stored in a
// 32-bit position or time field.
int32_t clampToInt(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

// The kind steps change state by a message addressed with the entity's index and do not write
// e->state themselves; new states should be requested the same way.
void setState(cObject* e, int32_t state) {
    cGame::sendMessage(cGame::MessageCode::OBJECT, e->index, state);
}

// The state words lie in type order from Type::WALKER, so the offset is the type less WALKER.
// Other entities get -1, which matches none of the states 0, 1 and 2 tested below.
int32_t memberState(const cObject* e) {
    return e->isPartyMember() ? word(GS::MEMBER_STATE + e->type - Type::WALKER) : -1;
}

// The speed of the reference layer, or 0 (logged once) when there is none.
int32_t referenceSpeed() {
    static bool logged = false;
    cObject* reference = cObject::entityOfType(Type::REFERENCE_LAYER);
    // updateCommon divides by this value, so a missing layer and a layer of speed 0 both come back
    // as 0, and the caller must test for that before using it.
    const int32_t s7 = reference != nullptr ? reference->speed : 0;
    if (s7 == 0 && !logged) {
        logged = true;
        DebugPrintf("cObject.updateCommon: no type-%d layer with a speed; scrolling entities stand still",
                    int(Type::REFERENCE_LAYER));
    }
    return s7;
}

// The x step toward row-1 x, clipped where it reaches or passes the limit in
// the direction of motion; in wrap mode the limit lies a screen width on
// while x stands on row-1 x.
int32_t xStep(cObject* e, int64_t d, bool wrap) {
    // Works in 64 bits because x + d may exceed the 32-bit range before the clipping below has
    // been decided.
    const int64_t x = e->posX(cObject::POS_CURRENT);
    int64_t limit = e->posX(cObject::POS_TARGET);
    // A wrapping entity that stands on its target would otherwise stop there at once. Moving the
    // limit a screen width ahead lets it leave; from then on the target itself is the limit again,
    // and steps leading away from it are not clipped.
    if (wrap && x == limit) limit = x + (d < 0 ? -1 : 1) * int64_t(cGame::s_screenWidth) * 256;  // sign (0) is +1
    // Without wrap, an entity already on its target stays there whatever d is.
    if (x == limit) return 0;
    // Landing exactly on the limit is what lets updateCommon see the arrival with a plain equality
    // test. With x = 1000, limit = 1200 and d = 300, the sum 1300 passes the limit, so the step
    // returned is 200.
    if ((d > 0 && limit > x && x + d >= limit) || (d < 0 && limit < x && x + d <= limit)) return int32_t(limit - x);
    return clampToInt(d);
}

// Width in px of the first frame of animation a, less 1 (never below 0).
int32_t segmentWidth(ASprite* bank, int32_t a) {
    // A missing sprite or an empty animation has no width, so a strip does not grow by such a
    // segment; fillStrip bounds its loop for that case.
    if (bank == nullptr || bank->getAFrames(a) < 1) return 0;
    return std::max(0, bank->getFrameWidth(bank->getAnimFrame(a, 0)) - 1);
}

void walkerAnim(cObject* w) {
    if (w->player == nullptr) return;
    int32_t anim = 0;
    if (w->speed != 0) {
        // Maps the speed above the minimum to animations 2, 4 and 6, with 0 kept for standing
        // still. At 25 above the minimum q is 25 * 3 / 75 = 1, giving animation 4; at 75 above it
        // q would be 3 and is held at 2, giving animation 6.
        int32_t q = (cGame::abs(w->speed) - cObject::WALKER_MIN_SPEED) * 3 / 75;
        if (q == 3) q = 2;
        anim = (q + 1) * 2;
    }
    w->player->setAnim(anim, -1);
}

void steer(cObject* w) {
    // In main mode 2 the walker is brought to rest and its position rows stay untouched;
    // updateKind6 calls this even then so that a walk under way does stop.
    if (word(GS::MAIN_MODE) == 2) {
        w->speed = 0;
        walkerAnim(w);
        return;
    }
    // A zone counts as held when its state word is 2. A missing table, row or state word reads as
    // not held, which leaves the arrow keys working on their own.
    auto zoneHeld = [](int32_t zone) {
        ObjectArray* zones = cGame::s_touchZonesB;
        if (zones == nullptr || zone >= zones->m_length) return false;
        Object* row = zones->data()[zone];
        if (row == nullptr || row->m_classId != ClassId::IntArray) return false;
        IntArray* z = static_cast<IntArray*>(row);
        return z->m_length > cGame::TouchZone::state && z->data()[cGame::TouchZone::state] == 2;
    };
    using Key = cGame::GameKey;
    // Left wins when both directions are held, since right is accepted only without left.
    const bool left = zoneHeld(0) || cGame::isKeyHeld(Key::LEFT);
    const bool right = !left && (zoneHeld(1) || cGame::isKeyHeld(Key::RIGHT));
    if (left) {
        // The unmirrored picture serves leftward motion and MIRRORED serves rightward motion. The
        // flag is not touched when neither is held, so the walker keeps facing the way it last
        // went.
        w->flags &= ~Flag::MIRRORED;
        // Starting or reversing takes the minimum speed at once; holding the same direction adds
        // one step per update until the maximum caps it.
        w->speed = w->speed >= 0 ? -cObject::WALKER_MIN_SPEED : w->speed - cObject::WALKER_SPEED_STEP;
        if (w->speed <= -(cObject::WALKER_MAX_SPEED + 1)) w->speed = -cObject::WALKER_MAX_SPEED;
    } else if (right) {
        w->flags |= Flag::MIRRORED;
        w->speed = w->speed <= 0 ? cObject::WALKER_MIN_SPEED : w->speed + cObject::WALKER_SPEED_STEP;
        if (w->speed >= cObject::WALKER_MAX_SPEED + 1) w->speed = cObject::WALKER_MAX_SPEED;
    } else {
        w->speed = 0;
    }
    const int32_t x = w->posX(cObject::POS_CURRENT), y = w->posY(cObject::POS_CURRENT);
    // Speed is in pixels per second and positions are in 1/256 pixel. At speed 60 and a frame of
    // 50 ms the step is 60 * 256 * 50 / 1000 = 768, which is 3 pixels.
    const int32_t candidate = clampToInt(x + int64_t(w->speed) * 256 * cGame::s_frameTime / 1000);
    // Just the end point of the step is tested, not the path to it. Inside a blocking zone the
    // rows keep their values, while the speed and the walking animation carry on.
    if (cObject::findZone(candidate, y, cObject::s_blockZones, cObject::s_blockZoneCount) == -1) {
        // The previous row records where this step started; entities with WATCH_WALKER compare it
        // with the current row to notice the walker passing them.
        w->posX(cObject::POS_PREVIOUS) = x;
        w->posY(cObject::POS_PREVIOUS) = y;
        // Current and target are set together so that the timed move in updateCommon, which runs
        // right after steering, finds no distance left and adds no second step.
        w->posX(cObject::POS_CURRENT) = w->posX(cObject::POS_TARGET) = candidate;
        w->posY(cObject::POS_TARGET) = y;
    }
    walkerAnim(w);
}

// The camera's target keeps the walker CAMERA_MARGIN px inside the view,
// within the scene; the walker stays inside the target view.
void pushCamera(cObject* w) {
    cObject* cam = cObject::camera();
    if (cam == nullptr) return;
    const int32_t margin = cObject::CAMERA_MARGIN * 256;
    const int32_t view = cObject::s_viewWidth * 256;
    const int32_t wx = w->posX(cObject::POS_CURRENT);
    // The test uses the camera's current place but writes its target, so the camera glides to the
    // new place rather than jumping.
    if (wx - margin < cam->posX(cObject::POS_CURRENT)) cam->posX(cObject::POS_TARGET) = wx - margin;
    // For instance, with a margin of 100 and a view of 480 pixels, a walker at 500 and a camera at
    // 50 give 600 > 530, and the target becomes 500 + 100 - 480 = 120.
    if (wx + margin > cam->posX(cObject::POS_CURRENT) + view)
        cam->posX(cObject::POS_TARGET) = wx + (cObject::CAMERA_MARGIN - cObject::s_viewWidth) * 256;
    // Must come before the target is read below: the walker is then confined to the view the
    // camera can really reach, including at the ends of the scene.
    cObject::clampToSceneBounds(cam);
    const int32_t left = cam->posX(cObject::POS_TARGET);
    if (wx < left) w->posX(cObject::POS_CURRENT) = w->posX(cObject::POS_TARGET) = left;
    else if (wx > left + view) w->posX(cObject::POS_CURRENT) = w->posX(cObject::POS_TARGET) = left + view;
    // Restarting the time on each steered update makes the camera ease: updateCommon covers the
    // share frame time / CAMERA_CATCH_UP of whatever distance remains, so the glide slows as it
    // closes in.
    cam->moveTime = cObject::CAMERA_CATCH_UP;
    cam->moveDuration = cObject::CAMERA_CATCH_UP;
}

// Keeps one position per scene number, in 1/256 pixel. The arrays are created on first use; a
// scene number outside the table, or a failed allocation, stores nothing.
void keepWalkerPosition(cObject* w) {
    const int32_t scene = word(GS::SCENE);
    if (scene < 0 || scene >= cObject::SCENE_COUNT) return;
    if (cObject::s_walkerX == nullptr) cObject::s_walkerX = newIntArray(cObject::SCENE_COUNT);
    if (cObject::s_walkerY == nullptr) cObject::s_walkerY = newIntArray(cObject::SCENE_COUNT);
    if (cObject::s_walkerX == nullptr || cObject::s_walkerY == nullptr) return;
    cObject::s_walkerX->data()[scene] = w->posX(cObject::POS_CURRENT);
    cObject::s_walkerY->data()[scene] = w->posY(cObject::POS_CURRENT);
}

// The trigger zone under the walker names an entity type; the action button
// or a FIRE release starts that entity's script.
void actInTriggerZone(cObject* w) {
    // Cleared first so that a walker who has left a zone no longer names its entity. When no
    // action is given, the value found below stays set after the return.
    cObject::s_triggerEntity = -1;
    const int32_t z = cObject::findZone(w->posX(cObject::POS_CURRENT), w->posY(cObject::POS_CURRENT),
                                        cObject::s_triggerZones, cObject::s_triggerZoneCount);
    if (z >= 0) {
        ShortArray* zone = static_cast<ShortArray*>(cObject::s_triggerZones->data()[z]);
        // The entity type is the seventh value of a zone row; a shorter row leaves the trigger at
        // -1.
        if (zone->m_length > 6) cObject::s_triggerEntity = zone->data()[6];
    }
    if (cGame::s_zoneId != cObject::ACTION_ZONE && !cGame::isKeyReleased(cGame::GameKey::FIRE)) return;
    if (cObject::s_triggerEntity == -1) return;
    cObject* target = cObject::entityOfType(cObject::s_triggerEntity);
    // The zone may name a type that is not in the scene or an entity with no script. updateKind6
    // resets scriptId to -1 on an entity's first update, so a script has to be attached after
    // that.
    if (target == nullptr || target->scriptId == -1) return;
    // The old conversation is cleared before the script starts, so nothing the new script sets up
    // is wiped by it.
    if (cObject::s_clearConversationHook != nullptr) cObject::s_clearConversationHook();
    if (cObject::s_startScriptHook != nullptr) {
        cObject::s_startScriptHook(target->scriptId, 0);
    } else {
        static bool logged = false;
        if (!logged) {
            logged = true;
            DebugPrintf("cObject.updateKind6: no script machine; script %d not started", int(target->scriptId));
        }
    }
    // Steering is skipped while a script runs, so the walker is put into its standing pose here;
    // otherwise the walk would keep playing on the spot.
    w->speed = 0;
    if (w->player != nullptr) w->player->setAnim(0, -1);
    keepWalkerPosition(w);
    cObject::s_triggerEntity = -1;
}

void placeLabel(cObject* e) {
    // The time is tested before it is reduced, so a label that runs out in one update is still
    // placed then and is freed in the next. Slot -1 then makes update skip this function.
    if (e->labelTime <= 0) {
        e->labelTime = -1;
        cGame::freeTextBox(e->labelSlot);
        e->labelSlot = -1;
        return;
    }
    // The current frame's y offset raises or lowers the label with the picture. Without a sprite
    // or an animation the offset is 0 and the entity's own y is used.
    int32_t top = 0;
    if (TNLibPlayer* p = e->player; p != nullptr && p->sprite != nullptr && p->anim >= 0) {
        const int32_t f = p->sprite->getAnimFrame(p->anim, p->frame);
        if (f >= 0) top = p->sprite->getFrameY(f);
    }
    const int32_t x = cObject::screenX(e->posX(cObject::POS_CURRENT));
    const int32_t y = cObject::screenY(e->posY(cObject::POS_CURRENT)) + top;
    const int32_t width = word(GS::SCENE) == kLabelScene ? 100 : 86;
    // The layout has to come first, because the box height read below depends on the text it has
    // just arranged.
    cGame::layoutTextBox(e->labelSlot, e->labelText, x, y, width, -1, 1, 0, false);
    if (ObjectArray* boxes = cGame::s_textBoxes; boxes != nullptr && e->labelSlot < boxes->m_length) {
        if (IntArray* box = static_cast<IntArray*>(boxes->data()[e->labelSlot]);
            box != nullptr && box->m_length > cGame::TextBox::HEIGHT) {
            int32_t* b = box->data();
            // Lifts the box by half its height plus 30 pixels. With y = 200 and a height of 40 the
            // result is 200 - 20 - 30 = 150.
            b[cGame::TextBox::Y] = y - (b[cGame::TextBox::HEIGHT] >> 1) - 30;
        }
    }
    // The countdown pauses during a cinematic, and LABEL_HOLD marks a label that does not count
    // down at all.
    if (noCinematic() && e->labelTime != cObject::LABEL_HOLD) e->labelTime -= cGame::s_frameTime;
}

}  // namespace

// Runs one entity's step for the frame, chosen by its kind; each step then branches on the
// entity's state, building players or segments in NEW and working in the later states. The label
// comes last so that it follows the position just computed. UNDRAWN entities get neither, and a
// kind without a case still has its label placed.
void cObject::update(cObject* e) {
    if (e == nullptr || e->type == Type::UNDRAWN) return;
    switch (e->kind) {
        case Kind::CAMERA: updateKind0(e); break;
        case Kind::STRIP:
        case Kind::COUNTER_STRIP: updateKind1(e); break;
        case Kind::PARTY: updateKind2(e); break;
        case Kind::LAYER: updateKind3(e); break;
        case Kind::INTERACTIVE: updateKind5(e); break;
        case Kind::WALKER: updateKind6(e); break;
        case Kind::TILE_WALKER: updateKind12(e); break;
        default: break;
    }
    if (e->labelSlot != -1) placeLabel(e);
}

// Moves an entity in one of two ways: scrolling in proportion to the reference layer, or a timed
// move toward the target row. FROZEN stops just the timed move, while the arrival test runs in
// each case. The wrap argument matters to scrolling alone. The step taken is left in dx and dy for
// strips and for layers that follow the camera.
void cObject::updateCommon(cObject* e, int32_t wrap) {
    const int64_t dt = cGame::s_frameTime;
    // These are references into the current row, so the additions below change the entity
    // directly; the target is copied and stays fixed for this call.
    int32_t& x = e->posX(POS_CURRENT);
    int32_t& y = e->posY(POS_CURRENT);
    const int32_t tx = e->posX(POS_TARGET), ty = e->posY(POS_TARGET);
    cObject* cam = camera();
    const int64_t camDx = cam != nullptr ? cam->dx : 0;
    int32_t dx = 0, dy = 0;
    if ((e->flags & (Flag::TRAVEL | Flag::COUNTER_SCROLL)) != 0) {
        const int64_t s7 = referenceSpeed();
        if (s7 != 0) {
            int64_t v, w;
            if ((e->flags & Flag::TRAVEL) != 0) {
                // Types 1 and 4 ignore the pace and drift at their own speed, standing still
                // during cinematics, scripts and when the phase time is not positive.
                if (e->type == 1 || e->type == 4) {
                    const bool running = noCinematic() && noScript() && word(GS::PHASE_TIME) > 0;
                    // At the reference layer's own speed this gives 40 pixels per second: with
                    // speed equal to s7 and a 50 ms frame, 50 * 10240 / 1000 = 512 units, or 2
                    // pixels.
                    v = running ? e->speed * dt * 10240 / (s7 * 1000) : 0;
                } else {
                    // The same rate multiplied by the pace, so a pace of 0 leaves just the
                    // camera's share.
                    v = e->speed * dt * word(GS::PACE) * 10240 / (s7 * 1000);
                }
                // Parallax: a layer at half the reference speed shifts by half the camera's
                // movement, and one at the full speed shifts by all of it.
                w = camDx * e->speed / s7;
            } else {
                // COUNTER_SCROLL measures the entity's speed against the travel speed. With pace 2
                // and s7 = 100, a speed of 200 cancels out to 0, while a speed of 100 leaves a
                // rate of 100. The whole camera step is subtracted.
                v = (word(GS::PACE) * s7 - e->speed) * dt * 10240 / (s7 * 1000);
                w = camDx;
            }
            dx = xStep(e, v - w, wrap != 0);
        }
    } else if ((e->flags & Flag::FROZEN) == 0) {
        const int64_t t = e->moveTime;
        if (dt < t) {
            // Taking dt / t of the remaining way gives an even speed: 1000 units with 100 ms left
            // and a 20 ms frame move 200, then 800 * 20 / 80 is 200 again. The test dt < t also
            // keeps a zero time out of the division.
            dx = int32_t((int64_t(tx) - x) * dt / t);
            dy = int32_t((int64_t(ty) - y) * dt / t);
        } else {
            // The last step takes the exact remainder, so rounding in earlier steps cannot leave
            // the entity short of its target.
            dx = tx - x;
            dy = ty - y;
        }
        e->moveTime = clampToInt(t - dt);
    }
    e->dx = dx;
    e->dy = dy;
    x += dx;
    y += dy;
    // An entity already standing on its target arrives at once. The arrival flags are one-shot and
    // are cleared before their hooks are called, so a hook that sets a new move is not undone
    // here.
    if (x == tx && y == ty) {
        if ((e->flags & Flag::HIDE_ON_ARRIVAL) != 0) e->flags = (e->flags | Flag::HIDDEN) & ~Flag::HIDE_ON_ARRIVAL;
        if ((e->flags & Flag::HOLDING) != 0) {
            e->flags &= ~Flag::HOLDING;
            if (s_cinematicHoldHook != nullptr) s_cinematicHoldHook(false);
        }
        if ((e->flags & Flag::REPORT_ARRIVAL) != 0) {
            e->flags &= ~Flag::REPORT_ARRIVAL;
            if (s_raiseScriptFlagHook != nullptr) s_raiseScriptFlagHook(ENTITY_ARRIVED);
        }
        e->moveTime = 0;
    } else if ((e->flags & Flag::HOLDING) != 0 && s_cinematicHoldHook != nullptr) {
        // The hold is renewed on each update until arrival, when the branch above releases it with
        // false.
        s_cinematicHoldHook(true);
    }
}

void cObject::createPlayer(cObject* e) {
    // Slot 0 means no sprite. An existing player is kept, so calling this again neither replaces
    // it nor restarts its animation.
    if (e->spriteSlot == 0 || e->player != nullptr) return;
    e->player = newObject<TNLibPlayer>(cGame::spriteAt(e->spriteSlot), e->posX(POS_CURRENT) >> 8,
                                       e->posY(POS_CURRENT) >> 8);
    if (e->player != nullptr && e->anim != -1) e->player->setAnim(e->anim, -1);
}

// Adds segments until the strip spans the view from 0 to its width. The strip's left edge is the
// current row's x and its right edge is the previous row's x, both in 1/256 pixel; stripHead and
// stripTail are the ring indexes of the leftmost and rightmost segments.
void cObject::fillStrip(cObject* e) {
    const int32_t weather = word(GS::WEATHER);
    // Out of its weather a rain or snow strip gets no new segments; those already there keep
    // moving with the strip.
    if ((e->type == Type::RAIN && weather != 1) || (e->type == Type::SNOW && weather != 2)) return;
    if (e->segments == nullptr || e->segment(e->stripHead) == nullptr || e->segment(e->stripTail) == nullptr) return;
    ASprite* bank = cGame::spriteAt(e->spriteSlot);
    int32_t& left = e->posX(POS_CURRENT);
    int32_t& right = e->posX(POS_PREVIOUS);
    const int32_t view = s_viewWidth * 256;
    // At most a ring's worth per update: segments without width never cover the view.
    for (int32_t added = 0; added < STRIP_SEGMENTS; ++added) {
        if (left <= 0 && right >= view) return;
        // A gap at the left is closed first; the right side is served once the left edge is at or
        // before 0.
        const bool atRight = left <= 0;
        int32_t k, i;
        if (atRight) {
            const int32_t next = (e->stripTail + 1) % STRIP_SEGMENTS;
            if (next == e->stripHead) {
                // Ring full: reuse the head once it has left the view.
                const int32_t w = e->segment(e->stripHead)->data()[1] * 256;
                // left + w is the head segment's right edge. While it is still in view the segment
                // cannot be reused, and the strip stays short at the right for this update.
                if (left + w > 0) return;
                left += w;
                e->stripHead = (e->stripHead + 1) % STRIP_SEGMENTS;
            }
            k = e->stripTail;
            e->stripTail = i = next;
        } else {
            // Adding STRIP_SEGMENTS - 1 steps back by one without a negative remainder: index 0
            // leads to the last segment.
            const int32_t next = (e->stripHead + STRIP_SEGMENTS - 1) % STRIP_SEGMENTS;
            if (next == e->stripTail) {
                const int32_t w = e->segment(e->stripTail)->data()[1] * 256;
                // The mirror case: the tail is free once its left edge, right - w, lies at or past
                // the right edge of the view.
                if (right - w < view) return;
                right -= w;
                e->stripTail = (e->stripTail + STRIP_SEGMENTS - 1) % STRIP_SEGMENTS;
            }
            k = e->stripHead;
            e->stripHead = i = next;
        }
        int32_t* seg = e->segment(i)->data();
        const int32_t neighbour = e->segment(k)->data()[0];
        // EMPTY_STRIP blanks new segments on both sides, the other two flags just on their own
        // side.
        const bool empty = (e->flags & Flag::EMPTY_STRIP) != 0 ||
                           (e->flags & (atRight ? Flag::EMPTY_RIGHT : Flag::EMPTY_LEFT)) != 0;
        // A single variant (or none) keeps its first choice.
        for (int32_t tries = 0; tries < 64; ++tries) {
            const int32_t a = cGame::getRandom(e->anim, e->anim + std::max(e->variants, 0));
            seg[0] = a;
            seg[1] = segmentWidth(bank, a);
            // The random gap is counted in the segment's width, so it shows as free space between
            // neighbours and moves the edge along with the picture.
            if (e->gapMin != 0 || e->gapMax != 0) seg[1] += cGame::getRandom(e->gapMin, e->gapMax);
            // The animation is blanked after the width was taken, so an empty segment takes up as
            // much room as the picture it replaces.
            if (empty) seg[0] = -1;
            // Draws again while the choice equals the neighbour's, so the same picture does not
            // stand twice in a row unless 64 tries fail. Empty segments may repeat.
            if (e->variants <= 1 || seg[0] != neighbour || seg[0] == -1) break;
        }
        if (TNLibPlayer* p = e->segmentPlayer(i); p != nullptr) {
            // The sprite is set again because spriteSlot may have changed since the segment was
            // last used; the new sprite thus appears segment by segment.
            if (e->type != Type::UNDRAWN) p->setSprite(bank);
            p->setAnim(seg[0], -1);
        }
        if (atRight) right += seg[1] * 256;
        else left -= seg[1] * 256;
    }
}

void cObject::updateKind0(cObject* e) {
    if (e->state == State::NEW) {
        setState(e, State::ACTIVE);
    } else if (e->state == State::ACTIVE) {
        updateCommon(e, 0);
        // In this scene the background is tile layer 0, which has to be given the camera's place
        // in whole pixels after the camera has moved.
        if (word(GS::SCENE) == kTileScene)
            TNLibPlayer::setLayerOrigin(0, e->posX(POS_CURRENT) >> 8, e->posY(POS_CURRENT) >> 8);
    }
}

void cObject::updateKind1(cObject* e) {
    const bool fillBank = e->type == Type::RAIN && e->spriteSlot == kFillBank;
    if (e->state == State::NEW) {
        const int32_t lengths[] = {STRIP_SEGMENTS, 2};
        // Each row holds two values: the segment's animation and its width in pixels including the
        // gap.
        e->segments = static_cast<ObjectArray*>(newMultiArray("[[I", 2, lengths));
        e->segmentPlayers = newObjectArray(STRIP_SEGMENTS);
        if (e->segmentPlayers != nullptr) {
            ASprite* bank = cGame::spriteAt(e->spriteSlot);
            for (int32_t j = 0; j < STRIP_SEGMENTS; ++j)
                e->segmentPlayers->data()[j] = newObject<TNLibPlayer>(bank, 0, 0);
        }
        setState(e, State::ACTIVE);
        // Both edges at 0 describe an empty strip at the view's left side. With head and tail on
        // segment 0, the first segment fillStrip adds goes into index 1 and extends the strip to
        // the right.
        e->posX(POS_CURRENT) = 0;
        e->posX(POS_PREVIOUS) = 0;
        e->stripHead = 0;
        e->stripTail = 0;
        fillStrip(e);
    } else if (e->state == State::ACTIVE) {
        updateCommon(e, 1);
        // updateCommon moves the current row alone. The right edge is kept in the previous row and
        // must get the same dx, or the strip would appear to stretch or shrink.
        e->posX(POS_PREVIOUS) += e->dx;
        fillStrip(e);
        // Type 1 retires when NIGHT is 0 and comes back when it is exactly 1; the slot-52 strip
        // follows WEATHER 1 in the same way. Other strips stay active. An inactive strip neither
        // moves nor refills, so its edges wait unchanged.
        if ((e->type == 1 && word(GS::NIGHT) == 0) || (fillBank && word(GS::WEATHER) != 1))
            setState(e, State::INACTIVE);
    } else if (e->state == State::INACTIVE) {
        if ((e->type == 1 && word(GS::NIGHT) == 1) || (fillBank && word(GS::WEATHER) == 1))
            setState(e, State::ACTIVE);
    }
}

void cObject::updateKind2(cObject* e) {
    const bool member = e->isPartyMember();
    const int32_t ms = memberState(e);
    // Reads the third word of snapshot row 1; a missing or short row gives 0, which means no
    // overlay.
    auto snapshotTime = []() {
        ObjectArray* s = cGame::s_statusSnapshot;
        if (s == nullptr || s->m_length < 2 || s->data()[1] == nullptr) return 0;
        IntArray* row = static_cast<IntArray*>(s->data()[1]);
        return row->m_length > 2 ? row->data()[2] : 0;
    };
    auto overlay = [e]() {
        if (e->overlayPlayer == nullptr)
            e->overlayPlayer = newObject<TNLibPlayer>(cGame::spriteAt(e->spriteSlot), e->posX(POS_CURRENT) >> 8,
                                                      e->posY(POS_CURRENT) >> 8);
    };
    if (e->state == State::NEW) {
        createPlayer(e);
        if (member && snapshotTime() >= 1) overlay();
        ASprite* bank = cGame::spriteAt(e->spriteSlot);
        // The module map belongs to the shared sprite and not to this entity's player, so others
        // drawing from the same slot are affected as well.
        if (bank != nullptr && e->type == Type::WALKER) bank->setModuleMap(word(GS::CHARACTER));
        if (bank != nullptr && e->type == Type::WAGON) bank->setModuleMap(word(GS::TYPE19_CHOICE));
        setState(e, State::ACTIVE);
    } else if (e->state == State::ACTIVE) {
        // State 2 takes the member out of play. The next update drops its extra players, and
        // nothing in this step makes it active again.
        if (member && ms == 2) {
            setState(e, State::INACTIVE);
            return;
        }
        // The overlay exists just while all these conditions hold; as soon as one fails its player
        // is dropped, and a new one is made later.
        if (member && snapshotTime() >= 1 && noCinematic() && noScript() && word(GS::PHASE_TIME) > 0) overlay();
        else e->overlayPlayer = nullptr;
        if (member && (ms == 0 || ms == 1)) {
            if (e->markerPlayer == nullptr)
                e->markerPlayer = newObject<TNLibPlayer>(cGame::spriteAt(MARKER_SLOT), e->posX(POS_CURRENT) >> 8,
                                                         e->posY(POS_CURRENT) >> 8);
            // Member states 0 and 1 double as the marker's animation numbers; in other states the
            // marker is removed.
            if (e->markerPlayer != nullptr) e->markerPlayer->setAnim(ms, -1);
        } else {
            e->markerPlayer = nullptr;
        }
        // With TRAVEL set, updatePartyAnim takes the place of the common move, so a member is not
        // also scrolled by the TRAVEL branch of updateCommon.
        if ((e->flags & Flag::TRAVEL) != 0) updatePartyAnim(e);
        else updateCommon(e, 0);
    } else if (e->state == State::INACTIVE) {
        e->overlayPlayer = nullptr;
        e->markerPlayer = nullptr;
    }
}

void cObject::updateKind3(cObject* e) {
    if (e->state == State::NEW) {
        createPlayer(e);
        setState(e, State::ACTIVE);
        return;
    }
    if (e->state != State::ACTIVE) return;
    updateCommon(e, 1);
    if (e->type != 0 && e->type != Type::SUN && e->type != Type::MOON) return;
    // For type 0, the sun and the moon, visibility is decided afresh on each active update, so a
    // HIDDEN flag set elsewhere on them does not last.
    e->flags &= ~Flag::HIDDEN;
    const int32_t night = word(GS::NIGHT);
    if (e->type == 0) {
        if (night == 0) e->flags |= Flag::HIDDEN;
        return;
    }
    // True when the body does not belong to the phase: the sun with NIGHT other than 0, or the
    // moon with NIGHT 0.
    if ((e->type == Type::SUN) != (night == 0)) {
        e->flags |= Flag::HIDDEN;
        return;
    }
    ShortArray* lengths = cGame::s_phaseLengths;
    const int32_t length = lengths != nullptr && night >= 0 && night < lengths->m_length ? lengths->data()[night] : 0;
    int32_t c = 0;
    if (length != 0) {
        // Turns the time within the phase into a curve index from 0 to 255. With a length of 1000
        // and a phase time of 501, t is 500 and c is 128, halfway along.
        const int32_t t = int32_t((int64_t(word(GS::PHASE_TIME)) - 1) % length);
        c = int32_t(int64_t(256) * t / length);
    } else {
        static bool logged = false;
        if (!logged) {
            logged = true;
            DebugPrintf("cObject.updateKind3: phase length %d is 0; sky body hidden", int(night));
        }
    }
    ShortArray* curve = cGame::s_curvePoints;
    // Index 0 hides the body, which covers the start of a phase and a zero length. Otherwise the
    // curve's pixel pair replaces the position updateCommon has just computed.
    if (c >= 1 && c < 256 && curve != nullptr && 2 * c + 1 < curve->m_length) {
        e->posX(POS_CURRENT) = curve->data()[2 * c] * 256;
        e->posY(POS_CURRENT) = curve->data()[2 * c + 1] * 256;
    } else {
        e->flags |= Flag::HIDDEN;
    }
}

void cObject::updateKind5(cObject* e) {
    if (e->state == State::NEW) {
        createPlayer(e);
        setState(e, State::ACTIVE);
        ASprite* bank = cGame::spriteAt(e->spriteSlot);
        // The module maps are applied here just when the entity uses slot 1 or slot 10; the same
        // types on another sprite keep that sprite's map.
        if (bank != nullptr && e->type == Type::WALKER && e->spriteSlot == 1) bank->setModuleMap(word(GS::CHARACTER));
        if (bank != nullptr && e->type == Type::WAGON && e->spriteSlot == 10)
            bank->setModuleMap(word(GS::TYPE19_CHOICE));
        // Sent after the ACTIVE message so that it has the last word for a member in state 2.
        if (memberState(e) == 2) setState(e, State::INACTIVE);
    } else if (e->state == State::ACTIVE) {
        updateCommon(e, 0);
    }
}

void cObject::updateKind6(cObject* e) {
    if (e->state == State::NEW) {
        createPlayer(e);
        // Of this kind the walker alone is steered. The others become ACTIVE, where they are not
        // moved and at most turn round.
        setState(e, e->type == Type::WALKER ? State::STEERED : State::ACTIVE);
        ASprite* bank = cGame::spriteAt(e->spriteSlot);
        if (bank != nullptr && e->type == Type::WALKER) bank->setModuleMap(word(GS::CHARACTER));
        if (bank != nullptr && e->type == Type::WAGON) bank->setModuleMap(word(GS::TYPE19_CHOICE));
        e->scriptId = -1;
    } else if (e->state == State::ACTIVE) {
        cObject* w = entityOfType(Type::WALKER);
        // The entity flips whenever the walker crosses its x. With x = 1000 and the walker going
        // from 900 to 1000, before is false and now is true, so MIRRORED toggles once.
        if ((e->flags & Flag::WATCH_WALKER) != 0 && w != nullptr) {
            const int32_t x = e->posX(POS_CURRENT);
            const bool now = w->posX(POS_CURRENT) - x >= 0, before = w->posX(POS_PREVIOUS) - x >= 0;
            if (now != before) e->flags ^= Flag::MIRRORED;
        }
    } else if (e->state == State::STEERED) {
        // Taken before the move, since arrival hooks in updateCommon may change the script count;
        // the camera and trigger steps follow the mode this update began with.
        const bool steered = noScript() && word(GS::MAIN_MODE) != 2;
        if (noScript()) steer(e);
        // Runs during scripts too, so a script can walk the character by setting a target and a
        // time.
        updateCommon(e, 0);
        if (steered) {
            // The camera push may shift the walker to the edge of the view, so it comes before the
            // trigger test, which then sees the final position.
            pushCamera(e);
            actInTriggerZone(e);
        }
    }
}
