// The demo sounds as the game gets them: the builder makes the archive out of
// data/, the engine's pack reader reads a sound and the content type its type
// byte names, and the platform's media players decode and play it through
// the wave-out layer, headless, into a capture file.
#include <gtest/gtest.h>

#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/media/MediaManager.h"
#include "platform/media/MediaPlayer.h"
#include "platform/media/SoundPlayerOGG.h"
#include "tests/engine/EngineFixture.h"
#include "tests/platform/MediaTestSupport.h"
#include "tests/support/DataFiles.h"
#include "tools/databuild/DeviceRootBuilder.h"
#include "tools/databuild/SoundPack.h"
#include "tools/databuild/SoundSynth.h"
#include "tools/databuild/SourceText.h"
#include "tools/databuild/StringPoolWriter.h"
#include "wince/wince_audio.h"

namespace fs = std::filesystem;
using namespace data_files;

namespace {

// Largest step between neighbouring samples of one channel of a tune.
int largestStep(const std::vector<int16_t>& s, int channels) {
    int step = 0;
    for (size_t i = size_t(channels); i < s.size(); ++i) step = std::max(step, std::abs(s[i] - s[i - size_t(channels)]));
    return step;
}

// The steps across the loop point (last frame to first), per channel.
int loopStep(const std::vector<int16_t>& s, int channels) {
    int step = 0;
    for (int c = 0; c < channels; ++c) step = std::max(step, std::abs(s[size_t(c)] - s[s.size() - size_t(channels - c)]));
    return step;
}

class DemoSounds : public EngineFixture {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        capturePath = ::testing::TempDir() + "demo_sounds_" + info->name() + "_" + std::to_string(getpid()) + ".wav";
        ASSERT_TRUE(WinceAudioShutdown());
        ASSERT_TRUE(WinceAudioConfigure(true, capturePath.c_str()));
        EngineFixture::SetUp();
        databuild::DeviceRootBuilder(kProjectData, root).build();
        // The names the game looks the sounds up by, as the demo pool has them.
        const std::vector<uint8_t> json = databuild::readSourceFile(kProjectData / "strings" / "pool.json");
        const std::vector<std::string> pool = databuild::readPoolSource(nlohmann::json::parse(json.begin(), json.end()));
        for (int32_t entry : {cGameEngine::RES_SOUND_TYPES, cGameEngine::PACK_SOUNDS}) setPoolEntry(entry, pool.at(size_t(entry)).c_str());
        list = databuild::readSoundList(kProjectData);
    }
    void TearDown() override {
        EngineFixture::TearDown();
        WinceAudioShutdown();
        std::remove(capturePath.c_str());
    }

    struct PackSound {
        std::vector<uint8_t> bytes;
        std::string contentType;
    };

    // Entry `id` of the sound pack and the content type its type byte
    // indexes in the content-type resource.
    static PackSound packSound(int id) {
        PackSound sound;
        cGameEngine::openPack(getStringConstant(cGameEngine::PACK_SOUNDS));
        sound.bytes = bytesOf(cGameEngine::readPackEntry(id));
        const int32_t type = cGameEngine::s_packEntryType;
        cGameEngine::closePack();
        java_io_InputStream* in = cGameEngine::getResourceAsStream(getStringConstant(cGameEngine::RES_SOUND_TYPES));
        EXPECT_NE(in, nullptr);
        if (in == nullptr) return sound;
        const int32_t count = cGameEngine::readByte(in);
        for (int32_t t = 0; t < count; ++t) {
            std::string name;
            for (int32_t k = cGameEngine::readByte(in); k > 0; --k) name.push_back(char(cGameEngine::readByte(in)));
            if (t == type) sound.contentType = name;
        }
        in->close();
        return sound;
    }

    // A player made the way the sound engine makes one: over a byte-array
    // stream with the sound's content type.
    static Object* createPlayer(const PackSound& sound) {
        return javax_microedition_media_Manager::createPlayer(streamOf(sound.bytes), str(sound.contentType.c_str()));
    }

    // The PCM the player extracts from the sound at realize.
    static std::vector<int16_t> decode(Object* player, int& channels) {
        std::vector<int16_t> pcm;
        auto* wave = dynamic_cast<SoundPlayerWAVE*>(player);
        if (wave == nullptr || !wave->parseSoundFile()) return pcm;
        auto* ogg = dynamic_cast<SoundPlayerOGG*>(player);
        channels = ogg != nullptr ? ogg->info().channels : 0;
        uint8_t* data = nullptr;
        const int32_t n = wave->readSoundFilePcmData(&data);
        if (n <= 0) return pcm;
        pcm.resize(size_t(n) / 2);
        std::memcpy(pcm.data(), data, pcm.size() * 2);
        std::free(data);
        return pcm;
    }

    // The sound the builder synthesised from the score of `id`.
    databuild::SoundPcm synthesized(int id) const {
        for (const databuild::ListedSound& s : list.sounds) {
            if (s.id != id) continue;
            const fs::path path = databuild::dataFilePath(kProjectData, s.score);
            const std::vector<uint8_t> text = databuild::readSourceFile(path);
            return databuild::synthesize(databuild::parseScore(std::string(text.begin(), text.end()), path.string()));
        }
        ADD_FAILURE() << "sound " << id << " is not listed";
        return {};
    }

    databuild::SoundList list;
    std::string capturePath;
};

// The menu and travel music (Ogg Vorbis) and an effect (WAVE) decode to the
// length of their scores; the music's end meets its start.
TEST_F(DemoSounds, PlayersDecodeTheScoresAndTheMusicLoopsWithoutAClick) {
    struct Case {
        int id;
        const char* contentType;
    } cases[] = {{0, "audio/ogg"}, {1, "audio/ogg"}, {17, "audio/x-wav"}};
    for (const Case& c : cases) {
        SCOPED_TRACE("sound " + std::to_string(c.id));
        const PackSound sound = packSound(c.id);
        EXPECT_EQ(sound.contentType, c.contentType);
        Object* player = createPlayer(sound);
        int channels = 0;
        const std::vector<int16_t> pcm = decode(player, channels);
        const databuild::SoundPcm score = synthesized(c.id);
        if (std::string(c.contentType) == "audio/x-wav") {
            EXPECT_EQ(pcm, score.samples) << "WAVE keeps the samples";
            continue;
        }
        EXPECT_EQ(channels, score.channels);
        ASSERT_EQ(pcm.size(), score.samples.size()) << "Ogg Vorbis keeps the length";
        ASSERT_TRUE(score.loop);
        EXPECT_LE(loopStep(pcm, channels), largestStep(pcm, channels));
        EXPECT_LE(loopStep(score.samples, channels), largestStep(score.samples, channels));
    }
}

// Half a minute of the menu music looping through a media player, as the
// menus play it: the sound keeps playing in one piece, is not silent, never
// clips, and the step across each loop point is no larger than the largest
// step inside the tune. The clock runs 4 times faster, and the headless
// layer with it (faster, a loaded machine starves the sink).
TEST_F(DemoSounds, MenuMusicPlayedLoopingHasNoClickAtItsLoopPoints) {
    const PackSound sound = packSound(0);
    Object* player = createPlayer(sound);
    int channels = 0;
    const std::vector<int16_t> tune = decode(createPlayer(sound), channels);
    ASSERT_EQ(channels, 1);
    ASSERT_FALSE(tune.empty());
    const size_t frames = tune.size();
    const int inside = largestStep(tune, 1);

    javax_microedition_media_Player* p = playerOf(player);
    ASSERT_NE(p, nullptr);
    struct ClockSpeed {
        ClockSpeed() { WinceSetClock(GetTickCount(), 4); }
        ~ClockSpeed() { WinceSetClock(GetTickCount(), 1); }
    } fast;
    p->setLoopCount(-1);
    p->start();
    ASSERT_EQ(p->getState(), PlayerState::kStarted);
    constexpr int kSeconds = 30;
    ASSERT_TRUE(media_test::waitUntil([&] { return p->getMediaTime() >= int64_t(kSeconds) * 1000000; }, 60000));
    ASSERT_EQ(p->getState(), PlayerState::kStarted) << "still looping";
    ASSERT_TRUE(WinceAudioShutdown());
    const std::vector<int16_t> captured = media_test::readCapture(capturePath);

    // The tune's first sound marks where it starts in the capture.
    size_t lead = 0;
    while (lead < frames && tune[lead] == 0) ++lead;
    const size_t first = media_test::firstSoundFrame(captured);
    ASSERT_GE(first, lead);
    const size_t start = first - lead;
    const size_t playedFrames = captured.size() / 2 - start;
    ASSERT_GE(playedFrames, size_t(kSeconds * databuild::kSoundRate)) << "all of it captured";

    bool steady = true;
    bool clipped = false;
    double energy = 0;
    for (size_t j = 0; j < playedFrames; ++j) {
        const int16_t left = captured[2 * (start + j)];
        const int16_t right = captured[2 * (start + j) + 1];
        steady = steady && left == tune[j % frames] && right == left;
        clipped = clipped || left == 32767 || left == -32768;
        energy += double(left) * left;
    }
    EXPECT_TRUE(steady) << "every pass plays the tune unchanged";
    EXPECT_FALSE(clipped);
    EXPECT_GT(std::sqrt(energy / double(playedFrames)), 1000.0) << "not silent";
    for (size_t loopPoint = start + frames; loopPoint < captured.size() / 2; loopPoint += frames) {
        SCOPED_TRACE("loop point at frame " + std::to_string(loopPoint));
        EXPECT_LE(std::abs(captured[2 * loopPoint] - captured[2 * loopPoint - 2]), inside);
    }
}

}  // namespace
