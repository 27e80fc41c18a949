/*
 * Loads a location's cinematic stream and plays one cinematic of it at a time. loadCinematics
 * walks the stream once, checks it and records where the tracks start; startCinematic fills the
 * per-track tables from those offsets, and updateCinematic counts the track times down. When a key
 * is due, execCinematicKey is called twice: first to carry out its commands, then on the key after
 * it, to begin movements that should arrive when that key falls due. The tables are shared by
 * whichever cinematic runs; cGame::s_cinematic names it, or is -1 for none.
 */
#include "game/journey/Cinematics.h"

#include <algorithm>
#include <type_traits>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/journey/CinematicFormat.h"
#include "game/shell/Panels.h"
#include "log/DebugPrintf.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"

CinematicsStatics Cinematics_statics;
TV_STATIC_RUN(ClassId::cGame, Cinematics_statics, &CinematicsStatics::s_cinematicData,
              &CinematicsStatics::s_cinematicTracks, &CinematicsStatics::s_trackPos, &CinematicsStatics::s_trackTime,
              &CinematicsStatics::s_trackObject, &CinematicsStatics::s_trackKeysLeft, &CinematicsStatics::s_trackType,
              &CinematicsStatics::s_trackParam, &CinematicsStatics::s_trackExtra);

namespace cf = cinematic_format;

namespace {

using GS = cGame::GameState;

// Little-endian reads inside the stream; 0 for bytes past its end.
int32_t u8At(ByteArray* data, int32_t p) {
    if (data == nullptr || p < 0 || p >= data->m_length) return 0;
    return uint8_t(data->data()[p]);
}
int32_t s8At(ByteArray* data, int32_t p) { return int8_t(u8At(data, p)); }
// The cast to int16_t restores the sign: bytes FE FF give 0xFFFE, which becomes -2.
int32_t s16At(ByteArray* data, int32_t p) { return int16_t(u8At(data, p) | u8At(data, p + 1) << 8); }
int32_t s32At(ByteArray* data, int32_t p) {
    // The bytes are joined as unsigned values, so that shifting the top byte by 24 cannot overflow
    // a signed int.
    return int32_t(uint32_t(u8At(data, p)) | uint32_t(u8At(data, p + 1)) << 8 | uint32_t(u8At(data, p + 2)) << 16 |
                   uint32_t(u8At(data, p + 3)) << 24);
}

// Walks the stream as the player reads it; every read is checked against the
// length, and a fault names what was being read.
class StreamWalk {
public:
    explicit StreamWalk(ByteArray* data) : m_data(data), m_length(data != nullptr ? data->m_length : 0) {}

    int32_t pos() const { return m_pos; }
    const char* fault() const { return m_fault; }

    // After the first fault nothing moves any more, so the fault names the read that failed and
    // pos() stays where that read began. Comparing with the bytes left, not with a sum, keeps the
    // test free of overflow.
    bool take(int32_t bytes, const char* what) {
        if (m_fault != nullptr) return false;
        if (bytes > m_length - m_pos) {
            m_fault = what;
            return false;
        }
        m_pos += bytes;
        return true;
    }
    // Returns 0 on a fault, so a loop bounded by a count that could not be read does not run.
    int32_t u8(const char* what) { return take(1, what) ? u8At(m_data, m_pos - 1) : 0; }
    void fail(const char* what) {
        if (m_fault == nullptr) m_fault = what;
    }

    // One track from its header; false on a fault.
    bool track() {
        const int32_t type = u8("a track header");
        take(1, "a track header");
        if (type == cf::kTrackEntity) take(2, "a track's entity id");
        if (type == cf::kTrackExtra) take(1, "a track's extra byte");
        const int32_t keys = u8("a key count");
        if (keys > cf::kMaxKeys) fail("a key count over 127");
        for (int32_t k = 0; k < keys && m_fault == nullptr; ++k) {
            take(2, "a key time");
            const int32_t commands = u8("a command count");
            for (int32_t c = 0; c < commands && m_fault == nullptr; ++c) {
                const int32_t code = u8("a command code");
                if (m_fault != nullptr) break;
                // Without a table entry the operand length is unknown and the next command cannot
                // be found, so the walk has to stop here instead of skipping the command.
                if (cf::commandOf(code) == nullptr) {
                    DebugPrintf("cGame.loadCinematics: unknown command code %d at offset %d", int(code), int(m_pos - 1));
                    fail("an unknown command code");
                    break;
                }
                take(cf::operandBytes(code), "a command's operands");
            }
        }
        return m_fault == nullptr;
    }

private:
    ByteArray* m_data;
    int32_t m_length;
    int32_t m_pos = 0;
    const char* m_fault = nullptr;
};

// Returns the element as stored, without the uint8_t cast of u8At. Key counts are limited to 127
// on loading, so the tests for a count of 0 or less hold either way.
int32_t byteAt(ByteArray* a, int32_t i) { return a != nullptr && i >= 0 && i < a->m_length ? a->data()[i] : 0; }
int32_t shortAt(ShortArray* a, int32_t i) { return a != nullptr && i >= 0 && i < a->m_length ? a->data()[i] : 0; }
int32_t intAt(IntArray* a, int32_t i) { return a != nullptr && i >= 0 && i < a->m_length ? a->data()[i] : 0; }
template <typename A, typename V>
void put(A* a, int32_t i, V v) {
    // Writes outside the array are ignored, and the value is narrowed to the element type.
    if (a != nullptr && i >= 0 && i < a->m_length) a->data()[i] = std::remove_reference_t<decltype(a->data()[0])>(v);
}

// Track offsets of cinematic n, or null.
ShortArray* tracksOf(int32_t n) {
    ObjectArray* all = Cinematics::s_cinematicTracks;
    // Positions from s_cinematicCount on belong to cinematics that were not fully read, so they
    // are refused although the list has room for them.
    if (all == nullptr || n < 0 || n >= all->m_length || n >= Cinematics::s_cinematicCount) return nullptr;
    return static_cast<ShortArray*>(all->data()[n]);
}

int32_t trackCount() {
    ShortArray* tracks = tracksOf(cGame::s_cinematic);
    if (tracks == nullptr) return 0;
    // A stream loaded while this cinematic ran may have smaller tables.
    return std::min<int32_t>(tracks->m_length, Cinematics::s_trackPos != nullptr ? Cinematics::s_trackPos->m_length : 0);
}

cObject* trackEntity(int32_t t) { return cObject::objectAt(shortAt(Cinematics::s_trackObject, t)); }

// A label set to LABEL_HOLD is not counted down and is not cut off when the cinematic ends.
bool runningLabel(const cObject* e) { return e != nullptr && e->labelTime > 0 && e->labelTime != cObject::LABEL_HOLD; }

void setWord(int32_t i, int32_t v) {
    IntArray* state = cGame::s_gameState;
    if (state != nullptr && i >= 0 && i < state->m_length) state->data()[i] = v;
}

// 1 << n, or 0 for a bit number outside an int.
int32_t bit(int32_t n) { return n >= 0 && n < 32 ? int32_t(1u << n) : 0; }

bool g_updateLogged = false;

void entityUpdate(cObject* e) {
    if (Cinematics::s_entityUpdateHook != nullptr) Cinematics::s_entityUpdateHook(e);
    else if (!g_updateLogged) {
        g_updateLogged = true;
        DebugPrintf("cObject.update: no entity update; only the animation runs after a palette switch");
    }
}

void setAnim(cObject* e, int32_t a) {
    const int32_t running = cGame::s_cinematic;
    // Cinematics 161 to 163 each have their own state word: 162 reads COMPANION_LOOK + 1. If that
    // word is 2, animation 2 or 3 on sprite slot 52 is replaced by 10.
    const bool companionLook2 = e->spriteSlot == 52 && (a == 2 || a == 3) && running >= 161 && running <= 163 &&
                                cGame::gameStateWord(GS::COMPANION_LOOK + running - 161) == 2;
    // The two substitutions exclude each other. For a damaged wagon animations below 7 move up by
    // one, so 3 becomes 4, while 7 and above stay as they are.
    if (companionLook2) a = 10;
    else if (e->type == cObject::Type::WAGON && cGame::gameStateWord(GS::DAMAGED) == 1 && a < 7) a += 1;
    e->anim = a;
    TNLibPlayer* p = e->player;
    if (p == nullptr) return;
    // The last frame of a once-played animation has time 0: it stops there.
    const ASprite* s = p->sprite;
    const bool once = s != nullptr && s->getAFrameTime(a, s->getAFrames(a) - 1) == 0;
    p->setAnim(a, once ? 1 : -1);
}

void setSprite(cObject* e, int32_t slot, int32_t a) {
    e->spriteSlot = slot;
    e->anim = a;
    // The sprite is requested and the requests are processed before the player is made, because
    // the player takes whatever spriteAt returns at that moment. The shift by 8 turns 1/256 units
    // into whole pixels.
    cGame::requestSprite(slot, cGame::SPRITE_REQ_LOAD, 0, 1);
    cGame::processSpriteRequests();
    TNLibPlayer* p = newObject<TNLibPlayer>(cGame::spriteAt(slot), e->posX(cObject::POS_CURRENT) >> 8,
                                            e->posY(cObject::POS_CURRENT) >> 8);
    if (p == nullptr) return;
    p->setAnim(a, -1);
    e->player = p;
}

void switchPalette(cObject* e, int32_t palette) {
    if (palette < 0 || palette >= cGame::SPRITE_PALETTES) {
        DebugPrintf("cGame.execCinematicKey: palette %d is not 0 to %d", int(palette), int(cGame::SPRITE_PALETTES - 1));
        return;
    }
    const int32_t slot = e->spriteSlot;
    // For state bytes 0x80 to 0x87 changing the current palette is enough. The mask also works
    // when the byte is read as a negative number.
    if ((byteAt(cGame::s_spriteState, slot) & 0xF8) == 0x80) {
        if (ASprite* s = cGame::spriteAt(slot); s != nullptr) s->setCurrentPalette(palette);
        return;
    }
    // A palette whose bit is already set for this slot is not requested a second time.
    if ((byteAt(cGame::s_spritePalettes, slot) & bit(palette)) != 0) return;
    cGame::requestSprite(slot, cGame::SPRITE_REQ_LOAD, 0, bit(palette));
    // The batch ends with s_spriteLoading -1; a few tries at most.
    for (int32_t tries = 0; tries < 4; ++tries) {
        cGame::processSpriteRequests();
        if (cGame::s_spriteLoading == -1) break;
    }
    // The load concerns the slot, not one entity, so each listed entity that uses it is set to
    // NEW, updated and animated. The walk stops at a pending exception, so that no further entity
    // code runs on top of it.
    for (cObject* o = cObject::firstInDisplayList(); o != nullptr; o = o->next) {
        if (o->spriteSlot != slot) continue;
        o->state = cObject::State::NEW;
        entityUpdate(o);
        if (getPendingException() != nullptr) break;
        cObject::animate(o);
        if (getPendingException() != nullptr) break;
    }
}

}  // namespace

int32_t Cinematics::cinematicOperandSize(int32_t code) { return cf::operandBytes(code); }

// The count and the track list are cleared first, so each early return leaves a state in which
// startCinematic finds nothing to play. The stream itself is kept, because the player reads its
// keys directly from it; the tables hold only positions. A fault costs the cinematic it lies in
// and those after it, while the ones read before stay playable.
void Cinematics::loadCinematics(ByteArray* data) {
    s_cinematicData = data;
    s_cinematicCount = 0;
    s_cinematicTracks = nullptr;
    if (data == nullptr) return;
    if (data->m_length > cf::kMaxStreamBytes) {
        DebugPrintf("cGame.loadCinematics: stream of %d bytes is over %d; no cinematics", int(data->m_length),
                    int(cf::kMaxStreamBytes));
        return;
    }
    StreamWalk walk(data);
    const int32_t count = walk.take(2, "the count") ? s16At(data, 0) : 0;
    if (count <= 0) return;
    ObjectArray* all = newObjectArray(count);
    if (all == nullptr) return;
    s_cinematicTracks = all;
    // Starting at 1 gives the tables an element even when no cinematic has a track.
    int32_t read = 0, maxTracks = 1;
    for (; read < count; ++read) {
        const int32_t start = walk.pos();
        const int32_t tracks = walk.u8("a track count");
        if (tracks > cf::kMaxTracks) walk.fail("a track count over 127");
        if (walk.fault() != nullptr) {
            DebugPrintf("cGame.loadCinematics: %s at offset %d", walk.fault(), int(start));
            break;
        }
        ShortArray* offsets = newShortArray(tracks);
        if (offsets == nullptr) break;
        all->data()[read] = offsets;
        bool whole = true;
        for (int32_t t = 0; t < tracks && whole; ++t) {
            // The offset fits 16 bits because longer streams were refused above. It is taken
            // before the walk moves past the track.
            offsets->data()[t] = int16_t(walk.pos());
            whole = walk.track();
        }
        if (!whole) {
            all->data()[read] = nullptr;
            DebugPrintf("cGame.loadCinematics: %s in cinematic %d (offset %d)", walk.fault(), int(read), int(walk.pos()));
            break;
        }
        maxTracks = std::max(maxTracks, tracks);
    }
    if (read < count) {
        DebugPrintf("cGame.loadCinematics: %d of %d cinematics read; the rest of the stream is left", int(read),
                    int(count));
    }
    // With a fault in cinematic 5 of 8, read is 5 and numbers 0 to 4 can be started.
    s_cinematicCount = read;
    // One set of tables serves the whole stream, so its size is the largest track count found. If
    // one of them cannot be made the count goes back to 0, which keeps tracksOf from giving out a
    // cinematic.
    s_trackPos = newShortArray(maxTracks);
    s_trackTime = newIntArray(maxTracks);
    s_trackObject = newShortArray(maxTracks);
    s_trackKeysLeft = newByteArray(maxTracks);
    s_trackType = newByteArray(maxTracks);
    s_trackParam = newByteArray(maxTracks);
    s_trackExtra = newByteArray(maxTracks);
    if (s_trackPos == nullptr || s_trackTime == nullptr || s_trackObject == nullptr || s_trackKeysLeft == nullptr ||
        s_trackType == nullptr || s_trackParam == nullptr || s_trackExtra == nullptr) {
        DebugPrintf("cGame.loadCinematics: no room for the track tables; no cinematics");
        s_cinematicCount = 0;
    }
}

void Cinematics::startCinematic(int32_t n) {
    ShortArray* tracks = tracksOf(n);
    // An unknown number is refused before anything changes, so a cinematic that is already running
    // goes on.
    if (tracks == nullptr) return;
    endCinematic();
    s_cinematicFlags = 0;
    // The number has to be set before the loop, since trackCount and initCinematicTrack take the
    // track list from s_cinematic.
    cGame::s_cinematic = n;
    for (int32_t t = 0; t < trackCount(); ++t) initCinematicTrack(t);
    s_scriptFlags &= ~bit(ScriptFlag::CINEMATIC_ENDED);
    Panels::slidePanel(2, 0, Panels::SLIDE_MS);
    Panels::slidePanel(Panels::CONDITION_PANEL, Panels::CONDITION_HIDDEN, Panels::SLIDE_MS);
    Panels::slidePanel(Panels::CHANCE_PANEL, Panels::CHANCE_HIDDEN, Panels::SLIDE_MS);
}

// Only drops the number. The CINEMATIC_ENDED bit, the labels and the letterbox are handled by
// updateCinematic when the tracks run out, so a cinematic ended by a direct call does not raise
// that bit.
void Cinematics::endCinematic() { cGame::s_cinematic = -1; }

// Reads the header in the same layout StreamWalk::track checks and leaves s_trackPos on the first
// key. A type 2 track at offset 10 has its id at 12 and 13 and its key count at 14, so the
// position becomes 15.
void Cinematics::initCinematicTrack(int32_t t) {
    ByteArray* data = s_cinematicData;
    int32_t o = shortAt(tracksOf(cGame::s_cinematic), t);
    const int32_t type = u8At(data, o);
    put(s_trackType, t, type);
    put(s_trackParam, t, u8At(data, o + 1));
    o += 2;
    int32_t object = -1;
    if (type == cf::kTrackEntity) {
        const int32_t id = s16At(data, o);
        o += 2;
        // The id is resolved once, at the start, and kept as an index; -1 is stored when no listed
        // entity has it.
        for (cObject* e = cObject::firstInDisplayList(); e != nullptr; e = e->next) {
            if (e->id == id) {
                object = e->index;
                break;
            }
        }
    }
    put(s_trackObject, t, object);
    if (type == cf::kTrackExtra) put(s_trackExtra, t, u8At(data, o++));
    else put(s_trackExtra, t, 255);
    // With time 0 the first key is due at the first update, whatever time it carries.
    put(s_trackTime, t, 0);
    put(s_trackKeysLeft, t, u8At(data, o));
    put(s_trackPos, t, o + 1);
}

// Returns whether the cinematic is still running after this update.
bool Cinematics::updateCinematic() {
    if (cGame::s_cinematic < 0) return false;
    // Can happen when another stream was loaded while the cinematic ran.
    if (tracksOf(cGame::s_cinematic) == nullptr) {
        DebugPrintf("cGame.updateCinematic: cinematic %d is not in the location's stream; ended", int(cGame::s_cinematic));
        endCinematic();
        return false;
    }
    // A hold takes up one whole update: the flag is cleared, and no track time or label moves.
    if ((s_cinematicFlags & CinematicFlag::HOLD) != 0) {
        s_cinematicFlags &= ~CinematicFlag::HOLD;
        return true;
    }
    const int32_t tracks = trackCount();
    auto pass = [tracks] {
        bool active = false;
        // The |= does not short-circuit, so the remaining tracks are still updated once one is
        // active.
        for (int32_t t = 0; t < tracks; ++t) active |= updateCinematicTrack(t);
        // The record of flags touched by commands lasts for a single pass; updateCinematicTrack
        // uses it to tell a fresh WAIT_ENTITY from an older one.
        s_cinematicFlagsUsed = 0;
        return active;
    };
    bool active = pass();
    // Tested after the pass, because a key that has just run may have changed the flag.
    if ((s_cinematicFlags & CinematicFlag::FAST_FORWARD) == 0) {
        if (active) return true;
    } else {
        // Under fast-forward every pass runs a due key on each active track.
        while (active) active = pass();
    }
    // Scripts see the ended bit only when the tracks ran out at normal speed; under fast-forward
    // it is left as it was.
    if ((s_cinematicFlags & CinematicFlag::FAST_FORWARD) == 0) s_scriptFlags |= bit(ScriptFlag::CINEMATIC_ENDED);
    for (int32_t t = 0; t < tracks; ++t) {
        cObject* e = trackEntity(t);
        if (runningLabel(e)) e->labelTime = 0;
    }
    endCinematic();
    if (s_letterboxTime >= 1) s_letterboxTime = LETTERBOX_OUT;
    return false;
}

bool Cinematics::updateCinematicTrack(int32_t t) {
    cObject* e = trackEntity(t);
    // Label time is counted in updates, not ms, and goes on after the track has run out of keys.
    if (runningLabel(e)) e->labelTime -= 1;
    if (byteAt(s_trackKeysLeft, t) <= 0 || (s_cinematicFlags & CinematicFlag::HOLD) != 0) return false;
    const bool fastForward = (s_cinematicFlags & CinematicFlag::FAST_FORWARD) != 0;
    // Fast-forward runs a key at once whatever its time: with a frame time
    // of 0 the track times would never run out.
    if (intAt(s_trackTime, t) < 1 || fastForward) {
        // Here a wait becomes a hold. A wait set by a command in this same pass is left alone
        // until the next one, so the other tracks can still run their due keys. After that the
        // first track with a due key swaps WAIT_ENTITY for HOLD and marks the hold entity. Its own
        // key is not run and its time is not touched, so the key is still due when the hold is
        // over.
        if (!fastForward && (s_cinematicFlags & CinematicFlag::WAIT_ENTITY) != 0 &&
            (s_cinematicFlagsUsed & CinematicFlag::WAIT_ENTITY) == 0) {
            s_cinematicFlags = (s_cinematicFlags & ~CinematicFlag::WAIT_ENTITY) | CinematicFlag::HOLD;
            if (cObject* hold = cObject::objectAt(s_holdEntity); hold != nullptr) hold->flags |= cObject::Flag::HOLDING;
            return true;
        }
        // The order matters: EXECUTE sets the track time to the key's own time and moves on to the
        // next key, and LOOK_AHEAD then turns it into the gap between the two. A key at 15 ticks
        // gives 1000 ms; with the next at 22 ticks, 1466 ms, the track waits 466 ms.
        execCinematicKey(t, EXECUTE);
        if (byteAt(s_trackKeysLeft, t) <= 0) return false;
        execCinematicKey(t, LOOK_AHEAD);
    }
    put(s_trackTime, t, intAt(s_trackTime, t) - cGame::s_frameTime);
    return true;
}

// Runs the key at s_trackPos in one of two modes. EXECUTE carries out its commands and moves past
// it. LOOK_AHEAD only reads the key to come, starts its camera and position moves with the time
// left as their duration, and leaves the position alone so that the key can be executed later.
void Cinematics::execCinematicKey(int32_t t, int32_t mode) {
    ByteArray* data = s_cinematicData;
    int32_t p = shortAt(s_trackPos, t);
    const int32_t ms = cf::keyMs(s16At(data, p));
    const bool execute = mode == EXECUTE;
    const int32_t until = execute ? ms : ms - intAt(s_trackTime, t);
    put(s_trackTime, t, until);
    const int32_t commands = u8At(data, p + 2);
    p += 3;
    cObject* e = trackEntity(t);
    for (int32_t c = 0; c < commands; ++c) {
        const int32_t code = u8At(data, p);
        const int32_t at = p + 1;
        // The position moves on by the table's operand size before the command is looked at, so a
        // command skipped for want of an entity or because of the mode still leads to the next
        // one.
        p = at + cf::operandBytes(code);
        // Handled apart from the entity commands, because the camera moves even on a track without
        // an entity.
        if (code == CinematicCmd::CAMERA_TO || code == CinematicCmd::CAMERA_TO_CENTRED) {
            cObject* camera = cObject::camera();
            if (camera == nullptr) continue;
            int32_t x = s16At(data, at), y = s16At(data, at + 2);
            // Centred coordinates name the middle of the view: on a screen 320 wide, x 400 becomes
            // 240 for the left edge.
            if (code == CinematicCmd::CAMERA_TO_CENTRED) {
                x -= cGame::s_screenWidth >> 1;
                y -= cGame::s_screenHeight >> 1;
            }
            camera->posX(cObject::POS_TARGET) = x * 256;
            camera->posY(cObject::POS_TARGET) = y * 256;
            // Positions are kept in 1/256 units. When the key is due the camera is put exactly on
            // the spot; in look-ahead only the target is set, and the move gets the time until the
            // key.
            if (execute) {
                camera->posX(cObject::POS_CURRENT) = x * 256;
                camera->posY(cObject::POS_CURRENT) = y * 256;
            } else {
                camera->moveTime = camera->moveDuration = until;
            }
            continue;
        }
        if (code == CinematicCmd::SET_POSITION) {
            if (e == nullptr) continue;
            // The same two modes for the track's entity: a movement begun in look-ahead is
            // completed by an exact placement when the key is executed.
            e->posX(cObject::POS_TARGET) = s16At(data, at) * 256;
            e->posY(cObject::POS_TARGET) = s16At(data, at + 2) * 256;
            if (execute) {
                e->posX(cObject::POS_CURRENT) = e->posX(cObject::POS_TARGET);
                e->posY(cObject::POS_CURRENT) = e->posY(cObject::POS_TARGET);
            } else {
                e->moveTime = e->moveDuration = until;
            }
            continue;
        }
        // Everything below takes effect at once, so it must wait until its key is due.
        if (!execute) continue;
        switch (code) {
            case CinematicCmd::SET_CINEMATIC_FLAG: {
                // The operand is a bit number, not a mask; a number outside 0 to 31 gives 0 and
                // changes nothing.
                const int32_t b = bit(s8At(data, at));
                s_cinematicFlags |= b;
                s_cinematicFlagsUsed |= b;
                // Starts the letterbox only when it is not already running, so a repeated command
                // does not begin it again.
                if ((b & CinematicFlag::LETTERBOX) != 0 && s_letterboxTime < 1) s_letterboxTime = 1;
                break;
            }
            case CinematicCmd::CLEAR_CINEMATIC_FLAG: {
                const int32_t b = bit(s8At(data, at));
                s_cinematicFlagsUsed |= b;
                s_cinematicFlags &= ~b;
                if ((b & CinematicFlag::LETTERBOX) != 0 && s_letterboxTime > 0) s_letterboxTime = LETTERBOX_OUT;
                break;
            }
            case CinematicCmd::SET_PACE:
                setWord(GS::PACE, s8At(data, at));
                if (cGame::gameStateWord(GS::SCENE) == 0) cGame::s_soundFlags |= cGame::SOUND_FLAG_PACE_TEMPO;
                break;
            case CinematicCmd::SET_HOLD_ENTITY: {
                const int32_t id = s16At(data, at);
                // If no listed entity has the id, the previous hold entity stays set.
                for (cObject* o = cObject::firstInDisplayList(); o != nullptr; o = o->next) {
                    if (o->id == id) {
                        s_holdEntity = o->index;
                        break;
                    }
                }
                break;
            }
            case CinematicCmd::FLASH:
                s_flashTime = FLASH_MS;
                s_flashValue = s8At(data, at);
                break;
            case CinematicCmd::VIBRATE: cGame::vibrateIfEnabled(s32At(data, at)); break;
            default:
                if (e != nullptr) {
                    switch (code) {
                        case CinematicCmd::SET_ANIM: setAnim(e, u8At(data, at)); break;
                        case CinematicCmd::SET_FLAGS: e->flags |= s32At(data, at); break;
                        case CinematicCmd::CLEAR_FLAGS: e->flags &= ~s32At(data, at); break;
                        // These operands count bits from 1: 1 sets bit 0, while 0 leads to
                        // bit(-1), which is 0 and leaves the flags alone.
                        case CinematicCmd::SET_FLAG_BIT: e->flags |= bit(s8At(data, at) - 1); break;
                        case CinematicCmd::CLEAR_FLAG_BIT: e->flags &= ~bit(s8At(data, at) - 1); break;
                        case CinematicCmd::WALK_TO:
                        case CinematicCmd::MOVE_TO:
                            // Unlike SET_POSITION this sets only the target, with no duration, and
                            // differs between the two commands in the arrival flag alone.
                            e->posX(cObject::POS_TARGET) = s16At(data, at) * 256;
                            e->posY(cObject::POS_TARGET) = s16At(data, at + 2) * 256;
                            e->flags |= code == CinematicCmd::WALK_TO ? cObject::Flag::HIDE_ON_ARRIVAL
                                                                      : cObject::Flag::REPORT_ARRIVAL;
                            break;
                        case CinematicCmd::RANDOM_LABEL: {
                            // The text id takes four bytes, so the range is at offset 4 and the
                            // label's second argument at offset 5. A range of 0 or less shows the
                            // base text itself.
                            const int32_t range = s8At(data, at + 4);
                            const int32_t pick = range > 0 ? cGame::getRandom(0, range) : 0;
                            e->showLabel(cGame::getString(s32At(data, at) + pick), s8At(data, at + 5));
                            break;
                        }
                        case CinematicCmd::SET_SPRITE: setSprite(e, s16At(data, at), s8At(data, at + 2)); break;
                        case CinematicCmd::SET_MODULE_MAP:
                            if (ASprite* s = cGame::spriteAt(e->spriteSlot); s != nullptr) s->setModuleMap(s8At(data, at));
                            break;
                        case CinematicCmd::SET_SPEED: e->speed = s16At(data, at); break;
                        case CinematicCmd::SWITCH_PALETTE: switchPalette(e, s8At(data, at)); break;
                        default: break;  // NOP and the reserved codes
                    }
                }
                break;
        }
    }
    // Only an executed key is used up. If look-ahead moved the position as well, the key it had
    // read would never be carried out.
    if (execute) {
        put(s_trackPos, t, p);
        put(s_trackKeysLeft, t, byteAt(s_trackKeysLeft, t) - 1);
    }
}
