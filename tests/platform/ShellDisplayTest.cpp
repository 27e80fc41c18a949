// The display back ends on the layer's headless window.
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "platform/shell/Display.h"

namespace {

// Opens the GDI and DirectDraw back ends on a 480 x 640 headless window and checks that pixels
// written to their buffer reach the device frame unchanged. SetUp configures the host as headless
// before it creates the window, each test opens its own display on that window, and
// presentsPattern does the drawing and comparing. The tests also cover closing twice, lost
// surfaces and a missing DirectDraw library.
class ShellDisplayTest : public ::testing::Test {
protected:
    void SetUp() override {
        WinceHostOptions options;
        options.headless = true;
        ASSERT_TRUE(WinceHostConfigure(options));
        WNDCLASSW windowClass{};
        windowClass.lpfnWndProc = DefWindowProcW;
        windowClass.lpszClassName = u"ShellDisplayTest";
        RegisterClassW(&windowClass);
        window = CreateWindowW(u"ShellDisplayTest", u"test", WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr,
                               nullptr, nullptr);
        ASSERT_NE(window, nullptr);
    }
    void TearDown() override {
        // The host's DirectDraw switch is set back here because one test turns it off, and the
        // next test must not inherit that.
        WinceHostSetDdrawAvailable(true);
        WinceHostShutdown();
    }

    // Fills the buffer with a pattern, presents and compares the device frame.
    static void presentsPattern(DisplayBase& display) {
        auto* pixels = static_cast<uint16_t*>(display.getPixels());
        ASSERT_NE(pixels, nullptr);
        // The pitch is in bytes and a pixel takes two, so a pitch of 960 steps 480 pixels a row.
        const int pitch = display.getBufferPitch() / 2;
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 480; ++x) pixels[y * pitch + x] = uint16_t(x * 31 + y * 7);
        display.present();
        std::vector<uint16_t> frame;
        WinceHostDeviceFrame(frame);
        ASSERT_EQ(frame.size(), 480u * 640u);
        // Mismatches are counted and checked once, so a broken frame gives one failure and not up
        // to 307200.
        int bad = 0;
        for (int y = 0; y < 640; ++y)
            for (int x = 0; x < 480; ++x) bad += frame[size_t(y * 480 + x)] != uint16_t(x * 31 + y * 7);
        EXPECT_EQ(bad, 0);
    }

    HWND window = nullptr;
};

TEST_F(ShellDisplayTest, GdiShowsTheBufferAndClosesTwiceHarmlessly) {
    DisplayGDI display(480, 640, 480, 640);
    ASSERT_EQ(display.open(window), 1);
    EXPECT_EQ(display.getBufferPitch(), 960);
    EXPECT_EQ(display.getScreenPitch(), 960);
    EXPECT_EQ(display.getBitsPerPixel(), 16);
    presentsPattern(display);
    EXPECT_EQ(display.stretchMode(), COLORONCOLOR);
    display.setStretchSmooth();
    EXPECT_EQ(display.stretchMode(), BILINEAR);
    presentsPattern(display);  // 1:1 on this screen either way
    display.close();
    display.close();
    EXPECT_EQ(display.present(), 0);
    EXPECT_EQ(display.getPixels(), nullptr);
}

TEST_F(ShellDisplayTest, DirectDrawRestoresLostSurfaces) {
    DisplayDDRAW display(0, 0, 480, 640);
    ASSERT_EQ(display.open(window), 1);
    EXPECT_EQ(display.getScreenWidth(), 480);
    EXPECT_EQ(display.getScreenHeight(), 640);
    presentsPattern(display);
    // Nothing reopens the display between the two turns and the next pattern, so the back end
    // itself has to get usable surfaces back.
    WinceHostInjectOrientation(DMDO_90, false);  // surfaces are lost
    WinceHostInjectOrientation(DMDO_0, false);
    EXPECT_EQ(display.getScreenWidth(), 480);
    EXPECT_EQ(display.getScreenHeight(), 640);
    presentsPattern(display);
    display.close();
    display.close();
    EXPECT_EQ(display.present(), 0);
}

TEST_F(ShellDisplayTest, DirectDrawFailsCleanlyWithoutTheLibrary) {
    // This has to come before open, which is where the missing library shows as a 0 result.
    WinceHostSetDdrawAvailable(false);
    DisplayDDRAW display(480, 640, 480, 640);
    EXPECT_EQ(display.open(window), 0);
    EXPECT_EQ(display.getPixels(), nullptr);
    EXPECT_EQ(display.present(), 0);
}

}  // namespace
