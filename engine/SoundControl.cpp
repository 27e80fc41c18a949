// Game sound control: cGame's sound calls over the sound engine, the content
// types of the sounds, and vibration.
#include <iterator>
#include <string>

#include "engine/EngineSupport.h"
#include "engine/GameEngine.h"
#include "engine/PackFormat.h"
#include "engine/TNLibPlayer.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Lcdui.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/InputStream.h"
#include "runtime/java/System.h"

namespace {

using E = cGameEngine;
using engine_support::dropException;
using engine_support::nameOf;
using engine_support::usable;

// Turns the game's requests for sounds, scene music and tempo changes into commands for
// TNLibPlayer, and loads the data those commands need. initSound reads the content types and then
// starts the engine; the sounds themselves come from the pack through ensureSoundLoaded. playSound
// checks a request and posts STOP and PLAY commands, which the engine carries out later. Asking
// for the travel music in scene 0 sets a flag in s_soundFlags, and updateMusicMood acts on it once
// that music is running.
constexpr int32_t kTravelMusic = 1;
constexpr int32_t kListSound = 17;

// The music of the scenes; other scenes start none.
struct SceneMusic {
    int32_t firstScene;
    int32_t lastScene;
    int32_t sound;
};
constexpr SceneMusic kSceneMusic[] = {
    {0, 12, kTravelMusic}, {14, 14, 12}, {15, 15, 13}, {16, 16, 14}, {17, 17, 0}, {20, 20, 10}, {21, 21, 0},
};

// The travel music by pace: tempo and the volumes of its MIDI voices.
constexpr int32_t kMoodVoices[] = {2, 5, 6, 7, 9};
struct PaceMood {
    int32_t tempo;  // milli-beats per minute
    // Parallel to kMoodVoices: volumes[v] belongs to voice kMoodVoices[v], so both must keep the
    // same order.
    int32_t volumes[std::size(kMoodVoices)];
};
// Indexed by the PACE word of the game state. Pace 1 gives 95000 with voice 5 at 100 and the other
// four at 0.
constexpr PaceMood kPaceMoods[] = {
    {75000, {0, 0, 0, 0, 0}},
    {95000, {0, 100, 0, 0, 0}},
    {118000, {0, 100, 100, 0, 100}},
    {150000, {100, 100, 100, 100, 100}},
};
constexpr int64_t kMoodIntervalMs = 1000;

bool soundOn() { return (E::s_options & E::OptionBit::SOUND) != 0; }

// The sound thread reads the table while it makes players.
ObjectArray* soundTypes() { return __atomic_load_n(&E::s_soundTypes, __ATOMIC_ACQUIRE); }

// The count and the entries at the pack stream; only complete entries are
// kept. Null when not even the count is there.
ObjectArray* readSoundTypes(const std::string& name) {
    const int32_t count = E::readPackByte();
    if (count < 0) {
        DebugPrintf("cGame.loadSoundTypes: resource \"%s\" is empty", name.c_str());
        return nullptr;
    }
    ObjectArray* entries = newObjectArray(count);
    if (!usable(entries)) return nullptr;
    int32_t read = 0;
    for (; read < count; ++read) {
        // A missing length byte, an array that could not be made or a short read ends the loop
        // before the entry is stored, so read counts complete entries.
        const int32_t length = E::readPackByte();
        ByteArray* bytes = length < 0 ? nullptr : newByteArray(length);
        if (!usable(bytes) || E::readPackBytes(bytes, 0, length) != length) break;
        entries->data()[read] = bytes;
    }
    if (read == count) return entries;
    DebugPrintf("cGame.loadSoundTypes: resource \"%s\" ends after %d of its %d content types", name.c_str(),
                int(read), int(count));
    // With a count of 3 and a third entry cut off, read is 2 and so is the table's length; type 2
    // then fails the range check in getSoundContentType.
    ObjectArray* complete = newObjectArray(read);
    if (!usable(complete)) return nullptr;
    for (int32_t i = 0; i < read; ++i) complete->data()[i] = entries->data()[i];
    return complete;
}

}  // namespace

// ---- playing -----------------------------------------------------------------------------

void cGameEngine::playSound(int32_t channel, int32_t sound, bool loop) {
    if (!soundOn() || sound == -1) return;
    if (sound < 0 || sound >= SOUND_COUNT) {
        DebugPrintf("cGame.playSound: sound %d is outside the sound table (%d sounds)", int(sound),
                    int(SOUND_COUNT));
        return;
    }
    // Set before the checks below, so asking again for travel music that is already playing still
    // makes updateMusicMood look at the pace.
    if (gameStateWord(GameState::SCENE) == 0 && sound == kTravelMusic) s_soundFlags |= SOUND_FLAG_PACE_TEMPO;
    if (sound == kListSound && (s_pointerPressed || s_pointerDragged) && !s_menuMoved) return;
    if (!TNLibPlayer::isSoundLoaded(sound)) return;
    // A channel keeps its sound number after the sound has ended, so the number alone does not
    // show that it is playing.
    const bool playing =
        TNLibPlayer::getChannelSound(channel) == sound && TNLibPlayer::isChannelPlaying(channel);
    if (dropException() || playing) return;
    if (channel == SOUND_CHANNEL_MUSIC) s_musicCheckTime = 0;
    // STOP enters the ring ahead of PLAY. At volume 0 it goes alone, so the old sound ends and
    // nothing replaces it.
    stopSound(channel);
    if (s_soundVolume == 0) return;
    // The last argument is the loop count: startSound turns 0 into -1, an endless loop, and 1
    // plays the sound once.
    TNLibPlayer::postSoundCommand(channel, TNLibPlayer::SOUND_CMD_PLAY, sound, 0, s_soundVolume, loop ? 0 : 1);
}

void cGameEngine::stopSound(int32_t channel) {
    const bool playing = TNLibPlayer::isChannelPlaying(channel);
    if (dropException() || !playing) return;
    TNLibPlayer::postSoundCommand(channel, TNLibPlayer::SOUND_CMD_STOP, -1, -1, -1, -1);
}

void cGameEngine::playPhaseMusic() {
    // An override serves one call: it plays without a loop and is reset even when playSound turned
    // it down.
    if (s_musicOverride != -1) {
        playSound(SOUND_CHANNEL_MUSIC, s_musicOverride, false);
        s_musicOverride = -1;
        return;
    }
    const int32_t scene = gameStateWord(GameState::SCENE);
    // A scene without a row, such as 13 or 18, leaves the channel's music as it is.
    for (const SceneMusic& m : kSceneMusic) {
        if (scene >= m.firstScene && scene <= m.lastScene) {
            playSound(SOUND_CHANNEL_MUSIC, m.sound, true);
            return;
        }
    }
}

void cGameEngine::updateMusicMood() {
    if (!soundOn() || (s_soundFlags & SOUND_FLAG_PACE_TEMPO) == 0) return;
    const bool travelMusic = TNLibPlayer::getChannelSound(SOUND_CHANNEL_MUSIC) == kTravelMusic &&
                             TNLibPlayer::isChannelPlaying(SOUND_CHANNEL_MUSIC);
    if (dropException() || !travelMusic) return;
    const int64_t now = java_lang_System::currentTimeMillis();
    // Too soon after the last change the flag stays set, so a later call tries again. A difference
    // of exactly 1000 ms still waits; 1001 passes.
    if (now - s_musicMoodTime - kMoodIntervalMs <= 0) return;
    const int32_t pace = gameStateWord(GameState::PACE);
    if (pace >= 0 && pace < int32_t(std::size(kPaceMoods))) {
        const PaceMood& mood = kPaceMoods[pace];
        const int32_t tempo = TNLibPlayer::getTempo(SOUND_CHANNEL_MUSIC);
        if (dropException()) return;
        // The voice volumes go with the tempo: when the tempo already matches, they are not sent
        // again and the time is not stamped.
        if (tempo != mood.tempo) {
            s_musicMoodTime = now;
            setMusicTempo(SOUND_CHANNEL_MUSIC, mood.tempo);
            for (size_t v = 0; v < std::size(kMoodVoices); ++v)
                setMusicChannelVolume(SOUND_CHANNEL_MUSIC, kMoodVoices[v], mood.volumes[v]);
        }
    }
    // The request is finished, also when the pace has no row or the tempo already matched.
    s_soundFlags &= ~SOUND_FLAG_PACE_TEMPO;
}

void cGameEngine::setMusicChannelVolume(int32_t channel, int32_t midiChannel, int32_t value) {
    if (!soundOn()) return;
    TNLibPlayer::setMidiChannelVolume(channel, midiChannel, value);
    // The engine call can leave an exception pending, which must not travel on to the caller.
    dropException();
}

void cGameEngine::setMusicTempo(int32_t channel, int32_t tempo) {
    if (!soundOn()) return;
    TNLibPlayer::setTempo(channel, tempo);
    dropException();
}

// ---- start-up and loading ------------------------------------------------------------------

void cGameEngine::initSound() {
    // Types come before the engine, because TNLibPlayer::initSound starts the sound thread, which
    // looks up a content type when it makes a player.
    loadSoundTypes(getStringConstant(RES_SOUND_TYPES));
    TNLibPlayer::initSound(SOUND_COUNT);
    if (dropException()) return;
    s_soundVolume = 100;
    TNLibPlayer::setVolume(100);
    const int32_t rows[] = {5, 2};
    s_channelWatch = static_cast<ObjectArray*>(newMultiArray("[[J", 2, rows));
    s_musicOverride = -1;
    s_soundFlags = 0;
    s_musicMoodTime = 0;
}

void cGameEngine::loadSoundTypes(String* name) {
    // A stored table is kept for good. After a failed read it is still null, so another call tries
    // again.
    if (soundTypes() != nullptr || !nullCheck(name)) return;
    const std::string label = nameOf(name);
    java_io_InputStream* in = getResourceAsStream(name);
    dropException();
    if (!isLive(in)) {
        DebugPrintf("cGame.loadSoundTypes: no resource \"%s\"; sounds have no content type", label.c_str());
        return;
    }
    // The pack reader's stream and position come back as they were.
    java_io_InputStream* const packStream = s_packStream;
    const int32_t packPos = s_packPos;
    s_packStream = in;
    s_packPos = 0;
    ObjectArray* table = readSoundTypes(label);
    in->close();
    dropException();
    s_packStream = packStream;
    s_packPos = packPos;
    // Pairs with the acquire load in soundTypes, so the sound thread sees the entries already
    // filled in.
    __atomic_store_n(&s_soundTypes, table, __ATOMIC_RELEASE);
}

String* cGameEngine::getSoundContentType(int32_t type) {
    ObjectArray* table = soundTypes();
    if (table == nullptr || type < 0 || type >= table->m_length || table->data()[type] == nullptr)
        return getStringConstant(packformat::kPoolEmptyText);
    return newObject<String>(static_cast<ByteArray*>(table->data()[type]),
                             getStringConstant(packformat::kPoolTextEncoding));
}

void cGameEngine::loadSoundFromPack(String* pack, int32_t sound, bool prefetch) {
    if (!__atomic_load_n(&TNLibPlayer::s_soundEnabled, __ATOMIC_ACQUIRE) || sound < 0) return;
    openPack(pack);
    // The sound number is both the entry index in the pack and the slot in the engine's sound
    // table.
    ByteArray* data = readPackEntry(sound);
    if (data == nullptr) return;  // the pack reader logged why
    TNLibPlayer::loadSound(data, s_packEntryType, sound, prefetch);
}

void cGameEngine::ensureSoundLoaded(int32_t sound) {
    if (sound < 0 || TNLibPlayer::isSoundLoaded(sound)) return;
    // Prefetch is on, so the player is prepared here on the caller's thread and not at the first
    // PLAY.
    loadSoundFromPack(getStringConstant(PACK_SOUNDS), sound, true);
    dropException();
}

void cGameEngine::reloadSound(int32_t sound) { ensureSoundLoaded(sound); }

// ---- vibration -------------------------------------------------------------------------------

void cGameEngine::vibrate(int32_t milliseconds) {
    // The clock must pass the stored time; a call exactly at the end of the interval is still
    // ignored.
    if (s_frameClock <= s_nextVibrateTime) return;
    javax_microedition_lcdui_Display::vibrate(s_display, milliseconds);
    s_nextVibrateTime = s_frameClock + SOUND_VIBRATE_INTERVAL_MS;
}

void cGameEngine::vibrateIfEnabled(int32_t milliseconds) {
    // vibrate does not look at the options itself, so a direct call to it ignores the player's
    // setting.
    if ((s_options & OptionBit::VIBRATION) != 0) vibrate(milliseconds);
}
