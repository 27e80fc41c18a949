// String (immutable UTF-16 text) and StringBuffer: layouts and the members
// the runtime core needs.
#pragma once

#include <cstdint>

#include "runtime/Object.h"

// Texts of length 0 to 14 live in m_inlineChars; longer texts in a block of
// the array heap whose owner is m_chars. The unit at index length is always 0
// and m_count is the length plus one.
class String : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::String;
    static constexpr int32_t kInlineUnits = 16;

    String() : Object(kClassId) { m_chars = m_inlineChars; m_count = 1; }
    ~String() override;
    bool equals(Object* other) override;
    String* toString() override { return this; }
    int32_t hashCode() override;
    TV_NO_REFERENCE_FIELDS(String)

    int32_t length() const { return m_count - 1; }

    // Fill a fresh String (constructors of native code).
    void initChars(const char16_t* units, int32_t offset, int32_t count);
    void initFromCString(const char* text);
    void initFromWide(const char16_t* text);

    char16_t m_inlineChars[kInlineUnits] = {};
    char16_t* m_chars;
    int32_t m_count;
};

// A growable text buffer; m_chars is a block of the array heap (its owner is
// the field) or null while the capacity is 0.
class StringBuffer : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::StringBuffer;
    explicit StringBuffer(int32_t capacity);
    ~StringBuffer() override;
    TV_NO_REFERENCE_FIELDS(StringBuffer)

    char16_t* m_chars = nullptr;
    int32_t m_capacity = 0;
    int32_t m_length = 0;
};
