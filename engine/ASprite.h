// ASprite: a sprite bank loaded from a data-pack entry (engine/SpriteFormat.h):
// modules (palettised images or drawn shapes), frames of frame-modules,
// animations of animation frames, up to 16 palettes with per-palette image
// caches and up to 16 module-mapping sets.
//
// Sources: loading in ASpriteLoad.cpp, palettes, decoding and image caches in
// ASpriteImages.cpp, geometry in ASpriteGeometry.cpp, the paint walk in
// ASpritePaint.cpp, off-screen rendering and transforms in ASpriteRGB.cpp,
// fonts and text layout in ASpriteFont.cpp.
//
// Everything runs on the game thread; the class statics are shared by every
// bank without locks. Indexes that come from data are range-checked where
// they are used: a missing table, a module, frame or animation beyond the
// bank and a mapping set that does not exist draw and measure nothing.
#pragma once

#include <cstdint>

#include "engine/SpriteFormat.h"
#include "runtime/Array.h"
#include "runtime/Object.h"

class javax_microedition_lcdui_Graphics;
class javax_microedition_lcdui_Image;
class ASprite;

struct ASpriteStatics {
    int8_t s_gcOnLoad;          // 1: loading and building ask for collections
    IntArray* s_rectScratch;    // int[4] for the frame rectangles of loading
    int32_t s_measureOnly;      // 1 while computeFrameRect walks a frame
    int32_t s_boundsMinX;
    int32_t s_boundsMinY;
    int32_t s_boundsMaxX;
    int32_t s_boundsMaxY;
    // Global module-image cache slots: per slot a ring of keys
    // (module | palette << 10, -1 free) and of owning banks.
    ObjectArray* s_cacheKeys;    // short[size] per slot
    ObjectArray* s_cacheImages;  // Object[size] per slot (the owners)
    IntArray* s_cacheNext;       // per slot the entry to use next
    IntArray* s_cacheSize;       // per slot its number of entries
    // Scratch pixel buffers of kMaxModulePixels ints, made on first use.
    IntArray* s_rgbBuffer;
    IntArray* s_transformBuffer;
};
extern ASpriteStatics ASprite_statics;

// The text statics shared by every font (ASpriteFont.cpp).
struct ASpriteTextStatics {
    int32_t s_textWidth;       // size of the last text measured
    int32_t s_textHeight;
    int32_t s_subStart;        // character range to measure and draw; -1: from the start
    int32_t s_subEnd;          // -1: to the end
    int32_t s_drawLimit;       // drawString stops at this index when 0 or more
    int32_t s_savedPalette;    // the palette escape 1, 255 and the keep flag return to
    ShortArray* s_wrapBuffer;  // wrapText's line table, made on first use
};
extern ASpriteTextStatics ASprite_textStatics;

class ASprite : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::ASprite;
    static constexpr int32_t kCacheSlots = 2;  // 0 sprite table, 1 fonts
    static constexpr int32_t kBufferSize = spriteformat::kMaxModulePixels;
    // Nested frame-module counts stop expanding at this depth.
    static constexpr int32_t kMaxNesting = 8;

    ASprite();
    TV_REFERENCE_FIELDS(ASprite, moduleWidths, moduleHeights, moduleParams, moduleParamIndex,
                        frameModuleCounts, frameFirstModule, frameRects, fmModules, fmFlags, fmX, fmY,
                        animFrameCounts, animFirstFrame, aframeFrames, aframeTimes, aframeX, aframeY,
                        aframeFlags, moduleMappings, imageData, moduleDataOffsets, palettes, imageCache,
                        moduleTypes, moduleColors, charMapBuckets)

    // Slot 6: currentPalette = n when 0 <= n < paletteCount.
    virtual void setCurrentPalette(int32_t n);

    // ---- loading (ASpriteLoad.cpp) ----
    // Fills the bank from data at offset; null data leaves it untouched.
    // Data that ends inside a field its counts announce, or that announces
    // impossible sizes, is logged and leaves the bank empty (nothing draws).
    // paletteMask and buildImages do not change what is loaded.
    void load(ByteArray* data, int32_t offset, int32_t paletteMask, bool buildImages);
    // Fills mapping set `set` (identity first) from 4-byte records
    // (u16 module, s16 replacement); sets outside 0 to 15 are ignored.
    void setModuleMapping(int32_t set, ByteArray* data);
    void setModuleMap(int32_t set) { moduleMap = set; }
    int32_t getModuleMap() const { return moduleMap; }

    // ---- images, palettes and caches (ASpriteImages.cpp) ----
    int32_t getModuleDataOffset(int32_t module) const;
    // Decodes width x height pixels of the module whose data starts at
    // offset with the current palette into s_rgbBuffer. Writes at most
    // width x height pixels (no more than kMaxModulePixels) and reads only
    // the module's own bytes; pixels the data does not reach are
    // transparent. False without a palette, for an unknown pixel format and
    // for a block over kMaxModulePixels.
    bool decodeModulePixels(int32_t module, int32_t width, int32_t height);
    // s_rgbBuffer with the module's pixels in the current palette, or null.
    IntArray* decodeModuleRGB(int32_t module);
    void allocImageCache(int32_t slot);
    void ensurePaletteCache(int32_t palette);
    void createModuleImage(IntArray* pixels, int32_t width, int32_t height, int32_t palette, int32_t module);
    // Builds (source < 0) or shares from palette `source` the images of
    // modules first to last (-1: the last module) for a palette.
    void buildModuleImage(int32_t palette, int32_t first, int32_t last, int32_t source);
    // Stores a lazily built image and registers it in the bank's slot ring,
    // evicting the ring's oldest entry.
    void cacheModuleImage(int32_t module, javax_microedition_lcdui_Image* image);
    // The cached image of the module in the current palette, or null.
    javax_microedition_lcdui_Image* cachedImage(int32_t module) const;
    static void initModuleCache(int32_t slot, int32_t size);
    // Frees the ring entries the bank owns in its slot.
    void releaseCacheEntries();
    void clearImageCache();
    // Releases the tables, images and ring entries; the bank draws nothing after.
    void freeImages();

    // ---- geometry (ASpriteGeometry.cpp) ----
    int32_t getFrameX(int32_t frame) const;
    int32_t getFrameY(int32_t frame) const;
    int32_t getFrameWidth(int32_t frame) const;
    int32_t getFrameHeight(int32_t frame) const;
    int32_t getFModuleX(int32_t frame, int32_t i) const;
    int32_t getFModuleY(int32_t frame, int32_t i) const;
    int32_t getFrameOffsetX(int32_t frame) const { return getFModuleX(frame, 0); }
    int32_t getFrameCount() const;
    // Frame-modules with nested frames expanded (an entry with flag 0x10
    // names the frame of its byte read signed), kMaxNesting levels deep and
    // at most INT32_MAX. Drawing does not expand them: such an entry draws
    // the module it names.
    int32_t getFrameModuleCount(int32_t frame) const;
    int32_t getAFrames(int32_t anim) const;
    int32_t getAnimFrame(int32_t anim, int32_t aframe) const;
    int32_t getAFrameTime(int32_t anim, int32_t aframe) const;
    // rect = min x, min y, max right, max bottom of the frame drawn at (x, y).
    void computeFrameRect(IntArray* rect, int32_t frame, int32_t x, int32_t y, int32_t flags);

    // ---- painting (ASpritePaint.cpp) ----
    // g is null only while s_measureOnly is set (the walk then measures).
    void paintAFrame(javax_microedition_lcdui_Graphics* g, int32_t anim, int32_t aframe, int32_t x,
                     int32_t y, int32_t flags, int32_t hx, int32_t hy);
    void paintFrame(javax_microedition_lcdui_Graphics* g, int32_t frame, int32_t x, int32_t y, int32_t flags,
                    int32_t hx, int32_t hy);
    void paintFModule(javax_microedition_lcdui_Graphics* g, int32_t frame, int32_t index, int32_t x, int32_t y,
                      int32_t flags);
    void paintModule(javax_microedition_lcdui_Graphics* g, int32_t module, int32_t x, int32_t y, int32_t flags);
    // The module index after the selected mapping set; -1 when it names no
    // module of the bank or the set does not exist.
    int32_t mapModule(int32_t module) const;

    // ---- fonts and text layout (ASpriteFont.cpp) ----
    //
    // A font is a bank with a character map: frame 0 is the metrics frame
    // (the y of its frame-modules 0, 1, 2: top, bottom of the line box, line
    // spacing), frame 1 the glyph of a missing character, and the advance of
    // a glyph is the x of its frame-module 0. Texts carry escapes: backslash
    // and '_' or '^' toggle underline or bold, backslash and a digit select a
    // palette, 1 and p select palette p (255: back to s_savedPalette), 2 and
    // f draw frame f as a glyph, 10 breaks the line. A frame beyond the bank
    // draws nothing and takes no room.
    static constexpr int32_t kWrapBufferSize = 100;  // 33 lines; grown for longer texts
    static constexpr int32_t kStyleBold = 0x1000;
    static constexpr int32_t kStyleUnderline = 0x2000;
    static constexpr int32_t kStylePaletteMask = 0xFFF;

    // map: [0] bucket count B, B first pairs (character, frame) in bucket
    // order, then groups (bucket, count, count pairs) added to a bucket.
    // A map that is null, not a short[] or too short for its buckets leaves
    // the font without one; a group that does not fit ends the map (logged).
    // The metrics are read either way.
    void setCharMap(Array* map);
    void initFontMetrics();
    // The frame of a character: 0 without a map, 1 when it is missing.
    int32_t getCharFrame(int32_t c) const;
    // s_textWidth and s_textHeight of the text's s_subStart .. s_subEnd range.
    void measureText(String* text, CharArray* chars);
    // One of text and chars is used (text when both are given). keep: the
    // current palette is saved first and restored at the end.
    void drawString(javax_microedition_lcdui_Graphics* g, String* text, CharArray* chars, int32_t x, int32_t y,
                    int32_t anchor, bool keep);
    void drawStringAt(javax_microedition_lcdui_Graphics* g, String* text, int32_t x, int32_t y, int32_t anchor,
                      bool keep);
    // Breaks the text into lines no wider than width where it can (at
    // spaces), into s_wrapBuffer: [0] lines L, then per line its end, width
    // and starting style. The table grows when a text needs more than 33
    // lines, and texts beyond 32767 characters are laid out up to there.
    ShortArray* wrapText(String* text, int32_t width);
    // Draws count lines (-1: all) from line first of a wrapped text; reveal
    // (-1: none) shows only that many characters from the page's start.
    // The palette, bold and underline are restored at the end.
    void drawPage(javax_microedition_lcdui_Graphics* g, String* text, ShortArray* lines, int32_t x, int32_t y,
                  int32_t first, int32_t count, int32_t anchor, int32_t reveal);
    static void initTextStatics();

    static inline int32_t& s_textWidth = ASprite_textStatics.s_textWidth;
    static inline int32_t& s_textHeight = ASprite_textStatics.s_textHeight;
    static inline int32_t& s_subStart = ASprite_textStatics.s_subStart;
    static inline int32_t& s_subEnd = ASprite_textStatics.s_subEnd;
    static inline int32_t& s_drawLimit = ASprite_textStatics.s_drawLimit;
    static inline int32_t& s_savedPalette = ASprite_textStatics.s_savedPalette;
    static inline ShortArray*& s_wrapBuffer = ASprite_textStatics.s_wrapBuffer;

    // ---- RGB rendering and transforms (ASpriteRGB.cpp) ----
    IntArray* renderFrameRGB(int32_t frame, IntArray* out, int32_t width, int32_t height);
    // src itself for t & 7 == 0; else a scratch buffer with the w x h result
    // (for quarter turns w and h are the result's). Null for a block over
    // kBufferSize pixels or a src shorter than it.
    static IntArray* transformRGB(IntArray* src, int32_t width, int32_t height, int32_t t);
    static IntArray* getRGBBuffer(IntArray* current);

    // Flags 0 to 7 -> MIDP Sprite transform; the compositions of a transform
    // with one more flip or quarter turn.
    static constexpr int32_t s_toMidpTransform[8] = {0, 2, 1, 3, 5, 7, 4, 6};
    static constexpr int32_t s_composeFlipX[8] = {1, 0, 3, 2, 6, 7, 4, 5};
    static constexpr int32_t s_composeFlipY[8] = {2, 3, 0, 1, 5, 4, 7, 6};
    static constexpr int32_t s_composeRotate[8] = {4, 5, 6, 7, 3, 2, 1, 0};
    static int32_t compose(const int32_t* table, int32_t flags) { return table[flags & 7] | (flags & ~7); }

    static void clinit();
    static void requestGc();
    // Makes s_rgbBuffer (or the other buffer) when missing.
    static IntArray* rgbBuffer();

    static inline int8_t& s_gcOnLoad = ASprite_statics.s_gcOnLoad;
    static inline IntArray*& s_rectScratch = ASprite_statics.s_rectScratch;
    static inline int32_t& s_measureOnly = ASprite_statics.s_measureOnly;
    static inline int32_t& s_boundsMinX = ASprite_statics.s_boundsMinX;
    static inline int32_t& s_boundsMinY = ASprite_statics.s_boundsMinY;
    static inline int32_t& s_boundsMaxX = ASprite_statics.s_boundsMaxX;
    static inline int32_t& s_boundsMaxY = ASprite_statics.s_boundsMaxY;
    static inline ObjectArray*& s_cacheKeys = ASprite_statics.s_cacheKeys;
    static inline ObjectArray*& s_cacheImages = ASprite_statics.s_cacheImages;
    static inline IntArray*& s_cacheNext = ASprite_statics.s_cacheNext;
    static inline IntArray*& s_cacheSize = ASprite_statics.s_cacheSize;
    static inline IntArray*& s_rgbBuffer = ASprite_statics.s_rgbBuffer;
    static inline IntArray*& s_transformBuffer = ASprite_statics.s_transformBuffer;

    // ---- fields ----
    int32_t cacheSlot = -1;
    int32_t moduleCount = 0;
    ShortArray* moduleWidths = nullptr;
    ShortArray* moduleHeights = nullptr;
    ShortArray* moduleParams = nullptr;
    ShortArray* moduleParamIndex = nullptr;  // pairs (module, first value)
    ByteArray* frameModuleCounts = nullptr;
    ShortArray* frameFirstModule = nullptr;
    Array* frameRects = nullptr;  // byte[4F], or short[4F] with kFlagOffsets16
    ByteArray* fmModules = nullptr;
    ByteArray* fmFlags = nullptr;
    ShortArray* fmX = nullptr;
    ShortArray* fmY = nullptr;
    ByteArray* animFrameCounts = nullptr;
    ShortArray* animFirstFrame = nullptr;
    ByteArray* aframeFrames = nullptr;
    ByteArray* aframeTimes = nullptr;
    ShortArray* aframeX = nullptr;
    ShortArray* aframeY = nullptr;
    ByteArray* aframeFlags = nullptr;
    ObjectArray* moduleMappings = nullptr;  // short[M] or null per set
    int32_t moduleMap = 0;
    ByteArray* imageData = nullptr;
    IntArray* moduleDataOffsets = nullptr;
    int32_t formatFlags = 0;
    ObjectArray* palettes = nullptr;  // int[colorCount] per palette
    int32_t paletteCount = 0;
    int32_t colorCount = 0;
    int32_t currentPalette = 0;
    int8_t hasTransparency = 0;
    int16_t pixelFormat = 0;
    int32_t pixelMask = 0;
    int32_t pixelBits = 0;
    ObjectArray* imageCache = nullptr;  // Image[M] or null per palette
    ByteArray* moduleTypes = nullptr;
    IntArray* moduleColors = nullptr;
    // Font state.
    int32_t lineHeight = 0;
    int32_t lineSpacing = 0;
    int32_t spaceWidth = 0;
    int32_t topOffset = 0;
    bool underline = false;
    bool bold = false;
    ObjectArray* charMapBuckets = nullptr;  // short[] of (character, frame) pairs per bucket
    int16_t bucketCount = 0;

    // Helpers for the sources.
    bool hasImages() const {
        return (uint32_t(formatFlags) & (spriteformat::kFlagImageData | spriteformat::kFlagHasImages)) != 0;
    }
    // Ring keys hold the module in 10 bits: larger banks are never registered.
    bool ringKeysFit() const { return moduleCount <= spriteformat::kCacheKeyModuleMask + 1; }
    int32_t moduleWidth(int32_t m) const { return uint16_t(moduleWidths->data()[m]); }
    int32_t moduleHeight(int32_t m) const { return uint16_t(moduleHeights->data()[m]); }
    // The frame-module range of a frame, checked against the tables; false
    // for a frame beyond the bank.
    bool frameModules(int32_t frame, int32_t& first, int32_t& count) const;
    // Animation frame k of an animation; -1 beyond the bank.
    int32_t aframeIndex(int32_t anim, int32_t aframe) const;
};
