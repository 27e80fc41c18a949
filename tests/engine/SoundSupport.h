// Shared helpers of the sound tests: an engine fixture with the wave-out
// layer headless and capturing, and recording players that the engine makes
// through its player maker.
//
// A recording player is named by its sound's bytes ("a", "music"); words
// after a colon change it: "x:fail-start" raises an Exception in start,
// "x:error-start" an Error, "x:fail-make" makes the maker itself raise,
// "x:tempo" and "x:midi" offer those controls, "x:gate" makes start wait
// until the test opens the gate (three seconds at most). Every call is
// written to one log ("a.start", "a.loop(-1)"); the player counts calls that
// overlap another call on the same player and calls made while or after it
// is closed.
#pragma once

#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "engine/GameEngine.h"
#include "engine/TNLibPlayer.h"
#include "platform/media/MediaPlayer.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/Thread.h"
#include "runtime/java/InputStream.h"
#include "tests/engine/EngineFixture.h"
#include "wince/wince_audio.h"

namespace sound_test {

using P = TNLibPlayer;
using G = cGameEngine;
using State = TNLibPlayer::SoundChannelState;

// What the recording players have done; reset by each fixture.
struct PlayerRecord {
    std::mutex lock;
    std::vector<std::string> calls;
    std::vector<std::string> contentTypes;  // the type each player was made with
    std::atomic<int> overlaps{0};
    std::atomic<int> callsOnClosed{0};
    std::atomic<bool> gateOpen{true};
    std::atomic<int> waitingAtGate{0};

    void add(const std::string& call) {
        std::lock_guard<std::mutex> guard(lock);
        calls.push_back(call);
    }
    // The calls so far, joined by blanks, and forgotten.
    std::string take() {
        std::lock_guard<std::mutex> guard(lock);
        std::string out;
        for (const std::string& c : calls) out += (out.empty() ? "" : " ") + c;
        calls.clear();
        return out;
    }
    void reset() {
        take();
        std::lock_guard<std::mutex> guard(lock);
        contentTypes.clear();
        overlaps = 0;
        callsOnClosed = 0;
        gateOpen = true;
        waitingAtGate = 0;
    }
};
inline PlayerRecord& record() {
    static PlayerRecord r;
    return r;
}

class RecordingPlayer : public MediaPlayer, public javax_microedition_media_control_MIDIControl {
public:
    explicit RecordingPlayer(const std::string& recipe) {
        const size_t colon = recipe.find(':');
        m_name = recipe.substr(0, colon);
        m_options = colon == std::string::npos ? "" : recipe.substr(colon);
    }
    TV_NO_REFERENCE_FIELDS(RecordingPlayer)

    void* getInterface(int32_t id) override {
        if (id == ClassId::javax_microedition_media_control_MIDIControl)
            return has("midi") ? static_cast<javax_microedition_media_control_MIDIControl*>(this) : nullptr;
        return MediaPlayer::getInterface(id);
    }
    Object* getControl(String* name) override {
        Call c(this, "");
        if (has("tempo") && String::equalsCString(name, "TempoControl")) return this;
        if (has("midi") && String::equalsCString(name, "MIDIControl")) return this;
        return nullptr;
    }

    void realize() override { step("realize", PlayerState::kRealized); }
    void prefetch() override { step("prefetch", PlayerState::kPrefetched); }
    void start() override {
        Call c(this, "start");
        if (has("gate")) {
            ++record().waitingAtGate;
            // Opens by itself after a while, so a fault shows as a failure, not a hang.
            for (int waited = 0; !record().gateOpen && waited < 3000; ++waited) java_lang_Thread::sleep(1);
        }
        if (raise("start")) return;
        m_state = PlayerState::kStarted;
    }
    void stop() override { step("stop", PlayerState::kPrefetched); }
    void deallocate() override { step("deallocate", PlayerState::kRealized); }
    void close() override {
        Call c(this, "close");
        m_closing = true;
        // A close takes a while, so a query racing with it would meet it.
        std::this_thread::sleep_for(std::chrono::microseconds(300));
        m_state = PlayerState::kClosed;
    }
    int64_t setMediaTime(int64_t now) override { return now; }
    int64_t getMediaTime() override {
        Call c(this, "");
        if (raise("time")) return -1;
        return m_mediaTime;
    }
    int32_t getState() override {
        Call c(this, "");
        return m_state;
    }
    int64_t getDuration() override { return -1; }
    String* getContentType() override { return nullptr; }
    void setLoopCount(int32_t count) override { Call c(this, m_name + ".loop(" + std::to_string(count) + ")", true); }

    int32_t getLevel() override { return 100; }
    bool isMuted() override { return false; }
    int32_t setLevel(int32_t level) override { return level; }
    void setMute(bool) override {}
    int32_t getMinRate() override { return 50000; }
    int32_t getMaxRate() override { return 200000; }
    int32_t getRate() override { return 100000; }
    int32_t setRate(int32_t rate) override { return rate; }
    int32_t setTempo(int32_t tempo) override {
        Call c(this, m_name + ".tempo(" + std::to_string(tempo) + ")", true);
        m_tempo = tempo;
        return tempo;
    }
    int32_t getTempo() override {
        Call c(this, "");
        return m_tempo;
    }
    void shortMidiEvent(int32_t type, int32_t data1, int32_t data2) override {
        char text[64];
        std::snprintf(text, sizeof text, "%s.midi(%X,%d,%d)", m_name.c_str(), unsigned(type), int(data1),
                      int(data2));
        Call c(this, text, true);
    }

    // The player finished on its own (as the wave-out callback marks it).
    void finish() { m_state = PlayerState::kPrefetched; }

    std::string m_name;
    std::string m_options;
    std::atomic<int32_t> m_state{PlayerState::kUnrealized};
    std::atomic<int64_t> m_mediaTime{0};
    std::atomic<int32_t> m_tempo{120000};

private:
    // Brackets every call: counts overlapping calls and calls on a closed
    // player, and logs the call (name.what) unless what is empty.
    struct Call {
        Call(RecordingPlayer* p, const std::string& what, bool whole = false) : m_player(p) {
            if (p->m_inside.fetch_add(1) != 0) ++record().overlaps;
            if (p->m_closing) ++record().callsOnClosed;
            if (!what.empty()) record().add(whole ? what : p->m_name + "." + what);
        }
        ~Call() { m_player->m_inside.fetch_sub(1); }
        RecordingPlayer* m_player;
    };

    bool has(const char* option) const { return m_options.find(option) != std::string::npos; }
    // Raises what the options ask for on this call: an Exception for
    // "fail-<call>", an Error for "error-<call>".
    bool raise(const std::string& call) {
        if (has(("fail-" + call).c_str())) {
            throwNew(ClassId::java_lang_IllegalStateException);
            return true;
        }
        if (has(("error-" + call).c_str())) {
            throwNew(ClassId::java_lang_Error);
            return true;
        }
        return false;
    }
    void step(const char* what, int32_t to) {
        Call c(this, what);
        if (raise(what)) return;
        m_state = to;
    }

    std::atomic<int> m_inside{0};
    std::atomic<bool> m_closing{false};
};

// Waits (parking for collections) until pred holds; false after timeoutMs.
template <class Pred>
bool waitFor(Pred pred, int timeoutMs = 5000) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    while (!pred()) {
        if (std::chrono::steady_clock::now() > end) return false;
        java_lang_Thread::sleep(2);
    }
    return true;
}

// The engine's maker for recording players: the stream's bytes are the recipe.
inline Object* makeRecordingPlayer(java_io_InputStream* stream, String* type) {
    std::string recipe;
    for (int32_t b = stream->read(); b >= 0; b = stream->read()) recipe.push_back(char(b));
    {
        std::lock_guard<std::mutex> guard(record().lock);
        record().contentTypes.push_back(String::toCString(type));
    }
    if (recipe.find("fail-make") != std::string::npos) {
        throwNew(ClassId::javax_microedition_media_MediaException);
        return nullptr;
    }
    record().add("new " + recipe.substr(0, recipe.find(':')));
    return newObject<RecordingPlayer>(recipe);
}

class SoundFixture : public EngineFixture {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        capturePath = ::testing::TempDir() + "sound_" + info->name() + "_" + std::to_string(getpid()) + ".wav";
        ASSERT_TRUE(WinceAudioShutdown());
        ASSERT_TRUE(WinceAudioConfigure(true, capturePath.c_str()));
        EngineFixture::SetUp();
        setPoolEntry(158, "MIDIControl");
        setPoolEntry(159, "TempoControl");
        setPoolEntry(G::RES_SOUND_TYPES, "/soundtypes.bin");
        setPoolEntry(G::PACK_SOUNDS, "/6");
        if (ClassInitialiser init = classInitialiser(ClassId::TNLibPlayer)) init();
        record().reset();
        P::setPlayerMaker(&makeRecordingPlayer);
    }
    void TearDown() override {
        record().gateOpen = true;
        stopSoundThread();
        P::setPlayerMaker(nullptr);
        EngineFixture::TearDown();
        WinceAudioShutdown();
        std::remove(capturePath.c_str());
        WinceSetClock(GetTickCount(), 1);
    }

    // The engine for count sounds; without its thread unless asked, so that
    // the test runs every step itself.
    void startEngine(int32_t count = G::SOUND_COUNT, bool withThread = false) {
        P::initSound(count);
        ASSERT_TRUE(P::s_soundEnabled);
        if (!withThread) stopSoundThread();
    }
    // Forgets the engine (its objects become garbage) and starts it again.
    void restartEngine() {
        stopSoundThread();
        TNLibPlayer_soundStatics = {};
        startEngine();
        record().reset();
    }
    // Ends the sound thread's loop and waits for it.
    static void stopSoundThread() {
        java_lang_Thread* thread = __atomic_exchange_n(&P::s_soundThread, nullptr, __ATOMIC_ACQ_REL);
        if (thread != nullptr) thread->join();
    }

    // A sound whose bytes are the recording player's recipe.
    static void load(int32_t sound, const std::string& recipe, bool prefetch = false) {
        P::loadSound(byteArray(recipe), 0, sound, prefetch);
    }
    static void setPaused(bool paused) { __atomic_store_n(&G::s_paused, paused, __ATOMIC_RELEASE); }

    // The channel's player, when it is a recording player.
    static RecordingPlayer* playerOn(int32_t channel) {
        return static_cast<RecordingPlayer*>(P::s_channelPlayers->data()[channel]);
    }
    static int32_t stateOf(int32_t channel) { return P::s_channelState->data()[channel]; }

    // Takes every record queued on the channel: "PLAY 7/0" (command, sound,
    // priority; with loops a PLAY's loop count, "PLAY 7/0 x1"), "-" for a
    // cancelled record.
    static std::string drain(int32_t channel, bool loops = false) {
        static const char* const names[] = {"-", "PREPARE", "CLOSE", "PLAY", "STOP", "PAUSE", "RESUME"};
        std::string out;
        IntArray* buffer = newIntArray(6);
        for (;;) {
            P::nextSoundCommand(channel, buffer);
            const int32_t* r = buffer->data();
            if (r[5] == 0) break;
            std::string item = r[0] >= 0 && r[0] <= 6 ? names[r[0]] : std::to_string(r[0]);
            if (r[0] != 0) item += " " + std::to_string(r[1]) + "/" + std::to_string(r[2]);
            if (r[0] == P::SOUND_CMD_PLAY && loops) item += " x" + std::to_string(r[4]);
            out += (out.empty() ? "" : " ") + item;
        }
        return out;
    }

    std::string capturePath;
};

}  // namespace sound_test
