// Fixed-point math (8.8), angles in 256ths of a circle, the cosine table,
// quadratic curves, rectangle tests against the screen, and the game's random
// numbers. Results wrap like 32-bit ints; a zero divisor from data is
// reported and answers 0.
#include <algorithm>
#include <cstdint>

#include "engine/GameEngine.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/java/Random.h"

#include "log/DebugPrintf.h"

namespace {

using E = cGameEngine;

int32_t wrapAdd(int32_t a, int32_t b) { return int32_t(uint32_t(a) + uint32_t(b)); }
int32_t wrapSub(int32_t a, int32_t b) { return int32_t(uint32_t(a) - uint32_t(b)); }
int32_t wrapMul(int32_t a, int32_t b) { return int32_t(uint32_t(a) * uint32_t(b)); }

// A rectangle's four ints, or null (reported) for a missing or short array.
int32_t* rectOf(IntArray* r, const char* operation) {
    if (r == nullptr || r->m_length < 4 || r->data() == nullptr) {
        reportRuntimeError(operation);
        return nullptr;
    }
    return r->data();
}

constexpr int32_t kCosEntries = E::s_angle90 + 1;

// Entry n of the tables pack as an int array of at least minLength, or
// null (logged).
IntArray* intTable(Array* table, int32_t n, int32_t minLength) {
    if (table != nullptr && table->m_classId == ClassId::IntArray && table->m_length >= minLength)
        return static_cast<IntArray*>(table);
    DebugPrintf("cGame.loadMathTables: entry %d of the tables pack is not an int array of %d or more",
                int(n), int(minLength));
    return nullptr;
}

}  // namespace

int64_t cGameEngine::checkedDiv(int64_t a, int64_t b, const char* operation) {
    if (b == 0) {
        reportRuntimeError(operation);
        return 0;
    }
    if (b == -1) return int64_t(0ull - uint64_t(a));  // INT64_MIN / -1 wraps
    return a / b;
}

int32_t cGameEngine::sign(int32_t a) { return a < 0 ? -1 : 1; }

int32_t cGameEngine::saturate(int64_t v) { return int32_t(std::clamp<int64_t>(v, INT32_MIN, INT32_MAX)); }

int32_t cGameEngine::abs(int32_t a) { return a < 0 ? int32_t(0u - uint32_t(a)) : a; }

int32_t cGameEngine::fixedAdd(int32_t a, int32_t b) { return wrapAdd(a, b); }

int32_t cGameEngine::fixedSub(int32_t a, int32_t b) { return wrapSub(a, b); }

int32_t cGameEngine::fixedMul(int32_t a, int32_t b) {
    return int32_t((int64_t(a) * b + s_scale / 2) >> 8);
}

int32_t cGameEngine::fixedDiv(int32_t a, int32_t b) {
    // Twice the precision, plus one, halved: halves round upward. A zero
    // divisor gives a quotient of 0, hence 0.
    int32_t doubled = int32_t(checkedDiv(int64_t(a) * 512, b, "fixedDiv by zero"));
    return wrapAdd(doubled, 1) >> 1;
}

int32_t cGameEngine::sqrt(int32_t a) {
    if (a < 0) return 0;
    if (a == 0 || a == s_scale) return a;
    // Bit by bit: the root of 256 x a with 12 extra fraction bits.
    int64_t root = 0;
    int64_t remainder = a;
    for (int64_t bit = int64_t(1) << 30; bit >= 256; bit >>= 1) {
        if (remainder >= root + bit) {
            remainder -= root + bit;
            root += 2 * bit;
        }
        remainder <<= 1;
    }
    return int32_t(root >> 12);
}

int32_t cGameEngine::cos(int32_t angle) {
    IntArray* table = s_cosTable;
    if (table == nullptr || table->m_length < kCosEntries || table->data() == nullptr) {
        reportRuntimeError("cos table");
        return 0;
    }
    const int32_t* t = table->data();
    int32_t i = abs(angle) & (s_angle360 - 1);
    if (i <= s_angle90) return t[i];
    if (i < s_angle180) return -t[s_angle180 - i];
    if (i <= s_angle270) return -t[i - s_angle180];
    return t[s_angle360 - i];
}

void cGameEngine::bezierPoint(int32_t x0, int32_t y0, int32_t x1, int32_t y1, int32_t x2,
                              int32_t y2, int32_t t) {
    int32_t u = wrapSub(s_scale, t);
    int32_t uu = wrapMul(u, u);
    int32_t tu2 = wrapMul(wrapMul(2, t), u);
    int32_t tt = wrapMul(t, t);
    s_bezierX = wrapAdd(wrapAdd(wrapMul(x0, uu), wrapMul(x1, tu2)), wrapMul(x2, tt)) / 65536;
    s_bezierY = wrapAdd(wrapAdd(wrapMul(y0, uu), wrapMul(y1, tu2)), wrapMul(y2, tt)) / 65536;
}

void cGameEngine::clampRectOrigin(IntArray* r) {
    int32_t* v = rectOf(r, "clampRectOrigin rect");
    if (v == nullptr) return;
    if (v[0] < 0) v[0] = 0;
    if (v[1] < 0) v[1] = 0;
    if (wrapAdd(v[1], v[3]) > s_screenHeight) v[1] = wrapSub(s_screenHeight, v[3]);
    if (wrapAdd(v[0], v[2]) > s_screenWidth) v[0] = wrapSub(s_screenWidth, v[2]);
}

bool cGameEngine::isRectInsideScreen(IntArray* r) {
    int32_t* v = rectOf(r, "isRectInsideScreen rect");
    if (v == nullptr) return false;
    return v[0] > 0 && v[1] > 0 && wrapAdd(v[0], v[2]) < s_screenWidth &&
           wrapAdd(v[1], v[3]) < s_screenHeight;
}

bool cGameEngine::isRectOffScreen(IntArray* r) {
    int32_t* v = rectOf(r, "isRectOffScreen rect");
    if (v == nullptr) return false;
    return wrapAdd(v[0], v[2]) < 0 || wrapAdd(v[1], v[3]) < 0 || v[0] > s_screenWidth ||
           v[1] > s_screenHeight;
}

int32_t cGameEngine::getRandom(int32_t min, int32_t max) {
    if (max == min) return max;
    java_util_Random* random = s_random;
    if (random == nullptr) {
        reportRuntimeError("getRandom without a generator");
        return min;
    }
    // One step under the generator's monitor, as its own draws take it.
    int32_t v = random->next(32);
    // The magnitude as an unsigned number: the draw INT_MIN stays 2^31
    // instead of a negative value. The span is taken in 64 bits, so a wide
    // range cannot wrap either; with max below min the span is negative and
    // the result lies in min .. 2 min - max - 1.
    uint32_t magnitude = v < 0 ? 0u - uint32_t(v) : uint32_t(v);
    int64_t span = int64_t(max) - min;
    int64_t offset = int64_t(magnitude) % span;
    return wrapAdd(min, int32_t(offset));
}

void cGameEngine::loadMathTables() {
    openPack(getStringConstant(PACK_TABLES));
    Array* cosTable = readPackArray(0);
    Array* second = readPackArray(1);
    closePack();
    s_cosTable = intTable(cosTable, 0, kCosEntries);
    s_mathTable2 = intTable(second, 1, 0);
}
