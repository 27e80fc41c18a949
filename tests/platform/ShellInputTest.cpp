// The window procedure's key and pen roads, the volume keys, and the
// paint gate, against a recording Displayable.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "platform/lcdui/Lcdui.h"
#include "platform/shell/Shell.h"
#include "tests/platform/PlatformFixture.h"

namespace {

// Feeds window messages straight into WndProc and checks which callbacks reach a canvas that
// writes them here as text. Key and pen messages pass the mapping, scaling and focus rules kept
// with g_windowState before the canvas sees them, while volume keys end at the device volume
// instead. The last test turns to painting: when a repaint gets through and how often frames
// trigger a collection. The list is shared, so the fixture empties it before a test starts.
std::vector<std::string> g_events;

class RecordingCanvas : public javax_microedition_lcdui_Canvas {
public:
    RecordingCanvas() = default;
    TV_NO_REFERENCE_FIELDS(RecordingCanvas)
    void keyPressed(int32_t k) override { g_events.push_back("press " + std::to_string(k)); }
    void keyReleased(int32_t k) override { g_events.push_back("release " + std::to_string(k)); }
    void pointerPressed(int32_t x, int32_t y) override { pen("down", x, y); }
    void pointerDragged(int32_t x, int32_t y) override { pen("drag", x, y); }
    void pointerReleased(int32_t x, int32_t y) override { pen("up", x, y); }
    void paint(javax_microedition_lcdui_Graphics*) override { g_events.push_back("paint"); }
    static void pen(const char* what, int32_t x, int32_t y) {
        g_events.push_back(std::string(what) + " " + std::to_string(x) + "," + std::to_string(y));
    }
};

// Packs a pen position as the mouse messages carry it, x in the low half and y in the high half.
// Going through uint16_t keeps a negative x from filling the high half: at(-3, 319) gives
// 0x013FFFFD.
LPARAM at(int x, int y) { return LPARAM(uint32_t(uint16_t(x)) | (uint32_t(uint16_t(y)) << 16)); }

class ShellInputTest : public PlatformFixture {
protected:
    // The base fixture goes first, because the lines below use its application and runtime. The
    // window state starts from defaults, so scales and focus flags of an earlier test cannot leak
    // in.
    void SetUp() override {
        PlatformFixture::SetUp();
        g_events.clear();
        g_windowState = WindowState{};
        g_windowState.m_window = WinceMainWindow();
        g_windowState.m_application = application();
        application()->m_displayable = newObject<RecordingCanvas>();
        WinceHostTakeSentKeys();
        waveOutGetVolume(nullptr, &savedVolume);
    }
    void TearDown() override {
        // The volume keys step the device's volume: the next test finds it as it was.
        waveOutSetVolume(nullptr, savedVolume);
        g_windowState = WindowState{};
        PlatformFixture::TearDown();
    }
    // Calls the procedure directly, without the queue, so its effects can be checked as soon as
    // this returns.
    LRESULT send(UINT message, WPARAM wParam, LPARAM lParam = 0) {
        return WndProc(WinceMainWindow(), message, wParam, lParam);
    }
    // The remembered key is set before the message, since for wParam 229 the real key is taken
    // from there. The default 0 wipes what an earlier call left.
    void key(int vk, bool down, int realKey = 0) {
        g_windowState.m_lastVirtualKey = realKey;
        send(down ? WM_KEYDOWN : WM_KEYUP, WPARAM(vk));
    }

    DWORD savedVolume = 0;
};

// Numeric pad digits drop by 48 onto the digit characters, so 101 becomes 53. 119 and 120 become
// the characters * and #, while 13 and the arrows 37 to 40 share -999. Letters, top-row digits and
// the last rows pass unchanged.
TEST(ShellKeyCodeTest, MapsVirtualKeysToKeyCodes) {
    struct Case {
        int vk;
        int code;
    } cases[] = {{65, 65}, {90, 90}, {96, 48}, {101, 53}, {105, 57}, {112, -6}, {113, -7},
                 {119, 42}, {120, 35}, {13, -999}, {37, -999}, {38, -999}, {39, -999}, {40, -999},
                 {48, 48}, {57, 57}, {8, 8}, {114, 114}, {117, 117}, {121, 121}};
    for (const Case& c : cases) EXPECT_EQ(MapKeyCode(c.vk), c.code) << "virtual key " << c.vk;
}

TEST_F(ShellInputTest, KeyRoadDeliversOrHoldsBack) {
    struct Case {
        int vk;          // wParam of the messages
        int realKey;     // the key behind 229
        const char* delivered;  // press and release seen by the game, or empty
    } cases[] = {
        {101, 0, "press 53|release 53|"},
        {65, 0, "press 65|release 65|"},
        {112, 0, "press -6|release -6|"},
        {38, 0, "press -999|release -999|"},
        {229, 102, "press 54|release 54|"},  // the input method's placeholder
        {0x141, 0, "press 65|release 65|"},  // only wParam's low byte counts
        {117, 0, ""},                        // volume keys stay from the game
        {118, 0, ""},
    };
    // Press and release must map alike. For 229 with 102 behind it, 102 - 48 gives 54; an empty
    // string means that neither half got through.
    for (const Case& c : cases) {
        g_events.clear();
        key(c.vk, true, c.realKey);
        key(c.vk, false, c.realKey);
        std::string seen;
        for (const std::string& e : g_events) seen += e + "|";
        EXPECT_EQ(seen, c.delivered) << "virtual key " << c.vk;
    }
}

// Esc, Home, F3, F4 and the Windows keys are the device's system keys: the
// game never sees them, and with no device shell to hand them to, the window
// stays in front with its focus (a headless run is never left minimised).
TEST_F(ShellInputTest, GuardedSystemKeysStayFromTheGameAndLeaveTheWindowInFront) {
    SetForegroundWindow(WinceMainWindow());
    for (int vk : {91, 92, 115, 27, 36, 114}) {
        g_events.clear();
        key(vk, true);
        key(vk, false);
        EXPECT_TRUE(g_events.empty()) << "virtual key " << vk;
        EXPECT_EQ(GetForegroundWindow(), WinceMainWindow()) << "virtual key " << vk << " minimised the window";
        EXPECT_EQ(g_windowState.m_focusLost, 0) << "virtual key " << vk;
        EXPECT_TRUE(WinceHostTakeSentKeys().empty()) << "virtual key " << vk << " was sent on";
    }
}

// One step is 6553. Going up, 58980 takes a full step to 65533, while 58981 goes straight to 65535
// although the plain sum would be 65534. Going down, 6554 leaves 1, and 6553 or less ends at 0
// instead of wrapping round.
TEST_F(ShellInputTest, VolumeKeysStepBothChannelsAtTheirBounds) {
    struct Case {
        int vk;
        uint32_t channel;
        uint32_t expected;
    } cases[] = {
        {117, 0, 6553},     {117, 58980, 65533}, {117, 58981, 65535}, {117, 60000, 65535},
        {117, 65535, 65535}, {118, 65535, 58982}, {118, 6554, 1},       {118, 6553, 0},
        {118, 3000, 0},      {118, 0, 0},
    };
    for (const Case& c : cases) {
        // Left and right differ, so a swapped or shared channel shows.
        const uint32_t other = c.vk == 117 ? 0 : 65535;
        // The other channel starts at the end that leaves room for a full step: 0 rises to 6553,
        // or 65535 falls to 58982.
        const uint32_t otherExpected = c.vk == 117 ? 6553 : 58982;
        waveOutSetVolume(nullptr, c.channel | (other << 16));
        key(c.vk, true);
        key(c.vk, false);
        DWORD volume = 0;
        waveOutGetVolume(nullptr, &volume);
        EXPECT_EQ(volume & 0xFFFF, c.expected) << "key " << c.vk << " from " << c.channel;
        EXPECT_EQ(volume >> 16, otherExpected) << "key " << c.vk << " from " << c.channel;
    }
    // The real key behind the placeholder steps the volume too.
    waveOutSetVolume(nullptr, 0);
    // The release alone is sent here, and the volume still moves by one step.
    key(229, false, 117);
    DWORD volume = 0;
    waveOutGetVolume(nullptr, &volume);
    EXPECT_EQ(volume, 6553u | (6553u << 16));
    EXPECT_TRUE(g_events.empty());
}

TEST_F(ShellInputTest, PenIsScaledOnSmallerScreens) {
    send(WM_LBUTTONDOWN, MK_LBUTTON, at(10, 20));
    // A 240 x 320 screen doubles both axes.
    g_windowState.m_pointerScaleX = 480.0f / 240.0f;
    g_windowState.m_pointerScaleY = 640.0f / 320.0f;
    send(WM_MOUSEMOVE, MK_LBUTTON, at(120, 160));
    // The position is read back as signed, so -3 doubles to -6 instead of becoming a large
    // positive number.
    send(WM_LBUTTONUP, 0, at(-3, 319));
    std::vector<std::string> expected = {"down 10,20", "drag 240,320", "up -6,638"};
    EXPECT_EQ(g_events, expected);
    int x = 7, y = 5;
    g_windowState.m_pointerScaleX = 0.75f;
    g_windowState.m_pointerScaleY = 1.0f;
    ScalePointer(x, y);
    EXPECT_EQ(x, 5);  // floor(5.25 + 0.5)
    EXPECT_EQ(y, 5);
}

TEST(ShellPenScaleTest, RoundsHalfUpAfterScaling) {
    struct Case {
        float scaleX, scaleY;
        int x, y;
        int expectedX, expectedY;
    } cases[] = {
        {1.5f, 1.5f, 1, 3, 2, 5},      // 1.5 and 4.5 round up
        {1.5f, 1.5f, 2, 5, 3, 8},      // 3.0 stays, 7.5 rounds up
        {0.75f, 1.0f, -1, 7, -1, 7},   // -0.75 rounds down to -1; a scale of 1 leaves y
        {1.0f, 0.75f, 9, -3, 9, -2},   // -2.25 rounds to -2
        {2.0f, 2.0f, 120, 160, 240, 320},
    };
    for (const Case& c : cases) {
        g_windowState.m_pointerScaleX = c.scaleX;
        g_windowState.m_pointerScaleY = c.scaleY;
        int x = c.x, y = c.y;
        ScalePointer(x, y);
        EXPECT_EQ(x, c.expectedX) << c.scaleX << " x " << c.x;
        EXPECT_EQ(y, c.expectedY) << c.scaleY << " x " << c.y;
    }
    // No fixture cleans up after this test, so the scales are put back here.
    g_windowState = WindowState{};
}

// The moves at 5,5 and 6,6 come before the press and after the release, and neither may show up as
// a drag.
TEST_F(ShellInputTest, PenMovesWithoutAPressAreDropped) {
    send(WM_MOUSEMOVE, 0, at(5, 5));
    send(WM_LBUTTONDOWN, MK_LBUTTON, at(1, 2));
    send(WM_MOUSEMOVE, MK_LBUTTON, at(3, 4));
    send(WM_LBUTTONUP, 0, at(3, 4));
    send(WM_MOUSEMOVE, 0, at(6, 6));
    std::vector<std::string> expected = {"down 1,2", "drag 3,4", "up 3,4"};
    EXPECT_EQ(g_events, expected);
}

// The press comes while focus is lost, its drag and release after focus is back. Those must be
// dropped too, or the game would see a release without a press. The swallowing ends with that
// release, so the next tap arrives complete.
TEST_F(ShellInputTest, TapDuringFocusLossIsSwallowedWhole) {
    send(WM_KILLFOCUS, 0);
    send(WM_LBUTTONDOWN, MK_LBUTTON, at(50, 60));  // the tap that brings the window back
    send(WM_SETFOCUS, 0);
    send(WM_MOUSEMOVE, MK_LBUTTON, at(51, 61));
    send(WM_LBUTTONUP, 0, at(51, 61));
    EXPECT_TRUE(g_events.empty());
    send(WM_LBUTTONDOWN, MK_LBUTTON, at(70, 80));
    send(WM_MOUSEMOVE, MK_LBUTTON, at(71, 81));
    send(WM_LBUTTONUP, 0, at(72, 82));
    std::vector<std::string> expected = {"down 70,80", "drag 71,81", "up 72,82"};
    EXPECT_EQ(g_events, expected);
}

// Losing focus does not itself cost a tap: with no press during the loss, the first one afterwards
// is delivered.
TEST_F(ShellInputTest, TapAfterFocusComesBackIsWhole) {
    send(WM_KILLFOCUS, 0);
    send(WM_SETFOCUS, 0);
    send(WM_LBUTTONDOWN, MK_LBUTTON, at(1, 1));
    send(WM_MOUSEMOVE, MK_LBUTTON, at(2, 2));
    send(WM_LBUTTONUP, 0, at(2, 2));
    std::vector<std::string> expected = {"down 1,1", "drag 2,2", "up 2,2"};
    EXPECT_EQ(g_events, expected);
}

TEST_F(ShellInputTest, NoDisplayableDropsKeysAndPen) {
    application()->m_displayable = nullptr;
    key(65, true);
    key(65, false);
    send(WM_LBUTTONDOWN, MK_LBUTTON, at(1, 1));
    send(WM_LBUTTONUP, 0, at(1, 1));
    EXPECT_TRUE(g_events.empty());
}

TEST_F(ShellInputTest, PaintIsGatedAndCollectsAtMostEvery2000Ms) {
    javax_microedition_lcdui_Image* screen = javax_microedition_lcdui_Image::createImage(480, 640);
    application()->m_screenImage = screen;
    application()->m_screenGraphics = newObject<javax_microedition_lcdui_Graphics>(screen);
    auto* canvas = static_cast<javax_microedition_lcdui_Canvas*>(application()->m_displayable);
    SetForegroundWindow(WinceMainWindow());
    // The first row opens the gate and each later row spoils one condition, so a wrong paint
    // points at the condition that was ignored.
    struct Gate {
        uint8_t active;
        uint8_t noPaint;
        bool front;
        bool painted;
    } gates[] = {{1, 0, true, true}, {0, 0, true, false}, {1, 1, true, false}, {1, 0, false, false}};
    for (const Gate& gate : gates) {
        g_events.clear();
        platform()->m_active = gate.active;
        platform()->m_noPaint = gate.noPaint;
        if (gate.front) SetForegroundWindow(WinceMainWindow());
        else ShowWindow(WinceMainWindow(), SW_MINIMIZE);
        // A permitted paint happens inside this call, so the events can be read right after it.
        javax_microedition_lcdui_Canvas::repaint(canvas);
        EXPECT_EQ(!g_events.empty(), gate.painted)
            << "active " << int(gate.active) << " noPaint " << int(gate.noPaint) << " front " << gate.front;
    }
    SetForegroundWindow(WinceMainWindow());
    platform()->m_active = 1;
    platform()->m_noPaint = 0;

    // Fifteen frames within a second: at most one ordinary collection.
    WinceSetClock(GetTickCount() + 2100, 1);
    const uint64_t before = om()->collections();
    // The clock was moved 2100 ms on, past the 2000 ms limit, so the first frame may collect and
    // the other fourteen fall inside the new interval.
    for (int i = 0; i < 15; ++i) application()->paint();
    EXPECT_EQ(om()->collections() - before, 1u);
    // 1900 ms after that collection is still too early; the further 200 ms below pass the limit
    // and allow the second one.
    WinceSetClock(GetTickCount() + 1900, 1);
    application()->paint();
    EXPECT_EQ(om()->collections() - before, 1u);
    WinceSetClock(GetTickCount() + 200, 1);
    application()->paint();
    EXPECT_EQ(om()->collections() - before, 2u);
    platform()->m_active = 0;
}

}  // namespace
