// The sound pack and the sound content-type resource, from the sound list
// data/sounds/sounds.txt: one line per sound,
//   <id> <format> <score>
// id 0 to 37 (the game's 38 sounds, each id once, in any order), format
// "wave" (16-bit PCM WAVE) or "ogg" (Ogg Vorbis), score a sound score under
// the data folder (SoundScore.h). Ids without a line are empty entries.
//
// The pack has one entry per id; a sound's type byte is the index of its
// content type in the content-type resource: count byte c, then c times a
// length byte and the name ("audio/x-wav", "audio/ogg"), listed in the order
// the ids first use them.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/databuild/PackWriter.h"

namespace databuild {

constexpr int kSoundCount = 38;
constexpr const char* kSoundList = "sounds/sounds.txt";  // under the data folder

enum class SoundFormat { Wave, Ogg };

// The content type the game's media players know the format by.
const char* contentTypeOf(SoundFormat format);

struct ListedSound {
    int id = 0;
    SoundFormat format = SoundFormat::Wave;
    std::string score;  // relative to the data folder
    int line = 0;
};

struct SoundList {
    std::string file;  // for messages
    std::vector<ListedSound> sounds;  // by id
    std::vector<std::string> contentTypes;
    // The index of the sound's content type in contentTypes.
    int typeOf(const ListedSound& sound) const;
};

// DataBuildError naming the file and line of a fault.
SoundList parseSoundList(std::string_view text, const std::string& file);
SoundList readSoundList(const std::filesystem::path& dataDir);

// The pack's one part: kSoundCount entries, each listed sound synthesised
// from its score and written in its format.
PackPart buildSoundPack(const SoundList& list, const std::filesystem::path& dataDir);

std::vector<uint8_t> writeSoundTypes(const std::vector<std::string>& contentTypes);

}  // namespace databuild
