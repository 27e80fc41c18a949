// The Ogg Vorbis player: Tremor's decoding of files made at test time with
// libvorbisenc, checked against the source signal and against libvorbisfile
// (both run in the helper program, away from Tremor's same-named symbols).
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>

#include "platform/media/SoundPlayerOGG.h"
#include "tests/platform/MediaTestSupport.h"

using namespace media_test;

namespace {

// One sound in three forms. The two sample vectors hold interleaved 16-bit PCM, so a stereo sound
// of 44100 frames takes 88200 entries in each of them.
struct Encoded {
    std::vector<int16_t> source;
    std::vector<uint8_t> ogg;
    std::vector<int16_t> reference;  // libvorbisfile's decoding
};

// Two tones (one per channel) with a fade in, so the signal is smooth and
// comparable after lossy coding.
std::vector<int16_t> tones(size_t frames, int channels, int rate) {
    // A mono signal gets the 440 Hz tone alone. The peak of 12000 stays well inside int16_t, so
    // the cast cannot overflow and lossy coding has room to overshoot.
    std::vector<int16_t> s(frames * size_t(channels));
    for (size_t i = 0; i < frames; ++i)
        for (int c = 0; c < channels; ++c) {
            const double f = c == 0 ? 440.0 : 660.0;
            // The gain rises in a straight line: 0 at frame 0, 0.5 at frame 1000, and 1 from frame
            // 2000 on.
            const double fade = std::min(1.0, double(i) / 2000.0);
            s[i * size_t(channels) + size_t(c)] =
                int16_t(std::lround(12000.0 * fade * std::sin(2 * M_PI * f * double(i) / rate)));
        }
    return s;
}

class MediaOgg : public MediaFixture {
protected:
    // The process id keeps test processes that run side by side apart. Within one process the
    // names repeat, so encode() removes its files before it returns.
    std::string temp(const char* what) {
        return ::testing::TempDir() + "media_ogg_" + std::to_string(getpid()) + "_" + what;
    }

    // Passes the tones through the helper program twice, first to Ogg and then back to PCM, with
    // files as the only link. The checks are EXPECT because an ASSERT cannot leave a function that
    // returns a value.
    Encoded encode(size_t frames, int channels, int rate) {
        Encoded e;
        e.source = tones(frames, channels, rate);
        const std::string raw = temp("src.raw"), ogg = temp("enc.ogg"), ref = temp("ref.raw");
        {
            // The inner block closes the stream, which flushes it, before the helper opens the
            // file.
            std::ofstream out(raw, std::ios::binary);
            out.write(reinterpret_cast<const char*>(e.source.data()), std::streamsize(e.source.size() * 2));
        }
        const std::string tool = MEDIA_VORBIS_TOOL;
        EXPECT_EQ(std::system((tool + " encode " + raw + " " + ogg + " " + std::to_string(rate) + " " +
                               std::to_string(channels)).c_str()),
                  0);
        EXPECT_EQ(std::system((tool + " decode " + ogg + " " + ref).c_str()), 0);
        e.ogg = readFile(ogg);
        const std::vector<uint8_t> r = readFile(ref);
        // The file size is in bytes and a sample takes two of them.
        e.reference.resize(r.size() / 2);
        std::memcpy(e.reference.data(), r.data(), e.reference.size() * 2);
        for (const std::string& f : {raw, ogg, ref}) std::remove(f.c_str());
        return e;
    }

    // Tremor's PCM through the player's own steps.
    static std::vector<int16_t> decode(SoundPlayerOGG* p) {
        std::vector<int16_t> pcm;
        // Parsing has to succeed before PCM can be read. A failure in either step gives an empty
        // vector, which callers notice by its size.
        if (!p->parseSoundFile()) return pcm;
        uint8_t* data = nullptr;
        // The result is a byte count, and the buffer it fills becomes the caller's, hence the
        // free() after the copy.
        const int32_t n = p->readSoundFilePcmData(&data);
        if (n <= 0) return pcm;
        pcm.resize(size_t(n) / 2);
        std::memcpy(pcm.data(), data, pcm.size() * 2);
        std::free(data);
        return pcm;
    }

    // Signal-to-noise ratio of b against a, in dB.
    static double snr(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
        // Only the common length is compared, so a caller that cares about missing samples must
        // check the sizes itself.
        double signal = 0, noise = 0;
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i) {
            signal += double(a[i]) * a[i];
            noise += (double(a[i]) - b[i]) * (double(a[i]) - b[i]);
        }
        // The floor of 1.0 keeps identical signals from dividing by zero. A signal energy 100
        // times the noise energy gives 20 dB, a million times gives 60 dB.
        return 10 * std::log10(signal / std::max(noise, 1.0));
    }
};

TEST_F(MediaOgg, DecodesToTheSourceLengthAndSignal) {
    struct Case {
        int channels, rate;
        size_t frames;
    } cases[] = {{2, 44100, 44100}, {1, 22050, 11025}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels at " + std::to_string(c.rate));
        const Encoded e = encode(c.frames, c.channels, c.rate);
        ASSERT_GT(e.ogg.size(), 100u);
        auto* p = newObject<SoundPlayerOGG>(e.ogg.data(), int32_t(e.ogg.size()));
        const std::vector<int16_t> pcm = decode(p);
        EXPECT_EQ(p->info().channels, c.channels);
        EXPECT_EQ(p->info().rate, c.rate);
        // Durations are in microseconds: 44100 frames at 44100 Hz give 1000000, and 11025 at 22050
        // Hz give 500000.
        EXPECT_EQ(p->getDuration(), int64_t(c.frames) * 1000000 / c.rate);
        // The ratios below pair samples by index, so the lengths must agree first.
        ASSERT_EQ(pcm.size(), e.source.size()) << "Vorbis keeps the exact sample count";
        EXPECT_EQ(pcm.size(), e.reference.size());
        EXPECT_GT(snr(e.source, pcm), 20.0);
        EXPECT_GT(snr(e.reference, pcm), 60.0) << "Tremor and libvorbisfile agree closely";
    }
}

TEST_F(MediaOgg, PlaysThroughTheLayerAsDecoded) {
    // 8820 frames at 44100 Hz last 200 ms, the 200000 microseconds expected below.
    const Encoded e = encode(8820, 2, 44100);
    Object* o = create(e.ogg);
    ASSERT_NE(dynamic_cast<SoundPlayerOGG*>(o), nullptr);
    javax_microedition_media_Player* p = playerOf(o);
    p->realize();
    ASSERT_EQ(p->getState(), PlayerState::kRealized);
    EXPECT_EQ(String::toCString(p->getContentType()), "audio/ogg");
    EXPECT_EQ(p->getDuration(), 200000);
    p->setLoopCount(2);
    p->start();
    ASSERT_TRUE(waitForState(p, PlayerState::kPrefetched));
    p->close();
    EXPECT_EQ(p->getState(), PlayerState::kClosed);

    // A second player decodes the same bytes directly, which gives the samples that the captured
    // output must contain.
    auto* direct = newObject<SoundPlayerOGG>(e.ogg.data(), int32_t(e.ogg.size()));
    const std::vector<int16_t> pcm = decode(direct);
    const std::vector<int16_t> got = capture();
    // The fade-in starts at 0: find the first frame the decoder made non-zero.
    size_t lead = 0;
    while (lead < pcm.size() / 2 && pcm[2 * lead] == 0 && pcm[2 * lead + 1] == 0) ++lead;
    // Silent decoded frames cannot be told from the silence before playback, so the copy begins
    // lead frames before the first sound. With lead 3 and start 1003, it begins at frame 1000,
    // which is sample 2000.
    const size_t start = firstSoundFrame(got);
    // Both values are unsigned, and the subtraction below would wrap if start were the smaller.
    ASSERT_GE(start, lead);
    const size_t at = (start - lead) * 2;
    ASSERT_GE(got.size(), at + 2 * pcm.size());
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), got.begin() + at));
    // The second round of the loop count 2 must follow the first without a single frame between
    // them.
    EXPECT_TRUE(std::equal(pcm.begin(), pcm.end(), got.begin() + at + pcm.size()));
}

TEST_F(MediaOgg, DamagedStreamsFailCleanlyOrPlayWhatIsThere) {
    // Four seconds of sound leave plenty of audio before the cut at three quarters of the bytes.
    const Encoded e = encode(4 * 44100, 2, 44100);
    const size_t cut = e.ogg.size() * 3 / 4;
    struct Case {
        const char* name;
        std::vector<uint8_t> data;
        int32_t state;  // after realize
    } cases[] = {
        {"OggS and garbage", {'O', 'g', 'g', 'S', 1, 2, 3, 4, 5, 6, 7, 8}, PlayerState::kUnrealized},
        {"headers only", std::vector<uint8_t>(e.ogg.begin(), e.ogg.begin() + 200), PlayerState::kUnrealized},
        {"cut short", std::vector<uint8_t>(e.ogg.begin(), e.ogg.begin() + cut), PlayerState::kRealized},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The explicit type picks the Ogg player, so the outcome rests on its parser and not on
        // sniffing.
        Object* o = create(c.data, "audio/ogg");
        javax_microedition_media_Player* p = playerOf(o);
        p->realize();
        EXPECT_EQ(p->getState(), c.state);
        // Starting is tried even where realize failed. It must raise no exception and leave the
        // player able to close.
        p->start();
        p->close();
        EXPECT_EQ(p->getState(), PlayerState::kClosed);
        EXPECT_EQ(pendingClass(), 0);
    }
    auto* shortened = newObject<SoundPlayerOGG>(e.ogg.data(), int32_t(cut));
    const std::vector<int16_t> pcm = decode(shortened);
    // Compressed bytes do not map evenly to time, so the bounds are wide: of 352800 source
    // samples, more than 88200 but not all must come out.
    EXPECT_GT(pcm.size(), e.source.size() / 4);
    EXPECT_LT(pcm.size(), e.source.size());
}

}  // namespace
