/*
 * Answers the screen size, keeps the current Displayable and moves the off-screen picture of a
 * GameCanvas onto the screen. The size comes from the running process's screen image, and a canvas
 * sizes its buffer by it when it is built. setCurrent stores the Displayable in the runtime core,
 * and flushGraphics draws into the core's screen Graphics. Command checks its arguments in its
 * setters and leaves a failure as a pending exception, which its constructors test between steps.
 */
#include "platform/lcdui/Lcdui.h"

#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "platform/lcdui/ScreenImage.h"
#include "runtime/RuntimeProcess.h"
#include "runtime/Exceptions.h"

namespace {
// The size answered while there is no runtime or no live screen image.
constexpr int32_t kScreenWidth = 480;
constexpr int32_t kScreenHeight = 640;
}  // namespace

// ---- Displayable -----------------------------------------------------------------------

int32_t javax_microedition_lcdui_Displayable::screenWidth() {
    RuntimeCore* app = currentRuntime();
    auto* image = app != nullptr ? static_cast<javax_microedition_lcdui_Image*>(app->m_screenImage) : nullptr;
    // A missing runtime arrives here as a null image, so isLive has to turn it away before m_width
    // is read.
    return isLive(image) ? image->m_width : kScreenWidth;
}

int32_t javax_microedition_lcdui_Displayable::screenHeight() {
    RuntimeCore* app = currentRuntime();
    auto* image = app != nullptr ? static_cast<javax_microedition_lcdui_Image*>(app->m_screenImage) : nullptr;
    return isLive(image) ? image->m_height : kScreenHeight;
}

int32_t javax_microedition_lcdui_Displayable::getWidth() { return screenWidth(); }
int32_t javax_microedition_lcdui_Displayable::getHeight() { return screenHeight(); }

// ---- Display -----------------------------------------------------------------------------

javax_microedition_lcdui_Display* javax_microedition_lcdui_Display::getDisplay(
    javax_microedition_midlet_MIDlet* midlet) {
    // The midlet is not looked at. The Display has no state of its own, since the current
    // Displayable lives in the runtime core.
    return newObject<javax_microedition_lcdui_Display>();
}

void javax_microedition_lcdui_Display::setCurrent(javax_microedition_lcdui_Display* display,
                                                  javax_microedition_lcdui_Displayable* displayable) {
    RuntimeCore* app = currentRuntime();
    if (app == nullptr) return;
    app->m_displayable = displayable;
    // The new displayable has yet to show how it draws its frames.
    if (auto* screen = dynamic_cast<ScreenImage*>(static_cast<Object*>(app->m_screenImage)))
        screen->m_wholeFrames = false;
}

// ---- GameCanvas ----------------------------------------------------------------------------

javax_microedition_lcdui_game_GameCanvas::javax_microedition_lcdui_game_GameCanvas(
    bool suppressKeyEvents, uint16_t classId)
    : javax_microedition_lcdui_Canvas(classId) {
    // The getters are virtual, but during this constructor an override in a derived class is not
    // reached, so the buffer takes the screen's size.
    m_buffer = javax_microedition_lcdui_Image::createImage(getWidth(), getHeight());
}

void javax_microedition_lcdui_game_GameCanvas::paint(javax_microedition_lcdui_Graphics* g) {
    if (!nullCheck(g)) return;
    g->drawImage(m_buffer, 0, 0, 0);
}

// The clip selects the rectangle while the whole buffer is drawn at 0, 0. With an untranslated
// Graphics, 10, 20, 100, 50 changes columns 10 to 109 and rows 20 to 69.
void javax_microedition_lcdui_game_GameCanvas::flushGraphics(
    javax_microedition_lcdui_game_GameCanvas* canvas, int32_t x, int32_t y, int32_t width,
    int32_t height) {
    if (!nullCheck(canvas)) return;
    RuntimeCore* app = currentRuntime();
    auto* g = app != nullptr ? static_cast<javax_microedition_lcdui_Graphics*>(app->m_screenGraphics) : nullptr;
    if (!isLive(g)) return;
    // Saved before setClip replaces it, because the screen Graphics is shared and gets its clip
    // back at the end.
    const int32_t clipX = g->getClipX();
    const int32_t clipY = g->getClipY();
    const int32_t clipWidth = g->getClipWidth();
    const int32_t clipHeight = g->getClipHeight();
    // Drawn over the frame shown.
    if (auto* screen = dynamic_cast<ScreenImage*>(static_cast<Object*>(app->m_screenImage))) {
        // Must come before the draw: a stale buffer would show an older frame around the
        // rectangle, and copying the front later would wipe out what was drawn.
        screen->refresh();
        screen->m_wholeFrames = false;
    }
    g->setClip(x, y, width, height);
    g->drawImage(canvas->m_buffer, 0, 0, 0);
    g->setClip(clipX, clipY, clipWidth, clipHeight);
}

void javax_microedition_lcdui_game_GameCanvas::flushGraphics(
    javax_microedition_lcdui_game_GameCanvas* canvas) {
    if (!nullCheck(canvas)) return;
    flushGraphics(canvas, 0, 0, canvas->getWidth(), canvas->getHeight());
}

// ---- Command ---------------------------------------------------------------------------------

javax_microedition_lcdui_Command::javax_microedition_lcdui_Command(String* label, int32_t type,
                                                                   int32_t priority)
    : Object(kClassId) {
    // The type is checked first, so type 9 with a null label leaves IllegalArgumentException and
    // the labels are never looked at.
    setTypeAndPriority(type, priority);
    if (getPendingException() != nullptr) return;
    setLabels(label, nullptr);
}

javax_microedition_lcdui_Command::javax_microedition_lcdui_Command(String* shortLabel,
                                                                   String* longLabel, int32_t type,
                                                                   int32_t priority)
    : Object(kClassId) {
    setTypeAndPriority(type, priority);
    if (getPendingException() != nullptr) return;
    setLabels(shortLabel, longLabel);
}

void javax_microedition_lcdui_Command::setTypeAndPriority(int32_t type, int32_t priority) {
    if (type < 1 || type > 8) {
        throwNew(ClassId::java_lang_IllegalArgumentException);
        return;
    }
    // Written only once the type has passed, so a refused type leaves the old priority as well.
    m_type = type;
    m_priority = priority;
}

void javax_microedition_lcdui_Command::setLabels(String* shortLabel, String* longLabel) {
    if (shortLabel == nullptr) {
        throwNew(ClassId::java_lang_NullPointerException);
        return;
    }
    // Only the short label is required. A null long label is stored as it is, which the
    // constructor with one label relies on.
    m_shortLabel = shortLabel;
    m_longLabel = longLabel;
}
