// The collector against a plain reachability walk of the same graph: random
// graphs of objects with none, one, two, three (one behind a gap) or five
// reference fields, object arrays (empty, nested, holding themselves) and int arrays,
// cycles and nulls, held by a few roots. A collection destroys exactly the
// objects the walk cannot reach, keeps every other one intact, and the
// "why alive" report finds a chain for exactly the reachable ones.
#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "runtime/Array.h"
#include "tests/runtime/CollectorTestSupport.h"
#include "tests/runtime/RuntimeFixture.h"

using namespace collector_test;

namespace {

// Three reference fields, the second after a primitive gap.
class Triple : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::test(3);
    Triple() : Object(kClassId) {}
    ~Triple() override { destroyLog().record(this); }
    TV_REFERENCE_FIELDS(Triple, first, second, third)
    Object* first = nullptr;
    int64_t gap = 0;
    Object* second = nullptr;
    Object* third = nullptr;
};

// One reference field after a primitive one.
class Single : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::test(4);
    Single() : Object(kClassId) {}
    ~Single() override { destroyLog().record(this); }
    TV_REFERENCE_FIELDS(Single, ref)
    int32_t value = 0;
    Object* ref = nullptr;
};

// Five reference fields.
class Wide : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::test(5);
    Wide() : Object(kClassId) {}
    ~Wide() override { destroyLog().record(this); }
    TV_REFERENCE_FIELDS(Wide, r0, r1, r2, r3, r4)
    Object*& ref(size_t i) { return i == 0 ? r0 : i == 1 ? r1 : i == 2 ? r2 : i == 3 ? r3 : r4; }
    Object* r0 = nullptr;
    Object* r1 = nullptr;
    Object* r2 = nullptr;
    Object* r3 = nullptr;
    Object* r4 = nullptr;
};

enum class Kind { Probe, Single, Node, Triple, Wide, Array, Ints };

// The test's own model of the graph: each object's kind and the indexes of
// what its slots hold (-1 for null), addresses kept hidden.
struct Model {
    std::vector<Kind> kinds;
    std::vector<std::vector<int>> slots;
    std::vector<uintptr_t> hidden;
    std::vector<int> roots;
};

Object* g_rootWord = nullptr;  // the root array, registered with the runtime's roots

int slotCount(Kind kind, std::mt19937& rng) {
    switch (kind) {
        case Kind::Single: return 1;
        case Kind::Node: return 2;
        case Kind::Triple: return 3;
        case Kind::Wide: return 5;
        case Kind::Array: return int(rng() % 6);  // empty arrays too
        default: return 0;
    }
}

// Makes the objects, then fills their slots: each slot null one time in
// five, else any object of the graph (itself included).
__attribute__((noinline)) void buildRandomGraph(Model* m, int objects, int roots, uint32_t seed) {
    std::mt19937 rng(seed);
    const Kind kinds[] = {Kind::Probe, Kind::Single, Kind::Node, Kind::Triple, Kind::Wide, Kind::Array, Kind::Ints};
    for (int i = 0; i < objects; ++i) {
        const Kind kind = kinds[rng() % 7];
        const int n = slotCount(kind, rng);
        Object* o = nullptr;
        switch (kind) {
            case Kind::Probe: o = newObject<Probe>(); break;
            case Kind::Single: o = newObject<Single>(); break;
            case Kind::Node: o = newObject<Node>(); break;
            case Kind::Wide: o = newObject<Wide>(); break;
            case Kind::Triple: o = newObject<Triple>(); break;
            case Kind::Array: o = newObjectArray(n); break;
            case Kind::Ints: o = newIntArray(1 + int32_t(rng() % 8)); break;
        }
        m->kinds.push_back(kind);
        m->slots.emplace_back(size_t(n), -1);
        m->hidden.push_back(hide(o));
    }
    for (int i = 0; i < objects; ++i) {
        Object* o = reveal(m->hidden[i]);
        for (size_t s = 0; s < m->slots[i].size(); ++s) {
            const int target = rng() % 5 == 0 ? -1 : int(rng() % uint32_t(objects));
            m->slots[i][s] = target;
            Object* value = target < 0 ? nullptr : reveal(m->hidden[target]);
            switch (m->kinds[i]) {
                case Kind::Single: static_cast<Single*>(o)->ref = value; break;
                case Kind::Wide: static_cast<Wide*>(o)->ref(s) = value; break;
                case Kind::Node: (s == 0 ? static_cast<Node*>(o)->a : static_cast<Node*>(o)->b) = value; break;
                case Kind::Triple: {
                    auto* t = static_cast<Triple*>(o);
                    (s == 0 ? t->first : s == 1 ? t->second : t->third) = value;
                    break;
                }
                default: static_cast<ObjectArray*>(o)->data()[s] = value; break;
            }
        }
    }
    ObjectArray* rootArray = newObjectArray(roots);
    for (int r = 0; r < roots; ++r) {
        const int target = int(rng() % uint32_t(objects));
        m->roots.push_back(target);
        rootArray->data()[r] = reveal(m->hidden[target]);
    }
    g_rootWord = rootArray;
}

// The plain walk: what the roots reach through the model's slots.
std::vector<bool> reachable(const Model& m) {
    std::vector<bool> seen(m.kinds.size(), false);
    std::vector<int> work(m.roots.begin(), m.roots.end());
    while (!work.empty()) {
        const int i = work.back();
        work.pop_back();
        if (seen[size_t(i)]) continue;
        seen[size_t(i)] = true;
        for (int target : m.slots[size_t(i)])
            if (target >= 0 && !seen[size_t(target)]) work.push_back(target);
    }
    return seen;
}

__attribute__((noinline)) bool explainsHidden(ObjectManager* om, uintptr_t hidden) {
    return om->explainAlive(reveal(hidden)).find("reached from no root") == std::string::npos;
}

class CollectorDifferentialTest : public RuntimeFixture {
protected:
    void SetUp() override {
        destroyLog().reset();
        RuntimeFixture::SetUp();
        app->m_roots.add(&g_rootWord, "differential test roots");
    }
    void TearDown() override {
        g_rootWord = nullptr;
        app->m_roots.remove(&g_rootWord);
        RuntimeFixture::TearDown();
    }
    void restart() {
        TearDown();
        SetUp();
    }
};

TEST_F(CollectorDifferentialTest, ACollectionFreesExactlyWhatThePlainWalkCannotReach) {
    struct Case {
        int objects;
        int roots;
        uint32_t seed;
    };
    // Sparse roots leave most of the graph unreached; many roots reach most of it.
    const Case cases[] = {{400, 1, 1}, {400, 3, 2}, {2000, 2, 3}, {2000, 40, 4}, {3000, 10, 5}, {3000, 300, 6}};
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.objects << " objects, " << c.roots << " roots, seed " << c.seed);
        destroyLog().reset();
        Model m;
        buildRandomGraph(&m, c.objects, c.roots, c.seed);
        const std::vector<bool> alive = reachable(m);
        const int32_t before = om()->count();
        scrubStack();
        ASSERT_TRUE(collectNow(om()));

        int dead = 0, deadWithDestructor = 0;
        for (size_t i = 0; i < m.kinds.size(); ++i) {
            const bool logs = m.kinds[i] != Kind::Array && m.kinds[i] != Kind::Ints;
            ASSERT_EQ(isTrackedHidden(om(), m.hidden[i]), bool(alive[i])) << "object " << i;
            if (alive[i]) {
                ASSERT_NE(classIdHidden(m.hidden[i]), ClassId::kFreed) << "object " << i;
                ASSERT_FALSE(logs && destroyLog().contains(m.hidden[i])) << "object " << i;
            } else {
                ++dead;
                if (logs) {
                    ++deadWithDestructor;
                    ASSERT_TRUE(destroyLog().contains(m.hidden[i])) << "object " << i;
                }
            }
        }
        EXPECT_EQ(destroyLog().count.load(), deadWithDestructor);
        EXPECT_EQ(om()->count(), before - dead);

        // The report's marking pass reaches what the collection kept.
        for (size_t i = 0; i < m.kinds.size(); i += 97) {
            if (alive[i]) {
                EXPECT_TRUE(explainsHidden(om(), m.hidden[i])) << "object " << i;
            }
        }
        restart();  // each graph in a runtime of its own
    }
}

}  // namespace
