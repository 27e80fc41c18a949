// Data packs and typed arrays: the one current pack of cGame, its part files
// and the little-endian stream readers.
#include <string>

#include "engine/EngineSupport.h"
#include "engine/GameEngine.h"
#include "engine/PackFormat.h"
#include "platform/storage/ResourceInputStream.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/ByteArrayInputStream.h"
#include "runtime/java/System.h"

namespace {

using E = cGameEngine;
using engine_support::dropException;
using engine_support::usable;
namespace pf = packformat;

constexpr int32_t kSkipChunk = 256;

// Names the current pack in log lines. It has to run before forgetPack, which clears the name.
std::string packLabel() {
    return isLive(E::s_packName) ? "\"" + String::toCString(E::s_packName) + "\"" : std::string("(none)");
}

// An array of a typed array's level with room for its elements; no room
// ends the whole array.
bool roomFor(Array* a, int32_t n, bool& abort) {
    if (usable(a)) return true;
    DebugPrintf("cGame.readArray: no memory for an array of %d elements", int(n));
    abort = true;
    return false;
}

// Closes the current part's stream without asking for a collection.
void dropStream() {
    if (isLive(E::s_packStream)) {
        E::s_packStream->close();
        dropException();
    }
    E::s_packStream = nullptr;
    E::s_packPos = 0;
}

// Leaves no pack current.
void forgetPack() {
    dropStream();
    E::s_packName = nullptr;
    E::s_packPartFirst = nullptr;
    E::s_packOffsets = nullptr;
    E::s_packEntryCount = 0;
    E::s_packPartCount = 0;
    E::s_packPart = 0;
}

// Opens part k's file at position 0: the pack name for part 0, else the name,
// the part suffix and k in decimal.
bool openPartStream(int32_t k) {
    dropStream();
    String* name = E::s_packName;
    if (name == nullptr) return false;
    if (k > 0) {
        String* suffix = getStringConstant(pf::kPoolPartSuffix);
        String* number = String::valueOf(k);
        if (suffix == nullptr || number == nullptr) return false;
        String* withSuffix = name->concat(suffix);
        name = withSuffix != nullptr ? withSuffix->concat(number) : nullptr;
        if (name == nullptr) return false;
    }
    java_io_InputStream* stream = E::getResourceAsStream(name);
    dropException();
    E::s_packStream = stream;
    E::s_packPos = 0;
    return stream != nullptr;
}

// Two bytes, least significant first; false at the end of the data.
bool readPackU16(int32_t& value) {
    const int32_t b0 = E::readPackByte();
    const int32_t b1 = b0 < 0 ? -1 : E::readPackByte();
    if (b1 < 0) return false;
    value = b0 | (b1 << 8);
    return true;
}

// The header of part 0 at the stream's start: counts and first entries.
bool readPackHeader() {
    int32_t entries = 0;
    int32_t parts = 0;
    if (!readPackU16(entries) || !readPackU16(parts)) return false;
    // Counts and first entries are kept as signed 16-bit values, so larger ones are refused. With
    // 5 entries and firsts 0 and 3, part 0 holds entries 0 to 2 and part 1 entries 3 and 4. Equal
    // neighbours mean a part without entries.
    if (entries > pf::kMaxEntries || parts < 1 || parts > pf::kMaxParts) return false;
    ShortArray* first = newShortArray(parts);
    if (!usable(first)) return false;
    int32_t previous = 0;
    for (int32_t k = 0; k < parts; ++k) {
        int32_t f = 0;
        if (!readPackU16(f)) return false;
        if ((k == 0 && f != 0) || f < previous || f > entries) return false;
        first->data()[k] = int16_t(f);
        previous = f;
    }
    E::s_packEntryCount = int16_t(entries);
    E::s_packPartCount = int16_t(parts);
    E::s_packPartFirst = first;
    return true;
}

// Opens part 0 and reads the header and its offset table; the name stays
// set only when all of it could be read.
bool loadPart0(const char* operation) {
    E::s_packPart = 0;
    E::s_packOffsets = nullptr;
    if (!openPartStream(0)) {
        DebugPrintf("%s: no pack %s", operation, packLabel().c_str());
        forgetPack();
        return false;
    }
    if (!readPackHeader()) {
        DebugPrintf("%s: pack %s has no valid header", operation, packLabel().c_str());
        forgetPack();
        return false;
    }
    if (!E::readPartOffsets()) {
        forgetPack();
        return false;
    }
    return true;
}

// Makes part k current with an open stream and its offset table.
bool enterPart(int32_t k) {
    // Part 0 is loaded afresh, header included, because its offset table lies behind the header. A
    // failure there forgets the whole pack, while one in a later part leaves the pack current.
    if (k == 0) return loadPart0("cGame.seekPackEntry");
    // After closePack the offset table of the current part is still in memory. Only the stream is
    // then reopened, at position 0, and seekPack skips over the table.
    const bool tableLoaded = k == E::s_packPart && E::s_packOffsets != nullptr;
    E::s_packPart = k;
    if (!tableLoaded) E::s_packOffsets = nullptr;
    if (!openPartStream(k)) {
        DebugPrintf("cGame.seekPackEntry: pack %s has no part %d", packLabel().c_str(), int(k));
        return false;
    }
    return tableLoaded || E::readPartOffsets();
}

// The payload of the entry just sought (length bytes at the stream's
// position), unpacked when packed; null (logged) when it cannot be read.
ByteArray* readPayload(const char* operation, int32_t entry, int32_t length) {
    if (length == 0) return newByteArray(0);
    if (E::s_packEntryPacked) {
        // s_packPos has to follow the bytes that the unpacker takes from the stream, so their
        // count starts at 0 here and is added afterwards. A wrong position would send the next
        // seekPack to the wrong byte.
        E::s_bytesRead = 0;
        E::lzmaDecompress(E::s_packStream, length);
        E::s_packPos += E::s_bytesRead;
        dropException();
        ByteArray* out = E::s_lzmaOut;
        E::s_lzmaOut = nullptr;
        if (out == nullptr) {
            DebugPrintf("%s: pack %s entry %d cannot be unpacked: %s", operation, packLabel().c_str(),
                        int(entry), E::s_lzmaError != nullptr ? E::s_lzmaError : "no output");
        }
        return out;
    }
    ByteArray* bytes = newByteArray(length);
    if (!usable(bytes)) {
        DebugPrintf("%s: no memory for entry %d (%d bytes) of pack %s", operation, int(entry), int(length),
                    packLabel().c_str());
        return nullptr;
    }
    if (E::readPackBytes(bytes, 0, length) != length) {
        DebugPrintf("%s: pack %s ends inside entry %d", operation, packLabel().c_str(), int(entry));
        return nullptr;
    }
    return bytes;
}

// One typed array at the given nesting depth (1 for the top); null when it
// cannot be read. abort is set when nothing of the whole array can be kept:
// the data ends inside it (a -1 or java_io_EOFException), it nests too
// deep or no memory is left. Any other exception of the stream fails this
// level only, and its list reads on.
Array* readArrayAt(java_io_InputStream* in, int depth, bool& abort);

// One element value of a short or int array; false when it cannot be read.
bool readElement(java_io_InputStream* in, int bytes, int32_t& value) {
    if (bytes == 1) {
        const int32_t b = E::readByte(in);
        if (b < 0) return false;
        value = int8_t(b);
    } else if (bytes == 2) {
        value = int16_t(E::readShortLE(in));
    } else {
        value = E::readIntLE(in);
    }
    // readShortLE and readIntLE return 0 on failure, which is also a valid element, so the pending
    // exception decides.
    return getPendingException() == nullptr;
}

Array* readValues(java_io_InputStream* in, int kind, int width, int32_t n, bool& abort) {
    if (kind == pf::kKindBytes) {
        ByteArray* a = newByteArray(n);
        if (!roomFor(a, n, abort)) return nullptr;
        return E::readFully(in, a, 0, n) == n ? a : nullptr;
    }
    Array* a = kind == pf::kKindShorts ? static_cast<Array*>(newShortArray(n)) : newIntArray(n);
    if (!roomFor(a, n, abort)) return nullptr;
    // Header 0x12 has kind 2 and width 1, so its ints take 2 bytes each; 0x22 gives width 2 and 4
    // bytes. Shorts take 2 bytes for every width but 0.
    const int bytes = width == 0 ? 1 : (kind == pf::kKindShorts || width == 1) ? 2 : 4;
    for (int32_t i = 0; i < n; ++i) {
        int32_t value = 0;
        if (!readElement(in, bytes, value)) return nullptr;
        // data() is read again after every call: a collection may move it.
        if (kind == pf::kKindShorts)
            static_cast<ShortArray*>(a)->data()[i] = int16_t(value);
        else
            static_cast<IntArray*>(a)->data()[i] = value;
    }
    return a;
}

Array* readArrayAt(java_io_InputStream* in, int depth, bool& abort) {
    Array* result = nullptr;
    const int32_t h = E::readByte(in);
    // n is -1 when the header or a one-byte length is missing. A missing wide length gives 0
    // instead, with an exception pending, so the next test checks both.
    const int32_t n = h < 0 || getPendingException() != nullptr ? -1
                      : (h & pf::kWideLength) != 0             ? E::readShortLE(in)
                                                               : E::readByte(in);
    if (n >= 0 && getPendingException() == nullptr) {
        const int kind = h & pf::kKindMask;
        if (kind < pf::kKindList) {
            result = readValues(in, kind, h >> pf::kWidthShift, n, abort);
        } else if (depth >= pf::kMaxDepth) {
            DebugPrintf("cGame.readArray: arrays nested more than %d levels deep", pf::kMaxDepth);
            abort = true;
        } else {
            ObjectArray* list = newObjectArray(n);
            if (roomFor(list, n, abort)) {
                for (int32_t i = 0; i < n && !abort; ++i) {
                    Array* element = readArrayAt(in, depth + 1, abort);
                    // An error (not an exception) still pending ends the list.
                    if (getPendingException() != nullptr) abort = true;
                    // Unless abort is set, a null element stands for a nested array that failed on
                    // its own; the list keeps its length and goes on with the next element.
                    list->data()[i] = element;
                }
                result = list;
            }
        }
    }
    java_lang_Throwable* e = getPendingException();
    // No result and no exception means that the data ended with a plain -1, or that abort is
    // already set. abort is shared by reference, so every enclosing list stops too.
    if (result == nullptr && (e == nullptr || instanceOf(e, ClassId::java_io_EOFException))) abort = true;
    // Clears the exception before the enclosing list goes on, so that one failed element does not
    // make the next reads look failed.
    if (dropException()) result = nullptr;
    return abort ? nullptr : result;
}

}  // namespace

// ---- the current pack -------------------------------------------------------------------

void cGameEngine::openPack(String* name) {
    if (!nullCheck(name)) return;
    // The name stays set after closePack, so opening the same pack again does nothing here;
    // seekPackEntry reopens the stream when an entry is wanted. A failed load has cleared the
    // name, so the same name is then tried again.
    if (isLive(s_packName) && s_packName->equals(name)) return;
    closePack();
    forgetPack();
    s_packName = name;
    loadPart0("cGame.openPack");
}

// Makes the part that holds the entry current, moves the stream to the entry and reads its type
// byte. Returns the payload length without that byte, leaving the stream at the payload, or -1 on
// failure.
int32_t cGameEngine::seekPackEntry(int32_t entry) {
    s_packEntryPacked = false;
    if (s_packName == nullptr || s_packPartFirst == nullptr) {
        DebugPrintf("cGame.seekPackEntry: no pack is open (entry %d)", int(entry));
        return -1;
    }
    if (entry < 0 || entry >= s_packEntryCount) {
        DebugPrintf("cGame.seekPackEntry: pack %s has no entry %d", packLabel().c_str(), int(entry));
        return -1;
    }
    // The last part whose first entry is not above the wanted one holds it. With firsts 0, 10 and
    // 10, entry 10 is found in part 2, so the empty part 1 is passed over, and entry 9 in part 0.
    int32_t k = s_packPartCount - 1;
    while (k > 0 && s_packPartFirst->data()[k] > entry) --k;
    if ((k != s_packPart || s_packStream == nullptr || s_packOffsets == nullptr) && !enterPart(k)) return -1;

    const int32_t j = entry - s_packPartFirst->data()[k];
    const int32_t start = s_packOffsets->data()[j];
    const int32_t length = s_packOffsets->data()[j + 1] - start;
    if (!seekPack(start)) {
        DebugPrintf("cGame.seekPackEntry: pack %s ends before entry %d", packLabel().c_str(), int(entry));
        return -1;
    }
    if (length == 0) return 0;
    const int32_t t = readPackByte();
    if (t < 0) {
        DebugPrintf("cGame.seekPackEntry: pack %s ends before entry %d", packLabel().c_str(), int(entry));
        return -1;
    }
    // A type byte of 130 means packed with type 3, one of 5 means stored with type 5.
    s_packEntryPacked = t >= pf::kPackedTypeBase;
    s_packEntryType = s_packEntryPacked ? t - pf::kPackedTypeBase : t;
    return length - 1;
}

ByteArray* cGameEngine::readPackEntry(int32_t entry) {
    const int32_t length = seekPackEntry(entry);
    if (length < 0) return nullptr;
    return readPayload("cGame.readPackEntry", entry, length);
}

// A stored entry is parsed straight from the pack stream, a packed one from memory after it has
// been unpacked whole. An empty entry is an error here, unlike in readPackEntry, because a typed
// array has at least its header byte.
Array* cGameEngine::readPackArray(int32_t entry) {
    const int32_t length = seekPackEntry(entry);
    s_bytesRead = 0;
    if (length < 0) return nullptr;
    if (length == 0) {
        DebugPrintf("cGame.readPackArray: entry %d of pack %s is empty", int(entry), packLabel().c_str());
        return nullptr;
    }
    Array* result = nullptr;
    if (s_packEntryPacked) {
        // Unpacked where the one seek left the stream.
        ByteArray* bytes = readPayload("cGame.readPackArray", entry, length);
        if (bytes == nullptr) return nullptr;
        java_io_ByteArrayInputStream* in = newObject<java_io_ByteArrayInputStream>(bytes);
        if (in == nullptr) return nullptr;
        result = readArray(in);
    } else {
        result = readArray(s_packStream);
        // readArray does not touch s_packPos, so its byte count is added here, and before the
        // length check, so that the position is right even when the array is rejected.
        s_packPos += s_bytesRead;
        if (s_bytesRead > length) {
            DebugPrintf("cGame.readPackArray: the array of entry %d of pack %s runs past the entry", int(entry),
                        packLabel().c_str());
            return nullptr;
        }
    }
    if (result == nullptr) {
        DebugPrintf("cGame.readPackArray: entry %d of pack %s is not a complete typed array", int(entry),
                    packLabel().c_str());
    }
    return result;
}

// Lets go of the open stream but keeps the name, the part list and the offset table, so a later
// seekPackEntry can carry on with the same pack.
void cGameEngine::closePack() {
    dropStream();
    java_lang_System::gc();
}

// ---- the pack stream ----------------------------------------------------------------------

int32_t cGameEngine::readPackByte() {
    if (!isLive(s_packStream)) return -1;
    const int32_t b = s_packStream->read();
    // An exception is dropped and reported as -1, like the end of the data, so callers need only
    // one test. s_packPos moves only for a byte really read.
    if (dropException() || b < 0) return -1;
    ++s_packPos;
    return b & 0xFF;
}

int32_t cGameEngine::readPackBytes(ByteArray* dst, int32_t offset, int32_t length) {
    if (!checkByteRegion("cGame.readPackBytes", dst, offset, length) || !isLive(s_packStream)) return 0;
    int32_t done = 0;
    while (done < length) {
        const int32_t n = s_packStream->read(dst, offset + done, length - done);
        // A read may return fewer bytes than asked for, hence the loop; a result of 0 ends it too,
        // which keeps it from spinning.
        if (dropException() || n <= 0) break;
        done += n;
    }
    s_packPos += done;
    return done;
}

// Skips by reading into a buffer that is made once and kept; 600 bytes take reads of 256, 256 and
// 88.
bool cGameEngine::skipPackBytes(int32_t count) {
    if (count <= 0) return true;
    if (s_skipBuffer == nullptr) {
        ByteArray* buffer = newByteArray(kSkipChunk);
        if (!usable(buffer)) return false;
        s_skipBuffer = buffer;
    }
    while (count > 0) {
        const int32_t n = count < kSkipChunk ? count : kSkipChunk;
        if (readPackBytes(s_skipBuffer, 0, n) != n) return false;
        count -= n;
    }
    return true;
}

bool cGameEngine::seekPack(int32_t position) {
    if (position < 0) return false;
    if (!isLive(s_packStream) || position < s_packPos) {
        // Backward: reopen the part's file and read up to the position.
        if (!openPartStream(s_packPart)) return false;
    }
    return skipPackBytes(position - s_packPos);
}

// Reads the table at the stream's current position, so it must run right after the part was
// opened, or after the header for part 0. s_packOffsets stays null unless the entire table is
// valid.
bool cGameEngine::readPartOffsets() {
    s_packOffsets = nullptr;
    if (s_packPartFirst == nullptr || s_packPart < 0 || s_packPart >= s_packPartCount) return false;
    const int32_t k = s_packPart;
    const int32_t next = k + 1 < s_packPartCount ? s_packPartFirst->data()[k + 1] : s_packEntryCount;
    // With 25 entries and firsts 0 and 10, part 0 has 10 - 0 + 1 = 11 offsets and part 1 has 25 -
    // 10 + 1 = 16; the extra one marks the end of the last entry.
    const int32_t count = next - s_packPartFirst->data()[k] + 1;
    ByteArray* bytes = newByteArray(4 * count);
    IntArray* offsets = newIntArray(count);
    if (!usable(bytes) || !usable(offsets)) return false;
    if (readPackBytes(bytes, 0, 4 * count) != 4 * count) {
        DebugPrintf("cGame.readPartOffsets: offset table of part %d of pack %s is cut short", int(k),
                    packLabel().c_str());
        return false;
    }
    // Taken as unsigned bytes, so that values from 0x80 are not sign-extended, and only after both
    // arrays were allocated, since a collection may move their data.
    const uint8_t* b = reinterpret_cast<const uint8_t*>(bytes->data());
    int32_t previous = 0;
    for (int32_t i = 0; i < count; ++i) {
        const uint32_t v = uint32_t(b[4 * i]) | uint32_t(b[4 * i + 1]) << 8 | uint32_t(b[4 * i + 2]) << 16 |
                           uint32_t(b[4 * i + 3]) << 24;
        // The size is tested before the cast, because a value from 2^31 up would turn negative.
        if (v > uint32_t(pf::kMaxPartSize) || int32_t(v) < previous) {
            DebugPrintf("cGame.readPartOffsets: offset table of part %d of pack %s is not ascending", int(k),
                        packLabel().c_str());
            return false;
        }
        offsets->data()[i] = int32_t(v);
        previous = int32_t(v);
    }
    s_packOffsets = offsets;
    return true;
}

java_io_InputStream* cGameEngine::getResourceAsStream(String* name) {
    return java_lang_Class::getResourceAsStream(name);
}

// ---- readers on any stream -----------------------------------------------------------------

int32_t cGameEngine::readByte(java_io_InputStream* in) {
    if (!nullCheck(in)) return -1;
    const int32_t b = in->read();
    // Unlike in readPackByte, an exception stays pending for the caller to judge.
    if (getPendingException() != nullptr || b < 0) return -1;
    ++s_bytesRead;
    return b & 0xFF;
}

// Returns 0 to 65535, as an array length needs; readElement narrows it to a signed short. Data
// that ends early raises java_io_EOFException, because the 0 returned could also be a real value.
int32_t cGameEngine::readShortLE(java_io_InputStream* in) {
    int32_t value = 0;
    for (int i = 0; i < 2; ++i) {
        const int32_t b = readByte(in);
        if (getPendingException() != nullptr) return 0;
        if (b < 0) {
            throwNew(ClassId::java_io_EOFException);
            return 0;
        }
        value |= b << (8 * i);
    }
    return value;
}

int32_t cGameEngine::readIntLE(java_io_InputStream* in) {
    uint32_t value = 0;
    for (int i = 0; i < 4; ++i) {
        const int32_t b = readByte(in);
        if (getPendingException() != nullptr) return 0;
        if (b < 0) {
            throwNew(ClassId::java_io_EOFException);
            return 0;
        }
        // Built unsigned so that a top byte of 0x80 or more can be shifted by 24 without signed
        // overflow; four 0xFF bytes give -1.
        value |= uint32_t(b) << (8 * i);
    }
    return int32_t(value);
}

// Unlike readPackBytes, raises java_io_EOFException when the data ends early and leaves it
// pending. Bytes read before that still count in s_bytesRead.
int32_t cGameEngine::readFully(java_io_InputStream* in, ByteArray* dst, int32_t offset, int32_t length) {
    if (!nullCheck(in) || !checkByteRegion("cGame.readFully", dst, offset, length)) return 0;
    int32_t done = 0;
    while (done < length) {
        const int32_t n = in->read(dst, offset + done, length - done);
        if (getPendingException() != nullptr) break;
        if (n <= 0) {
            throwNew(ClassId::java_io_EOFException);
            break;
        }
        done += n;
    }
    s_bytesRead += done;
    return done;
}

Array* cGameEngine::readArray(java_io_InputStream* in) {
    if (!nullCheck(in)) return nullptr;
    bool abort = false;
    // s_bytesRead is not reset on the way, so a caller that needs the size of the array must set
    // it to 0 first, as readPackArray does.
    return readArrayAt(in, 1, abort);
}
