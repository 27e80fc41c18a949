/*
 * Builds data packs in two stages. readPackSource turns the source lines into parts of entries,
 * loading or generating each payload, and writePack lays those parts out as files with offset
 * tables, compressing the packed entries on the way. Entry numbers run on across parts in both
 * stages, so an error names the same number whichever stage finds it. Source errors are reported
 * with the line of the pack source; layout errors name only the part or entry.
 */
#include "tools/databuild/PackWriter.h"

#include <cmath>
#include <numbers>

#include "engine/PackFormat.h"
#include "tools/databuild/CinematicSource.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/FontSource.h"
#include "tools/databuild/LittleEndianWriter.h"
#include "tools/databuild/ModuleMapSource.h"
#include "tools/databuild/SceneSource.h"
#include "tools/databuild/ScriptSource.h"
#include "tools/databuild/SourceText.h"
#include "tools/databuild/SpriteArt.h"
#include "tools/databuild/SpriteSource.h"
#include "tools/databuild/TextPackWriter.h"
#include "tools/databuild/TileMapSource.h"
#include "tools/databuild/TypedArrayWriter.h"

namespace fs = std::filesystem;

namespace databuild {

namespace pf = packformat;

namespace {

// Changes only a to z, whatever the locale, so encoding names can be compared without regard to
// case.
std::string upperAscii(std::string s) {
    for (char& c : s) {
        if (c >= 'a' && c <= 'z') c = char(c - 32);
    }
    return s;
}

// Kinds of the fonts and locations packs: "fonts" fills four entries (the
// character map and the three fonts), "tilelayer" three (header, map, second
// map), "tileprops", "modulemap" and "cinematic" one; "scripts" (game data)
// three: the instruction lengths and the two script lists.
bool isLocationOrFontKind(std::string_view kind) {
    return kind == "fonts" || kind == "tilelayer" || kind == "tileprops" || kind == "modulemap" || kind == "cinematic" ||
           kind == "scripts";
}

// Returns one payload per entry the source line fills, in entry order; the caller takes the first
// without checking that there is one. The last return serves "modulemap", so a kind added to
// isLocationOrFontKind needs its own branch here or it is read as a module map.
std::vector<std::vector<uint8_t>> locationOrFontPayloads(std::string_view kind, const std::string& path, const fs::path& dataDir) {
    if (kind == "fonts") return fontPackEntries(readFontSource(path, dataDir));
    if (kind == "tilelayer") return readTileLayer(path, dataDir);
    if (kind == "tileprops") return {tilePropertyEntry(readTileSet(path, dataDir))};
    if (kind == "cinematic") return {readCinematicSource(path, dataDir)};
    if (kind == "scripts") return scriptPackEntries(readScriptSource(path, dataDir));
    return {readModuleMap(path, dataDir)};
}

// The entry's bytes in the part: type byte and payload, packed when asked.
std::vector<uint8_t> entryBytes(const PackEntry& e, size_t number, const LzmaOptions& lzma) {
    const std::string where = "entry " + std::to_string(number) + ": ";
    if (e.empty) {
        // An empty entry has no type byte, so a type or packing set on it would be lost without
        // notice.
        if (e.type != 0 || e.packed || !e.payload.empty()) throw DataBuildError(where + "an empty entry has no type, packing or bytes");
        return {};
    }
    // The two ranges differ because a packed type is written with kPackedTypeBase added, and that
    // one byte carries both the type and the packing.
    const int maxType = e.packed ? pf::kMaxPackedType : pf::kMaxStoredType;
    if (e.type < 0 || e.type > maxType) {
        throw DataBuildError(where + "type " + std::to_string(e.type) + " is outside 0 to " + std::to_string(maxType) +
                             (e.packed ? " (packed)" : " (stored)"));
    }
    std::vector<uint8_t> out;
    out.push_back(uint8_t(e.packed ? pf::kPackedTypeBase + e.type : e.type));
    if (e.packed) {
        const std::vector<uint8_t> packed = lzmaPack(e.payload, lzma);
        out.insert(out.end(), packed.begin(), packed.end());
    } else {
        out.insert(out.end(), e.payload.begin(), e.payload.end());
    }
    return out;
}

}  // namespace

std::vector<std::vector<uint8_t>> writePack(const std::vector<PackPart>& parts, const LzmaOptions& lzma) {
    if (parts.empty()) throw DataBuildError("a pack has at least one part");
    if (parts.size() > size_t(pf::kMaxParts)) throw DataBuildError("more than " + std::to_string(pf::kMaxParts) + " parts");
    size_t entries = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        // A pack with a single part may be empty; a further part must hold something.
        if (parts[k].empty() && parts.size() > 1) throw DataBuildError("part " + std::to_string(k) + " has no entries");
        entries += parts[k].size();
    }
    if (entries > size_t(pf::kMaxEntries)) {
        throw DataBuildError(std::to_string(entries) + " entries, more than " + std::to_string(pf::kMaxEntries));
    }

    std::vector<std::vector<uint8_t>> files;
    // Number of the part's first entry in the whole pack, used for error messages.
    size_t first = 0;
    for (size_t k = 0; k < parts.size(); ++k) {
        LittleEndianWriter out;
        // Only the first file carries the counts and the first entry number of each part: parts of
        // 3 and 2 entries give starts 0 and 3.
        if (k == 0) {
            out.u16(uint16_t(entries));
            out.u16(uint16_t(parts.size()));
            size_t start = 0;
            for (const PackPart& part : parts) {
                out.u16(uint16_t(start));
                start += part.size();
            }
        }
        const size_t table = out.size();
        // One slot more than there are entries, filled with zeros until the offsets are known.
        // With one part of two entries the header takes 6 bytes and the table 12, so the first
        // entry starts at offset 18.
        for (size_t j = 0; j <= parts[k].size(); ++j) out.u32(0);
        for (size_t j = 0; j < parts[k].size(); ++j) {
            const uint64_t offset = out.size();
            // Stops before an offset can outgrow its 32 bits; the size is still over the limit
            // after the loop, so the check there reports the part.
            if (offset > uint64_t(pf::kMaxPartSize)) break;
            out.putU32(table + 4 * j, uint32_t(offset));
            out.bytes(entryBytes(parts[k][j], first + j, lzma));
        }
        if (out.size() > uint64_t(pf::kMaxPartSize)) {
            throw DataBuildError("part " + std::to_string(k) + " reaches 2^31 bytes");
        }
        // The closing offset is the end of the file, so an entry's length is the next offset minus
        // its own. An empty entry has the same offset as the one after it.
        out.putU32(table + 4 * parts[k].size(), uint32_t(out.size()));
        files.push_back(out.take());
        first += parts[k].size();
    }
    return files;
}

std::vector<PackPart> readPackSource(const std::string& relative, const PackSourceContext& context) {
    const fs::path path = dataFilePath(context.dataDir, relative);
    const std::string file = path.string();
    const std::vector<uint8_t> bytes = readSourceFile(path);
    const std::string_view text(reinterpret_cast<const char*>(bytes.data()), bytes.size());

    std::vector<PackPart> parts(1);
    // The number the next entry line must carry; "part" lines do not reset it.
    int next = 0;
    for (const SourceLine& line : splitLines(text)) {
        const std::vector<std::string_view> words = splitWords(line.text);
        if (words.empty()) continue;
        if (words[0] == "part") {
            if (words.size() > 1) throwAt(file, line.number, "\"part\" takes nothing after it");
            if (parts.back().empty()) throwAt(file, line.number, "part " + std::to_string(parts.size() - 1) + " has no entries");
            if (parts.size() == size_t(pf::kMaxParts)) throwAt(file, line.number, "more than " + std::to_string(pf::kMaxParts) + " parts");
            parts.emplace_back();
            continue;
        }
        int64_t number = 0, last = 0;
        bool hex = false;
        // The search begins at the second character, so a leading minus sign is not taken for a
        // range. Without a dash the position is npos, and substr then yields the whole word.
        const size_t dash = words[0].find('-', 1);  // "<n>-<m> empty": a run of empty entries
        if (!parseInteger(words[0].substr(0, dash), number, hex) || hex) throwAt(file, line.number, "expected an entry number or \"part\"");
        if (dash != std::string_view::npos && (!parseInteger(words[0].substr(dash + 1), last, hex) || hex || last < number)) {
            throwAt(file, line.number, "expected a range <n>-<m> of entries, n up to m");
        }
        // Numbers are written out in the source only to be checked: a gap, a repeat or a swapped
        // line stops here.
        if (number != next) throwAt(file, line.number, "entry " + std::to_string(number) + " where entry " + std::to_string(next) + " comes next");
        if (next == pf::kMaxEntries) throwAt(file, line.number, "more than " + std::to_string(pf::kMaxEntries) + " entries");
        if (words.size() < 2) throwAt(file, line.number, "entry without a kind");

        const std::string_view kind = words[1];
        if (dash != std::string_view::npos) {
            if (kind != "empty" || words.size() > 2) throwAt(file, line.number, "a range of entries is only for \"empty\"");
            if (last >= pf::kMaxEntries) throwAt(file, line.number, "more than " + std::to_string(pf::kMaxEntries) + " entries");
            // The added entries keep the defaults of PackEntry, which are those of an empty one.
            // "4-7 empty" adds four, and entry 8 comes next.
            parts.back().resize(parts.back().size() + size_t(last - number + 1));
            next = int(last) + 1;
            continue;
        }
        PackEntry entry;
        entry.empty = kind == "empty";
        size_t options = 2;
        const bool withPath = kind == "file" || kind == "array" || kind == "text" || kind == "sprite" || kind == "svg-png" ||
                              kind == "scene" || isLocationOrFontKind(kind);
        if (withPath) {
            if (words.size() < 3) throwAt(file, line.number, std::string(kind) + " needs a path");
            options = 3;
        } else if (kind != "empty" && kind != "cosine") {
            throwAt(file, line.number, "unknown kind \"" + std::string(kind) +
                                           "\" (empty, file, array, text, sprite, svg-png, cosine, fonts, modulemap, tilelayer, tileprops, cinematic, scene or scripts)");
        }
        // Options may come in any order. "type" as the last word has no number to read and ends up
        // as an unknown option.
        for (size_t i = options; i < words.size(); ++i) {
            if (entry.empty) throwAt(file, line.number, "an empty entry takes no options");
            if (words[i] == "packed") {
                entry.packed = true;
            } else if (words[i] == "type" && i + 1 < words.size()) {
                int64_t type = 0;
                if (!parseInteger(words[++i], type, hex) || type < 0 || type > pf::kMaxPackedType) {
                    throwAt(file, line.number, "type \"" + std::string(words[i]) + "\" is not 0 to " + std::to_string(pf::kMaxPackedType));
                }
                entry.type = int(type);
            } else {
                throwAt(file, line.number, "unknown option \"" + std::string(words[i]) + "\" (type <t>, packed)");
            }
        }
        // Checked after all options, since "packed" may follow "type"; until then only the wider
        // packed limit can be applied.
        if (!entry.packed && entry.type > pf::kMaxStoredType) {
            throwAt(file, line.number, "type " + std::to_string(entry.type) + " needs a packed entry (stored: 0 to " +
                                           std::to_string(pf::kMaxStoredType) + ")");
        }

        std::vector<std::vector<uint8_t>> payloads;  // of the entries after this one, for kinds that fill several
        try {
            if (isLocationOrFontKind(kind)) {
                payloads = locationOrFontPayloads(kind, std::string(words[2]), context.dataDir);
                // The first payload belongs to this line's own entry; the rest stay in the list
                // and are added after it.
                entry.payload = std::move(payloads.front());
                payloads.erase(payloads.begin());
                // This sum is the number of the last entry filled: a "fonts" line at entry 10
                // leaves three more payloads and ends at 13.
                if (next + int64_t(payloads.size()) >= pf::kMaxEntries) {
                    throw DataBuildError("more than " + std::to_string(pf::kMaxEntries) + " entries");
                }
            } else if (kind == "scene") {
                // The entry number goes along because it decides which scene the records belong
                // to.
                entry.payload = readSceneSource(std::string(words[2]), context.dataDir, int(number));
            } else if (kind == "sprite") {
                const SpriteSource sprite = readSpriteSource(std::string(words[2]), context.dataDir);
                entry.payload = writeSpriteBank(sprite.bank, sprite.encoding);
            } else if (withPath) {
                const fs::path sourcePath = dataFilePath(context.dataDir, std::string(words[2]));
                const std::vector<uint8_t> source = readSourceFile(sourcePath);
                const std::string_view sourceText(reinterpret_cast<const char*>(source.data()), source.size());
                if (kind == "file") {
                    entry.payload = source;
                } else if (kind == "svg-png") {
                    entry.payload = SvgPicture(std::string(sourceText), sourcePath.string()).renderPng();
                } else if (kind == "array") {
                    // Parsed and written again, so a malformed array stops the build here.
                    entry.payload = writeTypedArray(parseTypedArray(sourceText, sourcePath.string()));
                } else {
                    // The check is made only for text entries, so a pack without texts builds with
                    // any encoding.
                    const std::string encoding = upperAscii(context.textEncoding);
                    if (encoding != "UTF-8" && encoding != "UTF8") {
                        throw DataBuildError("texts are written in UTF-8 but the game decodes them as \"" +
                                             context.textEncoding + "\" (string-pool entry 18)");
                    }
                    // The entry number doubles as the text table number, so texts must stand among
                    // the first entries of a pack.
                    if (number >= pf::kTextTableCount) {
                        throw DataBuildError("entry " + std::to_string(number) + " fills text table " + std::to_string(number) +
                                             ", and there are only " + std::to_string(pf::kTextTableCount));
                    }
                    entry.payload = writeTextPack(parseTextSource(sourceText, sourcePath.string(), int(number)));
                }
            } else if (kind == "cosine") {
                entry.payload = writeTypedArray(intArray(cosineTable()));
            }
        } catch (const DataBuildError& e) {
            // Adds the pack source's line to errors from the named source, whose own message is
            // kept behind it.
            throwAt(file, line.number, e.what());
        }
        parts.back().push_back(entry);
        ++next;
        for (std::vector<uint8_t>& payload : payloads) {
            // The entry still holds the type and packing of the line, so only its payload is
            // replaced for each further entry.
            entry.payload = std::move(payload);
            parts.back().push_back(entry);
            ++next;
        }
    }
    // Reached when a "part" line has no entry after it; earlier empty parts were refused at the
    // next "part" line.
    if (parts.back().empty() && parts.size() > 1) {
        throw DataBuildError(file + ": the last part has no entries");
    }
    return parts;
}

std::vector<int32_t> cosineTable() {
    std::vector<int32_t> table;
    for (int i = 0; i <= 64; ++i) {
        // A quarter circle with both ends included, 65 values: 256 at step 0, 181 at step 32 and 0
        // at step 64.
        table.push_back(int32_t(std::lround(256.0 * std::cos(2.0 * std::numbers::pi * i / 256.0))));
    }
    return table;
}

}  // namespace databuild
