// String (immutable UTF-16 text) and StringBuffer (the growable text buffer).
//
// Index arguments are the caller's duty; a range outside its text or array is
// reported (a log line naming the operation and reportRuntimeError) and cut to
// the part that lies inside, so nothing is read or written outside a buffer.
// A null argument that a member cannot use is reported as "NullPointer" and
// answered with a neutral result; no exception is made pending.
#pragma once

#include <cstdint>
#include <string>

#include "runtime/Array.h"
#include "runtime/Object.h"

class RuntimeLock;
class StringBuffer;

// Texts of length 0 to 14 live in m_inlineChars; longer texts in a block of
// the array heap whose owner is m_chars. The unit at index length is always 0
// and m_count is the length plus one. Translated code reads m_count and
// m_chars directly, so the field order is fixed.
class String : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::String;
    static constexpr int32_t kInlineUnits = 16;

    // ---- constructors (newObject<String>(...)) ----
    String() : Object(kClassId) { m_chars = m_inlineChars; m_count = 1; }
    explicit String(String* other);
    explicit String(CharArray* chars);
    String(CharArray* chars, int32_t offset, int32_t count);
    explicit String(StringBuffer* buffer);
    // One unit per byte (0 to 255).
    explicit String(ByteArray* bytes);
    String(ByteArray* bytes, int32_t offset, int32_t length);
    // Decoded with the named charset (null: one unit per byte).
    String(ByteArray* bytes, String* charsetName);
    String(ByteArray* bytes, int32_t offset, int32_t length, String* charsetName);

    // Slot 0: frees the array-heap block.
    ~String() override;
    // Slot 1: a String (class id 2) with the same units.
    bool equals(Object* other) override;
    // Slot 3: the String itself.
    String* toString() override { return this; }
    // Slot 4: h = 31 h + unit over the text, wrapping.
    int32_t hashCode() override;
    TV_NO_REFERENCE_FIELDS(String)

    int32_t length() const { return m_count - 1; }

    // ---- filling a fresh String (any earlier text is replaced) ----
    void initChars(const char16_t* units, int32_t offset, int32_t count);
    void initFromCString(const char* text);
    void initFromWide(const char16_t* text);
    void initFromCharArray(CharArray* chars, int32_t offset, int32_t count);
    void initFromBuffer(const char16_t* units, int32_t count);
    // The 8-bit decoder: one unit per byte, unsigned.
    void initFromBytes(ByteArray* bytes, int32_t offset, int32_t length);
    // Chooses the decoder by the charset name; an unknown name leaves the
    // String empty (logged).
    void decodeBytes(ByteArray* bytes, int32_t offset, int32_t length, String* charsetName);
    // UTF-8 (modified UTF-8 read leniently) and SJIS through the shared
    // scratch buffer. A byte that cannot begin a UTF-8 character gives
    // U+FFFD; a sequence cut short by the region's end gives U+FFFD (UTF-8)
    // or its lead byte alone (SJIS).
    void decodeUTF8(ByteArray* bytes, int32_t offset, int32_t length);
    void decodeSJIS(ByteArray* bytes, int32_t offset, int32_t length);

    // ---- queries ----
    bool equalsIgnoreCase(String* other);  // ASCII case only
    // Units compared up to and including position min(lengths): the
    // terminating 0 takes part ("ab" against "abc" gives -99).
    int32_t compareTo(String* other);
    bool regionMatches(bool ignoreCase, int32_t toffset, String* other, int32_t ooffset,
                       int32_t len);
    bool startsWith(String* prefix);
    bool startsWith(String* prefix, int32_t toffset);
    bool endsWith(String* suffix);
    int32_t indexOf(int32_t ch, int32_t fromIndex);
    int32_t indexOf(String* text);
    int32_t indexOf(String* text, int32_t fromIndex);
    int32_t lastIndexOf(int32_t ch);
    int32_t lastIndexOf(int32_t ch, int32_t fromIndex);
    void getChars(int32_t srcBegin, int32_t srcEnd, CharArray* dst, int32_t dstBegin);
    CharArray* toCharArray();

    // ---- texts made from this one ----
    String* substring(int32_t begin, int32_t end);
    String* substring(int32_t begin);
    String* concat(String* other);                     // this when other is empty
    String* replace(char16_t oldChar, char16_t newChar);  // this when nothing changes
    String* toLowerCase();                             // always new; A-Z only
    String* toUpperCase();                             // always new; a-z only
    String* trim();                                    // always new
    ByteArray* getBytes();                             // low 8 bits of each unit
    ByteArray* getBytes(String* charsetName);          // UTF-8 names only, else null
    ByteArray* getBytesUTF8();                         // modified UTF-8

    // ---- texts of values (each a new String) ----
    static String* valueOf(int32_t value);   // "%d"
    static String* valueOf(int64_t value);   // full decimal
    static String* valueOf(float value);     // "%f" of the value widened to double
    static String* valueOf(double value);    // "%f"
    static String* valueOf(bool value);      // "true" / "false"
    static String* valueOf(char16_t value);  // one unit, 0 included
    static String* valueOf(CharArray* chars);  // CharArray::toString: up to the first 0
    static String* valueOf(CharArray* chars, int32_t offset, int32_t count);
    // A C++ char, a 16-bit unsigned or an 8-bit text would silently pick a
    // number or bool form: say which is meant.
    static String* valueOf(char) = delete;
    static String* valueOf(unsigned short) = delete;
    static String* valueOf(const char*) = delete;

    // ---- native side ----
    // The low 8 bits of every unit, as a native copy that no collection
    // moves or frees; its c_str() is the zero-terminated 8-bit text (empty
    // after a report for null).
    static std::string toCString(String* s);
    // True when the text is the 8-bit name or a beginning of it (an empty
    // String matches every name); the second form maps A-Z to a-z on both sides.
    static bool equalsCString(String* s, const char* name);
    static bool equalsIgnoreCaseCString(String* s, const char* name);
    // The process's scratch StringBuffer (RuntimeCore::m_scratchBuffer,
    // capacity 256), made on first use. Its users hold sharedBufferLock()
    // from the reset of its length to the end of the use.
    static StringBuffer* sharedBuffer();
    static RuntimeLock& sharedBufferLock();

    char16_t m_inlineChars[kInlineUnits] = {};
    char16_t* m_chars;
    int32_t m_count;
};

// A new String of the region's bytes up to the first 0 byte (the whole region
// when it holds none), one unit per byte.
String* newStringFromByteRegion(ByteArray* bytes, int32_t offset, int32_t length);

// A growable text buffer; m_chars is a zero-filled block of the array heap
// (its owner is the field) or null while the capacity is 0. After any
// insertion the unit at m_length is 0. Not synchronised: one thread at a time.
class StringBuffer : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::StringBuffer;

    // capacity 0 or less: no buffer.
    explicit StringBuffer(int32_t capacity);
    // Capacity length + 1, holding the text.
    explicit StringBuffer(String* text);
    // Slot 0: frees the block.
    ~StringBuffer() override;
    // Slot 3: a new String of the first length units.
    String* toString() override;
    TV_NO_REFERENCE_FIELDS(StringBuffer)

    int32_t length() const { return m_length; }
    // Grows to max(minimum, 2 x capacity) when the capacity is below minimum.
    void ensureCapacity(int32_t minimum);
    void setLength(int32_t newLength);
    // Outside [0, length): "charAt OOB" / "setCharAt OOB" reported; charAt
    // answers 0 and setCharAt changes nothing.
    char16_t charAt(int32_t index);
    void setCharAt(int32_t index, char16_t unit);

    // Every insertion ends here: room for length + count + 1 units, the tail
    // moved up, the units copied, the 0 written after the text.
    StringBuffer* insertChars(int32_t offset, const char16_t* units, int32_t count);

    StringBuffer* insert(int32_t offset, String* text);   // null: "null"
    StringBuffer* insert(int32_t offset, Object* object); // its toString; null: "null"
    StringBuffer* insert(int32_t offset, bool value);     // "true" / "false"
    StringBuffer* insert(int32_t offset, char16_t unit);
    StringBuffer* insert(int32_t offset, int32_t value);  // "%d"
    StringBuffer* insert(int32_t offset, int64_t value);  // full decimal
    StringBuffer* insert(int32_t offset, float value);    // "%f"
    StringBuffer* insert(int32_t offset, double value);   // "%f"
    StringBuffer* insertCString(int32_t offset, const char* text);  // one unit per byte

    StringBuffer* append(String* text) { return insert(m_length, text); }
    StringBuffer* append(Object* object) { return insert(m_length, object); }
    StringBuffer* append(bool value) { return insert(m_length, value); }
    StringBuffer* append(char16_t unit) { return insert(m_length, unit); }
    StringBuffer* append(int32_t value) { return insert(m_length, value); }
    StringBuffer* append(int64_t value) { return insert(m_length, value); }
    StringBuffer* append(float value) { return insert(m_length, value); }
    StringBuffer* append(double value) { return insert(m_length, value); }

    // As for String::valueOf: say which form is meant.
    StringBuffer* insert(int32_t, char) = delete;
    StringBuffer* insert(int32_t, unsigned short) = delete;
    StringBuffer* insert(int32_t, const char*) = delete;
    StringBuffer* append(char) = delete;
    StringBuffer* append(unsigned short) = delete;
    StringBuffer* append(const char*) = delete;

    // delete(start, end): end is cut to the length; units [start, end) removed.
    StringBuffer* delete_(int32_t start, int32_t end);
    StringBuffer* deleteCharAt(int32_t index);
    StringBuffer* reverse();  // whole 16-bit units
    void getChars(int32_t srcBegin, int32_t srcEnd, CharArray* dst, int32_t dstBegin);

    char16_t* m_chars = nullptr;
    int32_t m_capacity = 0;
    int32_t m_length = 0;
};
