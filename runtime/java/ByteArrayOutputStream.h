// java_io_ByteArrayOutputStream: collects bytes in a growing ByteArray.
//
// The buffer doubles when a write needs room (or grows to exactly the
// needed size when one write needs more than twice the buffer). The methods
// that change or read the bytes hold the stream's own monitor; size takes
// no lock.
#pragma once

#include <cstdint>

#include "runtime/java/OutputStream.h"

class java_io_ByteArrayOutputStream : public java_io_OutputStream {
public:
    static constexpr uint16_t kClassId = ClassId::java_io_ByteArrayOutputStream;
    static constexpr int32_t kDefaultSize = 32;

    java_io_ByteArrayOutputStream() : java_io_ByteArrayOutputStream(kDefaultSize) {}
    // A negative size makes java_lang_IllegalArgumentException pending and
    // starts with an empty buffer.
    explicit java_io_ByteArrayOutputStream(int32_t size);

    // Slot 3: a new String of the collected bytes, one unit per byte.
    String* toString() override;
    // Slot 6: marks the stream closed; writes are still accepted.
    void close() override;
    using java_io_OutputStream::write;
    // Slot 8: appends the low 8 bits.
    void write(int32_t b) override;
    // Slot 9: appends len bytes of b from off (len 0 does nothing).
    void write(ByteArray* b, int32_t off, int32_t len) override;
    // Slot 11: count = 0; the buffer stays.
    virtual void reset();
    // Slot 12: the number of bytes collected.
    virtual int32_t size();

    // A new array holding a copy of the collected bytes, every time (never
    // the live buffer, which a later reset and write would overwrite).
    ByteArray* toByteArray();

    TV_REFERENCE_FIELDS(java_io_ByteArrayOutputStream, buf)

    ByteArray* buf;
    int32_t count;
    uint8_t closed;

private:
    // Room for n more bytes: false (logged, nothing changed) when the
    // array heap has none.
    bool ensureRoom(int32_t n);
};
