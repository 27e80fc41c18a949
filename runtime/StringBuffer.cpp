/*
 * Edits text held as UTF-16 units in a native block that m_chars points to. The insert overloads
 * turn their value into units and end in insertChars, which cuts the offset, makes room, shifts
 * the tail and has setLength store the new length with a 0 after it. Growth replaces the block, so
 * a pointer into it is stale after any call that may grow. When memory runs out, the edit is
 * dropped and the old text stays.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "runtime/Array.h"
#include "runtime/Exceptions.h"
#include "runtime/MemoryManager.h"
#include "runtime/NumberText.h"
#include "runtime/String.h"
#include "runtime/TextRanges.h"

#include "log/DebugPrintf.h"

namespace {

// Takes a zero-filled block of capacity units and attaches it, its owner
// the m_chars field. Answers false (the buffer unchanged) without memory.
bool attachBlock(StringBuffer* sb, int64_t capacity) {
    if (capacity > INT32_MAX / int32_t(sizeof(char16_t))) {
        DebugPrintf("StringBuffer: no memory for %lld characters", (long long)capacity);
        return false;
    }
    void* data = allocNativeBuffer(size_t(capacity) * sizeof(char16_t));
    if (data == nullptr) {
        DebugPrintf("StringBuffer: no memory for %lld characters", (long long)capacity);
        return false;
    }
    // Read only now: the allocation may have moved the old block.
    char16_t* old = sb->m_chars;
    if (old != nullptr) {
        // Copies the whole old capacity, so the new block must be at least as large; grow sees to
        // that by asking for no less than double.
        std::memcpy(data, old, size_t(sb->m_capacity) * sizeof(char16_t));
        freeNativeBuffer(old);
    }
    sb->m_chars = static_cast<char16_t*>(data);
    registerNativeBufferOwner(sb, data, reinterpret_cast<void**>(&sb->m_chars));
    sb->m_capacity = int32_t(capacity);
    return true;
}

// Growth: max(needed, 2 x capacity).
bool grow(StringBuffer* sb, int64_t needed) {
    // At capacity 16, needed 18 gives 32 and needed 40 gives 40. The 64-bit product cannot
    // overflow before attachBlock checks it.
    return attachBlock(sb, std::max<int64_t>(needed, int64_t(sb->m_capacity) * 2));
}

// Room for count more units and the 0 after them.
bool makeRoom(StringBuffer* sb, int32_t count) {
    int64_t needed = int64_t(sb->m_length) + count + 1;
    return sb->m_capacity >= needed || grow(sb, needed);
}

// An offset equal to length is valid and means the end of the text. With length 10, offset 12 is
// reported and becomes 10, and -3 becomes 0.
int32_t cutOffset(int32_t offset, int32_t length, const char* operation) {
    if (offset >= 0 && offset <= length) return offset;
    reportOutOfRange(operation);
    return std::clamp(offset, 0, length);
}

template <size_t N>
StringBuffer* insertText(StringBuffer* sb, int32_t offset, const char (&text)[N], int32_t length) {
    char16_t units[N];
    // Through unsigned char, so a byte such as 0xE9 becomes 0x00E9 and not 0xFFE9 where char is
    // signed.
    for (int32_t i = 0; i < length; ++i) units[i] = static_cast<unsigned char>(text[i]);
    return sb->insertChars(offset, units, length);
}

}  // namespace

StringBuffer::StringBuffer(int32_t capacity) : Object(kClassId) {
    if (capacity > 0) attachBlock(this, capacity);
}

StringBuffer::StringBuffer(String* text) : Object(kClassId) {
    if (!nullCheck(text)) return;
    // The extra unit leaves a 0 after the copied text, since the block comes zero-filled: "abc"
    // takes 4 units.
    if (!attachBlock(this, int64_t(text->length()) + 1)) return;
    std::memcpy(m_chars, text->m_chars, size_t(text->length()) * sizeof(char16_t));
    m_length = text->length();
}

StringBuffer::~StringBuffer() {
    if (m_chars != nullptr) freeNativeBuffer(m_chars);
    m_chars = nullptr;
}

String* StringBuffer::toString() { return newObject<String>(this); }

void StringBuffer::ensureCapacity(int32_t minimum) {
    if (m_capacity < minimum) grow(this, minimum);
}

void StringBuffer::setLength(int32_t newLength) {
    if (newLength < 0) {
        reportOutOfRange("setLength");
        return;
    }
    // With a spare unit the 0 goes in right after the text; at an exact fit there is no room for
    // it. After a growth the units past the old capacity are already 0.
    if (m_capacity > newLength) {
        m_chars[newLength] = 0;
    } else if (m_capacity < newLength && !grow(this, newLength)) {
        return;
    }
    m_length = newLength;
}

char16_t StringBuffer::charAt(int32_t index) {
    if (index < 0 || index >= m_length) {
        reportOutOfRange("charAt");
        return 0;
    }
    return m_chars[index];
}

void StringBuffer::setCharAt(int32_t index, char16_t unit) {
    if (index < 0 || index >= m_length) {
        reportOutOfRange("setCharAt");
        return;
    }
    m_chars[index] = unit;
}

// units must not point into this buffer, because makeRoom may free the block they lie in.
// Inserting 2 units at offset 1 of "abcd" moves the 3 units from 1 to 3, fills 1 and 2 and makes
// the length 6.
StringBuffer* StringBuffer::insertChars(int32_t offset, const char16_t* units, int32_t count) {
    if (count <= 0) return this;
    if (units == nullptr) {
        DebugPrintf("NullPointer");
        reportRuntimeError();
        return this;
    }
    offset = cutOffset(offset, m_length, "insert");
    if (!makeRoom(this, count)) return this;
    if (offset < m_length)
        std::memmove(m_chars + offset + count, m_chars + offset,
                     size_t(m_length - offset) * sizeof(char16_t));
    std::memcpy(m_chars + offset, units, size_t(count) * sizeof(char16_t));
    // makeRoom left a unit beyond the new length, so this writes the 0 and never allocates.
    setLength(m_length + count);
    return this;
}

StringBuffer* StringBuffer::insert(int32_t offset, String* text) {
    if (!isLive(text)) return insertText(this, offset, "null", 4);
    // The room first: then the text's units are read where they now are.
    if (!makeRoom(this, text->length())) return this;
    // The second makeRoom, inside insertChars, finds the room already there, so text->m_chars
    // stays valid through the copy.
    return insertChars(offset, text->m_chars, text->length());
}

StringBuffer* StringBuffer::insert(int32_t offset, Object* object) {
    if (!isLive(object)) return insertText(this, offset, "null", 4);
    return insert(offset, object->toString());
}

StringBuffer* StringBuffer::insert(int32_t offset, bool value) {
    return value ? insertText(this, offset, "true", 4) : insertText(this, offset, "false", 5);
}

StringBuffer* StringBuffer::insert(int32_t offset, char16_t unit) {
    return insertChars(offset, &unit, 1);
}

StringBuffer* StringBuffer::insert(int32_t offset, int32_t value) {
    NumberText t(value);
    return insertText(this, offset, t.text, t.length);
}

StringBuffer* StringBuffer::insert(int32_t offset, int64_t value) {
    NumberText t(value);
    return insertText(this, offset, t.text, t.length);
}

StringBuffer* StringBuffer::insert(int32_t offset, float value) {
    return insert(offset, double(value));
}

StringBuffer* StringBuffer::insert(int32_t offset, double value) {
    NumberText t(value);
    return insertText(this, offset, t.text, t.length);
}

StringBuffer* StringBuffer::insertCString(int32_t offset, const char* text) {
    if (text == nullptr) {
        DebugPrintf("NullPointer");
        reportRuntimeError();
        return this;
    }
    std::u16string units;
    for (const char* p = text; *p != 0; ++p) units.push_back(static_cast<unsigned char>(*p));
    return insertChars(offset, units.data(), int32_t(units.size()));
}

// An end past the text is cut without a report, while a negative start is reported. Deleting 2 to
// 4 from "abcdef" moves the last 2 units to 2 and leaves "abef".
StringBuffer* StringBuffer::delete_(int32_t start, int32_t end) {
    end = std::min(end, m_length);
    if (start < 0) {
        reportOutOfRange("delete");
        start = 0;
    }
    if (end <= start) return this;
    std::memmove(m_chars + start, m_chars + end, size_t(m_length - end) * sizeof(char16_t));
    setLength(m_length - (end - start));
    return this;
}

StringBuffer* StringBuffer::deleteCharAt(int32_t index) {
    // Checked here because delete_ would take an index equal to m_length as an empty range and
    // report nothing.
    if (index < 0 || index >= m_length) {
        reportOutOfRange("deleteCharAt");
        return this;
    }
    return delete_(index, index + 1);
}

StringBuffer* StringBuffer::reverse() {
    if (m_length > 1) std::reverse(m_chars, m_chars + m_length);
    return this;
}

void StringBuffer::getChars(int32_t srcBegin, int32_t srcEnd, CharArray* dst, int32_t dstBegin) {
    copyUnitsToArray(m_chars, m_length, srcBegin, srcEnd, dst, dstBegin, "getChars");
}
