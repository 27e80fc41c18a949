// The data archive "data.bar" (platform/storage/StorageFormat.h); the
// resources' bytes follow the index in entry order.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "platform/storage/StorageFormat.h"

namespace databuild {

class ArchiveWriter {
public:
    static constexpr size_t kMaxEntries = storageformat::kMaxArchiveEntries;
    static constexpr uint64_t kMaxArchiveSize = storageformat::kMaxArchiveSize;

    // maxSize below kMaxArchiveSize only serves tests of the size limit.
    explicit ArchiveWriter(uint64_t maxSize = kMaxArchiveSize) : m_maxSize(maxSize < kMaxArchiveSize ? maxSize : kMaxArchiveSize) {}

    // name is UTF-8. Refuses (DataBuildError) an empty name, one that starts
    // with "/", is not valid UTF-8 or encodes to more than 65535 bytes, one
    // equal to an earlier name ignoring ASCII case (lookups fold ASCII case and
    // the first match wins, so it could never be reached), and a 32768th entry.
    void add(const std::string& name, std::vector<uint8_t> bytes);

    size_t count() const { return m_entries.size(); }

    // The whole file; refuses an archive larger than the maximum size.
    std::vector<uint8_t> build() const;

private:
    struct Entry {
        std::string name;         // UTF-8
        std::string encodedName;  // modified UTF-8
        std::vector<uint8_t> bytes;
    };
    uint64_t m_maxSize;
    std::vector<Entry> m_entries;
    std::map<std::u16string, size_t> m_foldedNames;  // ASCII-folded name -> entry
};

}  // namespace databuild
