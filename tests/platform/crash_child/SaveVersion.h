// The save records of the crash test: version k of generation g, 12780
// bytes, starting with g and k (big-endian) and filled from both.
#pragma once

#include <cstdint>
#include <vector>

namespace storage_test {

constexpr int32_t kSaveSize = 12780;

inline std::vector<uint8_t> saveVersion(uint32_t generation, uint32_t k) {
    std::vector<uint8_t> v(kSaveSize);
    for (int i = 0; i < 4; ++i) {
        v[i] = uint8_t(generation >> (24 - 8 * i));
        v[4 + i] = uint8_t(k >> (24 - 8 * i));
    }
    for (size_t i = 8; i < v.size(); ++i) v[i] = uint8_t(generation * 31 + k * 17 + i * 13 + (i >> 8));
    return v;
}

}  // namespace storage_test
