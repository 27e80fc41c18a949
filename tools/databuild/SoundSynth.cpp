/*
 * Turns a parsed score into interleaved 16-bit samples in two passes. synthesize first walks the
 * voices, converting note lengths in ticks to frame positions and collecting the sounding notes,
 * which fixes the length of the mix buffer. Then render adds each collected note into that shared
 * buffer of doubles, so voices overlap by plain addition. The peak is checked only on the finished
 * sum, before rounding to integers, because one voice alone does not tell how loud the mix will
 * be.
 */
#include "tools/databuild/SoundSynth.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <numbers>
#include <string>

#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/SourceText.h"

namespace databuild {

namespace {

std::string seconds(int64_t frames) {
    char text[32];
    std::snprintf(text, sizeof text, "%.2f s", double(frames) / kSoundRate);
    return text;
}

// Rounds down to whole frames: 5 ms is 220.5 frames and gives 220.
int64_t msToFrames(int ms) { return int64_t(ms) * kSoundRate / 1000; }

// Softens the square's jumps over one sample on either side (polyBLEP), so
// high notes do not fold back as audible aliases.
double blep(double t, double dt) {
    // t is the phase from 0 to 1 and dt the phase step of one frame. At t = 0 the result is -1,
    // which brings the square's +1 to 0, midway through its jump; more than one step from the wrap
    // it adds nothing.
    if (t < dt) {
        t /= dt;
        return t + t - t * t - 1.0;
    }
    if (t > 1.0 - dt) {
        t = (t - 1.0) / dt;
        return t * t + t + t + 1.0;
    }
    return 0.0;
}

// A sounding note with its place in frames. The pointers lead into the Score passed to synthesize,
// so they hold only while that score is unchanged.
struct Placed {
    const ScoreNote* note;
    const ScoreVoice* voice;
    int64_t start;
    int64_t gate;  // frames held
    uint32_t seed;
};

// Envelope level while the note is held, i frames after its start.
double heldLevel(const SoundInstrument& in, int64_t i) {
    const int64_t attack = msToFrames(in.attackMs);
    const int64_t decay = msToFrames(in.decayMs);
    const double sustain = in.sustainPercent / 100.0;
    // With a zero attack or decay its test cannot be true, so neither division sees a zero. With
    // an attack of 220 frames, frame 110 has level 0.5.
    if (i < attack) return double(i) / double(attack);
    if (i < attack + decay) return 1.0 - (1.0 - sustain) * double(i - attack) / double(decay);
    return sustain;
}

void render(const Placed& p, const SoundInstrument& in, int channels, bool loop, std::vector<double>& mix) {
    const int64_t length = int64_t(mix.size()) / channels;
    const int64_t release = msToFrames(in.releaseMs);
    const double frequency = 440.0 * std::pow(2.0, (p.note->key - 69) / 12.0);
    const double dt = frequency / kSoundRate;
    const double volume = in.volumePercent / 100.0;
    // The release fades from the level reached at the gate, not from the sustain level: a note let
    // go at frame 110 of a 220-frame attack fades from 0.5, without a jump.
    const double releaseFrom = heldLevel(in, p.gate);
    double gain[2] = {1.0, 1.0};
    if (channels == 2) {
        // Pan only lowers the side it moves away from: pan 50 gives 0.5 left and 1.0 right, and
        // the centre leaves both at full gain.
        gain[0] = p.voice->pan <= 0 ? 1.0 : (100 - p.voice->pan) / 100.0;
        gain[1] = p.voice->pan >= 0 ? 1.0 : (100 + p.voice->pan) / 100.0;
    }

    // A xorshift generator: a zero state would stay zero, so the seed must not be 0. The top 24
    // bits of the state are scaled to -1 up to just under 1.
    uint32_t random = p.seed;
    auto nextNoise = [&random] {
        random ^= random << 13;
        random ^= random >> 17;
        random ^= random << 5;
        return double(random >> 8) / double(1 << 23) - 1.0;
    };
    double noise = nextNoise();
    double phase = 0.0;
    double hold = 0.0;
    for (int64_t i = 0; i < p.gate + release; ++i) {
        const double level = i < p.gate ? heldLevel(in, i) : releaseFrom * (1.0 - double(i - p.gate) / double(release));
        double wave = 0.0;
        switch (in.wave) {
        case SoundWave::Sine:
            wave = std::sin(2.0 * std::numbers::pi * phase);
            break;
        case SoundWave::Square:
            wave = (phase < 0.5 ? 1.0 : -1.0) + blep(phase, dt) - blep(std::fmod(phase + 0.5, 1.0), dt);
            break;
        case SoundWave::Noise:
            wave = noise;
            // Each noise value is held for half a period: at A4, hold grows by about 0.02 a frame,
            // so a new value comes roughly every 50 frames.
            hold += 2.0 * dt;
            if (hold >= 1.0) {
                hold -= std::floor(hold);
                noise = nextNoise();
            }
            break;
        }
        phase += dt;
        if (phase >= 1.0) phase -= 1.0;
        int64_t at = p.start + i;
        // The remainder, rather than one subtraction, lets a release longer than the whole tune
        // wrap round several times.
        if (loop) at %= length;
        const double v = wave * level * volume;
        for (int c = 0; c < channels; ++c) mix[size_t(at * channels + c)] += v * gain[c];
    }
}

}  // namespace

SoundPcm synthesize(const Score& score) {
    const int64_t maxFrames = int64_t(kMaxSoundSeconds) * kSoundRate;
    const int64_t ticksPerMinute = int64_t(score.tempo) * kTicksPerBeat;
    // Ticks to the nearest frame; the added ticksPerMinute is the half that rounds. At tempo 150
    // one beat (960 ticks) is 17640 frames. Callers pass the ticks since the voice's start, so
    // rounding errors do not build up and each note starts exactly where the one before it ends.
    auto frameAt = [&](int64_t ticks) { return (2 * ticks * 60 * kSoundRate + ticksPerMinute) / (2 * ticksPerMinute); };
    auto tooLong = [&](int line, int64_t frames, const char* what) {
        throwAt(score.file, line, std::string(what) + seconds(frames) + ", longer than the " +
                                      std::to_string(kMaxSoundSeconds) + " s a sound may last");
    };

    std::vector<Placed> placed;
    int64_t tuneEnd = 0;
    int64_t soundEnd = 0;
    for (size_t v = 0; v < score.voices.size(); ++v) {
        const ScoreVoice& voice = score.voices[v];
        const SoundInstrument& in = score.instruments[voice.instrument];
        int64_t ticks = 0;
        for (size_t k = 0; k < voice.notes.size(); ++k) {
            const ScoreNote& note = voice.notes[k];
            const int64_t start = frameAt(ticks);
            ticks += note.ticks;
            const int64_t end = frameAt(ticks);
            if (end > maxFrames) tooLong(note.line, end, "the tune reaches ");
            tuneEnd = std::max(tuneEnd, end);
            // A rest has already moved the time and tuneEnd on, so a closing rest still counts
            // towards the tune's length.
            if (note.key < 0) continue;
            const int64_t gate = std::max<int64_t>(end - start, 1);
            // A looping tune needs no such check, since its releases wrap round and do not
            // lengthen it.
            if (!score.loop && start + gate + msToFrames(in.releaseMs) > maxFrames) {
                tooLong(note.line, start + gate + msToFrames(in.releaseMs), "this note's release ends at ");
            }
            soundEnd = std::max(soundEnd, start + gate + msToFrames(in.releaseMs));
            // The seed depends only on the voice and note positions, so the same score gives the
            // same noise on every build; the lowest bit is set to keep it from being 0.
            placed.push_back({&note, &voice, start, gate, uint32_t(v * 7919 + k * 104729) | 1u});
        }
    }

    SoundPcm pcm;
    pcm.channels = score.channels;
    pcm.loop = score.loop;
    const int64_t length = score.loop ? tuneEnd : std::max(tuneEnd, soundEnd);
    std::vector<double> mix(size_t(length * score.channels), 0.0);
    for (const Placed& p : placed) render(p, score.instruments[p.voice->instrument], score.channels, score.loop, mix);

    const auto loudest = std::max_element(mix.begin(), mix.end(), [](double a, double b) { return std::fabs(a) < std::fabs(b); });
    const double peak = std::fabs(*loudest);
    // This limit also keeps the conversion below in range: 0.9 of 32767 is about 29490, well
    // inside int16_t.
    if (peak > kMaxPeakPercent / 100.0) {
        throw DataBuildError(score.file + ": the voices add up to " + std::to_string(int(std::lround(peak * 100))) +
                             " % of full scale at " + seconds((loudest - mix.begin()) / score.channels) + " (at most " +
                             std::to_string(kMaxPeakPercent) + " %): lower their volumes");
    }
    pcm.samples.reserve(mix.size());
    for (double v : mix) pcm.samples.push_back(int16_t(std::lround(v * 32767.0)));
    return pcm;
}

}  // namespace databuild
