// The Application's root words: each keeps its object alive only while it
// holds it, and the "why alive" report names it.
#include <gtest/gtest.h>

#include <string>

#include "tests/platform/PlatformFixture.h"
#include "tests/runtime/CollectorTestSupport.h"

using namespace collector_test;

namespace {

// Stores a probe in four Application fields, one at a time through member pointers, and checks
// what the collector makes of it. One test works with hidden addresses and forces collections; the
// other asks explainAlive for the text that names the field. Both use one number to index kWords
// and kNames, so the two tables must stay in the same order.
Object* Application::*const kWords[] = {&Application::m_midlet, &Application::m_displayable,
                                        &Application::m_screenImage, &Application::m_screenGraphics};
const char* const kNames[] = {"Application::m_midlet", "Application::m_displayable",
                              "Application::m_screenImage", "Application::m_screenGraphics"};

// Kept out of line so the plain pointer does not linger in the test's own frame; scrubStack then
// clears what this call left on the stack.
__attribute__((noinline)) void hold(Application* app, int word, uintptr_t hidden) {
    app->*kWords[word] = reveal(hidden);
}

}  // namespace

class ShellRootsTest : public PlatformFixture {};

TEST_F(ShellRootsTest, EachRootWordKeepsItsObjectOnlyWhileItHoldsIt) {
    for (int word = 0; word < 4; ++word) {
        SCOPED_TRACE(kNames[word]);
        destroyLog().reset();
        const uintptr_t object = makeProbe();
        hold(application(), word, object);
        scrubStack();
        ASSERT_TRUE(collectNow(om()));
        EXPECT_TRUE(isTrackedHidden(om(), object));
        EXPECT_FALSE(destroyLog().contains(object));

        hold(application(), word, hide(nullptr));
        scrubStack();
        ASSERT_TRUE(collectNow(om()));
        EXPECT_FALSE(isTrackedHidden(om(), object));
        EXPECT_TRUE(destroyLog().contains(object));
    }
}

TEST_F(ShellRootsTest, WhyAliveNamesTheRootWord) {
    for (int word = 0; word < 4; ++word) {
        auto* probe = newObject<Probe>();
        application()->*kWords[word] = probe;
        EXPECT_NE(om()->explainAlive(probe).find(std::string("\n  root: ") + kNames[word] + "\n"),
                  std::string::npos)
            << kNames[word];
        // Leaves the word empty, so the next turn has only its own word set.
        application()->*kWords[word] = nullptr;
    }
}
