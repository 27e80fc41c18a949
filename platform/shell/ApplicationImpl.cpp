// ApplicationImpl's platform half: start-up of the runtime and the MIDlet,
// the display back end, the platform loop and the stop sequence, the volume
// keys; and the Canvas natives that paint and present a frame.
#include "platform/shell/Display.h"
#include "platform/shell/FrameStats.h"
#include "platform/shell/HostOptions.h"
#include "platform/lcdui/Image.h"
#include "platform/lcdui/Lcdui.h"
#include "platform/lcdui/ScreenImage.h"
#include "platform/shell/Shell.h"
#include "log/DebugPrintf.h"
#include "platform/shell/Application.h"
#include "runtime/Thread.h"

#include <cstring>

namespace {

constexpr int kLogicalWidth = 480;
constexpr int kLogicalHeight = 640;
// About a tenth of a channel's range of 65535: from silence, ten steps reach 65530 and the
// eleventh ends at 65535.
constexpr uint32_t kVolumeStep = 6553;
constexpr uint32_t kVolumeTop = 58981;  // from here a step up reaches full volume

// Compares the text exactly, case included. A null type equals no name, so openDisplay reports it
// as invalid.
bool isType(const char16_t* type, const char16_t* name) {
    return type != nullptr && std::u16string_view(type) == name;
}

// One channel of the volume word stepped up or down.
uint32_t stepChannel(uint32_t channel, bool up) {
    // The clamp keeps a channel inside its 16 bits: 58980 becomes 65533, while 58981 and above go
    // straight to 65535. A larger sum would carry into the other channel when stepVolume packs the
    // two.
    if (up) return channel < kVolumeTop ? channel + kVolumeStep : 65535;
    // Values up to 6553 end at 0, so the unsigned subtraction cannot wrap round to a huge volume.
    return channel > kVolumeStep ? channel - kVolumeStep : 0;
}

// Starts from the device's current volume, so a change made elsewhere is kept as the base. The
// left channel is the low half of the word and the right one the high half, and each is stepped by
// itself: 0x80008000 stepped up is 32768 + 6553 = 39321 in both, which gives 0x99999999.
void stepVolume(ApplicationImpl* impl, bool up) {
    DWORD volume = 0;
    waveOutGetVolume(nullptr, &volume);
    impl->m_volume = volume;
    const uint32_t left = stepChannel(volume & 0xFFFF, up);
    const uint32_t right = stepChannel(volume >> 16, up);
    impl->m_volume = left | (right << 16);
    waveOutSetVolume(nullptr, impl->m_volume);
}

// Every program that uses ApplicationImpl makes it the process object.
const bool g_maker = RuntimeProcess::setMaker([]() -> RuntimeProcess* { return new ApplicationImpl; });

}  // namespace

ApplicationImpl::ApplicationImpl() = default;

ApplicationImpl::~ApplicationImpl() = default;

ApplicationImpl* ApplicationImpl::getInstance() {
    (void)g_maker;
    // The cast is unchecked and relies on the maker above having built the process object.
    return static_cast<ApplicationImpl*>(RuntimeProcess::getInstance());
}

void ApplicationImpl::setRuntime(RuntimeCore* runtime) {
    RuntimeProcess::setRuntime(runtime);
    m_application = dynamic_cast<Application*>(runtime);
}

void ApplicationImpl::onApplicationInit(Application* application) {}

// Needs a display opened beforehand, because the frame buffer comes from m_display. Returns 1 once
// the MIDlet has been started and 0 as soon as a step fails.
int ApplicationImpl::init() {
    m_isPocketPC = IsPocketPC() ? 1 : 0;
    registerStartupThread();
    __atomic_store_n(&m_gcPending, uint8_t(0), __ATOMIC_SEQ_CST);
    m_lastCollectionTick = GetTickCount();

    auto* app = new Application();
    // Registered before its own init runs, since that init calls back into this object through
    // getInstance.
    setApplication(app);
    if (!app->init()) return 0;

    m_framebuffer = m_display != nullptr ? m_display->getPixels() : nullptr;
    if (m_framebuffer == nullptr) {
        DebugPrintf("ApplicationImpl::init: the display has no pixel buffer");
        return 0;
    }
    // The screen image is a managed object, so it is made only after app->init has brought up the
    // runtime. It wraps the display's memory, and painting into it writes the frame buffer
    // directly.
    ScreenImage* screen = newObject<ScreenImage>();
    if (screen == nullptr || !screen->attach(kLogicalWidth, kLogicalHeight, m_framebuffer)) {
        DebugPrintf("ApplicationImpl::init: no room for the screen image");
        return 0;
    }
    // The start screen is black: a fresh image's zero pixels.
    if (javax_microedition_lcdui_Image* black =
            javax_microedition_lcdui_Image::createImage(kLogicalWidth, kLogicalHeight)) {
        // 480 * 640 * 2 = 614400 bytes. If the black image cannot be made, start-up goes on with
        // the buffer as it was.
        if (ShortArray* pixels = black->getShortPixels(); pixels != nullptr && pixels->data() != nullptr)
            std::memcpy(m_framebuffer, pixels->data(), size_t(black->m_width) * black->m_height * 2);
    }
    // A back end that flips: the other buffer starts black too, as shown.
    if (void* front = m_display->getFrontPixels()) {
        std::memcpy(front, m_framebuffer, size_t(screen->m_pitch) * size_t(screen->m_height));
        screen->useBuffers(m_framebuffer, front, false);
    }
    // The screen and its Graphics are in place before any MIDlet code runs.
    app->setScreen(screen);
    app->startApp();
    return 1;
}

// Makes the back end named by type and opens it on the main window. With DDRAW or GDI a failed
// object stays in m_display, so callers must go by the result; its getPixels then answers null,
// which init also checks.
int ApplicationImpl::openDisplay(const char16_t* type) {
    const int screenWidth = GetSystemMetrics(SM_CXSCREEN);
    const int screenHeight = GetSystemMetrics(SM_CYSCREEN);
    HWND window = g_windowState.m_window;
    if (isType(type, u"DDRAW")) {
        m_display = new DisplayDDRAW(screenWidth, screenHeight, kLogicalWidth, kLogicalHeight);
        const int result = m_display->open(window);
        DebugPrintf(result != 0 ? "openDisplay(DDRAW): Using DDRAW display type."
                                : "openDisplay(DDRAW): Could not create a DDRAW display type.");
        return result;
    }
    if (isType(type, u"GDI")) {
        m_display = new DisplayGDI(screenWidth, screenHeight, kLogicalWidth, kLogicalHeight);
        const int result = m_display->open(window);
        DebugPrintf(result != 0 ? "\nApplicationImpl::openDisplay(GDI): Using GDI display type.\n"
                                : "\nApplicationImpl::openDisplay(GDI): Could not create a GDI display type.\n");
        return result;
    }
    if (isType(type, u"AUTO")) {
        m_display = new DisplayDDRAW(screenWidth, screenHeight, kLogicalWidth, kLogicalHeight);
        int result = m_display->open(window);
        if (result != 0) {
            DebugPrintf("\nApplicationImpl::openDisplay(AUTO): Using DDRAW display type.\n");
            return result;
        }
        DebugPrintf("\nApplicationImpl::openDisplay(AUTO): Could not create a DDRAW display type.\n");
        // m_display holds the only pointer to the failed back end, so it is deleted before the GDI
        // one takes its place.
        delete m_display;
        m_display = new DisplayGDI(screenWidth, screenHeight, kLogicalWidth, kLogicalHeight);
        result = m_display->open(window);
        DebugPrintf(result != 0 ? "\nApplicationImpl::openDisplay(AUTO): Using GDI display type.\n"
                                : "\nApplicationImpl::openDisplay(AUTO): Could not create a GDI display type.\n");
        return result;
    }
    DebugPrintf("\nApplicationImpl::openDisplay(): Display type invalid.\n");
    return 0;
}

void ApplicationImpl::pumpOnce(int sleepMs) {
    ProcessPowerNotifications();
    PumpMessages();
    // Cleared after the messages are handled: a 1 set before this point makes repaint return
    // without painting until the pump gets here.
    m_noPaint.store(0);
    if (m_active.load() != 0 && OrientationCheck) CheckOrientation();
    Sleep(DWORD(sleepMs));
    java_lang_Thread::sleep(sleepMs);
}

// The teardown runs on the pumping thread, after the last pass has finished.
void ApplicationImpl::run() {
    while (m_running != 0) pumpOnce(5);
    shutdown();
}

// Only lowers the flag. An exit asked for inside a message handler therefore lets that pass finish
// before run deletes the application.
void ApplicationImpl::requestExit() { m_running = 0; }

void ApplicationImpl::shutdown() {
    if (m_shutDown != 0) return;
    // Set before any work, so a second or nested call returns at once.
    m_shutDown = 1;
    m_running = 0;
    hostPumpStopped();
    if (m_application != nullptr) {
        // Every other registered thread stays stopped for good; the final
        // collection inside close nests in this stop and restarts nothing.
        suspendAllThreads();
        // close still works through the application's own fields, so it comes before the delete.
        m_application->close();
        delete m_application;
        setApplication(nullptr);
        g_windowState.m_application = nullptr;
    }
    // The display goes after the application because the screen image wraps its pixels until the
    // runtime is closed.
    if (m_display != nullptr) {
        m_display->close();
        delete m_display;
        m_display = nullptr;
    }
}

void ApplicationImpl::volumeUp() { stepVolume(this, true); }
void ApplicationImpl::volumeDown() { stepVolume(this, false); }

// ---- the Canvas natives ---------------------------------------------------------------------

void javax_microedition_lcdui_Canvas::repaint(javax_microedition_lcdui_Canvas* canvas) {
    // Paints and presents one frame on the calling thread before it returns. The canvas argument
    // plays no part: the application's current displayable is what gets drawn. A request turned
    // away by the tests below is dropped, not queued.
    ApplicationImpl* impl = ApplicationImpl::getInstance();
    if (impl->m_active.load() == 0) return;
    if (impl->m_noPaint.load() == 1) return;
    if (!IsAppForeground()) return;
    Application* app = impl->getApplication();
    if (app == nullptr) return;
    // With --frame-ms, the host script's events reach the frames they name.
    hostFrameGate();
    // Read once for the whole frame. If timing were switched on midway, a start of 0 would file
    // the thread's entire CPU time as one frame.
    const bool timed = frame_stats::enabled();
    const double start = timed ? frame_stats::threadCpuMs() : 0;
    DisplayBase* display = impl->m_display;
    auto* screen = dynamic_cast<ScreenImage*>(static_cast<Object*>(app->m_screenImage));
    if (display == nullptr || screen == nullptr || !screen->doubleBuffered()) {
        app->paint();
        if (display != nullptr) display->present();
    } else {
        // Flipping: a displayable that drew its last frame whole draws each
        // frame whole (and says so) or draws nothing; for any other the
        // buffer drawn into gets the frame shown first.
        const bool wholeFrames = screen->m_wholeFrames;
        if (!wholeFrames) screen->refresh();
        app->paint();
        const bool drawnWhole = screen->takeDrawnWhole();
        // A whole frame, or a partial one drawn over the refreshed copy, is complete and can be
        // flipped. The remaining case is a whole-frame displayable that did not report a whole
        // frame, so the frame shown last is handed over again.
        if (drawnWhole || !wholeFrames) {
            display->flip();
            // The flip swapped the two buffers. Without this call the next paint would write into
            // the one on show.
            screen->useBuffers(display->getPixels(), display->getFrontPixels(), true);
        } else {
            display->presentFront();
        }
        // Set after the first whole frame and not cleared here, so later frames skip the copy made
        // by refresh.
        if (drawnWhole) screen->m_wholeFrames = true;
    }
    if (timed) frame_stats::record(frame_stats::threadCpuMs() - start);
}

// Nothing is ever pending, since repaint has already painted by the time it returns.
void javax_microedition_lcdui_Canvas::serviceRepaints(javax_microedition_lcdui_Canvas* canvas) {}
