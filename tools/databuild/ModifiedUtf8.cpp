/*
 * Decodes strict UTF-8 into UTF-16 units and encodes such units as modified UTF-8. The two steps
 * are separate, so text can be measured or changed as units in between. The encoder treats each
 * unit alone and needs no knowledge of surrogate pairs.
 */
#include "tools/databuild/ModifiedUtf8.h"

#include <cstdint>

#include "tools/databuild/DataBuildError.h"

namespace databuild {

namespace {

[[noreturn]] void malformed(size_t offset, const char* what) {
    throw DataBuildError("malformed UTF-8 at byte " + std::to_string(offset) + ": " + what);
}

}  // namespace

std::u16string utf8ToUtf16(std::string_view utf8) {
    std::u16string out;
    // Enough for any input: a sequence never gives more units than it has bytes.
    out.reserve(utf8.size());
    size_t i = 0;
    while (i < utf8.size()) {
        const size_t start = i;
        const uint8_t lead = static_cast<uint8_t>(utf8[i++]);
        if (lead < 0x80) {
            out.push_back(lead);
            continue;
        }
        int extra;
        uint32_t cp;
        // The smallest code point that needs this many bytes; a lower result is an overlong form.
        // C0 80 decodes to 0, below 0x80, so the modified form of U+0000 is refused as input.
        uint32_t minimum;
        if ((lead & 0xE0) == 0xC0) {
            extra = 1, cp = lead & 0x1F, minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            extra = 2, cp = lead & 0x0F, minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            extra = 3, cp = lead & 0x07, minimum = 0x10000;
        } else {
            malformed(start, "invalid lead byte");
        }
        for (int k = 0; k < extra; ++k) {
            if (i >= utf8.size()) malformed(start, "truncated sequence");
            const uint8_t next = static_cast<uint8_t>(utf8[i++]);
            if ((next & 0xC0) != 0x80) malformed(start, "invalid continuation byte");
            cp = (cp << 6) | (next & 0x3F);
        }
        if (cp < minimum) malformed(start, "overlong form");
        if (cp >= 0xD800 && cp <= 0xDFFF) malformed(start, "encoded surrogate");
        if (cp > 0x10FFFF) malformed(start, "code point above U+10FFFF");
        if (cp >= 0x10000) {
            // U+1F600 leaves 0xF600, which splits into D83D and DE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}

std::string encodeModifiedUtf8(std::u16string_view units) {
    std::string out;
    out.reserve(modifiedUtf8Length(units));
    for (char16_t u : units) {
        // Zero skips the one-byte case and becomes C0 80, so the output holds no zero byte. The
        // surrogate D83D takes the three-byte case and becomes ED A0 BD.
        if (u != 0 && u < 0x80) {
            out.push_back(static_cast<char>(u));
        } else if (u < 0x800) {
            out.push_back(static_cast<char>(0xC0 | (u >> 6)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        } else {
            out.push_back(static_cast<char>(0xE0 | (u >> 12)));
            out.push_back(static_cast<char>(0x80 | ((u >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (u & 0x3F)));
        }
    }
    return out;
}

// The size classes must match the branches of encodeModifiedUtf8.
size_t modifiedUtf8Length(std::u16string_view units) {
    size_t n = 0;
    for (char16_t u : units) n += (u != 0 && u < 0x80) ? 1 : (u < 0x800 ? 2 : 3);
    return n;
}

}  // namespace databuild
