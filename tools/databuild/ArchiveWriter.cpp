/*
 * Collects named resources and lays them out as one archive: a big-endian index of names, offsets
 * and sizes, then the contents. add checks a resource and appends it to the entries, and a map of
 * folded names points back to them by position; build sizes the whole archive before it writes a
 * byte. build changes no state, so it may be repeated or followed by more add calls.
 */
#include "tools/databuild/ArchiveWriter.h"

#include "tools/databuild/BigEndianWriter.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/ModifiedUtf8.h"

namespace databuild {

namespace {

std::u16string foldAscii(std::u16string units) {
    for (char16_t& c : units) {
        if (c >= u'A' && c <= u'Z') c = static_cast<char16_t>(c + 32);
    }
    return units;
}

}  // namespace

// Each refusal comes before the first change to m_foldedNames or m_entries, so a failed add leaves
// the earlier resources as they were.
void ArchiveWriter::add(const std::string& name, std::vector<uint8_t> bytes) {
    const std::string where = "resource " + quoteName(name) + ": ";
    if (name.empty()) throw DataBuildError("resource with an empty name");
    if (name.front() == '/') throw DataBuildError(where + "names are stored without the leading \"/\"");
    std::u16string units;
    try {
        units = utf8ToUtf16(name);
    } catch (const DataBuildError& e) {
        throw DataBuildError(where + e.what());
    }
    std::string encoded = encodeModifiedUtf8(units);
    if (encoded.size() > size_t(storageformat::kMaxNameBytes)) {
        throw DataBuildError(where + "name longer than " + std::to_string(storageformat::kMaxNameBytes) + " bytes");
    }
    std::u16string folded = foldAscii(std::move(units));
    if (const auto it = m_foldedNames.find(folded); it != m_foldedNames.end()) {
        throw DataBuildError(where + "same name as " + quoteName(m_entries[it->second].name) + " (names ignore ASCII case)");
    }
    if (m_entries.size() == kMaxEntries) {
        throw DataBuildError(where + "more than " + std::to_string(kMaxEntries) + " resources");
    }
    // The size before push_back is the position the new entry will get, so this insertion has to
    // come first.
    m_foldedNames.emplace(std::move(folded), m_entries.size());
    m_entries.push_back({name, std::move(encoded), std::move(bytes)});
}

std::vector<uint8_t> ArchiveWriter::build() const {
    // Two count bytes, then per entry a length, the name, an offset and a size. One resource with
    // a 5-byte name and 100 content bytes gives an index of 2 + 2 + 5 + 4 + 4 = 17 bytes, a total
    // of 117 and an offset of 17, counted from the start of the archive.
    uint64_t total = 2;
    for (const Entry& e : m_entries) total += 2 + e.encodedName.size() + 4 + 4;
    const uint64_t indexSize = total;
    for (const Entry& e : m_entries) total += e.bytes.size();
    if (total > m_maxSize) {
        throw DataBuildError("archive of " + std::to_string(total) + " bytes is larger than " +
                             std::to_string(m_maxSize) + " bytes");
    }

    BigEndianWriter out;
    out.s16(static_cast<int16_t>(m_entries.size()));
    uint64_t offset = indexSize;
    for (const Entry& e : m_entries) {
        out.u16(static_cast<uint16_t>(e.encodedName.size()));
        out.bytes({reinterpret_cast<const uint8_t*>(e.encodedName.data()), e.encodedName.size()});
        out.s32(static_cast<int32_t>(offset));
        out.s32(static_cast<int32_t>(e.bytes.size()));
        offset += e.bytes.size();
    }
    for (const Entry& e : m_entries) out.bytes(e.bytes);
    return out.take();
}

}  // namespace databuild
