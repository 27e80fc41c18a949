/*
 * Appends numbers to one buffer with the most significant byte first, so u16(0x1234) adds 0x12 and
 * then 0x34; the signed forms pass their bit pattern to these.
 */
#include "tools/databuild/BigEndianWriter.h"

namespace databuild {

void BigEndianWriter::u8(uint8_t v) { m_bytes.push_back(v); }

void BigEndianWriter::u16(uint16_t v) {
    m_bytes.push_back(static_cast<uint8_t>(v >> 8));
    m_bytes.push_back(static_cast<uint8_t>(v));
}

void BigEndianWriter::u32(uint32_t v) {
    for (int shift = 24; shift >= 0; shift -= 8) m_bytes.push_back(static_cast<uint8_t>(v >> shift));
}

void BigEndianWriter::bytes(std::span<const uint8_t> data) {
    m_bytes.insert(m_bytes.end(), data.begin(), data.end());
}

}  // namespace databuild
