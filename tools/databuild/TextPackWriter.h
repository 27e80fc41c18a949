// Text packs: one text table of the game (format in engine/PackFormat.h),
// made from a text source.
//
// Source (".txt", UTF-8), one text per line:
//   <text id> = <text>
// The text id is table << 11 | index and must lie in the table that the pack
// fills. Blank lines and lines starting with "#" are skipped; ids may come in
// any order; ids without a line are empty texts. The text is the rest of the
// line with blanks at both ends removed. Escapes: \n a line break, \\ a
// backslash, \xHH the character U+00HH (\x20 keeps a blank at either end);
// a backslash before a digit, "^" or "_" is a font code and stays as it is.
// Texts are stored as UTF-8; the device's decoder reads characters up to
// U+FFFF only.
#pragma once

#include <cstdint>
#include <map>
#include <string>
#include <string_view>
#include <vector>

namespace databuild {

struct TextTable {
    int table = 0;
    std::map<int, std::string> texts;  // index -> UTF-8
};

// Parses a source for the given table; DataBuildError "<file>:<line>: ..." for
// a malformed line, an id outside the table, an id given twice, text that is
// not UTF-8 or holds a character above U+FFFF, or an unknown escape.
TextTable parseTextSource(std::string_view text, const std::string& file, int table);

// table (u8), count (u32, the highest index + 1), the end offsets (u32) and the
// UTF-8 bytes.
std::vector<uint8_t> writeTextPack(const TextTable& table);

// A text as a source line writes it (the inverse of the escapes above).
std::string escapeText(std::string_view utf8);

}  // namespace databuild
