// The sound builder: scores, their synthesis, the WAVE writer, the sound pack
// with its content-type resource, and the demo sounds.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <set>
#include <string>
#include <vector>

#include "tests/support/DataFiles.h"
#include "tests/tools/DeviceFormats.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/DeviceRootBuilder.h"
#include "tools/databuild/SoundPack.h"
#include "tools/databuild/SoundScore.h"
#include "tools/databuild/SoundSynth.h"
#include "tools/databuild/SourceText.h"
#include "tools/databuild/WaveWriter.h"

using namespace databuild;
namespace fs = std::filesystem;
using namespace data_files;

namespace {

// Reads four bytes, lowest first. The casts come before the shifts: a byte would otherwise be
// widened to a signed int, and one of 0x80 or more shifted by 24 would not fit. There is no bounds
// check, so callers make sure of the size first.
uint32_t u32At(const std::vector<uint8_t>& b, size_t pos) {
    return uint32_t(b[pos]) | uint32_t(b[pos + 1]) << 8 | uint32_t(b[pos + 2]) << 16 | uint32_t(b[pos + 3]) << 24;
}
// Here the int the bytes widen to is large enough, as the value is at most 65535. Samples are cast
// to `int16_t` by the caller to get their sign back.
uint16_t u16At(const std::vector<uint8_t>& b, size_t pos) { return uint16_t(b[pos] | b[pos + 1] << 8); }
// Takes the four-letter marks of RIFF and Ogg data as text, so that a mismatch prints readably.
std::string idAt(const std::vector<uint8_t>& b, size_t pos) { return std::string(b.begin() + long(pos), b.begin() + long(pos) + 4); }

// Parses and synthesizes in one go, so a refusal from either step reaches the caller.
SoundPcm synthesizeText(const std::string& text) { return synthesize(parseScore(text, "s.score")); }

// Returns an empty string when the score is accepted. No expected text is empty, so such a case
// fails in the search below.
std::string scoreError(const std::string& text) {
    try {
        synthesizeText(text);
    } catch (const DataBuildError& e) {
        return e.what();
    }
    return "";
}

// The largest sample step inside the sound (mono).
int maxStep(const std::vector<int16_t>& s) {
    // The samples widen to int before the subtraction, so even the step from -32768 to 32767,
    // which is 65535, fits. Fewer than two samples give 0.
    int step = 0;
    for (size_t i = 1; i < s.size(); ++i) step = std::max(step, std::abs(s[i] - s[i - 1]));
    return step;
}

TEST(SoundScore, RefusalsNameTheFileAndLine) {
    const std::string head = "tempo 120\ninstrument a sine\nvoice a\n";
    struct Case {
        std::string score;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"tempo 120\ninstrument a sine\nvoice b\n  A4:1", "s.score:3: unknown instrument \"b\""},
        {"tempo 120\ninstrument a triangle", "s.score:2: unknown wave \"triangle\""},
        {"tempo 120\ninstrument a sine\ninstrument a noise", "s.score:3: instrument \"a\" is defined twice (first at line 2)"},
        {"tempo 120\ninstrument a sine sustain 120", "s.score:2: sustain needs 0 to 100 %"},
        {"tempo 120\ninstrument a sine pitch 3", "s.score:2: unknown setting \"pitch\""},
        {"tempo 120\ninstrument a sine attack", "s.score:2: attack needs 0 to 10000 ms"},
        {"tempo 120\ninstrument a sine\nvoice a pan 150", "s.score:3: a voice takes only \"pan <-100 to 100>\""},
        {head + "  A4:1 C9:1", "s.score:4: note C9 is out of range (C0 to B8)"},
        {head + "  Cb0:1", "s.score:4: note Cb0 is out of range"},
        {head + "  H4:1", "s.score:4: \"H4\" is not a pitch"},
        {head + "  A4:1 B4", "s.score:4: \"B4\" is not a note"},
        {head + "  A4:0", "s.score:4: length \"0\" is not a positive number of beats"},
        {head + "  A4:1/7", "s.score:4: length \"1/7\" is not a positive number of beats"},
        {"tempo 120\n  A4:1", "s.score:2: notes before the first voice line"},
        {"tempo 5", "s.score:1: tempo needs beats per minute, 10 to 1000"},
        {"tempo 120\ntempo 90", "s.score:2: tempo is given twice (first at line 1)"},
        {"tempo 120\nloop\nloop", "s.score:3: loop is given twice"},
        {"tempo 120\nfade 3", "s.score:2: unknown statement \"fade\""},
        {"instrument a sine\nvoice a\n  A4:1", "s.score: no tempo line"},
        {head + "  r:4", "s.score: the tune has no notes"},
        {"tempo 60\nloop\ninstrument a sine\nvoice a\n  A4:4 A4:4\n  A4:4", "s.score:6: the tune reaches 12.00 s, longer than the 10 s"},
        {"tempo 60\ninstrument a sine release 2000\nvoice a\n  A4:9", "s.score:4: this note's release ends at 11.00 s"},
        {"tempo 120\ninstrument a square volume 60\nvoice a\n  A4:1\nvoice a\n  A4:1", "s.score: the voices add up to 120 % of full scale"},
    };
    for (const Case& c : cases) {
        const std::string message = scoreError(c.score);
        EXPECT_NE(message.find(c.expected), std::string::npos) << c.score << "\ngave \"" << message << "\"";
    }
}

// Two stages are tested: faults in the list itself, found by parsing alone, and faults in the
// scores it names, which need the files.
TEST(SoundList, RefusalsNameTheFileAndLine) {
    struct Case {
        std::string list;
        std::string expected;
    };
    const std::vector<Case> cases = {
        {"0 wave a.score\n0 ogg b.score", "l.txt:2: sound 0 is listed twice (first at line 1)"},
        {"38 wave a.score", "l.txt:1: sound 38 is not one of the game's 38 (0 to 37)"},
        {"-1 wave a.score", "l.txt:1: sound -1 is not one of the game's 38"},
        {"# comment\n1 mp3 a.score", "l.txt:2: unknown format \"mp3\" (wave or ogg)"},
        {"1 wave", "l.txt:1: expected <id> <format> <score>"},
        {"x wave a.score", "l.txt:1: \"x\" is not a sound id"},
    };
    for (const Case& c : cases) {
        try {
            parseSoundList(c.list, "l.txt");
            // Reached only when nothing was thrown; without it an accepted list would pass
            // unnoticed.
            ADD_FAILURE() << c.list << " was taken";
        } catch (const DataBuildError& e) {
            EXPECT_NE(std::string(e.what()).find(c.expected), std::string::npos) << c.list << "\ngave \"" << e.what() << "\"";
        }
    }

    // A fault in a score names the list's line and the score's.
    devicefmt::TempDir dir;
    writeText(dir.path() / "good.score", "tempo 120\ninstrument a sine\nvoice a\n  A4:1\n");
    // The list names this file on its second line and the fault is on the score's third, so mixing
    // up the two numbers would show.
    writeText(dir.path() / "bad.score", "tempo 120\ninstrument a sine\nvoice b\n");
    const struct {
        std::string list;
        std::string expected;
    } faults[] = {
        {"0 wave good.score\n5 ogg bad.score", "l.txt:2: " + (dir.path() / "bad.score").string() + ":3: unknown instrument \"b\""},
        {"3 wave none.score", "l.txt:1: " + (dir.path() / "none.score").string() + ": no such file"},
        {"3 wave ../good.score", "l.txt:1: file path \"../good.score\" must not hold"},
    };
    for (const auto& f : faults) {
        try {
            // Score paths in the list are taken relative to the folder given here.
            buildSoundPack(parseSoundList(f.list, "l.txt"), dir.path());
            ADD_FAILURE() << f.list << " was built";
        } catch (const DataBuildError& e) {
            EXPECT_NE(std::string(e.what()).find(f.expected), std::string::npos) << e.what();
        }
    }
}

// Checks the 44 bytes of header field by field against the two formats, then the samples behind
// them.
TEST(WaveWriter, CanonicalHeaderDescribesThePcm) {
    // The mono case holds both ends of the sample range. The stereo one has different values for
    // channels and rate, so a fixed number in the header would show.
    struct Case {
        int channels;
        uint32_t rate;
        std::vector<int16_t> samples;
    } cases[] = {
        {1, 44100, {0, 1, -1, 32767, -32768}},
        {2, 22050, {100, -100, 0x1234, -2}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.channels) + " channels");
        const std::vector<uint8_t> w = writeWave(c.samples, c.channels, c.rate);
        // Two bytes a sample, over both channels: 5 mono samples give 10, 4 stereo samples give 8.
        const uint32_t dataBytes = uint32_t(c.samples.size() * 2);
        ASSERT_EQ(w.size(), 44 + dataBytes);
        EXPECT_EQ(idAt(w, 0), "RIFF");
        // The RIFF size leaves out its own first 8 bytes, so it is 44 - 8 = 36 plus the data: 46
        // for the mono case.
        EXPECT_EQ(u32At(w, 4), 36 + dataBytes);
        EXPECT_EQ(idAt(w, 8), "WAVE");
        EXPECT_EQ(idAt(w, 12), "fmt ");
        EXPECT_EQ(u32At(w, 16), 16u);
        EXPECT_EQ(u16At(w, 20), 1) << "PCM";
        EXPECT_EQ(u16At(w, 22), c.channels);
        EXPECT_EQ(u32At(w, 24), c.rate);
        // Bytes a second: 22050 * 2 channels * 2 bytes = 88200 for the stereo case. The next field
        // is the size of one frame, 4 bytes there.
        EXPECT_EQ(u32At(w, 28), c.rate * uint32_t(c.channels) * 2);
        EXPECT_EQ(u16At(w, 32), c.channels * 2);
        EXPECT_EQ(u16At(w, 34), 16);
        EXPECT_EQ(idAt(w, 36), "data");
        EXPECT_EQ(u32At(w, 40), dataBytes);
        for (size_t i = 0; i < c.samples.size(); ++i) EXPECT_EQ(int16_t(u16At(w, 44 + 2 * i)), c.samples[i]);
    }
    // Three channels are refused even though the samples would fill one whole frame; on the next
    // line three samples do not make whole stereo frames.
    EXPECT_THROW(writeWave({1, 2, 3}, 3, 44100), DataBuildError);
    EXPECT_THROW(writeWave({1, 2, 3}, 2, 44100), DataBuildError);
}

TEST(SoundSynth, NotesSoundAtTheirTimeAndPitch) {
    // With no attack, decay or release and full sustain, the note has the same level from its
    // first frame to its last, so counts and peaks can be worked out exactly.
    const std::string plain = "instrument t sine attack 0 decay 0 sustain 100 release 0 volume 50\n";
    // At tempo 120 a beat is half a second, or 22050 frames: the rest fills the first half and A4
    // the second.
    const SoundPcm pcm = synthesizeText("tempo 120\n" + plain + "voice t\n  r:1 A4:1\n");
    ASSERT_EQ(pcm.frames(), 44100u);
    const auto middle = pcm.samples.begin() + 22050;
    EXPECT_TRUE(std::all_of(pcm.samples.begin(), middle, [](int16_t s) { return s == 0; })) << "the rest is silent";
    // A sine changes sign twice a period. 440 Hz for half a second is 220 periods, so about 440
    // changes, halved below. The loop starts one past `middle` so that each pair lies within the
    // note.
    int crossings = 0;
    for (auto it = middle + 1; it != pcm.samples.end(); ++it) crossings += (*(it - 1) < 0) != (*it < 0);
    EXPECT_NEAR(crossings / 2, 220, 1) << "A4 sounds at 440 Hz for half a second";
    // Half of 32768 is 16384; the tolerance is for samples that miss the exact crest.
    EXPECT_NEAR(*std::max_element(middle, pcm.samples.end()), 16384, 2) << "volume 50 is half of full scale";

    // Lengths: a loop lasts its notes; otherwise the last release is heard out.
    struct Case {
        std::string score;
        size_t frames;
    } lengths[] = {
        {"tempo 120\nloop\n" + plain + "voice t\n  A4:1 r:1\n", 44100},
        {"tempo 90\n" + plain + "voice t\n  A4:3/2\n", 44100},
        {"tempo 120\ninstrument t sine release 100\nvoice t\n  A4:1\n", 22050 + 4410},
        {"tempo 120\ninstrument t sine release 100\nvoice t\n  A4:1 r:2\n", 66150},
        {"tempo 240\n" + plain + "voice t\n  A4:1\nvoice t\n  r:1 C5:3\n", 44100},
    };
    // Examples: at tempo 90 a note of 3/2 beats lasts 1.5 * 60 / 90 = 1 s, or 44100 frames. A
    // release of 100 ms adds 4410 frames after the note, but a rest that runs longer than the
    // release sets the length: 3 beats are 66150. With several voices the longest one counts: 1 +
    // 3 beats at tempo 240 are 1 s.
    for (const auto& c : lengths) EXPECT_EQ(synthesizeText(c.score).frames(), c.frames) << c.score;

    // Stereo: a voice panned left is silent on the right.
    const SoundPcm stereo = synthesizeText("tempo 120\nstereo\n" + plain + "voice t pan -100\n  A4:1\n");
    ASSERT_EQ(stereo.channels, 2);
    // Left and right samples alternate, two for each frame. The loop below steps by two and reads
    // `i + 1`, so it relies on this size.
    ASSERT_EQ(stereo.samples.size(), 2 * 22050u);
    int left = 0, right = 0;
    for (size_t i = 0; i < stereo.samples.size(); i += 2) {
        left = std::max(left, std::abs(int(stereo.samples[i])));
        right = std::max(right, std::abs(int(stereo.samples[i + 1])));
    }
    // Full left keeps the level of the mono note, near 16384, and the right side is exactly
    // silent.
    EXPECT_GT(left, 16000);
    EXPECT_EQ(right, 0);
}

TEST(SoundSynth, ALoopingTuneCarriesItsReleaseOverTheLoopPoint) {
    // The note is held up to the end (mid-period) and released after it.
    const std::string notes = "instrument t sine attack 5 release 200 volume 40\nvoice t\n  r:1 C4:1\n";
    // The same notes with and without `loop`. The unlooped one serves as the reference, since its
    // release runs on after the last beat.
    const SoundPcm loop = synthesizeText("tempo 120\nloop\n" + notes);
    const SoundPcm once = synthesizeText("tempo 120\n" + notes);
    ASSERT_EQ(loop.frames(), 44100u);
    // The release of 200 ms is 8820 frames, after the two beats of 44100.
    ASSERT_EQ(once.frames(), 44100u + 8820u);
    // The tail can be compared sample for sample because the tune opens with a rest of 22050
    // frames, longer than the release, so nothing else sounds where it wraps round.
    EXPECT_EQ(std::vector<int16_t>(loop.samples.begin(), loop.samples.begin() + 8820),
              std::vector<int16_t>(once.samples.begin() + 44100, once.samples.end()))
        << "the release sounds at the start of the loop";
    // The jump from the last sample back to the first may not be larger than the steps found
    // within the sound.
    EXPECT_LE(std::abs(loop.samples.front() - loop.samples.back()), maxStep(loop.samples)) << "no click at the loop point";
    // Rules out a silent end, with which the check above would prove little.
    EXPECT_NE(loop.samples.back(), 0);
}

TEST(SoundPack, TypeBytesIndexTheContentTypesInFirstUseOrder) {
    devicefmt::TempDir dir;
    const fs::path data = dir.path();
    writeText(data / "sounds" / "a.score", "tempo 240\ninstrument a sine\nvoice a\n  E5:1\n");
    // The list is out of order to tell the two possible orders apart: by line WAVE would come
    // first, by id Ogg does.
    writeText(data / kSoundList, "5 wave sounds/a.score\n3 ogg sounds/a.score   # listed out of order\n7 wave sounds/a.score\n");

    const std::vector<uint8_t> types = generators().at("soundtypes")(data);
    // A count of 2, then each type with its length in front: "audio/ogg" has 9 characters and
    // "audio/x-wav" has 11, or 0x0b. The pieces are joined with + because a hex escape would
    // swallow the following "a" as another digit.
    const std::string expectedTypes = std::string("\x02\x09") + "audio/ogg" + "\x0b" + "audio/x-wav";
    EXPECT_EQ(std::string(types.begin(), types.end()), expectedTypes) << "sound 3 uses Ogg first";

    const std::vector<uint8_t> pack = generators().at("sounds")(data);
    ASSERT_GE(pack.size(), 6u);
    EXPECT_EQ(u16At(pack, 0), kSoundCount);
    EXPECT_EQ(u16At(pack, 2), 1) << "one part";
    // The table of 32-bit offsets starts at byte 6. They count from the start of the pack, so they
    // index it directly.
    const size_t table = 6;
    for (int id = 0; id < kSoundCount; ++id) {
        SCOPED_TRACE("sound " + std::to_string(id));
        const uint32_t start = u32At(pack, table + 4 * size_t(id));
        // The end of a sound is the start of the next, so the table has one offset more than there
        // are sounds, and the last id can be read the same way.
        const uint32_t end = u32At(pack, table + 4 * size_t(id) + 4);
        // Ids missing from the list still have their offsets, with nothing between them.
        if (id != 3 && id != 5 && id != 7) {
            EXPECT_EQ(start, end) << "empty";
            continue;
        }
        // One type byte and a four-letter mark make 5, and there has to be sound data after them.
        ASSERT_GT(end, start + 5);
        EXPECT_EQ(pack[start], id == 3 ? 0 : 1) << "the type byte indexes the content types";
        EXPECT_EQ(idAt(pack, start + 1), id == 3 ? "OggS" : "RIFF");
    }
}

TEST(DemoSounds, EveryLoadedSoundIsThereWithinItsLimits) {
    const SoundList list = readSoundList(kProjectData);
    // The pointers lead into `list.sounds`, so `list` must stay alive and unchanged while they are
    // used. Ids that are not listed stay null.
    std::vector<const ListedSound*> byId(kSoundCount, nullptr);
    for (const ListedSound& s : list.sounds) byId[size_t(s.id)] = &s;
    // The ids expected to loop; the other loaded sounds have to be short and play once.
    const std::set<int> music = {0, 1, 2, 10, 12, 13, 14, 19};
    // Every sound a loading step loads.
    const int loaded[] = {0, 1, 2, 3, 4, 5, 8, 10, 11, 12, 13, 14, 15, 17, 18, 19, 20, 22, 23, 24,
                          25, 26, 27, 28, 29, 30, 32, 33, 34, 35, 36, 37};
    std::set<int> notes;
    for (int id : loaded) {
        SCOPED_TRACE("sound " + std::to_string(id));
        // Stops the whole test at a missing sound, because the pointer is used on the next line.
        ASSERT_NE(byId[size_t(id)], nullptr);
        const fs::path path = dataFilePath(kProjectData, byId[size_t(id)]->score);
        const std::vector<uint8_t> text = readSourceFile(path);
        const Score score = parseScore(std::string(text.begin(), text.end()), path.string());
        const SoundPcm pcm = synthesize(score);
        // Counts frames, not samples, so a stereo sound is not taken for twice its length.
        const double seconds = double(pcm.frames()) / kSoundRate;
        if (music.count(id) != 0) {
            EXPECT_TRUE(pcm.loop);
            EXPECT_LE(seconds, 6.0);
        } else {
            EXPECT_FALSE(pcm.loop);
            EXPECT_LT(seconds, 1.0);
        }
        // Collects the first note of each of the sounds 23 to 26. Equal keys fall together in the
        // set, so its size is 4 only when all of them differ. `at` throws if a score has no voice
        // or note there.
        if (id >= 23 && id <= 26) notes.insert(score.voices.at(0).notes.at(0).key);
    }
    EXPECT_EQ(notes.size(), 4u) << "the four sequence notes differ in pitch";
}

}  // namespace
