// Builds a device root folder from the sources under data/:
//   <root>/program files/tarnvale/quillmoor/data.bar   the data archive
//   <root>/temp                                         the device's temp folder
// Folder names are lower case: the runtime's path mapper folds ASCII case and
// stores lower-case names. Folders it creates are private to the user (0700).
//
// The archive's content list is data/archive.json:
//   {"resources": [{"name": "constants.bin", "source": "generated:pool"}, ...]}
// A source is "generated:<kind>" (made by a generator below), "file:<path>"
// (a file under the data folder, copied as it is), "pack:<path>" (a data
// pack source, PackWriter.h, which gives the resource and, for a pack of
// several parts, one more resource per part: the name, the part suffix of
// string-pool entry 243 and the part number) or "promo:<path>" (the
// promotion data source, PromotionSource.h).
#pragma once

#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace databuild {

// Generators of "generated:" sources; each reads its own sources under the
// data folder. "pool" (strings/pool.json -> the string pool), "jad"
// (app.jad.json -> the application properties), "sounds" (sounds/sounds.txt
// -> the sound pack) and "soundtypes" (the sound content types, SoundPack.h).
using Generator = std::function<std::vector<uint8_t>(const std::filesystem::path& dataDir)>;
const std::map<std::string, Generator>& generators();

struct BuiltResource {
    std::string name;
    std::string source;
    size_t size;
};

struct BuildResult {
    std::filesystem::path archivePath;
    size_t archiveSize = 0;
    std::vector<BuiltResource> resources;
    std::vector<std::filesystem::path> createdFolders;
};

// Path of the archive and of the temp folder, relative to the root.
extern const std::string kAppFolder;   // "program files/tarnvale/quillmoor"
extern const char* const kTempFolder;  // "temp"
extern const char* const kArchiveName;  // "data.bar"

class DeviceRootBuilder {
public:
    DeviceRootBuilder(std::filesystem::path dataDir, std::filesystem::path rootDir);

    // Makes every resource first; only then creates the folders and replaces
    // the archive atomically, so a fault in the sources (DataBuildError,
    // naming the file and the fault) leaves the root as it was.
    BuildResult build() const;

private:
    std::filesystem::path m_dataDir;
    std::filesystem::path m_rootDir;
};

}  // namespace databuild
