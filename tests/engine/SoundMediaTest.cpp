// The sound engine over the real media players and the wave-out layer's
// capture file: sounds loaded from a sound pack, played by the sound thread.
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "tests/engine/SoundSupport.h"
#include "tests/platform/MediaTestSupport.h"
#include "tools/databuild/PackWriter.h"

using namespace sound_test;

namespace {

// Checks sound by what comes out of the mixer: generated tones are packed as wave and Ogg entries,
// played by the engine's sound thread, and the captured samples are searched for runs of sound.
// SetUp builds the pack and starts the engine; each test then loads, plays and waits by polling,
// because the thread does the playing. capture() comes last in a test, since it ends both the
// thread and the mixer before the file is read.
constexpr int kRate = 44100;  // the capture's own rate: samples arrive unchanged

// A stereo tone of whole cycles, so it loops without a step.
std::vector<int16_t> tone(double hz, double seconds) {
    const size_t frames = size_t(seconds * kRate);
    std::vector<int16_t> s(frames * 2);
    for (size_t i = 0; i < frames; ++i) {
        // The peak of 9000 stays well inside 16 bits and far above the 300 that soundingRuns takes
        // as sound. Both channels get the same value, so reading one of them later is enough.
        const int16_t v = int16_t(std::lround(9000.0 * std::sin(2 * M_PI * hz * double(i) / kRate)));
        s[2 * i] = v;
        s[2 * i + 1] = v;
    }
    return s;
}

// The tone as Ogg Vorbis, made by the media tests' encoder program.
std::vector<uint8_t> oggOf(const std::vector<int16_t>& pcm) {
    const std::string stem = ::testing::TempDir() + "sound_ogg_" + std::to_string(getpid());
    {
        // The inner block closes the stream, which flushes the samples to disk before the encoder
        // is started on them.
        std::ofstream out(stem + ".raw", std::ios::binary);
        out.write(reinterpret_cast<const char*>(pcm.data()), std::streamsize(pcm.size() * 2));
    }
    const std::string command =
        std::string(MEDIA_VORBIS_TOOL) + " encode " + stem + ".raw " + stem + ".ogg " + std::to_string(kRate) + " 2";
    EXPECT_EQ(std::system(command.c_str()), 0);
    std::vector<uint8_t> ogg = media_test::readFile(stem + ".ogg");
    std::remove((stem + ".raw").c_str());
    std::remove((stem + ".ogg").c_str());
    return ogg;
}

databuild::PackEntry entry(std::vector<uint8_t> payload, int type) {
    databuild::PackEntry e;
    e.empty = false;
    e.type = type;
    e.payload = std::move(payload);
    return e;
}

// Runs of frames louder than a whisper, as (first frame, length), joined
// across gaps shorter than 10 ms.
std::vector<std::pair<size_t, size_t>> soundingRuns(const std::vector<int16_t>& s) {
    std::vector<std::pair<size_t, size_t>> runs;
    // At 44100 frames a second this is 441 frames. A sine drops under the threshold at each zero
    // crossing, so without joining, one tone would fall apart into a run for every half cycle.
    const size_t gap = kRate / 100;
    for (size_t f = 0; f < s.size() / 2; ++f) {
        if (std::abs(s[2 * f]) < 300) continue;
        // First plus length is one past the run's last loud frame, so the difference is the number
        // of quiet frames between: 441 still join, 442 start a new run.
        if (!runs.empty() && f - (runs.back().first + runs.back().second) <= gap)
            runs.back().second = f - runs.back().first + 1;
        else
            runs.emplace_back(f, 1);
    }
    return runs;
}

class SoundMediaTest : public SoundFixture {
protected:
    static constexpr int32_t kMusic = 0;
    static constexpr int32_t kWaveEffect = 1;
    static constexpr int32_t kOggEffect = 2;

    void SetUp() override {
        SoundFixture::SetUp();
        // The base SetUp installs the maker of recording players; this must follow it to take that
        // maker out again.
        P::setPlayerMaker(nullptr);
        Resources resources;
        // A count of 2, then each name after its length: 11 for the wave type, 9 for the Ogg type.
        // The 0 and 1 given to the pack entries follow this order.
        resources.emplace_back("soundtypes.bin", std::vector<uint8_t>{2, 11, 'a', 'u', 'd', 'i', 'o', '/', 'x', '-',
                                                                      'w', 'a', 'v', 9, 'a', 'u', 'd', 'i', 'o',
                                                                      '/', 'o', 'g', 'g'});
        // The entries' order must match kMusic, kWaveEffect and kOggEffect. The name "6" answers
        // the "/6" that the base fixture puts in the string pool.
        addPack(resources, "6",
                databuild::writePack({{entry(media_test::makeWave(tone(441, 0.2)), 0),
                                       entry(media_test::makeWave(tone(882, 0.15)), 0),
                                       entry(oggOf(tone(630, 0.15)), 1)}}));
        installResources(resources);
        G::s_options = G::OptionBit::SOUND;
        G::initSound();
        ASSERT_NE(P::s_soundThread, nullptr);
    }

    // Stops the sound thread and the mixer; what was played.
    std::vector<int16_t> capture() {
        stopSoundThread();
        EXPECT_TRUE(WinceAudioShutdown());
        return media_test::readCapture(capturePath);
    }
};

TEST_F(SoundMediaTest, APrefetchedLoopingMusicKeepsLoopingAndItsTimeAdvances) {
    G::ensureSoundLoaded(kMusic);
    ASSERT_NE(P::s_soundPlayers->data()[kMusic], nullptr) << "prefetched at load";
    G::playSound(G::SOUND_CHANNEL_MUSIC, kMusic, true);
    ASSERT_TRUE(waitFor([] { return P::isChannelPlaying(G::SOUND_CHANNEL_MUSIC); }));

    // What the frame's watch sees over six loops of the 200 ms tune.
    std::vector<int64_t> times;
    const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(1200);
    while (std::chrono::steady_clock::now() < end) {
        java_lang_Thread::sleep(50);
        times.push_back(P::getChannelMediaTime(G::SOUND_CHANNEL_MUSIC));
    }
    EXPECT_TRUE(P::isChannelPlaying(G::SOUND_CHANNEL_MUSIC));
    // At most about 24 samples fit into 1200 ms; ten leave room for a slow machine and make
    // times[2] below a valid index.
    ASSERT_GE(times.size(), 10u);
    for (size_t i = 2; i < times.size(); ++i) EXPECT_GT(times[i], 0) << "sample " << i;
    EXPECT_GT(times.back(), times[2]);

    const auto runs = soundingRuns(capture());
    ASSERT_FALSE(runs.empty());
    // One pass of the tune is 8820 frames, so 44100 need at least five passes joined; a silence of
    // over 441 frames at a loop would split the run.
    EXPECT_GE(runs.front().second, size_t(kRate)) << "one sound of over a second, with no gap at the loops";
}

TEST_F(SoundMediaTest, AWaveAndAnOggEffectBothSound) {
    for (int32_t sound : {kWaveEffect, kOggEffect}) {
        G::ensureSoundLoaded(sound);
        G::playSound(G::SOUND_CHANNEL_EFFECTS, sound, false);
        EXPECT_TRUE(waitFor([] { return P::isChannelPlaying(G::SOUND_CHANNEL_EFFECTS); })) << sound;
        EXPECT_TRUE(waitFor([] { return !P::isChannelPlaying(G::SOUND_CHANNEL_EFFECTS); })) << sound;
        // The pause keeps the effects more than 10 ms apart, or soundingRuns would join them into
        // one.
        java_lang_Thread::sleep(100);
    }
    const auto runs = soundingRuns(capture());
    ASSERT_EQ(runs.size(), 2u) << "two effects with silence between them";
    for (const auto& [first, length] : runs) {
        // An effect of 0.15 s is 6615 frames; the bounds are 5733 and 7497.
        EXPECT_GT(length, size_t(kRate * 0.13)) << "at " << first;
        EXPECT_LT(length, size_t(kRate * 0.17)) << "at " << first;
    }
}

}  // namespace
