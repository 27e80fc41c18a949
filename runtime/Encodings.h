// Byte rules of the charsets: how a charset name is recognised, one decoding
// step of UTF-8 and of SJIS, and the modified-UTF-8 encoder. The String
// members that make and take bytes are built on these.
#pragma once

#include <cstdint>

class String;

enum class Charset {
    Default8Bit,  // no name: one unit per byte
    Iso8859_1,    // decoded as the default; no encoder
    Utf8,
    Sjis,         // no encoder
    Unknown,
};

// Decoding: null, then "UTF-8" and "UTF8" (ASCII case ignored), then
// "ISO-8859-1" and "SJIS" (case matters); a name that is one of these or a
// beginning of one selects it, the first in that order winning.
Charset charsetForDecoding(String* name);
// Encoding: "UTF8", then "UTF-8" (case ignored) select UTF-8; every other
// name, null included, is Unknown.
Charset charsetForEncoding(String* name);

constexpr char16_t kReplacementUnit = 0xFFFD;

// One character from bytes[0 .. available), available >= 1: stores its unit
// and answers the bytes consumed (1 to 3, never more than available).
// Continuation bytes are taken by their low six bits, unchecked; 0xC0 0x80
// gives 0. A byte 0x80 to 0xBF or 0xF0 to 0xFF, or a sequence cut short,
// gives kReplacementUnit (a cut sequence consumes what is left).
int32_t decodeUtf8Char(const uint8_t* bytes, int32_t available, char16_t* unit);

// One SJIS character: a lead byte (0x80 to 0x9F, 0xE0 to 0xFF) and its
// follower make the unit lead << 8 | follower; any other byte is its own
// unit. A lead byte at the end of the bytes stands alone.
int32_t decodeSjisChar(const uint8_t* bytes, int32_t available, char16_t* unit);

// Modified UTF-8 (the unit 0 as C0 80, each surrogate on its own): the byte
// count of the units, and the encoder writing exactly that many bytes.
int64_t modifiedUtf8Size(const char16_t* units, int32_t count);
void encodeModifiedUtf8(const char16_t* units, int32_t count, uint8_t* out);
