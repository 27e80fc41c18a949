// java.util.Random's generator as the JDK publishes it, written out to
// predict the game's draws: seed' = seed x 0x5DEECE66D + 0xB mod 2^48,
// nextInt() = bits 47..16 of the new seed.
#pragma once

#include <cstdint>

class JdkRandom {
public:
    static constexpr uint64_t kMultiplier = 0x5DEECE66DULL;
    static constexpr uint64_t kMask = (uint64_t(1) << 48) - 1;

    explicit JdkRandom(int64_t seed) : seed_((uint64_t(seed) ^ kMultiplier) & kMask) {}
    int32_t nextInt() {
        seed_ = (seed_ * kMultiplier + 0xB) & kMask;
        return int32_t(uint32_t(seed_ >> 16));
    }
    // |nextInt()| mod n, as the game draws an index.
    int32_t below(int32_t n) {
        const int64_t v = nextInt();
        return int32_t((v < 0 ? -v : v) % n);
    }
    // The internal seed (java_util_Random::seed).
    int64_t state() const { return int64_t(seed_); }

    // The internal seed whose next step gives `seed` (the multiplier is odd,
    // so it has an inverse mod 2^48).
    static int64_t seedBefore(uint64_t seed) {
        uint64_t inverse = 1;
        for (int i = 0; i < 6; ++i) inverse = inverse * (2 - kMultiplier * inverse) & kMask;
        return int64_t(((seed - 0xB) & kMask) * inverse & kMask);
    }
    // The internal seed after n steps from `seed`.
    static int64_t stepped(int64_t seed, int n) {
        uint64_t s = uint64_t(seed);
        for (int i = 0; i < n; ++i) s = (s * kMultiplier + 0xB) & kMask;
        return int64_t(s);
    }

private:
    uint64_t seed_;
};
