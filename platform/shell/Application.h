// The platform's Application and ApplicationImpl: the runtime root and the
// process object (runtime/RuntimeCore.h, runtime/RuntimeProcess.h) with the
// MIDlet, the display, the life cycle, input, volume and the platform loop.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/RuntimeProcess.h"

class DisplayBase;
class Object;
class ScreenImage;

class Application : public RuntimeCore {
public:
    // The root words m_midlet, m_displayable, m_screenImage and
    // m_screenGraphics are the runtime root's (RuntimeCore).
    uint8_t m_gcRequested = 0;
    uint8_t m_paused = 0;

    // initRuntime, then the statics block's start-up; false when it fails
    // (the program cannot run without its string constants).
    bool init();
    // Creates the MIDlet (the installed factory's) and calls its startApp.
    void startApp();
    void setScreen(ScreenImage* image);
    // One frame into the screen image, then the paint-time collection.
    void paint();
    void pauseApp();
    void resumeApp();
    void keyPressed(int32_t keyCode);
    void keyReleased(int32_t keyCode);
    // destroyApp (true), then closeRuntime.
    void close();
    void destoryMIDlet();
};

class ApplicationImpl : public RuntimeProcess {
public:
    ApplicationImpl();
    ~ApplicationImpl() override;
    // The one instance (the process's RuntimeProcess); it lives until the process ends.
    static ApplicationImpl* getInstance();
    Application* getApplication() { return m_application; }
    void setApplication(Application* app) { setRuntime(app); }
    void setRuntime(RuntimeCore* runtime) override;
    RuntimeCore* newRuntime() override { return new Application(); }

    // Thread table, Application and its runtime, screen image, startApp:
    // 1, or 0 when the runtime cannot start.
    int init();
    void onApplicationInit(Application* application);
    // "GDI", "DDRAW" or "AUTO": 1 when a back end opened.
    int openDisplay(const char16_t* type);
    // The platform loop; returns after the stop sequence.
    void run();
    void pumpOnce(int sleepMs);
    void requestExit();
    // The stop sequence; only the first call acts.
    void shutdown();
    void volumeUp();
    void volumeDown();

    DisplayBase* m_display = nullptr;
    void* m_framebuffer = nullptr;
    uint32_t m_volume = 0;
    uint8_t m_shutDown = 0;

    // Written by the start-up thread, read by the game thread.
    std::atomic<uint8_t> m_noPaint{0};
    // The runtime root when it is an Application (set through setRuntime).
    Application* m_application = nullptr;
    std::atomic<uint8_t> m_active{0};
    std::atomic<uint8_t> m_running{1};
};

// The Application of the process (ApplicationImpl's).
inline Application* currentApplication() { return ApplicationImpl::getInstance()->getApplication(); }
