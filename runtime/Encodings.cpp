/*
 * Turns charset names into Charset values and converts between bytes and 16-bit units. The
 * decoders handle one character per call and return the bytes consumed, so a caller loops by
 * advancing that far. Encoding takes two passes: modifiedUtf8Size gives the buffer size, then
 * encodeModifiedUtf8 fills it without a bounds check.
 */
#include "runtime/Encodings.h"

#include "runtime/String.h"

Charset charsetForDecoding(String* name) {
    if (name == nullptr) return Charset::Default8Bit;
    if (String::equalsIgnoreCaseCString(name, "UTF-8")) return Charset::Utf8;
    if (String::equalsIgnoreCaseCString(name, "UTF8")) return Charset::Utf8;
    if (String::equalsCString(name, "ISO-8859-1")) return Charset::Iso8859_1;
    if (String::equalsCString(name, "SJIS")) return Charset::Sjis;
    return Charset::Unknown;
}

Charset charsetForEncoding(String* name) {
    if (name == nullptr) return Charset::Unknown;
    if (String::equalsIgnoreCaseCString(name, "UTF8")) return Charset::Utf8;
    if (String::equalsIgnoreCaseCString(name, "UTF-8")) return Charset::Utf8;
    return Charset::Unknown;
}

int32_t decodeUtf8Char(const uint8_t* bytes, int32_t available, char16_t* unit) {
    uint8_t b = bytes[0];
    if (b < 0x80) {
        *unit = b;
        return 1;
    }
    // Leads from 0xF0 up get no length, so a well-formed four-byte sequence becomes four
    // replacement units, one per byte.
    int32_t need = (b >= 0xC0 && b <= 0xDF) ? 2 : (b >= 0xE0 && b <= 0xEF) ? 3 : 0;
    if (need == 0) {
        *unit = kReplacementUnit;
        return 1;
    }
    if (available < need) {
        *unit = kReplacementUnit;
        return available;
    }
    // For example, E3 81 82 gives 0x3000 | 0x40 | 0x02 = 0x3042.
    if (need == 2) {
        *unit = char16_t(((b & 0x1F) << 6) | (bytes[1] & 0x3F));
    } else {
        *unit = char16_t(((b & 0x0F) << 12) | ((bytes[1] & 0x3F) << 6) | (bytes[2] & 0x3F));
    }
    return need;
}

int32_t decodeSjisChar(const uint8_t* bytes, int32_t available, char16_t* unit) {
    uint8_t b = bytes[0];
    // The pair 82 A0 becomes the unit 0x82A0; no mapping to Unicode takes place.
    bool lead = b >= 0x80 && (b < 0xA0 || b >= 0xE0);
    if (lead && available >= 2) {
        *unit = char16_t((b << 8) | bytes[1]);
        return 2;
    }
    *unit = b;
    return 1;
}

int64_t modifiedUtf8Size(const char16_t* units, int32_t count) {
    // 64 bits wide, since three bytes per unit can exceed the int32_t range.
    int64_t size = 0;
    for (int32_t i = 0; i < count; ++i) {
        char16_t u = units[i];
        // These ranges must match the branches of encodeModifiedUtf8, or its output would not fit
        // the size given here.
        size += (u >= 1 && u <= 0x7F) ? 1 : (u <= 0x7FF) ? 2 : 3;
    }
    return size;
}

void encodeModifiedUtf8(const char16_t* units, int32_t count, uint8_t* out) {
    for (int32_t i = 0; i < count; ++i) {
        char16_t u = units[i];
        if (u >= 1 && u <= 0x7F) {
            *out++ = uint8_t(u);
        } else if (u <= 0x7FF) {
            *out++ = uint8_t(0xC0 | ((u >> 6) & 0x1F));
            *out++ = uint8_t(0x80 | (u & 0x3F));
        } else {
            *out++ = uint8_t(0xE0 | (u >> 12));
            *out++ = uint8_t(0x80 | ((u >> 6) & 0x3F));
            *out++ = uint8_t(0x80 | (u & 0x3F));
        }
    }
}
