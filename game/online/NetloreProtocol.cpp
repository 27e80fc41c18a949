// The leaderboard protocol: packing a request text, splitting an answer into
// fields, reading numbers leniently, and the names a request may carry.
#include <string>
#include <vector>

#include "game/online/Netlore.h"
#include "platform/net/Connector.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

constexpr int32_t kPoolEmpty = 14;
constexpr char16_t kSeparator = u'|';

}  // namespace

char16_t Netlore::encodeChar(int32_t value) {
    if (value >= 0 && value < 26) return char16_t(u'a' + value);
    if (value >= 26 && value < 52) return char16_t(u'A' + value - 26);
    if (value >= 52 && value < 62) return char16_t(u'0' + value - 52);
    return value == 62 ? u'_' : u'-';
}

String* Netlore::encodeRequest(String* text) {
    const std::u16string units = unitsOf(text);
    std::string packed;
    // Eight bits a character in groups of six, rounded up: three characters are 24 bits and make
    // (24 + 5) / 6 = 4 symbols.
    packed.reserve((units.size() * 8 + 5) / 6);
    uint32_t bits = 0;
    int32_t count = 0;
    for (char16_t c : units) {
        // A character takes eight places in the stream, the eighth always zero. At most four bits
        // wait from the one before, so the pending bits fit easily. "A" (65) gives 65 & 63 = 1,
        // "b", then the two bits left over give 1 again: "bb".
        bits |= uint32_t(uint8_t(c) & 0x7F) << count;
        count += 8;
        for (; count >= 6; count -= 6, bits >>= 6) packed += char(encodeChar(int32_t(bits & 63)));
    }
    if (count > 0) packed += char(encodeChar(int32_t(bits & 63)));
    return newStringFromCString(packed.c_str());
}

String* Netlore::getField(String* text, int32_t index) {
    if (!isLive(text) || index < 0) return nullptr;
    const int32_t n = text->length();
    const char16_t* units = text->m_chars;
    // The separator before the field (none for field 0), and the one after it.
    int32_t start = 0;
    int32_t seen = 0;
    // Starting at 1 makes a leading separator part of field 0: "|a|b" has the fields "|a" and "b".
    int32_t at = 1;
    for (; seen < index; ++seen) {
        while (at < n && units[at] != kSeparator) ++at;
        if (at >= n) return nullptr;
        start = ++at;
    }
    int32_t end = index == 0 ? 1 : start;
    while (end < n && units[end] != kSeparator) ++end;
    // For an empty text the end was set to 1, past its length; 0 gives the empty result instead of
    // a bad substring.
    if (index == 0 && n == 0) end = 0;
    if (end == start) return getStringConstant(kPoolEmpty);
    return text->substring(start, end);
}

int32_t Netlore::readNumber(String* text) {
    if (!isLive(text)) return 0;
    const std::u16string units = unitsOf(text);
    size_t i = 0;
    while (i < units.size() && units[i] <= u' ') ++i;
    bool negative = false;
    if (i < units.size() && (units[i] == u'-' || units[i] == u'+')) negative = units[i++] == u'-';
    int64_t value = 0;
    for (; i < units.size() && units[i] >= u'0' && units[i] <= u'9'; ++i) {
        value = value * 10 + (units[i] - u'0');
        // Holding the value at 2147483648 after each digit keeps a long run from overflowing, and
        // still lets "-2147483648" come out exactly.
        if (value > int64_t(INT32_MAX) + 1) value = int64_t(INT32_MAX) + 1;
    }
    if (negative) value = -value;
    if (value > INT32_MAX) value = INT32_MAX;
    return int32_t(value);
}

String* Netlore::sendableName(String* text) {
    std::string kept;
    for (char16_t c : unitsOf(text)) {
        // The limit counts kept characters, so those left out use no room.
        if (int32_t(kept.size()) >= MAX_SENT_NAME) break;
        if (c >= u'a' && c <= u'z') c = char16_t(c - u'a' + u'A');
        if ((c >= u'A' && c <= u'Z') || (c >= u'0' && c <= u'9') || c == u'_') kept += char(c);
    }
    return newStringFromCString(kept.c_str());
}
