// Random: every draw bit for bit against the JDK's golden file, the argument
// errors, and steps under the generator's own monitor.
#include <algorithm>
#include <atomic>
#include <cstring>

#include "runtime/Monitor.h"
#include "runtime/StaticClass.h"
#include "runtime/java/Random.h"
#include "tests/golden/GoldenFile.h"
#include "tests/runtime/ThreadTestSupport.h"
#include "tests/runtime/java/UtilTestSupport.h"

using namespace util_test;

namespace {

// Drives the random generator against recorded sequences, from states written straight into its
// seed field, and from two threads at once. Results are compared exactly, since each draw depends
// on the state left by the one before. The threaded test shares one generator through a plain C++
// struct, so it also parks the object in the static declared here, which the collector knows as a
// root. Both threads must have finished before their draws are sorted and compared with a
// reference run on one thread.
struct RandomTestStatics {
    Object* s_held;
};
RandomTestStatics g_randomTest;
// Registers s_held as a static reference field under a test class id; an unregistered C++ pointer
// would not keep its object alive.
TV_STATIC_RUN(ClassId::test(1), g_randomTest, &RandomTestStatics::s_held);

class RandomTest : public UtilFixture {};

// Comparing bits demands the exact float, where a tolerance would hide a wrong last bit.
uint32_t floatBits(float f) {
    uint32_t bits;
    std::memcpy(&bits, &f, sizeof bits);
    return bits;
}

// A line holds "seq", a seed, and then draws in order, such as "i=..." for nextInt or "f=..." for
// nextFloat. One generator serves the whole line, so a wrong step also upsets the draws that
// follow it.
TEST_F(RandomTest, SequencesAgreeWithTheJdk) {
    std::vector<golden::Line> lines = golden::read("random.txt");
    ASSERT_GE(lines.size(), 54u) << "golden file missing";
    int draws = 0;
    for (const golden::Line& g : lines) {
        ASSERT_EQ(g[0], "seq") << g.where();
        auto* r = newObject<java_util_Random>(int64_t(std::stoll(g[1])));
        for (size_t i = 2; i < g.fields.size(); ++i) {
            const std::string& draw = g[i];
            SCOPED_TRACE(g.where() + " draw " + std::to_string(i - 1) + " " + draw);
            size_t eq = draw.find('=');
            // Draws that only set the seed carry no '=', and their value is left empty.
            std::string value = eq == std::string::npos ? "" : draw.substr(eq + 1);
            switch (draw[0]) {
                case 'i':
                    EXPECT_EQ(r->nextInt(), int32_t(std::stol(value)));
                    break;
                case 'n':
                    // The bound stands between the letter and the '='. In "n10=3" the '=' is at
                    // index 3, so two characters from index 1 give "10".
                    EXPECT_EQ(r->nextInt(int32_t(std::stol(draw.substr(1, eq - 1)))),
                              int32_t(std::stol(value)));
                    break;
                case 'l':
                    EXPECT_EQ(r->nextLong(), int64_t(std::stoll(value)));
                    break;
                case 'f':
                    EXPECT_EQ(floatBits(r->nextFloat()), uint32_t(std::stoul(value, nullptr, 16)));
                    break;
                case 's':
                    // Nothing is compared here; a wrong reseed shows in the draws after it.
                    r->setSeed(int64_t(std::stoll(draw.substr(1))));
                    break;
                default:
                    ADD_FAILURE() << "unknown draw";
            }
            ++draws;
        }
    }
    // Lines with a seed but few or no draws would pass the loop, so the total is checked too.
    EXPECT_GT(draws, 1000);
}

TEST_F(RandomTest, SeedFieldHoldsTheScrambledSeed) {
    // The seed is XORed with the multiplier and cut to 48 bits. Seed 0 therefore leaves the
    // multiplier itself, and seed -1 leaves its complement within 48 bits.
    EXPECT_EQ(newObject<java_util_Random>(0)->seed, 0x5DEECE66DLL);
    EXPECT_EQ(newObject<java_util_Random>(-1)->seed, int64_t(~0x5DEECE66DULL & 0xFFFFFFFFFFFFULL));
    auto* r = newObject<java_util_Random>(42);
    int32_t first = r->nextInt();
    r->setSeed(42);
    EXPECT_EQ(r->nextInt(), first) << "setSeed restarts the sequence";
}

TEST_F(RandomTest, NonPositiveBoundRaises) {
    auto* r = newObject<java_util_Random>(1);
    // The state is remembered so that each refused bound can be shown to leave the sequence where
    // it was.
    int64_t seed = r->seed;
    for (int32_t n : {0, -5, INT32_MIN}) {
        SCOPED_TRACE(n);
        EXPECT_EQ(r->nextInt(n), 0);
        Raised e = takeRaised();
        EXPECT_EQ(e.classId, ClassId::java_lang_IllegalArgumentException);
        EXPECT_EQ(e.message, "n must be positive");
        EXPECT_EQ(r->seed, seed) << "no draw is taken";
    }
}

TEST_F(RandomTest, NextFloatStaysBelowOne) {
    // The state one step before a seed whose top 24 bits are all ones.
    const uint64_t mask = (uint64_t(1) << 48) - 1;
    const uint64_t inverse = 0xDFE05BCB1365ULL;  // the multiplier's inverse mod 2^48
    const uint64_t target = uint64_t(0xFFFFFF) << 24;
    auto* r = newObject<java_util_Random>(0);
    // A step computes seed * multiplier + 0xB modulo 2^48. Undoing it means subtracting 0xB and
    // multiplying by the inverse. The unsigned wrap at 2^64 does no harm, because 2^48 divides
    // 2^64 and the mask keeps the low 48 bits.
    r->seed = int64_t(((target - 0xB) * inverse) & mask);
    // nextFloat divides the top 24 bits by 2^24, so the largest result is 16777215 / 16777216,
    // still below 1.
    EXPECT_EQ(r->nextFloat(), 0.99999994f);
    EXPECT_EQ(uint64_t(r->seed), target);
}

// Each thread writes only its own row of drawn, so the rows need no lock. done is raised after a
// thread's last write.
struct Drawers {
    java_util_Random* random = nullptr;
    std::atomic<int> done{0};
    int32_t drawn[2][3000] = {};
};

TEST_F(RandomTest, TwoThreadsNeitherLoseNorRepeatAStep) {
    using namespace thread_test;
    // Being static, s can be used by the thread body without a capture. It also outlives the test,
    // so done is set back to 0 on entry.
    static Drawers s;
    s.done = 0;
    s.random = newObject<java_util_Random>(7);
    g_randomTest.s_held = s.random;
    auto body = [](TestThread* self) {
        // The context pointer carries the row number, 0 or 1, and is never dereferenced.
        int which = int(reinterpret_cast<intptr_t>(self->context));
        for (int i = 0; i < 3000; ++i) s.drawn[which][i] = s.random->nextInt();
        ++s.done;
    };
    auto* a = newObject<TestThread>(body, reinterpret_cast<void*>(intptr_t(0)));
    auto* b = newObject<TestThread>(body, reinterpret_cast<void*>(intptr_t(1)));
    a->start();
    b->start();
    ASSERT_TRUE(waitFor([&] { return s.done.load() == 2; }, std::chrono::milliseconds(60000)));
    a->join();
    b->join();
    auto* reference = newObject<java_util_Random>(7);
    std::vector<int32_t> expected;
    for (int i = 0; i < 6000; ++i) expected.push_back(reference->nextInt());
    std::vector<int32_t> got(&s.drawn[0][0], &s.drawn[0][0] + 6000);
    // How the threads interleave is not fixed, so only the collection of values can be compared. A
    // step taken twice or lost changes that collection.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    EXPECT_EQ(got, expected) << "the two threads share one sequence of 6000 steps";
    // Equal final seeds show that the shared generator moved on by exactly as many steps as the
    // reference.
    EXPECT_EQ(s.random->seed, reference->seed);
}

}  // namespace
