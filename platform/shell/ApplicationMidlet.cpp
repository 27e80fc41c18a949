// Application: the runtime's start-up for the platform, the MIDlet's life
// cycle as the platform drives it, one frame's painting and key forwarding.
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Lcdui.h"
#include "platform/shell/MIDlet.h"
#include "platform/lcdui/ScreenImage.h"
#include "platform/shell/Shell.h"
#include "log/DebugPrintf.h"
#include "platform/shell/Application.h"
#include "runtime/ObjectManager.h"
#include "runtime/StaticClass.h"
#include "wince/wince_files.h"

namespace {

// Must be set through setMidletFactory before startApp; until then there is no MIDlet to make.
MidletFactory g_midletFactory = nullptr;

javax_microedition_midlet_MIDlet* midletOf(Application* app) {
    return static_cast<javax_microedition_midlet_MIDlet*>(app->m_midlet);
}
// Answers null both for no displayable and for one that is not live, so callers need a single null
// test.
javax_microedition_lcdui_Displayable* displayableOf(Application* app) {
    Object* d = app->m_displayable;
    return isLive(d) ? static_cast<javax_microedition_lcdui_Displayable*>(d) : nullptr;
}
javax_microedition_lcdui_Graphics* graphicsOf(Application* app) {
    return static_cast<javax_microedition_lcdui_Graphics*>(app->m_screenGraphics);
}

}  // namespace

void setMidletFactory(MidletFactory factory) { g_midletFactory = factory; }

// The runtime comes up first, then the onApplicationInit hook runs, and the statics are
// initialised last. A false result makes ApplicationImpl::init give up before it touches the
// display.
bool Application::init() {
    initRuntime();
    m_gcRequested = 0;
    m_paused = 0;
    ApplicationImpl::getInstance()->onApplicationInit(this);
    DebugPrintf("Application::init");
    if (!m_staticClass->init()) {
        DebugPrintf("Application::init: the statics could not be initialised (device root %s)",
                    WinceDeviceRoot().c_str());
        return false;
    }
    return true;
}

void Application::startApp() {
    if (g_midletFactory == nullptr) {
        DebugPrintf("Application::startApp: no MIDlet class");
        return;
    }
    javax_microedition_midlet_MIDlet* midlet = g_midletFactory();
    // Both references are stored before startApp is called, so code running inside it can already
    // find the current MIDlet.
    m_midlet = midlet;
    javax_microedition_midlet_MIDlet_statics.s_current = midlet;
    DebugPrintf("Application::startApp");
    if (isLive(midlet)) midlet->startApp();
}

// One Graphics is made over the screen image and reused for each frame, which is why paint has to
// reset its state.
void Application::setScreen(ScreenImage* image) {
    m_screenImage = image;
    DebugPrintf("m_screenGraphics");
    m_screenGraphics = newObject<javax_microedition_lcdui_Graphics>(image);
}

void Application::paint() {
    auto* g = graphicsOf(this);
    auto* image = static_cast<javax_microedition_lcdui_Image*>(m_screenImage);
    if (!isLive(g) || !isLive(image)) return;
    if (javax_microedition_lcdui_Displayable* displayable = displayableOf(this)) {
        // translate is relative, so the current offset is taken back: from (10, 20), adding (-10,
        // -20) returns the origin to (0, 0). This precedes setClip, whose coordinates count from
        // the translated origin.
        g->translate(-g->getTranslateX(), -g->getTranslateY());
        g->setClip(0, 0, image->m_width, image->m_height);
        g->setColor(0xFFFFFF);
        displayable->paint(g);
        // A collection follows each painted displayable, once its paint has returned. The flag is
        // cleared before the collection, so a request arriving during it stays set for the next
        // frame.
        if (m_gcRequested != 0) {
            m_gcRequested = 0;
            m_objectManager->gc(GcFlags::kRequested);
        } else {
            m_objectManager->gc(GcFlags::kOrdinary);
        }
    }
    // Undoes whatever clip the displayable left, so later drawing on this Graphics can reach the
    // full screen.
    g->setClip(0, 0, image->m_width, image->m_height);
}

void Application::pauseApp() {
    javax_microedition_midlet_MIDlet* midlet = midletOf(this);
    javax_microedition_lcdui_Displayable* displayable = displayableOf(this);
    // A repeated pause does nothing. Without a live MIDlet and displayable m_paused stays 0, so a
    // later call can still pause.
    if (m_paused != 0 || !isLive(midlet) || displayable == nullptr) return;
    midlet->pauseApp();
    displayable->hideNotify();
    // Stored last with release order: a thread that reads 1 with acquire order also sees the
    // effects of both calls above.
    __atomic_store_n(&m_paused, uint8_t(1), __ATOMIC_RELEASE);
}

void Application::resumeApp() {
    javax_microedition_midlet_MIDlet* midlet = midletOf(this);
    javax_microedition_lcdui_Displayable* displayable = displayableOf(this);
    if (m_paused == 0 || !isLive(midlet) || displayable == nullptr) return;
    // The same entry point serves the first start and each resume, so a MIDlet must expect
    // startApp more than once.
    midlet->startApp();
    displayable->showNotify();
    __atomic_store_n(&m_paused, uint8_t(0), __ATOMIC_RELEASE);
}

void Application::keyPressed(int32_t keyCode) {
    // A key that arrives while no displayable is live is dropped.
    if (javax_microedition_lcdui_Displayable* displayable = displayableOf(this))
        displayable->keyPressed(keyCode);
}

void Application::keyReleased(int32_t keyCode) {
    if (javax_microedition_lcdui_Displayable* displayable = displayableOf(this))
        displayable->keyReleased(keyCode);
}

void Application::destoryMIDlet() {
    DebugPrintf("Application::destoryMIDlet");
    // The argument true makes the destruction unconditional: the MIDlet may not refuse it.
    if (javax_microedition_midlet_MIDlet* midlet = midletOf(this); isLive(midlet))
        midlet->destroyApp(true);
    else
        DebugPrintf("m_midlet is already NULL.");
}

void Application::close() {
    DebugPrintf("Application::close");
    // destroyApp runs on managed objects, so it has to finish before closeRuntime drops the heaps.
    destoryMIDlet();
    // closeRuntime clears the root words (the Displayable too: nothing
    // managed outlives the heaps), frees the statics block, collects
    // everything and drops both heaps.
    closeRuntime();
}
