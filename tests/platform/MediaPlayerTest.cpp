// Manager, the WAVE player's states and controls, DummyPlayer, and what the
// WAVE player sends through the wave-out layer.
#include <gtest/gtest.h>

#include <algorithm>
#include <functional>

#include "platform/media/SoundPlayerOGG.h"
#include "platform/media/SoundPlayerWAVE.h"
#include "runtime/MemoryManager.h"
#include "tests/platform/MediaTestSupport.h"

using namespace media_test;

namespace {

constexpr int32_t kClosed = PlayerState::kClosed;
constexpr int32_t kUnrealized = PlayerState::kUnrealized;
constexpr int32_t kRealized = PlayerState::kRealized;
constexpr int32_t kPrefetched = PlayerState::kPrefetched;
constexpr int32_t kStarted = PlayerState::kStarted;

// Adds test sounds and a state helper to the shared fixture. The noise differs by seed, and at
// 44100 Hz a length of 441 frames lasts 10 ms.
class Media : public MediaFixture {
protected:
    // A stereo 44100 Hz WAVE of the given length in frames.
    static std::vector<uint8_t> wave(size_t frames, uint32_t seed = 1) { return makeWave(noise(frames, 2, seed)); }

    // Brings a fresh player to a state by the ordinary road.
    static void bring(javax_microedition_media_Player* p, int32_t state) {
        // One call is enough from a fresh player, because prefetch and start pass through the
        // earlier states themselves.
        switch (state) {
        case kRealized: p->realize(); break;
        case kPrefetched: p->prefetch(); break;
        case kStarted: p->start(); break;
        case kClosed: p->close(); break;
        default: break;
        }
        // A failed ASSERT leaves only this helper. The calling test goes on with the player in the
        // wrong state.
        ASSERT_EQ(p->getState(), state);
    }
};

// ---- Manager ---------------------------------------------------------------------------

enum class Made { Wave, Ogg, Dummy };

// The Ogg cast comes first, so an object that answered to both casts would count as Ogg. Anything
// that is neither must be a DummyPlayer, or the check fails.
Made madeOf(Object* o) {
    if (dynamic_cast<SoundPlayerOGG*>(o) != nullptr) return Made::Ogg;
    if (dynamic_cast<SoundPlayerWAVE*>(o) != nullptr) return Made::Wave;
    EXPECT_NE(dynamic_cast<DummyPlayer*>(o), nullptr);
    return Made::Dummy;
}

// A null type means the first bytes decide; otherwise the type decides and the bytes are ignored.
// A type matches when it is a beginning of a supported name, in any letter case. So "audio/" and
// "" match the WAVE name, while "audio/x-wave" is one letter too long and gives a dummy.
TEST_F(Media, CreatePlayerSniffsTheDataOrFollowsTheType) {
    const std::vector<uint8_t> riff = wave(64);
    // Eight bytes are no playable file, yet they are enough here: creation only picks the class,
    // and the contents are not parsed before realize.
    const std::vector<uint8_t> ogg = {'O', 'g', 'g', 'S', 0, 2, 0, 0};
    const std::vector<uint8_t> midi = {'M', 'T', 'h', 'd', 0, 0, 0, 6};
    struct Case {
        const char* name;
        const std::vector<uint8_t>* data;
        const char* type;
        Made made;
    } cases[] = {
        {"RIFF sniffed", &riff, nullptr, Made::Wave},
        {"OggS sniffed", &ogg, nullptr, Made::Ogg},
        {"other bytes sniffed", &midi, nullptr, Made::Dummy},
        {"wav type in any case", &midi, "AUDIO/X-WAV", Made::Wave},
        {"ogg type wins over RIFF bytes", &riff, "audio/ogg", Made::Ogg},
        {"midi type", &riff, "audio/midi", Made::Dummy},
        {"unknown type", &riff, "video/mpeg", Made::Dummy},
        {"a beginning of the wav name", &ogg, "audio/", Made::Wave},
        {"the empty type is a beginning too", &ogg, "", Made::Wave},
        {"a type longer than the name", &riff, "audio/x-wave", Made::Dummy},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object* o = create(*c.data, c.type);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(madeOf(o), c.made);
        ASSERT_NE(playerOf(o), nullptr);
        EXPECT_EQ(playerOf(o)->getState(), kUnrealized);
        // Whichever C++ class was made, the object carries the class id of the Player interface.
        EXPECT_EQ(o->m_classId, ClassId::javax_microedition_media_Player);
    }
}

TEST_F(Media, EmptyOrNullStreams) {
    // With no bytes at all even the WAVE type gives a dummy, whereas a null stream gives no player
    // and leaves no exception pending.
    Object* empty = create({}, "audio/x-wav");
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(madeOf(empty), Made::Dummy);
    EXPECT_EQ(javax_microedition_media_Manager::createPlayer(nullptr, nullptr), nullptr);
    EXPECT_EQ(pendingClass(), 0);
}

TEST_F(Media, BytesThatCannotBeHeldGiveAPlayerWithoutData) {
    // A sound larger than the whole array heap.
    const std::vector<uint8_t> big = wave(size_t(app->m_arrayHeap->heapSize() / 4 + 1));
    const struct {
        const char* type;
        Made made;
        int32_t realized;  // the state after realize
    } cases[] = {
        {nullptr, Made::Wave, kUnrealized},
        {"audio/x-wav", Made::Wave, kUnrealized},
        {"audio/ogg", Made::Ogg, kUnrealized},
        {"audio/midi", Made::Dummy, kRealized},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.type != nullptr ? c.type : "no type");
        Object* o = create(big, c.type);
        ASSERT_NE(o, nullptr);
        EXPECT_EQ(madeOf(o), c.made);
        javax_microedition_media_Player* p = playerOf(o);
        ASSERT_NE(p, nullptr);
        p->realize();
        EXPECT_EQ(p->getState(), c.realized);
        // The dummy needs no data and has reached the realized state, so the checks for a player
        // without data do not apply to it.
        if (c.made == Made::Dummy) continue;
        // What the sound engine may call on it without looking.
        p->setLoopCount(-1);
        volumeControlOf(o)->setLevel(50);
        p->prefetch();
        p->start();
        // Neither prefetch nor start may carry the player past the failed realize.
        EXPECT_EQ(p->getState(), kUnrealized);
        p->stop();
        p->deallocate();
        EXPECT_EQ(p->setMediaTime(0), 0);
        // Queries on the player without data answer -1 quietly. Only the content type raises an
        // exception, which is why the check for none pending comes before that call.
        EXPECT_EQ(p->getMediaTime(), -1);
        EXPECT_EQ(rateControlOf(o)->getRate(), -1);
        EXPECT_EQ(pendingClass(), 0);
        EXPECT_EQ(p->getContentType(), nullptr);
        EXPECT_EQ(pendingClass(), ClassId::java_lang_IllegalStateException);
        p->close();
        EXPECT_EQ(p->getState(), kClosed);
    }
}

TEST_F(Media, ManagerListsItsTypesAndProtocols) {
    ObjectArray* types = javax_microedition_media_Manager::getSupportedContentTypes(nullptr);
    ASSERT_NE(types, nullptr);
    // The length is asserted first because the loop below indexes the array.
    ASSERT_EQ(types->m_length, 3);
    const char* expected[] = {"audio/x-wav", "audio/ogg", "audio/midi"};
    for (int i = 0; i < 3; ++i)
        EXPECT_EQ(String::toCString(static_cast<String*>(types->data()[i])), expected[i]);
    ObjectArray* protocols = javax_microedition_media_Manager::getSupportedProtocols(nullptr);
    ASSERT_EQ(protocols->m_length, 1);
    EXPECT_EQ(String::toCString(static_cast<String*>(protocols->data()[0])), "file");
    // Creation from a locator gives null even for the one protocol in the list.
    EXPECT_EQ(javax_microedition_media_Manager::createPlayer(newStringFromCString("file:///a.wav")), nullptr);
}

TEST_F(Media, InterfaceWordsFollowTheHeaderInOrder) {
    Object* o = create(wave(64));
    // Interface pointers are compared as plain addresses, since each points at a different place
    // within the same object.
    const auto at = [&](uint16_t id) { return reinterpret_cast<uintptr_t>(o->getInterface(id)); };
    const uintptr_t base = reinterpret_cast<uintptr_t>(o);
    // The Player interface sits 16 bytes into the object. The others follow at rising addresses in
    // the order Controllable, volume, tempo, rate, so reordering the base classes would break this
    // test.
    EXPECT_EQ(at(ClassId::javax_microedition_media_Player), base + 16);
    EXPECT_LT(at(ClassId::javax_microedition_media_Player), at(ClassId::javax_microedition_media_Controllable));
    EXPECT_LT(at(ClassId::javax_microedition_media_Controllable),
              at(ClassId::javax_microedition_media_control_VolumeControl));
    EXPECT_LT(at(ClassId::javax_microedition_media_control_VolumeControl),
              at(ClassId::javax_microedition_media_control_TempoControl));
    EXPECT_LT(at(ClassId::javax_microedition_media_control_TempoControl),
              at(ClassId::javax_microedition_media_control_RateControl));
    // Interfaces that the player does not implement must give null and not some neighbouring
    // address.
    EXPECT_EQ(o->getInterface(ClassId::javax_microedition_media_control_MIDIControl), nullptr);
    EXPECT_EQ(o->getInterface(ClassId::java_lang_Runnable), nullptr);
}

// ---- states --------------------------------------------------------------------------------

TEST_F(Media, EveryOperationFromEveryState) {
    using Op = std::function<void(javax_microedition_media_Player*)>;
    // The order of these entries fixes the meaning of the columns in the table below.
    const std::pair<const char*, Op> ops[] = {
        {"realize", [](auto* p) { p->realize(); }},     {"prefetch", [](auto* p) { p->prefetch(); }},
        {"start", [](auto* p) { p->start(); }},         {"stop", [](auto* p) { p->stop(); }},
        {"deallocate", [](auto* p) { p->deallocate(); }}, {"close", [](auto* p) { p->close(); }},
    };
    // Rows: the state before; columns: the operations above.
    struct Row {
        // For example, deallocate takes a prefetched player back to realized but leaves a started
        // one started, and start brings an unrealized player all the way to started in one call.
        int32_t from;
        int32_t after[6];
    } rows[] = {
        {kUnrealized, {kRealized, kPrefetched, kStarted, kUnrealized, kUnrealized, kClosed}},
        {kRealized, {kRealized, kPrefetched, kStarted, kRealized, kRealized, kClosed}},
        {kPrefetched, {kPrefetched, kPrefetched, kStarted, kPrefetched, kRealized, kClosed}},
        {kStarted, {kStarted, kStarted, kStarted, kPrefetched, kStarted, kClosed}},
        {kClosed, {kClosed, kClosed, kClosed, kClosed, kClosed, kClosed}},
    };
    // Five seconds of sound keep a started player from finishing, and so turning prefetched, while
    // its row is checked.
    const std::vector<uint8_t> longSound = wave(44100 * 5);
    for (const Row& r : rows) {
        for (size_t i = 0; i < std::size(ops); ++i) {
            SCOPED_TRACE(std::string(ops[i].first) + " from " + std::to_string(r.from));
            // A new player serves each pair, so no operation sees what an earlier one left behind.
            Object* o = create(longSound);
            javax_microedition_media_Player* p = playerOf(o);
            if (r.from == kClosed) {
                bring(p, kClosed);
            } else {
                // Walks up through the states one at a time until the wanted one. The comparison
                // relies on the constants rising from unrealized to started; for an unrealized
                // start, no step is taken.
                for (int32_t s : {kRealized, kPrefetched, kStarted})
                    if (s <= r.from) bring(p, s);
            }
            ops[i].second(p);
            EXPECT_EQ(p->getState(), r.after[i]);
            EXPECT_EQ(pendingClass(), 0);
            p->close();
            p->close();  // the second does nothing
            EXPECT_EQ(p->getState(), kClosed);
        }
    }
}

TEST_F(Media, AFinishedSoundIsPrefetchedAndStartsAgain) {
    Object* o = create(wave(441));
    javax_microedition_media_Player* p = playerOf(o);
    // The sound lasts 10 ms. Later rounds start from the prefetched state that the end of the
    // previous round left.
    for (int round = 0; round < 3; ++round) {
        p->start();
        ASSERT_TRUE(waitForState(p, kPrefetched)) << "round " << round;
    }
}

TEST_F(Media, ADoneCallbackNeverReopensAClosedPlayer) {
    for (int round = 0; round < 20; ++round) {
        // The lengths run from 44 to 139 frames, about 1 to 3 ms, and the waits from 0 to 1.9 ms.
        // Closing thus falls at varied points around the end of the sound, where the done callback
        // competes with close().
        Object* o = create(wave(44 + round * 5));
        javax_microedition_media_Player* p = playerOf(o);
        p->start();
        std::this_thread::sleep_for(std::chrono::microseconds(round * 100));
        p->close();
        EXPECT_EQ(p->getState(), kClosed);
    }
    // Gives a late callback time to arrive while the fixture still exists.
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
}

// The collector frees players that still play: their destructors release
// the voices without waiting, and no late callback reaches a freed record
// (the sanitizer builds watch for that).
TEST_F(Media, PlayersFreedWhilePlayingReleaseTheirVoices) {
    for (int i = 0; i < 4; ++i) {
        javax_microedition_media_Player* p = playerOf(create(wave(441 * (i + 1))));
        // The sounds last only 10 to 40 ms, so endless looping is what keeps them playing when the
        // collector runs.
        p->setLoopCount(-1);
        p->start();
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    EXPECT_TRUE(om()->gc(GcFlags::kFreeAll));
    // A count of zero shows that the playing players were really freed, which the wait and the
    // shutdown check below depend on.
    EXPECT_EQ(om()->count(), 0);
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    EXPECT_TRUE(WinceAudioShutdown()) << "no handle is left waiting";
}

TEST_F(Media, QueriesThatNeedAnOpenPlayer) {
    const std::vector<uint8_t> data = wave(4410);
    struct Case {
        int32_t state;
        // Each flag says whether that query raises IllegalStateException in the given state. An
        // unrealized player shows the difference: its media time is -1 without an exception, but
        // its content type raises one.
        bool mediaTimeFails, durationFails, contentTypeFails;
    } cases[] = {
        {kUnrealized, false, false, true},
        {kRealized, false, false, false},
        {kStarted, false, false, false},
        {kClosed, true, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.state);
        Object* o = create(data);
        javax_microedition_media_Player* p = playerOf(o);
        if (c.state != kUnrealized) bring(p, c.state);
        // The results are kept in variables so that the pending exception can be checked right
        // after the call and the value afterwards.
        const int64_t t = p->getMediaTime();
        EXPECT_EQ(pendingClass(), c.mediaTimeFails ? ClassId::java_lang_IllegalStateException : 0);
        if (c.mediaTimeFails || c.state == kUnrealized) {
            EXPECT_EQ(t, -1);
        }
        const int64_t d = p->getDuration();
        EXPECT_EQ(pendingClass(), c.durationFails ? ClassId::java_lang_IllegalStateException : 0);
        if (c.durationFails) {
            EXPECT_EQ(d, -1);
        }
        if (c.state == kRealized) {
            EXPECT_EQ(d, 100000);  // 4410 frames at 44100 Hz
        }
        String* type = p->getContentType();
        EXPECT_EQ(pendingClass(), c.contentTypeFails ? ClassId::java_lang_IllegalStateException : 0);
        if (c.contentTypeFails) {
            EXPECT_EQ(type, nullptr);
        } else {
            EXPECT_EQ(String::toCString(type), "audio/x-wav");
        }
        p->close();
    }
}

// Times are in microseconds, so whole milliseconds are multiples of 1000.
TEST_F(Media, MediaTimeAdvancesInWholeMilliseconds) {
    Object* o = create(wave(44100));
    javax_microedition_media_Player* p = playerOf(o);
    p->start();
    std::vector<int64_t> times;
    // Twenty waits of 15 ms cover at least 300 ms of a sound that lasts one second.
    for (int i = 0; i < 20; ++i) {
        times.push_back(p->getMediaTime());
        std::this_thread::sleep_for(std::chrono::milliseconds(15));
    }
    p->close();
    for (int64_t t : times) {
        EXPECT_GE(t, 0);
        EXPECT_EQ(t % 1000, 0) << t;
    }
    // Equal neighbours are allowed, since two readings may fall in the same millisecond step. The
    // next line demands that time moved at all.
    EXPECT_TRUE(std::is_sorted(times.begin(), times.end()));
    EXPECT_GT(times.back(), times.front());
    // The position may not pass the length of the sound, 1000000 microseconds.
    EXPECT_LE(times.back(), 1000000);
}

TEST_F(Media, SetMediaTime) {
    Object* o = create(wave(441));
    javax_microedition_media_Player* p = playerOf(o);
    p->realize();
    EXPECT_EQ(p->setMediaTime(0), 0);
    // The requested time comes back as it was given, even a negative one, and the state does not
    // change.
    EXPECT_EQ(p->setMediaTime(-5), -5);
    EXPECT_EQ(p->setMediaTime(250000), 250000);  // logged as not done
    EXPECT_EQ(p->getState(), kRealized);
}

TEST_F(Media, WithoutADeviceThePlayerStaysUnrealized) {
    // The device has to be gone before realize, the step whose failure is tested here.
    WinceAudioSetDeviceCount(0);
    Object* o = create(wave(441));
    javax_microedition_media_Player* p = playerOf(o);
    p->realize();
    EXPECT_EQ(p->getState(), kUnrealized);
    // Both calls would pass through realize on their way, so they too must leave the player
    // unrealized without an exception.
    p->prefetch();
    p->start();
    EXPECT_EQ(p->getState(), kUnrealized);
    EXPECT_EQ(p->getMediaTime(), -1);
    EXPECT_EQ(pendingClass(), 0);
    // The device comes back: the same player still plays.
    WinceAudioSetDeviceCount(1);
    // The earlier failure must not stick: start realizes and prefetches by itself now that a
    // device exists.
    p->start();
    EXPECT_EQ(p->getState(), kStarted);
    EXPECT_TRUE(waitForState(p, kPrefetched));
    p->close();
    EXPECT_EQ(p->getState(), kClosed);
}

// ---- the WAVE parser -------------------------------------------------------------------

TEST_F(Media, WaveFilesAreReadByTheirChunks) {
    // 2205 frames last 50 ms at 44100 Hz, and the mono sound lasts 100 ms at 22050 Hz, hence the
    // durations 50000 and 100000 below.
    const std::vector<int16_t> stereo = noise(2205, 2, 3);
    const std::vector<int16_t> mono = noise(2205, 1, 4);
    // In the canonical layout the RIFF header takes 12 bytes and the fmt chunk 24. A cut at 36
    // therefore keeps a whole fmt chunk and drops the data chunk, while a cut at 30 falls inside
    // fmt.
    const std::vector<uint8_t> full = makeWave(stereo);
    struct Case {
        const char* name;
        std::vector<uint8_t> file;
        int32_t state;      // after realize
        // In microseconds; a file that failed to parse answers 0. The overlong data size still
        // gives 50000 because the length is limited to the bytes that are there.
        int64_t duration;   // after realize
    } cases[] = {
        {"canonical", makeWave(stereo), kRealized, 50000},
        {"a chunk before the data", makeWave(stereo, {.listChunkFirst = true}), kRealized, 50000},
        {"mono 22050 Hz", makeWave(mono, {.channels = 1, .rate = 22050}), kRealized, 100000},
        {"data size past the end plays what is there", makeWave(stereo, {.dataSizeDelta = 4000}), kRealized,
         50000},
        {"not PCM", makeWave(stereo, {.tag = 3}), kUnrealized, 0},
        {"six channels", makeWave(noise(100, 6, 1), {.channels = 6}), kUnrealized, 0},
        {"no data chunk", std::vector<uint8_t>(full.begin(), full.begin() + 36),
         kUnrealized, 0},
        {"cut inside the fmt chunk", std::vector<uint8_t>(full.begin(), full.begin() + 30),
         kUnrealized, 0},
        {"only RIFF", {'R', 'I', 'F', 'F'}, kUnrealized, 0},
        {"RIFF but not WAVE", {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'A', 'V', 'I', ' '}, kUnrealized, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Object* o = create(c.file);
        // Even the four bytes RIFF alone give a WAVE player. The faults in these files show only
        // at realize.
        ASSERT_EQ(madeOf(o), Made::Wave);
        javax_microedition_media_Player* p = playerOf(o);
        p->realize();
        EXPECT_EQ(p->getState(), c.state);
        EXPECT_EQ(p->getDuration(), c.duration);
        p->start();  // a failed player does nothing
        EXPECT_EQ(p->getState(), c.state == kRealized ? kStarted : kUnrealized);
        p->close();
        EXPECT_EQ(pendingClass(), 0);
    }
}

// ---- controls -------------------------------------------------------------------------------

TEST_F(Media, ControlsOfTheWavePlayer) {
    Object* o = create(wave(441));
    javax_microedition_media_Player* p = playerOf(o);
    auto* c = controllableOf(o);
    // The player is its own control: a known name, in any letter case, gives back the same object.
    for (const char* name : {"VolumeControl", "ratecontrol", "TEMPOCONTROL"}) EXPECT_EQ(c->getControl(newStringFromCString(name)), o) << name;
    // An unknown name and a null name both give null and not an exception.
    EXPECT_EQ(p->getControl(newStringFromCString("MIDIControl")), nullptr);
    EXPECT_EQ(p->getControl(nullptr), nullptr);
    EXPECT_EQ(p->getControls(), nullptr);

    auto* volume = volumeControlOf(o);
    EXPECT_EQ(volume->getLevel(), 100);
    // Levels are held to the range 0 to 100, and the return value is the level really set: 150
    // gives 100 and -3 gives 0.
    EXPECT_EQ(volume->setLevel(150), 100);
    EXPECT_EQ(volume->setLevel(-3), 0);
    EXPECT_EQ(volume->getLevel(), 0);
    volume->setMute(true);
    EXPECT_TRUE(volume->isMuted());

    // The layer has no rate control: the rate and tempo answer -1.
    auto* rate = rateControlOf(o);
    auto* tempo = tempoControlOf(o);
    EXPECT_EQ(rate->getMinRate(), 50000);
    EXPECT_EQ(rate->getMaxRate(), 200000);
    EXPECT_EQ(rate->getRate(), -1) << "no handle yet";
    p->realize();
    // One value lies above the maximum and one below the minimum. Unlike the volume, neither is
    // brought into range; the answer is -1 after realize just as before it.
    EXPECT_EQ(rate->setRate(300000), -1);
    EXPECT_EQ(rate->setRate(-1), -1);
    EXPECT_EQ(rate->getRate(), -1);
    EXPECT_EQ(tempo->setTempo(150000), -1);
    EXPECT_EQ(tempo->getTempo(), -1);
    EXPECT_EQ(tempo->getMinRate(), 50000);
}

TEST_F(Media, AMutedPlayerDoesNotStart) {
    Object* o = create(wave(441));
    volumeControlOf(o)->setMute(true);
    // A muted start still realizes and prefetches, then stops short of playing.
    playerOf(o)->start();
    EXPECT_EQ(playerOf(o)->getState(), kPrefetched);
    volumeControlOf(o)->setMute(false);
    // Unmuting does not start the sound by itself, so a second start is needed.
    playerOf(o)->start();
    EXPECT_EQ(playerOf(o)->getState(), kStarted);
}

TEST_F(Media, DummyPlayerOnlyKeepsItsState) {
    Object* o = create({'M', 'T', 'h', 'd'}, "audio/midi");
    javax_microedition_media_Player* p = playerOf(o);
    // The steps run in order on one player, and each begins in the state that the previous one
    // left. The last shows that a closed dummy does not start again.
    const std::pair<std::function<void()>, int32_t> steps[] = {
        {[&] { p->realize(); }, kRealized},  {[&] { p->prefetch(); }, kPrefetched},
        {[&] { p->start(); }, kStarted},     {[&] { p->stop(); }, kPrefetched},
        {[&] { p->deallocate(); }, kRealized}, {[&] { p->close(); }, kClosed},
        {[&] { p->start(); }, kClosed},
    };
    for (const auto& [step, state] : steps) {
        step();
        EXPECT_EQ(p->getState(), state);
    }
    // The dummy is closed by now, yet unlike a closed WAVE player it answers these queries without
    // raising an exception.
    EXPECT_EQ(p->setMediaTime(0), -1);
    EXPECT_EQ(p->getMediaTime(), -1);
    EXPECT_EQ(p->getDuration(), -1);
    EXPECT_EQ(String::toCString(p->getContentType()), "audio/dummy");
    EXPECT_EQ(p->getControl(newStringFromCString("TempoControl")), o);
    EXPECT_EQ(volumeControlOf(o)->getLevel(), -1);
    // The level is not stored: reading it again still gives -1.
    EXPECT_EQ(volumeControlOf(o)->setLevel(50), -1);
    EXPECT_EQ(volumeControlOf(o)->getLevel(), -1);
    // The rate answers 0 while the tempo answers -1, so the two must not be folded into one
    // default.
    EXPECT_EQ(rateControlOf(o)->getRate(), 0);
    EXPECT_EQ(tempoControlOf(o)->getTempo(), -1);
    EXPECT_EQ(pendingClass(), 0);
}

// ---- through the layer ------------------------------------------------------------------------

TEST_F(Media, CapturedOutputEqualsTheSourceSamples) {
    struct Case {
        const char* name;
        // Tells a player whose loop count was not set from one given 0 explicitly; both must play
        // once.
        bool setCount;
        int32_t count;
        int plays;  // 0: endless, stopped after a while
    } cases[] = {
        {"no loop count", false, 0, 1},
        {"loop count 0 plays once", true, 0, 1},
        {"three times", true, 3, 3},
        {"endless, stopped", true, -1, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The layer is shut down and set up again for each case, since the checks below expect a
        // capture that holds only this case's sound and silence.
        ASSERT_TRUE(WinceAudioShutdown());
        ASSERT_TRUE(WinceAudioConfigure(true, capturePath.c_str()));
        const std::vector<int16_t> source = noise(2205, 2, 7);
        // The extra chunk before the data would show up as wrong samples if the player took the
        // sound from a fixed offset.
        Object* o = create(makeWave(source, {.listChunkFirst = true}));
        javax_microedition_media_Player* p = playerOf(o);
        if (c.setCount) p->setLoopCount(c.count);
        p->start();
        if (c.plays == 0) {
            // Six rounds of the 50 ms sound would fit into this time. A player that is still
            // started afterwards must be looping.
            std::this_thread::sleep_for(std::chrono::milliseconds(300));
            EXPECT_EQ(p->getState(), kStarted);
            p->stop();
        } else {
            ASSERT_TRUE(waitForState(p, kPrefetched));
        }
        p->close();
        const std::vector<int16_t> got = capture();
        // The copies are counted from the first sounding frame, so the comparison relies on the
        // source not beginning with silence.
        const size_t start = firstSoundFrame(got);
        const size_t frames = source.size() / 2;
        const size_t played = got.size() / 2 - start;
        // Counts the exact copies that follow one another without a gap. With 2205 frames, three
        // plays match at 0, 2205 and 4410 frames after the start. The length test comes first so
        // that the comparison does not run past the end of the capture.
        size_t whole = 0;
        while ((whole + 1) * frames <= played &&
               std::equal(source.begin(), source.end(), got.begin() + (start + whole * frames) * 2))
            ++whole;
        if (c.plays > 0) {
            EXPECT_EQ(whole, size_t(c.plays));
            // Part of a further round, or stray samples after the last one, would fail here even
            // though the count of whole rounds is right.
            EXPECT_TRUE(std::all_of(got.begin() + (start + whole * frames) * 2, got.end(), [](int16_t v) { return v == 0; }));
        } else {
            EXPECT_GE(whole, 3u) << "at least three rounds in 300 ms of a 50 ms sound";
            // What followed the last whole round is a beginning of the sound, then silence.
            const size_t tail = start + whole * frames;
            // Stop may cut a round at any frame. The matching frames of that last round are
            // skipped one by one, and only zeros may follow.
            size_t partial = 0;
            while (tail + partial < got.size() / 2 && partial < frames &&
                   got[(tail + partial) * 2] == source[partial * 2] && got[(tail + partial) * 2 + 1] == source[partial * 2 + 1])
                ++partial;
            EXPECT_TRUE(std::all_of(got.begin() + (tail + partial) * 2, got.end(), [](int16_t v) { return v == 0; }));
        }
    }
}

TEST_F(Media, TheLoopCountAppliesAtEveryStart) {
    const std::vector<int16_t> source = noise(2205, 2, 9);
    Object* o = create(makeWave(source));
    javax_microedition_media_Player* p = playerOf(o);
    p->prefetch();
    // The player is already prefetched, so a count that was read only during prefetch would miss
    // this value.
    p->setLoopCount(2);
    p->start();
    ASSERT_TRUE(waitForState(p, kPrefetched));
    p->setLoopCount(-1);  // set after prefetch: the next start loops endlessly
    p->start();
    // Two rounds of the 50 ms sound would be over after 100 ms. Still being started after 250 ms
    // shows that the new count replaced the old one.
    std::this_thread::sleep_for(std::chrono::milliseconds(250));
    EXPECT_EQ(p->getState(), kStarted);
    p->close();
}

TEST_F(Media, VolumeIsTheVoicesGainAndLeavesTheDeviceAlone) {
    DWORD before = 0;
    // The null handle asks for the device's own volume, which must read the same before, during
    // and after playback.
    ASSERT_EQ(waveOutGetVolume(nullptr, &before), MMSYSERR_NOERROR);
    const std::vector<int16_t> source = noise(2205, 2, 11);
    Object* loud = create(makeWave(source));
    // Both players hold the same samples, so anything heard from the quiet one would change the
    // mix.
    Object* quiet = create(makeWave(source));
    // The level is set on a fresh player and has to survive the realize and prefetch that start
    // performs.
    volumeControlOf(quiet)->setLevel(0);
    playerOf(quiet)->start();
    EXPECT_EQ(volumeControlOf(quiet)->getLevel(), 0);
    playerOf(loud)->start();
    ASSERT_TRUE(waitForState(playerOf(loud), kPrefetched));
    ASSERT_TRUE(waitForState(playerOf(quiet), kPrefetched));
    DWORD during = 0;
    // Read after both sounds have ended but before either player is closed. A level written at
    // start or at close would show in one of the two readings.
    waveOutGetVolume(nullptr, &during);
    playerOf(quiet)->close();
    playerOf(loud)->close();
    DWORD after = 0;
    waveOutGetVolume(nullptr, &after);
    EXPECT_EQ(during, before);
    EXPECT_EQ(after, before);
    // The silent voice adds nothing: the mix is the loud one alone.
    const std::vector<int16_t> got = capture();
    const size_t start = firstSoundFrame(got);
    // Makes sure that the capture holds a whole copy before the comparison reads it. start counts
    // frames, hence the factor of 2, while source.size() already counts samples.
    ASSERT_GE(got.size(), start * 2 + source.size());
    EXPECT_TRUE(std::equal(source.begin(), source.end(), got.begin() + start * 2));
}

}  // namespace
