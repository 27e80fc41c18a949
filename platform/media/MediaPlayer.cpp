/*
 * Finds which interfaces and controls a player object offers, and implements the player that keeps
 * nothing but a state. A caller holding a plain Object passes it to one of the lookup functions at
 * the end, which go through interfaceOf to the object's virtual getInterface and get back a
 * pointer to that interface's table word, or null. getControl answers the player object itself, so
 * its result has to go through such a lookup before a control method can be called. The
 * DummyPlayer methods share m_state, and none of them leaves the closed state.
 */
#include "platform/media/MediaPlayer.h"

#include "runtime/StaticClass.h"
#include "runtime/String.h"

// The casts matter: each interface is a separate base at its own address inside the object, and
// static_cast moves the pointer there before it becomes a void pointer. Returning plain this would
// make callers use the wrong table.
void* MediaPlayer::getInterface(int32_t interfaceId) {
    switch (interfaceId) {
    case ClassId::javax_microedition_media_Player:
        return static_cast<javax_microedition_media_Player*>(this);
    case ClassId::javax_microedition_media_Controllable:
        return static_cast<javax_microedition_media_Controllable*>(this);
    case ClassId::javax_microedition_media_control_VolumeControl:
        return static_cast<javax_microedition_media_control_VolumeControl*>(this);
    case ClassId::javax_microedition_media_control_TempoControl:
        return static_cast<javax_microedition_media_control_TempoControl*>(this);
    case ClassId::javax_microedition_media_control_RateControl:
        return static_cast<javax_microedition_media_control_RateControl*>(this);
    // MIDIControl ends up here too, so midiControlOf gives null for a MediaPlayer that keeps this
    // lookup.
    default:
        return nullptr;
    }
}

Object* MediaPlayer::getControl(String* name) {
    if (name == nullptr) return nullptr;
    for (const char* control : {"VolumeControl", "RateControl", "TempoControl"})
        if (String::equalsIgnoreCaseCString(name, control)) return this;
    return nullptr;
}

// ---- DummyPlayer ----------------------------------------------------------------------

DummyPlayer::~DummyPlayer() { close(); }

// The state is set directly, with no step in between: start on a new player goes from 100 straight
// to 400. After close these calls change nothing.
void DummyPlayer::realize() {
    if (m_state != PlayerState::kClosed) m_state = PlayerState::kRealized;
}
void DummyPlayer::prefetch() {
    if (m_state != PlayerState::kClosed) m_state = PlayerState::kPrefetched;
}
void DummyPlayer::start() {
    if (m_state != PlayerState::kClosed) m_state = PlayerState::kStarted;
}
void DummyPlayer::stop() {
    if (m_state != PlayerState::kClosed) m_state = PlayerState::kPrefetched;
}
void DummyPlayer::deallocate() {
    if (m_state != PlayerState::kClosed) m_state = PlayerState::kRealized;
}
void DummyPlayer::close() { m_state = PlayerState::kClosed; }

String* DummyPlayer::getContentType() { return newStringFromCString("audio/dummy"); }

// ---- interface lookups -------------------------------------------------------------------

namespace {
template <class I>
I* interfaceOf(Object* object, uint16_t id) {
    // Tested first because getInterface is a virtual call and needs a live object behind the
    // pointer.
    if (!isLive(object)) return nullptr;
    return static_cast<I*>(object->getInterface(id));
}
}  // namespace

javax_microedition_media_Player* playerOf(Object* object) {
    return interfaceOf<javax_microedition_media_Player>(object, ClassId::javax_microedition_media_Player);
}
javax_microedition_media_Controllable* controllableOf(Object* object) {
    return interfaceOf<javax_microedition_media_Controllable>(
        object, ClassId::javax_microedition_media_Controllable);
}
javax_microedition_media_control_VolumeControl* volumeControlOf(Object* object) {
    return interfaceOf<javax_microedition_media_control_VolumeControl>(
        object, ClassId::javax_microedition_media_control_VolumeControl);
}
javax_microedition_media_control_RateControl* rateControlOf(Object* object) {
    return interfaceOf<javax_microedition_media_control_RateControl>(
        object, ClassId::javax_microedition_media_control_RateControl);
}
javax_microedition_media_control_TempoControl* tempoControlOf(Object* object) {
    return interfaceOf<javax_microedition_media_control_TempoControl>(
        object, ClassId::javax_microedition_media_control_TempoControl);
}
javax_microedition_media_control_MIDIControl* midiControlOf(Object* object) {
    return interfaceOf<javax_microedition_media_control_MIDIControl>(
        object, ClassId::javax_microedition_media_control_MIDIControl);
}
