/*
 * Steps through the frames of one animation by accumulated milliseconds and draws the frame
 * reached. Choosing a sprite or animation sets the loop value and end flag; update then moves the
 * frame and time, and render only reads them. An animation number belongs to a bank, so the sprite
 * is bound first and the animation chosen after it, as setPlayer does.
 */
#include "engine/TNLibPlayer.h"

#include "engine/ASprite.h"
#include "engine/GameEngine.h"
#include "runtime/StaticClass.h"

TNLibPlayerStatics TNLibPlayer_statics;
TV_STATIC_RUN(ClassId::TNLibPlayer, TNLibPlayer_statics);

static void TNLibPlayer_clinit() {
    TNLibPlayer::s_frameUnitMs = 66;
    TNLibPlayer::s_defaultAnim = -1;
    TNLibPlayer::s_channelCount = 16;
    TNLibPlayer::s_layerCount = 4;
}
TV_CLASS_INITIALISER(ClassId::TNLibPlayer, TNLibPlayer_clinit);

// From the default state, setSprite resets fully: loop value -2, not ended.
TNLibPlayer::TNLibPlayer(ASprite* sprite, int32_t x, int32_t y) : TNLibPlayer() {
    this->x = x;
    this->y = y;
    setSprite(sprite);
}

// ended starts true so that setAnim does not return early: animation -1 is already set, and
// setSprite would otherwise leave the loop value at 1.
TNLibPlayer::TNLibPlayer() : Object(kClassId), loops(1), ended(true) {}

void* TNLibPlayer::getInterface(int32_t interfaceId) {
    // The cast adjusts the pointer to the Runnable base, which a void pointer could not do later.
    if (interfaceId == ClassId::java_lang_Runnable) return static_cast<java_lang_Runnable*>(this);
    return nullptr;
}

// A stored frame time of 3 lasts 3 * 66 = 198 ms.
int32_t TNLibPlayer::frameDuration(int32_t aframe) const {
    return sprite->getAFrameTime(anim, aframe) * s_frameUnitMs;
}

// Count 1 plays once, 3 gives loop value 2 and three passes, and 0 or less repeats forever. The
// animation is stored before setFrame, which needs it for the frame count.
void TNLibPlayer::setAnim(int32_t anim, int32_t count) {
    if (!ended && this->anim == anim) return;
    this->anim = anim;
    setFrame(0);
    loops = count - 1;
    ended = false;
}

int32_t TNLibPlayer::setFrame(int32_t index) {
    if (anim < 0) return -1;
    const int32_t count = isLive(sprite) ? sprite->getAFrames(anim) : 0;
    // The second modulo brings negative indexes into range: -1 of 4 frames gives -1, then 3.
    index = count > 0 ? (index % count + count) % count : 0;
    time = 0;
    frame = index;
    return index;
}

void TNLibPlayer::setSprite(ASprite* sprite) {
    this->sprite = sprite;
    setAnim(s_defaultAnim, -1);
}

void TNLibPlayer::update(int32_t dt) {
    if (ended || anim < 0 || !nullCheck(sprite)) return;
    const int32_t count = sprite->getAFrames(anim);
    if (count < 1) return;
    int32_t d = frameDuration(frame);
    // An animation without any time stops after passing every frame once.
    int32_t zeroFramesPassed = 0;
    // The excess time carries over: with 66 ms frames and dt 50, the third update finds 100, moves
    // on one frame with 34 left and ends at 84.
    while (time >= d) {
        time -= d;
        zeroFramesPassed = d == 0 ? zeroFramesPassed + 1 : 0;
        if (frame < count - 1) {
            ++frame;
        } else if (loops == 0) {
            ended = true;
            break;
        } else {
            if (loops > 0) --loops;
            frame = 0;
        }
        if (zeroFramesPassed >= count) break;
        d = frameDuration(frame);
    }
    // Wraps as the game's int arithmetic does (only an animation without
    // time keeps adding).
    time = int32_t(uint32_t(time) + uint32_t(dt));
}

void TNLibPlayer::render() {
    if (anim < 0 || !nullCheck(sprite) || sprite->getAFrames(anim) < 1) return;
    if (palette == -1) {
        sprite->paintAFrame(cGameEngine::s_graphics, anim, frame, x, y, flags, 0, 0);
        return;
    }
    // The bank's palette is shared by everything drawn with it.
    const int32_t saved = sprite->currentPalette;
    sprite->setCurrentPalette(palette);
    sprite->paintAFrame(cGameEngine::s_graphics, anim, frame, x, y, flags, 0, 0);
    sprite->setCurrentPalette(saved);
}

void TNLibPlayer::setTransform(int32_t transform) {
    // Searches the flags-to-transform table backwards, from transform to flags.
    for (int32_t f = 0; f < 8; ++f) {
        if (ASprite::s_toMidpTransform[f] == transform) flags = f;
    }
}

bool TNLibPlayer::isDone() const {
    // This test comes first because setSprite leaves loop value -2, which would otherwise read as
    // looping forever.
    if (anim < 0) return true;
    if (loops < 0) return false;
    return ended;
}

int32_t TNLibPlayer::getFrameCount() const {
    if (anim < 0) return -1;
    return nullCheck(sprite) ? sprite->getAFrames(anim) : 0;
}

void TNLibPlayer::updateAndRender() {
    update(cGameEngine::s_frameTime);
    render();
}

// ---- cGame ----------------------------------------------------------------------

void cGameEngine::setPlayer(TNLibPlayer* player, int32_t slot, int32_t anim, int32_t x, int32_t y) {
    if (!nullCheck(player)) return;
    player->setSprite(spriteAt(slot));
    player->setAnim(anim, -1);
    player->x = x;
    player->y = y;
}
