// The device formats of the storage part: the data archive, the application
// properties and the names of record-store files. The readers here and the
// data builder share these constants; no dependencies, so the builder
// includes this header without the runtime.
//
// Data archive: kArchiveName in the application folder (the Program Files
// folder followed by kAppFolderTail), big-endian: an entry count (s16, read
// as signed), then per entry the name (u16 byte length and modified UTF-8,
// stored without a leading "/"), the absolute offset of the resource's bytes
// (s32) and their size (s32); the bytes follow the index. A name is looked
// up without a leading "/", ASCII letters matching either case; the first
// matching entry wins.
//
// Application properties, the resource kJadResource: 8-bit text (one byte
// per character), one name ":" value pair per line. A line ends with a line
// feed (a carriage return before it is dropped; the last line needs none);
// the name runs to the first ":", the value holds the rest of the line, and
// both are trimmed of characters up to kJadBlank. A later line with the same
// name wins; a line without ":" (a blank line too) is skipped.
//
// Record stores: the index file <folder><170><171><name><172> (last record
// id, count, then count ids; s32 each, big-endian), <folder> being the
// application folder, or the Program Files folder, <170>, vendor, <170>,
// suite for a store opened with both; and per record
// <index path><174><id><172> holding the record's bytes. The numbers are
// string-pool entries (below).
#pragma once

#include <cstdint>

namespace storageformat {

// ---- data archive -----------------------------------------------------------------
constexpr const char* kAppFolderTail = "\\Tarnvale\\Quillmoor";
constexpr const char* kArchiveName = "data.bar";
constexpr int32_t kMaxArchiveEntries = 32767;   // the count is a signed 16-bit value
constexpr int64_t kMaxArchiveSize = 2147483647;  // offsets and sizes are s32
constexpr int32_t kMaxNameBytes = 65535;         // a u16 length

// ---- application properties -------------------------------------------------------
constexpr const char* kJadResource = "app.jad";
constexpr char kJadSeparator = ':';
constexpr unsigned kJadBlank = 32;
constexpr unsigned kJadLastCharacter = 0xFF;  // one byte per character

// ---- record stores: string-pool entries -------------------------------------------
constexpr int32_t kPoolPathSeparator = 170;
constexpr int32_t kPoolStorePrefix = 171;
constexpr int32_t kPoolStoreExtension = 172;  // of index and record files
constexpr int32_t kPoolRecordSeparator = 174;  // before a record id

}  // namespace storageformat
