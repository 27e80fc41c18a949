/*
 * Builds, compares, searches and converts 16-bit texts that hold their length and a terminating 0.
 * New text passes through one route: reserveUnits chooses inline or heap storage and leaves the
 * String empty, then fillWith runs a writer, ends the text and sets the count. Writers fetch their
 * source addresses after that allocation, because allocating may move heap blocks. Multi-byte
 * decoding does not know its result length in advance, so it collects units in one scratch buffer
 * shared by the process, under a lock held until the result is copied out. Unusable ranges and
 * nulls are reported, and work continues with a cut range or a neutral answer.
 */
#include "runtime/String.h"

#include <algorithm>
#include <cstring>

#include "runtime/RuntimeProcess.h"
#include "runtime/Array.h"
#include "runtime/Encodings.h"
#include "runtime/Exceptions.h"
#include "runtime/MemoryManager.h"
#include "runtime/NumberText.h"
#include "runtime/RuntimeLock.h"
#include "runtime/StaticClass.h"
#include "runtime/TextRanges.h"

#include "log/DebugPrintf.h"

namespace {

// Starting capacity in units. One place is kept for the terminating 0, so up to 255 decoded units
// fit before the buffer has to grow.
constexpr int32_t kScratchCapacity = 256;

// Maps one unit to one unit ('A' 65 becomes 'a' 97) and leaves everything outside A-Z alone, so a
// mapped text keeps its length.
char16_t lowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }
char16_t upperAscii(char16_t c) { return (c >= u'a' && c <= u'z') ? char16_t(c - 32) : c; }

// Cuts [offset, offset + count) to [0, size), reporting a range that did not
// fit. A negative count becomes 0.
void cutRegion(int32_t& offset, int32_t& count, int32_t size, const char* operation) {
    // The sum is made in 64 bits so that a large offset plus a large count cannot wrap and pass
    // the test below.
    int64_t begin = offset, end = int64_t(offset) + count;
    if (begin >= 0 && count >= 0 && end <= size) return;
    reportOutOfRange(operation);
    begin = std::clamp<int64_t>(begin, 0, size);
    // The end is clamped against the already clamped begin, so the count cannot turn negative.
    // With size 10, offset -2 and count 5 become 0 and 3; offset 4 and count -1 become 4 and 0.
    end = std::clamp<int64_t>(end, begin, size);
    offset = int32_t(begin);
    count = int32_t(end - begin);
}

// Gives the String room for n units and the terminating 0: inline for up to
// 14 units, else a block whose owner is m_chars. Answers the unit buffer, or
// null (the String left empty) when no memory is left.
char16_t* reserveUnits(String* s, int32_t n) {
    // The earlier block is released before the new text is written, so a source must not point
    // into this String's own old text.
    if (s->m_chars != nullptr && s->m_chars != s->m_inlineChars) freeNativeBuffer(s->m_chars);
    // From here the String is a valid empty text, which is what remains if the allocation below
    // fails.
    s->m_chars = s->m_inlineChars;
    s->m_count = 1;
    s->m_inlineChars[0] = 0;
    if (n <= 0) return s->m_inlineChars;
    // With 16 inline units, 14 characters give 15 < 16 and stay inline; 15 characters give 16 and
    // go to the heap.
    if (n + 1 < String::kInlineUnits) return s->m_inlineChars;
    // Keeps the byte size within 32 bits: the largest accepted n is 1073741822, and (n + 1) * 2 is
    // then 2147483646.
    if (n >= INT32_MAX / int32_t(sizeof(char16_t))) {
        DebugPrintf("String: no memory for %d characters", n);
        return nullptr;
    }
    void* data = allocNativeBuffer((size_t(n) + 1) * sizeof(char16_t));
    if (data == nullptr) {
        DebugPrintf("String: no memory for %d characters", n);
        return nullptr;
    }
    s->m_chars = static_cast<char16_t*>(data);
    // The registration passes the address of the field, not its value, so m_chars itself is
    // recorded as the block's owner. The return reads the field again for the same reason.
    registerNativeBufferOwner(s, data, reinterpret_cast<void**>(&s->m_chars));
    return s->m_chars;
}

// Fills s with n units written by write(out) (not called for none). write
// runs after every allocation, so the sources it reads are where they now are.
template <class Write>
void fillWith(String* s, int32_t n, Write&& write) {
    if (n < 0) n = 0;
    char16_t* out = reserveUnits(s, n);
    if (out == nullptr) return;
    if (n > 0) write(out);
    out[n] = 0;
    // The count is set last. Until then it is 1, so a failed reservation or an unfinished fill
    // reads as an empty text.
    s->m_count = n + 1;
}

// Answers null when the object itself cannot be made. When just its unit block cannot, the caller
// gets an empty String instead, so a non-null answer does not prove that the text was stored.
template <class Write>
String* makeString(int32_t n, Write&& write) {
    String* s = newObject<String>();
    if (s != nullptr) fillWith(s, n, std::forward<Write>(write));
    return s;
}

// Units are widened by value, so 8-bit sources must be passed as unsigned char.
template <class Unit>
void fillFrom(String* s, const Unit* units, int32_t n) {
    fillWith(s, n, [&](char16_t* out) {
        for (int32_t i = 0; i < n; ++i) out[i] = char16_t(units[i]);
    });
}

// Takes the length from the caller and does not look for a terminating 0.
String* stringOfText(const char* text, int32_t length) {
    return makeString(length, [&](char16_t* out) {
        for (int32_t i = 0; i < length; ++i) out[i] = static_cast<unsigned char>(text[i]);
    });
}

// Decodes the region through the scratch buffer, one step per character.
template <class Step>
void decodeThroughScratch(String* s, ByteArray* bytes, int32_t offset, int32_t length,
                          const char* operation, Step step) {
    // Reserving 0 units drops any earlier text, so a refused source leaves an empty String and not
    // the old one.
    if (!nullCheck(bytes)) {
        reserveUnits(s, 0);
        return;
    }
    cutRegion(offset, length, bytes->m_length, operation);
    // A contended wait is a safe region: a collection by the holder goes on.
    RuntimeLockGuard guard(String::sharedBufferLock());
    // sharedBuffer takes the same lock again on this thread, so this relies on the lock being
    // re-entrant.
    StringBuffer* buffer = String::sharedBuffer();
    if (buffer == nullptr) {
        reserveUnits(s, 0);
        return;
    }
    buffer->setLength(0);
    for (int32_t p = 0; p < length;) {
        // Growing the buffer may move the bytes: their address is taken anew.
        const uint8_t* source = reinterpret_cast<const uint8_t*>(bytes->m_data) + offset + p;
        char16_t unit;
        // A step writes one unit and answers how many bytes it used. It must answer at least 1, or
        // the loop would not advance.
        p += step(source, length - p, &unit);
        int32_t n = buffer->m_length;
        // The direct store needs room for the unit and the 0 after it. At capacity 256 it serves
        // lengths up to 254; at 255 insertChars takes over and makes room.
        if (n + 1 < buffer->m_capacity) {
            buffer->m_chars[n] = unit;
            buffer->m_chars[n + 1] = 0;
            buffer->m_length = n + 1;
        } else {
            buffer->insertChars(n, &unit, 1);
        }
    }
    // The guard is still held here, so no other decoder can reset the scratch buffer before its
    // units are copied. The writer reads m_chars after the String's block has been allocated.
    fillWith(s, buffer->m_length, [buffer](char16_t* out) {
        std::memcpy(out, buffer->m_chars, size_t(buffer->m_length) * sizeof(char16_t));
    });
}

}  // namespace

// Returns to the caller after reporting, so each caller must cut its range or leave before it
// touches memory.
void reportOutOfRange(const char* operation) {
    DebugPrintf("%s OOB", operation);
    reportRuntimeError();
}

// Shared range copy into a char array. A range that does not fit is reported, and the part lying
// inside both source and destination is still copied.
void copyUnitsToArray(const char16_t* source, int32_t size, int32_t srcBegin, int32_t srcEnd,
                      CharArray* dst, int32_t dstBegin, const char* operation) {
    if (!nullCheck(dst)) return;
    // An empty or reversed range copies nothing and is not reported, even when the destination
    // index is out of range.
    if (int64_t(srcEnd) - srcBegin <= 0) return;
    int64_t from = srcBegin, to = srcEnd, at = dstBegin;
    if (from < 0 || to > size || at < 0 || at + (to - from) > dst->m_length) {
        reportOutOfRange(operation);
        // Cutting the front moves both sides together, so each unit still lands where it would
        // have. With srcBegin -2, srcEnd 5, dstBegin 0, a source of 10 and an array of 4, units 0
        // and 1 go to places 2 and 3.
        if (from < 0) { at -= from; from = 0; }
        if (at < 0) { from -= at; at = 0; }
        to = std::min<int64_t>(to, size);
        // The end is cut after the front because the room left depends on the final destination
        // index. A destination index beyond the array makes the range negative, and the next test
        // leaves.
        to = std::min<int64_t>(to, from + (dst->m_length - at));
        if (to <= from) return;
    }
    std::memcpy(dst->data() + at, source + from, size_t(to - from) * sizeof(char16_t));
}

// ---- construction -----------------------------------------------------------

String::String(String* other) : String() {
    // The delegated default constructor has already made an empty text, so returning here leaves a
    // usable String.
    if (!nullCheck(other)) return;
    fillWith(this, other->length(), [other](char16_t* out) {
        std::memcpy(out, other->m_chars, size_t(other->length()) * sizeof(char16_t));
    });
}

String::String(CharArray* chars) : String() {
    // The length is read just for a live array; a null goes on with length 0 to initFromCharArray,
    // which reports it.
    initFromCharArray(chars, 0, isLive(chars) ? chars->m_length : 0);
}

String::String(CharArray* chars, int32_t offset, int32_t count) : String() {
    initFromCharArray(chars, offset, count);
}

String::String(StringBuffer* buffer) : String() {
    if (!nullCheck(buffer)) return;
    // A buffer of capacity 0 has null m_chars, but its length is then 0 and the writer is not
    // called.
    fillWith(this, buffer->m_length, [buffer](char16_t* out) {
        std::memcpy(out, buffer->m_chars, size_t(buffer->m_length) * sizeof(char16_t));
    });
}

String::String(ByteArray* bytes) : String() {
    initFromBytes(bytes, 0, isLive(bytes) ? bytes->m_length : 0);
}

String::String(ByteArray* bytes, int32_t offset, int32_t length) : String() {
    initFromBytes(bytes, offset, length);
}

String::String(ByteArray* bytes, String* charsetName) : String() {
    decodeBytes(bytes, 0, isLive(bytes) ? bytes->m_length : 0, charsetName);
}

String::String(ByteArray* bytes, int32_t offset, int32_t length, String* charsetName)
    : String() {
    decodeBytes(bytes, offset, length, charsetName);
}

String::~String() {
    // The inline units are part of the object and must not be handed to freeNativeBuffer.
    if (m_chars != nullptr && m_chars != m_inlineChars) freeNativeBuffer(m_chars);
    m_chars = nullptr;
}

// The offset and count are not checked against the source, whose size is unknown here. A null
// source is accepted without a report when count is 0 or less.
void String::initChars(const char16_t* units, int32_t offset, int32_t count) {
    if (units == nullptr && count > 0) {
        DebugPrintf("NullPointer");
        reportRuntimeError();
        count = 0;
    }
    // The offset is added just when there is something to read, which avoids arithmetic on a null
    // pointer.
    fillFrom(this, count > 0 ? units + offset : units, count);
}

void String::initFromCString(const char* text) {
    if (text == nullptr) {
        DebugPrintf("NullPointer");
        reportRuntimeError();
        text = "";
    }
    // Reading the bytes as unsigned turns 0xE9 into unit 0x00E9; a signed char would widen to
    // 0xFFE9.
    fillFrom(this, reinterpret_cast<const unsigned char*>(text), int32_t(std::strlen(text)));
}

void String::initFromWide(const char16_t* text) {
    if (text == nullptr) {
        DebugPrintf("NullPointer");
        reportRuntimeError();
        text = u"";
    }
    int32_t n = 0;
    while (text[n] != 0) ++n;
    fillFrom(this, text, n);
}

void String::initFromCharArray(CharArray* chars, int32_t offset, int32_t count) {
    if (!nullCheck(chars)) {
        reserveUnits(this, 0);
        return;
    }
    cutRegion(offset, count, chars->m_length, "String(char[])");
    // The array's address is taken inside the writer, after the allocation that could have moved
    // it.
    fillWith(this, count, [&](char16_t* out) {
        std::memcpy(out, chars->data() + offset, size_t(count) * sizeof(char16_t));
    });
}

void String::initFromBuffer(const char16_t* units, int32_t count) { initChars(units, 0, count); }

void String::initFromBytes(ByteArray* bytes, int32_t offset, int32_t length) {
    if (!nullCheck(bytes)) {
        reserveUnits(this, 0);
        return;
    }
    cutRegion(offset, length, bytes->m_length, "String(byte[])");
    fillWith(this, length, [&](char16_t* out) {
        // Array bytes are signed; through this cast a stored -1 becomes unit 255.
        const uint8_t* source = reinterpret_cast<const uint8_t*>(bytes->data()) + offset;
        for (int32_t i = 0; i < length; ++i) out[i] = source[i];
    });
}

// Null arrays and bad ranges are left to the chosen decoder. An unknown charset leaves the switch
// without looking at the bytes, so they are not checked in that case.
void String::decodeBytes(ByteArray* bytes, int32_t offset, int32_t length, String* charsetName) {
    switch (charsetForDecoding(charsetName)) {
        case Charset::Default8Bit:
        case Charset::Iso8859_1:
            initFromBytes(bytes, offset, length);
            return;
        case Charset::Utf8:
            decodeUTF8(bytes, offset, length);
            return;
        case Charset::Sjis:
            decodeSJIS(bytes, offset, length);
            return;
        case Charset::Unknown:
            break;
    }
    std::string name = toCString(charsetName);
    DebugPrintf("String(byte[],String): unsupported charset \"%s\"", name.c_str());
    reserveUnits(this, 0);
}

void String::decodeUTF8(ByteArray* bytes, int32_t offset, int32_t length) {
    decodeThroughScratch(this, bytes, offset, length, "decodeUTF8", decodeUtf8Char);
}

void String::decodeSJIS(ByteArray* bytes, int32_t offset, int32_t length) {
    decodeThroughScratch(this, bytes, offset, length, "decodeSJIS", decodeSjisChar);
}

String* newStringFromByteRegion(ByteArray* bytes, int32_t offset, int32_t length) {
    if (!nullCheck(bytes)) return nullptr;
    cutRegion(offset, length, bytes->m_length, "newStringFromByteRegion");
    const int8_t* data = bytes->data();
    // The scan stops at the first 0 or at the cut length, so bytes 'a', 'b', 0, 'c' give n = 2.
    int32_t n = 0;
    while (n < length && data[offset + n] != 0) ++n;
    String* s = newObject<String>();
    // The array is passed again instead of the data pointer, since making the String may have
    // moved the bytes.
    if (s != nullptr) s->initFromBytes(bytes, offset, n);
    return s;
}

// ---- queries ------------------------------------------------------------------

bool String::equals(Object* other) {
    if (other == this) return true;
    // The class is tested before the cast. Null is an ordinary unequal value here and is not
    // reported.
    if (!isLive(other) || other->m_classId != ClassId::String) return false;
    const String* s = static_cast<const String*>(other);
    // Equal counts mean equal lengths, so the comparison below stays inside both texts.
    if (s->m_count != m_count) return false;
    return std::memcmp(s->m_chars, m_chars, size_t(length()) * sizeof(char16_t)) == 0;
}

int32_t String::hashCode() {
    // Unsigned arithmetic gives defined wrapping on overflow. "ab" gives 97 * 31 + 98 = 3105.
    uint32_t h = 0;
    for (int32_t i = 0, n = length(); i < n; ++i) h = h * 31u + m_chars[i];
    return int32_t(h);
}

bool String::equalsIgnoreCase(String* other) {
    if (!isLive(other) || other->m_count != m_count) return false;
    for (int32_t i = 0, n = length(); i < n; ++i)
        if (lowerAscii(m_chars[i]) != lowerAscii(other->m_chars[i])) return false;
    return true;
}

int32_t String::compareTo(String* other) {
    if (!nullCheck(other)) return 0;
    // Position min(lengths) holds the shorter text's terminating 0.
    int32_t last = std::min(length(), other->length());
    for (int32_t i = 0; i <= last; ++i) {
        // When one text begins the other, the difference comes from the longer text's next unit
        // and not from the lengths.
        int32_t d = int32_t(m_chars[i]) - int32_t(other->m_chars[i]);
        if (d != 0) return d;
    }
    return 0;
}

bool String::regionMatches(bool ignoreCase, int32_t toffset, String* other, int32_t ooffset,
                           int32_t len) {
    if (!nullCheck(other)) return false;
    // Subtracting in 64 bits avoids overflow in offset + len. A text of 5 and a len of 3 allow
    // offsets 0 to 2. A len of 0 or less that passes here compares nothing and answers true.
    if (toffset < 0 || ooffset < 0 || toffset > int64_t(length()) - len ||
        ooffset > int64_t(other->length()) - len)
        return false;
    for (int32_t i = 0; i < len; ++i) {
        char16_t a = m_chars[toffset + i];
        char16_t b = other->m_chars[ooffset + i];
        if (a == b) continue;
        if (!ignoreCase) return false;
        char16_t ua = upperAscii(a), ub = upperAscii(b);
        if (ua == ub || lowerAscii(ua) == lowerAscii(ub)) continue;
        return false;
    }
    return true;
}

bool String::startsWith(String* prefix) { return startsWith(prefix, 0); }

bool String::startsWith(String* prefix, int32_t toffset) {
    // A null prefix answers false without a report, whereas endsWith reports a null suffix.
    if (!isLive(prefix)) return false;
    int32_t n = prefix->length();
    if (toffset < 0 || toffset > int64_t(length()) - n) return false;
    return std::memcmp(m_chars + toffset, prefix->m_chars, size_t(n) * sizeof(char16_t)) == 0;
}

bool String::endsWith(String* suffix) {
    if (!nullCheck(suffix)) return false;
    // A suffix longer than the text gives a negative start, which startsWith refuses.
    return startsWith(suffix, length() - suffix->length());
}

// Units are compared as ints, so a ch above 0xFFFF or below 0 matches nothing. A start beyond the
// end answers -1.
int32_t String::indexOf(int32_t ch, int32_t fromIndex) {
    int32_t n = length();
    if (fromIndex < 0) fromIndex = 0;
    for (int32_t i = fromIndex; i < n; ++i)
        if (int32_t(m_chars[i]) == ch) return i;
    return -1;
}

int32_t String::indexOf(String* text) { return indexOf(text, 0); }

int32_t String::indexOf(String* text, int32_t fromIndex) {
    if (!nullCheck(text)) return -1;
    int32_t n = length(), m = text->length();
    if (fromIndex < 0) fromIndex = 0;
    // An empty text is found at the start index itself, the end of the text included; beyond the
    // end the answer is -1.
    if (m == 0) return fromIndex > n ? -1 : fromIndex;
    if (m == 1) return indexOf(int32_t(text->m_chars[0]), fromIndex);
    // When the searched text is longer than this one, n - m is negative and the search ends here.
    if (fromIndex > n - m) return -1;
    const char16_t first = text->m_chars[0];
    for (int32_t i = fromIndex; i <= n - m; ++i) {
        if (m_chars[i] != first) continue;
        // The remaining units are compared after the first one matches. Looking for "ab" in
        // "xaab", place 1 fails on the second unit and place 2 is the answer.
        if (std::memcmp(m_chars + i + 1, text->m_chars + 1, size_t(m - 1) * sizeof(char16_t)) == 0)
            return i;
    }
    return -1;
}

int32_t String::lastIndexOf(int32_t ch) { return lastIndexOf(ch, length() - 1); }

int32_t String::lastIndexOf(int32_t ch, int32_t fromIndex) {
    // A start beyond the end is cut to the last unit; a negative start, or an empty text, skips
    // the loop.
    for (int32_t i = std::min(fromIndex, length() - 1); i >= 0; --i)
        if (int32_t(m_chars[i]) == ch) return i;
    return -1;
}


void String::getChars(int32_t srcBegin, int32_t srcEnd, CharArray* dst, int32_t dstBegin) {
    copyUnitsToArray(m_chars, length(), srcBegin, srcEnd, dst, dstBegin, "getChars");
}

CharArray* String::toCharArray() {
    // An empty text still gets an array, of length 0. The units are read after this allocation.
    CharArray* chars = newCharArray(length());
    if (!nullCheck(chars)) return nullptr;
    if (length() > 0)
        std::memcpy(chars->data(), m_chars, size_t(length()) * sizeof(char16_t));
    return chars;
}

// ---- texts made from this one ---------------------------------------------------

String* String::substring(int32_t begin, int32_t end) {
    // Each end is cut to the text before they make a count.
    const int32_t size = length();
    if (begin < 0 || end > size || begin > end) {
        reportOutOfRange("substring");
        begin = std::clamp(begin, 0, size);
        // On a text of 5, (3, 9) becomes (3, 5) and (4, 2) becomes (4, 4), an empty text.
        end = std::clamp(end, begin, size);
    }
    const int32_t count = end - begin;
    return makeString(count, [&](char16_t* out) {
        std::memcpy(out, m_chars + begin, size_t(count) * sizeof(char16_t));
    });
}

String* String::substring(int32_t begin) { return substring(begin, length()); }

String* String::concat(String* other) {
    if (!nullCheck(other)) return this;
    if (other->length() == 0) return this;
    int64_t total = int64_t(length()) + other->length();
    // This is the same limit that reserveUnits applies. Testing it first lets an oversized result
    // answer this text instead of an empty one.
    if (total >= INT32_MAX / 2) {
        DebugPrintf("concat: text too long");
        reportRuntimeError();
        return this;
    }
    return makeString(int32_t(total), [&](char16_t* out) {
        std::memcpy(out, m_chars, size_t(length()) * sizeof(char16_t));
        std::memcpy(out + length(), other->m_chars, size_t(other->length()) * sizeof(char16_t));
    });
}

String* String::replace(char16_t oldChar, char16_t newChar) {
    // Looking for the unit first avoids an allocation when nothing would change; callers may
    // therefore get the same object back.
    if (oldChar == newChar || indexOf(int32_t(oldChar), 0) < 0) return this;
    return makeString(length(), [&](char16_t* out) {
        for (int32_t i = 0, n = length(); i < n; ++i)
            out[i] = m_chars[i] == oldChar ? newChar : m_chars[i];
    });
}

String* String::toLowerCase() {
    return makeString(length(), [&](char16_t* out) {
        for (int32_t i = 0, n = length(); i < n; ++i) out[i] = lowerAscii(m_chars[i]);
    });
}

String* String::toUpperCase() {
    return makeString(length(), [&](char16_t* out) {
        for (int32_t i = 0, n = length(); i < n; ++i) out[i] = upperAscii(m_chars[i]);
    });
}

String* String::trim() {
    int32_t begin = 0, end = length();
    while (begin < end && m_chars[begin] <= 32) ++begin;
    while (end > begin && m_chars[end - 1] <= 32) --end;
    // Units up to 32 count as blank, control units and 0 included. The second scan stops at begin,
    // so an all-blank text gives a count of 0.
    return makeString(end - begin, [&](char16_t* out) {
        std::memcpy(out, m_chars + begin, size_t(end - begin) * sizeof(char16_t));
    });
}

ByteArray* String::getBytes() {
    ByteArray* bytes = newByteArray(length());
    if (!nullCheck(bytes)) return nullptr;
    int8_t* out = bytes->data();
    // The upper 8 bits are dropped, so unit 0x0141 becomes byte 0x41.
    for (int32_t i = 0, n = length(); i < n; ++i) out[i] = int8_t(m_chars[i] & 0xFF);
    return bytes;
}

ByteArray* String::getBytes(String* charsetName) {
    if (!nullCheck(charsetName)) return nullptr;
    if (charsetForEncoding(charsetName) == Charset::Utf8) return getBytesUTF8();
    return nullptr;
}

ByteArray* String::getBytesUTF8() {
    // A unit can take up to three bytes, so the total for a long text can exceed 32 bits and is
    // held in 64.
    int64_t size = modifiedUtf8Size(m_chars, length());
    if (size > INT32_MAX) {
        DebugPrintf("getBytesUTF8: text too long");
        reportRuntimeError();
        return nullptr;
    }
    // The array has exactly the computed size, so modifiedUtf8Size and encodeModifiedUtf8 must
    // agree on the bytes per unit.
    ByteArray* bytes = newByteArray(int32_t(size));
    if (!nullCheck(bytes)) return nullptr;
    if (size > 0)
        encodeModifiedUtf8(m_chars, length(), reinterpret_cast<uint8_t*>(bytes->data()));
    return bytes;
}

// ---- texts of values --------------------------------------------------------------

String* String::valueOf(int32_t value) {
    NumberText t(value);
    return stringOfText(t.text, t.length);
}

String* String::valueOf(int64_t value) {
    NumberText t(value);
    return stringOfText(t.text, t.length);
}

String* String::valueOf(float value) { return valueOf(double(value)); }

String* String::valueOf(double value) {
    NumberText t(value);
    return stringOfText(t.text, t.length);
}

String* String::valueOf(bool value) {
    return value ? stringOfText("true", 4) : stringOfText("false", 5);
}

String* String::valueOf(char16_t value) {
    // The length is given as 1, so a unit of 0 still makes a text of one character.
    return makeString(1, [value](char16_t* out) { out[0] = value; });
}

String* String::valueOf(CharArray* chars) {
    // Null answers null after the report, not the text "null".
    if (!nullCheck(chars)) return nullptr;
    return chars->toString();
}

String* String::valueOf(CharArray* chars, int32_t offset, int32_t count) {
    return newObject<String>(chars, offset, count);
}

// ---- native side ----------------------------------------------------------------------

std::string String::toCString(String* s) {
    if (!nullCheck(s)) return std::string();
    std::string text(size_t(s->length()), '\0');
    // Units are copied by length, so a 0 unit stays inside the result; code reading it through
    // c_str() stops there.
    for (int32_t i = 0, n = s->length(); i < n; ++i) text[size_t(i)] = char(s->m_chars[i] & 0xFF);
    return text;
}

namespace {

template <class Map>
bool textBeginsName(String* s, const char* name, Map map) {
    if (!nullCheck(s)) return false;
    if (name == nullptr) {
        DebugPrintf("NullPointer");
        reportRuntimeError();
        return false;
    }
    const unsigned char* c = reinterpret_cast<const unsigned char*>(name);
    for (int32_t i = 0, n = s->length(); i < n; ++i) {
        // This test comes before the comparison and keeps the index from passing the name's end.
        // "GE" against "GET" runs out of text and answers true; "GETS" meets the terminating 0 at
        // index 3 and answers false. A caller that needs full equality must also compare lengths.
        if (c[i] == 0) return false;  // the text is longer than the name
        if (map(s->m_chars[i]) != map(char16_t(c[i]))) return false;
    }
    return true;
}

}  // namespace

bool String::equalsCString(String* s, const char* name) {
    return textBeginsName(s, name, [](char16_t u) { return u; });
}

bool String::equalsIgnoreCaseCString(String* s, const char* name) {
    return textBeginsName(s, name, lowerAscii);
}

RuntimeLock& String::sharedBufferLock() {
    // A local static is constructed once, on first use, even when several threads arrive together.
    static RuntimeLock lock;
    return lock;
}

StringBuffer* String::sharedBuffer() {
    RuntimeCore* app = currentRuntime();
    if (app == nullptr) return nullptr;
    // Two threads asking for the first time must not each create a buffer, so the test and the
    // store happen under the lock.
    RuntimeLockGuard guard(sharedBufferLock());
    // If the allocation fails the field stays null and a later call tries again, so callers must
    // handle a null answer.
    if (app->m_scratchBuffer == nullptr) app->m_scratchBuffer = newObject<StringBuffer>(kScratchCapacity);
    return app->m_scratchBuffer;
}
