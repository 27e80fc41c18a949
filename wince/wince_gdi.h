// The GDI calls the program makes: memory device contexts over DIB sections,
// stock objects, rectangle fills and text with the system font.
//
// There is no window: every device context draws into the bitmap selected
// into it (GetDC of no window answers a screen-compatible DC with a 1 x 1
// bitmap). The system font is DejaVu Sans drawn through SDL2_ttf without
// anti-aliasing, so every text pixel is exactly the text colour and every
// other pixel of the text cell is the background colour (or untouched).
#pragma once

#include "wince/wince.h"

// ---- types -------------------------------------------------------------------
using COLORREF = DWORD;  // 0x00BBGGRR
using HGDIOBJ = void*;
struct HDC__;
using HDC = HDC__*;
struct HBITMAP__;
using HBITMAP = HBITMAP__*;
struct HBRUSH__;
using HBRUSH = HBRUSH__*;
struct HFONT__;
using HFONT = HFONT__*;
struct HWND__;
using HWND = HWND__*;

constexpr COLORREF RGB(int r, int g, int b) {
    return COLORREF(uint8_t(r)) | (COLORREF(uint8_t(g)) << 8) | (COLORREF(uint8_t(b)) << 16);
}
constexpr BYTE GetRValue(COLORREF c) { return BYTE(c); }
constexpr BYTE GetGValue(COLORREF c) { return BYTE(c >> 8); }
constexpr BYTE GetBValue(COLORREF c) { return BYTE(c >> 16); }
constexpr COLORREF CLR_INVALID = 0xFFFFFFFFu;

struct RECT {
    LONG left;
    LONG top;
    LONG right;
    LONG bottom;
};

struct SIZE {
    LONG cx;
    LONG cy;
};

struct BITMAPINFOHEADER {
    DWORD biSize;
    LONG biWidth;
    LONG biHeight;  // negative: top-down rows
    WORD biPlanes;
    WORD biBitCount;
    DWORD biCompression;
    DWORD biSizeImage;
    LONG biXPelsPerMeter;
    LONG biYPelsPerMeter;
    DWORD biClrUsed;
    DWORD biClrImportant;
};

struct RGBQUAD {
    BYTE rgbBlue;
    BYTE rgbGreen;
    BYTE rgbRed;
    BYTE rgbReserved;
};

// For BI_BITFIELDS the red, green and blue masks (three DWORDs) follow the
// header in place of the colour table.
struct BITMAPINFO {
    BITMAPINFOHEADER bmiHeader;
    RGBQUAD bmiColors[1];
};

constexpr DWORD BI_RGB = 0;
constexpr DWORD BI_BITFIELDS = 3;
constexpr UINT DIB_RGB_COLORS = 0;

struct TEXTMETRICW {
    LONG tmHeight;
    LONG tmAscent;
    LONG tmDescent;
    LONG tmInternalLeading;
    LONG tmExternalLeading;
    LONG tmAveCharWidth;
    LONG tmMaxCharWidth;
    LONG tmWeight;
    LONG tmOverhang;
    LONG tmDigitizedAspectX;
    LONG tmDigitizedAspectY;
    WCHAR tmFirstChar;
    WCHAR tmLastChar;
    WCHAR tmDefaultChar;
    WCHAR tmBreakChar;
    BYTE tmItalic;
    BYTE tmUnderlined;
    BYTE tmStruckOut;
    BYTE tmPitchAndFamily;
    BYTE tmCharSet;
};

// Stock objects.
constexpr int WHITE_BRUSH = 0;
constexpr int LTGRAY_BRUSH = 1;
constexpr int GRAY_BRUSH = 2;
constexpr int DKGRAY_BRUSH = 3;
constexpr int BLACK_BRUSH = 4;
constexpr int NULL_BRUSH = 5;
constexpr int SYSTEM_FONT = 13;

// Background modes.
constexpr int TRANSPARENT = 1;
constexpr int OPAQUE = 2;

// DrawTextW formats.
constexpr UINT DT_TOP = 0x0;
constexpr UINT DT_LEFT = 0x0;
constexpr UINT DT_CENTER = 0x1;
constexpr UINT DT_RIGHT = 0x2;
constexpr UINT DT_VCENTER = 0x4;   // with DT_SINGLELINE only
constexpr UINT DT_BOTTOM = 0x8;    // with DT_SINGLELINE only
constexpr UINT DT_SINGLELINE = 0x20;
constexpr UINT DT_NOCLIP = 0x100;
constexpr UINT DT_CALCRECT = 0x400;

// ExtTextOutW options.
constexpr UINT ETO_OPAQUE = 0x2;
constexpr UINT ETO_CLIPPED = 0x4;

// ---- device contexts -----------------------------------------------------------
// A memory DC with the default 1 x 1 bitmap, the system font, black text on
// white, opaque background. Null when the source DC is not valid.
HDC CreateCompatibleDC(HDC hdc);
BOOL DeleteDC(HDC hdc);
// Of no window (null): a screen-compatible DC; of a window: a DC over the
// window's bitmap when the window layer gives one (see the internals below), else null.
HDC GetDC(HWND hwnd);
int ReleaseDC(HWND hwnd, HDC hdc);

// ---- objects ---------------------------------------------------------------------
// 16-bit (BI_BITFIELDS with its three masks, or BI_RGB as 5-5-5) and 32-bit
// (BI_RGB, 0x00RRGGBB) sections, top-down for a negative height; rows are
// padded to 4 bytes. *bits receives the zeroed pixels. Null for any other
// format or size.
HBITMAP CreateDIBSection(HDC hdc, const BITMAPINFO* info, UINT usage, void** bits,
                         HANDLE section, DWORD offset);
HGDIOBJ GetStockObject(int object);
// Selects a bitmap, brush or font; answers the object of that kind selected
// before, or null for an invalid DC or object.
HGDIOBJ SelectObject(HDC hdc, HGDIOBJ object);
// Fails (FALSE) for stock objects and for an object still selected into a DC.
BOOL DeleteObject(HGDIOBJ object);

// ---- colours and modes -------------------------------------------------------------
COLORREF SetTextColor(HDC hdc, COLORREF colour);
COLORREF SetBkColor(HDC hdc, COLORREF colour);
int SetBkMode(HDC hdc, int mode);

// ---- drawing -----------------------------------------------------------------------
int FillRect(HDC hdc, const RECT* rect, HBRUSH brush);
// Lines break at '\n' unless DT_SINGLELINE; each line is aligned in the
// rectangle by the format. Answers the height of the text.
int DrawTextW(HDC hdc, LPCWSTR text, int count, RECT* rect, UINT format);
// Draws at (x, y) as the text's top-left corner. The per-character advances
// are not supported: dx must be null.
BOOL ExtTextOutW(HDC hdc, int x, int y, UINT options, const RECT* rect, LPCWSTR text,
                 UINT count, const int* dx);
BOOL GetTextMetricsW(HDC hdc, TEXTMETRICW* metrics);
// size: the extent of the whole text; fit (when given): how many leading
// characters fit in maxExtent; extents (when given): the extent of the first
// 1, 2, ... count characters.
BOOL GetTextExtentExPointW(HDC hdc, LPCWSTR text, int count, int maxExtent, int* fit,
                           int* extents, SIZE* size);

// ---- layer internals (the window layer) ------------------------------------------------
// The pixels of the bitmap selected into a DC (for StretchBlt); FALSE for a bad DC.
struct WinceDcPixels {
    uint8_t* bits;
    int width;
    int height;
    int bitCount;  // 16 or 32
    int stride;
    bool bottomUp;
    uint32_t masks[3];  // red, green, blue
};
BOOL WinceGdiDcPixels(HDC hdc, WinceDcPixels* pixels);
// Window DCs: GetDC of a window answers a DC over the bitmap that
// windowBitmap gives for it (null: no DC; called under the GDI lock, so it
// must not call GDI); ReleaseDC of such a DC calls released afterwards.
// willDraw is called (under the GDI lock, likewise) before a drawing call
// writes into a window DC's bitmap.
using WinceWindowBitmapFn = HBITMAP (*)(HWND window);
using WinceWindowReleasedFn = void (*)(HWND window, HDC hdc);
using WinceWindowDrawFn = void (*)(HWND window);
void WinceGdiSetWindowHooks(WinceWindowBitmapFn windowBitmap, WinceWindowReleasedFn released,
                            WinceWindowDrawFn willDraw);
// The window of a window DC, null for any other DC.
HWND WinceGdiDcWindow(HDC hdc);
