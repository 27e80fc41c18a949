// Sound scores (data/sounds/*.score): a tune the builder synthesises, as UTF-8
// text, one statement a line, "#" starting a comment.
//
//   tempo 150                   beats per minute (10 to 1000), required
//   loop                        the tune repeats: it lasts exactly its notes,
//                               and what sounds past its end (a release)
//                               wraps round to its start, so the end meets
//                               the start; without it the sound ends when the
//                               last release has faded
//   stereo                      two channels (else one)
//   instrument <name> <wave> [attack <ms>] [decay <ms>] [sustain <%>]
//                            [release <ms>] [volume <%>]
//                               wave: sine, square or noise; the envelope
//                               rises over attack (default 5 ms), falls over
//                               decay (0) to sustain (100 %) while the note is
//                               held, and fades over release (20 ms) after
//                               it; volume (50 %) is the peak, of full scale
//   voice <instrument> [pan <-100 to 100>]
//                               a voice: the note lines that follow are its
//                               notes, one after the other from the start
//     A4:1 C#5:1/2 Bb3:3/2 r:2 |
//                               <pitch>:<length>: the pitch a letter A to G,
//                               "#" or "b", an octave 0 to 8 (C0 to B8;
//                               A4 = 440 Hz), or "r" for a rest; the length
//                               in beats, n or n/d (a multiple of 1/960
//                               beat); "|" is a bar line for the reader
//
// A noise note's pitch sets how fast the noise changes (twice a period).
// Every fault is a DataBuildError naming the file and line.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace databuild {

enum class SoundWave { Sine, Square, Noise };

struct SoundInstrument {
    std::string name;
    SoundWave wave = SoundWave::Sine;
    int attackMs = 5;
    int decayMs = 0;
    int sustainPercent = 100;
    int releaseMs = 20;
    int volumePercent = 50;
};

constexpr int kTicksPerBeat = 960;

struct ScoreNote {
    int key = -1;  // MIDI key number (C0 = 12, A4 = 69); -1 for a rest
    int64_t ticks = 0;  // length in 1/960 beat
    int line = 0;
};

struct ScoreVoice {
    size_t instrument = 0;  // index into Score::instruments
    int pan = 0;            // -100 left to 100 right (stereo scores)
    int line = 0;
    std::vector<ScoreNote> notes;
};

struct Score {
    std::string file;  // for messages
    int tempo = 0;
    bool loop = false;
    int channels = 1;
    std::vector<SoundInstrument> instruments;
    std::vector<ScoreVoice> voices;
};

constexpr int kMinTempo = 10;
constexpr int kMaxTempo = 1000;
constexpr int kLowestKey = 12;    // C0
constexpr int kHighestKey = 119;  // B8

Score parseScore(std::string_view text, const std::string& file);

}  // namespace databuild
