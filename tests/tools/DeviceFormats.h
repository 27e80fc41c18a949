// Readers of the device formats written the way the runtime reads them
// (DataInputStream.readShort/readInt/readUTF, the archive lookup, the app.jad
// parser), kept apart from the writers so that the tests check one against
// the other. Every reader fails the test (ADD_FAILURE) on short input.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <filesystem>
#include <map>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace devicefmt {

class Reader {
public:
    explicit Reader(const std::vector<uint8_t>& bytes, size_t pos = 0) : m_bytes(bytes), m_pos(pos) {}

    bool ok() const { return m_ok; }
    size_t pos() const { return m_pos; }
    bool atEnd() const { return m_pos == m_bytes.size(); }

    uint32_t u8() {
        if (m_pos >= m_bytes.size()) {
            if (m_ok) ADD_FAILURE() << "read past the end at " << m_pos;
            m_ok = false;
            return 0;
        }
        return m_bytes[m_pos++];
    }
    int16_t readShort() { uint32_t hi = u8(); return static_cast<int16_t>((hi << 8) | u8()); }
    uint16_t readUnsignedShort() { return static_cast<uint16_t>(readShort()); }
    int32_t readInt() {
        uint32_t v = 0;
        for (int i = 0; i < 4; ++i) v = (v << 8) | u8();
        return static_cast<int32_t>(v);
    }
    // readUTF: a u16 byte length, then 1-, 2- and 3-byte forms, one UTF-16
    // unit each.
    std::u16string readUTF() {
        const uint16_t length = readUnsignedShort();
        const size_t end = m_pos + length;
        std::u16string out;
        while (m_ok && m_pos < end) {
            const uint32_t a = u8();
            if (a < 0x80) {
                out.push_back(static_cast<char16_t>(a));
            } else if ((a & 0xE0) == 0xC0) {
                out.push_back(static_cast<char16_t>(((a & 0x1F) << 6) | (u8() & 0x3F)));
            } else if ((a & 0xF0) == 0xE0) {
                const uint32_t b = u8();
                out.push_back(static_cast<char16_t>(((a & 0x0F) << 12) | ((b & 0x3F) << 6) | (u8() & 0x3F)));
            } else {
                ADD_FAILURE() << "bad modified UTF-8 lead byte " << a;
                m_ok = false;
            }
        }
        if (m_pos != end) {
            ADD_FAILURE() << "a string's last sequence runs past its length";
            m_ok = false;
        }
        return out;
    }

private:
    const std::vector<uint8_t>& m_bytes;
    size_t m_pos;
    bool m_ok = true;
};

struct ArchiveEntry {
    std::u16string name;
    int32_t offset;
    int32_t size;
};

inline std::vector<ArchiveEntry> readArchiveIndex(const std::vector<uint8_t>& file) {
    Reader in(file);
    const int16_t count = in.readShort();
    std::vector<ArchiveEntry> index;
    for (int i = 0; i < count && in.ok(); ++i) {
        ArchiveEntry e;
        e.name = in.readUTF();
        e.offset = in.readInt();
        e.size = in.readInt();
        index.push_back(e);
    }
    return index;
}

// The runtime's lookup: an optional leading "/", ASCII case folded, first match.
inline std::optional<std::vector<uint8_t>> findResource(const std::vector<uint8_t>& file, std::u16string name) {
    if (!name.empty() && name[0] == u'/') name.erase(0, 1);
    auto fold = [](char16_t c) { return (c >= u'A' && c <= u'Z') ? static_cast<char16_t>(c + 32) : c; };
    for (const ArchiveEntry& e : readArchiveIndex(file)) {
        if (e.name.size() != name.size()) continue;
        bool same = true;
        for (size_t i = 0; i < name.size(); ++i) same = same && fold(e.name[i]) == fold(name[i]);
        if (!same) continue;
        if (e.offset < 0 || e.size < 0 || static_cast<size_t>(e.offset) + e.size > file.size()) {
            ADD_FAILURE() << "entry outside the file";
            return std::nullopt;
        }
        return std::vector<uint8_t>(file.begin() + e.offset, file.begin() + e.offset + e.size);
    }
    return std::nullopt;
}

inline std::vector<std::u16string> readStringPool(const std::vector<uint8_t>& bytes) {
    Reader in(bytes);
    const int32_t count = in.readInt();
    std::vector<std::u16string> pool;
    for (int32_t i = 0; i < count && in.ok(); ++i) pool.push_back(in.readUTF());
    EXPECT_TRUE(in.atEnd()) << "bytes after the last string";
    return pool;
}

// The MIDlet's parser of "app.jad": one character per byte, lines split at
// LF with a CR before it dropped, name and value split at the first ":" and
// trimmed of characters up to 32; a later name replaces an earlier one.
inline std::map<std::string, std::string> parseJad(const std::vector<uint8_t>& bytes) {
    const std::string text(bytes.begin(), bytes.end());
    auto trim = [](std::string s) {
        while (!s.empty() && static_cast<unsigned char>(s.back()) <= 32) s.pop_back();
        size_t i = 0;
        while (i < s.size() && static_cast<unsigned char>(s[i]) <= 32) ++i;
        return s.substr(i);
    };
    std::map<std::string, std::string> props;
    size_t pos = 0;
    while (pos < text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        const size_t colon = text.find(':', pos);
        EXPECT_TRUE(colon != std::string::npos && colon < end) << "a line without \":\"";
        if (colon == std::string::npos || colon >= end) return props;
        const size_t valueEnd = (end > pos && text[end - 1] == '\r') ? end - 1 : end;
        props[trim(text.substr(pos, colon - pos))] = trim(text.substr(colon + 1, valueEnd - colon - 1));
        pos = end + 1;
    }
    return props;
}

inline std::vector<uint8_t> readFile(const std::filesystem::path& path) {
    std::vector<uint8_t> bytes;
    if (FILE* f = std::fopen(path.c_str(), "rb")) {
        int c;
        while ((c = std::fgetc(f)) != EOF) bytes.push_back(static_cast<uint8_t>(c));
        std::fclose(f);
    } else {
        ADD_FAILURE() << "cannot open " << path;
    }
    return bytes;
}

// A fresh folder under the system's temp folder, removed at the end.
class TempDir {
public:
    TempDir() {
        std::random_device rd;
        m_path = std::filesystem::temp_directory_path() / ("tv-databuild-" + std::to_string(rd()) + std::to_string(rd()));
        std::filesystem::create_directories(m_path);
    }
    ~TempDir() {
        std::error_code ec;
        std::filesystem::permissions(m_path, std::filesystem::perms::owner_all, std::filesystem::perm_options::add, ec);
        std::filesystem::remove_all(m_path, ec);
    }
    const std::filesystem::path& path() const { return m_path; }

private:
    std::filesystem::path m_path;
};

inline std::vector<uint8_t> bytesOf(std::string_view s) { return {s.begin(), s.end()}; }

}  // namespace devicefmt
