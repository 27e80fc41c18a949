// java_util_Random: the 48-bit linear congruential generator, its seed kept
// in the object and stepped under the object's monitor.
#pragma once

#include <cstdint>

#include "runtime/Object.h"

class java_util_Random : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_util_Random;
    static constexpr int64_t kMultiplier = 0x5DEECE66DLL;
    static constexpr int64_t kAddend = 0xBLL;
    static constexpr int64_t kMask = (int64_t(1) << 48) - 1;

    // Seeded with the device tick count.
    java_util_Random();
    explicit java_util_Random(int64_t seed);
    TV_NO_REFERENCE_FIELDS(java_util_Random)

    // seed = (seed XOR multiplier) AND mask.
    void setSeed(int64_t seed);
    // One step; the top bits of the new seed.
    int32_t next(int32_t bits);
    int32_t nextInt();
    // Uniform in [0, n); n <= 0 raises java_lang_IllegalArgumentException
    // (pool entry 266) and answers 0.
    int32_t nextInt(int32_t n);
    int64_t nextLong();
    // In [0, 1).
    float nextFloat();

    int64_t seed = 0;
};
