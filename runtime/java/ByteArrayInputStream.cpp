/*
 * Hands out the bytes of an array it shares with its creator, from pos up to count. Reads and
 * skips move pos forward, mark and reset save and restore it, and the end is reached when pos
 * meets count.
 */
#include "runtime/java/ByteArrayInputStream.h"

#include <algorithm>

#include "runtime/Monitor.h"
#include "runtime/java/System.h"

java_io_ByteArrayInputStream::java_io_ByteArrayInputStream(ByteArray* buf)
    : java_io_InputStream(kClassId), buf(buf), pos(0), markPosition(0), count(0) {
    if (nullCheck(buf)) count = buf->m_length;
}

java_io_ByteArrayInputStream::java_io_ByteArrayInputStream(ByteArray* buf, int32_t offset,
                                                           int32_t length)
    : java_io_InputStream(kClassId), buf(buf), pos(offset), markPosition(offset), count(0) {
    // Summed in 64 bits so that a huge length cannot wrap. With a 20-byte array, offset 15 and
    // length 10, count is min(25, 20) = 20, which leaves 5 bytes to read.
    if (nullCheck(buf)) count = int32_t(std::min<int64_t>(int64_t(offset) + length, buf->m_length));
}

int32_t java_io_ByteArrayInputStream::read(ByteArray* b, int32_t off, int32_t len) {
    SynchronizedScope sync(this);
    if (pos >= count) return -1;
    // Cut before the region check, so b needs room only for the bytes really copied.
    int32_t n = std::min(len, count - pos);
    if (n < 1) return 0;
    if (!checkByteRegion("ByteArrayInputStream.read", b, off, n) || n < 1) return 0;
    java_lang_System::arraycopy(buf, pos, b, off, n);
    pos += n;
    return n;
}

int32_t java_io_ByteArrayInputStream::read() {
    SynchronizedScope sync(this);
    if (pos >= count || !isLive(buf) || pos < 0 || pos >= buf->m_length) return -1;
    // Widened as unsigned, so a stored -1 reads as 255 and stays distinct from the -1 that means
    // the end.
    return uint8_t(buf->data()[pos++]);
}

int64_t java_io_ByteArrayInputStream::skip(int64_t n) {
    SynchronizedScope sync(this);
    n = std::min<int64_t>(n, int64_t(count) - pos);
    if (n < 0) return 0;
    pos += int32_t(n);
    return n;
}

int32_t java_io_ByteArrayInputStream::available() {
    SynchronizedScope sync(this);
    return count - pos;
}

void java_io_ByteArrayInputStream::close() { SynchronizedScope sync(this); }

void java_io_ByteArrayInputStream::mark(int32_t) { markPosition = pos; }

void java_io_ByteArrayInputStream::reset() {
    SynchronizedScope sync(this);
    pos = markPosition;
}
