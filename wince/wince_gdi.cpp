// Device contexts, DIB sections, stock objects, fills and system-font text.
#include "wince/wince_gdi.h"

#include <SDL2/SDL_ttf.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <unordered_set>
#include <vector>

#include "wince/wince_internal.h"

namespace {

// Emulates a small set of GDI calls in plain memory: a handle is the address of a heap or stock
// object, and drawing writes pixel values straight into the bitmap selected into a device context.
// Public functions take g_lock, turn handles into objects by way of g_live, then hand over to the
// helpers in the unnamed namespace, which expect the lock to be held. The lock is not recursive,
// so code running under it must not call a public GDI function. Fills and text are clipped to the
// bitmap before a pixel is stored, and text is shaped by SDL2_ttf. Selection counts link contexts
// to their objects and decide whether an object may be deleted.
constexpr const char* kSystemFontFile = "/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf";
constexpr int kSystemFontPoints = 16;  // 19 pixels high

enum class Kind { Bitmap, Brush, Font, Dc };

// The common head of each handle's object. It has no virtual functions and is the sole base of its
// derived types, so an object's address is the same as a void handle, as a GdiObject or as its
// real type; g_live and the casts rely on that. Without a virtual destructor, deletion has to go
// through the real type.
struct GdiObject {
    explicit GdiObject(Kind k) : kind(k) {}
    Kind kind;
    // Stock objects live inside the Stock singleton and must not be passed to delete; DeleteObject
    // checks this flag.
    bool stock = false;
    int selections = 0;  // device contexts it is selected into
};

// A pixel buffer with its layout. The defaults describe 32-bit 0x00RRGGBB, so such a bitmap needs
// no mask setup.
struct Bitmap : GdiObject {
    Bitmap() : GdiObject(Kind::Bitmap) {}
    int width = 0;
    int height = 0;
    int bitCount = 32;
    int stride = 0;
    bool bottomUp = false;
    uint32_t masks[3] = {0x00FF0000u, 0x0000FF00u, 0x000000FFu};
    // Sized once when the bitmap is made and not resized later, because CreateDIBSection and
    // WinceGdiDcPixels give out pointers into it.
    std::vector<uint8_t> storage;

    // Maps a row counted from the top of the picture to its place in memory. In a bottom-up bitmap
    // of height 3, row 0 is the third stored row (3 - 1 - 0 = 2). There is no range check: y must
    // lie in 0 to height - 1.
    uint8_t* row(int y) { return storage.data() + size_t(bottomUp ? height - 1 - y : y) * size_t(stride); }

    // The pixel value of a GDI colour: each channel's top bits into its mask.
    uint32_t pack(COLORREF c) const {
        const uint32_t channels[3] = {GetRValue(c), GetGValue(c), GetBValue(c)};
        uint32_t v = 0;
        for (int i = 0; i < 3; ++i) {
            // With 5-6-5 masks, RGB(255, 128, 0) gives red 255 >> 3 = 31 shifted by 11 (0xF800),
            // green 128 >> 2 = 32 shifted by 5 (0x0400) and blue 0, together 0xFC00.
            uint32_t m = masks[i];
            // The bit-scan builtin below is undefined for zero, so an empty mask has to be skipped
            // first.
            if (m == 0) continue;
            int shift = __builtin_ctz(m);
            int bits = __builtin_popcount(m);
            // Masks wider than 8 bits get the channel moved up with zeros below it; narrower ones
            // lose the channel's low bits.
            uint32_t value = bits >= 8 ? channels[i] << (bits - 8) : channels[i] >> (8 - bits);
            v |= (value << shift) & m;
        }
        return v;
    }

    // Stores a value already made by pack. The coordinates are not checked, so callers clip to
    // bitmapBox first. Any depth other than 16 is written as four bytes.
    void put(int x, int y, uint32_t value) {
        uint8_t* p = row(y);
        if (bitCount == 16) {
            uint16_t v = uint16_t(value);
            std::memcpy(p + size_t(x) * 2, &v, 2);
        } else {
            std::memcpy(p + size_t(x) * 4, &value, 4);
        }
    }
};

struct Brush : GdiObject {
    Brush() : GdiObject(Kind::Brush) {}
    COLORREF colour = 0;
    // A hollow brush makes FillRect succeed without touching a pixel; its colour is then not used.
    bool hollow = false;
};

struct Font : GdiObject {
    Font() : GdiObject(Kind::Font) {}
    TTF_Font* ttf = nullptr;
};

// The drawing state of one context. The three object pointers are borrowed: the context counts
// itself in their selections but does not own them, and font stays null when the system font could
// not be loaded.
struct Dc : GdiObject {
    Dc() : GdiObject(Kind::Dc) {}
    Bitmap* bitmap = nullptr;
    Brush* brush = nullptr;
    Font* font = nullptr;
    COLORREF textColour = RGB(0, 0, 0);
    COLORREF bkColour = RGB(255, 255, 255);
    int bkMode = OPAQUE;
    // True for contexts from GetDC, which end through ReleaseDC; false for those from
    // CreateCompatibleDC, which end through DeleteDC.
    bool screen = false;
    HWND window = nullptr;  // a window DC
};

// Every live handle; guarded by g_lock like all GDI state (SDL2_ttf is not
// thread-safe either).
std::mutex g_lock;
std::unordered_set<const void*> g_live;

// The shared objects that no caller creates or deletes. The constructor writes to g_live, so the
// first call of stock() must already be under g_lock. The brushes sit at the index of their stock
// constant, which lets GetStockObject index the array directly.
struct Stock {
    Brush brushes[6];
    Bitmap defaultBitmap;
    Font systemFont;
    bool fontTried = false;

    Stock() {
        const COLORREF colours[5] = {RGB(255, 255, 255), RGB(192, 192, 192), RGB(128, 128, 128),
                                     RGB(64, 64, 64), RGB(0, 0, 0)};
        for (int i = 0; i < 6; ++i) {
            brushes[i].stock = true;
            brushes[i].colour = i < 5 ? colours[i] : 0;
            // Index 5 has no entry in the colour table; it is the hollow brush.
            brushes[i].hollow = i == NULL_BRUSH;
            g_live.insert(&brushes[i]);
        }
        defaultBitmap.stock = true;
        defaultBitmap.width = defaultBitmap.height = 1;
        defaultBitmap.stride = 4;
        defaultBitmap.storage.assign(4, 0);
        g_live.insert(&defaultBitmap);
        // The font is not put into g_live here: it becomes a valid handle only once systemFont()
        // has opened it.
        systemFont.stock = true;
    }
};

// Under g_lock.
Stock& stock() {
    static Stock* s = new Stock();  // never destroyed: handles outlive static destructors
    return *s;
}

// The system font, loaded at first use; null when it cannot be loaded.
Font* systemFont() {
    Stock& s = stock();
    if (!s.fontTried) {
        // Set before the attempt, so a failure is reported once and not retried; later calls fall
        // through to the null check at the end.
        s.fontTried = true;
        if (TTF_WasInit() == 0 && TTF_Init() != 0) {
            std::fprintf(stderr, "GetStockObject(SYSTEM_FONT): TTF_Init failed: %s\n", TTF_GetError());
            return nullptr;
        }
        s.systemFont.ttf = TTF_OpenFont(kSystemFontFile, kSystemFontPoints);
        if (s.systemFont.ttf == nullptr) {
            std::fprintf(stderr, "GetStockObject(SYSTEM_FONT): cannot open %s: %s\n", kSystemFontFile,
                         TTF_GetError());
            return nullptr;
        }
        TTF_SetFontHinting(s.systemFont.ttf, TTF_HINTING_MONO);
        g_live.insert(&s.systemFont);
    }
    return s.systemFont.ttf != nullptr ? &s.systemFont : nullptr;
}

template <class T>
T* lookup(const void* handle, Kind kind) {
    // Membership is tested before the object is read, since a stale or foreign handle may not
    // point to readable memory. Only then is the kind compared, so a brush passed as a context
    // also gives null.
    if (handle == nullptr || g_live.count(handle) == 0) return nullptr;
    auto* o = static_cast<GdiObject*>(const_cast<void*>(handle));
    return o->kind == kind ? static_cast<T*>(o) : nullptr;
}

Dc* lookupDc(HDC hdc) { return lookup<Dc>(hdc, Kind::Dc); }

// Makes a context with the default selections and counts it in each of them. A missing font does
// not stop creation: the context can still fill, while text calls find the null font and draw
// nothing.
Dc* newDc(bool screen) {
    Stock& s = stock();
    auto* dc = new Dc();
    dc->screen = screen;
    dc->bitmap = &s.defaultBitmap;
    dc->brush = &s.brushes[WHITE_BRUSH];
    dc->font = systemFont();
    dc->bitmap->selections++;
    dc->brush->selections++;
    if (dc->font != nullptr) dc->font->selections++;
    g_live.insert(dc);
    return dc;
}

// Undoes the counting of newDc and SelectObject, which makes objects still selected here deletable
// again. It does not delete them; that stays with the caller who created them.
void destroyDc(Dc* dc) {
    if (dc->bitmap != nullptr) dc->bitmap->selections--;
    if (dc->brush != nullptr) dc->brush->selections--;
    if (dc->font != nullptr) dc->font->selections--;
    g_live.erase(dc);
    delete dc;
}

struct Box {
    int left, top, right, bottom;  // right and bottom exclusive
    bool empty() const { return right <= left || bottom <= top; }
};

// Boxes that do not overlap give an inverted result, which empty() recognises: spans 0 to 5 and 8
// to 10 give left 8 and right 5.
Box intersect(Box a, Box b) {
    return {std::max(a.left, b.left), std::max(a.top, b.top), std::min(a.right, b.right),
            std::min(a.bottom, b.bottom)};
}

Box bitmapBox(const Dc* dc) { return {0, 0, dc->bitmap->width, dc->bitmap->height}; }
Box boxOf(const RECT& r) { return {int(r.left), int(r.top), int(r.right), int(r.bottom)}; }

std::atomic<WinceWindowBitmapFn> g_windowBitmap{nullptr};
std::atomic<WinceWindowReleasedFn> g_windowReleased{nullptr};
std::atomic<WinceWindowDrawFn> g_windowWillDraw{nullptr};

// Before pixels of a window DC's bitmap change.
void willDraw(const Dc* dc) {
    if (dc->window == nullptr) return;
    if (WinceWindowDrawFn hook = g_windowWillDraw.load()) hook(dc->window);
}

void fill(Dc* dc, Box box, COLORREF colour) {
    // Clipping to the bitmap is what keeps put() inside the storage, and an empty result returns
    // before the window hook is called.
    box = intersect(box, bitmapBox(dc));
    if (box.empty()) return;
    willDraw(dc);
    uint32_t value = dc->bitmap->pack(colour);
    for (int y = box.top; y < box.bottom; ++y)
        for (int x = box.left; x < box.right; ++x) dc->bitmap->put(x, y, value);
}

// The text as the NUL-terminated UCS-2 SDL2_ttf takes.
std::vector<Uint16> ucs2(const WCHAR* text, int count) {
    std::vector<Uint16> units(size_t(count) + 1, 0);
    for (int i = 0; i < count; ++i) units[size_t(i)] = Uint16(text[i]);
    return units;
}

int fontHeight(const Font* f) { return TTF_FontHeight(f->ttf); }

// Width of the first count characters.
int textWidth(const Font* f, const WCHAR* text, int count) {
    // Returns 0 for no characters, and below also when SDL2_ttf cannot measure the text.
    if (count <= 0) return 0;
    std::vector<Uint16> units = ucs2(text, count);
    int w = 0, h = 0;
    if (TTF_SizeUNICODE(f->ttf, units.data(), &w, &h) != 0) return 0;
    return w;
}

// One line of text with its top-left corner at (x, y), cut to clip: the
// background cell first (opaque mode), then the glyph pixels in the text
// colour. Solid rendering gives index 0 for background, 1 for glyph pixels.
void drawTextLine(Dc* dc, const WCHAR* text, int count, int x, int y, Box clip) {
    Font* f = dc->font;
    // From here on clip lies within the bitmap, so each box cut by it has coordinates that put()
    // accepts.
    clip = intersect(clip, bitmapBox(dc));
    if (f == nullptr || count <= 0 || clip.empty()) return;
    std::vector<Uint16> units = ucs2(text, count);
    int w = 0, h = 0;
    if (TTF_SizeUNICODE(f->ttf, units.data(), &w, &h) != 0) return;
    // The background cell takes the font's full height, the same height DrawTextW uses to step
    // from line to line.
    h = fontHeight(f);
    if (dc->bkMode == OPAQUE) fill(dc, intersect({x, y, x + w, y + h}, clip), dc->bkColour);
    // This colour only fills the surface's palette. The loop below tests for a nonzero index and
    // writes the context's own text colour.
    SDL_Color white{255, 255, 255, 255};
    SDL_Surface* glyphs = TTF_RenderUNICODE_Solid(f->ttf, units.data(), white);
    if (glyphs == nullptr) return;
    if (SDL_LockSurface(glyphs) == 0) {
        willDraw(dc);
        uint32_t value = dc->bitmap->pack(dc->textColour);
        // Cutting the glyph box to clip also keeps the source offsets in range. With x = -3 the
        // first visible column is px = 0, which reads glyph column 0 - (-3) = 3.
        Box area = intersect({x, y, x + glyphs->w, y + glyphs->h}, clip);
        for (int py = area.top; py < area.bottom; ++py) {
            const auto* src = static_cast<const uint8_t*>(glyphs->pixels) + size_t(py - y) * size_t(glyphs->pitch);
            for (int px = area.left; px < area.right; ++px)
                if (src[px - x] != 0) dc->bitmap->put(px, py, value);
        }
        SDL_UnlockSurface(glyphs);
    }
    // Reached whether or not the lock succeeded, so the surface is freed either way.
    SDL_FreeSurface(glyphs);
}

}  // namespace

// ---- device contexts -----------------------------------------------------------

HDC CreateCompatibleDC(HDC hdc) {
    // The source context is only checked for validity; none of its selections or colours are
    // copied.
    std::lock_guard<std::mutex> lock(g_lock);
    if (hdc != nullptr && lookupDc(hdc) == nullptr) return nullptr;
    return reinterpret_cast<HDC>(newDc(false));
}

BOOL DeleteDC(HDC hdc) {
    std::lock_guard<std::mutex> lock(g_lock);
    Dc* dc = lookupDc(hdc);
    // Contexts from GetDC are refused here, because ReleaseDC also has to inform the window layer.
    if (dc == nullptr || dc->screen) return FALSE;
    destroyDc(dc);
    return TRUE;
}

void WinceGdiSetWindowHooks(WinceWindowBitmapFn windowBitmap, WinceWindowReleasedFn released,
                            WinceWindowDrawFn willDraw) {
    // The hooks are atomics read at the time of use. With a null windowBitmap, GetDC of a window
    // gives null; the other two are skipped when null.
    g_windowBitmap = windowBitmap;
    g_windowReleased = released;
    g_windowWillDraw = willDraw;
}

HDC GetDC(HWND hwnd) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (hwnd == nullptr) return reinterpret_cast<HDC>(newDc(true));
    WinceWindowBitmapFn windowBitmap = g_windowBitmap.load();
    // The hook runs under g_lock, and its answer must be a live bitmap handle. This comes before
    // newDc so that a refusal leaves no context behind.
    Bitmap* b = windowBitmap != nullptr ? lookup<Bitmap>(windowBitmap(hwnd), Kind::Bitmap) : nullptr;
    if (b == nullptr) return nullptr;
    // Every DC of the window draws into the window's one bitmap.
    Dc* dc = newDc(true);
    // newDc counted the default bitmap, so that count is taken back before the window's bitmap
    // replaces it. Several contexts may share the window's bitmap this way, which SelectObject
    // would refuse for a bitmap that is not stock.
    dc->bitmap->selections--;
    dc->bitmap = b;
    b->selections++;
    dc->window = hwnd;
    return reinterpret_cast<HDC>(dc);
}

int ReleaseDC(HWND hwnd, HDC hdc) {
    {
        // The inner scope ends the lock before the released hook is called, so that hook may call
        // GDI without deadlocking.
        std::lock_guard<std::mutex> lock(g_lock);
        Dc* dc = lookupDc(hdc);
        // The window must be the one the context was made for, null matching null; memory contexts
        // are refused.
        if (dc == nullptr || !dc->screen || hwnd != dc->window) return 0;
        destroyDc(dc);
    }
    if (hwnd != nullptr)
        if (WinceWindowReleasedFn released = g_windowReleased.load()) released(hwnd, hdc);
    return 1;
}

BOOL WinceGdiDcPixels(HDC hdc, WinceDcPixels* pixels) {
    std::lock_guard<std::mutex> lock(g_lock);
    Dc* dc = lookupDc(hdc);
    if (dc == nullptr || pixels == nullptr) return FALSE;
    // The answer points into the bitmap's own storage, and g_lock is no longer held once it is
    // returned. The pointer is good only while that bitmap exists.
    Bitmap* b = dc->bitmap;
    *pixels = WinceDcPixels{b->storage.data(), b->width, b->height, b->bitCount, b->stride, b->bottomUp,
                            {b->masks[0], b->masks[1], b->masks[2]}};
    return TRUE;
}

HWND WinceGdiDcWindow(HDC hdc) {
    std::lock_guard<std::mutex> lock(g_lock);
    Dc* dc = lookupDc(hdc);
    return dc != nullptr ? dc->window : nullptr;
}

// ---- objects ---------------------------------------------------------------------

HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits, HANDLE section,
                         DWORD offset) {
    // Cleared first, so each failure below leaves the caller with a null pixel pointer.
    if (bits != nullptr) *bits = nullptr;
    if (info == nullptr || usage != DIB_RGB_COLORS || section != nullptr) return nullptr;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biWidth <= 0 || h.biHeight == 0 || h.biPlanes != 1)
        return nullptr;
    auto bitmap = std::make_unique<Bitmap>();
    bitmap->bitCount = h.biBitCount;
    if (h.biBitCount == 32 && h.biCompression == BI_RGB) {
        // masks already 8-8-8
    } else if (h.biBitCount == 16 && h.biCompression == BI_BITFIELDS) {
        // The masks start at biSize, not at a fixed offset, so a longer header moves them along.
        std::memcpy(bitmap->masks, reinterpret_cast<const uint8_t*>(info) + h.biSize, sizeof bitmap->masks);
        // Shifting out the trailing zeros leaves 2^n - 1 for a single run, and that value has no
        // bit in common with its successor. 0x07E0 becomes 0x3F, and 0x3F & 0x40 is 0; 0x000A
        // becomes 5, and 5 & 6 is 4, so it is rejected.
        for (uint32_t m : bitmap->masks) {
            // Each mask is one run of bits within 16.
            if (m == 0 || m > 0xFFFF || ((m >> __builtin_ctz(m)) & ((m >> __builtin_ctz(m)) + 1)) != 0)
                return nullptr;
        }
    } else if (h.biBitCount == 16 && h.biCompression == BI_RGB) {
        bitmap->masks[0] = 0x7C00;
        bitmap->masks[1] = 0x03E0;
        bitmap->masks[2] = 0x001F;
    } else {
        return nullptr;
    }
    // Negated in 64 bits, because the most negative 32-bit height has no positive 32-bit
    // counterpart; it becomes 2^31 and fails the INT32_MAX test below.
    int64_t height = h.biHeight < 0 ? -int64_t(h.biHeight) : int64_t(h.biHeight);
    // Rounds the row up to whole 32-bit words: 3 pixels of 16 bits are 48 bits, (48 + 31) / 32 = 2
    // words, so 8 bytes.
    int64_t stride = ((int64_t(h.biWidth) * h.biBitCount + 31) / 32) * 4;
    if (height > INT32_MAX || stride * height > (int64_t(1) << 31)) return nullptr;
    bitmap->width = int(h.biWidth);
    bitmap->height = int(height);
    bitmap->stride = int(stride);
    bitmap->bottomUp = h.biHeight > 0;
    try {
        bitmap->storage.assign(size_t(stride * height), 0);
    } catch (const std::bad_alloc&) {
        return nullptr;
    }
    // The lock is taken only now, so allocating and zeroing the pixels does not hold up other
    // threads. If the context turns out invalid, the unique_ptr frees the bitmap.
    std::lock_guard<std::mutex> lock(g_lock);
    if (hdc != nullptr && lookupDc(hdc) == nullptr) return nullptr;
    Bitmap* b = bitmap.release();
    // From here the handle table stands for ownership: the bitmap lives until DeleteObject is
    // called on it.
    g_live.insert(b);
    if (bits != nullptr) *bits = b->storage.data();
    return reinterpret_cast<HBITMAP>(b);
}

HGDIOBJ GetStockObject(int object) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (object >= WHITE_BRUSH && object <= NULL_BRUSH) return &stock().brushes[object];
    // Null when the font could not be loaded, just as for an object number that is not supported.
    if (object == SYSTEM_FONT) return systemFont();
    return nullptr;
}

HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object) {
    std::lock_guard<std::mutex> lock(g_lock);
    Dc* dc = lookupDc(hdc);
    if (dc == nullptr || object == nullptr || g_live.count(object) == 0) return nullptr;
    auto* o = static_cast<GdiObject*>(object);
    GdiObject* previous = nullptr;
    switch (o->kind) {
        case Kind::Bitmap: {
            // The default bitmap is exempt from the test below because it is stock and shared by
            // every context newDc makes. Selecting the bitmap this context already holds is
            // allowed too.
            auto* b = static_cast<Bitmap*>(o);
            // A DIB section is selected into one DC at a time.
            if (!b->stock && b->selections > 0 && dc->bitmap != b) return nullptr;
            previous = dc->bitmap;
            dc->bitmap = b;
            break;
        }
        case Kind::Brush:
            previous = dc->brush;
            dc->brush = static_cast<Brush*>(o);
            break;
        case Kind::Font:
            previous = dc->font;
            dc->font = static_cast<Font*>(o);
            break;
        case Kind::Dc:
            return nullptr;
    }
    // One count moves from the old object to the new one. If both are the same object the count
    // ends where it was. A context without a font has no previous one to count down, and the null
    // returned then does not mean failure.
    if (previous != nullptr) previous->selections--;
    o->selections++;
    return previous;
}

BOOL DeleteObject(HGDIOBJ object) {
    std::lock_guard<std::mutex> lock(g_lock);
    if (object == nullptr || g_live.count(object) == 0) return FALSE;
    auto* o = static_cast<GdiObject*>(object);
    // A context has to go through DeleteDC or ReleaseDC. An object in use is refused because the
    // context would be left with a dangling pointer.
    if (o->kind == Kind::Dc || o->stock || o->selections > 0) return FALSE;
    g_live.erase(o);
    // The switch restores the real type, which delete needs here: destroying through GdiObject
    // would not release the members of the derived type, such as a bitmap's storage.
    switch (o->kind) {
        case Kind::Bitmap: delete static_cast<Bitmap*>(o); break;
        case Kind::Brush: delete static_cast<Brush*>(o); break;
        case Kind::Font: delete static_cast<Font*>(o); break;
        case Kind::Dc: break;
    }
    return TRUE;
}

// ---- colours and modes -------------------------------------------------------------

COLORREF SetTextColor(HDC hdc, COLORREF colour) {
    std::lock_guard<std::mutex> lock(g_lock);
    Dc* dc = lookupDc(hdc);
    if (dc == nullptr) return CLR_INVALID;
    COLORREF previous = dc->textColour;
    // Dropping the top byte keeps stored colours at or below 0x00FFFFFF, so a returned previous
    // colour cannot be mistaken for CLR_INVALID.
    dc->textColour = colour & 0x00FFFFFFu;
    return previous;
}

COLORREF SetBkColor(HDC hdc, COLORREF colour) {
    std::lock_guard<std::mutex> lock(g_lock);
    Dc* dc = lookupDc(hdc);
    if (dc == nullptr) return CLR_INVALID;
    COLORREF previous = dc->bkColour;
    dc->bkColour = colour & 0x00FFFFFFu;
    return previous;
}

int SetBkMode(HDC hdc, int mode) {
    std::lock_guard<std::mutex> lock(g_lock);
    Dc* dc = lookupDc(hdc);
    // Zero is not a background mode, so it serves as the failure answer for a bad context or an
    // unknown mode.
    if (dc == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
    int previous = dc->bkMode;
    dc->bkMode = mode;
    return previous;
}

// ---- drawing -----------------------------------------------------------------------

int FillRect(HDC hdc, const RECT* rect, HBRUSH brush) {
    std::lock_guard<std::mutex> lock(g_lock);
    Dc* dc = lookupDc(hdc);
    Brush* b = lookup<Brush>(brush, Kind::Brush);
    if (dc == nullptr || b == nullptr || rect == nullptr) return 0;
    // A hollow brush still counts as success and gives 1.
    if (!b->hollow) fill(dc, boxOf(*rect), b->colour);
    return 1;
}

int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format) {
    std::lock_guard<std::mutex> lock(g_lock);
    Dc* dc = lookupDc(hdc);
    if (dc == nullptr || rect == nullptr || text == nullptr || dc->font == nullptr) return 0;
    if (count < 0) {
        // A negative count means the text ends in NUL.
        count = 0;
        while (text[count] != 0) ++count;
    }
    const int lineHeight = fontHeight(dc->font);

    struct Line {
        int start, count, width;
    };
    std::vector<Line> lines;
    if (format & DT_SINGLELINE) {
        lines.push_back({0, count, textWidth(dc->font, text, count)});
    } else {
        int start = 0;
        // The loop runs one step past the last character so that the final line is closed as well.
        // For "a\r\nb" the lines are (start 0, count 1) and (start 3, count 1), the carriage
        // return being dropped. Empty text gives one empty line, and a trailing newline adds one,
        // so both count towards the height.
        for (int i = 0; i <= count; ++i) {
            if (i == count || text[i] == u'\n') {
                int n = i - start;
                if (n > 0 && text[start + n - 1] == u'\r') --n;
                lines.push_back({start, n, textWidth(dc->font, text + start, n)});
                start = i + 1;
            }
        }
    }
    const int textHeight = lineHeight * int(lines.size());
    int widest = 0;
    for (const Line& l : lines) widest = std::max(widest, l.width);

    // Measuring only: left and top stay as they are, right and bottom are set to fit, and nothing
    // is drawn.
    if (format & DT_CALCRECT) {
        rect->right = rect->left + widest;
        rect->bottom = rect->top + textHeight;
        return textHeight;
    }

    // Vertical alignment applies to single-line text alone. For a rectangle from 10 to 50 and a
    // line height of 19, centring gives 10 + (40 - 19) / 2 = 20.
    int top = rect->top;
    if (format & DT_SINGLELINE) {
        if (format & DT_VCENTER)
            top = rect->top + (rect->bottom - rect->top - lineHeight) / 2;
        else if (format & DT_BOTTOM)
            top = rect->bottom - lineHeight;
    }
    // Without clipping the box is merely huge; drawTextLine still cuts it to the bitmap.
    Box clip = (format & DT_NOCLIP) ? Box{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2}
                                    : boxOf(*rect);
    for (const Line& l : lines) {
        int left = rect->left;
        // Each line is aligned by its own width, so centred lines of different lengths start at
        // different positions. A line wider than the rectangle starts left of it when centred or
        // right-aligned.
        if (format & DT_CENTER)
            left = rect->left + (rect->right - rect->left - l.width) / 2;
        else if (format & DT_RIGHT)
            left = rect->right - l.width;
        drawTextLine(dc, text + l.start, l.count, left, top, clip);
        top += lineHeight;
    }
    return textHeight;
}

BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text, UINT count,
                 const int* dx) {
    std::lock_guard<std::mutex> lock(g_lock);
    Dc* dc = lookupDc(hdc);
    if (dc == nullptr || dx != nullptr || (text == nullptr && count > 0)) return FALSE;
    // Both options read the rectangle below, so it has to be present when either is set.
    if ((options & (ETO_OPAQUE | ETO_CLIPPED)) && rect == nullptr) return FALSE;
    // Filled before the text, which would otherwise be painted over. This happens even with no
    // characters or no font, so the call can serve as a plain rectangle fill.
    if (options & ETO_OPAQUE) fill(dc, boxOf(*rect), dc->bkColour);
    Box clip = (options & ETO_CLIPPED) ? boxOf(*rect)
                                       : Box{INT32_MIN / 2, INT32_MIN / 2, INT32_MAX / 2, INT32_MAX / 2};
    if (count > 0 && dc->font != nullptr) drawTextLine(dc, text, int(count), x, y, clip);
    return TRUE;
}

BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics) {
    std::lock_guard<std::mutex> lock(g_lock);
    Dc* dc = lookupDc(hdc);
    if (dc == nullptr || dc->font == nullptr || metrics == nullptr) return FALSE;
    TTF_Font* f = dc->font->ttf;
    // Fields not set below, such as tmInternalLeading, tmOverhang and tmItalic, are reported as
    // zero.
    std::memset(metrics, 0, sizeof *metrics);
    metrics->tmHeight = TTF_FontHeight(f);
    metrics->tmAscent = TTF_FontAscent(f);
    // Derived rather than asked from the font, so that ascent and descent add up to tmHeight
    // exactly.
    metrics->tmDescent = metrics->tmHeight - metrics->tmAscent;
    metrics->tmExternalLeading = std::max(0, TTF_FontLineSkip(f) - TTF_FontHeight(f));
    int minx, maxx, miny, maxy, advance = 0;
    // The advance of 'x' stands in for the average width; it stays zero if the glyph cannot be
    // measured.
    if (TTF_GlyphMetrics(f, 'x', &minx, &maxx, &miny, &maxy, &advance) == 0)
        metrics->tmAveCharWidth = advance;
    int widest = 0;
    // The widest advance is taken over the printable ASCII characters 32 to 126, not over the
    // whole font.
    for (Uint16 c = 32; c < 127; ++c)
        if (TTF_GlyphMetrics(f, c, &minx, &maxx, &miny, &maxy, &advance) == 0)
            widest = std::max(widest, advance);
    metrics->tmMaxCharWidth = widest;
    metrics->tmWeight = 400;
    metrics->tmDigitizedAspectX = 96;
    metrics->tmDigitizedAspectY = 96;
    metrics->tmFirstChar = 0x20;
    metrics->tmLastChar = 0xFFFC;
    metrics->tmDefaultChar = u'?';
    metrics->tmBreakChar = u' ';
    metrics->tmPitchAndFamily = 0x27;  // swiss, variable pitch, vector, TrueType
    return TRUE;
}

BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, int* fit, int* extents,
                           SIZE* size) {
    std::lock_guard<std::mutex> lock(g_lock);
    Dc* dc = lookupDc(hdc);
    if (dc == nullptr || dc->font == nullptr || size == nullptr || count < 0 ||
        (text == nullptr && count > 0))
        return FALSE;
    size->cx = textWidth(dc->font, text, count);
    size->cy = fontHeight(dc->font);
    // Skipped when neither result is wanted, because it measures each prefix afresh and the cost
    // grows with the square of the length.
    if (fit != nullptr || extents != nullptr) {
        int fitting = 0;
        for (int i = 1; i <= count; ++i) {
            // The full length was measured above, so the last step reuses that width.
            int w = i == count ? int(size->cx) : textWidth(dc->font, text, i);
            if (extents != nullptr) extents[i - 1] = w;
            // Counting goes on only while every shorter prefix fitted, so it stops at the first
            // one that is too wide. Prefix widths 5, 11 and 18 with a limit of 12 give 2.
            if (w <= maxExtent && fitting == i - 1) fitting = i;
        }
        if (fit != nullptr) *fit = fitting;
    }
    return TRUE;
}
