// javax_microedition_lcdui_Graphics: the drawing context over a target
// Image's 16-bit pixels, and the primitive pixel loops it draws with.
//
// Rectangles, lines, arcs and triangles are in Graphics.cpp; images,
// regions and ARGB arrays in GraphicsImages.cpp; text in Font.cpp.
#pragma once

#include <cstdint>

#include "platform/lcdui/Image.h"
#include "runtime/Array.h"
#include "runtime/Object.h"

class String;

// A clip rectangle in target pixels; right and bottom are exclusive.
struct ClipBox {
    int32_t left = 0;
    int32_t top = 0;
    int32_t right = 0;
    int32_t bottom = 0;
};

class javax_microedition_lcdui_Graphics : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::javax_microedition_lcdui_Graphics;

    // Anchors.
    static constexpr int32_t HCENTER = 1;
    static constexpr int32_t VCENTER = 2;
    static constexpr int32_t LEFT = 4;
    static constexpr int32_t RIGHT = 8;
    static constexpr int32_t TOP = 16;
    static constexpr int32_t BOTTOM = 32;
    static constexpr int32_t BASELINE = 64;

    // Origin 0, 0, the clip the whole target, opaque black.
    explicit javax_microedition_lcdui_Graphics(javax_microedition_lcdui_Image* target);
    TV_REFERENCE_FIELDS(javax_microedition_lcdui_Graphics, m_target)

    // ---- state ----
    void setColor(int32_t rgb);
    void setColor(int32_t red, int32_t green, int32_t blue);
    int32_t getColor() const { return int32_t(m_colour); }
    int32_t getRedComponent() const { return int32_t((m_colour >> 16) & 0xFF); }
    int32_t getGreenComponent() const { return int32_t((m_colour >> 8) & 0xFF); }
    int32_t getBlueComponent() const { return int32_t(m_colour & 0xFF); }
    int32_t getDisplayColor(int32_t colour) const { return colour; }
    void setClip(int32_t x, int32_t y, int32_t width, int32_t height);
    void clipRect(int32_t x, int32_t y, int32_t width, int32_t height);
    int32_t getClipX() const { return m_clipLeft - m_originX; }
    int32_t getClipY() const { return m_clipTop - m_originY; }
    int32_t getClipWidth() const { return m_clipRight - m_clipLeft; }
    int32_t getClipHeight() const { return m_clipBottom - m_clipTop; }
    void translate(int32_t dx, int32_t dy);
    int32_t getTranslateX() const { return m_originX; }
    int32_t getTranslateY() const { return m_originY; }

    // ---- primitives (Graphics.cpp) ----
    void fillRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void drawLine(int32_t x1, int32_t y1, int32_t x2, int32_t y2);
    void drawRect(int32_t x, int32_t y, int32_t width, int32_t height);
    void drawArc(int32_t x, int32_t y, int32_t width, int32_t height, int32_t startAngle, int32_t arcAngle);
    void fillArc(int32_t x, int32_t y, int32_t width, int32_t height, int32_t startAngle, int32_t arcAngle);
    void fillTriangle(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t x3, int32_t y3);
    void drawRoundRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t cornerSize);
    void fillRoundRect(int32_t x, int32_t y, int32_t width, int32_t height, int32_t cornerSize);

    // ---- images (GraphicsImages.cpp) ----
    void drawImage(javax_microedition_lcdui_Image* image, int32_t x, int32_t y, int32_t anchor);
    void drawRegion(javax_microedition_lcdui_Image* source, int32_t xSrc, int32_t ySrc, int32_t width,
                    int32_t height, int32_t transform, int32_t xDest, int32_t yDest, int32_t anchor);
    void drawRGB(IntArray* rgb, int32_t offset, int32_t scanLength, int32_t x, int32_t y, int32_t width,
                 int32_t height, bool processAlpha);

    // ---- text (Font.cpp) ----
    void drawString(String* text, int32_t x, int32_t y, int32_t anchor);
    void drawSubstring(String* text, int32_t offset, int32_t length, int32_t x, int32_t y, int32_t anchor);
    void drawChar(char16_t character, int32_t x, int32_t y, int32_t anchor);
    void drawChars(CharArray* characters, int32_t offset, int32_t length, int32_t x, int32_t y,
                   int32_t anchor);

    // ---- for the drawing code ----
    // The target's pixels (false after a report when it has none) and the
    // clip cut to them.
    bool targetPixels(Pixels16& view) const;
    ClipBox activeClip(const Pixels16& view) const;
    // Fills a rectangle given in target pixels (already translated) with the
    // colour, clipped, opaque or blended by the colour's alpha.
    void fillTarget(int64_t x, int64_t y, int64_t width, int64_t height);
    // Fills a rectangle (translated by the origin, clipped) with the pixels
    // drawRGB with alpha processing draws for a block of one ARGB colour.
    void fillLikeRGB(int32_t x, int32_t y, int32_t width, int32_t height, uint32_t argb);
    // drawRGB without the report of an array range the block passes
    // (createRGBImage reports its own).
    void drawRGBBlock(IntArray* rgb, int32_t offset, int32_t scanLength, int32_t x, int32_t y,
                      int32_t width, int32_t height, bool processAlpha, bool reportRange);

    javax_microedition_lcdui_Image* m_target = nullptr;
    uint32_t m_colour = 0xFF000000u;
    int32_t m_clipLeft = 0;
    int32_t m_clipTop = 0;
    int32_t m_clipRight = 0;
    int32_t m_clipBottom = 0;
    int32_t m_originX = 0;
    int32_t m_originY = 0;
};

// ---- images -----------------------------------------------------------------------

// The transform flags of the MIDP transforms 0 to 7: bit 0 mirrors the
// source x, bit 1 the source y, bit 2 swaps the axes.
constexpr int32_t kTransformFlags[8] = {0, 2, 1, 3, 6, 4, 7, 5};

// The blit after drawRegion's anchoring and clipping: checks the source
// region (reported, then cut to the source), places the first destination
// pixel and the steps by transform and runs the source type's blitter.
// (x, y) is the destination's top-left corner in target pixels.
void BlitRegion(javax_microedition_lcdui_Graphics* g, javax_microedition_lcdui_Image* source,
                int32_t xSrc, int32_t ySrc, int32_t width, int32_t height, int32_t transform,
                int32_t x, int32_t y);

// ---- the primitive pixel loops ----------------------------------------------------

// Opaque fill: two pixels per 32-bit store (unrolled by eight) when the first
// pixel is 4-byte aligned and the width even, else pixel by pixel.
void FillRect16(void* first, int32_t width, int32_t height, int32_t pitch, uint16_t colour);
// Blended fill: field = (field * (256 - a)) >> 8 + (component * a) >> 11
// (red, blue) or >> 10 (green), a the colour's alpha.
void FillRect16Alpha(void* first, int32_t width, int32_t height, int32_t pitch, uint32_t argb);
// Blended fill as the ARGB blitter blends one colour: field = d + ((s - d) * a) >> 8,
// s the colour's component cut to the field's width, a its alpha (1 to 254).
void FillRect16Blend(void* first, int32_t width, int32_t height, int32_t pitch, uint32_t argb);
// Bresenham from the first pixel over dx, dy; both ends drawn.
void DrawLine16(void* first, int32_t dx, int32_t dy, int32_t pitch, uint16_t colour);
// The same pixels, each field blended as d + ((s - d) * alpha) >> 8.
void DrawLine16Alpha(void* first, int32_t dx, int32_t dy, int32_t pitch, uint16_t colour, int32_t alpha);

// Cohen-Sutherland out code relative to the clip's top-left corner: 1 above,
// 2 below, 4 right, 8 left.
int32_t ComputeOutCode(int64_t x, int64_t y, int64_t width, int64_t height);
// Clips the segment to the clip (left, top, width, height); false when it is
// rejected. Bottom and right crossings are computed at the exclusive edge and
// placed on the last row or column inside.
bool ClipLine(int32_t left, int32_t top, int32_t width, int32_t height, int64_t& x0, int64_t& y0,
              int64_t& x1, int64_t& y1);
// Cuts a rectangle to the clip; false when nothing is left. cutLeft and
// cutTop receive how much was cut at the left and the top.
bool ClipRectangle(const ClipBox& clip, int64_t& x, int64_t& y, int64_t& width, int64_t& height,
                   int64_t* cutLeft = nullptr, int64_t* cutTop = nullptr);

// Ellipse arcs in whole quadrants: mode 0 outline, 1 filled. (x, y) untranslated.
void DrawEllipseArc(javax_microedition_lcdui_Graphics* g, int32_t x, int32_t y, int32_t width,
                    int32_t height, int32_t startAngle, int32_t arcAngle, int32_t mode);
// Draws the mirror images of one first-quadrant point (dx, dy) around the
// centre (target pixels) in the quadrants whose bits are set in mask.
void ArcQuadrantMask(javax_microedition_lcdui_Graphics* g, int64_t cx, int64_t cy, int64_t dx, int64_t dy,
                     int32_t mask, int32_t mode);
