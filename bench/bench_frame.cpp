// One game frame back to back, headless: the frame body (key snapshot,
// touch zones, the screens' update and paint through the message ring, the
// watchdog, the rotated blit of the back buffer onto the portrait screen)
// and the present, on a screen that draws a full 640 x 480 picture into the
// back buffer every frame. Beside it a memcpy of one 480 x 640 RGB565 frame.
//
// Goal: a frame costs at most ten memcpy frames (ratio 0.1), and runs at
// more than 1000 frames a second (the frames_per_second counter).
#include <benchmark/benchmark.h>

#include <filesystem>
#include <string>
#include <vector>

#include "bench/FrameBench.h"
#include "engine/TNLibPlayer.h"
#include "game/shell/cGame.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "platform/lcdui/ScreenImage.h"
#include "platform/shell/Application.h"
#include "platform/shell/Display.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "tests/support/IdleMidlet.h"
#include "wince/wince_window.h"

namespace {

constexpr int kWidth = 480, kHeight = 640;

javax_microedition_lcdui_Image* g_picture = nullptr;

// The benchmark's screen: the picture over the whole back buffer.
void pictureScreen(int32_t msg) {
    if (cGame::messageWord(msg, cGame::Message::code) == cGame::MessageCode::PAINT)
        cGame::s_graphics->drawImage(g_picture, 0, 0, 0);
}
void quietScreen(int32_t) {}

void BM_GameFrame(benchmark::State& state) {
    std::filesystem::path root;
    HWND window = openBenchWindow(true, kWidth, kHeight, root);
    DisplayGDI display(kWidth, kHeight, kWidth, kHeight);
    if (window == nullptr || display.open(window) != 1) {
        closeBenchWindow(root);
        state.SkipWithError("cannot open the display");
        return;
    }

    ApplicationImpl* impl = ApplicationImpl::getInstance();
    RuntimeCore* app = impl->newRuntime();
    impl->setRuntime(app);
    impl->registerStartupThread();
    app->initRuntime(8 << 20, 16 << 20);
    ObjectArray* pool = newObjectArray(300);
    app->m_staticClass->m_stringPool = pool;
    for (int i = 0; i < 300; ++i) {
        String* s = newStringFromCString(i == 14 ? "" : ("pool" + std::to_string(i)).c_str());
        s->m_collectable = 0;
        pool->data()[i] = s;
    }
    if (ClassInitialiser init = classInitialiser(ClassId::cGame)) init();
    cGame::s_bufferWidth = 640;
    cGame::s_bufferHeight = 480;
    cGame::s_blitTileWidth = 80;
    cGame::s_blitTileHeight = 60;
    cGame::s_framePeriod = 66;
    cGame::s_inputBlock = -1;

    auto* screen = newObject<ScreenImage>();
    screen->attach(kWidth, kHeight, display.getPixels());
    auto* screenGraphics = newObject<javax_microedition_lcdui_Graphics>(screen);
    app->m_screenImage = screen;
    app->m_screenGraphics = screenGraphics;

    g_picture = javax_microedition_lcdui_Image::createImage(640, 480);
    g_picture->m_collectable = 0;  // held by the benchmark alone
    auto* picture = reinterpret_cast<uint16_t*>(g_picture->getShortPixels()->data());
    for (int i = 0; i < 640 * 480; ++i) picture[i] = uint16_t(i * 2654435761u >> 16);

    cGame::setScreenHandler(cGame::ScreenType::SPLASH, &quietScreen);
    cGame::setScreenHandler(cGame::ScreenType::MAIN_MENU, &pictureScreen);
    auto* midlet = newObject<IdleMIDlet>();
    auto* canvas = newObject<cGame>(midlet, nullptr);
    app->m_midlet = midlet;
    cGame::postMessage(cGame::MessageCode::OPEN, cGame::allocScreen(cGame::ScreenType::MAIN_MENU), 0);
    cGame::s_paintBusy = false;
    for (int i = 0; i < 4; ++i) canvas->paint(screenGraphics);
    const bool opened = cGame::s_topScreen >= 0 &&
                        cGame::screenWord(cGame::s_topScreen, cGame::Screen::type) == cGame::ScreenType::MAIN_MENU;
    if (!opened) state.SkipWithError("the picture screen did not open");

    for (auto _ : state) {
        if (!opened) break;
        canvas->paint(screenGraphics);
        display.present();
    }
    state.SetBytesProcessed(state.iterations() * kWidth * kHeight * 2);
    state.counters["frames_per_second"] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
    state.SetLabel("vs BM_MemcpyFrame goal 0.1");

    java_lang_Thread* sound = __atomic_exchange_n(&TNLibPlayer::s_soundThread, nullptr, __ATOMIC_ACQ_REL);
    if (sound != nullptr) sound->join();
    cGame::setScreenHandler(cGame::ScreenType::MAIN_MENU, nullptr);
    cGame::setScreenHandler(cGame::ScreenType::SPLASH, &cGame::handleSplashScreen);
    app->closeRuntime();
    impl->setRuntime(nullptr);
    delete app;
    display.close();
    closeBenchWindow(root);
}
BENCHMARK(BM_GameFrame)->Unit(benchmark::kMicrosecond);

// The reference: one portrait frame copied between two buffers.
void BM_MemcpyFrame(benchmark::State& state) {
    std::vector<uint16_t> from(size_t(kWidth) * kHeight);
    for (size_t i = 0; i < from.size(); ++i) from[i] = uint16_t(i * 2654435761u >> 16);
    copyFrames(state, from);
}
BENCHMARK(BM_MemcpyFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
