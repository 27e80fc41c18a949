// Text packs and text ids: the 16 text tables of cGame, filled from the
// entries of a text data pack and decoded one text at a time.
#include <cstdint>

#include "engine/EngineSupport.h"
#include "engine/GameEngine.h"
#include "engine/PackFormat.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/ByteArrayInputStream.h"

namespace {

using E = cGameEngine;
using engine_support::dropException;
using engine_support::usable;
namespace pf = packformat;

bool validEntry(const char* operation, int32_t entry) {
    if (entry >= 0 && entry < pf::kTextTableCount) return true;
    DebugPrintf("%s: text pack entry %d is outside 0 to %d", operation, int(entry), int(pf::kTextTableCount - 1));
    return false;
}

// The four table arrays, made together on first use.
bool makeTables() {
    // The new arrays are held in locals and stored only when all four exist, so a failed
    // allocation never leaves a half-made set in the statics.
    if (E::s_textTableOfEntry != nullptr && E::s_textData != nullptr && E::s_textOffsets != nullptr &&
        E::s_textCount != nullptr)
        return true;
    IntArray* tableOfEntry = newIntArray(pf::kTextTableCount);
    ObjectArray* data = newObjectArray(pf::kTextTableCount);
    ObjectArray* offsets = newObjectArray(pf::kTextTableCount);
    IntArray* count = newIntArray(pf::kTextTableCount);
    if (!usable(tableOfEntry) || !usable(data) || !usable(offsets) || !usable(count)) return false;
    // Minus one marks an entry with nothing loaded. The zeros of a new array would not do, because
    // 0 is a real table number.
    for (int32_t i = 0; i < pf::kTextTableCount; ++i) tableOfEntry->data()[i] = -1;
    E::s_textTableOfEntry = tableOfEntry;
    E::s_textData = data;
    E::s_textOffsets = offsets;
    E::s_textCount = count;
    return true;
}

// Why readTextPack refused a pack: logged with the reason, -1.
int32_t refuse(const char* reason) {
    // Drops the exception of a failed read, so the caller learns of the refusal from the -1 alone.
    dropException();
    DebugPrintf("cGame.readTextPack: %s", reason);
    return -1;
}

// Loading without the freeing: the entry's text pack into its table, and
// the encoding when the game has set none (string-pool entry 18).
void readTextEntry(const char* operation, String* pack, int32_t entry) {
    // getString decodes with this encoding, so it has to be set before the first text is asked
    // for.
    if (E::s_textEncoding == nullptr) E::s_textEncoding = getStringConstant(pf::kPoolTextEncoding);
    E::openPack(pack);
    const int32_t length = E::seekPackEntry(entry);
    int32_t table = -1;
    // A packed entry is expanded into memory first, and its limit is then the size of the expanded
    // bytes, not the length found in the pack.
    if (length > 0 && E::s_packEntryPacked) {
        ByteArray* bytes = E::readPackEntry(entry);
        java_io_ByteArrayInputStream* in =
            bytes != nullptr ? newObject<java_io_ByteArrayInputStream>(bytes) : nullptr;
        if (in != nullptr) table = E::readTextPack(in, bytes->m_length);
    } else if (length > 0) {
        // Straight from the pack stream; the close below resets its position.
        table = E::readTextPack(E::s_packStream, length);
    }
    // An empty entry holds no texts.
    if (table >= 0) {
        // The table number comes from inside the pack and need not equal the entry number, so it
        // is recorded here for unloadTextPack to find. After a failed read the earlier record
        // stays.
        E::s_textTableOfEntry->data()[entry] = table;
    } else if (length > 0) {
        DebugPrintf("%s: entry %d of pack \"%s\" holds no valid text pack", operation, int(entry),
                    String::toCString(pack).c_str());
    }
    E::closePack();
}

}  // namespace

String* cGameEngine::getString(int32_t textId) {
    // The high bits of the id choose the table and the low bits the string in it. A negative id
    // shifts to a negative table and is refused, and a table that holds nothing has count 0, which
    // refuses each index.
    const int32_t table = textId >> pf::kTextIdShift;
    const int32_t index = textId & pf::kTextIndexMask;
    if (table < 0 || table >= pf::kTextTableCount || s_textData == nullptr || s_textOffsets == nullptr ||
        s_textCount == nullptr || index >= s_textCount->data()[table])
        return nullptr;
    ByteArray* bytes = static_cast<ByteArray*>(s_textData->data()[table]);
    IntArray* offsets = static_cast<IntArray*>(s_textOffsets->data()[table]);
    if (bytes == nullptr || offsets == nullptr) return nullptr;
    // The offsets were checked (ascending, within the bytes) when the table was read.
    const int32_t start = offsets->data()[index];
    const int32_t end = offsets->data()[index + 1];
    // An empty string gives null, just like a missing one, so callers cannot tell the two apart.
    // layoutTextBox accepts either and lays out an empty text.
    if (start == end) return nullptr;
    // Each call decodes a new String, so keep the result instead of asking again every frame.
    return newObject<String>(bytes, start, end - start, s_textEncoding);
}

void cGameEngine::loadTextPack(String* pack, int32_t entry) {
    if (!validEntry("cGame.loadTextPack", entry)) return;
    // The old texts go first, so they are lost even when the new pack turns out to be invalid. Use
    // reloadTextPack to keep them until the new ones are read.
    unloadTextPack(entry);
    if (!makeTables()) {
        DebugPrintf("cGame.loadTextPack: no memory for the text tables");
        return;
    }
    readTextEntry("cGame.loadTextPack", pack, entry);
}

void cGameEngine::reloadTextPack(String* pack, int32_t entry) {
    // Does nothing before a first load has made the tables. A reload that fails leaves the entry's
    // earlier texts in use, because readTextPack stores its arrays only after its last check.
    if (s_textTableOfEntry == nullptr || s_textData == nullptr) return;
    if (!validEntry("cGame.reloadTextPack", entry)) return;
    readTextEntry("cGame.reloadTextPack", pack, entry);
}

// The layout is one byte of table number, a 4-byte count, one 4-byte end offset per string, then
// the string bytes. Two strings of 3 and 5 bytes have the offsets 3 and 8 and need 1 + 4 + 8 + 8 =
// 21 bytes. A refusal at any point leaves the tables as they were.
int32_t cGameEngine::readTextPack(java_io_InputStream* in, int32_t limit) {
    if (!nullCheck(in)) return -1;
    if (!makeTables()) return refuse("no memory for the text tables");
    if (limit < 5) return refuse("the pack is shorter than its table number and count");
    const int32_t table = readByte(in);
    if (table < 0 || getPendingException() != nullptr) return refuse("the pack ends before its table number");
    if (table >= pf::kTextTableCount) {
        DebugPrintf("cGame.readTextPack: table %d is outside 0 to %d", int(table), int(pf::kTextTableCount - 1));
        return -1;
    }
    const int32_t count = readIntLE(in);
    if (getPendingException() != nullptr) return refuse("the pack ends inside its string count");
    if (count < 0) return refuse("negative string count");
    const int32_t kept = count < pf::kTextTableSize ? count : pf::kTextTableSize;
    // Computed in 64 bits because four times a large count overflows 32. The test comes before any
    // array is made, so a damaged count costs no memory.
    int64_t size = 1 + 4 + 4 * int64_t(count);
    if (size > limit) return refuse("the offsets run past the pack");

    // The extra first element stays 0 as the start of string 0. Ends of 3 and 8 become 0, 3, 8,
    // and string 1 runs from 3 to 8.
    IntArray* offsets = newIntArray(kept + 1);
    if (!usable(offsets)) return refuse("no memory for the offsets");
    for (int32_t i = 1; i <= kept; ++i) {
        const int32_t end = readIntLE(in);
        if (getPendingException() != nullptr) return refuse("the pack ends inside its offsets");
        // The comparison with the leading 0 also refuses a negative first offset. Equal neighbours
        // are allowed and mean an empty string. getString relies on this order and does not check
        // it again.
        if (end < offsets->data()[i - 1]) return refuse("the offsets are not ascending");
        offsets->data()[i] = end;
    }
    // The offsets of the strings beyond 2048: the string bytes follow them.
    for (int32_t i = kept; i < count; ++i) {
        readIntLE(in);
        if (getPendingException() != nullptr) return refuse("the pack ends inside its offsets");
    }
    // Counts the bytes of the kept strings only; those of any strings beyond them stay unread in
    // the stream.
    const int32_t total = offsets->data()[kept];
    size += total;
    if (size > limit) return refuse("the strings run past the pack");
    ByteArray* bytes = newByteArray(total);
    if (!usable(bytes)) return refuse("no memory for the strings");
    if (readFully(in, bytes, 0, total) != total) return refuse("the pack ends inside its strings");

    s_textData->data()[table] = bytes;
    s_textOffsets->data()[table] = offsets;
    s_textCount->data()[table] = kept;
    return table;
}

void cGameEngine::unloadTextPack(int32_t entry) {
    if (s_textTableOfEntry == nullptr || s_textData == nullptr || s_textOffsets == nullptr ||
        s_textCount == nullptr || entry < 0 || entry >= pf::kTextTableCount)
        return;
    const int32_t table = s_textTableOfEntry->data()[entry];
    // With the entry back at -1 below, unloading it a second time ends here and cannot clear a
    // table that another entry has filled since.
    if (table < 0) return;
    s_textData->data()[table] = nullptr;
    s_textOffsets->data()[table] = nullptr;
    s_textCount->data()[table] = 0;
    s_textTableOfEntry->data()[entry] = -1;
}
