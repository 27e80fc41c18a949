// Typed arrays: the game's self-describing tables of bytes, shorts, ints and
// lists of such arrays (format in engine/PackFormat.h).
//
// Source (".arr"), one array per file; blanks and line ends separate words,
// "#" starts a comment that runs to the line's end:
//   bytes [1 2 -3]      shorts [...]      ints [...]
//   list [ ints [1 2]  shorts [5]  list [] ]
// The kind is the array the game casts the entry to. Values are decimal
// (within the kind's signed range) or hexadecimal (0x..: the bit pattern of
// the element, so ints [0xFF00FF00] is a negative int).
// The writer stores each array in the smallest width that holds its values
// and a u16 length only when it has more than 255 elements.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace databuild {

struct TypedArraySource {
    enum class Kind { Bytes, Shorts, Ints, List };
    Kind kind = Kind::Ints;
    std::vector<int32_t> values;             // Bytes, Shorts, Ints
    std::vector<TypedArraySource> elements;  // List
    int line = 0;                            // where the array starts
};

// Parses a source; DataBuildError "<file>:<line>: ..." for a syntax error, a
// value outside its kind, more than 65535 elements or lists nested deeper
// than the reader takes.
TypedArraySource parseTypedArray(std::string_view text, const std::string& file);

std::vector<uint8_t> writeTypedArray(const TypedArraySource& array);

// An array of ints, as the generators make them.
TypedArraySource intArray(std::vector<int32_t> values);

}  // namespace databuild
