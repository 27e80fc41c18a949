/*
 * Draws go through next(), which steps the seed under the object's monitor. nextLong takes the
 * lock once per step, so another thread's draw can fall between its halves.
 */
#include "runtime/java/Random.h"

#include "runtime/Exceptions.h"
#include "runtime/Monitor.h"
#include "runtime/StaticClass.h"
#include "runtime/java/System.h"

java_util_Random::java_util_Random() : java_util_Random(java_lang_System::currentTimeMillis()) {}

java_util_Random::java_util_Random(int64_t seed) : Object(kClassId) { setSeed(seed); }

void java_util_Random::setSeed(int64_t seed) {
    SynchronizedScope sync(this);
    this->seed = (seed ^ kMultiplier) & kMask;
}

int32_t java_util_Random::next(int32_t bits) {
    SynchronizedScope sync(this);
    // Unsigned arithmetic: the product wraps in 64 bits.
    seed = int64_t((uint64_t(seed) * uint64_t(kMultiplier) + uint64_t(kAddend)) & uint64_t(kMask));
    // The shift count wraps at 64, as the class's own shift does.
    return int32_t(uint32_t(uint64_t(seed) >> ((48 - bits) & 63)));
}

int32_t java_util_Random::nextInt() { return next(32); }

int32_t java_util_Random::nextInt(int32_t n) {
    if (n <= 0) {
        throwNew(ClassId::java_lang_IllegalArgumentException, getStringConstant(266));
        return 0;
    }
    // A power of two scales the draw, keeping its high bits: n = 8 with a draw of 2^30 gives 2^33
    // >> 31 = 4.
    if ((n & -n) == n) return int32_t((int64_t(n) * int64_t(next(31))) >> 31);
    int32_t bits;
    int32_t value;
    // Draws from the incomplete last block of n would favour small results; for them the sum
    // passes 2^31 - 1, turns negative and forces a redraw.
    do {
        bits = next(31);
        value = bits % n;
    } while (int32_t(uint32_t(bits) - uint32_t(value) + uint32_t(n - 1)) < 0);
    return value;
}

int64_t java_util_Random::nextLong() {
    int64_t high = int64_t(next(32));
    int64_t low = int64_t(next(32));
    // low is sign-extended, so a negative low half takes one from the high half.
    return int64_t((uint64_t(high) << 32) + uint64_t(low));
}

float java_util_Random::nextFloat() { return float(next(24)) / float(1 << 24); }
