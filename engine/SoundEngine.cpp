// The sound engine: the statics of TNLibPlayer that hold 16 sound channels,
// the loaded sounds, the command rings and the sound thread.
#include "engine/EngineSupport.h"
#include "engine/GameEngine.h"
#include "engine/TNLibPlayer.h"
#include "log/DebugPrintf.h"
#include "platform/media/MediaManager.h"
#include "platform/media/MediaPlayer.h"
#include "runtime/Monitor.h"
#include "runtime/StaticClass.h"
#include "runtime/java/ByteArrayInputStream.h"
#include "runtime/java/System.h"

// Plays sounds on channels by way of command rings, so that game threads mostly leave starting and
// stopping to one sound thread. postSoundCommand writes a record to a channel's ring under
// s_soundLock; run calls updateSounds, which takes records out with nextSoundCommand and carries
// them out under s_channelLock. loadSound fills a sound's slot with bytes or a prepared player,
// and prepareSound puts a player for that slot on a channel. initSound must come first: it sets
// s_soundEnabled once the tables exist, and the methods that use the tables test that flag before
// touching them.
TNLibPlayerSoundStatics TNLibPlayer_soundStatics;
TV_STATIC_RUN(ClassId::TNLibPlayer, TNLibPlayer_soundStatics, &TNLibPlayerSoundStatics::s_channelPlayers,
              &TNLibPlayerSoundStatics::s_channelSound, &TNLibPlayerSoundStatics::s_channelPriority,
              &TNLibPlayerSoundStatics::s_channelState, &TNLibPlayerSoundStatics::s_soundData,
              &TNLibPlayerSoundStatics::s_soundType, &TNLibPlayerSoundStatics::s_soundPlayers,
              &TNLibPlayerSoundStatics::s_cmdQueue, &TNLibPlayerSoundStatics::s_cmdHead,
              &TNLibPlayerSoundStatics::s_cmdCount, &TNLibPlayerSoundStatics::s_cmdBuffer,
              &TNLibPlayerSoundStatics::s_soundThread, &TNLibPlayerSoundStatics::s_soundRunnable,
              &TNLibPlayerSoundStatics::s_soundLock, &TNLibPlayerSoundStatics::s_channelLock);

namespace {

using P = TNLibPlayer;
using State = TNLibPlayer::SoundChannelState;
using engine_support::dropException;
using engine_support::usable;

// Entry of the string pool whose text channelControl hands to getControl, as is the next one.
constexpr int32_t kPoolMidiControl = 158;
constexpr int32_t kPoolTempoControl = 159;
// Status byte of a MIDI control change. Its low four bits carry the MIDI channel, so voice 5 gives
// 0xB5.
constexpr int32_t kMidiControlChange = 0xB0;
constexpr int32_t kMidiChannelVolume = 7;

Object* managerCreatePlayer(java_io_InputStream* stream, String* type) {
    return javax_microedition_media_Manager::createPlayer(stream, type);
}
// makePlayer calls this without a null check; setPlayerMaker keeps that valid by putting
// managerCreatePlayer back when given null.
P::PlayerMaker g_playerMaker = &managerCreatePlayer;

// Table words that threads outside a step read go through these.
int32_t loadWord(IntArray* a, int32_t i) { return __atomic_load_n(&a->data()[i], __ATOMIC_ACQUIRE); }
// The release store makes earlier writes visible to a thread that loads the new value with
// loadWord.
void storeWord(IntArray* a, int32_t i, int32_t v) { __atomic_store_n(&a->data()[i], v, __ATOMIC_RELEASE); }
Object* loadRef(ObjectArray* a, int32_t i) { return __atomic_load_n(&a->data()[i], __ATOMIC_ACQUIRE); }
void storeRef(ObjectArray* a, int32_t i, Object* v) { __atomic_store_n(&a->data()[i], v, __ATOMIC_RELEASE); }

bool enabled() { return __atomic_load_n(&P::s_soundEnabled, __ATOMIC_ACQUIRE); }
java_lang_Thread* soundThread() { return __atomic_load_n(&P::s_soundThread, __ATOMIC_ACQUIRE); }
// The pause flag is written by the pause paths on other threads.
bool paused() { return __atomic_load_n(&cGameEngine::s_paused, __ATOMIC_ACQUIRE); }

// Reads the length of a table that initSound makes, so enabled() has to be tested first. The same
// holds for validSound.
bool validChannel(int32_t channel) { return channel >= 0 && channel < P::s_channelState->m_length; }
bool validSound(int32_t sound) { return sound >= 0 && sound < P::s_soundType->m_length; }

// Clears a pending Exception; false while another throwable stays pending.
bool onlyExceptionsDropped() {
    dropException();
    return getPendingException() == nullptr;
}

int32_t state(int32_t channel) { return loadWord(P::s_channelState, channel); }
javax_microedition_media_Player* channelPlayer(int32_t channel) {
    return playerOf(loadRef(P::s_channelPlayers, channel));
}

// A new player over the bytes with the content type of the type index; null
// without bytes or when making it failed (an exception may be pending).
Object* makePlayer(ByteArray* data, int32_t type) {
    if (data == nullptr) return nullptr;
    auto* stream = newObject<java_io_ByteArrayInputStream>(data);
    if (stream == nullptr) return nullptr;
    String* contentType = cGameEngine::getSoundContentType(type);
    // Looking up the content type can leave an exception pending, and the maker must not run on
    // top of it.
    if (getPendingException() != nullptr) return nullptr;
    return g_playerMaker(stream, contentType);
}

// The control the channel's player answers for a string-pool name, or null;
// an exception while asking stays pending. Under the channel lock.
Object* channelControl(int32_t channel, int32_t poolEntry) {
    javax_microedition_media_Controllable* controllable = controllableOf(loadRef(P::s_channelPlayers, channel));
    if (controllable == nullptr) return nullptr;
    return controllable->getControl(getStringConstant(poolEntry));
}

// A record holds command, sound, priority, volume and loops in that order. startSound takes loops
// before volume, hence record[4] ahead of record[3].
void execute(int32_t channel, const int32_t record[P::kRecordInts]) {
    switch (record[0]) {
    case P::SOUND_CMD_PREPARE:
        P::prepareSound(channel, record[1], record[2]);
        break;
    case P::SOUND_CMD_CLOSE:
        P::closeChannel(channel);
        break;
    case P::SOUND_CMD_PLAY:
        P::startSound(channel, record[1], record[2], record[4], record[3]);
        break;
    case P::SOUND_CMD_STOP:
        P::stopChannel(channel);
        break;
    case P::SOUND_CMD_PAUSE:
        P::pauseChannel(channel);
        break;
    case P::SOUND_CMD_RESUME:
        P::resumeChannel(channel);
        break;
    default:
        break;  // a cancelled record or an unknown command
    }
}

// Executes every record queued on the channel. False when a throwable that
// is not an Exception ends the step.
bool stepChannel(int32_t channel) {
    IntArray* buffer = P::s_cmdBuffer;
    P::nextSoundCommand(channel, buffer);
    // The int behind the record is the number of records before this one was taken, so 0 means
    // that nothing was copied.
    if (buffer->data()[5] == 0) return true;
    {
        SynchronizedScope lock(P::s_channelLock);
        // A sound can end by itself while its channel still says PLAYING. Without this correction
        // its old priority would go on turning weaker sounds away in prepareSound.
        if (state(channel) == State::PLAYING) {
            javax_microedition_media_Player* player = channelPlayer(channel);
            bool started = player != nullptr && player->getState() == PlayerState::kStarted;
            if (getPendingException() != nullptr) {
                if (!onlyExceptionsDropped()) return false;
                started = false;
            }
            if (!started) storeWord(P::s_channelState, channel, State::READY);
        }
    }
    // Two queued records give the counts 2, 1 and then 0, so the loop still runs for the last one.
    // Records posted meanwhile are taken as well.
    while (buffer->data()[5] > 0) {
        int32_t record[P::kRecordInts];
        for (int32_t i = 0; i < P::kRecordInts; ++i) record[i] = buffer->data()[i];
        {
            // Taken anew for each record, so queries from other threads can get in between two
            // commands.
            SynchronizedScope lock(P::s_channelLock);
            execute(channel, record);
        }
        // An Exception abandons its command only.
        if (!onlyExceptionsDropped()) return false;
        P::nextSoundCommand(channel, buffer);
    }
    return true;
}

}  // namespace

void TNLibPlayer::setPlayerMaker(PlayerMaker maker) { g_playerMaker = maker != nullptr ? maker : &managerCreatePlayer; }

// ---- start-up and loading ---------------------------------------------------------------

void TNLibPlayer::initSound(int32_t soundCount) {
    // A second start would replace the tables while the sound thread is using them.
    if (enabled()) {
        DebugPrintf("TNLibPlayer.initSound: the sound engine is already running");
        return;
    }
    if (soundCount < 0) soundCount = 0;
    const int32_t channels = s_channelCount;
    s_channelPlayers = newObjectArray(channels);
    s_channelSound = newIntArray(channels);
    s_channelPriority = newIntArray(channels);
    s_channelState = newIntArray(channels);
    s_cmdQueue = newIntArray(channels * kRingInts);
    s_cmdHead = newIntArray(channels);
    s_cmdCount = newIntArray(channels);
    // One int longer than a record, for the count that nextSoundCommand stores behind it.
    s_cmdBuffer = newIntArray(kRecordInts + 1);
    s_soundData = newObjectArray(soundCount);
    s_soundType = newIntArray(soundCount);
    s_soundPlayers = newObjectArray(soundCount);
    s_soundLock = newObjectOfClass<PlainObject>(ClassId::Object);
    s_channelLock = newObjectOfClass<PlainObject>(ClassId::Object);
    const Array* tables[] = {s_channelPlayers, s_channelSound, s_channelPriority, s_channelState,
                             s_cmdQueue,       s_cmdHead,      s_cmdCount,        s_cmdBuffer,
                             s_soundData,      s_soundType,    s_soundPlayers};
    bool made = s_soundLock != nullptr && s_channelLock != nullptr;
    for (const Array* table : tables) made = made && usable(table);
    // s_soundEnabled is still false here, so the other methods stay away from a partly built set
    // of tables.
    if (!made) {
        DebugPrintf("TNLibPlayer.initSound: no memory for the sound tables (%d sounds); sound stays off",
                    int(soundCount));
        return;
    }
    // Sound 0 is a valid number, so an empty channel is marked with -1.
    for (int32_t c = 0; c < channels; ++c) s_channelSound->data()[c] = -1;
    s_soundCount = soundCount;
    s_volume = 100;
    // Set after the tables are filled: a thread that reads true through enabled() also sees the
    // tables.
    __atomic_store_n(&s_soundEnabled, true, __ATOMIC_RELEASE);

    TNLibPlayer* target = newObject<TNLibPlayer>();
    java_lang_Thread* thread = target != nullptr ? newObject<java_lang_Thread>(target) : nullptr;
    if (thread == nullptr) {
        DebugPrintf("TNLibPlayer.initSound: no memory for the sound thread");
        return;
    }
    s_soundRunnable = target;
    // Published before start, because run loops while s_soundThread is not null and would end at
    // once if it still read null.
    __atomic_store_n(&s_soundThread, thread, __ATOMIC_RELEASE);
    thread->start();
}

void TNLibPlayer::loadSound(ByteArray* data, int32_t type, int32_t sound, bool prefetch) {
    if (!enabled()) return;
    if (!validSound(sound)) {
        DebugPrintf("TNLibPlayer.loadSound: sound %d is outside the sound table (%d sounds)", int(sound),
                    int(s_soundType->m_length));
        return;
    }
    // The type goes in before the bytes, so a step that sees the new bytes also finds their type.
    storeWord(s_soundType, sound, type);
    storeRef(s_soundData, sound, data);
    // Without prefetch the slot keeps its bytes, and prepareSound makes a player from them when
    // the sound is put on a channel.
    if (!prefetch) return;
    Object* made = makePlayer(data, type);
    javax_microedition_media_Player* player = playerOf(made);
    // When a player cannot be made or prepared, the bytes stay in the slot: the sound still counts
    // as loaded and prepareSound can try again. An exception may stay pending for the caller.
    if (player == nullptr) return;
    player->realize();
    if (getPendingException() == nullptr) player->prefetch();
    if (getPendingException() != nullptr) return;
    // Published only once prepared: a step never meets it half made.
    storeRef(s_soundPlayers, sound, made);
    storeRef(s_soundData, sound, nullptr);
}

bool TNLibPlayer::isSoundLoaded(int32_t sound) {
    if (!enabled() || !validSound(sound)) return false;
    // The bytes are read first because loadSound publishes the player before it clears them. The
    // other way round, a load finishing between the two reads could show null for both.
    return loadRef(s_soundData, sound) != nullptr || loadRef(s_soundPlayers, sound) != nullptr;
}

// ---- command rings ---------------------------------------------------------------------

void TNLibPlayer::postSoundCommand(int32_t channel, int32_t command, int32_t sound, int32_t priority,
                                   int32_t volume, int32_t loops) {
    if (!enabled()) return;
    if (!validChannel(channel)) {
        DebugPrintf("TNLibPlayer.postSoundCommand: no channel %d (command %d)", int(channel), int(command));
        return;
    }
    SynchronizedScope lock(s_soundLock);
    int32_t* ring = s_cmdQueue->data() + channel * kRingInts;
    int32_t& head = s_cmdHead->data()[channel];
    int32_t& count = s_cmdCount->data()[channel];
    // A full ring gives up its oldest record: head moves on one slot and count leaves room for one
    // new record.
    if (count >= kRingRecords) {
        head = (head + 1) % kRingRecords;
        count = kRingRecords - 1;
    }
    // A smaller number is the stronger priority. With a PLAY at 3 queued, a new one at 5 leaves it
    // in place, while one at 3 or 1 cancels it. Other commands cancel earlier ones of their kind
    // whatever the priority.
    const bool keepsMoreImportant = command == SOUND_CMD_PLAY || command == SOUND_CMD_PREPARE;
    for (int32_t i = count - 1; i >= 0; --i) {
        int32_t* record = ring + (head + i) % kRingRecords * kRecordInts;
        if (record[0] != command) continue;
        if (keepsMoreImportant && record[2] < priority) continue;
        // The record keeps its slot, so order and count stay valid and execute passes over it.
        // With STOP and PLAY queued, another STOP and a PLAY of equal priority leave NONE, NONE,
        // STOP, PLAY.
        record[0] = SOUND_CMD_NONE;
    }
    int32_t* record = ring + (head + count) % kRingRecords * kRecordInts;
    record[0] = command;
    record[1] = sound;
    record[2] = priority;
    record[3] = volume;
    record[4] = loops;
    ++count;
}

void TNLibPlayer::nextSoundCommand(int32_t channel, IntArray* buffer) {
    if (!enabled() || !nullCheck(buffer)) return;
    if (buffer->m_length < kRecordInts + 1 || !validChannel(channel)) {
        DebugPrintf("TNLibPlayer.nextSoundCommand: no channel %d or a buffer of %d ints", int(channel),
                    int(buffer->m_length));
        return;
    }
    SynchronizedScope lock(s_soundLock);
    int32_t& head = s_cmdHead->data()[channel];
    int32_t& count = s_cmdCount->data()[channel];
    // Written for an empty ring too; the record part of the buffer then keeps its old content.
    buffer->data()[kRecordInts] = count;
    if (count <= 0) return;
    const int32_t* record = s_cmdQueue->data() + channel * kRingInts + head * kRecordInts;
    for (int32_t i = 0; i < kRecordInts; ++i) buffer->data()[i] = record[i];
    head = (head + 1) % kRingRecords;
    --count;
}

void TNLibPlayer::queueCommand(int32_t channel, int32_t command) { postSoundCommand(channel, command, -1, -1, -1, -1); }

void TNLibPlayer::queuePlay(int32_t channel, int32_t sound, int32_t loops, int32_t volume, int32_t priority) {
    // A play at volume 0 is not queued at all, so it neither cancels a waiting PLAY nor replaces
    // the current sound.
    if (sound >= 0 && volume != 0) postSoundCommand(channel, SOUND_CMD_PLAY, sound, priority, volume, loops);
}

void TNLibPlayer::queueStop(int32_t channel) { queueCommand(channel, SOUND_CMD_STOP); }

// ---- the sound step and thread -------------------------------------------------------------

void TNLibPlayer::updateSounds() {
    if (!enabled()) return;
    {
        SynchronizedScope lock(s_soundLock);
        // A second caller returns without waiting, which keeps the shared s_cmdBuffer with one
        // thread. The flag stands in for the lock during the step, so other threads can go on
        // posting.
        if (s_soundBusy) return;
        s_soundBusy = true;
    }
    // A false from stepChannel means a throwable is pending; the remaining channels keep their
    // records for a later step.
    for (int32_t c = 0; c < s_channelState->m_length; ++c)
        if (!stepChannel(c)) break;
    SynchronizedScope lock(s_soundLock);
    s_soundBusy = false;
}

void TNLibPlayer::stopAllSounds() {
    if (!enabled()) return;
    for (int32_t c = 0; c < s_channelState->m_length; ++c) queueStop(c);
    // While paused, the caller runs a step itself and does not wait for the sound thread. If a
    // step is already under way, this returns at once and leaves the STOPs in the rings to be read
    // there or later.
    if (paused()) updateSounds();
}

void TNLibPlayer::flushSounds() { stopAllSounds(); }

void TNLibPlayer::run() {
    while (soundThread() != nullptr) {
        updateSounds();
        java_lang_Thread::sleep(kSoundStepMs);
        // A throwable other than an Exception, from the step or from sleep, ends the thread.
        if (!onlyExceptionsDropped()) return;
    }
}

void TNLibPlayer::ensureSoundThread() {
    java_lang_Thread* thread = soundThread();
    // Before initSound has published a thread there is nothing to start.
    if (thread != nullptr && !java_lang_Thread::isAlive(thread)) thread->start();
}

// ---- queries and controls ----------------------------------------------------------------

int32_t TNLibPlayer::getChannelSound(int32_t channel) {
    if (!enabled() || !validChannel(channel)) return -1;
    // Read without the channel lock. The number survives a stop or a pause and goes back to -1 in
    // closeChannel.
    return loadWord(s_channelSound, channel);
}

bool TNLibPlayer::isChannelPlaying(int32_t channel) {
    if (!enabled() || !validChannel(channel)) return false;
    SynchronizedScope lock(s_channelLock);
    javax_microedition_media_Player* player = channelPlayer(channel);
    if (player == nullptr) return false;
    // The player is asked because s_channelState can lag behind: a step corrects it only when a
    // record is queued. An exception gives false and stays pending for the caller.
    const bool started = player->getState() == PlayerState::kStarted;
    return started && getPendingException() == nullptr;
}

int64_t TNLibPlayer::getChannelMediaTime(int32_t channel) {
    if (!enabled() || !validChannel(channel)) return -1;
    SynchronizedScope lock(s_channelLock);
    javax_microedition_media_Player* player = channelPlayer(channel);
    if (player == nullptr) return -1;
    const int64_t time = player->getMediaTime();
    // Unlike isChannelPlaying, this clears the exception itself.
    return dropException() ? -1 : time;
}

void TNLibPlayer::setVolume(int32_t volume) {
    if (enabled()) s_volume = volume;
}

bool TNLibPlayer::setMidiChannelVolume(int32_t channel, int32_t midiChannel, int32_t value) {
    if (!enabled() || !validChannel(channel)) return false;
    SynchronizedScope lock(s_channelLock);
    javax_microedition_media_control_MIDIControl* midi = midiControlOf(channelControl(channel, kPoolMidiControl));
    if (midi == nullptr || getPendingException() != nullptr) return false;
    // midiChannel is OR-ed into the status byte, so it has to lie between 0 and 15.
    midi->shortMidiEvent(kMidiControlChange | midiChannel, kMidiChannelVolume, value);
    return true;
}

int32_t TNLibPlayer::getTempo(int32_t channel) {
    if (!enabled() || !validChannel(channel)) return -1;
    SynchronizedScope lock(s_channelLock);
    javax_microedition_media_control_TempoControl* tempo =
        tempoControlOf(channelControl(channel, kPoolTempoControl));
    // The caller gets -1 both for a player without a tempo control and for a failed query.
    if (dropException() || tempo == nullptr) return -1;
    const int32_t value = tempo->getTempo();
    return dropException() ? -1 : value;
}

bool TNLibPlayer::setTempo(int32_t channel, int32_t tempo) {
    if (!enabled() || !validChannel(channel)) return false;
    SynchronizedScope lock(s_channelLock);
    javax_microedition_media_control_TempoControl* control =
        tempoControlOf(channelControl(channel, kPoolTempoControl));
    // An exception is left pending here; cGameEngine::setMusicTempo drops it after the call.
    if (control == nullptr || getPendingException() != nullptr) return false;
    control->setTempo(tempo);
    return true;
}

// ---- channel operations (inside a step, under the channel lock) ---------------------------

void TNLibPlayer::prepareSound(int32_t channel, int32_t sound, int32_t priority) {
    if (!enabled() || !validChannel(channel)) return;
    if (!validSound(sound)) {
        DebugPrintf("TNLibPlayer.prepareSound: sound %d is outside the sound table (%d sounds)", int(sound),
                    int(s_soundType->m_length));
        return;
    }
    const int32_t current = state(channel);
    // Equal priorities pass: with 3 playing, a request at 5 is refused and one at 3 goes on to
    // take the channel.
    if (current == State::PLAYING && loadWord(s_channelPriority, channel) < priority) return;
    // The channel already holds a player for this sound. startSound starts it when it is READY and
    // leaves it alone when it is PLAYING or PAUSED.
    if (loadWord(s_channelSound, channel) == sound && current != State::FREE) return;
    closeChannel(channel);
    // If the old player could not be stopped or closed, the new sound is given up.
    if (getPendingException() != nullptr) return;
    // The bytes before the player: a load publishes the player before it
    // drops the bytes, so one of the two is seen.
    auto* data = static_cast<ByteArray*>(loadRef(s_soundData, sound));
    Object* player = loadRef(s_soundPlayers, sound);
    if (player == nullptr) {
        // This player is not entered in s_soundPlayers: it belongs to the channel, and
        // closeChannel closes it.
        player = makePlayer(data, loadWord(s_soundType, sound));
        if (player == nullptr || getPendingException() != nullptr) return;
    }
    storeRef(s_channelPlayers, channel, player);
    storeWord(s_channelSound, channel, sound);
    storeWord(s_channelState, channel, State::READY);
}

void TNLibPlayer::startSound(int32_t channel, int32_t sound, int32_t priority, int32_t loops, int32_t) {
    if (!enabled() || !validChannel(channel) || paused()) return;
    prepareSound(channel, sound, priority);
    // The pause flag is tested again because another thread can set it while the sound is being
    // prepared.
    if (getPendingException() != nullptr || paused()) return;
    javax_microedition_media_Player* player = channelPlayer(channel);
    if (state(channel) != State::READY || player == nullptr) return;
    // Records use 0 for an endless loop, which the player expects as -1.
    player->setLoopCount(loops == 0 ? -1 : loops);
    if (getPendingException() != nullptr) return;
    player->start();
    if (getPendingException() != nullptr) return;
    // Changed only after a successful start, so a failed one leaves the channel READY.
    storeWord(s_channelState, channel, State::PLAYING);
    storeWord(s_channelPriority, channel, priority);
    storeWord(s_channelSound, channel, sound);
}

void TNLibPlayer::stopChannel(int32_t channel) {
    if (!enabled() || !validChannel(channel)) return;
    javax_microedition_media_Player* player = channelPlayer(channel);
    if (player == nullptr) return;
    player->stop();
    // The player stays on the channel for another PLAY of the same sound. A paused channel becomes
    // READY too, so a later RESUME passes it by.
    if (getPendingException() == nullptr) storeWord(s_channelState, channel, State::READY);
}

void TNLibPlayer::pauseChannel(int32_t channel) {
    if (!enabled() || !validChannel(channel) || state(channel) != State::PLAYING) return;
    javax_microedition_media_Player* player = channelPlayer(channel);
    if (player == nullptr) return;
    player->stop();
    // PAUSED and not READY, because resumeChannel starts only channels in this state.
    if (getPendingException() == nullptr) storeWord(s_channelState, channel, State::PAUSED);
}

void TNLibPlayer::resumeChannel(int32_t channel) {
    if (!enabled() || !validChannel(channel) || state(channel) != State::PAUSED) return;
    javax_microedition_media_Player* player = channelPlayer(channel);
    if (player == nullptr) return;
    // Playback goes on from the media time at which stop halted the player.
    player->start();
    if (getPendingException() == nullptr) storeWord(s_channelState, channel, State::PLAYING);
}

void TNLibPlayer::closeChannel(int32_t channel) {
    if (!enabled() || !validChannel(channel)) return;
    Object* held = loadRef(s_channelPlayers, channel);
    if (javax_microedition_media_Player* player = playerOf(held)) {
        player->stop();
        // After a failed stop the channel keeps its player, state and sound number.
        if (getPendingException() != nullptr) return;
        // A sound's prefetched player stays open with its sound for the next play.
        const int32_t sound = loadWord(s_channelSound, channel);
        if (!validSound(sound) || loadRef(s_soundPlayers, sound) != held) {
            player->close();
            if (getPendingException() != nullptr) return;
        }
        storeRef(s_channelPlayers, channel, nullptr);
        java_lang_System::gc();
    }
    // Reached without a player as well: closing an empty channel just resets these two words.
    storeWord(s_channelState, channel, State::FREE);
    storeWord(s_channelSound, channel, -1);
}
