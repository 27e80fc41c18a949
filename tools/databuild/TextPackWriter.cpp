/*
 * Parses lines of numbered, escaped text into a table kept in index order, and lays such a table
 * out as a binary pack. parseTextSource resolves escapes through unescape and checks the result by
 * converting it to UTF-16, but keeps the UTF-8 form. writeTextPack depends on the map's ascending
 * order, since its offsets and its text bytes come from two separate passes. escapeText goes the
 * other way, from stored text to the source form.
 */
#include "tools/databuild/TextPackWriter.h"

#include <cstdio>

#include "engine/PackFormat.h"
#include "tools/databuild/LittleEndianWriter.h"
#include "tools/databuild/ModifiedUtf8.h"
#include "tools/databuild/SourceText.h"

namespace databuild {

namespace pf = packformat;

namespace {

bool isFontCode(char c) { return (c >= '0' && c <= '9') || c == '^' || c == '_'; }

// Covers code points up to U+FFFF in one to three bytes. Example: U+00E9 gives C3 A9, while
// anything below 80 hex stays one byte.
void appendUtf8(std::string& out, uint32_t c) {
    if (c < 0x80) {
        out += char(c);
    } else if (c < 0x800) {
        out += char(0xC0 | (c >> 6));
        out += char(0x80 | (c & 0x3F));
    } else {
        out += char(0xE0 | (c >> 12));
        out += char(0x80 | ((c >> 6) & 0x3F));
        out += char(0x80 | (c & 0x3F));
    }
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

std::string unescape(std::string_view text, const std::string& file, int line) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '\\') {
            out += text[i];
            continue;
        }
        if (i + 1 == text.size()) throwAt(file, line, "a backslash ends the text (write \\\\ for one)");
        const char c = text[i + 1];
        if (c == 'n') {
            out += '\n';
            ++i;
        } else if (c == '\\') {
            out += '\\';
            ++i;
        } else if (c == 'x') {
            // The length tests come first, so an escape cut off by the end of the text yields -1
            // and an error instead of a read past the view.
            const int hi = i + 2 < text.size() ? hexDigit(text[i + 2]) : -1;
            const int lo = i + 3 < text.size() ? hexDigit(text[i + 3]) : -1;
            if (hi < 0 || lo < 0) throwAt(file, line, "\\x needs two hexadecimal digits");
            appendUtf8(out, uint32_t(hi * 16 + lo));
            // Together with the loop's own step this skips all four characters of the escape.
            i += 3;
        } else if (isFontCode(c)) {
            out += '\\';  // the font code itself; the next character follows as text
        } else {
            throwAt(file, line, std::string("unknown escape \\") + c);
        }
    }
    return out;
}

std::string_view trimBlanks(std::string_view s) {
    while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.remove_suffix(1);
    return s;
}

}  // namespace

TextTable parseTextSource(std::string_view text, const std::string& file, int table) {
    if (table < 0 || table >= pf::kTextTableCount) {
        throw DataBuildError(file + ": text table " + std::to_string(table) + " is outside 0 to " +
                             std::to_string(pf::kTextTableCount - 1));
    }
    TextTable result;
    result.table = table;
    const int first = table << pf::kTextIdShift;
    const int last = first + pf::kTextTableSize - 1;
    for (const SourceLine& line : splitLines(text)) {
        const std::string_view content = trimBlanks(line.text);
        if (content.empty() || content.front() == '#') continue;
        // The first equals sign ends the id, so the text itself may contain more of them.
        const size_t equals = line.text.find('=');
        if (equals == std::string_view::npos) throwAt(file, line.number, "expected \"<text id> = <text>\"");
        int64_t id = 0;
        bool hex = false;
        const std::string_view idText = trimBlanks(line.text.substr(0, equals));
        if (!parseInteger(idText, id, hex) || hex) {
            throwAt(file, line.number, "\"" + std::string(idText) + "\" is not a decimal text id");
        }
        if (id < first || id > last) {
            throwAt(file, line.number, "text id " + std::to_string(id) + " is not in table " + std::to_string(table) +
                                           " (" + std::to_string(first) + " to " + std::to_string(last) + ")");
        }
        const int index = int(id - first);
        if (result.texts.contains(index)) throwAt(file, line.number, "text id " + std::to_string(id) + " given twice");
        // Blanks are trimmed before the escapes are resolved; the other order would strip a blank
        // written as \x20.
        std::string value = unescape(trimBlanks(line.text.substr(equals + 1)), file, line.number);
        std::u16string units;
        try {
            units = utf8ToUtf16(value);
        } catch (const DataBuildError& e) {
            throwAt(file, line.number, e.what());
        }
        for (char16_t u : units) {
            // UTF-16 writes a character above U+FFFF as two surrogate units, so meeting one is
            // enough to detect it.
            if (u >= 0xD800 && u <= 0xDFFF) {
                throwAt(file, line.number, "a character above U+FFFF, which the device's UTF-8 decoder cannot read");
            }
        }
        result.texts.emplace(index, std::move(value));
    }
    return result;
}

std::vector<uint8_t> writeTextPack(const TextTable& table) {
    const uint32_t count = table.texts.empty() ? 0 : uint32_t(table.texts.rbegin()->first + 1);
    LittleEndianWriter out;
    out.u8(uint8_t(table.table));
    out.u32(count);
    uint64_t end = 0;
    auto it = table.texts.begin();
    for (uint32_t i = 0; i < count; ++i) {
        // Each offset is where text i ends; a gap repeats the previous one and so has length 0.
        // With "ab" at 0 and "c" at 2 the offsets are 2, 2, 3.
        if (it != table.texts.end() && it->first == int(i)) end += (it++)->second.size();
        out.u32(uint32_t(end));
    }
    // The sum is kept in 64 bits so that it cannot wrap before this test.
    if (end > uint64_t(pf::kMaxPartSize)) throw DataBuildError("text table " + std::to_string(table.table) + " is too large");
    for (const auto& [index, text] : table.texts) {
        out.bytes({reinterpret_cast<const uint8_t*>(text.data()), text.size()});
    }
    return out.take();
}

std::string escapeText(std::string_view utf8) {
    std::string out;
    for (size_t i = 0; i < utf8.size(); ++i) {
        const unsigned char c = static_cast<unsigned char>(utf8[i]);
        const bool edge = i == 0 || i + 1 == utf8.size();
        if (c == '\n') {
            out += "\\n";
        } else if (c == '\\') {
            // A single backslash is enough before a font code, as unescape keeps it there.
            // Elsewhere, also at the end of the text, it must be doubled to be read back.
            out += (i + 1 < utf8.size() && isFontCode(utf8[i + 1])) ? "\\" : "\\\\";
        } else if (c < 0x20 || c == 0x7F || (edge && (c == ' ' || c == '\t'))) {
            // Room for four characters and the closing zero. A blank gets this form only at the
            // ends, where parsing would trim it.
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += char(c);
        }
    }
    return out;
}

}  // namespace databuild
