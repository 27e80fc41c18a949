/*
 * Exercises the waveOut calls by playing generated samples and comparing them with what the mixer
 * put out. The fixture sends the mix to a WAV file; a typical test opens a voice with a Recorder
 * as its callback, queues Buffers, waits for WOM_DONE, then shuts the mixer down and reads the
 * file back. The capture can start with silence, so comparisons begin at its first sounding frame.
 * Callbacks come on a thread of the layer, so the Recorder guards its events with a mutex and
 * tests wait on its condition variable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <deque>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <mutex>
#include <optional>
#include <set>
#include <string>
#include <thread>
#include <vector>

#include <unistd.h>

#include "wince/wince.h"

namespace {

using namespace std::chrono_literals;

// With both flags on one header, that buffer is a loop by itself, and dwLoops says how often it
// plays.
constexpr DWORD kLoopBoth = WHDR_BEGINLOOP | WHDR_ENDLOOP;
// A loop count large enough that the buffer stays queued until a reset, a release or a shutdown
// ends it.
constexpr DWORD kEndless = 0x7FFFFFFF;

// ---- callbacks -----------------------------------------------------------------------

struct Event {
    UINT message;
    // For WOM_DONE this is the address of the returned WAVEHDR, which done() casts back.
    DWORD_PTR param;
    // Lets a test check that the callbacks share one thread and that it is not the test's own.
    std::thread::id thread;
};

// Records every callback; an optional hook runs inside the callback after the record.
struct Recorder {
    // Guards events only. The hook is not guarded, so the tests set it before they open the
    // handle.
    std::mutex mutex;
    std::condition_variable changed;
    std::vector<Event> events;
    std::function<void(HWAVEOUT, UINT, DWORD_PTR)> hook;
    // True from before the event is recorded until the hook has returned, so a test can tell that
    // a callback is still being held.
    std::atomic<bool> inside{false};

    // The instance value is the Recorder's address as given to waveOutOpen, so the Recorder must
    // outlive the handle.
    static void proc(HWAVEOUT h, UINT message, DWORD_PTR instance, DWORD_PTR param, DWORD_PTR) {
        auto* r = reinterpret_cast<Recorder*>(instance);
        r->inside = true;
        {
            std::lock_guard<std::mutex> lk(r->mutex);
            r->events.push_back({message, param, std::this_thread::get_id()});
        }
        r->changed.notify_all();
        // Runs without the mutex, because a hook may call count(), which takes that same
        // non-recursive mutex. Waiters have already been woken, so a test can go on while the hook
        // is still running.
        if (r->hook) r->hook(h, message, param);
        r->inside = false;
    }

    // The caller must hold the mutex. waitFor uses this form in its predicate, where count() would
    // lock the mutex a second time.
    size_t countLocked(UINT message) const {
        return size_t(std::count_if(events.begin(), events.end(),
                                    [&](const Event& e) { return e.message == message; }));
    }
    size_t count(UINT message) {
        std::lock_guard<std::mutex> lk(mutex);
        return countLocked(message);
    }
    // Returns false when the limit passes first. The count covers the Recorder's whole life, so
    // waiting for a second play means asking for n = 2.
    bool waitFor(UINT message, size_t n, std::chrono::milliseconds limit = 5000ms) {
        std::unique_lock<std::mutex> lk(mutex);
        return changed.wait_for(lk, limit, [&] { return countLocked(message) >= n; });
    }
    // Returns a copy, so the caller can walk it while callbacks keep adding events.
    std::vector<Event> snapshot() {
        std::lock_guard<std::mutex> lk(mutex);
        return events;
    }
    // Gives the returned headers in the order of their callbacks, which is the order the fidelity
    // test compares.
    std::vector<WAVEHDR*> done() {
        std::vector<WAVEHDR*> out;
        for (const Event& e : snapshot())
            if (e.message == WOM_DONE) out.push_back(reinterpret_cast<WAVEHDR*>(e.param));
        return out;
    }
};

// ---- sounds --------------------------------------------------------------------------

WAVEFORMATEX pcm(WORD channels, DWORD rate, WORD bits) {
    WAVEFORMATEX f{};
    f.wFormatTag = WAVE_FORMAT_PCM;
    f.nChannels = channels;
    f.nSamplesPerSec = rate;
    f.wBitsPerSample = bits;
    // A block is one frame over all channels: 2 channels of 16 bits give 4 bytes, and so 176400
    // bytes per second at 44100 Hz. It must be set before the byte rate, which is computed from
    // it.
    f.nBlockAlign = WORD(channels * bits / 8);
    f.nAvgBytesPerSec = rate * f.nBlockAlign;
    return f;
}

// The same rate, channels and sample size as the capture file, so the samples can be compared one
// for one without resampling.
const WAVEFORMATEX kCd = pcm(2, 44100, 16);

// A buffer and its header, at a fixed address.
struct Buffer {
    // The header points into this storage, so it must not be resized once the Buffer is built.
    std::vector<uint8_t> bytes;
    WAVEHDR header{};

    // The layer works with the address of the header while it is queued, so a Buffer must stay
    // where it is. Tests with several keep them in a std::deque, whose emplace_back leaves the
    // existing elements in place; a growing vector would move them.
    explicit Buffer(std::vector<uint8_t> data, DWORD flags = 0, DWORD loops = 0) : bytes(std::move(data)) {
        header.lpData = reinterpret_cast<LPSTR>(bytes.data());
        header.dwBufferLength = DWORD(bytes.size());
        header.dwFlags = flags;
        header.dwLoops = loops;
    }
};

// 16-bit stereo frames with no silent frame, different for every seed.
std::vector<int16_t> noise(size_t frames, uint32_t seed) {
    std::vector<int16_t> s(frames * 2);
    // A linear congruential generator: unsigned overflow simply wraps, so a seed gives the same
    // samples on each run.
    uint32_t x = seed * 2654435761u + 1;
    for (auto& v : s) {
        x = x * 1103515245u + 12345u;
        // The shifted value is 0 to 65535, so the remainder is 0 to 29999 and no sample is
        // negative. Turning 0 into 1 keeps the samples distinct from the silence that
        // firstSoundFrame skips.
        v = int16_t(int32_t(x >> 16) % 30000);
        if (v == 0) v = 1;
    }
    return s;
}

std::vector<uint8_t> bytesOf(const std::vector<int16_t>& samples) {
    std::vector<uint8_t> b(samples.size() * 2);
    // An empty vector may have a null data pointer, which memcpy must not be given even for a size
    // of zero. Empty buffers do come through here, from noise with 0 frames.
    if (!b.empty()) std::memcpy(b.data(), samples.data(), b.size());
    return b;
}

// With identical frames throughout, the level of a mix can be read from any frame in which the
// same voices sound.
std::vector<uint8_t> constantFrames(size_t frames, int16_t left, int16_t right) {
    std::vector<int16_t> s;
    for (size_t i = 0; i < frames; ++i) {
        s.push_back(left);
        s.push_back(right);
    }
    return bytesOf(s);
}

// Reads back the capture file; checks that its header describes its data.
std::vector<int16_t> readCapture(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    // The extra parentheses around the first iterator keep the line from being parsed as a
    // function declaration.
    std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    std::vector<int16_t> samples;
    EXPECT_GE(file.size(), 44u);
    // EXPECT_GE only records the failure and goes on, so this return is what keeps the header
    // reads below inside the file. An ASSERT cannot be used in a function that returns a value.
    if (file.size() < 44) return samples;
    auto u32 = [&](size_t at) { return uint32_t(file[at] | file[at + 1] << 8 | file[at + 2] << 16 | file[at + 3] << 24); };
    auto u16 = [&](size_t at) { return uint16_t(file[at] | file[at + 1] << 8); };
    EXPECT_EQ(std::memcmp(file.data(), "RIFF", 4), 0);
    EXPECT_EQ(std::memcmp(file.data() + 8, "WAVEfmt ", 8), 0);
    EXPECT_EQ(std::memcmp(file.data() + 36, "data", 4), 0);
    EXPECT_EQ(u16(20), WAVE_FORMAT_PCM);
    EXPECT_EQ(u16(22), 2);
    EXPECT_EQ(u32(24), 44100u);
    EXPECT_EQ(u16(34), 16);
    // The data size leaves out the 44-byte header and the RIFF size leaves out the first 8 bytes:
    // a file of 1044 bytes must hold 1000 and 1036.
    EXPECT_EQ(u32(40), file.size() - 44);
    EXPECT_EQ(u32(4), file.size() - 8);
    // Counts single 16-bit samples, two to a frame.
    samples.resize((file.size() - 44) / 2);
    std::memcpy(samples.data(), file.data() + 44, samples.size() * 2);
    return samples;
}

// Returns a frame index, not a sample index. If nothing sounds, it returns the number of frames,
// one past the last.
size_t firstSoundFrame(const std::vector<int16_t>& s) {
    for (size_t i = 0; i + 1 < s.size(); i += 2)
        if (s[i] != 0 || s[i + 1] != 0) return i / 2;
    return s.size() / 2;
}

// The test-then-decrement counts down to frame 0 without wrapping the unsigned index. The result 0
// means either that only frame 0 sounds or that nothing does.
size_t lastSoundFrame(const std::vector<int16_t>& s) {
    for (size_t i = s.size() / 2; i-- > 0;)
        if (s[2 * i] != 0 || s[2 * i + 1] != 0) return i;
    return 0;
}

// The clamp keeps the start inside the vector. A start at or past the end leaves an empty range,
// which counts as silent.
bool allSilent(const std::vector<int16_t>& s, size_t fromFrame) {
    return std::all_of(s.begin() + std::min(s.size(), fromFrame * 2), s.end(), [](int16_t v) { return v == 0; });
}

// The layer handles queued headers on a thread of its own, so the flags are read atomically rather
// than with a plain load.
DWORD flagsOf(WAVEHDR& h) { return std::atomic_ref<DWORD>(h.dwFlags).load(); }

// ---- fixture -------------------------------------------------------------------------

class WaveOut : public ::testing::Test {
protected:
    void SetUp() override {
        const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
        // The test name and the process id keep the captures apart when several test processes run
        // at once.
        path_ = ::testing::TempDir() + "wave_" + info->name() + "_" + std::to_string(getpid()) + ".wav";
        restartCapture();
    }
    // The mixer is stopped before its file is removed. The device volume belongs to no handle, so
    // it is put back to full here; otherwise a test that lowers it could change the levels the
    // next one measures.
    void TearDown() override {
        WinceAudioShutdown();
        waveOutSetVolume(nullptr, 0xFFFFFFFFu);
        std::remove(path_.c_str());
    }

    void restartCapture() {
        // The shutdown has to come first, because WinceAudioConfigure refuses while the mixer
        // runs. A failing ASSERT leaves only this helper; the calling test goes on.
        ASSERT_TRUE(WinceAudioShutdown());
        ASSERT_TRUE(WinceAudioConfigure(true, path_.c_str()));
    }

    // Stops the mixer and returns what it played.
    std::vector<int16_t> capture() {
        // The file is read only after the shutdown, when the mixer no longer adds to it and the
        // sizes in its header can be checked against its length.
        EXPECT_TRUE(WinceAudioShutdown());
        return readCapture(path_);
    }

    // The Recorder's address goes in as the instance value, so it must live until the handle is
    // closed. On failure the handle comes back null, with the failure recorded.
    HWAVEOUT open(const WAVEFORMATEX& f, Recorder& r) {
        HWAVEOUT h = nullptr;
        EXPECT_EQ(waveOutOpen(&h, 0, &f, reinterpret_cast<DWORD_PTR>(&Recorder::proc),
                              reinterpret_cast<DWORD_PTR>(&r), CALLBACK_FUNCTION),
                  MMSYSERR_NOERROR);
        return h;
    }

    // Preparing must come before writing, as a write of an unprepared header is refused. Writing
    // the same header again needs no second prepare, so tests that do so call waveOutWrite
    // directly.
    static void play(HWAVEOUT h, Buffer& b) {
        ASSERT_EQ(waveOutPrepareHeader(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        ASSERT_EQ(waveOutWrite(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    }

    // The members of the union share their storage, so u.ms also reads the sample and byte counts.
    // The check on wType makes sure the layer answered in the unit that was asked for.
    static DWORD position(HWAVEOUT h, UINT type) {
        MMTIME t{};
        t.wType = type;
        EXPECT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_NOERROR);
        EXPECT_EQ(t.wType, type);
        return t.u.ms;
    }

    std::string path_;
};

// ---- PCM fidelity --------------------------------------------------------------------

struct Segment {
    DWORD frames;
    DWORD flags;
    // The total number of plays, not the number of repeats: 3 sounds three times, while 0 still
    // sounds once. In a loop over several buffers the count stands on the one with WHDR_BEGINLOOP.
    DWORD loops;
    DWORD extraBytes;  // a partial frame at the end, never played
};

struct FidelityCase {
    const char* name;
    std::vector<Segment> segments;
    std::vector<int> plays;  // the segments in the order they must sound
};

TEST_F(WaveOut, CapturedOutputEqualsTheSourceSamples) {
    const FidelityCase cases[] = {
        {"once", {{4410, 0, 0, 0}}, {0}},
        {"loop flags with count 0 play once", {{4410, kLoopBoth, 0, 0}}, {0}},
        {"three times", {{4410, kLoopBoth, 3, 0}}, {0, 0, 0}},
        {"loop over three buffers, then a tail",
         {{1000, WHDR_BEGINLOOP, 2, 0}, {1500, 0, 0, 0}, {700, WHDR_ENDLOOP, 0, 0}, {900, 0, 0, 0}},
         {0, 1, 2, 0, 1, 2, 3}},
        {"empty buffers and partial frames are skipped",
         {{1000, 0, 0, 3}, {0, 0, 0, 0}, {1200, 0, 0, 2}},
         {0, 2}},
        {"an endless loop over an empty buffer ends", {{0, kLoopBoth, kEndless, 0}, {800, 0, 0, 0}}, {1}},
    };
    for (const FidelityCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A fresh capture for each case, so the frames of an earlier case cannot be taken for this
        // one's.
        restartCapture();
        std::vector<std::vector<int16_t>> sources;
        std::deque<Buffer> buffers;
        for (size_t i = 0; i < c.segments.size(); ++i) {
            const Segment& s = c.segments[i];
            // Each segment has its own seed, so buffers played in the wrong order do not match.
            sources.push_back(noise(s.frames, uint32_t(i + 1)));
            std::vector<uint8_t> bytes = bytesOf(sources.back());
            // The 2 or 3 extra bytes are less than a 4-byte frame. They are not zero, so they
            // would show in the capture if they were played.
            bytes.resize(bytes.size() + s.extraBytes, 0x55);
            buffers.emplace_back(std::move(bytes), s.flags, s.loops);
        }
        Recorder rec;
        HWAVEOUT h = open(kCd, rec);
        for (Buffer& b : buffers) play(h, b);
        // Empty buffers are counted too: each queued header gets a WOM_DONE, even when it has
        // nothing to play.
        ASSERT_TRUE(rec.waitFor(WOM_DONE, buffers.size()));

        std::vector<int16_t> expected;
        for (int i : c.plays) expected.insert(expected.end(), sources[i].begin(), sources[i].end());
        const DWORD frames = DWORD(expected.size() / 2);
        // The position counts frames played, repeats included. The loop over three buffers gives 2
        // * (1000 + 1500 + 700) + 900 = 7300 samples, 29200 bytes and 165 ms, rounded down.
        // Skipped partial frames do not count.
        EXPECT_EQ(position(h, TIME_SAMPLES), frames);
        EXPECT_EQ(position(h, TIME_BYTES), frames * 4);
        EXPECT_EQ(position(h, TIME_MS), DWORD(uint64_t(frames) * 1000 / 44100));

        std::vector<WAVEHDR*> done = rec.done();
        ASSERT_EQ(done.size(), buffers.size());
        for (size_t i = 0; i < buffers.size(); ++i) {
            EXPECT_EQ(done[i], &buffers[i].header) << "WOM_DONE " << i << " out of order";
            // A returned buffer is done and no longer queued, but still prepared. The mask leaves
            // out the loop flags, which some of the cases set.
            EXPECT_EQ(flagsOf(buffers[i].header) & (WHDR_DONE | WHDR_INQUEUE | WHDR_PREPARED),
                      WHDR_DONE | WHDR_PREPARED);
            EXPECT_EQ(waveOutUnprepareHeader(h, &buffers[i].header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
        }
        EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);

        std::vector<int16_t> got = capture();
        const size_t start = firstSoundFrame(got);
        // Must stop the test when the capture is too short, since std::equal below reads that many
        // samples without a check of its own.
        ASSERT_GE(got.size(), (start + frames) * 2);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), got.begin() + start * 2));
        EXPECT_TRUE(allSilent(got, start + frames));
    }
}

// An endless loop plays the buffer over and over, seamlessly, until another
// thread resets it; the reset returns the buffer before it returns itself.
TEST_F(WaveOut, EndlessLoopPlaysUntilResetFromAnotherThread) {
    const std::vector<int16_t> source = noise(2205, 7);  // 50 ms
    Buffer b(bytesOf(source), kLoopBoth, kEndless);
    Recorder rec;
    HWAVEOUT h = open(kCd, rec);
    play(h, b);

    while (position(h, TIME_SAMPLES) < 3 * 2205) std::this_thread::sleep_for(2ms);
    std::thread stopper([&] {
        // The count is checked on this same thread straight after the call, so a reset that
        // returned before its WOM_DONE was delivered would show up here.
        EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
        EXPECT_EQ(rec.count(WOM_DONE), 1u) << "the reset waits for its WOM_DONE";
    });
    stopper.join();
    EXPECT_EQ(rec.done(), std::vector<WAVEHDR*>{&b.header});
    EXPECT_EQ(flagsOf(b.header) & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(position(h, TIME_SAMPLES), 0u) << "a reset goes back to the start";
    EXPECT_EQ(waveOutUnprepareHeader(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);

    std::vector<int16_t> got = capture();
    const size_t start = firstSoundFrame(got);
    // Counts the frames that match the source, going back to its first frame after 2205. The reset
    // can fall in the middle of a pass, so the loop stops at the first difference. The source has
    // no silent frame, so silence cannot pass for a match.
    size_t played = 0;
    while ((start + played) * 2 < got.size()) {
        const size_t at = (start + played) * 2, src = (played % 2205) * 2;
        if (got[at] != source[src] || got[at + 1] != source[src + 1]) break;
        ++played;
    }
    EXPECT_GE(played, 3u * 2205) << "at least three passes, each equal to the source";
    EXPECT_TRUE(allSilent(got, start + played)) << "then silence, from frame " << played;
}

// A release never waits: the mixer stops reading the buffer before the call
// returns, the callbacks in flight come first, then the owner's release.
TEST_F(WaveOut, ReleaseDropsTheVoiceAtOnceAndRunsTheOwnersReleaseLast) {
    const std::vector<int16_t> source = noise(2205, 11);
    // On the heap, because the release callback deletes it while the test is still running.
    auto* b = new Buffer(bytesOf(source), kLoopBoth, kEndless);
    Recorder rec;
    HWAVEOUT h = open(kCd, rec);
    play(h, *b);
    while (position(h, TIME_SAMPLES) < 2205) std::this_thread::sleep_for(2ms);

    // The context handed to the release callback. The results are atomic because the test thread
    // polls them while the callback may be writing them.
    struct Release {
        Recorder* rec;
        Buffer* buffer;
        std::atomic<size_t> eventsBefore{0};
        std::atomic<bool> ran{false};
    } release{&rec, b};
    auto releaseFn = [](void* context) {
        auto* r = static_cast<Release*>(context);
        // Taken at the start of the release and compared later with the final count: an event that
        // came after the release would make the two differ.
        r->eventsBefore = r->rec->snapshot().size();
        delete r->buffer;  // nothing reads it any more
        r->ran = true;
    };
    ASSERT_EQ(WinceWaveOutRelease(h, releaseFn, &release), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutWrite(h, &b->header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE) << "gone for callers";
    ASSERT_TRUE(rec.waitFor(WOM_CLOSE, 1));
    // WOM_CLOSE is recorded before the release runs, so having waited for it is not enough. This
    // polls for ran for about one second at most.
    for (int i = 0; i < 500 && !release.ran; ++i) std::this_thread::sleep_for(2ms);
    ASSERT_TRUE(release.ran.load());
    EXPECT_EQ(release.eventsBefore.load(), rec.snapshot().size()) << "the release runs last";
    // The endless loop still comes back exactly once, although nobody reset it.
    EXPECT_EQ(rec.count(WOM_DONE), 1u);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
}

// ---- formats and resampling -----------------------------------------------------------

struct ResampleCase {
    WORD channels;
    DWORD rate;
    WORD bits;
};

// A 1000 Hz cosine of 200 ms, right channel inverted: at every rate and size
// it lasts 200 ms at the device rate, keeps its frequency and its peak.
TEST_F(WaveOut, SourcesAreResampledToTheDeviceRate) {
    const ResampleCase cases[] = {
        {1, 22050, 8}, {1, 22050, 16}, {2, 11025, 16}, {2, 44100, 8}, {1, 8000, 16}, {2, 48000, 16},
    };
    for (const ResampleCase& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels, " + std::to_string(c.rate) + " Hz, " +
                     std::to_string(c.bits) + " bits");
        restartCapture();
        // The rates in the table divide evenly by 5, for example 22050 / 5 = 4410, so the position
        // can be checked against exactly 200 ms.
        const size_t frames = c.rate / 5;
        std::vector<uint8_t> bytes;
        for (size_t i = 0; i < frames; ++i) {
            // A cosine starts at its peak, so its first frame is not silent and firstSoundFrame
            // finds the real start. A sine would begin with a zero frame.
            const double v = std::cos(2 * M_PI * 1000.0 * double(i) / c.rate);
            for (WORD ch = 0; ch < c.channels; ++ch) {
                const double s = ch == 0 ? v : -v;
                if (c.bits == 8) {
                    // 8-bit PCM is unsigned with 128 as its middle, so this runs from 28 to 228.
                    // 16-bit PCM is signed and goes in low byte first.
                    bytes.push_back(uint8_t(128 + std::lround(100 * s)));
                } else {
                    const auto x = int16_t(std::lround(16000 * s));
                    bytes.push_back(uint8_t(x));
                    bytes.push_back(uint8_t(uint16_t(x) >> 8));
                }
            }
        }
        Buffer b(std::move(bytes));
        Recorder rec;
        HWAVEOUT h = open(pcm(c.channels, c.rate, c.bits), rec);
        play(h, b);
        ASSERT_TRUE(rec.waitFor(WOM_DONE, 1));
        EXPECT_EQ(position(h, TIME_SAMPLES), frames);
        EXPECT_EQ(position(h, TIME_MS), 200u);
        waveOutUnprepareHeader(h, &b.header, sizeof(WAVEHDR));
        waveOutClose(h);

        std::vector<int16_t> got = capture();
        const size_t first = firstSoundFrame(got), last = lastSoundFrame(got);
        // Both ends count, hence the + 1. The expected 8820 frames are 44100 / 5, whatever the
        // rate of the source.
        EXPECT_NEAR(double(last - first + 1), 8820.0, 2.0) << "200 ms at 44100 Hz";
        int crossings = 0, sign = 0, peak = 0, trough = 0;
        bool monoEqual = true;
        for (size_t i = first; i <= last; ++i) {
            const int l = got[2 * i], r = got[2 * i + 1];
            peak = std::max(peak, l);
            trough = std::min(trough, r);
            if (l != r) monoEqual = false;
            // Samples of exactly 0 have no sign and are skipped, so a crossing that lands on a
            // zero still counts once.
            const int s = (l > 0) - (l < 0);
            if (s != 0 && sign != 0 && s != sign) ++crossings;
            if (s != 0) sign = s;
        }
        // 1000 Hz over 200 ms is 200 periods with two crossings each.
        EXPECT_NEAR(crossings, 400, 3) << "1000 Hz over 200 ms";
        // An 8-bit step is worth 256 in 16 bits, so a swing of 100 becomes 25600.
        const int amplitude = c.bits == 8 ? 100 * 256 : 16000;
        EXPECT_EQ(peak, amplitude);
        if (c.channels == 2) EXPECT_EQ(trough, -amplitude);
        else EXPECT_TRUE(monoEqual) << "mono plays on both channels";
    }
}

// ---- volume ---------------------------------------------------------------------------

// Voice A: left at a quarter; voice B at full; the device: right at a quarter.
TEST_F(WaveOut, VoiceVolumeScalesItsVoiceAndDeviceVolumeTheMix) {
    Recorder ra, rb;
    HWAVEOUT a = open(kCd, ra), b = open(kCd, rb);
    DWORD v = 0;
    EXPECT_EQ(waveOutGetVolume(a, &v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, 0xFFFFFFFFu) << "a voice starts at full volume";

    // The low word is the left volume and the high word the right. 0x4000 is a quarter of full, so
    // here the left side is lowered, and in the device volume below the right.
    ASSERT_EQ(waveOutSetVolume(a, 0xFFFF4000u), MMSYSERR_NOERROR);
    ASSERT_EQ(waveOutSetVolume(nullptr, 0x4000FFFFu), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutGetVolume(a, &v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, 0xFFFF4000u);
    EXPECT_EQ(waveOutGetVolume(b, &v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, 0xFFFFFFFFu) << "another voice keeps its own";
    EXPECT_EQ(waveOutGetVolume(nullptr, &v), MMSYSERR_NOERROR);
    EXPECT_EQ(v, 0x4000FFFFu);

    Buffer sb(constantFrames(13230, 2000, -2000));  // 300 ms
    Buffer sa(constantFrames(4410, 12000, 12000));  // 100 ms, inside B's time
    // Both voices are paused before anything is queued, so that they can be restarted back to
    // back. Without this, B could be well into its 300 ms before A is even written, and the two
    // might not overlap.
    waveOutPause(a);
    waveOutPause(b);
    play(b, sb);
    play(a, sa);
    waveOutRestart(b);
    waveOutRestart(a);
    ASSERT_TRUE(ra.waitFor(WOM_DONE, 1));
    ASSERT_TRUE(rb.waitFor(WOM_DONE, 1));
    for (auto [h, buf] : {std::pair{a, &sa}, std::pair{b, &sb}}) {
        waveOutUnprepareHeader(h, &buf->header, sizeof(WAVEHDR));
        waveOutClose(h);
    }

    using Frame = std::pair<int, int>;
    // A gives 12000 / 4 = 3000 on the left from its own volume and 12000 / 4 = 3000 on the right
    // from the device's. B keeps 2000 on the left and gets -2000 / 4 = -500 on the right. Together
    // that is 5000 and 2500.
    const Frame aAlone{3000, 3000}, bAlone{2000, -500}, both{5000, 2500};
    // Collects the distinct sounding frames. A alone is allowed but not required, since A is meant
    // to lie inside B's time; any fourth value means that a volume was applied wrongly.
    std::set<Frame> seen;
    const std::vector<int16_t> got = capture();
    for (size_t i = 0; i + 1 < got.size(); i += 2)
        if (got[i] != 0 || got[i + 1] != 0) seen.insert(Frame{got[i], got[i + 1]});
    EXPECT_TRUE(seen.count(both)) << "A and B together";
    EXPECT_TRUE(seen.count(bAlone));
    for (const Frame& f : seen)
        EXPECT_TRUE(f == aAlone || f == bAlone || f == both) << f.first << ", " << f.second;
}

// ---- position -------------------------------------------------------------------------

TEST_F(WaveOut, PositionFollowsThePlayedSamples) {
    const WAVEFORMATEX mono = pcm(1, 22050, 16);
    // 6615 mono frames of 2 bytes at 22050 Hz.
    std::vector<uint8_t> bytes(6615 * 2, 0x11);  // 300 ms
    Buffer b(bytes);
    Recorder rec;
    HWAVEOUT h = open(mono, rec);
    play(h, b);

    std::vector<DWORD> seen;
    // Samples the position until the buffer comes back. The readings must never step backwards or
    // pass the 300 ms of the buffer.
    while (rec.count(WOM_DONE) == 0) {
        seen.push_back(position(h, TIME_MS));
        std::this_thread::sleep_for(2ms);
    }
    EXPECT_TRUE(std::is_sorted(seen.begin(), seen.end()));
    EXPECT_LE(seen.back(), 300u);
    std::set<DWORD> between;
    for (DWORD ms : seen)
        if (ms > 0 && ms < 300) between.insert(ms);
    EXPECT_GE(between.size(), 3u) << "the position moves while the buffer plays";
    EXPECT_EQ(position(h, TIME_MS), 300u);
    EXPECT_EQ(position(h, TIME_SAMPLES), 6615u);
    EXPECT_EQ(position(h, TIME_BYTES), 13230u);
    MMTIME smpte{};
    // Filled by hand, because position() expects the answer in the unit it asked for. Here the
    // layer changes wType to TIME_BYTES, so a caller has to look at wType before reading the
    // union.
    smpte.wType = TIME_SMPTE;
    EXPECT_EQ(waveOutGetPosition(h, &smpte, sizeof smpte), MMSYSERR_NOERROR);
    EXPECT_EQ(smpte.wType, TIME_BYTES) << "an unkept format is answered in bytes";
    EXPECT_EQ(smpte.u.cb, 13230u);

    // Paused, the position stands; a second buffer adds to it.
    ASSERT_EQ(waveOutPause(h), MMSYSERR_NOERROR);
    // The header is still prepared after its WOM_DONE, so it can be queued again as it is.
    ASSERT_EQ(waveOutWrite(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Long enough for an unpaused voice to move on, so a position still at 6615 shows that the
    // pause holds for newly queued buffers too.
    std::this_thread::sleep_for(60ms);
    EXPECT_EQ(position(h, TIME_SAMPLES), 6615u);
    EXPECT_EQ(rec.count(WOM_DONE), 1u);
    ASSERT_EQ(waveOutRestart(h), MMSYSERR_NOERROR);
    ASSERT_TRUE(rec.waitFor(WOM_DONE, 2));
    EXPECT_EQ(position(h, TIME_SAMPLES), 2u * 6615);
    // Running out of buffers leaves the position standing at 13230 samples; only the reset takes
    // it back to 0.
    EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(position(h, TIME_MS), 0u);
    waveOutUnprepareHeader(h, &b.header, sizeof(WAVEHDR));
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

// ---- callbacks -----------------------------------------------------------------------

// Streamed buffers come back in order, on one layer thread that can call the
// layer (so it runs outside the audio lock): WOM_OPEN first, WOM_CLOSE last.
TEST_F(WaveOut, CallbacksComeInOrderOnOneLayerThread) {
    std::deque<Buffer> buffers;
    // The lengths are 300, 500, 0, 900, 1100 and 1300 frames. The empty third buffer must keep its
    // place in the order, although it takes no time to play.
    for (int i = 0; i < 6; ++i) buffers.emplace_back(bytesOf(noise(i == 2 ? 0 : 300 + 200 * i, i)));
    Recorder rec;
    std::atomic<int> positionsAsked{0};
    // Asks for the position from inside the callback. A layer that held its own lock around the
    // callback would block here.
    rec.hook = [&](HWAVEOUT h, UINT message, DWORD_PTR) {
        MMTIME t{};
        t.wType = TIME_SAMPLES;
        if (message == WOM_DONE && waveOutGetPosition(h, &t, sizeof t) == MMSYSERR_NOERROR) ++positionsAsked;
    };
    HWAVEOUT h = open(kCd, rec);
    for (Buffer& b : buffers) play(h, b);
    ASSERT_TRUE(rec.waitFor(WOM_DONE, buffers.size()));
    // The event is recorded before the hook runs, so the last hook may still be at work when
    // waitFor returns. This gives it up to 5 seconds.
    for (int i = 0; i < 500 && positionsAsked.load() < int(buffers.size()); ++i) std::this_thread::sleep_for(10ms);
    EXPECT_EQ(positionsAsked.load(), int(buffers.size())) << "the layer answers from inside a callback";
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);

    std::vector<Event> events = rec.snapshot();
    // WOM_OPEN, six times WOM_DONE, then WOM_CLOSE. It must stop the test on a mismatch, because
    // the loop below indexes events by buffer.
    ASSERT_EQ(events.size(), buffers.size() + 2);
    EXPECT_EQ(events.front().message, WOM_OPEN);
    EXPECT_EQ(events.back().message, WOM_CLOSE);
    for (size_t i = 0; i < buffers.size(); ++i) {
        EXPECT_EQ(events[i + 1].message, WOM_DONE);
        EXPECT_EQ(events[i + 1].param, reinterpret_cast<DWORD_PTR>(&buffers[i].header));
    }
    for (const Event& e : events) {
        EXPECT_EQ(e.thread, events.front().thread);
        EXPECT_NE(e.thread, std::this_thread::get_id());
    }
}

// waveOutClose waits for a callback that is running and delivers WOM_CLOSE
// before it returns; nothing comes afterwards.
TEST_F(WaveOut, NoCallbackAfterCloseReturns) {
    Recorder rec;
    // The gate, the condition variable and the flag hold the WOM_DONE callback inside its hook
    // until the test lets it go.
    std::mutex gate;
    std::condition_variable opened;
    bool release = false;
    rec.hook = [&](HWAVEOUT, UINT message, DWORD_PTR) {
        if (message != WOM_DONE) return;
        std::unique_lock<std::mutex> lk(gate);
        // The limit of 5 seconds makes a mistake in the test or the layer end in a failure rather
        // than a hang.
        opened.wait_for(lk, 5s, [&] { return release; });
    };
    Buffer b(constantFrames(441, 500, 500));
    HWAVEOUT h = open(kCd, rec);
    play(h, b);
    ASSERT_TRUE(rec.waitFor(WOM_DONE, 1));
    // The flag is set before the event is recorded and cleared only after the hook, so once the
    // event has been seen and the hook is blocked, it must be true.
    ASSERT_TRUE(rec.inside.load()) << "the WOM_DONE callback is held";

    std::atomic<bool> closed{false};
    // The close runs on its own thread because it is expected to block. The checks follow directly
    // on its return, so a callback still running or a WOM_CLOSE still to come would be noticed.
    std::thread closer([&] {
        EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
        EXPECT_FALSE(rec.inside.load());
        EXPECT_EQ(rec.count(WOM_CLOSE), 1u);
        closed = true;
    });
    // Gives a close that does not wait enough time to return and set the flag.
    std::this_thread::sleep_for(50ms);
    EXPECT_FALSE(closed.load()) << "close waits for the running callback";
    {
        std::lock_guard<std::mutex> lk(gate);
        release = true;
    }
    opened.notify_all();
    closer.join();
    const size_t n = rec.snapshot().size();
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(rec.snapshot().size(), n);
    // WOM_OPEN, WOM_DONE and WOM_CLOSE, with nothing added during the pause above.
    EXPECT_EQ(n, 3u);
    EXPECT_EQ(waveOutWrite(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_INVALHANDLE);
}

// A reset waiting for its WOM_DONE and a close from a third thread both
// finish once the callback does, whichever wakes first.
TEST_F(WaveOut, ResetAndCloseFromTwoThreads) {
    Recorder rec;
    std::mutex gate;
    std::condition_variable opened;
    bool release = false;
    rec.hook = [&](HWAVEOUT, UINT message, DWORD_PTR) {
        if (message != WOM_DONE) return;
        std::unique_lock<std::mutex> lk(gate);
        opened.wait_for(lk, 5s, [&] { return release; });
    };
    // An endless loop does not come back by itself, so the WOM_DONE in this test can only come
    // from the reset.
    Buffer b(constantFrames(441, 500, 500), kLoopBoth, kEndless);
    HWAVEOUT h = open(kCd, rec);
    play(h, b);
    // 99 marks a call that has not returned yet.
    std::atomic<MMRESULT> resetResult{99}, closeResult{99};
    std::thread resetter([&] { resetResult = waveOutReset(h); });
    // Once this event is there, the reset is known to have begun, so the close starts while the
    // reset is still waiting. Starting both threads together would leave their order open.
    ASSERT_TRUE(rec.waitFor(WOM_DONE, 1));
    std::thread closer([&] { closeResult = waveOutClose(h); });
    std::this_thread::sleep_for(30ms);
    EXPECT_EQ(resetResult.load(), 99u) << "the reset waits for its WOM_DONE";
    EXPECT_EQ(closeResult.load(), 99u) << "the close waits for the callback";
    {
        std::lock_guard<std::mutex> lk(gate);
        release = true;
    }
    opened.notify_all();
    resetter.join();
    closer.join();
    EXPECT_EQ(resetResult.load(), MMSYSERR_NOERROR);
    EXPECT_EQ(closeResult.load(), MMSYSERR_NOERROR);
    EXPECT_EQ(rec.count(WOM_CLOSE), 1u);
    EXPECT_EQ(waveOutReset(h), MMSYSERR_INVALHANDLE);
}

// Inside a callback, close (and reset) neither deadlock nor leave a callback
// for later: WOM_CLOSE runs before the inner close returns.
TEST_F(WaveOut, CloseFromInsideTheCallback) {
    Recorder rec;
    std::atomic<MMRESULT> resetResult{99}, closeResult{99};
    std::atomic<size_t> closesSeenByCloser{99};
    // The calls run on the callback's own thread, so waiting for the current callback to finish
    // would never end. The count is read right after the close and must already include WOM_CLOSE,
    // delivered while this hook is still on the stack.
    rec.hook = [&](HWAVEOUT h, UINT message, DWORD_PTR) {
        if (message != WOM_DONE) return;
        resetResult = waveOutReset(h);
        closeResult = waveOutClose(h);
        closesSeenByCloser = rec.count(WOM_CLOSE);
    };
    Buffer b(constantFrames(441, 500, 500));
    HWAVEOUT h = open(kCd, rec);
    play(h, b);
    ASSERT_TRUE(rec.waitFor(WOM_CLOSE, 1));
    // WOM_CLOSE is recorded while the outer hook is still running; the pause lets it store its
    // last results before they are checked.
    std::this_thread::sleep_for(20ms);
    EXPECT_EQ(resetResult.load(), MMSYSERR_NOERROR);
    EXPECT_EQ(closeResult.load(), MMSYSERR_NOERROR);
    EXPECT_EQ(closesSeenByCloser.load(), 1u);
    EXPECT_EQ(rec.snapshot().size(), 3u);
}

// ---- errors -------------------------------------------------------------------------------

TEST_F(WaveOut, CloseWhilePlayingFailsAndHeadersGuardTheirState) {
    Recorder rec;
    // Endless, so that the buffer is still queued for each of the refusals below, however slowly
    // the test runs.
    Buffer b(constantFrames(4410, 100, 100), kLoopBoth, kEndless);
    HWAVEOUT h = open(kCd, rec);
    EXPECT_EQ(waveOutWrite(h, &b.header, sizeof(WAVEHDR)), WAVERR_UNPREPARED);
    play(h, b);
    EXPECT_EQ(waveOutWrite(h, &b.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutUnprepareHeader(h, &b.header, sizeof(WAVEHDR)), WAVERR_STILLPLAYING);
    EXPECT_EQ(waveOutClose(h), WAVERR_STILLPLAYING);
    // Waits up to 5 seconds for the position to leave 0, which shows that the refused close did
    // not stop the voice.
    for (int i = 0; i < 2500 && position(h, TIME_SAMPLES) == 0; ++i) std::this_thread::sleep_for(2ms);
    EXPECT_GT(position(h, TIME_SAMPLES), 0u) << "the handle still plays";
    EXPECT_EQ(rec.count(WOM_CLOSE), 0u);

    // The reset returns the buffer, and only then do the unprepare and the close that were refused
    // above succeed.
    EXPECT_EQ(waveOutReset(h), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutUnprepareHeader(h, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    EXPECT_EQ(flagsOf(b.header) & (WHDR_PREPARED | WHDR_INQUEUE), 0u);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    EXPECT_EQ(rec.count(WOM_CLOSE), 1u);
}

TEST_F(WaveOut, BadArgumentsAreRefused) {
    struct FormatCase {
        const char* name;
        WAVEFORMATEX format;
    };
    WAVEFORMATEX adpcm = kCd, misaligned = kCd;
    adpcm.wFormatTag = 2;
    // Two channels of 16 bits need a block of 4 bytes, so the layer has to check the derived field
    // as well.
    misaligned.nBlockAlign = 2;
    const FormatCase formats[] = {
        {"not PCM", adpcm},           {"24 bits", pcm(2, 44100, 24)}, {"3 channels", pcm(3, 44100, 16)},
        {"rate 0", pcm(2, 0, 16)},    {"block align", misaligned},
    };
    HWAVEOUT h = nullptr;
    for (const FormatCase& c : formats) {
        // Each format is tried as a real open and as a query. The query passes no place for a
        // handle, which is allowed there, so the answer must name the format and not the
        // parameter.
        EXPECT_EQ(waveOutOpen(&h, 0, &c.format, 0, 0, CALLBACK_NULL), WAVERR_BADFORMAT) << c.name;
        EXPECT_EQ(waveOutOpen(nullptr, 0, &c.format, 0, 0, WAVE_FORMAT_QUERY), WAVERR_BADFORMAT) << c.name;
    }
    EXPECT_EQ(waveOutOpen(nullptr, WAVE_MAPPER, &kCd, 0, 0, WAVE_FORMAT_QUERY), MMSYSERR_NOERROR);
    // There is a single device, number 0, also reached through WAVE_MAPPER, so 1 is already out of
    // range.
    EXPECT_EQ(waveOutOpen(&h, 1, &kCd, 0, 0, CALLBACK_NULL), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutOpen(&h, 0, nullptr, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutOpen(nullptr, 0, &kCd, 0, 0, CALLBACK_NULL), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutOpen(&h, 0, &kCd, 1, 0, CALLBACK_WINDOW), MMSYSERR_NOTSUPPORTED);

    EXPECT_EQ(waveOutGetNumDevs(), 1u);
    WAVEOUTCAPS caps{};
    ASSERT_EQ(waveOutGetDevCaps(0, &caps, sizeof caps), MMSYSERR_NOERROR);
    EXPECT_EQ(caps.dwSupport & (WAVECAPS_VOLUME | WAVECAPS_LRVOLUME), WAVECAPS_VOLUME | WAVECAPS_LRVOLUME);
    EXPECT_EQ(caps.dwSupport & WAVECAPS_PLAYBACKRATE, 0u) << "no playback-rate control";
    EXPECT_EQ(caps.wChannels, 2);
    EXPECT_EQ(waveOutGetDevCaps(3, &caps, sizeof caps), MMSYSERR_BADDEVICEID);
    EXPECT_EQ(waveOutGetDevCaps(0, nullptr, sizeof caps), MMSYSERR_INVALPARAM);

    ASSERT_EQ(waveOutOpen(&h, 0, &kCd, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    DWORD rate = 0;
    EXPECT_EQ(waveOutGetPlaybackRate(h, &rate), MMSYSERR_NOTSUPPORTED);
    EXPECT_EQ(waveOutSetPlaybackRate(h, 0x20000), MMSYSERR_NOTSUPPORTED);
    WAVEHDR hdr{};
    EXPECT_EQ(waveOutPrepareHeader(h, nullptr, sizeof hdr), MMSYSERR_INVALPARAM);
    // One byte less than the structure, so the size argument is really checked.
    EXPECT_EQ(waveOutPrepareHeader(h, &hdr, sizeof hdr - 1), MMSYSERR_INVALPARAM);
    hdr.dwBufferLength = 4;
    EXPECT_EQ(waveOutPrepareHeader(h, &hdr, sizeof hdr), MMSYSERR_INVALPARAM) << "length without data";
    MMTIME t{};
    EXPECT_EQ(waveOutGetPosition(h, nullptr, sizeof t), MMSYSERR_INVALPARAM);
    EXPECT_EQ(waveOutGetVolume(h, nullptr), MMSYSERR_INVALPARAM);
    ASSERT_EQ(waveOutClose(h), MMSYSERR_NOERROR);

    // A closed handle is refused by every call, and never confused with a new one.
    HWAVEOUT again = nullptr;
    // Opened before the old handle is tried: if handle values were reused, the calls on h below
    // would reach this new voice instead of being refused.
    ASSERT_EQ(waveOutOpen(&again, 0, &kCd, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_NE(again, h);
    DWORD v = 0;
    EXPECT_EQ(waveOutClose(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutWrite(h, &hdr, sizeof hdr), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutReset(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutPause(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutRestart(h), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutGetPosition(h, &t, sizeof t), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutGetVolume(h, &v), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutSetVolume(h, 0), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutGetPlaybackRate(h, &rate), MMSYSERR_INVALHANDLE);
    EXPECT_EQ(waveOutClose(again), MMSYSERR_NOERROR);
}

// ---- many voices, device, shutdown ---------------------------------------------------------------

TEST_F(WaveOut, SixteenVoicesPlayTogether) {
    constexpr int kVoices = 16;
    // Deques, because the layer holds the addresses of the headers and the Recorders, and because
    // a Recorder with its mutex cannot be moved as a growing vector would need.
    std::deque<Buffer> buffers;
    std::deque<Recorder> recs;
    std::vector<HWAVEOUT> handles;
    for (int i = 0; i < kVoices; ++i) {
        // The voices have the levels 100, 200 and so on up to 1600. Their sum is 13600, which
        // stays inside 16 bits, so the peak is exact and a voice that is missing would lower it.
        buffers.emplace_back(constantFrames(8820, int16_t(100 * (i + 1)), int16_t(-100 * (i + 1))));
        handles.push_back(open(pcm(2, 44100, 16), recs.emplace_back()));
        // Paused until all sixteen are queued. Otherwise the first voices could finish their 200
        // ms before the last ones start.
        waveOutPause(handles.back());
        play(handles.back(), buffers.back());
    }
    for (HWAVEOUT h : handles) waveOutRestart(h);
    for (int i = 0; i < kVoices; ++i) {
        ASSERT_TRUE(recs[i].waitFor(WOM_DONE, 1)) << "voice " << i;
        EXPECT_EQ(position(handles[i], TIME_SAMPLES), 8820u);
        waveOutUnprepareHeader(handles[i], &buffers[i].header, sizeof(WAVEHDR));
        EXPECT_EQ(waveOutClose(handles[i]), MMSYSERR_NOERROR);
        EXPECT_EQ(recs[i].count(WOM_DONE), 1u);
    }
    std::vector<int16_t> got = capture();
    int peak = 0, trough = 0;
    for (size_t i = 0; i + 1 < got.size(); i += 2) {
        // The type is given explicitly because std::max cannot deduce it from an int and an
        // int16_t.
        peak = std::max<int>(peak, got[i]);
        trough = std::min<int>(trough, got[i + 1]);
    }
    EXPECT_EQ(peak, 100 * kVoices * (kVoices + 1) / 2) << "all sixteen sound at once";
    EXPECT_EQ(trough, -peak);
}

// Shutdown returns every buffer and closes every handle; the next open starts afresh.
TEST_F(WaveOut, ShutdownClosesOpenHandles) {
    Recorder rec;
    Buffer b(constantFrames(441, 300, 300), kLoopBoth, kEndless);
    HWAVEOUT h = open(kCd, rec);
    play(h, b);
    EXPECT_FALSE(WinceAudioConfigure(true, nullptr)) << "not while the mixer runs";
    // Waits until some of the loop has been played before the capture is taken.
    for (int i = 0; i < 2500 && position(h, TIME_SAMPLES) == 0; ++i) std::this_thread::sleep_for(2ms);
    // capture() shuts the mixer down with the handle still open and its loop still queued, and
    // that is the situation under test.
    std::vector<int16_t> got = capture();
    EXPECT_GT(got.size(), 0u);
    EXPECT_EQ(rec.count(WOM_DONE), 1u);
    EXPECT_EQ(rec.count(WOM_CLOSE), 1u);
    EXPECT_EQ(flagsOf(b.header) & (WHDR_DONE | WHDR_INQUEUE), WHDR_DONE);
    EXPECT_EQ(waveOutReset(h), MMSYSERR_INVALHANDLE);

    ASSERT_TRUE(WinceAudioConfigure(true, nullptr));
    Recorder again;
    HWAVEOUT h2 = open(kCd, again);
    // The header was prepared on a handle that is now closed, and it is accepted here without a
    // new prepare.
    EXPECT_EQ(waveOutWrite(h2, &b.header, sizeof(WAVEHDR)), MMSYSERR_NOERROR);
    // Returns the endless buffer, without which the close would be refused as still playing.
    EXPECT_EQ(waveOutReset(h2), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(h2), MMSYSERR_NOERROR);
    EXPECT_EQ(again.count(WOM_DONE), 1u);
}

// A capture file that cannot be made fails the open cleanly.
TEST_F(WaveOut, UnwritableCaptureFailsTheOpen) {
    ASSERT_TRUE(WinceAudioShutdown());
    // The path is accepted here; the file is made only when a voice is opened, so that is where
    // the failure shows.
    ASSERT_TRUE(WinceAudioConfigure(true, "/nonexistent-folder/capture.wav"));
    HWAVEOUT h = nullptr;
    EXPECT_EQ(waveOutOpen(&h, 0, &kCd, 0, 0, CALLBACK_NULL), MMSYSERR_ERROR);
    EXPECT_EQ(h, nullptr);
    // This also shows that the failed open left no mixer running, since the configuration would
    // then be refused.
    ASSERT_TRUE(WinceAudioConfigure(true, nullptr));
    EXPECT_EQ(waveOutOpen(&h, 0, &kCd, 0, 0, CALLBACK_NULL), MMSYSERR_NOERROR);
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
}

// Without headless mode the mix goes to SDL's audio device (here SDL's
// dummy driver, which pulls in real time, or the null sink when SDL has none).
TEST_F(WaveOut, DevicePullsTheMixInRealTime) {
    // Must be set before the open below, which is when the device is started.
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    ASSERT_TRUE(WinceAudioShutdown());
    ASSERT_TRUE(WinceAudioConfigure(false, nullptr));
    Recorder rec;
    Buffer b(constantFrames(4410, 1000, 1000));
    HWAVEOUT h = open(kCd, rec);
    const auto start = std::chrono::steady_clock::now();
    play(h, b);
    ASSERT_TRUE(rec.waitFor(WOM_DONE, 1));
    // A mixer that ran ahead freely would finish 100 ms of sound almost at once. The bound of 80
    // ms leaves some room in the timing.
    EXPECT_GE(std::chrono::steady_clock::now() - start, 80ms) << "100 ms of sound takes its time";
    EXPECT_EQ(position(h, TIME_SAMPLES), 4410u);
    waveOutUnprepareHeader(h, &b.header, sizeof(WAVEHDR));
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    EXPECT_TRUE(WinceAudioShutdown());
}

// A device that cannot be opened is one line on standard error, whatever
// the audio library under SDL prints on the way, and the mix goes on to the
// null sink. (ALSA's default device named by AUDIODEV does not exist.)
TEST_F(WaveOut, AMissingDeviceIsOneLine) {
    // The variable set for the test, put back as it was afterwards.
    struct Variable {
        const char* name;
        // Empty when the variable was not set at all, in which case the destructor removes it
        // rather than setting it to an empty text.
        std::optional<std::string> was;
        // The old value is copied before setenv is called, because the pointer from getenv need
        // not stay valid after the change.
        Variable(const char* n, const char* value) : name(n) {
            if (const char* v = std::getenv(n)) was = v;
            setenv(n, value, 1);
        }
        ~Variable() {
            if (was) setenv(name, was->c_str(), 1);
            else unsetenv(name);
        }
    };
    const Variable driver("SDL_AUDIODRIVER", "alsa"), device("AUDIODEV", "tv_no_such_device");
    ASSERT_TRUE(WinceAudioShutdown());
    ASSERT_TRUE(WinceAudioConfigure(false, nullptr));

    // An array and not a pointer to a literal, because mkstemp writes the final name over the X
    // characters.
    char path[] = "/tmp/tv-stderr-XXXXXX";
    const int capture = ::mkstemp(path);
    ASSERT_GE(capture, 0);
    // Empties the stream's buffer while descriptor 2 still leads to the old place, so that earlier
    // text does not end up in the capture.
    std::fflush(stderr);
    // The exchange is made on the descriptor itself, so that text from a library that writes to
    // standard error by its own means is caught too. The copy is needed to put it back.
    const int saved2 = ::dup(2);
    ::dup2(capture, 2);
    Recorder rec;
    Buffer b(constantFrames(441, 1000, 1000));
    HWAVEOUT h = open(kCd, rec);
    // Flushed while still redirected; text left in the buffer would otherwise go to the real
    // standard error and be missing from the count.
    std::fflush(stderr);
    ::dup2(saved2, 2);
    ::close(saved2);
    ::close(capture);
    std::ifstream in(path);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ::unlink(path);

    ASSERT_EQ(lines.size(), 1u) << "first: " << (lines.empty() ? "" : lines.front());
    // rfind with start position 0 can match only at the beginning, so this is a test for a prefix.
    EXPECT_EQ(lines[0].rfind("No sound device (", 0), 0u) << lines[0];
    play(h, b);
    EXPECT_TRUE(rec.waitFor(WOM_DONE, 1)) << "the null sink plays it";
    waveOutUnprepareHeader(h, &b.header, sizeof(WAVEHDR));
    EXPECT_EQ(waveOutClose(h), MMSYSERR_NOERROR);
    EXPECT_TRUE(WinceAudioShutdown());
}

}  // namespace
