// Fixed-point math against exact integer arithmetic, the cosine table's
// symmetries, curves, rectangle tests, and getRandom against the JDK.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <filesystem>
#include <random>
#include <string>
#include <vector>

#include "engine/GameEngine.h"
#include "runtime/Exceptions.h"
#include "runtime/java/Random.h"
#include "tests/engine/EngineFixture.h"
#include "tests/golden/GoldenFile.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/runtime/StringTestSupport.h"
#include "tools/databuild/PackWriter.h"
#include "tools/databuild/TypedArrayWriter.h"

namespace {

using E = cGameEngine;
using text_test::LogCapture;

using Wide = __int128;

// Checks the engine's static math functions, mostly against a second calculation with room to
// spare: 128-bit integers for products, 64-bit ones for roots and curves, the C library's cosine
// for angles. Inputs are hand-picked cases plus sampleInts with fixed seeds, so a failure repeats.
// The functions read statics of cGameEngine, so a test sets the cosine table, generator or screen
// size before calling. MathTablesTest goes through storage instead: it writes a pack into an
// archive, lets loadMathTables read it, then checks the statics. The helper here keeps the low 32
// bits, turning 2^31 into INT_MIN.
int32_t wrap32(Wide v) { return int32_t(uint32_t(static_cast<unsigned __int128>(v))); }

// C++ division truncates toward zero, so a quotient with a remainder and operands of opposite sign
// is one too high for a floor: -1 / 256 gives 0 and is corrected to -1.
Wide floorDiv(Wide a, Wide b) {
    Wide q = a / b;
    return (a % b != 0 && ((a < 0) != (b < 0))) ? q - 1 : q;
}

// Values from every corner of the int range: the extremes and their
// neighbours, small values, values near the 8.8 unit, and uniform ones.
std::vector<int32_t> sampleInts(size_t n, uint32_t seed) {
    // The edge values sit on both sides of known limits. 46340 is the largest int whose square
    // fits in 32 bits, INT_MAX / 512 is the largest that can be multiplied by 512, and 1 << 23
    // times 256 is exactly 2^31. They are put in regardless of n, so a smaller n still returns the
    // whole list.
    std::vector<int32_t> v = {0,   1,   -1,  2,    -2,   127,  128,  -128, 255,     256,
                              257, -255, -256, -257, 384, 65535, 65536, -65536,
                              INT_MAX, INT_MAX - 1, INT_MIN, INT_MIN + 1, INT_MAX / 512,
                              INT_MIN / 512, 46340, -46341, 1 << 23, -(1 << 23)};
    std::mt19937 rng(seed);
    while (v.size() < n) {
        switch (rng() % 4) {
            case 0: v.push_back(int32_t(rng())); break;
            case 1: v.push_back(int32_t(rng() % 4096) - 2048); break;
            case 2: v.push_back(int32_t(rng() % (1 << 20)) - (1 << 19)); break;
            // Shifting by 0 to 30 bits spreads the values over all magnitudes, where plain uniform
            // draws would nearly all be huge. The left operand of >> is evaluated first since
            // C++17, so the two draws keep their order and the seed fixes the list.
            default: v.push_back(int32_t(rng()) >> (rng() % 31)); break;
        }
    }
    return v;
}

class FixedMathTest : public RuntimeFixture {
protected:
    void SetUp() override {
        RuntimeFixture::SetUp();
        // The rectangle tests take their expected numbers from this 640 by 480 screen.
        E::s_screenWidth = 640;
        E::s_screenHeight = 480;
    }

    IntArray* ints(std::initializer_list<int32_t> values) {
        IntArray* a = newIntArray(int32_t(values.size()));
        int32_t i = 0;
        for (int32_t v : values) a->data()[i++] = v;
        return a;
    }

    // The 8.8 quarter-wave table the tables pack carries.
    IntArray* cosTable() {
        IntArray* t = newIntArray(65);
        // Entry i is the cosine of i/256 of a full turn, scaled by 256: entry 0 is 256, entry 32
        // is 181 and entry 64 is 0. Both ends of the quarter are stored, hence 65 entries and not
        // 64.
        for (int i = 0; i <= 64; ++i) t->data()[i] = int32_t(std::lround(256 * std::cos(M_PI * i / 128)));
        return t;
    }
};

TEST_F(FixedMathTest, SignAndAbs) {
    const int32_t cases[][3] = {  // a, sign, abs
        {0, 1, 0},  {5, 1, 5},   {-5, -1, 5}, {INT_MAX, 1, INT_MAX}, {INT_MIN + 1, -1, INT_MAX},
        {INT_MIN, -1, INT_MIN},  // the magnitude does not fit: wraps like a 32-bit int
    };
    for (const auto& c : cases) {
        EXPECT_EQ(E::sign(c[0]), c[1]) << c[0];
        EXPECT_EQ(E::abs(c[0]), c[2]) << c[0];
    }
    // Sums that leave the int range wrap around instead of saturating.
    EXPECT_EQ(E::fixedAdd(INT_MAX, 1), INT_MIN);
    EXPECT_EQ(E::fixedSub(INT_MIN, 1), INT_MAX);
}

TEST_F(FixedMathTest, ProductAgreesWithExactArithmetic) {
    // In 8.8 terms 1.5 times 1.5 is 2.25, or 576. The 128 added before the division by 256 is the
    // rounding: -128 + 128 gives 0, while -129 + 128 leaves -1, which floors to -1.
    EXPECT_EQ(E::fixedMul(384, 384), 576);
    EXPECT_EQ(E::fixedMul(-128, 1), 0) << "halves round upward";
    EXPECT_EQ(E::fixedMul(-129, 1), -1);

    // Different seeds keep the lists from being the same, yet both begin with the edge values, so
    // every pair of extremes is multiplied too.
    std::vector<int32_t> a = sampleInts(600, 1);
    std::vector<int32_t> b = sampleInts(600, 2);
    for (int32_t x : a) {
        for (int32_t y : b) {
            // Product: floor((x y + 128) / 256), low 32 bits.
            ASSERT_EQ(E::fixedMul(x, y), wrap32(floorDiv(Wide(x) * y + 128, 256))) << x << " " << y;
        }
    }
}

// The 8.8 quotient: 512 a / b truncated toward zero, cut to 32 bits, plus
// one, halved (arithmetic shift): halves round upward, and a quotient that
// does not fit wraps as 32-bit arithmetic does.
TEST_F(FixedMathTest, QuotientRoundsHalvesUpAndWrapsLikeTheDevice) {
    // Two rows traced: for 1 / 3, 512 / 3 is 170, plus one is 171, halved is 85. For INT_MAX / 1
    // the doubled quotient is 2^40 - 512, whose low 32 bits are -512; plus one is -511, and the
    // arithmetic shift gives -256. The cut to 32 bits therefore comes before the rounding.
    const struct {
        int32_t a, b, quotient;
        const char* what;
    } cases[] = {
        {256, 512, 128, "1 / 2"},
        {768, 512, 384, "3 / 2"},
        {256, 256, 256, "1 / 1"},
        {-256, 256, -256, "-1 / 1"},
        {1, 3, 85, "170 doubled, 85.5 rounds up"},
        {-1, 3, -85, "-170 doubled, -84.5 rounds up"},
        {1, -3, -85, "a negative divisor"},
        {-1, -3, 85, "both negative"},
        {100, 7, 3657, "7314 doubled"},
        {-100, 7, -3657, "-7314 doubled"},
        {1, 512, 1, "a half unit rounds up"},
        {-1, 512, 0, "minus a half unit rounds up to 0"},
        {1, 1024, 0, "a quarter unit"},
        {-3, 2048, 0, "truncated toward zero before the rounding"},
        {-343, 1024, -85, "-171.5 doubled is -171, not -172"},
        {4194303, 1, 1073741568, "the largest 512 a that fits"},
        {4194304, 1, -1073741824, "512 a is 2^31: wraps"},
        {-4194304, 1, -1073741824, "512 a is -2^31"},
        {INT_MAX, 512, -1073741824, "the doubled quotient INT_MAX plus one wraps"},
        {INT_MAX, 1, -256, "the 64-bit quotient cut to 32 bits"},
        {INT_MIN, 1, 0, "-2^40 cut to 32 bits is 0"},
        {INT_MIN, -1, 0, "2^40 cut to 32 bits is 0"},
        {INT_MAX, INT_MAX, 256, "1 / 1 at the top of the range"},
        {INT_MIN, INT_MAX, -256, "the most negative over the most positive"},
        {INT_MAX, INT_MIN, -255, "-511.99... truncated to -511"},
    };
    for (const auto& c : cases) EXPECT_EQ(E::fixedDiv(c.a, c.b), c.quotient) << c.a << " / " << c.b << ": " << c.what;
}

// A zero divisor must neither trap nor leave a pending exception for the caller to trip over: the
// result is 0 and the log carries the message with a stack trace. checkedDiv logs the text its
// caller passes in.
TEST_F(FixedMathTest, DivisionByZeroFromDataAnswersZeroWithAReport) {
    LogCapture log;
    EXPECT_EQ(E::fixedDiv(5 << 8, 0), 0);
    EXPECT_EQ(E::fixedDiv(INT_MIN, 0), 0);
    EXPECT_EQ(E::checkedDiv(1000, 0, "ratio by zero"), 0);
    std::string text = log.text();
    EXPECT_NE(text.find("fixedDiv by zero"), std::string::npos) << text;
    EXPECT_NE(text.find("ratio by zero"), std::string::npos) << text;
    EXPECT_NE(text.find("stacktrace:"), std::string::npos) << "reported as a runtime error";
    EXPECT_EQ(getPendingException(), nullptr) << "no exception is raised";

    // INT64_MIN / -1 is the case to keep: its true result does not fit in 64 bits, which is
    // undefined in C++ and traps on some processors. The expected answer is the wrapped value,
    // INT64_MIN itself.
    const int64_t cases[][3] = {
        {7, 2, 3}, {-7, 2, -3}, {7, -2, -3}, {-7, -2, 3}, {INT64_MIN, -1, INT64_MIN}, {INT64_MIN, 1, INT64_MIN},
    };
    for (const auto& c : cases) EXPECT_EQ(E::checkedDiv(c[0], c[1], "unused"), c[2]) << c[0] << " " << c[1];
}

TEST_F(FixedMathTest, SquareRootIsTheLargestRootOf256a) {
    // For an 8.8 number a, the 8.8 root is the integer root of 256 a. For a = 2 that is the root
    // of 512: 22, as 484 fits and 529 does not. Negative input gives 0.
    const int32_t cases[][2] = {{0, 0},   {256, 256}, {1024, 512}, {1, 16},    {2, 22},
                                {100, 160}, {65536, 4096}, {-5, 0}, {INT_MIN, 0}};
    for (const auto& c : cases) EXPECT_EQ(E::sqrt(c[0]), c[1]) << c[0];
    for (int32_t a : sampleInts(200000, 3)) {
        if (a < 0) {
            ASSERT_EQ(E::sqrt(a), 0);
            continue;
        }
        // Held in 64 bits because the squares below go far beyond 32: the root for INT_MAX is
        // above 741000.
        int64_t r = E::sqrt(a);
        ASSERT_LE(r * r, int64_t(a) * 256) << a;
        ASSERT_GT((r + 1) * (r + 1), int64_t(a) * 256) << a;
    }
}

TEST_F(FixedMathTest, CosineFromTheQuarterWave) {
    E::s_cosTable = cosTable();
    const int32_t* t = E::s_cosTable->data();
    // A full turn is 256 steps, so 128 is half a turn and 320 is the same angle as 64.
    EXPECT_EQ(E::cos(0), t[0]);
    EXPECT_EQ(E::cos(64), t[64]);
    EXPECT_EQ(E::cos(128), -t[0]);
    EXPECT_EQ(E::cos(-64), t[64]);
    EXPECT_EQ(E::cos(320), t[64]);
    // Every angle against the cosine of the whole circle, rounded the way
    // the table is: the four quarters mirror the first one.
    std::vector<int32_t> angles = sampleInts(5000, 4);
    for (int32_t a = -600; a <= 600; ++a) angles.push_back(a);
    for (int32_t a : angles) {
        // The cosine is even, so the sign can be dropped. Negating as unsigned also covers
        // INT_MIN, whose magnitude 2^31 has no int form. The mask then removes whole turns.
        uint32_t magnitude = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
        int32_t expected = int32_t(std::lround(256 * std::cos(M_PI * (magnitude & 255) / 128)));
        ASSERT_EQ(E::cos(a), expected) << a;
    }
}

TEST_F(FixedMathTest, CosineWithoutATableIsReportedAsZero) {
    LogCapture log;
    EXPECT_EQ(E::cos(10), 0);
    // Two entries would be enough for angle 1, but the length is checked against the whole
    // quarter, so the answer is 0 and not 255.
    E::s_cosTable = ints({256, 255});
    EXPECT_EQ(E::cos(1), 0) << "a table shorter than a quarter is not read";
    EXPECT_NE(log.text().find("cos table"), std::string::npos);
}

TEST_F(FixedMathTest, BezierPointAgreesWithExactArithmetic) {
    E::bezierPoint(10, 20, 300, -400, 50, 60, 0);
    EXPECT_EQ(E::s_bezierX, 10);
    EXPECT_EQ(E::s_bezierY, 20);
    E::bezierPoint(10, 20, 300, -400, 50, 60, 256);
    EXPECT_EQ(E::s_bezierX, 50);
    EXPECT_EQ(E::s_bezierY, 60);
    // Halfway along, the weights are 1, 2 and 1 over 4, so the exact values are 1.75 and -1.75.
    // Both must be cut toward zero, to 1 and -1; a right shift would give -2 for the second.
    E::bezierPoint(1, -1, 2, -2, 2, -2, 128);
    EXPECT_EQ(E::s_bezierX, (1 + 4 + 2) / 4);
    EXPECT_EQ(E::s_bezierY, (-1 - 4 - 2) / 4);

    std::mt19937 rng(5);
    // Coordinates stay within 32767 either way. The three weights add up to 65536, so the sum is
    // at most 32767 * 65536, just below 2^31, and these samples do not depend on overflow.
    auto coordinate = [&] { return int32_t(rng() % 65535) - 32767; };
    for (int i = 0; i < 100000; ++i) {
        int32_t p[6];
        for (int32_t& c : p) c = coordinate();
        // Modulo 257 so that t can be 256, the end of the curve.
        int32_t t = int32_t(rng() % 257);
        E::bezierPoint(p[0], p[1], p[2], p[3], p[4], p[5], t);
        int64_t u = 256 - t;
        auto exact = [&](int64_t a, int64_t b, int64_t c) {
            return int32_t((a * u * u + 2 * b * t * u + c * t * t) / 65536);
        };
        ASSERT_EQ(E::s_bezierX, exact(p[0], p[2], p[4])) << i;
        ASSERT_EQ(E::s_bezierY, exact(p[1], p[3], p[5])) << i;
    }
}

TEST_F(FixedMathTest, RectanglesAgainstTheScreen) {
    struct Clamp {
        std::vector<int32_t> in, out;
    };
    // Rectangles are x, y, width, height. In the first case x rises from -5 to 0, and y drops to
    // 480 - 20 = 460. When a rectangle is too large for both edges, the right and bottom ones win:
    // 640 - 700 gives -60, not 0.
    const Clamp clamps[] = {
        {{-5, 470, 100, 20}, {0, 460, 100, 20}},
        {{600, -3, 100, 10}, {540, 0, 100, 10}},
        {{10, 10, 100, 100}, {10, 10, 100, 100}},
        {{540, 460, 100, 20}, {540, 460, 100, 20}},    // touching the edges
        {{5, 5, 700, 500}, {-60, -20, 700, 500}},      // larger than the screen: moved, not resized
    };
    for (const Clamp& c : clamps) {
        IntArray* r = newIntArray(4);
        for (int i = 0; i < 4; ++i) r->data()[i] = c.in[size_t(i)];
        E::clampRectOrigin(r);
        EXPECT_EQ(std::vector<int32_t>(r->data(), r->data() + 4), c.out) << c.in[0] << "," << c.in[1];
    }

    struct Test {
        std::vector<int32_t> r;
        bool inside, off;
    };
    // The two questions are not opposites: a rectangle touching or crossing an edge is neither
    // inside nor off. Inside needs a gap on each side, so 629 + 10 passes and 630 + 10 does not;
    // off needs the rectangle wholly past an edge, so a right edge at 0 is still on screen and one
    // at -1 is not.
    const Test tests[] = {
        {{0, 10, 10, 10}, false, false},     // x must be above 0
        {{1, 1, 10, 10}, true, false},
        {{629, 10, 10, 10}, true, false},
        {{630, 10, 10, 10}, false, false},   // right edge on the width
        {{1, 469, 10, 10}, true, false},
        {{1, 470, 10, 10}, false, false},
        {{640, 0, 10, 10}, false, false},    // x equal to the width still counts as on screen
        {{641, 0, 10, 10}, false, true},
        {{0, 481, 10, 10}, false, true},
        {{-10, 0, 10, 10}, false, false},
        {{-11, 0, 10, 10}, false, true},
        {{0, -11, 10, 10}, false, true},
    };
    for (const Test& t : tests) {
        IntArray* r = ints({t.r[0], t.r[1], t.r[2], t.r[3]});
        EXPECT_EQ(E::isRectInsideScreen(r), t.inside) << t.r[0] << "," << t.r[1];
        EXPECT_EQ(E::isRectOffScreen(r), t.off) << t.r[0] << "," << t.r[1];
    }

    LogCapture log;
    // A null or too short array is logged under the function's name and answered with false, or
    // left alone by clampRectOrigin.
    EXPECT_FALSE(E::isRectInsideScreen(nullptr));
    EXPECT_FALSE(E::isRectOffScreen(ints({1, 2, 3})));
    E::clampRectOrigin(ints({-1}));
    std::string text = log.text();
    EXPECT_NE(text.find("isRectInsideScreen rect"), std::string::npos);
    EXPECT_NE(text.find("isRectOffScreen rect"), std::string::npos);
    EXPECT_NE(text.find("clampRectOrigin rect"), std::string::npos);
}

TEST_F(FixedMathTest, GetRandomSequencesAgreeWithTheJdk) {
    std::vector<golden::Line> lines = golden::read("get_random.txt");
    ASSERT_GE(lines.size(), 100u) << "golden file missing";
    int draws = 0;
    for (const golden::Line& g : lines) {
        // Each golden line starts from its own seed, so a mismatch in one line does not shift the
        // next. A "draws" line has one range for all its values; a "mixed" line gives each draw as
        // min,max=value.
        E::s_random = newObject<java_util_Random>(int64_t(std::stoll(g[1])));
        if (g[0] == "draws") {
            int32_t min = int32_t(std::stol(g[2]));
            int32_t max = int32_t(std::stol(g[3]));
            for (size_t i = 4; i < g.fields.size(); ++i, ++draws)
                ASSERT_EQ(E::getRandom(min, max), int32_t(std::stol(g[i]))) << g.where() << " draw " << i - 3;
        } else {
            ASSERT_EQ(g[0], "mixed") << g.where();
            for (size_t i = 2; i < g.fields.size(); ++i, ++draws) {
                const std::string& f = g[i];
                size_t comma = f.find(','), eq = f.find('=');
                int32_t min = int32_t(std::stol(f.substr(0, comma)));
                int32_t max = int32_t(std::stol(f.substr(comma + 1, eq - comma - 1)));
                ASSERT_EQ(E::getRandom(min, max), int32_t(std::stol(f.substr(eq + 1)))) << g.where() << " " << f;
            }
        }
    }
    EXPECT_GT(draws, 2500);
}

TEST_F(FixedMathTest, GetRandomStaysInItsRange) {
    auto* r = newObject<java_util_Random>(99);
    E::s_random = r;
    int64_t seed = r->seed;
    EXPECT_EQ(E::getRandom(5, 5), 5);
    EXPECT_EQ(E::getRandom(INT_MIN, INT_MIN), INT_MIN);
    EXPECT_EQ(r->seed, seed) << "an empty range makes no draw";
    // With a width of 1 the answer can only be 0, yet a draw is still made. Skipping it would
    // shift every later number of the sequence.
    for (int i = 0; i < 1000; ++i) ASSERT_EQ(E::getRandom(0, 1), 0);
    EXPECT_NE(r->seed, seed);

    // The seed whose first draw is INT_MIN: the JDK rule's magnitude would
    // stay negative; it is folded to 2^31 and lands in range.
    const int64_t minValueSeed = 36726870364992LL;
    EXPECT_EQ(newObject<java_util_Random>(minValueSeed)->next(32), INT_MIN);
    // The magnitude 2^31 is reduced by the width and added to the minimum: 2147483648 mod 10 is 8,
    // giving 8 for 0..10 and 3 for -5..5. For the full range the width is 2^32 - 1, which no int
    // holds, and INT_MIN + 2^31 is 0.
    const int32_t folds[][3] = {{0, 10, 8}, {-5, 5, 3}, {INT_MIN, INT_MAX, 0}, {7, 8, 7}};
    for (const auto& f : folds) {
        E::s_random = newObject<java_util_Random>(minValueSeed);
        EXPECT_EQ(E::getRandom(f[0], f[1]), f[2]) << f[0] << ".." << f[1];
    }

    E::s_random = r;
    std::vector<int32_t> bounds = sampleInts(400, 6);
    for (size_t i = 0; i + 1 < bounds.size(); ++i) {
        int32_t lo = std::min(bounds[i], bounds[i + 1]);
        int32_t hi = std::max(bounds[i], bounds[i + 1]);
        // An empty range returns its minimum, which equals hi and would fail the strict upper
        // bound below.
        if (lo == hi) continue;
        for (int k = 0; k < 50; ++k) {
            int32_t v = E::getRandom(lo, hi);
            ASSERT_GE(v, lo);
            ASSERT_LT(v, hi);
        }
    }

    LogCapture log;
    E::s_random = nullptr;
    EXPECT_EQ(E::getRandom(3, 9), 3);
    EXPECT_NE(log.text().find("getRandom without a generator"), std::string::npos);
}

// The tables pack as the data builder writes it, read by loadMathTables.
class MathTablesTest : public EngineFixture {
protected:
    void SetUp() override {
        EngineFixture::SetUp();
        // loadMathTables finds the pack by the name in this pool entry, so it must equal the name
        // given to addPack in installTables.
        setPoolEntry(E::PACK_TABLES, "tables");
    }

    void installTables(const std::vector<databuild::PackPart>& parts) {
        Resources resources;
        addPack(resources, "tables", databuild::writePack(parts));
        installResources(resources);
    }

    static databuild::PackEntry arrayEntry(const databuild::TypedArraySource& array, bool packed = false) {
        databuild::PackEntry e;
        e.empty = false;
        e.packed = packed;
        e.payload = databuild::writeTypedArray(array);
        return e;
    }
};

TEST_F(MathTablesTest, DemoTablesPackGivesTheCosineTable) {
    // Three steps up from this source file lead to the project root, so moving the file to another
    // depth breaks the path.
    const auto data = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data";
    installTables(databuild::readPackSource("packs/tables.pack", {data}));
    E::loadMathTables();
    ASSERT_NE(E::s_cosTable, nullptr);
    ASSERT_NE(E::s_mathTable2, nullptr);
    EXPECT_EQ(E::s_cosTable->m_length, 65);
    for (int32_t a = -300; a <= 300; ++a) {
        uint32_t magnitude = a < 0 ? 0u - uint32_t(a) : uint32_t(a);
        ASSERT_EQ(E::cos(a), int32_t(std::lround(256 * std::cos(M_PI * (magnitude & 255) / 128)))) << a;
    }
}

TEST_F(MathTablesTest, PackedTablesReadAsStoredOnes) {
    // One part with two entries, whose order matters: entry 0 becomes s_cosTable and entry 1
    // s_mathTable2.
    installTables({{arrayEntry(databuild::intArray(databuild::cosineTable()), true),
                    arrayEntry(databuild::intArray({1, 2, 3}), true)}});
    E::loadMathTables();
    ASSERT_NE(E::s_cosTable, nullptr);
    EXPECT_EQ(E::cos(64), 0);
    EXPECT_EQ(E::cos(128), -256);
    ASSERT_NE(E::s_mathTable2, nullptr);
    EXPECT_EQ(E::s_mathTable2->m_length, 3);
}

TEST_F(MathTablesTest, TablesOfTheWrongShapeAreLoggedAndLeftNull) {
    databuild::TypedArraySource shorts;
    shorts.kind = databuild::TypedArraySource::Kind::Shorts;
    shorts.values = databuild::cosineTable();
    struct Case {
        const char* name;
        databuild::TypedArraySource cosine;
    };
    // The first case is one value short of the 65 needed; the second has the right values in the
    // wrong element type.
    const Case cases[] = {
        {"a quarter cut short", databuild::intArray(std::vector<int32_t>(64, 256))},
        {"shorts instead of ints", shorts},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        installTables({{arrayEntry(c.cosine), arrayEntry(shorts)}});
        // A table of valid length is put in place first, so finding null afterwards proves that a
        // failed load clears the old table.
        E::s_cosTable = newIntArray(65);
        LogCapture log;
        E::loadMathTables();
        std::string text = log.text();
        EXPECT_EQ(E::s_cosTable, nullptr);
        EXPECT_EQ(E::s_mathTable2, nullptr);
        EXPECT_NE(text.find("entry 0 of the tables pack is not an int array of 65 or more"), std::string::npos)
            << text;
        EXPECT_NE(text.find("entry 1 of the tables pack is not an int array"), std::string::npos) << text;
    }
}

}  // namespace
