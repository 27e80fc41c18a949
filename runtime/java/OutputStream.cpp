/*
 * Defaults for a stream: closing and flushing do nothing, and both array forms end in write(int),
 * so a subclass need supply only that one to work.
 */
#include "runtime/java/OutputStream.h"

#include "runtime/Exceptions.h"

void java_io_OutputStream::close() {}

void java_io_OutputStream::flush() {}

void java_io_OutputStream::write(ByteArray* b, int32_t off, int32_t len) {
    if (!checkByteRegion("OutputStream.write", b, off, len)) return;
    for (int32_t i = 0; i < len; ++i) {
        write(int32_t(b->data()[off + i]));
        if (getPendingException() != nullptr) return;
    }
}

void java_io_OutputStream::write(ByteArray* b) {
    if (!nullCheck(b)) return;
    write(b, 0, b->m_length);
}
