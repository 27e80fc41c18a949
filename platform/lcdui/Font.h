// javax_microedition_lcdui_Font and text drawing: every font measures and
// draws with the one system font of the GDI layer.
#pragma once

#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Object.h"

class String;

class javax_microedition_lcdui_Font : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::javax_microedition_lcdui_Font;

    static constexpr int32_t FACE_SYSTEM = 0;
    static constexpr int32_t FACE_MONOSPACE = 32;
    static constexpr int32_t FACE_PROPORTIONAL = 64;
    static constexpr int32_t STYLE_PLAIN = 0;
    static constexpr int32_t STYLE_BOLD = 1;
    static constexpr int32_t STYLE_ITALIC = 2;
    static constexpr int32_t STYLE_UNDERLINED = 4;
    static constexpr int32_t SIZE_MEDIUM = 0;
    static constexpr int32_t SIZE_SMALL = 8;
    static constexpr int32_t SIZE_LARGE = 16;
    static constexpr int32_t FONT_STATIC_TEXT = 0;
    static constexpr int32_t FONT_INPUT_TEXT = 1;

    // Font(face, style, size): stores them and the system font's metrics.
    javax_microedition_lcdui_Font(int32_t face, int32_t style, int32_t size);
    TV_NO_REFERENCE_FIELDS(javax_microedition_lcdui_Font)

    // Slots 6 and 7.
    virtual int32_t getSize() { return m_size; }
    virtual int32_t getHeight() { return m_height; }

    // Face 0, style 0, size 0, made at the first call.
    static javax_microedition_lcdui_Font* getDefaultFont();
    // Specifier 0 or 1: the default font; anything else leaves
    // java_lang_IllegalArgumentException pending and answers null.
    static javax_microedition_lcdui_Font* getFont(int32_t specifier);
    // The cached Font of the key face | style | size, made on a miss.
    static javax_microedition_lcdui_Font* getFont(int32_t face, int32_t style, int32_t size);

    void initMetrics();

    int32_t getFace() const { return m_face; }
    int32_t getStyle() const { return m_style; }
    int32_t getBaselinePosition() const { return m_ascent; }
    bool isPlain() const { return m_style == STYLE_PLAIN; }
    bool isBold() const { return (m_style & STYLE_BOLD) != 0; }
    bool isItalic() const { return (m_style & STYLE_ITALIC) != 0; }
    bool isUnderlined() const { return (m_style & STYLE_UNDERLINED) != 0; }

    // Widths in pixels; a range is cut to the text, an offset beyond it gives 0.
    int32_t stringWidth(String* text);
    int32_t substringWidth(String* text, int32_t offset, int32_t length);
    int32_t charsWidth(CharArray* characters, int32_t offset, int32_t length);
    int32_t charWidth(char16_t character);

    int32_t m_face;
    int32_t m_style;
    int32_t m_size;
    int32_t m_ascent = 0;
    int32_t m_height = 0;
};

// Renders count characters with the system font into a w x h buffer of
// 32-bit pixels (rows rowSize bytes apart): the text in the colour (ARGB,
// alpha ignored), everything else 0x0000F81F. Rendering is cut to the
// buffer. False when no DC, font or DIB section could be had.
bool RenderTextToDIB(const char16_t* text, int32_t count, uint32_t* buffer, int32_t width, int32_t height,
                     int32_t* rowSize, uint32_t argb);

// The text's top-left corner for an anchor (0 counts as TOP | LEFT): LEFT,
// TOP, RIGHT, BOTTOM, HCENTER, BASELINE in that order, each overriding the
// earlier result on its axis; VCENTER is ignored.
void TextAnchorOffset(int32_t width, int32_t height, int32_t ascent, int32_t anchor, int32_t x, int32_t y,
                      int32_t* left, int32_t* top);
