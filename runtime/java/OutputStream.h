// java_io_OutputStream: the base of every output stream.
//
// Its virtual operations, in this order after Object's, are the contract
// every output stream implements: close, flush, write(int),
// write(byte[],int,int), write(byte[]). Subclasses append theirs after these.
#pragma once

#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Object.h"
#include "runtime/java/InputStream.h"

class java_io_OutputStream : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_io_OutputStream;

    explicit java_io_OutputStream(uint16_t classId = kClassId) : Object(classId) {}

    // Slots 6 and 7: nothing.
    virtual void close();
    virtual void flush();
    // Slot 8: the low 8 bits of b.
    virtual void write(int32_t b) = 0;
    // Slot 9: each byte through write(int), stopping at a pending exception.
    virtual void write(ByteArray* b, int32_t off, int32_t len);
    // Slot 10: write(b, 0, length of b) through slot 9.
    virtual void write(ByteArray* b);

    TV_NO_REFERENCE_FIELDS(java_io_OutputStream)
};
