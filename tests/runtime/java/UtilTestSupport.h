// Helpers of the java.util tests: a runtime whose string pool holds the
// library's texts, objects to and from the golden files' tokens ("i12" an
// Integer, "sAb" a String, "null"), and pending exceptions as tokens.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/String.h"
#include "runtime/java/Integer.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/runtime/StringTestSupport.h"

namespace util_test {

// Each slot first gets a numbered filler such as "pool7", so a lookup at the wrong index shows up
// in a failed comparison as text that names its slot. The indices must match those the runtime
// uses, because the tests compare messages built from them, such as "Illegal capacity" at 246.
inline std::vector<std::string> utilPool() {
    std::vector<std::string> pool(300);
    for (size_t i = 0; i < pool.size(); ++i) pool[i] = "pool" + std::to_string(i);
    pool[14] = "";
    pool[61] = "=";
    pool[246] = "Illegal capacity";
    pool[247] = "Illegal daylight saving value";
    pool[248] = "Illegal month ";
    pool[249] = "GMT";
    pool[250] = "Illegal start month ";
    pool[251] = "Illegal start time ";
    pool[252] = "Illegal start day of week ";
    pool[253] = "Illegal start day of week in month ";
    pool[254] = "Illegal start day ";
    pool[255] = "Illegal end month ";
    pool[256] = "Illegal end time ";
    pool[257] = "Illegal end day of week ";
    pool[258] = "Illegal end day of week in month ";
    pool[259] = "Illegal end day ";
    pool[260] = "UTC";
    pool[266] = "n must be positive";
    pool[267] = "{";
    pool[268] = ", ";
    pool[269] = "}";
    pool[270] = "Hashtable Enumerator";
    pool[271] = "null";
    const char* months[12] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                              "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    // The names fill consecutive slots: months take 272 to 283 and days 284 to 290, which ends
    // just before the text at 291.
    for (int i = 0; i < 12; ++i) pool[272 + i] = months[i];
    const char* days[7] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
    for (int i = 0; i < 7; ++i) pool[284 + i] = days[i];
    pool[291] = "null";
    pool[292] = "Array index out of range: ";
    return pool;
}

class UtilFixture : public RuntimeFixture {
protected:
    void SetUp() override { startRuntime(4 << 20, 4 << 20, utilPool()); }
    void TearDown() override {
        // An exception a test left pending is dropped before the base class takes the runtime
        // down.
        clearPendingException();
        RuntimeFixture::TearDown();
    }
};

// Each UTF-16 unit is cut to one char, which is enough for the ASCII texts compared here.
inline std::string narrow(const String* s) {
    std::u16string u = text_test::units(s);
    return std::string(u.begin(), u.end());
}

// A new object for a token.
inline Object* fromToken(const std::string& token) {
    if (token == "null") return nullptr;
    if (token[0] == 'i') return newObject<java_lang_Integer>(int32_t(std::stol(token.substr(1))));
    // Skipping the first character leaves the text: "sAb" gives "Ab", and a lone "s" gives the
    // empty string.
    if (token[0] == 's') return newStringFromCString(token.c_str() + 1);
    ADD_FAILURE() << "bad token " << token;
    return nullptr;
}

// The first character is dropped unchecked, so "i-3" gives -3, while a bare "-" leaves nothing to
// parse and makes std::stol throw.
inline int32_t intOf(const std::string& token) { return int32_t(std::stol(token.substr(1))); }

// The reverse of fromToken for null, Integer and String. Other classes give "?" and the class id,
// so a mismatch still prints something readable.
inline std::string tokenOf(Object* o) {
    if (o == nullptr) return "null";
    if (o->m_classId == ClassId::java_lang_Integer)
        return "i" + std::to_string(static_cast<java_lang_Integer*>(o)->value);
    if (o->m_classId == ClassId::String) return "s" + narrow(static_cast<String*>(o));
    return "?" + std::to_string(o->m_classId);
}

inline std::string listOf(const std::vector<Object*>& items) {
    if (items.empty()) return ".";
    std::string out;
    for (Object* o : items) {
        // A non-empty string means an element was already written, which holds because tokenOf
        // never returns an empty token.
        if (!out.empty()) out += ',';
        out += tokenOf(o);
    }
    return out;
}

// The pending exception as a token ("" when none), cleared.
inline std::string takePending() {
    java_lang_Throwable* e = getPendingException();
    if (e == nullptr) return "";
    clearPendingException();
    // The class id is matched exactly, so a subclass is not reported as its parent. The "!" keeps
    // these tokens apart from ordinary results.
    switch (e->m_classId) {
        case ClassId::java_lang_ArrayIndexOutOfBoundsException: return "!AIOOBE";
        case ClassId::java_lang_IndexOutOfBoundsException: return "!IOOBE";
        case ClassId::java_util_EmptyStackException: return "!EmptyStack";
        case ClassId::java_lang_NullPointerException: return "!NPE";
        case ClassId::java_lang_IllegalArgumentException: return "!IAE";
        case ClassId::java_util_NoSuchElementException: return "!NoSuchElement";
        default: return "!class" + std::to_string(e->m_classId);
    }
}

// The pending exception's class id and message, cleared; class 0 when none.
struct Raised {
    uint16_t classId = 0;
    std::string message;
};

inline Raised takeRaised() {
    Raised r;
    java_lang_Throwable* e = getPendingException();
    if (e == nullptr) return r;
    clearPendingException();
    r.classId = e->m_classId;
    // "<null>" keeps an exception without a message distinct from one whose message is an empty
    // string.
    r.message = e->message != nullptr ? narrow(e->message) : "<null>";
    return r;
}

}  // namespace util_test
