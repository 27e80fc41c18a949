// The window layer: the message queue, window creation, the host's key and
// pen mappings, the device screen and its view (present, StretchBlt,
// overlays, screenshots), orientation and power as device state, the
// DirectDraw stand-in, and the single instance across processes.
#include <gtest/gtest.h>

#include <png.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include <SDL2/SDL.h>
#include <sys/wait.h>
#include <unistd.h>

#include "wince/wince_internal.h"
#include "wince/wince_window.h"

namespace fs = std::filesystem;

namespace {

// The child process started by runChild looks the window up by this class and title, so both
// processes must use the same strings.
const char16_t kClass[] = u"TarnvaleClass";
const char16_t kTitle[] = u"Tarnvale - Quillmoor";

struct Seen {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
};
// Holds what reached the window procedure directly. Messages still in the queue are not here;
// drain() returns those, and the tests compare the two to tell sending from posting.
std::vector<Seen> g_seen;

// Records each message before handling it. WM_CLOSE is swallowed, because the default procedure
// would answer it by destroying the window.
LRESULT recordingProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
    g_seen.push_back(Seen{message, wParam, lParam});
    return message == WM_CLOSE ? 0 : DefWindowProcW(window, message, wParam, lParam);
}

// Gives each test its own device root and a headless host. Tests that need another orientation or
// a real video driver call WinceHostConfigure again before they create the window.
class WindowTest : public ::testing::Test {
protected:
    fs::path root;

    void SetUp() override {
        // A writable array, since mkdtemp replaces the X characters in place.
        char tmpl[] = "/tmp/tv-window-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        root = tmpl;
        ASSERT_TRUE(WinceSetDeviceRoot(root.c_str()));
        WinceHostOptions options;
        options.headless = true;
        ASSERT_TRUE(WinceHostConfigure(options));
        g_seen.clear();
    }
    void TearDown() override {
        // The host goes first, while the directory it was given as device root still exists.
        WinceHostShutdown();
        fs::remove_all(root);
    }

    // Registers the class and opens the main window. Registering the same class twice fails, so
    // this can run once per host session; WinceHostShutdown clears both the class and the window,
    // after which it may be called again.
    HWND create() {
        WNDCLASSW wc{};
        wc.style = CS_HREDRAW | CS_VREDRAW;
        wc.lpfnWndProc = recordingProc;
        wc.lpszClassName = kClass;
        EXPECT_NE(RegisterClassW(&wc), 0);
        HWND window = CreateWindowW(kClass, kTitle, WS_VISIBLE, 0, 0, GetSystemMetrics(SM_CXSCREEN),
                                    GetSystemMetrics(SM_CYSCREEN), nullptr, nullptr, nullptr, nullptr);
        EXPECT_NE(window, nullptr);
        return window;
    }

    // Takes messages off the queue until it is empty, without dispatching them, so g_seen does not
    // change. WM_QUIT comes out like the other messages.
    std::vector<MSG> drain() {
        std::vector<MSG> out;
        MSG msg;
        while (PeekMessageW(&msg, WinceMainWindow(), 0, 0, PM_REMOVE)) out.push_back(msg);
        return out;
    }
};

// A device frame whose every pixel tells its position.
std::vector<uint16_t> patternFrame() {
    // The value is 7x + 13y, at most 7 * 479 + 13 * 639 = 11660, so nothing wraps. One step along
    // a row changes it by 7 and one step down by 13, which exposes shifted rows and swapped axes.
    std::vector<uint16_t> frame(480 * 640);
    for (int y = 0; y < 640; ++y)
        for (int x = 0; x < 480; ++x) frame[size_t(y) * 480 + size_t(x)] = uint16_t((x * 7 + y * 13) & 0xFFFF);
    return frame;
}

// Widens by multiplying and dividing with truncation, and the view must match it exactly. Red 16
// becomes 16 * 255 / 31 = 131, where copying the high bits into the low ones would give 132.
uint32_t expand565(uint16_t v) {
    uint32_t r = ((v >> 11) & 31) * 255 / 31, g = ((v >> 5) & 63) * 255 / 63, b = (v & 31) * 255 / 31;
    return (r << 16) | (g << 8) | b;
}

// Reads an 8-bit RGB file into one 0x00RRGGBB word per pixel, the form expand565 returns, so the
// two can be compared directly. Returns false if the file cannot be opened or is of another
// format.
bool readPng(const std::string& path, int& width, int& height, std::vector<uint32_t>& pixels) {
    FILE* f = std::fopen(path.c_str(), "rb");
    if (f == nullptr) return false;
    png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png_create_info_struct(png);
    // libpng reports errors by jumping back here, so this must be set up before the first read
    // call. The branch releases the reader and closes the file.
    if (setjmp(png_jmpbuf(png))) {
        png_destroy_read_struct(&png, &info, nullptr);
        std::fclose(f);
        return false;
    }
    png_init_io(png, f);
    png_read_info(png, info);
    width = int(png_get_image_width(png, info));
    height = int(png_get_image_height(png, info));
    // Another colour type or depth takes the same way out as libpng's own errors; the row size
    // below counts on three bytes per pixel.
    if (png_get_color_type(png, info) != PNG_COLOR_TYPE_RGB || png_get_bit_depth(png, info) != 8)
        longjmp(png_jmpbuf(png), 1);
    std::vector<uint8_t> row(size_t(width) * 3);
    pixels.assign(size_t(width) * size_t(height), 0);
    for (int y = 0; y < height; ++y) {
        png_read_row(png, row.data(), nullptr);
        for (int x = 0; x < width; ++x)
            pixels[size_t(y) * size_t(width) + size_t(x)] =
                (uint32_t(row[size_t(x) * 3]) << 16) | (uint32_t(row[size_t(x) * 3 + 1]) << 8) | row[size_t(x) * 3 + 2];
    }
    png_destroy_read_struct(&png, &info, nullptr);
    std::fclose(f);
    return true;
}

// With BI_BITFIELDS the three channel masks follow the header directly. This struct provides the
// room for them and is passed as a BITMAPINFO.
struct DibInfo {
    BITMAPINFOHEADER header;
    DWORD masks[3];
};

// A memory DC over a top-down RGB565 section.
struct Dib565 {
    HDC dc;
    HBITMAP bitmap;
    // What the DC held before the section was selected; the destructor puts it back.
    HGDIOBJ previous;
    uint16_t* pixels;
    int width, height;
    Dib565(int w, int h) : width(w), height(h) {
        DibInfo info{};
        // The negative height makes row 0 the first in memory, so pixel (x, y) is pixels[y * width
        // + x]. DIB rows are padded to four bytes, which adds nothing at the even widths used
        // here.
        info.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), w, -h, 1, 16, BI_BITFIELDS, 0, 0, 0, 0, 0};
        info.masks[0] = 0xF800;
        info.masks[1] = 0x07E0;
        info.masks[2] = 0x001F;
        void* bits = nullptr;
        bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits, nullptr, 0);
        // The memory belongs to the section: the pointer is good until the bitmap is deleted, and
        // must not be freed.
        pixels = static_cast<uint16_t*>(bits);
        dc = CreateCompatibleDC(nullptr);
        previous = SelectObject(dc, bitmap);
    }
    ~Dib565() {
        // A bitmap still selected into a DC cannot be deleted, so the old object goes back in
        // first.
        SelectObject(dc, previous);
        DeleteObject(bitmap);
        DeleteDC(dc);
    }
};

// ---- messages ---------------------------------------------------------------------------

TEST_F(WindowTest, CreationSendsCreateThenActivationAtOnce) {
    HWND window = create();
    EXPECT_EQ(window, WinceMainWindow());
    // The three messages are already recorded when CreateWindowW returns, which means that they
    // were sent straight to the procedure.
    ASSERT_EQ(g_seen.size(), 3u);
    EXPECT_EQ(g_seen[0].message, WM_CREATE);
    EXPECT_EQ(g_seen[1].message, WM_ACTIVATE);
    EXPECT_EQ(g_seen[1].wParam, WA_ACTIVE);
    EXPECT_EQ(g_seen[2].message, WM_SETFOCUS);
    EXPECT_TRUE(drain().empty()) << "nothing is queued by creation";
    EXPECT_EQ(GetForegroundWindow(), window) << "headless: in front";

    EXPECT_EQ(CreateWindowW(kClass, kTitle, WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr), nullptr)
        << "one main window";
    EXPECT_EQ(CreateWindowW(u"Unknown", kTitle, 0, 0, 0, 1, 1, nullptr, nullptr, nullptr, nullptr), nullptr);
    WNDCLASSW again{};
    again.lpfnWndProc = recordingProc;
    again.lpszClassName = kClass;
    // The name stays taken although the window class is otherwise described differently: the
    // second registration returns 0 and sets the error.
    EXPECT_EQ(RegisterClassW(&again), 0);
    EXPECT_EQ(GetLastError(), ERROR_CLASS_ALREADY_EXISTS);
}

TEST_F(WindowTest, QueueKeepsOrderAndQuitComesLast) {
    HWND window = create();
    ASSERT_TRUE(PostMessageW(window, WM_USER + 1, 1, 0));
    // Posted between two ordinary messages, yet it must come out after both: the quit is held back
    // until the posted messages have been taken.
    PostQuitMessage(7);
    ASSERT_TRUE(PostMessageW(window, WM_USER + 2, 2, 0));
    EXPECT_FALSE(PostMessageW(nullptr, WM_USER, 0, 0));

    MSG peeked;
    ASSERT_TRUE(PeekMessageW(&peeked, window, 0, 0, PM_NOREMOVE));
    EXPECT_EQ(peeked.message, WM_USER + 1) << "a peek without removal leaves it";

    std::vector<MSG> got = drain();
    ASSERT_EQ(got.size(), 3u);
    EXPECT_EQ(got[0].message, WM_USER + 1);
    EXPECT_EQ(got[1].message, WM_USER + 2);
    EXPECT_EQ(got[2].message, WM_QUIT);
    EXPECT_EQ(int(got[2].wParam), 7);

    g_seen.clear();
    // Dispatching calls the window procedure before it returns, so the record can be checked on
    // the next line.
    EXPECT_EQ(DispatchMessageW(&got[0]), 0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, WM_USER + 1);
    EXPECT_EQ(g_seen[0].wParam, 1u);

    // The default procedure turns a close into a destroy.
    g_seen.clear();
    // Calls the default procedure directly, so recordingProc does not see the WM_CLOSE itself,
    // just the WM_DESTROY that follows from it.
    DefWindowProcW(window, WM_CLOSE, 0, 0);
    ASSERT_EQ(g_seen.size(), 1u);
    EXPECT_EQ(g_seen[0].message, WM_DESTROY);
}

TEST_F(WindowTest, InjectedInputBecomesMessages) {
    create();
    WinceHostInjectKey(VK_NUMPAD5, true);
    // The third argument marks the key as taken by the input method: the message then carries
    // VK_PROCESSKEY, and the real key has to be asked for with ImmGetVirtualKey. The release below
    // is sent without the mark and carries 'Q' itself.
    WinceHostInjectKey('Q', true, true);
    WinceHostInjectKey('Q', false);
    // A drag from (10, 20) to (30, 60) in two steps gives a press, moves to (20, 40) and (30, 60),
    // and a release.
    WinceHostInjectDrag(10, 20, 30, 60, 2);
    WinceHostInjectFocus(false);
    WinceHostInjectClose();

    struct Expected {
        UINT message;
        WPARAM wParam;
        UINT realKey;  // ImmGetVirtualKey once the message is taken
    };
    const Expected expected[] = {
        {WM_KEYDOWN, VK_NUMPAD5, VK_NUMPAD5}, {WM_KEYDOWN, VK_PROCESSKEY, 'Q'}, {WM_KEYUP, 'Q', 'Q'},
        {WM_LBUTTONDOWN, MK_LBUTTON, 0},      {WM_MOUSEMOVE, MK_LBUTTON, 0},    {WM_MOUSEMOVE, MK_LBUTTON, 0},
        {WM_LBUTTONUP, 0, 0},                 {WM_ACTIVATE, WA_INACTIVE, 0},    {WM_KILLFOCUS, 0, 0},
        {WM_CLOSE, 0, 0},
    };
    for (const Expected& e : expected) {
        MSG msg;
        // Taken one at a time and not with drain(), because ImmGetVirtualKey answers for the
        // message taken last; for messages that are not keys it gives 0.
        ASSERT_TRUE(PeekMessageW(&msg, WinceMainWindow(), 0, 0, PM_REMOVE));
        EXPECT_EQ(msg.message, e.message);
        EXPECT_EQ(msg.wParam, e.wParam) << "message " << e.message;
        EXPECT_EQ(ImmGetVirtualKey(WinceMainWindow()), e.realKey) << "message " << e.message;
        if (msg.message == WM_MOUSEMOVE) {
            // The position is packed as two signed 16-bit halves, x in the low one. The casts
            // through int16_t keep a negative coordinate negative.
            int x = int(int16_t(msg.lParam & 0xFFFF)), y = int(int16_t((msg.lParam >> 16) & 0xFFFF));
            EXPECT_TRUE((x == 20 && y == 40) || (x == 30 && y == 60)) << x << "," << y;
        }
    }
    EXPECT_TRUE(drain().empty());
}

TEST(WindowKeys, HostKeysBecomeDeviceKeys) {
    const struct {
        int sdl;
        int vk;
    } table[] = {
        {SDLK_a, 'A'},           {SDLK_z, 'Z'},           {SDLK_0, '0'},           {SDLK_9, '9'},
        {SDLK_KP_0, VK_NUMPAD0}, {SDLK_KP_7, VK_NUMPAD7}, {SDLK_KP_9, VK_NUMPAD9}, {SDLK_F1, VK_F1},
        {SDLK_F12, VK_F12},      {SDLK_ESCAPE, VK_ESCAPE}, {SDLK_HOME, VK_HOME},    {SDLK_BACKSPACE, VK_BACK},
        {SDLK_LGUI, VK_LWIN},    {SDLK_RGUI, VK_RWIN},
        // Directions and fire are the numeric pad's.
        {SDLK_UP, VK_NUMPAD8},   {SDLK_DOWN, VK_NUMPAD2}, {SDLK_LEFT, VK_NUMPAD4}, {SDLK_RIGHT, VK_NUMPAD6},
        {SDLK_RETURN, VK_NUMPAD5}, {SDLK_KP_ENTER, VK_NUMPAD5},
        // Not device keys.
        {SDLK_SPACE, 0},         {SDLK_TAB, 0},           {SDLK_LSHIFT, 0},        {SDLK_F13, 0},
    };
    // A result of 0 means that the device has no such key, and pressing it sends the window
    // nothing.
    for (const auto& row : table) EXPECT_EQ(WinceHostMapSdlKey(row.sdl), row.vk) << SDL_GetKeyName(row.sdl);
}

TEST(WindowPen, ViewPositionsTurnIntoDevicePositions) {
    // The landscape view is the device turned by a quarter: x = 479 - vy and y = vx, so view (100,
    // 50) is device (429, 100). Positions outside are clamped: (-5, 900) gives x = 479 - 900,
    // raised to 0, and y = -5, also raised to 0. Portrait positions are kept apart from the
    // clamping.
    const struct {
        bool portrait;
        int vx, vy, x, y;
    } table[] = {
        {false, 0, 0, 479, 0},     {false, 639, 0, 479, 639}, {false, 0, 479, 0, 0},
        {false, 639, 479, 0, 639}, {false, 100, 50, 429, 100}, {false, -5, 900, 0, 0},
        {true, 0, 0, 0, 0},        {true, 479, 639, 479, 639}, {true, 100, 50, 100, 50},
        {true, 600, -1, 479, 0},
    };
    for (const auto& row : table) {
        // This test has no fixture, so it sets up and shuts down the host itself. The orientation
        // is a host option, hence a new configuration for each row.
        WinceHostOptions options;
        options.headless = true;
        options.portrait = row.portrait;
        ASSERT_TRUE(WinceHostConfigure(options));
        int x = -1, y = -1;
        WinceHostViewToDevice(row.vx, row.vy, x, y);
        EXPECT_EQ(x, row.x) << row.portrait << " " << row.vx << "," << row.vy;
        EXPECT_EQ(y, row.y) << row.portrait << " " << row.vx << "," << row.vy;
    }
    WinceHostShutdown();
    WinceHostOptions scale;
    scale.scale = 9;
    // A scale out of range is refused when the options are given, before there is a window.
    EXPECT_FALSE(WinceHostConfigure(scale));
}

// ---- the device screen and the view --------------------------------------------------------

TEST_F(WindowTest, HeadlessScreenshotShowsThePresentedFrameTurnedBack) {
    create();
    std::vector<uint16_t> frame = patternFrame();
    // A pitch wider than the row: only 480 pixels of each row count.
    std::vector<uint16_t> padded(size_t(512) * 640, 0xFFFF);
    for (int y = 0; y < 640; ++y)
        std::copy(frame.begin() + y * 480, frame.begin() + (y + 1) * 480, padded.begin() + y * 512);
    uint64_t before = WinceHostPresentCount();
    // The pitch is in bytes: 512 pixels of two bytes make 1024. The padding is 0xFFFF, so reading
    // it as picture would show up as white.
    ASSERT_TRUE(WincePresentFrame(padded.data(), 480, 640, 512 * 2));
    EXPECT_EQ(WinceHostPresentCount(), before + 1);
    // A frame must have the device's own 480 x 640 shape; the turned shape is refused even though
    // it holds as many pixels.
    EXPECT_FALSE(WincePresentFrame(frame.data(), 640, 480, 1280));
    ASSERT_TRUE(WinceHostPump());

    std::string path = (root / "shot.png").string();
    ASSERT_TRUE(WinceHostScreenshot(path.c_str()));
    int width = 0, height = 0;
    std::vector<uint32_t> png;
    ASSERT_TRUE(readPng(path, width, height, png));
    ASSERT_EQ(width, 640);
    ASSERT_EQ(height, 480);
    // Samples the picture. View pixel (x, y) comes from device row x, column 479 - y: view (5, 7)
    // reads row 5, column 472, which is index 5 * 480 + 472 = 2872.
    for (int y = 0; y < 480; y += 7)
        for (int x = 0; x < 640; x += 5)
            ASSERT_EQ(png[size_t(y) * 640 + size_t(x)], expand565(frame[size_t(x) * 480 + size_t(479 - y)]))
                << x << "," << y;
    // The game's top-left landscape pixel sits at the device's top-right.
    EXPECT_EQ(png[0], expand565(frame[479]));

    // The directory is not created for the caller: a path that cannot be opened gives false.
    EXPECT_FALSE(WinceHostScreenshot((root / "missing" / "shot.png").c_str()));
}

TEST_F(WindowTest, PortraitViewShowsTheDeviceAsItIs) {
    WinceHostOptions options;
    options.headless = true;
    options.portrait = true;
    ASSERT_TRUE(WinceHostConfigure(options));
    create();
    std::vector<uint16_t> frame = patternFrame();
    ASSERT_TRUE(WincePresentFrame(frame.data(), 480, 640, 960));
    std::vector<uint32_t> view;
    int width = 0, height = 0;
    WinceHostViewPixels(view, width, height);
    ASSERT_EQ(width, 480);
    ASSERT_EQ(height, 640);
    // 97 shares no factor with the row length of 480, so the samples move through the columns and
    // do not stay on a few of them.
    for (size_t i = 0; i < view.size(); i += 97) ASSERT_EQ(view[i], expand565(frame[i])) << i;
}

// Defined further down with the DirectDraw tests; declared here because a drawing test before them
// needs it too.
IDirectDraw* loadDirectDraw(HMODULE& module);

// Every pixel of the view, turned and as it is, over a frame that holds
// every 16-bit value.
TEST_F(WindowTest, ViewWidensEveryPixelValueInBothOrientations) {
    for (bool portrait : {false, true}) {
        // The fixture, or the previous round, has a host running. Without the shutdown, create()
        // would try to register its class a second time in the next round.
        WinceHostShutdown();
        WinceHostOptions options;
        options.headless = true;
        options.portrait = portrait;
        ASSERT_TRUE(WinceHostConfigure(options));
        create();
        std::vector<uint16_t> frame(480 * 640);
        // Multiplying by an odd number permutes the 16-bit values, so any 65536 pixels in a row
        // hold each value once. The 307200 pixels of the frame go through them more than four
        // times.
        for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint16_t(i * 40503u);  // odd: all values
        ASSERT_TRUE(WincePresentFrame(frame.data(), 480, 640, 960));
        std::vector<uint32_t> view;
        int width = 0, height = 0;
        WinceHostViewPixels(view, width, height);
        ASSERT_EQ(width, portrait ? 480 : 640);
        ASSERT_EQ(height, portrait ? 640 : 480);
        for (int y = 0; y < height; ++y)
            for (int x = 0; x < width; ++x) {
                // Index of the device pixel behind this view pixel: the same place in portrait,
                // row x and column 479 - y when turned.
                const size_t device = portrait ? size_t(y) * 480 + size_t(x) : size_t(x) * 480 + size_t(479 - y);
                ASSERT_EQ(view[size_t(y) * size_t(width) + size_t(x)], expand565(frame[device]))
                    << (portrait ? "portrait " : "turned ") << x << "," << y;
            }
    }
}

// The turn writes each view row in cache-line pieces laid from wherever the
// view starts: every start within a line, with rows whole lines apart and
// not, gives every pixel and nothing beside the view.
TEST_F(WindowTest, TheTurnFillsAViewAtEveryStartWithinACacheLine) {
    std::vector<uint16_t> frame(480 * 640);
    for (size_t i = 0; i < frame.size(); ++i) frame[i] = uint16_t(i * 40503u);
    // Its top byte is set, which expand565 never does, so an untouched word cannot be mistaken for
    // a pixel.
    constexpr uint32_t kUntouched = 0xDEADBEEF;
    // Pitches in pixels of four bytes: 640 and 656 are 40 and 41 whole cache lines, so rows start
    // at the same place within a line. With 641 the start moves by one pixel from row to row.
    for (ptrdiff_t pitch : {640, 641, 656}) {
        // The 64 extra words leave room for the shift of the view, at most 15 to reach a line
        // start and 15 of offset, with some words behind it to watch.
        std::vector<uint32_t> storage(size_t(pitch) * 480 + 64, kUntouched);
        // Words from the start of the storage to the next 64-byte boundary. An address 16 past a
        // boundary gives (64 - 16) / 4 = 12; the outer remainder turns a full 64 into 0 when the
        // storage is already aligned.
        const size_t lineStart = (64 - reinterpret_cast<uintptr_t>(storage.data()) % 64) % 64 / 4;
        // A cache line holds 16 words, so these are the possible starts within it.
        for (size_t offset = 0; offset < 16; ++offset) {
            SCOPED_TRACE(testing::Message() << "pitch " << pitch << " offset " << offset);
            std::fill(storage.begin(), storage.end(), kUntouched);
            uint32_t* view = storage.data() + lineStart + offset;
            // Calls the turning code directly, without a host window, so that the test can choose
            // where the view begins and how far apart its rows are.
            wince_window_detail::turnFrame(frame.data(), false, view, pitch);
            for (int y = 0; y < 480; ++y)
                for (int x = 0; x < pitch; ++x) {
                    const uint32_t got = view[size_t(y) * size_t(pitch) + size_t(x)];
                    // Columns from 640 up to the pitch lie between the rows and must keep their
                    // filler.
                    const uint32_t expected = x < 640 ? expand565(frame[size_t(x) * 480 + size_t(479 - y)]) : kUntouched;
                    ASSERT_EQ(got, expected) << x << "," << y;
                }
            // The end is just behind the last pixel of the last row, not a whole pitch further on.
            // With pitch 656 it lies 656 * 479 + 640 = 314864 words after the first pixel. Words
            // outside the range must be unchanged.
            const size_t first = lineStart + offset, end = first + size_t(pitch) * 479 + 640;
            for (size_t i = 0; i < storage.size(); ++i) {
                if (i < first || i >= end) {
                    ASSERT_EQ(storage[i], kUntouched) << i;
                }
            }
        }
    }
}

TEST_F(WindowTest, StretchBltOntoTheWindowHandsTheScreenOver) {
    HWND window = create();
    HDC windowDc = GetDC(window);
    ASSERT_NE(windowDc, nullptr);
    HDC second = GetDC(window);
    ASSERT_NE(second, nullptr) << "several window DCs at a time";
    EXPECT_EQ(ReleaseDC(window, second), 1);

    Dib565 buffer(480, 640);
    std::vector<uint16_t> frame = patternFrame();
    std::copy(frame.begin(), frame.end(), buffer.pixels);
    // The call returns the mode from before, so this also shows that COLORONCOLOR is what a new
    // window DC starts with.
    EXPECT_EQ(SetStretchBltMode(windowDc, COLORONCOLOR), COLORONCOLOR);
    uint64_t before = WinceHostPresentCount();
    // A stretch onto the window DC hands the screen over at once, with no ReleaseDC needed. Fills
    // and text wait for the release, as the next tests show.
    ASSERT_TRUE(StretchBlt(windowDc, 0, 0, 480, 640, buffer.dc, 0, 0, 480, 640, SRCCOPY));
    EXPECT_EQ(WinceHostPresentCount(), before + 1);
    std::vector<uint16_t> shown;
    WinceHostDeviceFrame(shown);
    EXPECT_EQ(shown, frame);

    // A quarter-size buffer doubled: each source pixel covers 2 x 2.
    Dib565 small(240, 320);
    for (int i = 0; i < 240 * 320; ++i) small.pixels[i] = uint16_t(i * 31);
    ASSERT_TRUE(StretchBlt(windowDc, 0, 0, 480, 640, small.dc, 0, 0, 240, 320, SRCCOPY));
    WinceHostDeviceFrame(shown);
    // Halving both coordinates finds the source: shown pixels (6, 22) and (7, 23) both come from
    // source pixel (3, 11).
    for (int y = 0; y < 640; y += 11)
        for (int x = 0; x < 480; x += 3)
            ASSERT_EQ(shown[size_t(y) * 480 + size_t(x)], small.pixels[(y / 2) * 240 + x / 2]) << x << "," << y;

    // Bilinear: between a black and a white pixel lies grey.
    Dib565 pair(2, 1);
    pair.pixels[0] = 0x0000;
    pair.pixels[1] = 0xFFFF;
    EXPECT_EQ(SetStretchBltMode(windowDc, BILINEAR), COLORONCOLOR);
    EXPECT_EQ(GetStretchBltMode(windowDc), BILINEAR);
    ASSERT_TRUE(StretchBlt(windowDc, 0, 0, 480, 640, pair.dc, 0, 0, 2, 1, SRCCOPY));
    WinceHostDeviceFrame(shown);
    EXPECT_EQ(shown[0], 0x0000);
    EXPECT_EQ(shown[479], 0xFFFF);
    // Column 240 is midway between the two source pixels, so its five-bit red should be near 15.
    // The bounds allow for rounding but reject 0 and 31, which copying the nearest pixel would
    // give.
    uint16_t middle = shown[240];
    EXPECT_GT(middle >> 11, 8);
    EXPECT_LT(middle >> 11, 24);

    EXPECT_FALSE(StretchBlt(windowDc, 0, 0, 480, 640, pair.dc, 0, 0, 2, 1, 0x00EE0086)) << "SRCCOPY only";
    // An unknown mode is refused, and 0 comes back in place of the previous mode.
    EXPECT_EQ(SetStretchBltMode(windowDc, 4), 0);
    EXPECT_EQ(ReleaseDC(window, windowDc), 1);
}

TEST_F(WindowTest, DrawingOnTheWindowDcShowsAfterRelease) {
    HWND window = create();
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    // Right and bottom are exclusive, so this covers the screen up to pixel (479, 639), the last
    // one checked below.
    RECT all{0, 0, 480, 640};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    std::vector<uint16_t> shown;
    WinceHostDeviceFrame(shown);
    EXPECT_EQ(shown[0], 0x0000) << "not handed over before the release";
    ASSERT_EQ(ReleaseDC(window, dc), 1);
    WinceHostDeviceFrame(shown);
    EXPECT_EQ(shown[0], 0xFFFF);
    EXPECT_EQ(shown[480 * 640 - 1], 0xFFFF);
}

// The view keeps the frame last handed over while the screen is drawn on
// between hand-overs: by GDI on a window DC, or through a locked primary.
// A flip hands the owner's pixels over in place: the view reads them until
// the next hand-over, or until the owner releases them (the view keeps a
// copy); drawing on the window DC goes over the flipped frame, and the view
// stays on that frame until the DC is released.
TEST_F(WindowTest, AFlippedFrameIsShownInPlaceUntilReleasedOrReplaced) {
    HWND window = create();
    std::vector<uint16_t> frame = patternFrame();
    std::vector<uint16_t> shown;
    const uint64_t presents = WinceHostPresentCount();
    // No size or pitch is passed: the pointer must lead to a full 480 x 640 frame without padding.
    // The pixels are not copied, so their owner has to keep them alive until they are released or
    // replaced.
    ASSERT_TRUE(WinceFlipFrame(frame.data()));
    EXPECT_EQ(WinceHostPresentCount(), presents + 1);
    WinceHostDeviceFrame(shown);
    EXPECT_EQ(shown, frame);
    frame[7] ^= 0xFFFF;  // in place: the view reads the owner's pixels
    WinceHostDeviceFrame(shown);
    EXPECT_EQ(shown[7], frame[7]);

    const std::vector<uint16_t> kept = frame;
    // Must come before the owner reuses or frees the pixels. The view takes its copy here, so the
    // fill on the next line no longer reaches it.
    WinceReleaseFrame(frame.data());
    std::fill(frame.begin(), frame.end(), 0x1234);
    WinceHostDeviceFrame(shown);
    EXPECT_EQ(shown, kept) << "a released frame is kept";

    ASSERT_TRUE(WinceFlipFrame(frame.data()));
    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    // The strips overlap in the corner. The points checked below lie in one strip or in neither:
    // (50, 200) is in the left one, (300, 10) in the top one and (300, 300) outside both.
    RECT left{0, 0, 100, 640}, top{0, 0, 480, 50};
    FillRect(dc, &left, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FillRect(dc, &top, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    WinceHostDeviceFrame(shown);
    EXPECT_EQ(shown, frame) << "the view stays on the flipped frame while the DC draws";
    // The release hands over the flipped frame together with what was drawn on it; drawing did not
    // start from an empty screen.
    ASSERT_EQ(ReleaseDC(window, dc), 1);
    WinceHostDeviceFrame(shown);
    EXPECT_EQ(shown[size_t(200) * 480 + 50], 0xFFFF);  // the first fill
    EXPECT_EQ(shown[size_t(10) * 480 + 300], 0x0000);  // the second
    EXPECT_EQ(shown[size_t(300) * 480 + 300], 0x1234);  // the flipped frame under them

    ASSERT_TRUE(WinceFlipFrame(frame.data()));
    const std::vector<uint16_t> presented = patternFrame();
    // A presented frame takes the place of the flipped one, and with that the view stops reading
    // the owner's pixels. The overwrite that follows proves it.
    ASSERT_TRUE(WincePresentFrame(presented.data(), 480, 640, 960));
    std::fill(frame.begin(), frame.end(), 0x4321);  // no longer shown
    WinceHostDeviceFrame(shown);
    EXPECT_EQ(shown, presented);
}

TEST_F(WindowTest, DrawingBetweenHandOversLeavesTheViewOnTheLastFrame) {
    HWND window = create();
    std::vector<uint16_t> frame = patternFrame();
    ASSERT_TRUE(WincePresentFrame(frame.data(), 480, 640, 960));
    std::vector<uint16_t> shown;
    std::vector<uint32_t> view;
    int width = 0, height = 0;

    HDC dc = GetDC(window);
    ASSERT_NE(dc, nullptr);
    RECT all{0, 0, 480, 640};
    FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    SetTextColor(dc, RGB(255, 0, 0));
    ExtTextOutW(dc, 10, 10, 0, nullptr, u"Quillmoor", 9, nullptr);
    WinceHostDeviceFrame(shown);
    EXPECT_EQ(shown, frame);
    WinceHostViewPixels(view, width, height);
    // The first view pixel shows the device's top-right corner, index 479, and must still have its
    // old value although the screen under it is now white.
    EXPECT_EQ(view[0], expand565(frame[479]));
    ASSERT_EQ(ReleaseDC(window, dc), 1);
    WinceHostDeviceFrame(shown);
    EXPECT_EQ(shown[0], 0xFFFF);

    // Puts the pattern back as the last frame handed over, so that the second half can tell it
    // from the zeros written through the locked surface.
    ASSERT_TRUE(WincePresentFrame(frame.data(), 480, 640, 960));
    HMODULE module = nullptr;
    IDirectDraw* dd = loadDirectDraw(module);
    ASSERT_NE(dd, nullptr);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    DDSURFACEDESC desc{};
    // DirectDraw structures carry their own size, which has to be filled in before the call.
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* primary = nullptr;
    ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
    DDSURFACEDESC screen{};
    screen.dwSize = sizeof screen;
    ASSERT_EQ(primary->Lock(nullptr, &screen, DDLOCK_WAITNOTBUSY, nullptr), DD_OK);
    ASSERT_NE(screen.lpSurface, nullptr);
    // 960 bytes by 640 rows is the whole primary, whose rows follow each other without padding.
    std::memset(screen.lpSurface, 0, 960 * 640);
    WinceHostDeviceFrame(shown);
    EXPECT_EQ(shown, frame) << "the locked primary's pixels are not handed over";
    primary->Unlock(nullptr);
    // Released from the inside out: the surface, then the object that made it, then the library
    // that holds the code of both.
    primary->Release();
    dd->Release();
    FreeLibrary(module);
}

TEST_F(WindowTest, OverlaysAreDrawnOverTheFrame) {
    create();
    std::vector<uint16_t> white(480 * 640, 0xFFFF);
    ASSERT_TRUE(WincePresentFrame(white.data(), 480, 640, 960));
    WinceHostSetOverlay(WINCE_OVERLAY_ROTATE, u"Please wait");
    std::vector<uint32_t> view;
    int width, height;
    WinceHostViewPixels(view, width, height);
    size_t black = 0, red = 0, other = 0;
    // Sorts the pixels into pure black, pure red and the rest. As the rest must be empty, this
    // overlay has to cover the white frame completely and draw its text without blended edges.
    for (uint32_t p : view) (p == 0 ? black : p == 0xFF0000 ? red : other)++;
    EXPECT_GT(red, 50u) << "the red text";
    EXPECT_EQ(other, 0u) << "black and red only";
    EXPECT_EQ(black + red, view.size());

    // Null text takes the overlay away, and the frame underneath comes back without being
    // presented again.
    WinceHostSetOverlay(WINCE_OVERLAY_ROTATE, nullptr);
    WinceHostViewPixels(view, width, height);
    for (uint32_t p : view) ASSERT_EQ(p, 0xFFFFFFu);

    // The wait dots: red text at their place, the frame showing through.
    EXPECT_FALSE(WinceHostOverlayShown(WINCE_OVERLAY_WAIT));
    // Unlike the overlay above, this one has a device position and a colour and no background. The
    // text has 21 characters with the spaces, which the box below is sized by.
    WinceHostSetTextOverlay(WINCE_OVERLAY_WAIT, u"    . . . . . . .    ", 75, 240, RGB(255, 0, 0));
    EXPECT_TRUE(WinceHostOverlayShown(WINCE_OVERLAY_WAIT));
    WinceHostViewPixels(view, width, height);
    size_t inLine = 0, outside = 0;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x) {
            const uint32_t p = view[size_t(y) * size_t(width) + size_t(x)];
            if (p == 0xFFFFFFu) continue;
            // Turns the view position back into a device position, because the text was placed in
            // device coordinates.
            const int dx = 479 - y, dy = x;  // the device pixel
            // The box allows 16 x 32 pixels per character: 21 * 16 = 336 gives columns 75 to 410
            // and rows 240 to 271. A changed pixel outside it, or one of another colour, counts as
            // outside.
            const bool near = dx >= 75 && dx < 75 + 21 * 16 && dy >= 240 && dy < 240 + 32;
            (near && p == 0xFF0000u ? inLine : outside)++;
        }
    EXPECT_GE(inLine, 7u) << "seven red dots";
    EXPECT_EQ(outside, 0u);
    WinceHostSetOverlay(WINCE_OVERLAY_WAIT, nullptr);
    EXPECT_FALSE(WinceHostOverlayShown(WINCE_OVERLAY_WAIT));
}

TEST_F(WindowTest, ForegroundTakesTheHandleWithItsLowBitSet) {
    HWND window = create();
    ShowWindow(window, SW_MINIMIZE);
    ASSERT_EQ(GetForegroundWindow(), nullptr);
    // A program may pass the found handle with its lowest bit set. The bit has to be ignored, and
    // the window both restored and brought to the front.
    HWND marked = reinterpret_cast<HWND>(reinterpret_cast<uintptr_t>(window) | 1);
    EXPECT_TRUE(SetForegroundWindow(marked));
    EXPECT_EQ(GetForegroundWindow(), window);
    EXPECT_FALSE(IsIconic(window));
    // Without the mark this handle is null, so there is no window to raise.
    EXPECT_FALSE(SetForegroundWindow(reinterpret_cast<HWND>(uintptr_t(1))));
}

// A question from another thread waits for the start-up thread's pump; when
// the box cannot be shown (no display) the fallback answer is given, and a
// question nobody pumps for any more does not hang.
TEST_F(WindowTest, MessageBoxIsServedByThePump) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    // The default options are not headless, so this replaces the fixture's setup and the host
    // opens its window through SDL's dummy driver.
    WinceHostOptions options;
    ASSERT_TRUE(WinceHostConfigure(options));
    create();
    if (!WinceHostPump()) GTEST_SKIP() << "SDL's dummy video driver is missing";
    // Routes MessageBoxW to the host's box. The answer set below is what the caller gets if that
    // box cannot be shown.
    WinceSetMessageBoxPresenter(WinceHostMessageBox);
    WinceSetMessageBoxAnswer(IDYES);
    // -1 stands for no answer yet. It is atomic because the asking thread writes it while this one
    // polls.
    std::atomic<int> answer{-1};
    std::thread asker([&] { answer = MessageBoxW(WinceMainWindow(), u"Sure?", u"Quillmoor", MB_YESNO); });
    // Time for the other thread to reach its question. No pump runs meanwhile, so an answer at
    // this point would mean that the box did not wait.
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    EXPECT_EQ(answer.load(), -1) << "waits for the pump";
    // The question is served on this thread, inside the pump. The loop tries for about a second.
    for (int i = 0; i < 200 && answer.load() == -1; ++i) {
        WinceHostPump();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    asker.join();
    EXPECT_EQ(answer.load(), IDYES) << "the dummy display shows nothing: the host answer";

    answer = -1;
    // Calls the host's function directly and not through MessageBoxW, so the 0 of an unanswered
    // question is seen as it is and the IDYES set above does not replace it.
    std::thread late([&] { answer = WinceHostMessageBox(nullptr, u"Sure?", u"Quillmoor", MB_OKCANCEL); });
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    // Shutting down must wake the waiting thread; otherwise the join below would never return.
    WinceHostShutdown();
    late.join();
    EXPECT_EQ(answer.load(), 0);
    // These two are set apart from the host options, so the test puts them back itself and later
    // tests do not inherit them.
    WinceSetMessageBoxPresenter(nullptr);
    WinceSetMessageBoxAnswer(IDNO);
}

// With no display to open it on, the window is not created: the reason is
// kept for the program to tell, and nothing of the window is left behind.
TEST_F(WindowTest, NoDisplayNoWindow) {
    const char* display = std::getenv("DISPLAY");
    // Copied at once, because the pointer from getenv may not survive the change of the
    // environment below.
    const std::string savedDisplay = display != nullptr ? display : "";
    ::unsetenv("DISPLAY");
    ::setenv("SDL_VIDEODRIVER", "x11", 1);
    WinceHostOptions options;
    ASSERT_TRUE(WinceHostConfigure(options));
    // Registers the class by hand, since create() expects the window to open.
    WNDCLASSW wc{};
    wc.lpfnWndProc = recordingProc;
    wc.lpszClassName = kClass;
    ASSERT_NE(RegisterClassW(&wc), 0);
    EXPECT_EQ(CreateWindowW(kClass, kTitle, WS_VISIBLE, 0, 0, 480, 640, nullptr, nullptr, nullptr, nullptr), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_NOT_READY);
    // Searching backwards from position 0 finds the text at the very start or not at all, so this
    // checks the beginning of the message and leaves the rest open.
    EXPECT_EQ(WinceHostViewError().rfind("no display", 0), 0u) << WinceHostViewError();
    EXPECT_EQ(FindWindowW(kClass, kTitle), nullptr);
    EXPECT_TRUE(g_seen.empty()) << "the procedure saw no WM_CREATE";
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    if (!savedDisplay.empty()) ::setenv("DISPLAY", savedDisplay.c_str(), 1);

    // Headless needs no display; the view's reason is gone with the window.
    WinceHostShutdown();
    EXPECT_TRUE(WinceHostViewError().empty());
    options.headless = true;
    ASSERT_TRUE(WinceHostConfigure(options));
    // Works because the shutdown also removed the class registered above; create() registers the
    // same name again.
    create();
    EXPECT_NE(FindWindowW(kClass, kTitle), nullptr);
}

TEST_F(WindowTest, WindowedHostEventsBecomeDeviceInput) {
    ::setenv("SDL_VIDEODRIVER", "dummy", 1);
    WinceHostOptions options;
    ASSERT_TRUE(WinceHostConfigure(options));
    create();
    if (!WinceHostPump()) GTEST_SKIP() << "SDL's dummy video driver is missing";
    // Opening the window may have queued messages of its own. They are dropped so that the count
    // below covers the pushed events alone.
    drain();

    // SDL copies the event, so the same struct can be changed and pushed again. The events reach
    // the window at the next pump. A failed ASSERT in here leaves the lambda, not the test.
    auto push = [](SDL_Event e) { ASSERT_EQ(SDL_PushEvent(&e), 1); };
    SDL_Event key{};
    key.type = SDL_KEYDOWN;
    key.key.keysym.sym = SDLK_UP;
    push(key);
    key.key.keysym.sym = SDLK_SPACE;  // not a device key
    push(key);
    SDL_Event motion{};
    motion.type = SDL_MOUSEMOTION;
    motion.motion.x = 5;
    motion.motion.y = 5;
    push(motion);  // no button: no pen
    SDL_Event button{};
    button.type = SDL_MOUSEBUTTONDOWN;
    button.button.button = SDL_BUTTON_LEFT;
    button.button.x = 100;
    button.button.y = 50;
    push(button);
    motion.motion.x = 110;
    motion.motion.y = 60;
    push(motion);
    button.type = SDL_MOUSEBUTTONUP;
    button.button.x = 120;
    button.button.y = 70;
    push(button);
    motion.motion.x = 130;
    push(motion);  // released: no pen
    ASSERT_TRUE(WinceHostPump());

    std::vector<MSG> got = drain();
    // Seven events go in and four messages come out: the space key and the two motions without a
    // pressed button leave nothing. The positions are turned like the view, so a press at (100,
    // 50) arrives at x = 479 - 50 = 429, y = 100.
    const struct {
        UINT message;
        WPARAM wParam;
        int x, y;
    } expected[] = {{WM_KEYDOWN, VK_NUMPAD8, 0, 0},
                    {WM_LBUTTONDOWN, MK_LBUTTON, 479 - 50, 100},
                    {WM_MOUSEMOVE, MK_LBUTTON, 479 - 60, 110},
                    {WM_LBUTTONUP, 0, 479 - 70, 120}};
    ASSERT_EQ(got.size(), std::size(expected));
    for (size_t i = 0; i < got.size(); ++i) {
        EXPECT_EQ(got[i].message, expected[i].message) << i;
        EXPECT_EQ(got[i].wParam, expected[i].wParam) << i;
        if (got[i].message != WM_KEYDOWN) {
            EXPECT_EQ(int(got[i].lParam & 0xFFFF), expected[i].x) << i;
            EXPECT_EQ(int((got[i].lParam >> 16) & 0xFFFF), expected[i].y) << i;
        }
    }
}

// ---- device state ------------------------------------------------------------------------------

DWORD readOrientation() {
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_DISPLAYORIENTATION;
    // CDS_TEST changes nothing here: the call fills in the orientation field named by dmFields,
    // which is how the program reads the current state.
    EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_TEST, nullptr), DISP_CHANGE_SUCCESSFUL);
    return mode.dmDisplayOrientation;
}

LONG setOrientation(DWORD orientation) {
    DEVMODEW mode{};
    mode.dmSize = sizeof mode;
    mode.dmFields = DM_DISPLAYORIENTATION;
    mode.dmDisplayOrientation = orientation;
    // The result is handed back unchecked, because the tests also use this for turns that must be
    // refused.
    return ChangeDisplaySettingsEx(nullptr, &mode, nullptr, CDS_RESET, nullptr);
}

TEST_F(WindowTest, OrientationIsDeviceStateTheHostCanHold) {
    create();
    EXPECT_EQ(readOrientation(), DMDO_0);

    // The second argument holds the device in this position: the program's own attempt to turn it
    // fails until the host injects an orientation without the hold.
    WinceHostInjectOrientation(DMDO_90, true);
    EXPECT_EQ(readOrientation(), DMDO_90);
    std::vector<MSG> got = drain();
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].message, WM_SETTINGCHANGE);
    EXPECT_EQ(setOrientation(DMDO_0), DISP_CHANGE_FAILED) << "held by the user";
    EXPECT_EQ(readOrientation(), DMDO_90);

    WinceHostInjectOrientation(DMDO_270, false);
    // Throws away the message of the injected turn, so that the one counted below belongs to the
    // program's own turn.
    drain();
    EXPECT_EQ(setOrientation(DMDO_0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_EQ(readOrientation(), DMDO_0);
    got = drain();
    ASSERT_EQ(got.size(), 1u) << "the program's own turn is a settings change too";
    EXPECT_EQ(got[0].message, WM_SETTINGCHANGE);
    EXPECT_EQ(setOrientation(DMDO_0), DISP_CHANGE_SUCCESSFUL);
    EXPECT_TRUE(drain().empty()) << "no change, no message";

    // 3 is not one of the orientation values of this layer and is refused as a bad mode.
    EXPECT_EQ(setOrientation(3), DISP_CHANGE_BADMODE);
    DEVMODEW other{};
    other.dmFields = DM_DISPLAYORIENTATION | 0x1;
    EXPECT_EQ(ChangeDisplaySettingsEx(nullptr, &other, nullptr, CDS_TEST, nullptr), DISP_CHANGE_BADPARAM);
}

TEST_F(WindowTest, PowerTransitionsReachRegisteredQueues) {
    // Room for 4 messages of at most 536 bytes; the final TRUE opens the queue for reading.
    MSGQUEUEOPTIONS options{sizeof(MSGQUEUEOPTIONS), MSGQUEUE_NOPRECOMMIT, 4, 536, TRUE};
    HANDLE queue = CreateMsgQueue(nullptr, &options);
    ASSERT_NE(queue, nullptr);
    // Aligned because the bytes are read as a POWER_BROADCAST below.
    alignas(8) uint8_t buffer[536];
    DWORD bytes = 0, flags = 0;

    WinceHostInjectPower(POWER_STATE_SUSPEND);
    // With a timeout of 0 the read does not wait: an empty queue fails at once with ERROR_TIMEOUT.
    EXPECT_FALSE(ReadMsgQueue(queue, buffer, sizeof buffer, &bytes, 0, &flags)) << "not registered yet";
    EXPECT_EQ(GetLastError(), ERROR_TIMEOUT);

    HANDLE notification = RequestPowerNotifications(queue, PBT_TRANSITION);
    ASSERT_NE(notification, nullptr);
    WinceHostInjectPower(POWER_STATE_SUSPEND);
    WinceHostInjectPower(POWER_STATE_ON);
    const struct {
        DWORD flags;
        std::u16string name;
    } expected[] = {{POWER_STATE_SUSPEND, u"suspend"}, {POWER_STATE_ON, u"on"}};
    for (const auto& e : expected) {
        ASSERT_TRUE(ReadMsgQueue(queue, buffer, sizeof buffer, &bytes, 0, &flags));
        auto* record = reinterpret_cast<POWER_BROADCAST*>(buffer);
        EXPECT_EQ(record->Message, PBT_TRANSITION);
        EXPECT_EQ(record->Flags, e.flags);
        // The length counts the bytes of the name with its terminator: "on" gives (2 + 1) * 2 = 6.
        // The three 4-byte fields before the name add 12, so the whole message has 18 bytes.
        EXPECT_EQ(record->Length, (e.name.size() + 1) * 2);
        EXPECT_EQ(bytes, 12 + record->Length);
        EXPECT_EQ(std::u16string(record->SystemPowerState), e.name);
    }
    EXPECT_FALSE(ReadMsgQueue(queue, buffer, sizeof buffer, &bytes, 0, &flags));

    // At most four messages wait; a short buffer loses the message.
    for (int i = 0; i < 6; ++i) WinceHostInjectPower(POWER_STATE_IDLE);
    int count = 0;
    while (ReadMsgQueue(queue, buffer, sizeof buffer, &bytes, 0, &flags)) ++count;
    EXPECT_EQ(count, 4);
    WinceHostInjectPower(POWER_STATE_UNATTENDED);
    // Eight bytes are not even enough for the 12 in front of the name.
    EXPECT_FALSE(ReadMsgQueue(queue, buffer, 8, &bytes, 0, &flags));
    EXPECT_EQ(GetLastError(), ERROR_INSUFFICIENT_BUFFER);

    EXPECT_NE(StopPowerNotifications(notification), 0u);
    WinceHostInjectPower(POWER_STATE_SUSPEND);
    EXPECT_FALSE(ReadMsgQueue(queue, buffer, sizeof buffer, &bytes, 0, &flags)) << "stopped";
    EXPECT_TRUE(CloseMsgQueue(queue));
    // The first close ends the handle, so closing it again and reading from it both fail.
    EXPECT_FALSE(CloseMsgQueue(queue));
    EXPECT_FALSE(ReadMsgQueue(queue, buffer, sizeof buffer, &bytes, 0, &flags));
}

TEST(WindowSystem, LanguageFromTheLocaleAndTheModulePath) {
    // The table shows what counts in a locale name. Portuguese depends on the region, 0x0816 for
    // Portugal and 0x0416 for Brazil. British English, "C" and the three-letter "deu" all end at
    // 0x0409, so a name that merely begins with a known code is not taken for that language.
    const struct {
        const char* lang;
        LANGID id;
    } table[] = {{"de_DE.UTF-8", 0x0407}, {"es_ES", 0x0C0A}, {"fr_FR.UTF-8", 0x040C}, {"pt_PT", 0x0816},
                 {"pt_BR.UTF-8", 0x0416}, {"cs_CZ", 0x0405}, {"en_GB.UTF-8", 0x0409}, {"C", 0x0409},
                 {"deu", 0x0409}};
    // The three variables are saved and cleared first; one left over from the caller's environment
    // could otherwise override the LANG values under test.
    std::string saved[3];
    const char* names[3] = {"LC_ALL", "LC_MESSAGES", "LANG"};
    for (int i = 0; i < 3; ++i) {
        const char* v = std::getenv(names[i]);
        saved[i] = v != nullptr ? v : "";
        ::unsetenv(names[i]);
    }
    for (const auto& row : table) {
        ::setenv("LANG", row.lang, 1);
        EXPECT_EQ(GetUserDefaultUILanguage(), row.id) << row.lang;
    }
    ::setenv("LC_ALL", "de_AT", 1);
    EXPECT_EQ(GetUserDefaultUILanguage(), 0x0407) << "LC_ALL first";
    for (int i = 0; i < 3; ++i)
        saved[i].empty() ? ::unsetenv(names[i]) : ::setenv(names[i], saved[i].c_str(), 1);

    WCHAR path[260];
    std::u16string expected = u"\\Program Files\\Tarnvale\\Quillmoor\\tarnvale.exe";
    EXPECT_EQ(GetModuleFileNameW(nullptr, path, 260), expected.size());
    EXPECT_EQ(std::u16string(path), expected);
    // Ten places hold nine characters and the terminator. The call then returns the size of the
    // buffer, 10, which tells the caller that the path was cut.
    WCHAR shortBuffer[10];
    EXPECT_EQ(GetModuleFileNameW(nullptr, shortBuffer, 10), 10u);
    EXPECT_EQ(std::u16string(shortBuffer), expected.substr(0, 9));
}

// ---- DirectDraw ---------------------------------------------------------------------------------

IDirectDraw* loadDirectDraw(HMODULE& module) {
    // The module goes back to the caller, who must free it after releasing the object. Returns
    // null if the library, its entry point or the creation fails.
    module = LoadLibraryW(u"ddraw.dll");
    if (module == nullptr) return nullptr;
    auto create = reinterpret_cast<DirectDrawCreateFn>(GetProcAddressW(module, u"DirectDrawCreate"));
    if (create == nullptr) return nullptr;
    IDirectDraw* dd = nullptr;
    return create(nullptr, &dd, nullptr) == DD_OK ? dd : nullptr;
}

TEST_F(WindowTest, DirectDrawSurfacesLockBlitAndSurviveLoss) {
    HWND window = create();
    HMODULE module = nullptr;
    IDirectDraw* dd = loadDirectDraw(module);
    ASSERT_NE(dd, nullptr);
    EXPECT_EQ(GetProcAddressW(module, u"DirectDrawEnumerate"), nullptr);

    DDSURFACEDESC desc{};
    desc.dwSize = sizeof desc;
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE;
    IDirectDrawSurface* primary = nullptr;
    // The cooperative level has to be set before a surface can be made; until then the call fails
    // with an error of its own.
    EXPECT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DDERR_NOCOOPERATIVELEVELSET);
    ASSERT_EQ(dd->SetCooperativeLevel(window, DDSCL_NORMAL), DD_OK);
    ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK);
    IDirectDrawSurface* second = nullptr;
    EXPECT_EQ(dd->CreateSurface(&desc, &second, nullptr), DDERR_PRIMARYSURFACEALREADYEXISTS);

    DDSURFACEDESC screen{};
    screen.dwSize = sizeof screen;
    ASSERT_EQ(primary->Lock(nullptr, &screen, DDLOCK_WAITNOTBUSY, nullptr), DD_OK);
    EXPECT_EQ(screen.dwWidth, 480u);
    EXPECT_EQ(screen.dwHeight, 640u);
    // Both are distances in bytes: 2 from one pixel to the next and 480 * 2 = 960 from row to row.
    EXPECT_EQ(screen.lXPitch, 2);
    EXPECT_EQ(screen.lPitch, 960);
    EXPECT_EQ(screen.ddpfPixelFormat.dwRGBBitCount, 16u);
    // Locks do not nest. A second one reports the surface as busy, and one Unlock ends the first.
    EXPECT_EQ(primary->Lock(nullptr, &screen, DDLOCK_WAITNOTBUSY, nullptr), DDERR_SURFACEBUSY);
    ASSERT_EQ(primary->Unlock(nullptr), DD_OK);
    EXPECT_EQ(primary->Unlock(nullptr), DDERR_NOTLOCKED);

    DDSURFACEDESC bufferDesc{};
    bufferDesc.dwSize = sizeof bufferDesc;
    bufferDesc.dwFlags = DDSD_CAPS | DDSD_WIDTH | DDSD_HEIGHT | DDSD_PIXELFORMAT;
    bufferDesc.dwWidth = 480;
    bufferDesc.dwHeight = 640;
    // Takes the format that the lock reported for the screen, so that the later blit needs no
    // conversion.
    bufferDesc.ddpfPixelFormat = screen.ddpfPixelFormat;
    IDirectDrawSurface* buffer = nullptr;
    ASSERT_EQ(dd->CreateSurface(&bufferDesc, &buffer, nullptr), DD_OK);
    DDSURFACEDESC locked{};
    locked.dwSize = sizeof locked;
    ASSERT_EQ(buffer->Lock(nullptr, &locked, DDLOCK_WAITNOTBUSY, nullptr), DD_OK);
    ASSERT_NE(locked.lpSurface, nullptr);
    std::vector<uint16_t> frame = patternFrame();
    // Copied row by row with the surface's own pitch, which need not equal the 960 bytes of a
    // frame row.
    for (int y = 0; y < 640; ++y)
        std::memcpy(static_cast<uint8_t*>(locked.lpSurface) + y * locked.lPitch, frame.data() + y * 480, 960);
    ASSERT_EQ(buffer->Unlock(nullptr), DD_OK);

    DDBLTFX fx{};
    fx.dwSize = sizeof fx;
    fx.dwROP = SRCCOPY;
    uint64_t before = WinceHostPresentCount();
    // Null rectangles stand for the whole surfaces. A blit onto the primary hands the screen over
    // and counts as one present.
    ASSERT_EQ(primary->Blt(nullptr, buffer, nullptr, DDBLT_ROP, &fx), DD_OK);
    EXPECT_EQ(WinceHostPresentCount(), before + 1);
    std::vector<uint16_t> shown;
    WinceHostDeviceFrame(shown);
    EXPECT_EQ(shown, frame);

    // Turning the device loses both surfaces until they are restored.
    WinceHostInjectOrientation(DMDO_90, false);
    EXPECT_EQ(primary->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(buffer->IsLost(), DDERR_SURFACELOST);
    EXPECT_EQ(primary->Blt(nullptr, buffer, nullptr, DDBLT_ROP, &fx), DDERR_SURFACELOST);
    EXPECT_EQ(buffer->Lock(nullptr, &locked, DDLOCK_WAITNOTBUSY, nullptr), DDERR_SURFACELOST);
    EXPECT_EQ(primary->Restore(), DD_OK);
    EXPECT_EQ(buffer->Restore(), DD_OK);
    EXPECT_EQ(primary->IsLost(), DD_OK);
    // The restored primary still measures 480 x 640: turning the device loses the surfaces but
    // does not swap their sides.
    ASSERT_EQ(primary->Lock(nullptr, &screen, DDLOCK_WAITNOTBUSY, nullptr), DD_OK);
    EXPECT_EQ(screen.dwWidth, 480u);
    EXPECT_EQ(screen.dwHeight, 640u);
    primary->Unlock(nullptr);

    // So does a power cycle.
    WinceHostInjectPower(POWER_STATE_SUSPEND);
    // Going to sleep does not lose the surface yet; coming back on does.
    EXPECT_EQ(buffer->IsLost(), DD_OK);
    WinceHostInjectPower(POWER_STATE_ON);
    EXPECT_EQ(buffer->IsLost(), DDERR_SURFACELOST);

    fx.dwROP = 0x00EE0086;
    // Restored first, so that the blit is refused for its raster operation and not for a lost
    // source.
    buffer->Restore();
    EXPECT_EQ(primary->Blt(nullptr, buffer, nullptr, DDBLT_ROP, &fx), DDERR_UNSUPPORTED);

    // Release returns the references left, so 0 means that the surface is gone. For the primary
    // this also frees its place, and a new one can be made below.
    EXPECT_EQ(buffer->Release(), 0u);
    EXPECT_EQ(primary->Release(), 0u);
    ASSERT_EQ(dd->CreateSurface(&desc, &primary, nullptr), DD_OK) << "the primary can be made again";
    primary->Release();
    EXPECT_EQ(dd->Release(), 0u);
    EXPECT_TRUE(FreeLibrary(module));
}

TEST_F(WindowTest, DirectDrawCanBeMissing) {
    WinceHostSetDdrawAvailable(false);
    // Cleared so that the error checked below must come from this LoadLibraryW call.
    SetLastError(0);
    EXPECT_EQ(LoadLibraryW(u"ddraw.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
    WinceHostSetDdrawAvailable(true);
    // The library is recognised with a directory in front and in capitals as well.
    HMODULE module = LoadLibraryW(u"\\Windows\\DDRAW.DLL");
    EXPECT_NE(module, nullptr);
    EXPECT_TRUE(FreeLibrary(module));
    EXPECT_EQ(LoadLibraryW(u"gx.dll"), nullptr);
    EXPECT_EQ(GetLastError(), ERROR_MOD_NOT_FOUND);
}

// ---- shell state ----------------------------------------------------------------------------------

TEST_F(WindowTest, ShellCallsAreRecorded) {
    HWND window = create();
    EXPECT_TRUE(SHFullScreen(window, SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON));
    EXPECT_EQ(WinceHostFullScreenFlags(), SHFS_HIDETASKBAR | SHFS_HIDESIPBUTTON | SHFS_HIDESTARTICON);
    // A missing window is refused, whatever the flags ask for.
    EXPECT_FALSE(SHFullScreen(nullptr, SHFS_SHOWTASKBAR));
    EXPECT_TRUE(AllKeys(TRUE));
    EXPECT_TRUE(WinceHostAllKeys());
    keybd_event(VK_F3, 0, 0, 0);
    keybd_event(VK_F3, 0, KEYEVENTF_KEYUP, 0);
    // Key presses the program sends are collected in a list of their own, in order and with their
    // direction.
    std::vector<WinceSentKey> sent = WinceHostTakeSentKeys();
    ASSERT_EQ(sent.size(), 2u);
    EXPECT_EQ(sent[0].virtualKey, VK_F3);
    EXPECT_FALSE(sent[0].up);
    EXPECT_TRUE(sent[1].up);
    EXPECT_TRUE(drain().empty()) << "sent keys go to the system, not the window";
    // The device's task bar and input panel have no windows here, so looking them up finds
    // nothing, while the program's own window is found.
    EXPECT_EQ(FindWindowW(u"HHTaskBar", nullptr), nullptr);
    EXPECT_EQ(FindWindowW(u"SipWndClass", u""), nullptr);
    EXPECT_EQ(FindWindowW(kClass, kTitle), window);
    EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 480);
    EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 640);
}

// ---- single instance -------------------------------------------------------------------------------

// Runs this program's WindowChild test in a new process with the device root.
int runChild(const fs::path& root, const char* expectation) {
    // The child replaces itself with a fresh copy of this program, since a mere fork would carry
    // over the parent's open window. The variables are set after the fork and so stay out of the
    // parent's environment. If the start fails, the exit code is 127 and the caller's check for 0
    // fails.
    pid_t pid = ::fork();
    if (pid == 0) {
        ::setenv("TV_WINDOW_CHILD_ROOT", root.c_str(), 1);
        ::setenv("TV_WINDOW_CHILD_EXPECT", expectation, 1);
        ::execl("/proc/self/exe", "WindowChild", "--gtest_filter=WindowChild.FindsTheOtherInstance", nullptr);
        ::_exit(127);
    }
    int status = 0;
    ::waitpid(pid, &status, 0);
    // A child ended by a signal has no exit code and is reported as -1.
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

TEST_F(WindowTest, SecondProcessFindsAndRaisesTheFirst) {
    create();
    // Minimised and drained, so that the raise asked for by the child has a visible effect and its
    // messages stand alone in the queue.
    ShowWindow(WinceMainWindow(), SW_MINIMIZE);
    drain();
    ASSERT_EQ(GetForegroundWindow(), nullptr);

    ASSERT_EQ(runChild(root, "found"), 0);
    EXPECT_EQ(WinceHostRaiseCount(), 0u) << "raised in the next pump";
    // The request from the other process is carried out here, on the thread that pumps, and not at
    // the moment it arrives.
    ASSERT_TRUE(WinceHostPump());
    EXPECT_EQ(WinceHostRaiseCount(), 1u);
    std::vector<MSG> got = drain();
    ASSERT_EQ(got.size(), 2u) << "the raise activates the window";
    EXPECT_EQ(got[0].message, WM_ACTIVATE);
    EXPECT_EQ(got[0].wParam, WA_ACTIVE);
    EXPECT_EQ(got[1].message, WM_SETFOCUS);

    // Ends the window but keeps the device root, which TearDown removes later. The second child
    // therefore looks in the same root and must find no instance.
    WinceHostShutdown();
    EXPECT_EQ(runChild(root, "none"), 0) << "the lock goes with the window";
}

TEST(WindowChild, FindsTheOtherInstance) {
    const char* root = std::getenv("TV_WINDOW_CHILD_ROOT");
    const char* expect = std::getenv("TV_WINDOW_CHILD_EXPECT");
    // In an ordinary run the variables are missing and the test steps aside; it has a meaning only
    // in the process started by runChild.
    if (root == nullptr || expect == nullptr) GTEST_SKIP() << "run by SecondProcessFindsAndRaisesTheFirst";
    ASSERT_TRUE(WinceSetDeviceRoot(root));
    if (std::string(expect) == "found") {
        // The class alone is not enough: a different title must not match the running instance.
        EXPECT_EQ(FindWindowW(kClass, u"Another title"), nullptr);
        HWND other = FindWindowW(kClass, kTitle);
        ASSERT_NE(other, nullptr);
        // The window belongs to the parent process. The call passes the request on, and the parent
        // counts it at its next pump.
        EXPECT_TRUE(SetForegroundWindow(other));
    } else {
        EXPECT_EQ(FindWindowW(kClass, kTitle), nullptr);
    }
}

}  // namespace
