/*
 * Gives input streams default bulk reading and skipping, both built on the single-byte read that a
 * subclass supplies. Failures travel as pending exceptions, so the loops look for one after each
 * byte. A shared region check reports and trims bad offsets and lengths before the array is
 * touched.
 */
#include "runtime/java/InputStream.h"

#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"

#include "log/DebugPrintf.h"

namespace {

// A pending IOException is dropped (a stream that fails after some bytes
// answers what it has); any other exception stays. Answers whether one was
// pending.
bool dropPendingIOException() {
    java_lang_Throwable* pending = getPendingException();
    if (pending == nullptr) return false;
    if (instanceOf(pending, ClassId::java_io_IOException)) clearPendingException();
    return true;
}

}  // namespace

bool checkByteRegion(const char* operation, ByteArray* b, int32_t& off, int32_t& len) {
    if (!nullCheck(b)) return false;
    int32_t length = b->m_length;
    // Comparing len with length - off avoids the overflow that off + len could cause.
    if (off >= 0 && len >= 0 && off <= length && len <= length - off) return true;
    DebugPrintf("%s OOB", operation);
    reportRuntimeError();
    // The offset is settled first because the room left for len depends on it: for 10 bytes, off 8
    // and len 5 become 8 and 2.
    if (off < 0) off = 0;
    if (off > length) off = length;
    if (len < 0) len = 0;
    if (len > length - off) len = length - off;
    return true;
}

int32_t java_io_InputStream::read(ByteArray* b, int32_t off, int32_t len) {
    if (!checkByteRegion("InputStream.read", b, off, len)) return -1;
    if (len == 0) return 0;
    // The first byte is read outside the loop because a failure here has no bytes to answer with:
    // its exception stays pending and the result is -1.
    int32_t c = read();
    if (getPendingException() != nullptr || c == -1) return -1;
    b->data()[off] = int8_t(c);
    int32_t i = 1;
    for (; i < len; ++i) {
        c = read();
        if (dropPendingIOException() || c == -1) break;
        b->data()[off + i] = int8_t(c);
    }
    return i;
}

int32_t java_io_InputStream::read(ByteArray* b) {
    if (!nullCheck(b)) return -1;
    return read(b, 0, b->m_length);
}

int64_t java_io_InputStream::skip(int64_t n) {
    int64_t left = n;
    while (left > 0) {
        int32_t c = read();
        if (getPendingException() != nullptr || c < 0) break;
        --left;
    }
    return n > 0 ? n - left : 0;
}

int32_t java_io_InputStream::available() { return 0; }

void java_io_InputStream::close() {}

void java_io_InputStream::mark(int32_t) {}

void java_io_InputStream::reset() {}

bool java_io_InputStream::markSupported() { return false; }
