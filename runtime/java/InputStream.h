// java_io_InputStream: the base of every input stream.
//
// Its virtual operations, in this order after Object's, are the contract
// every input stream implements: read(byte[],int,int), read(byte[]), read(),
// skip, available, close, mark, reset, markSupported. End of data is -1 from
// both read forms. Errors are made pending (java_io_IOException and its
// subclasses), never thrown.
#pragma once

#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Object.h"

class java_io_InputStream : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_io_InputStream;

    // Subclasses carry their own class id (native file streams carry 21).
    explicit java_io_InputStream(uint16_t classId = kClassId) : Object(classId) {}

    // Slot 6: up to len bytes into b at off through read(); -1 at the end,
    // 0 for len 0. An IOException after the first byte ends the read with
    // the bytes so far.
    virtual int32_t read(ByteArray* b, int32_t off, int32_t len);
    // Slot 7: read(b, 0, length of b) through slot 6.
    virtual int32_t read(ByteArray* b);
    // Slot 8: the next byte as 0 to 255, or -1 at the end.
    virtual int32_t read() = 0;
    // Slot 9: reads and drops up to n bytes; answers how many (0 for n <= 0).
    virtual int64_t skip(int64_t n);
    // Slot 10: 0.
    virtual int32_t available();
    // Slots 11 to 13: nothing.
    virtual void close();
    virtual void mark(int32_t readLimit);
    virtual void reset();
    // Slot 14: false.
    virtual bool markSupported();

    TV_NO_REFERENCE_FIELDS(java_io_InputStream)
};

// The stream natives' check of a byte region: a null array is reported
// ("NullPointer") and answers false; a region reaching outside the array is
// reported ("<operation> OOB") and cut to the part inside.
bool checkByteRegion(const char* operation, ByteArray* b, int32_t& off, int32_t& len);
