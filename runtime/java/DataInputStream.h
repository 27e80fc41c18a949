// java_io_DataInputStream: big-endian numbers and modified-UTF-8 texts read
// from another stream.
//
// The InputStream operations pass on to the wrapped stream (mark and reset
// holding this stream's monitor). The readers raise java_io_EOFException
// (pending, no message) when the data ends inside a value, and
// java_io_UTFDataFormatException for a malformed text; an exception of the
// wrapped stream stays pending and ends the read. A read that answers 0 for
// a non-empty request is the end of the data: file streams answer 0 there.
#pragma once

#include <cstdint>

#include "runtime/java/InputStream.h"

class String;

class java_io_DataInputStream : public java_io_InputStream {
public:
    static constexpr uint16_t kClassId = ClassId::java_io_DataInputStream;

    explicit java_io_DataInputStream(java_io_InputStream* in)
        : java_io_InputStream(kClassId), in(in) {}

    using java_io_InputStream::read;
    int32_t read(ByteArray* b, int32_t off, int32_t len) override;
    // The wrapped read(b, 0, length of b).
    int32_t read(ByteArray* b) override;
    int32_t read() override;
    int64_t skip(int64_t n) override;
    int32_t available() override;
    void close() override;
    void mark(int32_t readLimit) override;
    void reset() override;
    bool markSupported() override;

    // Reads until len bytes have arrived.
    void readFully(ByteArray* b, int32_t off, int32_t len);
    void readFully(ByteArray* b);
    // Skips until n bytes are skipped or skip answers 0 or less; the total.
    int32_t skipBytes(int32_t n);
    bool readBoolean();            // any non-zero byte is true
    int8_t readByte();
    int32_t readUnsignedByte();    // 0 to 255
    int16_t readShort();
    int32_t readUnsignedShort();   // 0 to 65535
    char16_t readChar();
    int32_t readInt();
    int64_t readLong();            // high int, then low int
    // A 16-bit byte count, then that many bytes of modified UTF-8; null
    // with the exception pending when it fails.
    String* readUTF();

    TV_REFERENCE_FIELDS(java_io_DataInputStream, in)

    java_io_InputStream* in;

private:
    // One byte of the wrapped stream: 0 to 255, -1 at the end, or -2 with
    // an exception pending.
    int32_t nextByte();
};
