// Display, Command and GameCanvas over a runtime.
#include <gtest/gtest.h>

#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "platform/lcdui/Lcdui.h"
#include "runtime/Exceptions.h"
#include "tests/platform/PlatformFixture.h"

namespace {

// Exercises the display classes directly over the runtime that PlatformFixture brings up, without
// window messages. Errors are left as a pending Java exception, which the command test collects
// through takePending after a call that may fail. The tests cover which displayable is current,
// how commands check their values, and how a game canvas copies its buffer to the screen image.
class ShellLcduiTest : public PlatformFixture {
protected:
    // Returns the class id of the pending exception, or 0 for none, and clears it so that the next
    // check does not see it again.
    int takePending() {
        java_lang_Throwable* e = getPendingException();
        clearPendingException();
        return e != nullptr ? e->m_classId : 0;
    }
};

TEST_F(ShellLcduiTest, DisplaysAreNewEachTimeAndSetTheCurrentDisplayable) {
    auto* a = javax_microedition_lcdui_Display::getDisplay(nullptr);
    auto* b = javax_microedition_lcdui_Display::getDisplay(nullptr);
    ASSERT_NE(a, nullptr);
    EXPECT_NE(a, b);
    auto* canvas = newObject<javax_microedition_lcdui_Canvas>();
    javax_microedition_lcdui_Display::setCurrent(a, canvas);
    EXPECT_EQ(application()->m_displayable, canvas);
    // Clearing through b undoes what a set, since both displays write the same application field.
    javax_microedition_lcdui_Display::setCurrent(b, nullptr);
    EXPECT_EQ(application()->m_displayable, nullptr);
    EXPECT_FALSE(javax_microedition_lcdui_Display::vibrate(a, 100));
    EXPECT_EQ(canvas->getWidth(), 480);
    EXPECT_EQ(canvas->getHeight(), 640);
}

TEST_F(ShellLcduiTest, CommandChecksTypeAndLabel) {
    String* label = newStringFromCString("Back");
    struct Case {
        int type;
        bool withLabel;
        int pending;
    } cases[] = {{1, true, 0}, {8, true, 0}, {0, true, ClassId::java_lang_IllegalArgumentException},
                 {9, true, ClassId::java_lang_IllegalArgumentException},
                 {2, false, ClassId::java_lang_NullPointerException}};
    for (const Case& c : cases) {
        // Types 1 and 8 are accepted and 0 and 9 refused, which tests both edges. The row without
        // a label uses the valid type 2, so its exception can come from the label alone.
        auto* command = newObject<javax_microedition_lcdui_Command>(c.withLabel ? label : nullptr, c.type, 7);
        EXPECT_EQ(takePending(), c.pending) << "type " << c.type;
        if (c.pending == 0) {
            EXPECT_EQ(command->getCommandType(), c.type);
            EXPECT_EQ(command->getPriority(), 7);
            EXPECT_EQ(command->getLabel(), label);
            EXPECT_EQ(command->getLongLabel(), nullptr);
        }
    }
    auto* command = newObject<javax_microedition_lcdui_Command>(label, label, 3, 1);
    // The bad type 12 must leave both fields untouched, so the priority stays 1 as well.
    command->setTypeAndPriority(12, 5);
    EXPECT_EQ(takePending(), ClassId::java_lang_IllegalArgumentException);
    EXPECT_EQ(command->getCommandType(), 3);
    EXPECT_EQ(command->getPriority(), 1);
    command->setLabels(nullptr, nullptr);
    EXPECT_EQ(takePending(), ClassId::java_lang_NullPointerException);
    EXPECT_EQ(command->getLongLabel(), label);
}

TEST_F(ShellLcduiTest, GameCanvasFlushesItsBufferIntoTheClip) {
    auto* screen = javax_microedition_lcdui_Image::createImage(480, 640);
    application()->m_screenImage = screen;
    auto* g = newObject<javax_microedition_lcdui_Graphics>(screen);
    application()->m_screenGraphics = g;
    // This clip lies wholly apart from the flushed square, so the pixels can arrive only if the
    // flush uses a clip of its own; the last checks show that this one is put back.
    g->setClip(1, 2, 3, 4);
    auto* canvas = newObject<javax_microedition_lcdui_game_GameCanvas>(false);
    ASSERT_NE(canvas->m_buffer, nullptr);
    EXPECT_EQ(canvas->m_buffer->m_width, 480);
    EXPECT_EQ(canvas->m_buffer->m_height, 640);
    javax_microedition_lcdui_Graphics* bg = canvas->m_buffer->getGraphics();
    bg->setColor(0xFFFFFF);
    bg->fillRect(0, 0, 480, 640);
    javax_microedition_lcdui_game_GameCanvas::flushGraphics(canvas, 10, 10, 5, 5);
    int16_t* pixels = screen->getShortPixels()->data();
    // The square covers 10 to 14 on both axes, so 14,14 is its last pixel and 15,15 lies just
    // beyond the corner. The cast is needed because 0xFFFF reads as -1 in an int16_t.
    EXPECT_EQ(uint16_t(pixels[10 * 480 + 10]), 0xFFFF);
    EXPECT_EQ(uint16_t(pixels[14 * 480 + 14]), 0xFFFF);
    EXPECT_EQ(pixels[15 * 480 + 15], 0);
    EXPECT_EQ(pixels[9 * 480 + 10], 0);
    EXPECT_EQ(g->getClipX(), 1);
    EXPECT_EQ(g->getClipY(), 2);
    EXPECT_EQ(g->getClipWidth(), 3);
    EXPECT_EQ(g->getClipHeight(), 4);
}

}  // namespace
