// Text conversions of the data builder. Sources are UTF-8 (JSON); the device
// formats store modified UTF-8, the form DataInputStream.readUTF reads: every
// UTF-16 unit is encoded on its own, U+0000 as C0 80, a supplementary
// character as two 3-byte sequences (one per surrogate).
#pragma once

#include <string>
#include <string_view>

namespace databuild {

// Strict UTF-8 decoding (no overlong forms, no encoded surrogates, nothing
// above U+10FFFF); throws DataBuildError naming the byte offset of a fault.
std::u16string utf8ToUtf16(std::string_view utf8);

std::string encodeModifiedUtf8(std::u16string_view units);

// Byte length of encodeModifiedUtf8 (units) without building it.
size_t modifiedUtf8Length(std::u16string_view units);

}  // namespace databuild
