/*
 * Splits numbers into bytes by shifting, lowest byte first, so the output does not depend on the
 * host's byte order.
 */
#include "tools/databuild/LittleEndianWriter.h"

namespace databuild {

void LittleEndianWriter::u16(uint16_t v) {
    m_bytes.push_back(static_cast<uint8_t>(v));
    m_bytes.push_back(static_cast<uint8_t>(v >> 8));
}

void LittleEndianWriter::u32(uint32_t v) {
    for (int shift = 0; shift < 32; shift += 8) m_bytes.push_back(static_cast<uint8_t>(v >> shift));
}

// The 4 bytes must already be in the buffer.
void LittleEndianWriter::putU32(size_t pos, uint32_t v) {
    for (int i = 0; i < 4; ++i) m_bytes[pos + i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace databuild
