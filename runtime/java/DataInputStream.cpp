/*
 * Builds typed values out of single bytes pulled from the wrapped stream. nextByte keeps a byte,
 * the end of the data and a pending exception apart; the number readers combine its answers, and
 * the long and text readers are stacked on those. A number reader returns 0 on failure, which is
 * also a valid value, so a caller must test for a pending exception after each read. Bytes
 * consumed before a failure are not put back.
 */
#include "runtime/java/DataInputStream.h"

#include <string>

#include "runtime/Exceptions.h"
#include "runtime/Monitor.h"
#include "runtime/String.h"

#include "log/DebugPrintf.h"

namespace {

// Distinct from -1, the end of the data, so that the readers do not raise an EOFException over an
// exception already pending.
constexpr int32_t kFailed = -2;

void raiseEOF() { throwNew(ClassId::java_io_EOFException); }

// Strict modified UTF-8: the units of bytes[0 .. n), or false for a byte
// that cannot begin a character, a missing byte or a wrong continuation.
bool decodeModifiedUtf8(const uint8_t* bytes, int32_t n, std::u16string& units) {
    units.clear();
    units.reserve(size_t(n));
    for (int32_t p = 0; p < n;) {
        uint32_t b = bytes[p];
        // The top four bits of the lead byte give the length. 8 to 11 are continuation bytes and
        // 15 would begin a four-byte form; both reach default, since modified UTF-8 writes a
        // supplementary character as two three-byte surrogates.
        switch (b >> 4) {
            case 0: case 1: case 2: case 3: case 4: case 5: case 6: case 7:
                units.push_back(char16_t(b));
                p += 1;
                break;
            case 12: case 13: {
                if (p + 2 > n) return false;
                uint32_t b2 = bytes[p + 1];
                if ((b2 & 0xC0) != 0x80) return false;
                // C3 A9 gives (3 << 6) | 0x29 = 0xE9; C0 80 gives unit 0, which is how modified
                // UTF-8 writes it.
                units.push_back(char16_t(((b & 0x1F) << 6) | (b2 & 0x3F)));
                p += 2;
                break;
            }
            case 14: {
                if (p + 3 > n) return false;
                uint32_t b2 = bytes[p + 1];
                uint32_t b3 = bytes[p + 2];
                if ((b2 & 0xC0) != 0x80 || (b3 & 0xC0) != 0x80) return false;
                units.push_back(char16_t(((b & 0x0F) << 12) | ((b2 & 0x3F) << 6) | (b3 & 0x3F)));
                p += 3;
                break;
            }
            default:
                return false;
        }
    }
    return true;
}

}  // namespace

// ---- passed on --------------------------------------------------------------------

int32_t java_io_DataInputStream::read(ByteArray* b, int32_t off, int32_t len) {
    if (!nullCheck(in)) return -1;
    return in->read(b, off, len);
}

int32_t java_io_DataInputStream::read(ByteArray* b) {
    if (!nullCheck(in) || !nullCheck(b)) return -1;
    return in->read(b, 0, b->m_length);
}

int32_t java_io_DataInputStream::read() {
    if (!nullCheck(in)) return -1;
    return in->read();
}

int64_t java_io_DataInputStream::skip(int64_t n) {
    if (!nullCheck(in)) return 0;
    return in->skip(n);
}

int32_t java_io_DataInputStream::available() {
    if (!nullCheck(in)) return 0;
    return in->available();
}

void java_io_DataInputStream::close() {
    if (nullCheck(in)) in->close();
}

void java_io_DataInputStream::mark(int32_t readLimit) {
    SynchronizedScope sync(this);
    if (nullCheck(in)) in->mark(readLimit);
}

void java_io_DataInputStream::reset() {
    SynchronizedScope sync(this);
    if (nullCheck(in)) in->reset();
}

bool java_io_DataInputStream::markSupported() {
    if (!nullCheck(in)) return false;
    return in->markSupported();
}

// ---- readers ----------------------------------------------------------------------

int32_t java_io_DataInputStream::nextByte() {
    if (!nullCheck(in)) return kFailed;
    int32_t c = in->read();
    return getPendingException() != nullptr ? kFailed : c;
}

void java_io_DataInputStream::readFully(ByteArray* b, int32_t off, int32_t len) {
    if (!checkByteRegion("DataInputStream.readFully", b, off, len)) return;
    // With len 10, a read of 4 leaves the next one asking for 6 at off + 4. A len of 0 returns
    // without reading.
    for (int32_t n = 0; n < len;) {
        int32_t r = read(b, off + n, len - n);
        if (getPendingException() != nullptr) return;
        // Taking 0 as the end also keeps the loop from spinning; what has arrived so far stays in
        // b.
        if (r <= 0) {
            raiseEOF();
            return;
        }
        n += r;
    }
}

void java_io_DataInputStream::readFully(ByteArray* b) {
    if (!nullCheck(b)) return;
    readFully(b, 0, b->m_length);
}

int32_t java_io_DataInputStream::skipBytes(int32_t n) {
    int32_t total = 0;
    // The end of the data is no error here: the caller sees it as a total below n. A negative n
    // gives 0.
    while (total < n) {
        int64_t skipped = skip(int64_t(n) - total);
        if (getPendingException() != nullptr || skipped <= 0) break;
        total += int32_t(skipped);
    }
    return total;
}

int32_t java_io_DataInputStream::readUnsignedByte() {
    int32_t c = nextByte();
    if (c == kFailed) return 0;
    if (c < 0) {
        raiseEOF();
        return 0;
    }
    return c & 0xFF;
}

bool java_io_DataInputStream::readBoolean() { return readUnsignedByte() != 0; }

int8_t java_io_DataInputStream::readByte() { return int8_t(readUnsignedByte()); }

int32_t java_io_DataInputStream::readUnsignedShort() {
    int32_t c1 = nextByte();
    if (c1 == kFailed) return 0;
    int32_t c2 = nextByte();
    if (c2 == kFailed) return 0;
    // -1 is the one negative value left, and its sign bit survives the OR, so one test covers both
    // bytes. Bytes 0x12 and 0x34 then give 0x1234.
    if ((c1 | c2) < 0) {
        raiseEOF();
        return 0;
    }
    return ((c1 & 0xFF) << 8) | (c2 & 0xFF);
}

int16_t java_io_DataInputStream::readShort() { return int16_t(readUnsignedShort()); }

char16_t java_io_DataInputStream::readChar() { return char16_t(readUnsignedShort()); }

int32_t java_io_DataInputStream::readInt() {
    int32_t c[4];
    for (int32_t& byte : c) {
        byte = nextByte();
        if (byte == kFailed) return 0;
    }
    if ((c[0] | c[1] | c[2] | c[3]) < 0) {
        raiseEOF();
        return 0;
    }
    // The shifts are done unsigned because a first byte of 0x80 or more reaches the sign bit: FF
    // FF FF FE gives -2.
    return int32_t(uint32_t(c[0] & 0xFF) << 24 | uint32_t(c[1] & 0xFF) << 16 |
                   uint32_t(c[2] & 0xFF) << 8 | uint32_t(c[3] & 0xFF));
}

int64_t java_io_DataInputStream::readLong() {
    int32_t high = readInt();
    if (getPendingException() != nullptr) return 0;
    int32_t low = readInt();
    if (getPendingException() != nullptr) return 0;
    // low goes through uint32_t so that it is not sign-extended over high: high 1 and low -1 give
    // 0x1FFFFFFFF.
    return int64_t(uint64_t(uint32_t(high)) << 32 | uint64_t(uint32_t(low)));
}

String* java_io_DataInputStream::readUTF() {
    int32_t n = readUnsignedShort();
    if (getPendingException() != nullptr) return nullptr;
    std::u16string units;
    if (n > 0) {
        ByteArray* bytes = newByteArray(n);
        if (bytes == nullptr || bytes->data() == nullptr) {
            DebugPrintf("DataInputStream.readUTF: no room for %d bytes", n);
            return nullptr;
        }
        readFully(bytes, 0, n);
        if (getPendingException() != nullptr) return nullptr;
        // All n bytes have been consumed by now, so even after a malformed text the stream stands
        // just past it.
        if (!decodeModifiedUtf8(reinterpret_cast<const uint8_t*>(bytes->data()), n, units)) {
            throwNew(ClassId::java_io_UTFDataFormatException);
            return nullptr;
        }
    }
    String* s = newObject<String>();
    if (s != nullptr) s->initChars(units.data(), 0, int32_t(units.size()));
    return s;
}
