/*
 * Turns the sound list into the sound pack and the content-type table that goes with it. The list
 * is read into entries sorted by id, and the content types are gathered in that order; building
 * the pack then renders each listed score and stores the bytes under the sound's id. The type byte
 * of an entry is an index into the same list's contentTypes, so pack and table have to come from
 * one SoundList.
 */
#include "tools/databuild/SoundPack.h"

#include <algorithm>
#include <functional>
#include <future>

#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/SoundScore.h"
#include "tools/databuild/SoundSynth.h"
#include "tools/databuild/SourceText.h"
#include "tools/databuild/VorbisWriter.h"
#include "tools/databuild/WaveWriter.h"

namespace fs = std::filesystem;

namespace databuild {

const char* contentTypeOf(SoundFormat format) { return format == SoundFormat::Ogg ? "audio/ogg" : "audio/x-wav"; }

// Compares the text of the names. A list from parseSoundList holds the type of each of its sounds,
// so the search finds it.
int SoundList::typeOf(const ListedSound& sound) const {
    const auto it = std::find(contentTypes.begin(), contentTypes.end(), contentTypeOf(sound.format));
    return int(it - contentTypes.begin());
}

SoundList parseSoundList(std::string_view text, const std::string& file) {
    SoundList list;
    list.file = file;
    // The line each id was first listed on, 0 for an id not met yet; it both detects a repeat and
    // names the earlier line.
    std::vector<int> lineOf(kSoundCount, 0);
    for (const SourceLine& line : splitLines(text)) {
        const std::vector<std::string_view> words = splitWords(line.text);
        if (words.empty()) continue;
        if (words.size() != 3) throwAt(file, line.number, "expected <id> <format> <score>");
        int64_t id = 0;
        bool hex = false;
        if (!parseInteger(words[0], id, hex) || hex) throwAt(file, line.number, "\"" + std::string(words[0]) + "\" is not a sound id");
        // Tested on the 64-bit value, before it serves as an index or is narrowed to int.
        if (id < 0 || id >= kSoundCount) {
            throwAt(file, line.number, "sound " + std::to_string(id) + " is not one of the game's " +
                                           std::to_string(kSoundCount) + " (0 to " + std::to_string(kSoundCount - 1) + ")");
        }
        if (lineOf[size_t(id)] != 0) {
            throwAt(file, line.number, "sound " + std::to_string(id) + " is listed twice (first at line " +
                                           std::to_string(lineOf[size_t(id)]) + ")");
        }
        lineOf[size_t(id)] = line.number;
        ListedSound sound;
        sound.id = int(id);
        sound.line = line.number;
        if (words[1] == "wave") sound.format = SoundFormat::Wave;
        else if (words[1] == "ogg") sound.format = SoundFormat::Ogg;
        else throwAt(file, line.number, "unknown format \"" + std::string(words[1]) + "\" (wave or ogg)");
        sound.score = std::string(words[2]);
        list.sounds.push_back(std::move(sound));
    }
    // Has to come before the types are gathered, so that their indexes follow the ids and not the
    // line order: with id 0 as ogg and id 1 as wave, audio/ogg gets 0 and audio/x-wav gets 1.
    std::sort(list.sounds.begin(), list.sounds.end(), [](const ListedSound& a, const ListedSound& b) { return a.id < b.id; });
    for (const ListedSound& sound : list.sounds) {
        const std::string type = contentTypeOf(sound.format);
        if (std::find(list.contentTypes.begin(), list.contentTypes.end(), type) == list.contentTypes.end()) {
            list.contentTypes.push_back(type);
        }
    }
    return list;
}

SoundList readSoundList(const fs::path& dataDir) {
    const fs::path path = dataFilePath(dataDir, kSoundList);
    const std::vector<uint8_t> bytes = readSourceFile(path);
    return parseSoundList(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path.string());
}

PackPart buildSoundPack(const SoundList& list, const fs::path& dataDir) {
    // Each sound is made on a thread of its own; the first fault in id order
    // is reported (the futures of the others wait for their threads).
    auto make = [&dataDir](const ListedSound& sound) {
        const fs::path path = dataFilePath(dataDir, sound.score);
        const std::vector<uint8_t> text = readSourceFile(path);
        const Score score = parseScore(std::string_view(reinterpret_cast<const char*>(text.data()), text.size()), path.string());
        const SoundPcm pcm = synthesize(score);
        return sound.format == SoundFormat::Ogg ? writeOggVorbis(pcm.samples, pcm.channels, kSoundRate)
                                                : writeWave(pcm.samples, pcm.channels, kSoundRate);
    };
    std::vector<std::future<std::vector<uint8_t>>> made;
    // The threads refer to the elements of list.sounds and not to copies, so the list must stay
    // unchanged until they finish.
    for (const ListedSound& sound : list.sounds) made.push_back(std::async(std::launch::async, make, std::cref(sound)));

    PackPart part(kSoundCount);
    for (size_t k = 0; k < list.sounds.size(); ++k) {
        const ListedSound& sound = list.sounds[k];
        PackEntry& entry = part[size_t(sound.id)];
        try {
            // Waits for this sound's thread and rethrows here what it threw. A DataBuildError goes
            // on with the list's file and line added to the message from the score.
            entry.payload = made[k].get();
        } catch (const DataBuildError& e) {
            throwAt(list.file, sound.line, e.what());
        }
        entry.empty = false;
        entry.type = list.typeOf(sound);
    }
    return part;
}

std::vector<uint8_t> writeSoundTypes(const std::vector<std::string>& contentTypes) {
    // The count and each length take one byte, hence the limits of 255. For audio/ogg alone the
    // result is 1, 9 and the nine characters, 11 bytes.
    if (contentTypes.size() > 255) throw DataBuildError("more than 255 content types");
    std::vector<uint8_t> out;
    out.push_back(uint8_t(contentTypes.size()));
    for (const std::string& type : contentTypes) {
        if (type.size() > 255) throw DataBuildError("content type \"" + type + "\" is longer than 255 bytes");
        out.push_back(uint8_t(type.size()));
        out.insert(out.end(), type.begin(), type.end());
    }
    return out;
}

}  // namespace databuild
