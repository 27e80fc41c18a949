// The shell's screens report to the scripts through the journey's script
// flags: once the journey is registered, setting and clearing a flag from
// the shell changes that bit of Cinematics::s_scriptFlags and no other.
#include "game/journey/Cinematics.h"
#include "tests/game/journey/JourneyFixture.h"

namespace {

class ScreenFlagsTest : public JourneyFixture {
protected:
    void TearDown() override {
        cGame::s_scriptFlagHook = nullptr;
        JourneyFixture::TearDown();
    }
};

TEST_F(ScreenFlagsTest, ShellScreensSetAndClearTheScriptsFlags) {
    registerJourney();
    struct Case {
        int32_t before;
        int32_t bit;
        bool set;
        int32_t after;
    };
    const Case cases[] = {
        {0x1, ScriptFlag::SCREEN_CLOSED, true, 0x3},
        {0x3, ScriptFlag::SCREEN_CLOSED, true, 0x3},
        {0x803, ScriptFlag::SCREEN_CLOSED, false, 0x801},
        {0x1, ScriptFlag::SCREEN_CLOSED, false, 0x1},
        {0x0, 40, true, 0x0},  // not a flag: nothing
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.before);
        Cinematics::s_scriptFlags = c.before;
        cGame::setScriptFlag(c.bit, c.set);
        EXPECT_EQ(Cinematics::s_scriptFlags, c.after);
    }
    Cinematics::s_scriptFlags = 0;
}

}  // namespace
