// The device screen, the hand-over to the host view, overlays, screenshots,
// StretchBlt, and the SDL window with its input (start-up thread only).
#include <SDL2/SDL.h>
#include <png.h>

#include <array>
#include <atomic>
#include <cmath>
#include <condition_variable>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <deque>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <unordered_map>
#include <vector>

#include "log/DebugPrintf.h"
#include "wince/wince_window.h"
#include "wince/wince_text.h"
#include "wince/wince_internal.h"

using namespace wince_window_detail;

namespace {

// ---- the device screen (the window's bitmap) -----------------------------------------------

struct Screen {
    HBITMAP bitmap = nullptr;
    // Points into the memory of the bitmap itself, so GDI drawing through the handle and plain
    // copies through this pointer reach the same pixels. It stays null when CreateDIBSection
    // fails, and the hand-over functions then work without the screen.
    uint16_t* bits = nullptr;
};

std::mutex g_screenLock;

// Created once and kept: window DCs may hold it for the whole run.
Screen& screen() {
    // A function-local static, so the first caller builds the screen and threads arriving at the
    // same moment wait for it. A failed creation is kept as well and is not tried again.
    static Screen s = [] {
        Screen made;
        // BI_BITFIELDS makes GDI read three DWORD channel masks directly behind the header, so the
        // two must lie together in one struct.
        struct {
            BITMAPINFOHEADER header;
            DWORD masks[3];
        } info{};
        info.header.biSize = sizeof(BITMAPINFOHEADER);
        info.header.biWidth = kScreenWidth;
        // A negative height makes the rows run from the top down. With 960 bytes a row, already a
        // multiple of four, GDI adds no padding, so a whole frame can be copied as one block of
        // 480 x 640 x 2 = 614400 bytes.
        info.header.biHeight = -kScreenHeight;
        info.header.biPlanes = 1;
        info.header.biBitCount = 16;
        info.header.biCompression = BI_BITFIELDS;
        info.header.biSizeImage = kScreenPitch * kScreenHeight;
        info.masks[0] = 0xF800;
        info.masks[1] = 0x07E0;
        info.masks[2] = 0x001F;
        void* bits = nullptr;
        made.bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &bits,
                                       nullptr, 0);
        made.bits = static_cast<uint16_t*>(bits);
        return made;
    }();
    return s;
}

// ---- the handed-over frame and the overlays -------------------------------------------------
//
// The view shows the frame last handed over. A hand-over leaves that frame
// where it is: in the device screen, or with a flip in its owner's pixels;
// only when those are about to change outside a hand-over is the frame
// copied aside first, so a present copies nothing beyond its own blit onto
// the screen, and a flip nothing at all.

std::vector<uint16_t> g_frame(size_t(kScreenWidth) * kScreenHeight, 0);  // under g_screenLock
// Set when the screen is published and cleared once the frame is copied to g_frame or another
// frame takes its place. It is false whenever g_flipped is set, so at most one of the two names
// the frame's place; with neither, the frame is in g_frame.
bool g_frameInScreen = false;  // under g_screenLock: the handed-over frame is the screen itself
// Borrowed, not owned: the pixels belong to whoever called WinceFlipFrame and are read on each
// composition until another hand-over or WinceReleaseFrame drops the pointer.
const uint16_t* g_flipped = nullptr;  // under g_screenLock: the frame handed over in place, if any
// Has a meaning only while g_flipped is set. It keeps a second drawing call from copying the
// flipped frame over what the first one drew.
bool g_screenHoldsFlipped = false;    // under g_screenLock: the screen was given the flipped frame
// Counts hand-overs. It is raised under g_screenLock but atomic, so showView can see whether there
// is anything new without taking the lock.
std::atomic<uint64_t> g_presents{0};

// The handed-over frame; the caller holds g_screenLock.
const uint16_t* handedOverLocked() {
    // The pointer is good only as long as the caller keeps the lock: a release or a new hand-over
    // may end the life of these pixels as soon as it is free.
    if (g_flipped != nullptr) return g_flipped;
    return g_frameInScreen ? screen().bits : g_frame.data();
}

struct Overlay {
    std::u16string text;
    int x = 0;
    int y = 0;
    COLORREF colour = 0;
};
using Overlays = std::array<std::optional<Overlay>, WINCE_OVERLAY_COUNT>;
std::mutex g_overlayLock;
Overlays g_overlays;  // under g_overlayLock
// Raised with each overlay change, so showView redraws even when no new frame was handed over.
std::atomic<uint64_t> g_overlayChanges{0};

// The frame with the overlays drawn by the GDI calls into a bitmap of its
// own (under g_composeLock; never under g_screenLock, which GDI's hooks take).
std::mutex g_composeLock;

// Makes the bitmap and its DC on first use and keeps them for later calls. The caller holds
// g_composeLock, which guards both the two statics and the pixels. On failure it returns null,
// leaves dc alone and tries again at the next call.
uint16_t* overlayBits(HDC& dc) {
    static HDC s_dc = nullptr;
    static uint16_t* s_bits = nullptr;
    if (s_dc == nullptr) {
        struct {
            BITMAPINFOHEADER header;
            DWORD masks[3];
        } info{};
        info.header = BITMAPINFOHEADER{sizeof(BITMAPINFOHEADER), kScreenWidth, -kScreenHeight, 1, 16,
                                       BI_BITFIELDS, kScreenPitch * kScreenHeight, 0, 0, 0, 0};
        info.masks[0] = 0xF800;
        info.masks[1] = 0x07E0;
        info.masks[2] = 0x001F;
        void* b = nullptr;
        HBITMAP bitmap = CreateDIBSection(nullptr, reinterpret_cast<BITMAPINFO*>(&info), DIB_RGB_COLORS, &b, nullptr, 0);
        HDC made = CreateCompatibleDC(nullptr);
        if (bitmap == nullptr || made == nullptr) return nullptr;
        SelectObject(made, bitmap);
        // The statics are set only after both creations succeeded, so a non-null s_dc means that
        // s_bits is ready as well.
        s_dc = made;
        s_bits = static_cast<uint16_t*>(b);
    }
    dc = s_dc;
    return s_bits;
}

void drawOverlays(HDC dc, const Overlays& overlays) {
    SetBkMode(dc, TRANSPARENT);
    // The black fill hides the whole frame, so this overlay has to be drawn before the waiting
    // text, which would vanish under it. Its stored position and colour are not used: the text is
    // red and centred, starting at half height (row 320).
    if (overlays[WINCE_OVERLAY_ROTATE]) {
        RECT all{0, 0, kScreenWidth, kScreenHeight};
        FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
        SetTextColor(dc, RGB(255, 0, 0));
        RECT text{0, kScreenHeight / 2, kScreenWidth, kScreenHeight};
        DrawTextW(dc, overlays[WINCE_OVERLAY_ROTATE]->text.c_str(), -1, &text, DT_CENTER);
    }
    // Drawn at its own position and colour in device coordinates, before the view is turned, so it
    // turns together with the frame.
    if (const auto& wait = overlays[WINCE_OVERLAY_WAIT]) {
        SetTextColor(dc, wait->colour);
        ExtTextOutW(dc, wait->x, wait->y, 0, nullptr, wait->text.c_str(), UINT(wait->text.size()), nullptr);
    }
}

bool portraitView() { return WinceHostCurrentOptions().portrait; }

// The view (overlays on, turned back unless portrait) into out, rows
// outPitch words apart; out has room for the view's size.
void composeView(bool portrait, uint32_t* out, ptrdiff_t outPitch, int& width, int& height) {
    width = portrait ? kScreenWidth : kScreenHeight;
    height = portrait ? kScreenHeight : kScreenWidth;
    Overlays overlays;
    bool any = false;
    {
        // The overlays are copied out so that g_overlayLock is free again before any drawing
        // starts. The strings are copied only when at least one overlay is set.
        std::lock_guard<std::mutex> lock(g_overlayLock);
        for (const auto& o : g_overlays) any = any || o.has_value();
        if (any) overlays = g_overlays;
    }
    auto turn = [&](const uint16_t* frame) { turnFrame(frame, portrait, out, outPitch); };
    if (any) {
        std::lock_guard<std::mutex> compose(g_composeLock);
        HDC dc = nullptr;
        // If the overlay bitmap cannot be made, control falls through to the end and the frame is
        // shown without overlays.
        if (uint16_t* bits = overlayBits(dc)) {
            {
                // Held just for the copy. From here on the private bitmap is drawn on and turned,
                // so presents can go on meanwhile; g_composeLock keeps a second composition out of
                // that bitmap.
                std::lock_guard<std::mutex> lock(g_screenLock);
                std::memcpy(bits, handedOverLocked(), g_frame.size() * 2);
            }
            drawOverlays(dc, overlays);
            turn(bits);
            return;
        }
    }
    // Without overlays the frame is turned straight from where it lies, with no copy. The lock
    // must last for the whole turn, since a present could otherwise overwrite the pixels, or a
    // release hand them back, halfway through.
    std::lock_guard<std::mutex> lock(g_screenLock);
    turn(handedOverLocked());
}

void composeView(std::vector<uint32_t>& out, int& width, int& height) {
    // Read once, so that the orientation and the row length passed below agree even if the option
    // changes in between. The buffer size is the same either way, 307200 words.
    const bool portrait = portraitView();
    out.resize(size_t(kScreenWidth) * kScreenHeight);
    composeView(portrait, out.data(), portrait ? kScreenWidth : kScreenHeight, width, height);
}

// ---- the shell's message box ----------------------------------------------------------------------

// A question waiting for the start-up thread; it lives on the asking thread's stack.
struct BoxRequest {
    std::u16string text;
    std::u16string caption;
    UINT type = 0;
    // Once this is set the asking thread no longer gives up when the window goes away; it waits
    // for done, because the start-up thread still holds a pointer to the request.
    bool taken = false;  // the start-up thread shows it and will answer
    bool done = false;
    int answer = 0;
};

std::mutex g_boxLock;
std::condition_variable g_boxAnswered;
// Holds pointers to requests on other threads' stacks, so an entry must be taken out before its
// asking thread returns.
std::deque<BoxRequest*> g_boxes;  // under g_boxLock
std::thread::id g_pumpThread;     // under g_boxLock: the thread that runs WinceHostPump

std::string utf8Of(const std::u16string& text) { return WinceUtf8(text.data(), text.size()); }

// An SDL message box; the button pressed, or 0 when it could not be shown.
// The start-up thread waits in a blocking region unless it is in one already.
int showBox(const std::u16string& text, const std::u16string& caption, UINT type, bool enterBlocking) {
    static const SDL_MessageBoxButtonData yesNo[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDYES, "Yes"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDNO, "No"}};
    static const SDL_MessageBoxButtonData okCancel[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT, IDOK, "OK"},
        {SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDCANCEL, "Cancel"}};
    static const SDL_MessageBoxButtonData ok[] = {
        {SDL_MESSAGEBOX_BUTTON_RETURNKEY_DEFAULT | SDL_MESSAGEBOX_BUTTON_ESCAPEKEY_DEFAULT, IDOK, "OK"}};
    // The low four bits of type choose the set of buttons and the next four the icon. A set other
    // than Yes/No and OK/Cancel gets the single OK button, and an unlisted icon the information
    // one.
    const UINT buttons = type & 0xF;
    const UINT icon = type & 0xF0;
    SDL_MessageBoxData data{};
    data.flags = icon == MB_ICONERROR     ? SDL_MESSAGEBOX_ERROR
                 : icon == MB_ICONWARNING ? SDL_MESSAGEBOX_WARNING
                                          : SDL_MESSAGEBOX_INFORMATION;
    // SDL is given bare pointers, so these strings must live until the box is closed.
    const std::string title8 = utf8Of(caption);
    const std::string text8 = utf8Of(text);
    data.title = title8.c_str();
    data.message = text8.c_str();
    data.buttons = buttons == MB_YESNO ? yesNo : buttons == MB_OKCANCEL ? okCancel : ok;
    data.numbuttons = buttons == MB_YESNO || buttons == MB_OKCANCEL ? 2 : 1;
    int pressed = -1;
    if (enterBlocking) WinceBlockingEnter();
    const int rc = SDL_ShowMessageBox(&data, &pressed);
    if (enterBlocking) WinceBlockingLeave();
    if (rc != 0) {
        std::fprintf(stderr, "MessageBoxW: cannot show the message box: %s\n", SDL_GetError());
        return 0;
    }
    // In each table the escape button is the last one, so closing a Yes/No box answers IDNO, an
    // OK/Cancel box IDCANCEL and a plain one IDOK. A new table must keep that order.
    if (pressed < 0) return data.buttons[data.numbuttons - 1].buttonid;  // closed: the escape button
    return pressed;
}

// The start-up thread's turn: shows the questions that wait.
void serviceBoxes(bool canShow) {
    for (;;) {
        BoxRequest* request;
        {
            std::lock_guard<std::mutex> lock(g_boxLock);
            if (g_boxes.empty()) return;
            request = g_boxes.front();
            g_boxes.pop_front();
            // Set in the same locked step that removes the request from the queue, so the asking
            // thread sees it either still queued, and may withdraw it, or taken, and must wait.
            request->taken = true;
        }
        // Shown without g_boxLock, because the box stays up as long as the user likes and other
        // threads must be able to queue theirs meanwhile.
        const int answer = canShow ? showBox(request->text, request->caption, request->type, true) : 0;
        {
            std::lock_guard<std::mutex> lock(g_boxLock);
            request->answer = answer;
            // Last access to the request: once the lock is released the asking thread may return,
            // and the request on its stack is gone. The notification below therefore touches only
            // the global condition variable.
            request->done = true;
        }
        g_boxAnswered.notify_all();
    }
}

// Questions nobody will show now are answered 0 (the caller's fallback).
void answerWaitingBoxes() {
    {
        std::lock_guard<std::mutex> lock(g_boxLock);
        // The answer is still 0 from its initialiser. Requests already taken are no longer in the
        // queue and get their answer from serviceBoxes.
        for (BoxRequest* r : g_boxes) r->done = true;
        g_boxes.clear();
        // A default id equals that of no running thread, so until the next pump no asking thread
        // is mistaken for the pumping one.
        g_pumpThread = std::thread::id();
    }
    g_boxAnswered.notify_all();
}

// ---- SDL (start-up thread) ---------------------------------------------------------------------

struct Sdl {
    // Tells closeSdl that the video subsystem was started and has to be quit.
    bool started = false;
    // Keeps later pumps from trying to open the window again and again; closeSdl, as called at
    // shutdown, clears it.
    bool failed = false;
    SDL_Window* window = nullptr;
    SDL_Renderer* renderer = nullptr;
    SDL_Texture* texture = nullptr;
    int viewWidth = 0;
    int viewHeight = 0;
    // The counters as of the last drawing. The start value is one the counters do not reach, so a
    // new window is drawn at once, even before the first present.
    uint64_t shownPresents = ~uint64_t(0);
    uint64_t shownOverlays = ~uint64_t(0);
    // A left press was seen and its release not yet. Mouse movement is passed on only in between,
    // so no moves arrive without a press.
    bool penDown = false;
    // Used only when the texture cannot be locked; kept here so its memory is reused from frame to
    // frame.
    std::vector<uint32_t> view;
};

Sdl g_sdl;  // start-up thread only
// Set from outside and carried out by WinceHostPump, since SDL is used on the start-up thread
// alone. Only the latest wish counts: a minimise followed by a raise before the next pump just
// raises.
std::atomic<int> g_foregroundWish{-1};  // -1 none, 0 minimise, 1 raise

// Works from any half-opened state, as openSdl may fail after each step. The texture goes before
// its renderer, the renderer before its window, and the reset at the end also clears failed and
// the shown counters.
void closeSdl() {
    if (g_sdl.texture != nullptr) SDL_DestroyTexture(g_sdl.texture);
    if (g_sdl.renderer != nullptr) SDL_DestroyRenderer(g_sdl.renderer);
    if (g_sdl.window != nullptr) SDL_DestroyWindow(g_sdl.window);
    if (g_sdl.started) SDL_QuitSubSystem(SDL_INIT_VIDEO);
    g_sdl = Sdl{};
}

// Why the window could not be opened; empty while it could (start-up thread).
std::string g_viewError;

// SDL's drivers that show nothing: taken only when asked for by name.
bool showsNothing(const char* driver) {
    return driver != nullptr && (std::strcmp(driver, "offscreen") == 0 || std::strcmp(driver, "dummy") == 0);
}

// Takes the reason by value, so the text of SDL_GetError is already copied before closeSdl makes
// further SDL calls.
bool failSdl(std::string why) {
    DebugPrintf("CreateWindowW: cannot open the window: %s", why.c_str());
    g_viewError = std::move(why);
    closeSdl();
    // Must follow closeSdl, which resets the whole struct and would wipe the flag again.
    g_sdl.failed = true;
    return false;
}

bool openSdl() {
    if (g_sdl.window != nullptr) return true;
    if (g_sdl.failed) return false;
    WinceHostOptions options = WinceHostCurrentOptions();
    // SDL reads this hint when a texture is created, so it has to be set before the one below.
    // Nearest keeps enlarged pixels sharp.
    SDL_SetHint(SDL_HINT_RENDER_SCALE_QUALITY, "nearest");
    // A fullscreen window stays up when it loses the focus instead of being minimised by SDL.
    SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
    // The video drivers SDL tries on the way report to standard error.
    WinceQuietStderr quiet("SDL video");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) return failSdl(std::string("no display (") + SDL_GetError() + ")");
    // Set right after the successful start, so each failure below also quits the subsystem.
    g_sdl.started = true;
    const char* asked = SDL_getenv("SDL_VIDEODRIVER");
    // SDL may fall back on a driver without a visible window and still report success. That counts
    // as no display unless the environment names a driver.
    if ((asked == nullptr || asked[0] == 0) && showsNothing(SDL_GetCurrentVideoDriver()))
        return failSdl(std::string("no display (SDL found only its ") + SDL_GetCurrentVideoDriver() + " driver)");
    g_sdl.viewWidth = options.portrait ? kScreenWidth : kScreenHeight;
    g_sdl.viewHeight = options.portrait ? kScreenHeight : kScreenWidth;
    Uint32 flags = SDL_WINDOW_SHOWN | (options.fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0);
    g_sdl.window = SDL_CreateWindow("Tarnvale - Quillmoor", SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                    g_sdl.viewWidth * options.scale, g_sdl.viewHeight * options.scale, flags);
    // Each step runs only if the one before succeeded, so the one test of the texture further down
    // covers the window, the renderer and the texture, with SDL's error text for whichever failed.
    if (g_sdl.window != nullptr) g_sdl.renderer = SDL_CreateRenderer(g_sdl.window, -1, 0);
    if (g_sdl.renderer != nullptr) {
        // Mouse positions arrive in view pixels whatever the window's size.
        SDL_RenderSetLogicalSize(g_sdl.renderer, g_sdl.viewWidth, g_sdl.viewHeight);
        g_sdl.texture = SDL_CreateTexture(g_sdl.renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                          g_sdl.viewWidth, g_sdl.viewHeight);
    }
    if (g_sdl.texture == nullptr) return failSdl(SDL_GetError());
    g_viewError.clear();
    return true;
}

// Packs the position as Win32 mouse messages carry it, y in the high word and x in the low one:
// (479, 10) becomes 0x000A01DF. The casts to 16 bits keep a negative x from spilling into y.
LPARAM penParam(int x, int y) { return LPARAM((uint32_t(uint16_t(y)) << 16) | uint16_t(x)); }

void penEvent(UINT message, int viewX, int viewY) {
    int x, y;
    WinceHostViewToDevice(viewX, viewY, x, y);
    // wParam tells which buttons are down after the event, hence 0 for the release and MK_LBUTTON
    // for press and move.
    wince_window_host::postMessage(message, message == WM_LBUTTONUP ? 0 : MK_LBUTTON, penParam(x, y), 0);
}

void handleEvent(const SDL_Event& e) {
    switch (e.type) {
        case SDL_QUIT:
            WinceHostInjectClose();
            break;
        case SDL_WINDOWEVENT:
            if (e.window.event == SDL_WINDOWEVENT_CLOSE) WinceHostInjectClose();
            // A focus the window procedure already knows is not told again.
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_GAINED) WinceHostInjectFocus(true);
            if (e.window.event == SDL_WINDOWEVENT_FOCUS_LOST) WinceHostInjectFocus(false);
            // The window's contents must be drawn again although nothing changed; making the
            // remembered count invalid gets showView past its early return.
            if (e.window.event == SDL_WINDOWEVENT_EXPOSED) g_sdl.shownOverlays = ~uint64_t(0);
            break;
        case SDL_KEYDOWN:
        case SDL_KEYUP: {
            int vk = WinceHostMapSdlKey(e.key.keysym.sym);
            // Keys without a mapping give 0 and are dropped. SDL's key repeats are passed on as
            // further key-down events.
            if (vk != 0) WinceHostInjectKey(vk, e.type == SDL_KEYDOWN);
            break;
        }
        case SDL_MOUSEBUTTONDOWN:
            if (e.button.button == SDL_BUTTON_LEFT) {
                g_sdl.penDown = true;
                penEvent(WM_LBUTTONDOWN, e.button.x, e.button.y);
            }
            break;
        case SDL_MOUSEMOTION:
            if (g_sdl.penDown) penEvent(WM_MOUSEMOVE, e.motion.x, e.motion.y);
            break;
        case SDL_MOUSEBUTTONUP:
            // A release whose press was not seen here is ignored, so the presses and releases
            // passed on stay in pairs.
            if (e.button.button == SDL_BUTTON_LEFT && g_sdl.penDown) {
                g_sdl.penDown = false;
                penEvent(WM_LBUTTONUP, e.button.x, e.button.y);
            }
            break;
        default:
            break;
    }
}

void showView() {
    // Both counters are read before the frame is composed. A hand-over that comes in later raises
    // them past the remembered values, so the next call draws it; reading them afterwards could
    // miss that frame.
    uint64_t presents = g_presents.load();
    uint64_t overlays = g_overlayChanges.load();
    if (presents == g_sdl.shownPresents && overlays == g_sdl.shownOverlays) return;
    g_sdl.shownPresents = presents;
    g_sdl.shownOverlays = overlays;
    int width, height;
    void* pixels = nullptr;
    int pitch = 0;
    if (SDL_LockTexture(g_sdl.texture, nullptr, &pixels, &pitch) == 0) {
        // SDL gives the pitch in bytes, composeView wants 32-bit words. The rows of a locked
        // texture may be longer than the view, so the pitch must come from SDL and not from the
        // width.
        composeView(WinceHostCurrentOptions().portrait, static_cast<uint32_t*>(pixels), pitch / 4, width, height);
        SDL_UnlockTexture(g_sdl.texture);
    } else {
        composeView(g_sdl.view, width, height);
        SDL_UpdateTexture(g_sdl.texture, nullptr, g_sdl.view.data(), width * 4);
    }
    SDL_RenderClear(g_sdl.renderer);
    SDL_RenderCopy(g_sdl.renderer, g_sdl.texture, nullptr, nullptr);
    SDL_RenderPresent(g_sdl.renderer);
}

// ---- window DC hooks ---------------------------------------------------------------------------

HBITMAP windowBitmap(HWND window) {
    // Called under the GDI lock: the screen was made at window creation.
    return window == WinceMainWindow() ? screen().bitmap : nullptr;
}

// The end of drawing through a window DC counts as a hand-over: what was drawn becomes visible
// here in one step.
void windowDcReleased(HWND window, HDC hdc) {
    std::lock_guard<std::mutex> lock(g_screenLock);
    publishScreenLocked();
}

// The counterpart of windowDcReleased, before the drawing: the shown frame is secured first, so
// the view does not show a half-drawn screen.
void windowWillDraw(HWND window) {
    std::lock_guard<std::mutex> lock(g_screenLock);
    keepHandedOverFrameLocked();
}

// ---- stretch modes ----------------------------------------------------------------------------

std::mutex g_modeLock;
// A DC without an entry has the default mode, COLORONCOLOR.
std::unordered_map<HDC, int> g_modes;  // DCs whose mode was set

struct Rgb {
    int r, g, b;
};

// Reads one pixel of a 16-bit or 32-bit bitmap and widens its channels to 0..255. The caller keeps
// x and y inside the bitmap, and each mask must be a non-empty run of adjacent bits.
Rgb readPixel(const WinceDcPixels& p, int x, int y) {
    // Rows of a bottom-up bitmap lie in reverse: with height 640, row 0 is the 639th after the
    // first in memory.
    const uint8_t* row = p.bits + size_t(p.bottomUp ? p.height - 1 - y : y) * size_t(p.stride);
    uint32_t v;
    if (p.bitCount == 16) {
        uint16_t s;
        std::memcpy(&s, row + size_t(x) * 2, 2);
        v = s;
    } else {
        std::memcpy(&v, row + size_t(x) * 4, 4);
    }
    int c[3];
    for (int i = 0; i < 3; ++i) {
        uint32_t m = p.masks[i];
        int shift = __builtin_ctz(m);
        int bits = __builtin_popcount(m);
        uint32_t value = (v & m) >> shift;
        uint32_t max = (1u << bits) - 1;
        // Full scale maps to full scale: with a 5-bit mask 31 gives 255 and 16 gives 16 x 255 / 31
        // = 131.
        c[i] = int(value * 255 / max);
    }
    return Rgb{c[0], c[1], c[2]};
}

void writePixel(const WinceDcPixels& p, int x, int y, Rgb c) {
    uint8_t* row = p.bits + size_t(p.bottomUp ? p.height - 1 - y : y) * size_t(p.stride);
    const int channels[3] = {c.r, c.g, c.b};
    uint32_t v = 0;
    for (int i = 0; i < 3; ++i) {
        uint32_t m = p.masks[i];
        int shift = __builtin_ctz(m);
        int bits = __builtin_popcount(m);
        // Keeps the top bits of the channel. This undoes readPixel exactly for 5-bit and 6-bit
        // channels, for example 16 to 131 and 131 >> 3 back to 16, so copying through Rgb does not
        // darken a picture.
        uint32_t value = bits >= 8 ? uint32_t(channels[i]) << (bits - 8) : uint32_t(channels[i]) >> (8 - bits);
        v |= (value << shift) & m;
    }
    if (p.bitCount == 16) {
        uint16_t s = uint16_t(v);
        std::memcpy(row + size_t(x) * 2, &s, 2);
    } else {
        std::memcpy(row + size_t(x) * 4, &v, 4);
    }
}

// Stride and row direction are left out on purpose: the whole-row copy works out the row address
// for each side itself.
bool sameFormat(const WinceDcPixels& a, const WinceDcPixels& b) {
    return a.bitCount == b.bitCount && a.masks[0] == b.masks[0] && a.masks[1] == b.masks[1] &&
           a.masks[2] == b.masks[2];
}

void stretch(const WinceDcPixels& d, int xd, int yd, int wd, int hd, const WinceDcPixels& s, int xs, int ys,
             int ws, int hs, int mode) {
    // The destination is clipped, while the source position is still computed from the unclipped
    // xd and yd. With xd = -10 the first pixel written is x = 0, and it takes the source for
    // offset 10.
    int x0 = std::max(xd, 0), x1 = std::min(xd + wd, d.width);
    int y0 = std::max(yd, 0), y1 = std::min(yd + hd, d.height);
    // An empty destination also leaves here, so the divisions by wd and hd below do not meet a
    // zero.
    if (x0 >= x1 || y0 >= y1) return;
    // A 1:1 copy between equal formats: whole rows.
    if (wd == ws && hd == hs && sameFormat(d, s) && xs + (x0 - xd) >= 0 && xs + (x1 - xd) <= s.width &&
        ys + (y0 - yd) >= 0 && ys + (y1 - yd) <= s.height) {
        int bytes = d.bitCount / 8;
        for (int y = y0; y < y1; ++y) {
            int sy = ys + (y - yd);
            const uint8_t* from = s.bits + size_t(s.bottomUp ? s.height - 1 - sy : sy) * size_t(s.stride) +
                                  size_t(xs + (x0 - xd)) * bytes;
            uint8_t* to = d.bits + size_t(d.bottomUp ? d.height - 1 - y : y) * size_t(d.stride) + size_t(x0) * bytes;
            std::memmove(to, from, size_t(x1 - x0) * bytes);
        }
        return;
    }
    // Source positions outside the bitmap take its nearest edge pixel. The limits are those of the
    // whole bitmap, not of the source rectangle.
    auto clampX = [&](int v) { return std::min(std::max(v, 0), s.width - 1); };
    auto clampY = [&](int v) { return std::min(std::max(v, 0), s.height - 1); };
    for (int y = y0; y < y1; ++y) {
        for (int x = x0; x < x1; ++x) {
            if (mode == BILINEAR) {
                // Pixel centres are mapped onto each other, hence the two halves. Widening 2
                // pixels to 4 from xs = 0, x = 1 gives 1.5 x 2 / 4 - 0.5 = 0.25: three quarters of
                // source pixel 0 and one quarter of pixel 1.
                float fx = xs + (x - xd + 0.5f) * float(ws) / float(wd) - 0.5f;
                float fy = ys + (y - yd + 0.5f) * float(hs) / float(hd) - 0.5f;
                // floor rather than a plain cast, which rounds towards zero: in the same example x
                // = 0 gives -0.25, which must become index -1 with weight 0.75. Both neighbours
                // are then clamped to pixel 0.
                int ix = int(std::floor(fx)), iy = int(std::floor(fy));
                float ax = fx - float(ix), ay = fy - float(iy);
                Rgb p00 = readPixel(s, clampX(ix), clampY(iy)), p10 = readPixel(s, clampX(ix + 1), clampY(iy));
                Rgb p01 = readPixel(s, clampX(ix), clampY(iy + 1)), p11 = readPixel(s, clampX(ix + 1), clampY(iy + 1));
                auto mix = [&](int a, int b, int c, int e) {
                    float top = float(a) + (float(b) - float(a)) * ax;
                    float bottom = float(c) + (float(e) - float(c)) * ax;
                    return int(top + (bottom - top) * ay + 0.5f);
                };
                writePixel(d, x, y, Rgb{mix(p00.r, p10.r, p01.r, p11.r), mix(p00.g, p10.g, p01.g, p11.g),
                                        mix(p00.b, p10.b, p01.b, p11.b)});
            } else {
                // Rounded down, so shrinking drops pixels and enlarging repeats them: from 240 to
                // 480 wide, offsets 2 and 3 both read source pixel 1. The product is taken in 64
                // bits so it cannot overflow.
                int sx = xs + int((int64_t(x - xd) * ws) / wd);
                int sy = ys + int((int64_t(y - yd) * hs) / hd);
                writePixel(d, x, y, readPixel(s, clampX(sx), clampY(sy)));
            }
        }
    }
}

}  // namespace

// ---- shared with the other files ---------------------------------------------------------------

namespace wince_window_detail {

uint16_t* deviceScreen() { return screen().bits; }
std::mutex& screenLock() { return g_screenLock; }
// Makes the screen the shown frame without copying it, and drops a flipped frame. With no screen
// bitmap nothing changes, and the last frame stays in view.
void publishScreenLocked() {
    if (screen().bits == nullptr) return;
    g_frameInScreen = true;
    g_flipped = nullptr;
    g_presents++;
}
void keepHandedOverFrameLocked() {
    if (g_flipped != nullptr) {
        // What is drawn onto the screen goes over the frame shown; the
        // view keeps the flipped frame until the screen is handed over.
        if (!g_screenHoldsFlipped && screen().bits != nullptr)
            std::memcpy(screen().bits, g_flipped, g_frame.size() * 2);
        g_screenHoldsFlipped = true;
        return;
    }
    if (!g_frameInScreen) return;
    // Clearing the flag below makes g_frame the shown frame, so further drawing before the next
    // hand-over costs no second copy.
    std::memcpy(g_frame.data(), screen().bits, g_frame.size() * 2);
    g_frameInScreen = false;
}

}  // namespace wince_window_detail

namespace wince_window_host {

void viewWindowCreated() {
    // Makes the screen before the hooks are set, so that windowBitmap has nothing to create when
    // GDI calls it.
    screen();
    WinceGdiSetWindowHooks(windowBitmap, windowDcReleased, windowWillDraw);
    // Drops a wish left over from an earlier window.
    g_foregroundWish = -1;
}

void viewForegroundWanted(bool foreground) { g_foregroundWish = foreground ? 1 : 0; }

// Without a host window there is nothing to open, so headless counts as success. Otherwise this
// calls into SDL and belongs on the start-up thread.
bool viewOpen() { return WinceHostCurrentOptions().headless || openSdl(); }

void viewShutdown() {
    closeSdl();
    g_viewError.clear();
    // Releases threads still waiting in WinceHostMessageBox; they return 0.
    answerWaitingBoxes();
    WinceGdiSetWindowHooks(nullptr, nullptr, nullptr);
    {
        std::lock_guard<std::mutex> lock(g_screenLock);
        std::fill(g_frame.begin(), g_frame.end(), 0);
        g_frameInScreen = false;
        // The owner's pixels are not read after this, so they may go away without a
        // WinceReleaseFrame.
        g_flipped = nullptr;
        // The count may start over because closeSdl has already reset the remembered one, so the
        // next window still draws its first frame.
        g_presents = 0;
    }
    std::lock_guard<std::mutex> lock(g_overlayLock);
    for (auto& o : g_overlays) o.reset();
    g_overlayChanges++;
}

}  // namespace wince_window_host


// ---- GDI onto the window -------------------------------------------------------------------------

int SetStretchBltMode(HDC hdc, int mode) {
    WinceDcPixels pixels;
    // Fetching the pixels serves here as the test for a usable DC. 0 reports failure, as neither
    // accepted mode nor a DC that cannot be read gives a previous mode.
    if ((mode != COLORONCOLOR && mode != BILINEAR) || !WinceGdiDcPixels(hdc, &pixels)) return 0;
    std::lock_guard<std::mutex> lock(g_modeLock);
    auto it = g_modes.find(hdc);
    int previous = it != g_modes.end() ? it->second : COLORONCOLOR;
    g_modes[hdc] = mode;
    return previous;
}

int GetStretchBltMode(HDC hdc) {
    WinceDcPixels pixels;
    if (!WinceGdiDcPixels(hdc, &pixels)) return 0;
    std::lock_guard<std::mutex> lock(g_modeLock);
    auto it = g_modes.find(hdc);
    return it != g_modes.end() ? it->second : COLORONCOLOR;
}

BOOL StretchBlt(HDC dest, int xDest, int yDest, int wDest, int hDest, HDC src, int xSrc, int ySrc, int wSrc,
                int hSrc, DWORD rop) {
    WinceDcPixels d, s;
    // A destination of zero size is accepted and draws nothing, while an empty source is refused.
    // Mirroring through negative sizes is not supported, nor is any raster operation but SRCCOPY.
    if (rop != SRCCOPY || wDest < 0 || hDest < 0 || wSrc <= 0 || hSrc <= 0 || !WinceGdiDcPixels(dest, &d) ||
        !WinceGdiDcPixels(src, &s))
        return FALSE;
    if ((d.bitCount != 16 && d.bitCount != 32) || (s.bitCount != 16 && s.bitCount != 32)) return FALSE;
    // This and the other GDI queries come before g_screenLock is taken, since the window hooks
    // take that lock themselves and it is not recursive.
    int mode = GetStretchBltMode(dest);
    bool onWindow = WinceGdiDcWindow(dest) != nullptr;
    if (onWindow) {
        // Held over both the drawing and the hand-over, so a view composed meanwhile shows the
        // screen before or after the stretch but not in the middle.
        std::lock_guard<std::mutex> lock(g_screenLock);
        stretch(d, xDest, yDest, wDest, hDest, s, xSrc, ySrc, wSrc, hSrc, mode);
        publishScreenLocked();
    } else {
        stretch(d, xDest, yDest, wDest, hDest, s, xSrc, ySrc, wSrc, hSrc, mode);
    }
    return TRUE;
}

// ---- host controls ---------------------------------------------------------------------------------

BOOL WincePresentFrame(const uint16_t* rgb565, int w, int h, int pitch) {
    // The pitch is in bytes and may exceed 960 for padded rows; a smaller or negative one is
    // refused.
    if (rgb565 == nullptr || w != kScreenWidth || h != kScreenHeight || pitch < kScreenPitch) return FALSE;
    std::lock_guard<std::mutex> lock(g_screenLock);
    uint16_t* bits = screen().bits;
    // Without a screen bitmap the frame goes straight into g_frame. Raising the count before the
    // copy does no harm, because a reader must get g_screenLock, held here, before it sees the
    // pixels.
    if (bits == nullptr) {
        bits = g_frame.data();
        g_frameInScreen = false;
        g_flipped = nullptr;
        g_presents++;
    }
    // The whole screen is replaced, so the earlier frame need not be kept aside first, and the
    // lock hides the copy while it runs.
    for (int y = 0; y < h; ++y)
        std::memcpy(bits + size_t(y) * kScreenWidth,
                    reinterpret_cast<const uint8_t*>(rgb565) + size_t(y) * size_t(pitch), kScreenPitch);
    if (bits == screen().bits) publishScreenLocked();
    return TRUE;
}

// Shows the caller's pixels in place. They must be a full 480 x 640 frame without row padding and
// stay valid until another hand-over or WinceReleaseFrame.
BOOL WinceFlipFrame(const uint16_t* rgb565) {
    if (rgb565 == nullptr) return FALSE;
    std::lock_guard<std::mutex> lock(g_screenLock);
    g_flipped = rgb565;
    // The screen does not have this frame yet; keepHandedOverFrameLocked copies it there if
    // something is drawn onto the window.
    g_screenHoldsFlipped = false;
    g_frameInScreen = false;
    g_presents++;
    return TRUE;
}

// To be called before the owner frees or reuses a flipped frame. Compositions read it under the
// same lock, so once this returns nobody is still reading it. A frame that is no longer shown is
// ignored.
void WinceReleaseFrame(const uint16_t* rgb565) {
    std::lock_guard<std::mutex> lock(g_screenLock);
    if (rgb565 == nullptr || g_flipped != rgb565) return;
    // The view goes on showing the same picture, now from g_frame, so the present count stays as
    // it is.
    std::memcpy(g_frame.data(), g_flipped, g_frame.size() * 2);
    g_flipped = nullptr;
}

uint64_t WinceHostPresentCount() { return g_presents.load(); }

std::string WinceHostViewError() { return g_viewError; }

BOOL WinceHostPump() {
    if (wince_window_host::takeRaiseRequest()) {
        if (GetForegroundWindow() != WinceMainWindow()) {
            WinceHostInjectFocus(true);
        } else {
            // The window is in the foreground already, so there is no change of focus to report;
            // just the host window is raised, further down in this call.
            g_foregroundWish = 1;
        }
    }
    if (WinceHostCurrentOptions().headless || !wince_window_host::windowExists()) return TRUE;
    {
        std::lock_guard<std::mutex> lock(g_boxLock);
        // Noted on each pump, so that WinceHostMessageBox can tell when the pumping thread itself
        // is asking.
        g_pumpThread = std::this_thread::get_id();
    }
    if (!openSdl()) {
        serviceBoxes(false);
        return FALSE;
    }
    serviceBoxes(true);
    // Taken and cleared in one atomic step, so a wish set at the same moment by another thread is
    // either carried out now or kept for the next pump.
    int wish = g_foregroundWish.exchange(-1);
    if (wish == 0) SDL_MinimizeWindow(g_sdl.window);
    if (wish == 1) {
        // A minimised window has to be restored before raising it can bring it to the front.
        SDL_RestoreWindow(g_sdl.window);
        SDL_RaiseWindow(g_sdl.window);
    }
    SDL_Event e;
    while (SDL_PollEvent(&e)) handleEvent(e);
    showView();
    return TRUE;
}

void WinceHostSetOverlay(WinceOverlayId id, LPCWSTR text) {
    WinceHostSetTextOverlay(id, text, 0, 0, RGB(255, 255, 255));
}

void WinceHostSetTextOverlay(WinceOverlayId id, LPCWSTR text, int x, int y, COLORREF colour) {
    if (id < 0 || id >= WINCE_OVERLAY_COUNT) return;
    std::lock_guard<std::mutex> lock(g_overlayLock);
    // A null text removes the overlay, an empty one keeps it set. The text is copied, so the
    // caller's buffer need not outlive the call.
    if (text != nullptr)
        g_overlays[id] = Overlay{std::u16string(text), x, y, colour};
    else
        g_overlays[id].reset();
    g_overlayChanges++;
}

bool WinceHostOverlayShown(WinceOverlayId id) {
    if (id < 0 || id >= WINCE_OVERLAY_COUNT) return false;
    std::lock_guard<std::mutex> lock(g_overlayLock);
    return g_overlays[id].has_value();
}

// Returns the button pressed, or 0 when no box could be shown. Other threads queue a request and
// sleep until WinceHostPump has shown it; the pumping thread shows its own.
int WinceHostMessageBox(HWND, LPCWSTR text, LPCWSTR caption, UINT type) {
    if (WinceHostCurrentOptions().headless) return 0;
    BoxRequest request;
    request.text = text != nullptr ? text : u"";
    request.caption = caption != nullptr ? caption : u"";
    request.type = type;
    std::unique_lock<std::mutex> lock(g_boxLock);
    if (g_pumpThread == std::this_thread::get_id()) {
        // The start-up thread itself asks: nobody else could show it.
        lock.unlock();
        return showBox(request.text, request.caption, request.type, false);
    }
    g_boxes.push_back(&request);
    while (!request.done) {
        // The timeout is there because the pump may simply stop; ten times a second the loop
        // checks whether there is still a window to show the question.
        g_boxAnswered.wait_for(lock, std::chrono::milliseconds(100));
        if (request.done || request.taken) continue;
        lock.unlock();
        const bool pumping = wince_window_host::windowExists();
        lock.lock();
        // Tested again because g_boxLock was free during the call above, and the start-up thread
        // may have taken the request in that time.
        if (!pumping && !request.taken && !request.done) {
            // The request lies on this stack, so its pointer has to leave the queue before the
            // return.
            std::erase(g_boxes, &request);
            return 0;
        }
    }
    return request.answer;
}

void WinceHostViewPixels(std::vector<uint32_t>& pixels, int& width, int& height) {
    composeView(pixels, width, height);
}

// Copies the frame last handed over as the device has it: not turned, and without overlays.
// Drawing that has not been handed over yet is not in it.
void WinceHostDeviceFrame(std::vector<uint16_t>& pixels) {
    std::lock_guard<std::mutex> lock(g_screenLock);
    const uint16_t* frame = handedOverLocked();
    pixels.assign(frame, frame + g_frame.size());
}

BOOL WinceHostScreenshot(const char* path) {
    if (path == nullptr) return FALSE;
    std::vector<uint32_t> view;
    int width, height;
    composeView(view, width, height);
    FILE* file = std::fopen(path, "wb");
    if (file == nullptr) {
        std::fprintf(stderr, "WinceHostScreenshot: cannot open %s\n", path);
        return FALSE;
    }
    png_structp png = png_create_write_struct(PNG_LIBPNG_VER_STRING, nullptr, nullptr, nullptr);
    png_infop info = png != nullptr ? png_create_info_struct(png) : nullptr;
    // Made before setjmp, so a jump back out of libpng does not skip its destructor.
    std::vector<uint8_t> row(size_t(width) * 3);
    // Volatile because it changes after setjmp: without that its value would be undefined after a
    // jump back.
    volatile bool ok = false;
    // libpng reports errors by jumping back to this point with a non-zero value; the block is then
    // skipped and ok stays false.
    if (info != nullptr && setjmp(png_jmpbuf(png)) == 0) {
        png_init_io(png, file);
        png_set_IHDR(png, info, png_uint_32(width), png_uint_32(height), 8, PNG_COLOR_TYPE_RGB, PNG_INTERLACE_NONE,
                     PNG_COMPRESSION_TYPE_DEFAULT, PNG_FILTER_TYPE_DEFAULT);
        png_write_info(png, info);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                uint32_t p = view[size_t(y) * size_t(width) + size_t(x)];
                row[size_t(x) * 3] = uint8_t(p >> 16);
                row[size_t(x) * 3 + 1] = uint8_t(p >> 8);
                row[size_t(x) * 3 + 2] = uint8_t(p);
            }
            png_write_row(png, row.data());
        }
        png_write_end(png, nullptr);
        ok = true;
    }
    png_destroy_write_struct(&png, info != nullptr ? &info : nullptr);
    // The file is closed in any case, and the result counts, because buffered data may fail to
    // reach the disk only at this point.
    bool written = std::fclose(file) == 0 && ok;
    if (!written) std::fprintf(stderr, "WinceHostScreenshot: cannot write %s\n", path);
    return written ? TRUE : FALSE;
}

int WinceHostMapSdlKey(int key) {
    // SDL names letter keys by their small letters, Windows by the capitals: SDLK_d becomes 'D'.
    if (key >= SDLK_a && key <= SDLK_z) return 'A' + (key - SDLK_a);
    if (key >= SDLK_0 && key <= SDLK_9) return '0' + (key - SDLK_0);
    if (key >= SDLK_F1 && key <= SDLK_F12) return VK_F1 + (key - SDLK_F1);
    // SDL numbers the keypad from 1 to 9 with 0 after the 9, so 0 is mapped separately below.
    if (key >= SDLK_KP_1 && key <= SDLK_KP_9) return VK_NUMPAD1 + (key - SDLK_KP_1);
    switch (key) {
        case SDLK_KP_0: return VK_NUMPAD0;
        case SDLK_KP_MULTIPLY: return VK_MULTIPLY;
        case SDLK_KP_PLUS: return VK_ADD;
        case SDLK_KP_MINUS: return VK_SUBTRACT;
        case SDLK_KP_PERIOD: return VK_DECIMAL;
        case SDLK_KP_DIVIDE: return VK_DIVIDE;
        // The host's arrows and Enter are the numeric pad's directions and fire.
        case SDLK_UP: return VK_NUMPAD8;
        case SDLK_DOWN: return VK_NUMPAD2;
        case SDLK_LEFT: return VK_NUMPAD4;
        case SDLK_RIGHT: return VK_NUMPAD6;
        case SDLK_RETURN:
        case SDLK_KP_ENTER: return VK_NUMPAD5;
        case SDLK_ESCAPE: return VK_ESCAPE;
        case SDLK_HOME: return VK_HOME;
        case SDLK_BACKSPACE: return VK_BACK;
        case SDLK_LGUI: return VK_LWIN;
        case SDLK_RGUI: return VK_RWIN;
        default: return 0;
    }
}

// The inverse of the turn made for the view, used for pen positions: unless portrait, view pixel
// (100, 30) is device pixel (449, 100).
void WinceHostViewToDevice(int viewX, int viewY, int& x, int& y) {
    if (portraitView()) {
        x = viewX;
        y = viewY;
    } else {
        x = kScreenWidth - 1 - viewY;
        y = viewX;
    }
    // Positions from beside the picture or from a drag out of the window land on the nearest edge:
    // a viewY of -5 gives 484, which becomes 479.
    x = std::min(std::max(x, 0), kScreenWidth - 1);
    y = std::min(std::max(y, 0), kScreenHeight - 1);
}
