/*
 * Builds a device folder tree holding one archive from a folder of source data. build reads the
 * rows of archive.json, turns each source into bytes according to its prefix and collects them in
 * an ArchiveWriter; only when the archive is complete does it create folders and write the file,
 * so a faulty source stops it before the root is touched. Errors travel up as DataBuildError, with
 * callers adding the file or resource they know about. Packs and promotions share one copy of the
 * string pool, read when the first of them needs it.
 */
#include "tools/databuild/DeviceRootBuilder.h"

#include <cerrno>
#include <cstring>
#include <optional>

#include <sys/stat.h>

#include <nlohmann/json.hpp>

#include "engine/PackFormat.h"
#include "game/online/PromotionFormat.h"
#include "platform/storage/StorageFormat.h"
#include "tools/databuild/ArchiveWriter.h"
#include "tools/databuild/AtomicFile.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/JsonText.h"
#include "tools/databuild/JadWriter.h"
#include "tools/databuild/PackWriter.h"
#include "tools/databuild/PromotionSource.h"
#include "tools/databuild/SoundPack.h"
#include "tools/databuild/SourceText.h"
#include "tools/databuild/StringPoolWriter.h"

namespace fs = std::filesystem;

namespace databuild {

namespace {

// A device folder below the root as the path mapper stores it: lower case,
// "/" between folders, no leading separator.
std::string hostFolder(std::string_view devicePath) {
    // The first separator is dropped because out is still empty: "\Program Files\Data" becomes
    // "program files/data". A leading "/" would make the path absolute, and joining it to the root
    // would then discard the root.
    std::string out;
    for (char c : devicePath) {
        if (c == '\\') {
            if (!out.empty()) out.push_back('/');
        } else {
            out.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c);
        }
    }
    return out;
}

}  // namespace

// Computed during static initialisation, so static initialisers in other source files must not
// rely on it.
const std::string kAppFolder = hostFolder(std::string("\\Program Files") + storageformat::kAppFolderTail);
const char* const kTempFolder = "temp";
const char* const kArchiveName = storageformat::kArchiveName;

namespace {

nlohmann::json readJson(const fs::path& path) {
    const std::vector<uint8_t> bytes = readSourceFile(path);
    return parseJsonSource(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()), path.string());
}

// Runs a reader or writer over one source file, naming the file in its errors.
template <typename F>
auto withSource(const fs::path& path, F&& f) {
    // The callable runs before withSource returns, so lambdas may capture locals by reference.
    // Only DataBuildError gets the path prefix; other exceptions pass through unchanged.
    try {
        return f();
    } catch (const DataBuildError& e) {
        throw DataBuildError(path.string() + ": " + e.what());
    }
}

std::vector<std::string> readPool(const fs::path& dataDir) {
    const fs::path path = dataDir / "strings" / "pool.json";
    const nlohmann::json table = readJson(path);
    // readJson stays outside the wrapper because it already hands the path to the parser; inside,
    // the path could appear twice in a message.
    return withSource(path, [&] { return readPoolSource(table); });
}

std::string poolValue(const std::vector<std::string>& pool, int32_t index) {
    // An index past the end gives an empty string, not an error. A negative one becomes a huge
    // size_t and ends the same way, so callers that need a value have to test for empty.
    return size_t(index) < pool.size() ? pool[size_t(index)] : std::string();
}

std::vector<uint8_t> generatePool(const fs::path& dataDir) {
    const fs::path path = dataDir / "strings" / "pool.json";
    // readPool names the file in its own errors, so only the writing step is wrapped below.
    const std::vector<std::string> values = readPool(dataDir);
    return withSource(path, [&] { return writeStringPool(values); });
}

std::vector<uint8_t> generateJad(const fs::path& dataDir) {
    const fs::path path = dataDir / "app.jad.json";
    const nlohmann::json table = readJson(path);
    return withSource(path, [&] { return writeJad(readJadSource(table)); });
}

// Handles the sources that give exactly one file. "generated:pool" looks up "pool" in
// generators(), and "file:" copies a file's bytes as they are. build deals with "pack:" and
// "promo:" itself, as they need the string pool, yet the last message lists all four forms.
std::vector<uint8_t> produce(const fs::path& dataDir, const std::string& source) {
    constexpr std::string_view kGenerated = "generated:";
    constexpr std::string_view kFile = "file:";
    if (source.starts_with(kGenerated)) {
        const std::string kind = source.substr(kGenerated.size());
        const auto it = generators().find(kind);
        if (it == generators().end()) throw DataBuildError("unknown generator \"" + kind + "\"");
        return it->second(dataDir);
    }
    if (source.starts_with(kFile)) return readSourceFile(dataFilePath(dataDir, source.substr(kFile.size())));
    throw DataBuildError("source \"" + source + "\" is neither generated:<kind>, file:<path>, pack:<path> nor promo:<path>");
}

// Creates each missing folder of root/relative with mode 0700, answering the
// folders it made.
void makeFolders(const fs::path& root, const fs::path& relative, std::vector<fs::path>& created) {
    // Grows by one path part at a time, since mkdir creates a single level and needs the parent to
    // exist.
    fs::path current;
    auto step = [&](const fs::path& folder) {
        // The error code keeps is_directory from throwing. If the test itself fails, mkdir is
        // tried and its errno gives the reason.
        std::error_code ec;
        if (fs::is_directory(folder, ec)) return;
        if (::mkdir(folder.c_str(), 0700) != 0) {
            const int error = errno;
            throw DataBuildError("cannot create folder " + folder.string() + ": " +
                                 (error == EEXIST ? std::string("a file of that name is in the way") : std::strerror(error)));
        }
        created.push_back(folder);
    };
    // The root's own missing folders are created and recorded too. current carries over into the
    // second loop, so relative is resolved below the root.
    for (const fs::path& part : root) {
        current /= part;
        step(current);
    }
    for (const fs::path& part : relative) {
        current /= part;
        step(current);
    }
}

}  // namespace

const std::map<std::string, Generator>& generators() {
    // Built on the first call and shared afterwards. A new entry makes its key usable as
    // "generated:<kind>" in the resource list without a change to produce.
    static const std::map<std::string, Generator> table = {
        {"pool", generatePool},
        {"jad", generateJad},
        {"sounds", [](const fs::path& dataDir) { return writePack({buildSoundPack(readSoundList(dataDir), dataDir)})[0]; }},
        {"soundtypes", [](const fs::path& dataDir) { return writeSoundTypes(readSoundList(dataDir).contentTypes); }},
    };
    return table;
}

DeviceRootBuilder::DeviceRootBuilder(fs::path dataDir, fs::path rootDir)
    : m_dataDir(std::move(dataDir)), m_rootDir(std::move(rootDir)) {}

BuildResult DeviceRootBuilder::build() const {
    struct Listed {
        std::string name;
        std::string source;
    };
    const fs::path listPath = m_dataDir / "archive.json";
    const nlohmann::json list = readJson(listPath);
    // The whole list is checked before any resource is produced, so a malformed last row is
    // reported before time is spent on the first.
    const std::vector<Listed> listed = withSource(listPath, [&] {
        if (!list.is_object()) throw DataBuildError("needs an object with a \"resources\" array");
        // Unknown keys are refused, so a misspelt one is reported instead of ignored.
        for (const auto& [key, _] : list.items()) {
            if (key != "resources") throw DataBuildError("unknown key \"" + key + "\"");
        }
        if (!list.contains("resources") || !list["resources"].is_array()) {
            throw DataBuildError("needs an object with a \"resources\" array");
        }
        std::vector<Listed> out;
        const nlohmann::json& resources = list["resources"];
        for (size_t row = 0; row < resources.size(); ++row) {
            const nlohmann::json& r = resources[row];
            const std::string where = "resource " + std::to_string(row) + ": ";
            if (!r.is_object()) throw DataBuildError(where + "not an object");
            for (const auto& [key, value] : r.items()) {
                if (key != "name" && key != "source") throw DataBuildError(where + "unknown key \"" + key + "\"");
                if (!value.is_string()) throw DataBuildError(where + "\"" + key + "\" must be a string");
            }
            // The loop above checks only the keys that are present, so a missing one has to be
            // caught here before it is read.
            if (!r.contains("name") || !r.contains("source")) throw DataBuildError(where + "needs \"name\" and \"source\"");
            out.push_back({r["name"].get<std::string>(), r["source"].get<std::string>()});
        }
        return out;
    });

    BuildResult result;
    ArchiveWriter archive;
    std::optional<std::vector<std::string>> pool;  // read when a pack needs it
    for (const Listed& entry : listed) {
        // A pack gives its part files: the name, then the name, the part
        // suffix (string-pool entry 243) and the part number.
        std::vector<std::pair<std::string, std::vector<uint8_t>>> made;
        try {
            constexpr std::string_view kPack = "pack:";
            constexpr std::string_view kPromotion = "promo:";
            if (entry.source.starts_with(kPromotion)) {
                // The optional tells "not read yet" from "read but empty", so later rows reuse the
                // pool even if it has no entries.
                if (!pool) pool = readPool(m_dataDir);
                const PromotionContext context{m_dataDir, poolValue(*pool, packformat::kPoolTextEncoding),
                                               poolValue(*pool, promoformat::kPoolSixByteKind)};
                made.emplace_back(entry.name,
                                  writePromotion(readPromotionSource(entry.source.substr(kPromotion.size()), context)));
            } else if (entry.source.starts_with(kPack)) {
                if (!pool) pool = readPool(m_dataDir);
                PackSourceContext context;
                context.dataDir = m_dataDir;
                context.textEncoding = poolValue(*pool, packformat::kPoolTextEncoding);
                std::vector<std::vector<uint8_t>> files =
                    writePack(readPackSource(entry.source.substr(kPack.size()), context));
                const std::string suffix = poolValue(*pool, packformat::kPoolPartSuffix);
                // A pack that fits in one file never uses the suffix, so an empty one matters only
                // from the second file on.
                if (files.size() > 1 && suffix.empty()) {
                    throw DataBuildError("the pack has part files but string-pool entry 243 (the part suffix) is empty");
                }
                // The first file keeps the listed name and the others are numbered from 1: with
                // the suffix "_p", three files of "map" become "map", "map_p1" and "map_p2".
                for (size_t k = 0; k < files.size(); ++k) {
                    made.emplace_back(k == 0 ? entry.name : entry.name + suffix + std::to_string(k), std::move(files[k]));
                }
            } else {
                made.emplace_back(entry.name, produce(m_dataDir, entry.source));
            }
        } catch (const DataBuildError& e) {
            // The reader or writer knows only its own input, so the list file, the resource and
            // its source are added here.
            throw DataBuildError(listPath.string() + ": resource " + quoteName(entry.name) + " (" + entry.source +
                                 "): " + e.what());
        }
        for (size_t k = 0; k < made.size(); ++k) {
            const std::string& name = made[k].first;
            std::vector<uint8_t>& bytes = made[k].second;
            // The size has to be recorded before add, which moves the bytes away.
            result.resources.push_back(
                {name, k == 0 ? entry.source : entry.source + " part " + std::to_string(k), bytes.size()});
            // add names the resource but not the list, so the list's path is put in front. A part
            // name that equals another resource's name is refused here as well.
            withSource(listPath, [&] { archive.add(name, std::move(bytes)); });
        }
    }
    // The last step that can fail over the content itself; what follows can fail only on the file
    // system.
    const std::vector<uint8_t> bytes = archive.build();

    // Both calls append to the same list, so createdFolders holds just the folders that were
    // missing, parents before children.
    makeFolders(m_rootDir, kTempFolder, result.createdFolders);
    makeFolders(m_rootDir, kAppFolder, result.createdFolders);
    result.archivePath = m_rootDir / kAppFolder / kArchiveName;
    // The app folder has to exist by now, because the temporary file is created in it.
    writeFileAtomically(result.archivePath, bytes);
    result.archiveSize = bytes.size();
    return result;
}

}  // namespace databuild
