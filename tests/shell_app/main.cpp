// A program of the platform with a test MIDlet and canvas, for the shell's
// end-to-end tests. The canvas draws a fixed picture each frame and logs
// every event it receives; the MIDlet logs its life cycle.
//
// Options of this program (before the host options):
//   --frames N        the game loop ends by itself after N frames (normal exit)
//   --empty-frames N  the first N frames draw nothing
//   --gc-every-frame  a forced collection after every painted frame
//   --numbered-frames each frame k draws numberedFrameColour(k) over the whole
//                     screen and a white 40 x 40 square at numberedFrameSquare(k),
//                     and tells the screen it drew all of it; every fourth frame
//                     draws nothing (tests/shell_app/NumberedFrames.h)
//   --square-frames   each frame k draws only its square, in its colour
//   --display TYPE    the display type to open (GDI, DDRAW, AUTO)
//   --no-ddraw        "ddraw.dll" cannot be loaded
//   --open-link URL   after the third frame a worker thread asks to open the link
//   --http URL        after the third frame a worker thread makes a GET request
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/net/Connector.h"
#include "platform/lcdui/Graphics.h"
#include "platform/net/HttpConnection.h"
#include "platform/shell/HostOptions.h"
#include "platform/lcdui/Lcdui.h"
#include "platform/lcdui/ScreenImage.h"
#include "platform/shell/MIDlet.h"
#include "log/DebugPrintf.h"
#include "platform/shell/Application.h"
#include "runtime/Array.h"
#include "runtime/RuntimeLock.h"
#include "runtime/StaticClass.h"
#include "runtime/Thread.h"
#include "tests/shell_app/NumberedFrames.h"

namespace {

long g_frameLimit = -1;
long g_emptyFrames = 0;
bool g_gcEveryFrame = false;
bool g_numberedFrames = false;
bool g_squareFrames = false;
std::u16string g_displayType = u"GDI";
const char* g_link = nullptr;
const char* g_httpUrl = nullptr;

// The online client's stand-in: a library thread that opens a link or
// makes a request, as the game's workers do.
class NetWorker : public Object, public java_lang_Runnable {
public:
    // The game's request worker's id: Object (0) has no reference fields.
    static constexpr uint16_t kClassId = ClassId::test(0);
    explicit NetWorker(javax_microedition_midlet_MIDlet* midlet) : Object(kClassId), m_midlet(midlet) {}
    TV_REFERENCE_FIELDS(NetWorker, m_midlet)

    void* getInterface(int32_t interfaceId) override {
        if (interfaceId == ClassId::java_lang_Runnable) return static_cast<java_lang_Runnable*>(this);
        return nullptr;
    }

    void run() override {
        if (g_link != nullptr) {
            const bool result = m_midlet->platformRequest(newStringFromCString(g_link));
            DebugPrintf("platformRequest %d in front %d", result ? 1 : 0,
                        GetForegroundWindow() == WinceMainWindow() ? 1 : 0);
        }
        if (g_httpUrl != nullptr) {
            Object* connection = javax_microedition_io_Connector::open(newStringFromCString(g_httpUrl));
            auto* http = static_cast<HttpConnectionImpl*>(connection);
            DebugPrintf("http response %d", http != nullptr ? http->getResponseCode() : -2);
        }
    }

    javax_microedition_midlet_MIDlet* m_midlet;
};

class TestCanvas : public javax_microedition_lcdui_Canvas, public java_lang_Runnable {
public:
    // The game's canvas id: the canvas has reference fields of its own.
    static constexpr uint16_t kClassId = ClassId::test(5);
    TestCanvas() : javax_microedition_lcdui_Canvas(kClassId) {}
    TV_REFERENCE_FIELDS(TestCanvas, m_midlet)

    void* getInterface(int32_t interfaceId) override {
        if (interfaceId == ClassId::java_lang_Runnable) return static_cast<java_lang_Runnable*>(this);
        return nullptr;
    }

    void keyPressed(int32_t keyCode) override { DebugPrintf("canvas keyPressed %d", keyCode); }
    void keyReleased(int32_t keyCode) override { DebugPrintf("canvas keyReleased %d", keyCode); }
    void pointerPressed(int32_t x, int32_t y) override { DebugPrintf("canvas pointerPressed %d %d", x, y); }
    void pointerReleased(int32_t x, int32_t y) override { DebugPrintf("canvas pointerReleased %d %d", x, y); }
    void pointerDragged(int32_t x, int32_t y) override { DebugPrintf("canvas pointerDragged %d %d", x, y); }
    void showNotify() override { DebugPrintf("canvas showNotify"); }
    void hideNotify() override { DebugPrintf("canvas hideNotify"); }

    // The picture: black, a red bar along the top edge, a green block in
    // the bottom-right corner and a blue square in the middle.
    void paint(javax_microedition_lcdui_Graphics* g) override {
        const int32_t frame = __atomic_add_fetch(&m_frames, 1, __ATOMIC_RELEASE);
        if (frame <= g_emptyFrames) return;
        if (g_numberedFrames || g_squareFrames) {
            int32_t x, y;
            numberedFrameSquare(frame, x, y);
            if (g_squareFrames) {
                g->setColor(int32_t(numberedFrameColour(frame)));
                g->fillRect(x, y, 40, 40);
                return;
            }
            if (!numberedFrameDrawn(frame)) return;
            // The whole screen in the frame's colour, then its square.
            g->setColor(int32_t(numberedFrameColour(frame)));
            g->fillRect(0, 0, 480, 640);
            g->setColor(0xFFFFFF);
            g->fillRect(x, y, 40, 40);
            if (auto* screen = dynamic_cast<ScreenImage*>(g->m_target)) screen->markDrawnWhole();
            return;
        }
        g->setColor(0x000000);
        g->fillRect(0, 0, 480, 640);
        g->setColor(0xFF0000);
        g->fillRect(0, 0, 480, 40);
        g->setColor(0x00FF00);
        g->fillRect(400, 560, 80, 80);
        g->setColor(0x0000FF);
        g->fillRect(200, 280, 80, 80);
        // Garbage for the collector.
        for (int i = 0; i < 20; ++i) newIntArray(64);
        if (g_gcEveryFrame) currentApplication()->m_gcRequested = 1;
    }

    void run() override {
        while (__atomic_load_n(&m_state, __ATOMIC_ACQUIRE) >= 0) {
            const DWORD start = GetTickCount();
            if (__atomic_load_n(&m_paused, __ATOMIC_ACQUIRE) != 0) {
                java_lang_Thread::sleep(1);
                continue;
            }
            repaint(this);
            serviceRepaints(this);
            if (m_frames == 3 && m_midlet != nullptr && (g_link != nullptr || g_httpUrl != nullptr)) {
                newObject<java_lang_Thread>(newObject<NetWorker>(m_midlet))->start();
                m_midlet = nullptr;
            }
            if (g_frameLimit >= 0 && m_frames >= g_frameLimit) break;
            const int32_t spent = int32_t(GetTickCount() - start);
            java_lang_Thread::sleep(spent < 65 ? 66 - spent : 1);
        }
        DebugPrintf("canvas frames painted %d", m_frames);
        ApplicationImpl::getInstance()->requestExit();
    }

    int32_t m_state = 0;
    int32_t m_paused = 0;
    int32_t m_frames = 0;
    javax_microedition_midlet_MIDlet* m_midlet = nullptr;  // for the worker
};

class TestMidlet : public javax_microedition_midlet_MIDlet {
public:
    static constexpr uint16_t kClassId = ClassId::test(4);
    TestMidlet() : javax_microedition_midlet_MIDlet(kClassId) {}
    TV_REFERENCE_FIELDS(TestMidlet, properties, m_canvas)

    void startApp() override {
        DebugPrintf("midlet startApp");
        if (m_canvas != nullptr) {
            __atomic_store_n(&m_canvas->m_paused, 0, __ATOMIC_RELEASE);
            return;
        }
        m_canvas = newObject<TestCanvas>();
        m_canvas->m_midlet = this;
        javax_microedition_lcdui_Display::setCurrent(javax_microedition_lcdui_Display::getDisplay(this),
                                                     m_canvas);
        java_lang_Thread* thread = newObject<java_lang_Thread>(m_canvas);
        thread->start();
    }
    void pauseApp() override {
        DebugPrintf("midlet pauseApp");
        if (m_canvas != nullptr) __atomic_store_n(&m_canvas->m_paused, 1, __ATOMIC_RELEASE);
    }
    void destroyApp(bool unconditional) override {
        DebugPrintf("midlet destroyApp %d frames %d", unconditional ? 1 : 0,
                    m_canvas != nullptr ? __atomic_load_n(&m_canvas->m_frames, __ATOMIC_ACQUIRE) : 0);
        if (m_canvas != nullptr) __atomic_store_n(&m_canvas->m_state, -1, __ATOMIC_RELEASE);
    }

    TestCanvas* m_canvas = nullptr;
};

javax_microedition_midlet_MIDlet* makeMidlet() { return newObject<TestMidlet>(); }

void reportRaises() {
    std::printf("raise requests %u\n", WinceHostRaiseCount());
    std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
    std::vector<char*> rest{argv[0]};
    for (int i = 1; i < argc; ++i) {
        if (std::strcmp(argv[i], "--frames") == 0 && i + 1 < argc) {
            g_frameLimit = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--empty-frames") == 0 && i + 1 < argc) {
            g_emptyFrames = std::strtol(argv[++i], nullptr, 10);
        } else if (std::strcmp(argv[i], "--numbered-frames") == 0) {
            g_numberedFrames = true;
        } else if (std::strcmp(argv[i], "--square-frames") == 0) {
            g_squareFrames = true;
        } else if (std::strcmp(argv[i], "--gc-every-frame") == 0) {
            g_gcEveryFrame = true;
        } else if (std::strcmp(argv[i], "--display") == 0 && i + 1 < argc) {
            const char* type = argv[++i];
            g_displayType.assign(type, type + std::strlen(type));
        } else if (std::strcmp(argv[i], "--open-link") == 0 && i + 1 < argc) {
            g_link = argv[++i];
        } else if (std::strcmp(argv[i], "--http") == 0 && i + 1 < argc) {
            g_httpUrl = argv[++i];
        } else if (std::strcmp(argv[i], "--no-ddraw") == 0) {
            WinceHostSetDdrawAvailable(false);
        } else {
            rest.push_back(argv[i]);
        }
    }
    setDisplayType(g_displayType.c_str());
    std::atexit(reportRaises);
    return runHostProgram(int(rest.size()), rest.data(), makeMidlet);
}
