/*
 * Breaks numbers into bytes and hands them to the wrapped stream, one call per byte, the widths
 * differing only in the count given to writeBigEndian. Text takes one of two paths: writeChars
 * sends two bytes per unit as it goes, so a failure can leave part of it written, while writeUTF
 * measures and encodes the text before sending anything.
 */
#include "runtime/java/DataOutputStream.h"

#include "runtime/Encodings.h"
#include "runtime/Exceptions.h"
#include "runtime/String.h"

#include "log/DebugPrintf.h"

void java_io_DataOutputStream::close() {
    if (nullCheck(out)) out->close();
}

void java_io_DataOutputStream::flush() {
    if (nullCheck(out)) out->flush();
}

void java_io_DataOutputStream::write(int32_t b) {
    if (nullCheck(out)) out->write(b);
}

void java_io_DataOutputStream::write(ByteArray* b, int32_t off, int32_t len) {
    if (nullCheck(out)) out->write(b, off, len);
}

void java_io_DataOutputStream::write(ByteArray* b) {
    // Checked here because the length is read from b before the call.
    if (!nullCheck(b)) return;
    write(b, 0, b->m_length);
}

void java_io_DataOutputStream::writeBigEndian(uint64_t v, int bytes) {
    // For two bytes the shift runs 8, 0: writeShort(70000), which is 0x11170, sends 0x11 and 0x70
    // and drops the higher bits.
    for (int shift = (bytes - 1) * 8; shift >= 0; shift -= 8) {
        write(int32_t((v >> shift) & 0xFF));
        if (getPendingException() != nullptr) return;
    }
}

void java_io_DataOutputStream::writeBoolean(bool v) { writeBigEndian(v ? 1 : 0, 1); }

void java_io_DataOutputStream::writeByte(int32_t v) { writeBigEndian(uint32_t(v), 1); }

void java_io_DataOutputStream::writeShort(int32_t v) { writeBigEndian(uint32_t(v), 2); }

void java_io_DataOutputStream::writeChar(int32_t v) { writeBigEndian(uint32_t(v), 2); }

void java_io_DataOutputStream::writeInt(int32_t v) { writeBigEndian(uint32_t(v), 4); }

void java_io_DataOutputStream::writeLong(int64_t v) { writeBigEndian(uint64_t(v), 8); }

void java_io_DataOutputStream::writeChars(String* s) {
    if (!nullCheck(s)) return;
    for (int32_t i = 0; i < s->length(); ++i) {
        writeChar(s->m_chars[i]);
        if (getPendingException() != nullptr) return;
    }
}

void java_io_DataOutputStream::writeUTF(String* s) {
    if (!nullCheck(s)) return;
    int64_t size = modifiedUtf8Size(s->m_chars, s->length());
    // Tested while still 64-bit, so the narrowing below cannot overflow: at most 65535 + 2 bytes
    // are allocated.
    if (size > kMaxUtfBytes) {
        DebugPrintf("DataOutputStream.writeUTF: %lld bytes exceed 65535", static_cast<long long>(size));
        throwNew(ClassId::java_io_UTFDataFormatException);
        return;
    }
    ByteArray* bytes = newByteArray(int32_t(size) + 2);
    if (bytes == nullptr || bytes->data() == nullptr) {
        DebugPrintf("DataOutputStream.writeUTF: no room for %lld bytes", static_cast<long long>(size) + 2);
        return;
    }
    // The String's units stay put: the allocation above was the last.
    uint8_t* data = reinterpret_cast<uint8_t*>(bytes->data());
    // High byte first: a size of 300 is stored as 1 and 44. The count leaves out its own two
    // bytes.
    data[0] = uint8_t(size >> 8);
    data[1] = uint8_t(size);
    encodeModifiedUtf8(s->m_chars, s->length(), data + 2);
    write(bytes);
}
