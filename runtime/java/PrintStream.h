// java_io_PrintStream: values as bytes for another stream.
//
// Texts go out in the default encoding (the low 8 bits of each unit), the
// line end is the one byte 10. Every operation drops a java_io_IOException
// raised by the wrapped stream (it stops there); other exceptions stay
// pending.
#pragma once

#include <cstdint>

#include "runtime/java/OutputStream.h"

class CharArray;
class String;

class java_io_PrintStream : public java_io_OutputStream {
public:
    static constexpr uint16_t kClassId = ClassId::java_io_PrintStream;

    explicit java_io_PrintStream(java_io_OutputStream* out)
        : java_io_OutputStream(kClassId), out(out) {}

    // Slots 6 to 9 pass the call on; slot 10 is the base's write(byte[]).
    void close() override;
    void flush() override;
    using java_io_OutputStream::write;
    void write(int32_t b) override;
    void write(ByteArray* b, int32_t off, int32_t len) override;

    void print(String* s);        // null prints "null"
    void print(Object* o);        // its toString; null prints "null"
    void print(char16_t c);       // write(int) of the unit
    void print(CharArray* s);     // write(int) of each unit
    void print(bool b);           // pool entry 327 or 328
    void print(int32_t i);
    void print(int64_t l);
    void println();               // the byte 10
    void println(String* s);
    void println(Object* o);
    void println(char16_t c);
    void println(bool b);
    void println(int32_t i);

    // Say which form is meant: a C++ char or text would silently pick a
    // number or bool form.
    void print(char) = delete;
    void print(const char*) = delete;
    void println(char) = delete;
    void println(const char*) = delete;

    // Nothing is ever reported as an error.
    bool checkError() { return false; }
    void setError() {}

    TV_REFERENCE_FIELDS(java_io_PrintStream, out)

    java_io_OutputStream* out;
};
