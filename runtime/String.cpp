#include "runtime/String.h"

#include <cstring>

#include "runtime/Exceptions.h"
#include "runtime/MemoryManager.h"

#include "platform/log/DebugPrintf.h"

String::~String() {
    if (m_chars != nullptr && m_chars != m_inlineChars) freeNativeBuffer(m_chars);
    m_chars = nullptr;
}

bool String::equals(Object* other) {
    if (other == this) return true;
    if (!isLive(other) || other->m_classId != ClassId::String) return false;
    const String* s = static_cast<const String*>(other);
    if (s->m_count != m_count) return false;
    return std::memcmp(s->m_chars, m_chars, size_t(length()) * sizeof(char16_t)) == 0;
}

int32_t String::hashCode() {
    uint32_t h = 0;
    for (int32_t i = 0, n = length(); i < n; ++i) h = h * 31u + m_chars[i];
    return int32_t(h);
}

namespace {

// Gives the String room for n units and the terminating 0: inline for up to
// 14 units, else a block whose owner is m_chars. Answers the unit buffer, or
// null (the String left empty) when no memory is left.
char16_t* reserveUnits(String* s, int32_t n) {
    if (s->m_chars != nullptr && s->m_chars != s->m_inlineChars) freeNativeBuffer(s->m_chars);
    s->m_chars = s->m_inlineChars;
    s->m_count = 1;
    s->m_inlineChars[0] = 0;
    if (n + 1 < String::kInlineUnits) return s->m_inlineChars;
    void* data = allocNativeBuffer((size_t(n) + 1) * sizeof(char16_t));
    if (data == nullptr) {
        DebugPrintf("String: no memory for %d characters", n);
        return nullptr;
    }
    s->m_chars = static_cast<char16_t*>(data);
    registerNativeBufferOwner(s, data, reinterpret_cast<void**>(&s->m_chars));
    return s->m_chars;
}

template <class Unit>
void fill(String* s, const Unit* units, int32_t n) {
    if (n < 0) n = 0;
    char16_t* out = reserveUnits(s, n);
    if (out == nullptr) return;
    for (int32_t i = 0; i < n; ++i) out[i] = char16_t(units[i]);
    out[n] = 0;
    s->m_count = n + 1;
}

}  // namespace

void String::initChars(const char16_t* units, int32_t offset, int32_t count) {
    if (units == nullptr && count > 0) {
        DebugPrintf("NullPointer");
        reportRuntimeError();
        count = 0;
    }
    fill(this, count > 0 ? units + offset : units, count);
}

void String::initFromCString(const char* text) {
    if (text == nullptr) {
        DebugPrintf("NullPointer");
        reportRuntimeError();
        text = "";
    }
    fill(this, reinterpret_cast<const unsigned char*>(text), int32_t(std::strlen(text)));
}

void String::initFromWide(const char16_t* text) {
    if (text == nullptr) {
        DebugPrintf("NullPointer");
        reportRuntimeError();
        text = u"";
    }
    int32_t n = 0;
    while (text[n] != 0) ++n;
    fill(this, text, n);
}

StringBuffer::StringBuffer(int32_t capacity) : Object(kClassId) {
    if (capacity <= 0) return;
    void* data = allocNativeBuffer(size_t(capacity) * sizeof(char16_t));
    if (data == nullptr) return;
    m_chars = static_cast<char16_t*>(data);
    m_capacity = capacity;
    registerNativeBufferOwner(this, data, reinterpret_cast<void**>(&m_chars));
}

StringBuffer::~StringBuffer() {
    if (m_chars != nullptr) freeNativeBuffer(m_chars);
    m_chars = nullptr;
}
