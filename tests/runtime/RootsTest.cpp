// Registered roots and scoped handles in the "why alive" report, and the
// check for words that hold objects outside the registered reference fields.
#include <gtest/gtest.h>

#include <cstddef>
#include <string>
#include <vector>

#include "tests/runtime/CollectorTestSupport.h"
#include "tests/runtime/RuntimeFixture.h"

using namespace collector_test;

namespace {

// One registered reference field among plain words.
class Link : public Object {
public:
    // The report prints this id as TestProbe10, so changing the number breaks the expected texts.
    // It must also differ from the id of Forgetful.
    static constexpr uint16_t kClassId = ClassId::test(10);
    Link() : Object(kClassId) {}
    TV_REFERENCE_FIELDS(Link, m_next)
    int64_t m_value = 0;
    Object* m_next = nullptr;
};

// Holds a reference in a field it does not list.
class Forgetful : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::test(11);
    Forgetful() : Object(kClassId) {}
    TV_REFERENCE_FIELDS(Forgetful, m_listed)
    Object* m_listed = nullptr;
    Object* m_forgotten = nullptr;
    int64_t m_number = 0;
    char16_t m_text[4] = {};
};

// Lies outside both the heap and the stack, so it counts as a root only while registered.
Object* g_word = nullptr;

struct Finding {
    const Object* holder;
    int32_t offset;
    const Object* target;
};
// Global because the handler is a plain function pointer and cannot capture a local vector.
std::vector<Finding> g_findings;
void recordFinding(const Object* holder, int32_t offset, const Object* target) {
    g_findings.push_back(Finding{holder, offset, target});
}

std::string hex(const void* p) {
    char text[32];
    std::snprintf(text, sizeof(text), "0x%llx", (unsigned long long)uintptr_t(p));
    return text;
}

}  // namespace

class RootsTest : public RuntimeFixture {
protected:
    // Runs after every test here, including those that never add g_word, so remove has to accept
    // an unregistered address.
    void TearDown() override {
        g_word = nullptr;
        app->m_roots.remove(&g_word);
        RuntimeFixture::TearDown();
    }
};

TEST_F(RootsTest, WhyAliveNamesTheRootOriginAndThePath) {
    app->m_roots.add(&g_word, "test root word");
    auto* first = newObject<Link>();
    ObjectArray* middle = newObjectArray(4);
    auto* target = newObject<Link>();
    g_word = first;
    first->m_next = middle;
    // The chain runs from g_word through first and middle to target. A field step is reported as a
    // byte offset, an array step as an index. The locals hold these objects too, yet the report
    // must name the registered root.
    middle->data()[2] = target;

    const std::string report = om()->explainAlive(target);
    const std::string expected = "why alive: TestProbe10 " + hex(target) + "\n  root: test root word\n  " +
                                 "TestProbe10 " + hex(first) + " +" + std::to_string(offsetof(Link, m_next)) +
                                 "\n  ObjectArray " + hex(middle) + " [2]\n  TestProbe10 " + hex(target);
    EXPECT_EQ(report, expected);
    EXPECT_TRUE(om()->isTracked(target));  // the report frees nothing
    EXPECT_TRUE(om()->isTracked(first));
}

TEST_F(RootsTest, WhyAliveNamesAHandleOrTheStack) {
    auto* target = newObject<Link>();
    {
        // The handle's label wins over the stack while it is in scope, although target is also a
        // local.
        RootHandle<Link> handle(target, "test native holder");
        EXPECT_NE(om()->explainAlive(target).find("\n  root: test native holder\n"), std::string::npos);
    }
    // Without the handle only this frame holds it.
    EXPECT_NE(om()->explainAlive(target).find("\n  root: thread stack or registers\n"), std::string::npos);
    EXPECT_EQ(om()->explainAlive(nullptr), "why alive: null");
}

TEST_F(RootsTest, AnUnregisteredFieldHoldingAnObjectIsReported) {
    // The check and its handler are shared by the whole process, so their old values are saved
    // here.
    const bool wasOn = ObjectManager::referenceCheck();
    auto previous = ObjectManager::setUnregisteredReferenceHandler(&recordFinding);
    ObjectManager::setReferenceCheck(true);
    g_findings.clear();

    auto* holder = newObject<Forgetful>();
    RootHandle<Forgetful> held(holder, "test holder");
    auto* listed = newObject<Link>();
    auto* forgotten = newObject<Link>();
    holder->m_listed = listed;
    holder->m_forgotten = forgotten;
    // Decoys for the check: an address 8 bytes into an object, one byte past a start, and text
    // bytes that fill a whole word. None equals the start of an object, so none may be reported.
    holder->m_number = int64_t(uintptr_t(listed)) + 8;  // inside an object, not its start
    listed->m_value = int64_t(uintptr_t(forgotten)) + 1;
    std::memset(holder->m_text, 0x41, sizeof(holder->m_text));
    EXPECT_TRUE(collectNow(om()));

    // Restored before the assertions, because a failing ASSERT_EQ returns at once and would leave
    // the handler installed.
    ObjectManager::setReferenceCheck(wasOn);
    ObjectManager::setUnregisteredReferenceHandler(previous);
    // m_listed also holds an object but is registered, so m_forgotten must be the sole finding.
    ASSERT_EQ(g_findings.size(), 1u);
    EXPECT_EQ(g_findings[0].holder, holder);
    EXPECT_EQ(g_findings[0].offset, int32_t(offsetof(Forgetful, m_forgotten)));
    EXPECT_EQ(g_findings[0].target, forgotten);
}
