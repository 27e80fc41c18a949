// The media player interfaces, the common player base and DummyPlayer.
//
// A player object carries one table word per interface right after its
// header, in this address order: Player (97), Controllable (94),
// VolumeControl (102), TempoControl (101), RateControl (100). getInterface
// answers the word for these ids and null for any other. References to a
// player (and the controls getControl answers) are the object's start.
#pragma once

#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Object.h"

class String;

// Player states.
namespace PlayerState {
constexpr int32_t kClosed = 0;
constexpr int32_t kUnrealized = 100;
constexpr int32_t kRealized = 200;
constexpr int32_t kPrefetched = 300;
constexpr int32_t kStarted = 400;
}  // namespace PlayerState

// Interface slots 0 to 13.
class javax_microedition_media_Player {
public:
    virtual Object* getControl(String* name) = 0;
    virtual ObjectArray* getControls() = 0;
    virtual void realize() = 0;
    virtual void prefetch() = 0;
    virtual void start() = 0;
    virtual void stop() = 0;
    virtual void deallocate() = 0;
    virtual void close() = 0;
    virtual int64_t setMediaTime(int64_t now) = 0;
    virtual int64_t getMediaTime() = 0;
    virtual int32_t getState() = 0;
    virtual int64_t getDuration() = 0;
    virtual String* getContentType() = 0;
    virtual void setLoopCount(int32_t count) = 0;

protected:
    ~javax_microedition_media_Player() = default;
};

class javax_microedition_media_Controllable {
public:
    virtual Object* getControl(String* name) = 0;
    virtual ObjectArray* getControls() = 0;

protected:
    ~javax_microedition_media_Controllable() = default;
};

class javax_microedition_media_control_VolumeControl {
public:
    virtual int32_t getLevel() = 0;
    virtual bool isMuted() = 0;
    virtual int32_t setLevel(int32_t level) = 0;
    virtual void setMute(bool mute) = 0;

protected:
    ~javax_microedition_media_control_VolumeControl() = default;
};

// Rates in milli-percent (100000 is normal speed).
class javax_microedition_media_control_RateControl {
public:
    virtual int32_t getMinRate() = 0;
    virtual int32_t getMaxRate() = 0;
    virtual int32_t getRate() = 0;
    virtual int32_t setRate(int32_t rate) = 0;

protected:
    ~javax_microedition_media_control_RateControl() = default;
};

// The rate slots and then setTempo, getTempo (milli-beats per minute).
class javax_microedition_media_control_TempoControl {
public:
    virtual int32_t getMinRate() = 0;
    virtual int32_t getMaxRate() = 0;
    virtual int32_t getRate() = 0;
    virtual int32_t setRate(int32_t rate) = 0;
    virtual int32_t setTempo(int32_t tempo) = 0;
    virtual int32_t getTempo() = 0;

protected:
    ~javax_microedition_media_control_TempoControl() = default;
};

// The MIDI control's short event (status byte, two data bytes). No player
// here offers it: getControl answers null for "MIDIControl".
class javax_microedition_media_control_MIDIControl {
public:
    virtual void shortMidiEvent(int32_t type, int32_t data1, int32_t data2) = 0;

protected:
    ~javax_microedition_media_control_MIDIControl() = default;
};

// The base of the three players: the interface words and their lookup.
// Player objects carry class id 97 and hold no managed references.
class MediaPlayer : public Object,
                    public javax_microedition_media_Player,
                    public javax_microedition_media_Controllable,
                    public javax_microedition_media_control_VolumeControl,
                    public javax_microedition_media_control_TempoControl,
                    public javax_microedition_media_control_RateControl {
public:
    static constexpr uint16_t kClassId = ClassId::javax_microedition_media_Player;

    MediaPlayer() : Object(kClassId) {}
    // Slot 5.
    void* getInterface(int32_t interfaceId) override;

    // The player itself for "VolumeControl", "RateControl" and
    // "TempoControl" (ASCII case ignored, a beginning of the name counts),
    // else null.
    Object* getControl(String* name) override;
    ObjectArray* getControls() override { return nullptr; }

    TV_NO_REFERENCE_FIELDS(MediaPlayer)
};

// Stands in for content that cannot be played: keeps only its state.
class DummyPlayer : public MediaPlayer {
public:
    DummyPlayer() = default;
    // Slot 0: closes through the Player table.
    ~DummyPlayer() override;

    void realize() override;
    void prefetch() override;
    void start() override;
    void stop() override;
    void deallocate() override;
    void close() override;
    int64_t setMediaTime(int64_t) override { return -1; }
    int64_t getMediaTime() override { return -1; }
    int32_t getState() override { return m_state; }
    int64_t getDuration() override { return -1; }
    String* getContentType() override;  // "audio/dummy"
    void setLoopCount(int32_t) override {}

    int32_t getLevel() override { return -1; }
    bool isMuted() override { return false; }
    int32_t setLevel(int32_t) override { return -1; }
    void setMute(bool) override {}
    int32_t getMinRate() override { return 0; }
    int32_t getMaxRate() override { return 0; }
    int32_t getRate() override { return 0; }
    int32_t setRate(int32_t) override { return 0; }
    int32_t setTempo(int32_t) override { return -1; }
    int32_t getTempo() override { return -1; }

    TV_NO_REFERENCE_FIELDS(DummyPlayer)

    int32_t m_state = PlayerState::kUnrealized;
};

// The interface words of an object, or null.
javax_microedition_media_Player* playerOf(Object* object);
javax_microedition_media_Controllable* controllableOf(Object* object);
javax_microedition_media_control_VolumeControl* volumeControlOf(Object* object);
javax_microedition_media_control_RateControl* rateControlOf(Object* object);
javax_microedition_media_control_TempoControl* tempoControlOf(Object* object);
javax_microedition_media_control_MIDIControl* midiControlOf(Object* object);
