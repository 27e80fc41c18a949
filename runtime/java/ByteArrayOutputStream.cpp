/*
 * Appends bytes to buf, of which the first count are valid, and replaces buf by a larger array
 * when it is full. Both writes ask ensureRoom first and drop their bytes whole when it fails,
 * leaving count as it was.
 */
#include "runtime/java/ByteArrayOutputStream.h"

#include <algorithm>
#include <climits>

#include "runtime/Exceptions.h"
#include "runtime/Monitor.h"
#include "runtime/String.h"
#include "runtime/java/System.h"

#include "log/DebugPrintf.h"

java_io_ByteArrayOutputStream::java_io_ByteArrayOutputStream(int32_t size)
    : java_io_OutputStream(kClassId), buf(nullptr), count(0), closed(0) {
    if (size < 0) {
        throwNew(ClassId::java_lang_IllegalArgumentException);
        size = 0;
    }
    buf = newByteArray(size);
}

bool java_io_ByteArrayOutputStream::ensureRoom(int32_t n) {
    // Summed in 64 bits, so a total beyond the int range is seen below instead of wrapping to a
    // negative size.
    int64_t needed = int64_t(count) + n;
    int32_t length = isLive(buf) ? buf->m_length : 0;
    if (needed <= length) return true;
    if (needed > INT32_MAX) {
        DebugPrintf("ByteArrayOutputStream.write: %lld bytes do not fit a ByteArray",
                    static_cast<long long>(needed));
        return false;
    }
    // With 32 bytes of buffer, 30 used and 10 to add, needed is 40 and the buffer doubles to 64;
    // adding 100 gives 130 instead. An empty buffer has nothing to double and grows to needed.
    int32_t grownLength = int32_t(std::min<int64_t>(std::max<int64_t>(2 * int64_t(length), needed), INT32_MAX));
    ByteArray* grown = newByteArray(grownLength);
    if (grown == nullptr || grown->data() == nullptr) {
        DebugPrintf("ByteArrayOutputStream.write: no room for %d bytes", grownLength);
        return false;
    }
    if (count > 0) java_lang_System::arraycopy(buf, 0, grown, 0, count);
    // Switched only after the copy, so a failed allocation leaves the old buffer and its bytes in
    // place.
    buf = grown;
    return true;
}

String* java_io_ByteArrayOutputStream::toString() {
    SynchronizedScope sync(this);
    return newObject<String>(buf, 0, count);
}

void java_io_ByteArrayOutputStream::close() {
    SynchronizedScope sync(this);
    closed = 1;
}

void java_io_ByteArrayOutputStream::write(int32_t b) {
    SynchronizedScope sync(this);
    if (!ensureRoom(1)) return;
    buf->data()[count++] = int8_t(b);
}

void java_io_ByteArrayOutputStream::write(ByteArray* b, int32_t off, int32_t len) {
    SynchronizedScope sync(this);
    // Tested before room is made, so a refused region does not grow the buffer.
    if (!checkByteRegion("ByteArrayOutputStream.write", b, off, len) || len == 0) return;
    if (!ensureRoom(len)) return;
    java_lang_System::arraycopy(b, off, buf, count, len);
    count += len;
}

void java_io_ByteArrayOutputStream::reset() {
    SynchronizedScope sync(this);
    count = 0;
}

int32_t java_io_ByteArrayOutputStream::size() { return count; }

ByteArray* java_io_ByteArrayOutputStream::toByteArray() {
    SynchronizedScope sync(this);
    ByteArray* copy = newByteArray(count);
    if (copy != nullptr && count > 0 && copy->data() != nullptr)
        java_lang_System::arraycopy(buf, 0, copy, 0, count);
    return copy;
}
