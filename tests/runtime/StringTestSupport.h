// Helpers of the text tests: Strings and byte arrays from literals, units
// back out, and a captured log.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/Array.h"
#include "runtime/String.h"

namespace text_test {

// A String of exactly these units (0 included).
inline String* str(std::u16string_view units) {
    String* s = newObject<String>();
    s->initChars(units.data(), 0, int32_t(units.size()));
    return s;
}

inline std::u16string units(const String* s) {
    if (s == nullptr) return u"<null>";
    return std::u16string(s->m_chars, size_t(s->m_count - 1));
}

inline std::u16string units(const StringBuffer* sb) {
    return std::u16string(sb->m_chars, size_t(sb->m_length));
}

inline ByteArray* byteArray(const std::vector<uint8_t>& bytes) {
    ByteArray* array = newByteArray(int32_t(bytes.size()));
    for (size_t i = 0; i < bytes.size(); ++i) array->data()[i] = int8_t(bytes[i]);
    return array;
}

inline std::vector<uint8_t> bytesOf(const ByteArray* array) {
    std::vector<uint8_t> out;
    for (int32_t i = 0; i < array->m_length; ++i) out.push_back(uint8_t(array->data()[i]));
    return out;
}

// Readable form of units for failure messages: ASCII as is, others as \uXXXX.
inline std::string show(std::u16string_view units) {
    std::string out;
    char hex[8];
    for (char16_t u : units) {
        if (u >= 32 && u < 127) {
            out.push_back(char(u));
        } else {
            std::snprintf(hex, sizeof hex, "\\u%04x", unsigned(u));
            out += hex;
        }
    }
    return out;
}

// Captures what the log writes while it lives.
class LogCapture {
public:
    LogCapture() { testing::internal::CaptureStdout(); }
    ~LogCapture() { if (!m_taken) testing::internal::GetCapturedStdout(); }
    std::string text() {
        m_taken = true;
        return testing::internal::GetCapturedStdout();
    }
    LogCapture(const LogCapture&) = delete;
    LogCapture& operator=(const LogCapture&) = delete;

private:
    bool m_taken = false;
};

}  // namespace text_test
