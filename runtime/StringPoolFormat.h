// The string pool resource as start-up reads it and the data builder writes
// it. Only constants, no dependencies: the builder includes this header
// without the runtime.
//
// Big-endian: the entry count (s32, 0 to kMaxEntries), then per entry its
// byte length (u16) and that many bytes of modified UTF-8 (as
// DataInputStream.readUTF reads them), entry 0 first.
#pragma once

#include <cstdint>

namespace stringpoolformat {

constexpr const char* kResourceName = "/constants.bin";
// Counts above this are rejected as malformed.
constexpr int32_t kMaxEntries = 1 << 16;
// A u16 byte length.
constexpr int32_t kMaxEntryBytes = 65535;

}  // namespace stringpoolformat
