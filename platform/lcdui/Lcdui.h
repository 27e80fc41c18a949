// The MIDP user-interface classes the MIDlet and its canvas stand on:
// Display, Displayable, Canvas, GameCanvas and Command.
//
// The current Displayable is Application::m_displayable; painting and
// presenting happen in Canvas::repaint on the calling thread, and events
// reach the Displayable's slots from the window procedure.
#pragma once

#include <cstdint>

#include "runtime/Object.h"

class String;
class javax_microedition_lcdui_Graphics;
class javax_microedition_lcdui_Image;
class javax_microedition_midlet_MIDlet;

// Slots 6 to 16 after Object's; the game canvas fills them.
class javax_microedition_lcdui_Displayable : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::javax_microedition_lcdui_Displayable;
    explicit javax_microedition_lcdui_Displayable(uint16_t classId = kClassId) : Object(classId) {}
    TV_NO_REFERENCE_FIELDS(javax_microedition_lcdui_Displayable)

    // The screen image's size (480 x 640), whatever the Displayable.
    virtual int32_t getWidth();
    virtual int32_t getHeight();
    virtual void sizeChanged(int32_t width, int32_t height) {}
    virtual void keyPressed(int32_t keyCode) {}
    virtual void keyReleased(int32_t keyCode) {}
    virtual void pointerPressed(int32_t x, int32_t y) {}
    virtual void pointerReleased(int32_t x, int32_t y) {}
    virtual void pointerDragged(int32_t x, int32_t y) {}
    virtual void showNotify() {}
    virtual void hideNotify() {}
    virtual void paint(javax_microedition_lcdui_Graphics* g) {}

    // The screen size the two getters answer for any Displayable.
    static int32_t screenWidth();
    static int32_t screenHeight();
};

class javax_microedition_lcdui_Canvas : public javax_microedition_lcdui_Displayable {
public:
    static constexpr uint16_t kClassId = ClassId::javax_microedition_lcdui_Canvas;
    explicit javax_microedition_lcdui_Canvas(uint16_t classId = kClassId)
        : javax_microedition_lcdui_Displayable(classId) {}
    TV_NO_REFERENCE_FIELDS(javax_microedition_lcdui_Canvas)

    // Paints and presents at once on the calling thread, when the window is
    // active, in front and not showing the orientation message.
    static void repaint(javax_microedition_lcdui_Canvas* canvas);
    // Nothing: repaint has already painted.
    static void serviceRepaints(javax_microedition_lcdui_Canvas* canvas);
};

class javax_microedition_lcdui_Display : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::javax_microedition_lcdui_Display;
    javax_microedition_lcdui_Display() : Object(kClassId) {}
    TV_NO_REFERENCE_FIELDS(javax_microedition_lcdui_Display)

    // A new Display on every call; all of them act alike.
    static javax_microedition_lcdui_Display* getDisplay(javax_microedition_midlet_MIDlet* midlet);
    // The Displayable becomes current; nothing is notified or painted. A
    // null Displayable stops painting and drops keys and pen events.
    static void setCurrent(javax_microedition_lcdui_Display* display,
                           javax_microedition_lcdui_Displayable* displayable);
    static bool vibrate(javax_microedition_lcdui_Display* display, int32_t duration) { return false; }
};

// A Canvas drawn through an off-screen image of its own size.
class javax_microedition_lcdui_game_GameCanvas : public javax_microedition_lcdui_Canvas {
public:
    static constexpr uint16_t kClassId = ClassId::javax_microedition_lcdui_game_GameCanvas;
    explicit javax_microedition_lcdui_game_GameCanvas(bool suppressKeyEvents,
                                                      uint16_t classId = kClassId);
    TV_REFERENCE_FIELDS(javax_microedition_lcdui_game_GameCanvas, m_buffer)

    // Draws the buffer at 0, 0.
    void paint(javax_microedition_lcdui_Graphics* g) override;
    // The buffer's rectangle drawn into the screen Graphics, its clip kept;
    // nothing is presented.
    static void flushGraphics(javax_microedition_lcdui_game_GameCanvas* canvas, int32_t x, int32_t y,
                              int32_t width, int32_t height);
    static void flushGraphics(javax_microedition_lcdui_game_GameCanvas* canvas);

    javax_microedition_lcdui_Image* m_buffer = nullptr;
};

class javax_microedition_lcdui_Command : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::javax_microedition_lcdui_Command;
    // A type outside 1 to 8 leaves IllegalArgumentException pending, a null
    // label NullPointerException; the fields keep what was set before.
    javax_microedition_lcdui_Command(String* label, int32_t type, int32_t priority);
    javax_microedition_lcdui_Command(String* shortLabel, String* longLabel, int32_t type,
                                     int32_t priority);
    TV_REFERENCE_FIELDS(javax_microedition_lcdui_Command, m_shortLabel, m_longLabel)

    // Slot 6.
    virtual int32_t getPriority() { return m_priority; }
    void setTypeAndPriority(int32_t type, int32_t priority);
    void setLabels(String* shortLabel, String* longLabel);
    String* getLabel() const { return m_shortLabel; }
    String* getLongLabel() const { return m_longLabel; }
    int32_t getCommandType() const { return m_type; }
    int32_t getTag() const { return m_tag; }
    void setTag(int32_t tag) { m_tag = tag; }

    String* m_shortLabel = nullptr;
    String* m_longLabel = nullptr;
    int32_t m_type = 0;
    int32_t m_priority = 0;
    int32_t m_tag = 0;
};
