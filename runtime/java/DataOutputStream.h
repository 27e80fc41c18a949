// java_io_DataOutputStream: big-endian numbers and modified-UTF-8 texts
// written to another stream.
//
// Every value goes byte by byte through this stream's own write(int), which
// passes the byte on; writeUTF encodes the whole text first and writes it
// with one call. A write stops at the first byte after which an exception
// is pending, leaving it pending for the caller.
#pragma once

#include <cstdint>

#include "runtime/java/OutputStream.h"

class String;

class java_io_DataOutputStream : public java_io_OutputStream {
public:
    static constexpr uint16_t kClassId = ClassId::java_io_DataOutputStream;
    // The longest modified-UTF-8 form writeUTF takes.
    static constexpr int64_t kMaxUtfBytes = 65535;

    explicit java_io_DataOutputStream(java_io_OutputStream* out)
        : java_io_OutputStream(kClassId), out(out) {}

    void close() override;
    void flush() override;
    void write(int32_t b) override;
    void write(ByteArray* b, int32_t off, int32_t len) override;
    // write(b, 0, length of b) through this stream's slot 9.
    void write(ByteArray* b) override;

    void writeBoolean(bool v);      // 1 or 0
    void writeByte(int32_t v);      // the low 8 bits
    void writeShort(int32_t v);     // bits 15-8, 7-0
    void writeChar(int32_t v);
    void writeInt(int32_t v);
    void writeLong(int64_t v);
    // Each unit as writeChar; no count.
    void writeChars(String* s);
    // A 16-bit byte count, then the modified UTF-8 bytes. A text whose form
    // exceeds 65535 bytes makes java_io_UTFDataFormatException pending and
    // writes nothing.
    void writeUTF(String* s);

    TV_REFERENCE_FIELDS(java_io_DataOutputStream, out)

    java_io_OutputStream* out;

private:
    // The low `bytes` bytes of v, most significant first.
    void writeBigEndian(uint64_t v, int bytes);
};
