// java_io_ByteArrayInputStream: reads the bytes of a ByteArray.
//
// The methods that change or read the position hold the stream's own
// monitor for their whole body, so one stream may be shared by threads;
// mark and markSupported take no lock.
#pragma once

#include <cstdint>

#include "runtime/java/InputStream.h"

class java_io_ByteArrayInputStream : public java_io_InputStream {
public:
    static constexpr uint16_t kClassId = ClassId::java_io_ByteArrayInputStream;

    // The whole array: pos = mark = 0, count = its length.
    explicit java_io_ByteArrayInputStream(ByteArray* buf);
    // A region: pos = mark = offset, count = min(offset + length, array length).
    java_io_ByteArrayInputStream(ByteArray* buf, int32_t offset, int32_t length);

    using java_io_InputStream::read;
    // -1 when pos >= count; else min(len, count - pos) bytes copied (0 when
    // that is below 1).
    int32_t read(ByteArray* b, int32_t off, int32_t len) override;
    int32_t read() override;
    // n cut to count - pos; a negative result gives 0.
    int64_t skip(int64_t n) override;
    int32_t available() override;
    // Does nothing: the stream stays readable.
    void close() override;
    // mark = pos; the limit is ignored.
    void mark(int32_t readLimit) override;
    // pos = mark.
    void reset() override;
    bool markSupported() override { return true; }

    TV_REFERENCE_FIELDS(java_io_ByteArrayInputStream, buf)

    ByteArray* buf;
    int32_t pos;
    int32_t markPosition;
    int32_t count;
};
