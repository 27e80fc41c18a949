/*
 * Reads a tune's text into a Score of instruments and voices with their notes. parseScore goes
 * through the lines once and keeps state between them: an instrument has to be defined before a
 * voice names it, and note lines add to the latest voice. Small helpers turn pitches into key
 * numbers and lengths into ticks, and answer a bad word with a special value that parseScore
 * reports with file and line. A missing tempo or a tune of nothing but rests shows only at the
 * end, so those checks follow the loop.
 */
#include "tools/databuild/SoundScore.h"

#include <map>

#include "tools/databuild/SourceText.h"

namespace databuild {

namespace {

constexpr int kMaxEnvelopeMs = 10000;

// A decimal number from min to max.
bool parseRanged(std::string_view word, int min, int max, int& value) {
    // The value is written only when the word passes, so a failed call leaves the caller's
    // variable as it was. The range is tested in 64 bits before the narrowing to int.
    int64_t v = 0;
    bool hex = false;
    if (!parseInteger(word, v, hex) || hex || v < min || v > max) return false;
    value = int(v);
    return true;
}

// "A4", "C#5", "Bb3": a MIDI key number; -1 when the word is no pitch, -2
// when it is one outside C0 to B8.
int parsePitch(std::string_view word) {
    static const int kSemitone[] = {9, 11, 0, 2, 4, 5, 7};  // A B C D E F G
    if (word.empty() || word[0] < 'A' || word[0] > 'G') return -1;
    // Keys count semitones, and each octave starts at C: A4 is 9 + 12 * 5 = 69, Bb3 is 11 - 1 + 12
    // * 4 = 58.
    int key = kSemitone[word[0] - 'A'];
    size_t at = 1;
    // Note letters are upper case, so a lower-case b can only be a flat. The sign may cross the
    // octave: Cb4 is 0 - 1 + 60 = 59, the key of B3.
    if (at < word.size() && (word[at] == '#' || word[at] == 'b')) key += word[at++] == '#' ? 1 : -1;
    if (at >= word.size()) return -1;
    bool negative = false;
    // A minus sign and two digits are read so that C-1 or C10 comes back as -2, out of range, and
    // not as -1, no pitch.
    if (word[at] == '-') {
        negative = true;
        ++at;
    }
    if (at >= word.size() || word.size() - at > 2) return -1;
    int octave = 0;
    for (; at < word.size(); ++at) {
        if (word[at] < '0' || word[at] > '9') return -1;
        octave = octave * 10 + (word[at] - '0');
    }
    if (negative) octave = -octave;
    key += 12 * (octave + 1);
    return key < kLowestKey || key > kHighestKey ? -2 : key;
}

// "2", "1/2", "3/4" beats as ticks; 0 when the word is no positive length
// of whole ticks.
int64_t parseLength(std::string_view word) {
    const size_t slash = word.find('/');
    int64_t num = 0;
    int64_t den = 1;
    bool hex = false;
    // Without a slash, substr takes the whole word. The cap on num keeps the product with
    // kTicksPerBeat far inside 64 bits.
    if (!parseInteger(word.substr(0, slash), num, hex) || hex || num <= 0 || num > 1000000) return 0;
    if (slash != std::string_view::npos) {
        if (!parseInteger(word.substr(slash + 1), den, hex) || hex || den <= 0 || den > kTicksPerBeat) return 0;
    }
    // A length that falls between ticks is refused, not rounded: at 960 ticks a beat, 3/4 gives
    // 2880 / 4 = 720, while 1/7 leaves a remainder and returns 0.
    if (num * kTicksPerBeat % den != 0) return 0;
    return num * kTicksPerBeat / den;
}

bool isNoteWord(std::string_view word) {
    return word == "|" || word.find(':') != std::string_view::npos;
}

}  // namespace

Score parseScore(std::string_view text, const std::string& file) {
    Score score;
    score.file = file;
    std::map<std::string, int, std::less<>> instrumentLines;
    int tempoLine = 0;
    int loopLine = 0;
    int stereoLine = 0;
    for (const SourceLine& line : splitLines(text)) {
        const std::vector<std::string_view> words = splitWords(line.text);
        if (words.empty()) continue;
        const int n = line.number;
        const std::string_view head = words[0];
        // Takes the statement's own line variable by reference; 0 means not given yet, and the
        // stored line goes into the message for a repeat. tempoLine is read once more after the
        // loop.
        auto once = [&](int& seen, std::string_view what) {
            if (seen != 0) throwAt(file, n, std::string(what) + " is given twice (first at line " + std::to_string(seen) + ")");
            seen = n;
        };

        if (isNoteWord(head)) {
            if (score.voices.empty()) throwAt(file, n, "notes before the first voice line");
            for (std::string_view word : words) {
                if (word == "|") continue;
                const size_t colon = word.find(':');
                if (colon == std::string_view::npos) {
                    throwAt(file, n, "\"" + std::string(word) + "\" is not a note (<pitch>:<length>, r:<length> or |)");
                }
                ScoreNote note;
                note.line = n;
                const std::string_view pitch = word.substr(0, colon);
                // A rest keeps the key ScoreNote starts with; the closing check counts only keys
                // of 0 or more as sounding.
                if (pitch != "r") {
                    note.key = parsePitch(pitch);
                    if (note.key == -1) {
                        throwAt(file, n, "\"" + std::string(pitch) + "\" is not a pitch (A to G, # or b, octave 0 to 8) or r");
                    }
                    if (note.key == -2) throwAt(file, n, "note " + std::string(pitch) + " is out of range (C0 to B8)");
                }
                note.ticks = parseLength(word.substr(colon + 1));
                if (note.ticks == 0) {
                    throwAt(file, n, "length \"" + std::string(word.substr(colon + 1)) +
                                         "\" is not a positive number of beats (2, 1/2, 3/4; whole 1/960 beats)");
                }
                score.voices.back().notes.push_back(note);
            }
        } else if (head == "tempo") {
            once(tempoLine, "tempo");
            if (words.size() != 2 || !parseRanged(words[1], kMinTempo, kMaxTempo, score.tempo)) {
                throwAt(file, n, "tempo needs beats per minute, " + std::to_string(kMinTempo) + " to " + std::to_string(kMaxTempo));
            }
        } else if (head == "loop" || head == "stereo") {
            once(head == "loop" ? loopLine : stereoLine, head);
            if (words.size() != 1) throwAt(file, n, std::string(head) + " takes nothing after it");
            if (head == "loop") score.loop = true;
            else score.channels = 2;
        } else if (head == "instrument") {
            if (words.size() < 3) throwAt(file, n, "instrument needs a name and a wave (sine, square or noise)");
            SoundInstrument instrument;
            instrument.name = std::string(words[1]);
            if (const auto it = instrumentLines.find(instrument.name); it != instrumentLines.end()) {
                throwAt(file, n, "instrument \"" + instrument.name + "\" is defined twice (first at line " + std::to_string(it->second) + ")");
            }
            if (words[2] == "sine") instrument.wave = SoundWave::Sine;
            else if (words[2] == "square") instrument.wave = SoundWave::Square;
            else if (words[2] == "noise") instrument.wave = SoundWave::Noise;
            else throwAt(file, n, "unknown wave \"" + std::string(words[2]) + "\" (sine, square or noise)");
            // Settings come in pairs of name and value. The table points into the local
            // instrument, so an accepted value lands directly in its field; settings left out keep
            // their defaults, and one given twice keeps the last value.
            for (size_t i = 3; i < words.size(); i += 2) {
                struct Setting {
                    const char* name;
                    int* value;
                    int min, max;
                    const char* unit;
                } settings[] = {
                    {"attack", &instrument.attackMs, 0, kMaxEnvelopeMs, " ms"},
                    {"decay", &instrument.decayMs, 0, kMaxEnvelopeMs, " ms"},
                    {"sustain", &instrument.sustainPercent, 0, 100, " %"},
                    {"release", &instrument.releaseMs, 0, kMaxEnvelopeMs, " ms"},
                    {"volume", &instrument.volumePercent, 1, 100, " %"},
                };
                const Setting* setting = nullptr;
                for (const Setting& s : settings) {
                    if (words[i] == s.name) setting = &s;
                }
                if (setting == nullptr) {
                    throwAt(file, n, "unknown setting \"" + std::string(words[i]) + "\" (attack, decay, sustain, release, volume)");
                }
                // The first test catches a name at the end of the line, before words[i + 1] is
                // read.
                if (i + 1 >= words.size() || !parseRanged(words[i + 1], setting->min, setting->max, *setting->value)) {
                    throwAt(file, n, std::string(setting->name) + " needs " + std::to_string(setting->min) + " to " +
                                         std::to_string(setting->max) + setting->unit);
                }
            }
            // The name is recorded first, since the move below may empty it.
            instrumentLines.emplace(instrument.name, n);
            score.instruments.push_back(std::move(instrument));
        } else if (head == "voice") {
            if (words.size() < 2) throwAt(file, n, "voice needs an instrument");
            ScoreVoice voice;
            voice.line = n;
            // The instrument count stands for "not found". The voice keeps an index, which stays
            // valid when later instrument lines make the vector grow.
            size_t found = score.instruments.size();
            for (size_t k = 0; k < score.instruments.size(); ++k) {
                if (score.instruments[k].name == words[1]) found = k;
            }
            if (found == score.instruments.size()) {
                throwAt(file, n, "unknown instrument \"" + std::string(words[1]) + "\" (define it on an instrument line before)");
            }
            voice.instrument = found;
            if (words.size() > 2) {
                // The word count is tested before words[3] is read, so pan without a number ends
                // in the error too.
                if (words[2] != "pan" || words.size() != 4 || !parseRanged(words[3], -100, 100, voice.pan)) {
                    throwAt(file, n, "a voice takes only \"pan <-100 to 100>\" after its instrument");
                }
            }
            score.voices.push_back(std::move(voice));
        } else {
            throwAt(file, n, "unknown statement \"" + std::string(head) + "\" (tempo, loop, stereo, instrument, voice or notes)");
        }
    }
    if (tempoLine == 0) throw DataBuildError(file + ": no tempo line");
    // One note with a key in any voice is enough; a voice that is empty or holds only rests may
    // stand beside it.
    bool sounds = false;
    for (const ScoreVoice& voice : score.voices) {
        for (const ScoreNote& note : voice.notes) sounds = sounds || note.key >= 0;
    }
    if (!sounds) throw DataBuildError(file + ": the tune has no notes");
    return score;
}

}  // namespace databuild
