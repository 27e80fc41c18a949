// The promotion module's drawing: the loading bar, the pages, the list, the
// select box, the arrows and the back soft key, in the module's own bitmap
// font; the texts wrapped once loading ends; the menus' blinking badge.
#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "engine/GameEngine.h"
#include "game/online/PomarqModule.h"
#include "game/online/PromotionFormat.h"
#include "game/shell/Pomarq.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

using P = PomarqModule;
using State = PomarqModule::State;
using Action = PomarqModule::Action;
using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

// Breaks the promotion's texts into lines and draws its screens in the module's bitmap font. paint
// chooses between the loading bar and the current page; paintPage lays out the select box first,
// then draws the page, the soft key and the arrows, and paint adds the box on top. drawText leaves
// the size of its text in s_textWidth and s_textHeight, so those hold only until the next text.
// prepareTexts and prepareNotice insert the line ends beforehand, because drawText breaks nowhere
// else.
constexpr int32_t HCENTER = Graphics::HCENTER, VCENTER = Graphics::VCENTER, LEFT = Graphics::LEFT,
                  RIGHT = Graphics::RIGHT, TOP = Graphics::TOP, BOTTOM = Graphics::BOTTOM;

constexpr int32_t kBlank = 32;
constexpr char16_t kBreakSign = u'|';
constexpr char16_t kLineFeed = 10;
// wrapText stores a count and two numbers for each line, so LINE_BREAK_WORDS must be at least 1 +
// 2 * 24 = 49.
constexpr int32_t kMaxWrappedLines = 24;
constexpr int32_t kPreparedLines = 3;
constexpr int32_t kPoolLineSeparator = 91;
constexpr int32_t kPoolSignLanguage = 109;
constexpr int32_t kPoolMiddleSign = 24;
constexpr int32_t kAllChecks = 7;
constexpr int32_t kBadgeBlinkMs = 800;

// Colours.
constexpr int32_t kBlack = 0x000000, kWhite = 0xFFFFFF, kLoadingBar = 0xFF0000, kAltSelectBox = 0xFF7F00;
constexpr int32_t kPressedOutline = 0xDE9C00, kPressedFill = 0x5800F2, kListCursor = 0xFC7704, kArrowOutline = 0x00B4EF;
constexpr int32_t kGradientFrom = 0xFAD12D, kGradientTo = 0xF14615;

// Shared images.
constexpr int32_t kLeftArrowPressed = 4, kLeftArrow = 5, kRightArrowPressed = 6, kRightArrow = 7, kBackIcon = 8,
                  kSelectIcon = 9, kPageImage = 10, kSoftKeyFrame = 12, kSoftKeyPressed = 13;

// Font colours (the font images).
constexpr int32_t kStoredColour = 0, kBlueColour = 1, kRedColour = 2;

int64_t now() { return cGameEngine::s_frameClock; }

int32_t widthOf(Image* image) { return image != nullptr ? image->getWidth() : 0; }
int32_t heightOf(Image* image) { return image != nullptr ? image->getHeight() : 0; }

// A missing image draws nothing, and widthOf and heightOf count it as 0, so a page can still be
// laid out without it.
void drawImage(Graphics* g, Image* image, int32_t x, int32_t y, int32_t anchor) {
    if (image != nullptr) g->drawImage(image, x, y, anchor);
}

std::u16string unitsOf(String* s) {
    return s != nullptr ? std::u16string(s->m_chars, size_t(s->length())) : std::u16string();
}

String* stringOf(const std::u16string& units) {
    String* s = newObject<String>();
    if (s != nullptr) s->initChars(units.data(), 0, int32_t(units.size()));
    return s;
}

// Only the capital N makes a line end here. The bound on i + 1 lets a backslash stand as the last
// character.
bool isBackslashN(const std::u16string& t, size_t i) { return t[i] == u'\\' && i + 1 < t.size() && t[i + 1] == u'N'; }

// The glyph width alone (blanks and break signs count this when wrapping).
int32_t glyphWidth(int32_t c) { return P::glyphField(c, 2); }

Image* fontImage() {
    ObjectArray* images = P::s_fontImages;
    const int32_t n = P::s_fontColour;
    Image* image = images != nullptr && n >= 0 && n < images->m_length ? static_cast<Image*>(images->data()[n]) : nullptr;
    // Falls back to the image with the stored colours when the recoloured one is absent or the
    // colour number is out of range.
    return image != nullptr || images == nullptr ? image : static_cast<Image*>(images->data()[0]);
}

// A row leads to a name number, and that number to a text and an icon. The -1 for an unknown row
// passes through listTextId, listIcon and drawTextId, so that such a row simply shows nothing.
int32_t listNameIndex(int32_t list, int32_t row) {
    auto* a = P::s_listNameIndex != nullptr ? static_cast<IntArray*>(P::s_listNameIndex->data()[list]) : nullptr;
    return a != nullptr && row >= 0 && row < a->m_length ? a->data()[row] : -1;
}

int32_t listTextId(int32_t list, int32_t name) {
    auto* a = P::s_listTextIds != nullptr ? static_cast<IntArray*>(P::s_listTextIds->data()[list]) : nullptr;
    return a != nullptr && name >= 0 && name < a->m_length ? a->data()[name] : -1;
}

Image* listIcon(int32_t list, int32_t name) {
    auto* icons = P::s_listIcons != nullptr ? static_cast<ObjectArray*>(P::s_listIcons->data()[list]) : nullptr;
    return icons != nullptr && name >= 0 && name < icons->m_length ? static_cast<Image*>(icons->data()[name]) : nullptr;
}

int32_t namesIn(int32_t list) {
    auto* names = P::s_listNames != nullptr ? static_cast<ObjectArray*>(P::s_listNames->data()[list]) : nullptr;
    return names != nullptr ? names->m_length : 0;
}

// Measures the text id (without drawing): the widest line and the height.
void measure(int32_t id) {
    // drawText clears this flag itself and returns before touching the graphics, so a null
    // Graphics is fine and the font colour stays as it was.
    P::s_measureOnly = true;
    P::drawTextId(id, nullptr, 0, 0, 0);
}

// Lines of a text as drawText reads them: the line ends it counts (at most
// MAX_LINE_ENDS), each line's width.
struct Layout {
    int32_t lines = 1;
    // One more slot than line ends, since n line ends make n + 1 lines.
    int32_t widths[PomarqModule::MAX_LINE_ENDS + 1] = {};
};

// Has to read the characters by the same rules as the loop in drawText; if the two differ, lines
// are centred or right-aligned by wrong widths.
Layout layOut(const std::u16string& t) {
    Layout l;
    int32_t width = 0;
    bool any = false;
    auto endLine = [&] {
        // Each advance includes the spacing, and the one after the last glyph is taken off again.
        // Glyphs 6 and 5 wide with spacing -1 add up to 5 + 4 = 9, and 9 - (-1) = 10 is the width
        // covered.
        l.widths[l.lines - 1] = any ? width - P::s_charSpacing : 0;
        width = 0;
        any = false;
    };
    for (size_t i = 0; i < t.size(); ++i) {
        const char16_t c = t[i];
        // Once the limit of line ends is reached, further ones count as ordinary characters, which
        // keeps the index into widths in range.
        if (l.lines <= PomarqModule::MAX_LINE_ENDS && (c == kLineFeed || isBackslashN(t, i))) {
            if (c != kLineFeed) ++i;
            endLine();
            ++l.lines;
            continue;
        }
        int32_t w = 0;
        // A backslash before any other character takes the width of the backslash alone; the
        // character after it is passed over.
        if (c == u'\\' && i + 1 < t.size()) {
            w = P::advanceOf(u'\\');
            ++i;
        } else if (c > 1) {
            w = P::advanceOf(c);
        }
        width += w;
        any = true;
    }
    endLine();
    return l;
}

// The line that position i of a layout belongs to starts after a line end.
int32_t lineStartX(const Layout& l, int32_t line, int32_t x, int32_t anchor) {
    const int32_t w = l.widths[line];
    if ((anchor & RIGHT) != 0) return x - w;
    if ((anchor & HCENTER) != 0) return x - w / 2;
    return x;
}

bool present(String* s) { return s != nullptr && s->length() > 0; }

int32_t selectBoxWord(int32_t n) { return P::s_selectBox != nullptr ? P::s_selectBox->data()[n] : 0; }

}  // namespace

int32_t PomarqModule::advanceOf(int32_t c) {
    // A character beyond the glyph table advances by 0. Without this test it would have no width
    // but still get the spacing of -1 and pull the pen back.
    if (s_glyphs == nullptr || c < 0 || size_t(c) * size_t(4 + s_glyphExtra) >= size_t(s_glyphs->m_length)) return 0;
    return glyphWidth(c) + s_charSpacing;
}

void PomarqModule::setClipClamped(Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h) {
    if (g == nullptr) return;
    g->setClip(std::max(0, x), std::max(0, y), std::min(w, s_width), std::min(h, s_height));
}

void PomarqModule::drawTextId(int32_t id, Graphics* g, int32_t x, int32_t y, int32_t anchor) {
    String* text = id >= 0 && s_texts != nullptr && id < s_texts->m_length ? static_cast<String*>(s_texts->data()[id])
                                                                           : nullptr;
    drawText(text, g, x, y, anchor);
}

// Lays the text out completely before drawing, since the anchor needs the width of each line and
// the height of the whole. The size statics are set in every case, to 0 for a null text.
void PomarqModule::drawText(String* text, Graphics* g, int32_t x, int32_t y, int32_t anchor) {
    const std::u16string t = unitsOf(text);
    const Layout l = layOut(t);
    int32_t widest = 0;
    for (int32_t k = 0; k < l.lines; ++k) {
        widest = std::max(widest, l.widths[k]);
        if (s_lineWidths != nullptr && k < s_lineWidths->m_length) s_lineWidths->data()[k] = l.widths[k];
    }
    s_textWidth = text != nullptr ? widest : 0;
    // The height counts one line more than the text has: two lines of 12 pixels measure 36. The
    // vertical anchors and the page layouts work with this larger value.
    s_textHeight = text != nullptr ? (l.lines + 1) * s_lineHeight : 0;
    if (s_measureOnly || text == nullptr || g == nullptr) {
        // The flag holds for one call; left set, it would swallow the next text that should be
        // drawn.
        s_measureOnly = false;
        return;
    }
    int32_t top = y;
    if ((anchor & BOTTOM) != 0) top -= s_textHeight;
    else if ((anchor & VCENTER) != 0) top -= s_textHeight / 2;
    Image* font = fontImage();
    const int32_t fontW = widthOf(font), fontH = heightOf(font);
    const int32_t halfBlank = (glyphWidth(kBlank) + s_charSpacing) / 2;
    int32_t line = 0;
    int32_t lineTop = top;
    int32_t cx = lineStartX(l, 0, x, anchor);
    bool lineStart = false;
    for (size_t i = 0; i < t.size(); ++i) {
        char16_t c = t[i];
        // Comparing with the laid-out line count applies the same limit on line ends as layOut
        // did.
        if (line + 1 < l.lines && (c == kLineFeed || isBackslashN(t, i))) {
            if (c != kLineFeed) ++i;
            ++line;
            // Lines lie one pixel closer together than the line height.
            lineTop += s_lineHeight - 1;
            cx = lineStartX(l, line, x, anchor);
            lineStart = true;
            continue;
        }
        if (lineStart) {
            lineStart = false;
            // Blanks at a break shift the new line by half a blank: to the left for one just
            // before a line feed, to the right for one at the line's start, which is not drawn.
            // After a written backslash N, position i - 2 holds the backslash, so the left shift
            // does not occur.
            if (i >= 2 && t[i - 2] == u' ') cx -= halfBlank;
            if (c == u' ') {
                cx += halfBlank;
                continue;
            }
        }
        if (c == u'\\' && i + 1 < t.size()) ++i;  // the backslash's own glyph; the next character is skipped
        if (c <= 1) continue;
        const int32_t gx = glyphField(c, 0), gy = glyphField(c, 1);
        // Cuts the glyph to the font image, so that drawRegion is not asked for an area outside
        // it.
        const int32_t gw = std::min(glyphField(c, 2), fontW - gx), gh = std::min(glyphField(c, 3), fontH - gy);
        if (font != nullptr && gw > 0 && gh > 0) {
            setClipClamped(g, cx, lineTop, gw, gh);
            g->drawRegion(font, gx, gy, gw, gh, 0, cx, lineTop, TOP | LEFT);
        }
        cx += advanceOf(c);
    }
    // Each glyph narrowed the clip to its own cell; whatever is drawn next expects the whole
    // screen.
    g->setClip(0, 0, s_width, s_height);
    // Every drawn text sets the colour back to blue, so a caller that wants another colour has to
    // set it directly before each text.
    s_fontColour = kBlueColour;
}

// Finds line ends greedily and leaves them in s_lineBreaks: word 0 is the number of lines,
// followed by an end position and a width for each. An end is exclusive, and the next line starts
// there or, after a line feed, one character later. The array is shared, so the next call
// overwrites the result.
void PomarqModule::wrapText(String* text, int32_t width, bool signs) {
    if (s_lineBreaks == nullptr) s_lineBreaks = newShortArray(LINE_BREAK_WORDS);
    ShortArray* out = s_lineBreaks;
    if (out == nullptr) return;
    const std::u16string t = unitsOf(text);
    const int32_t length = int32_t(t.size());
    int32_t count = 0;
    auto record = [&](int32_t end, int32_t w) {
        if (count >= kMaxWrappedLines) return;
        out->data()[1 + 2 * count] = int16_t(end);
        out->data()[2 + 2 * count] = int16_t(w);
        ++count;
    };
    auto costOf = [&](char16_t c) {
        const bool breakable = c == u' ' || (signs && c == kBreakSign);
        // A character where a line may break costs its full glyph width; the others also get the
        // letter spacing.
        return breakable ? glyphWidth(c) : glyphWidth(c) + s_charSpacing;
    };
    int32_t start = 0, lineWidth = 0, lastBreak = -1, widthAtBreak = 0;
    int32_t i = 0;
    auto restartAt = [&](int32_t at) {
        start = at;
        i = at;
        lineWidth = 0;
        lastBreak = -1;
        widthAtBreak = 0;
    };
    while (i < length && count < kMaxWrappedLines) {
        const char16_t c = t[size_t(i)];
        if (c == kLineFeed) {
            // The line ends before the line feed, which belongs to neither line; wrapToLines drops
            // it when copying.
            record(i, lineWidth);
            restartAt(i + 1);
            continue;
        }
        const bool blank = c == u' ';
        const bool sign = signs && c == kBreakSign;
        const int32_t cost = costOf(c);
        // Looks ahead when a blank precedes a single last character, so that this character does
        // not stand alone. In "AB CD E" with no room for the E, the line ends after "AB " and the
        // next one holds "CD E".
        if (blank && i == length - 2 && lineWidth + cost + costOf(t[size_t(length - 1)]) > width) {
            // The last word moves to the next line.
            const int32_t cut = lastBreak >= start ? lastBreak + 1 : start + 1;
            record(cut, lastBreak >= start ? widthAtBreak : lineWidth);
            restartAt(cut);
            continue;
        }
        if (blank && lineWidth + cost > width) {
            int32_t after = i;
            while (after < length && t[size_t(after)] == u' ') ++after;
            // The whole run of blanks goes to the ending line, so the next starts with a word; the
            // recorded width leaves out the run.
            record(after, lineWidth);
            restartAt(after);
            continue;
        }
        // The test i > start prevents an endless loop: a sign too wide for an empty line would
        // otherwise restart at its own position again and again.
        if (sign && lineWidth + cost > width && i > start) {
            record(i, lineWidth);
            restartAt(i);
            continue;
        }
        // A letter that does not fit sends the line back to its last break. A word without any
        // break in its line is not cut and runs past the width.
        if (!blank && !sign && lineWidth + cost > width && lastBreak >= start) {
            record(lastBreak + 1, widthAtBreak);
            restartAt(lastBreak + 1);
            continue;
        }
        lineWidth += cost;
        if (blank || sign) {
            lastBreak = i;
            // Includes the blank or sign itself, matching the line end recorded one character
            // after it.
            widthAtBreak = lineWidth;
        }
        ++i;
    }
    // Records the rest as the last line. Nothing is left when the text ended with a line feed, so
    // no empty line is added.
    if (start < length && count < kMaxWrappedLines) record(length, lineWidth);
    out->data()[0] = int16_t(count);
}

String* PomarqModule::insertBreakSigns(String* text, int32_t) {
    std::u16string out;
    for (char16_t c : unitsOf(text)) {
        if (c == kLineFeed) {
            out += u' ';
            continue;
        }
        out += c;
        // These are the full-width comma, exclamation mark, question mark, semicolon and colon.
        // Text in such scripts may have no blanks, so a break is allowed after each of them.
        if (c == 0xFF0C || c == 0xFF01 || c == 0xFF1F || c == 0xFF1B || c == 0xFF1A) out += kBreakSign;
    }
    String* code = languageCode();
    // For one language, a text that offers no break at all gets the middle string at half its
    // length, before index 4 for eight characters. Texts of up to five characters stay whole.
    if (code != nullptr && code->equals(getStringConstant(kPoolSignLanguage)) &&
        out.find(kBreakSign) == std::u16string::npos && out.find(u' ') == std::u16string::npos && out.size() > 5) {
        out.insert(out.size() / 2, unitsOf(getStringConstant(kPoolMiddleSign)));
    }
    return stringOf(out);
}

String* PomarqModule::stripBreakSigns(String* text) {
    std::u16string out = unitsOf(text);
    // The signs only guide wrapText and must go before the text is drawn. A sign that was in the
    // text from the start is removed as well.
    out.erase(std::remove(out.begin(), out.end(), kBreakSign), out.end());
    return stringOf(out);
}

String* PomarqModule::wrapToLines(String* text, int32_t width, int32_t maxLines, bool signs) {
    if (text == nullptr) return nullptr;
    if (signs) text = insertBreakSigns(text, width);
    if (text == nullptr) return nullptr;
    // The positions in s_lineBreaks refer to the text with its signs inserted, so the copy below
    // has to use that same string.
    wrapText(text, width, signs);
    const std::u16string t = unitsOf(text);
    const std::u16string separator = unitsOf(getStringConstant(kPoolLineSeparator));
    std::u16string out;
    const int32_t count = s_lineBreaks != nullptr ? s_lineBreaks->data()[0] : 0;
    int32_t from = 0;
    for (int32_t k = 0; k < count; ++k) {
        const int32_t end = std::min<int32_t>(s_lineBreaks->data()[1 + 2 * k], int32_t(t.size()));
        if (from != 0) {
            // The text so far loses its blanks at both ends.
            const size_t first = out.find_first_not_of(u" \t");
            const size_t last = out.find_last_not_of(u" \t");
            out = first == std::u16string::npos ? std::u16string() : out.substr(first, last - first + 1);
            // Lines beyond maxLines are dropped without a mark. The test comes after the trimming,
            // so the kept text does not end in a blank.
            if (k >= maxLines) break;
            out += separator;
        }
        for (int32_t j = from; j < end; ++j) {
            // wrapText puts the end of a line before its line feed, so the feed is the first
            // character of the next piece; copying it would double the line end.
            if (j == from && k > 0 && t[size_t(j)] == kLineFeed) continue;
            out += t[size_t(j)];
        }
        from = end;
    }
    return stringOf(out);
}

// Replaces the entries of s_texts with their wrapped form. It needs the glyph widths, the shared
// sizes and the icons, so it has to run after the stages that load them.
void PomarqModule::prepareTexts() {
    if (s_texts == nullptr) return;
    const int32_t textWidth = s_width;
    const int32_t w5 = PomarqModule_statics.s_sharedWidth[kLeftArrow];
    // The room for a name in a list row: the list width paintListPage uses, less two margins of a
    // hundredth. On a 240 by 320 screen with arrows 10 wide that is 240 - 30 - 4 = 206, and the
    // row icon comes off below.
    const int32_t rowText = s_width - 3 * w5 - (s_width > s_height ? w5 / 2 : 0) - 2 * (s_width / 100);
    for (int32_t id = 0; id < s_texts->m_length; ++id) {
        auto* text = static_cast<String*>(s_texts->data()[id]);
        if (text == nullptr) continue;
        int32_t w = textWidth;
        // The first twelve texts from s_textBase on, and any before them, are wrapped; beyond
        // those just the names of the two lists are, and the rest stay as loaded.
        bool wrap = id < s_textBase + 12;
        for (int32_t list = 0; list < 2; ++list) {
            if (id < PomarqModule_statics.s_firstNameId[list] || id > PomarqModule_statics.s_lastNameId[list]) continue;
            wrap = true;
            // Each list's names fit beside that list's row icon.
            if (namesIn(list) >= 2) w = rowText - rowIconWidth(list);
        }
        if (!wrap) continue;
        // This text is drawn over the base link picture, so it gets half of that picture's width.
        if (id == s_textBase) w = widthOf(itemImage(s_baseLinkItem)) / 2;
        s_texts->data()[id] = stripBreakSigns(wrapToLines(text, w, kPreparedLines, true));
    }
}

// Turns the notice into upper case and breaks it into lines. A notice that does not fit or holds a
// character outside the accepted range is dropped whole by setting s_notice to null, and paintPage
// then leaves it out.
void PomarqModule::prepareNotice() {
    String* notice = s_notice;
    if (notice == nullptr || notice->length() == 0) {
        s_notice = nullptr;
        return;
    }
    String* upper = notice->toUpperCase();
    const std::u16string src = unitsOf(upper);
    const std::u16string separator = unitsOf(getStringConstant(kPoolLineSeparator));
    std::u16string out;
    int32_t lines = 1, width = 0, blankAt = 0, widthAtBlank = 0;
    for (size_t i = 0; i < src.size(); ++i) {
        const char16_t c = src[i];
        const bool backslashEnd = c == u'\\' && i + 1 < src.size() && (src[i + 1] == u'n' || src[i + 1] == u'N');
        if (c == kLineFeed || backslashEnd) {
            if (backslashEnd) ++i;
            if (out.empty()) continue;  // a line end at the start is dropped
            // In a notice of three short parts, the second line end raises lines to 3 and the
            // notice is dropped.
            if (++lines == kPreparedLines) {
                s_notice = nullptr;
                return;
            }
            out += kLineFeed;
            width = 0;
            continue;
        }
        if ((c < 32 || c > 122) && c != 0x82) {
            s_notice = nullptr;
            return;
        }
        out += c;
        // Adds glyph widths without the letter spacing, which is 0 or -1, so the sum is at least
        // the drawn width.
        width += glyphWidth(c);
        if (c == u' ') {
            blankAt = int32_t(out.size()) - 1;
            widthAtBlank = width;
        }
        if (width >= s_width) {
            if (lines == kPreparedLines) {
                s_notice = nullptr;
                return;
            }
            if (size_t(blankAt) == i) {
                out += separator;
                width = 0;
            } else if (blankAt == 0) {
                s_notice = nullptr;
                return;
            } else {
                out.replace(size_t(blankAt), 1, separator);
                // What followed the blank is now on the new line: with 125 in all and 90 up to the
                // blank, the new line starts with 35.
                width -= widthAtBlank;
            }
            ++lines;
        }
    }
    String* result = stringOf(out);
    s_notice = isValidValue(result, kAllChecks) ? result : nullptr;
}

void PomarqModule::drawProgressBar(Graphics* g, int32_t y, int32_t width, int32_t value, int32_t total) {
    if (total <= 0) return;
    value = std::min(value, total);
    const int32_t x = (s_width - width) / 2;
    g->setColor(kWhite);
    g->drawRect(x, y, width, 6);
    g->setColor(kLoadingBar);
    // The bar fills the inside of the frame in proportion, plus one pixel so that something shows
    // at 0: width 180, value 3 of 12 gives 176 * 3 / 12 + 1 = 45. The lower bound matters because
    // the first loading stage is -1.
    g->fillRect(x + 2, y + 2, (width - 4) * std::max(value, 0) / total + 1, 3);
}

void PomarqModule::drawArrow(Graphics* g, int32_t x, int32_t y, int32_t size, int32_t colour, bool vertical,
                             bool flipped) {
    // An odd size puts the tip in the middle of the base: 18 becomes 17, with 8 pixels on either
    // side. The point x, y is the tip; unflipped arrows point up or right, flipped ones down or
    // left.
    if ((size & 1) == 0) --size;
    const int32_t h = size / 2;
    const int32_t dir = flipped ? -1 : 1;
    g->setColor(kArrowOutline);
    if (vertical) {
        g->fillTriangle(x, y, x - h, y + h * dir, x + h, y + h * dir);
        g->setColor(colour);
        // A second, smaller triangle inside the first leaves the outline colour visible as a
        // border.
        g->fillTriangle(x, y + dir, x - h + 2, y + (h - 1) * dir, x + h - 2, y + (h - 1) * dir);
    } else {
        g->fillTriangle(x, y, x - h * dir, y - h, x - h * dir, y + h);
        g->setColor(colour);
        g->fillTriangle(x - dir, y, x + (1 - h) * dir, y - h + 2, x + (1 - h) * dir, y + h - 2);
    }
}

// The colour changes from row to row, fromRgb at the top towards toRgb at the bottom; each row is
// a line of a single colour.
void PomarqModule::fillHorizontalGradient(Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h, int32_t fromRgb,
                                          int32_t toRgb, bool) {
    // Cut to the screen before the colours are computed, so the whole range is spread over the
    // visible rows. A height of 0 or less skips the loop and with it the division by h.
    h = std::min(h, s_height - y);
    w = std::min(w, s_width - x);
    for (int32_t k = 0; k < h; ++k) {
        int32_t colour = 0;
        for (int32_t shift : {16, 8, 0}) {
            const int32_t a = (fromRgb >> shift) & 0xFF, b = (toRgb >> shift) & 0xFF;
            // Each channel is interpolated in whole numbers: from 250 to 241 over 90 rows, row 45
            // gives 250 - 405 / 90 = 246, as the division drops the half.
            colour |= (a + (b - a) * k / h) << shift;
        }
        g->setColor(colour);
        g->drawLine(x, y + k, x + w, y + k);
    }
}

void PomarqModule::paint(Graphics* g) {
    if (!Pomarq::s_isAvailable || g == nullptr) return;
    g->setClip(0, 0, s_width, s_height);
    if (s_state == State::LOADING) {
        g->setColor(kBlack);
        g->fillRect(0, 0, s_width, s_height);
        drawProgressBar(g, s_height / 2, s_width * 3 / 4, s_loadStage, s_loadStageEnd);
        String* label = s_loadingLabel != nullptr ? s_loadingLabel->trim() : nullptr;
        if (present(label)) {
            g->setColor(kWhite);
            g->drawString(label, s_width / 2, s_height / 2 - 5, BOTTOM | HCENTER);
        }
    } else if (s_state == State::BROWSING) {
        paintPage(g);
        // The box blinks, shown in the second half of each second, but stays visible while it is
        // pressed. It follows paintPage, which computes its place and would otherwise paint over
        // it.
        if (now() % 1000 > 500 || Pomarq::s_pointerHover == Action::TAP_SELECT) drawSelectBox(g);
    }
}

// Fills s_selectBox with width, height, x and y, sized to the select text. paintPage calls it for
// every frame, so a change of page or text needs no other update.
void PomarqModule::layoutSelectBox() {
    if (s_selectBox == nullptr) s_selectBox = newIntArray(4);
    if (s_selectBox == nullptr) return;
    int32_t* b = s_selectBox->data();
    measure(s_selectText);
    const int32_t blankHeight = glyphField(kBlank, 3);
    int32_t h = blankHeight / 3 + s_textHeight;
    // Keeps the box height and the text height both even or both odd, so that halving them centres
    // the text exactly: a height of 35 for a text of 30 becomes 36.
    if (((h + s_textHeight) & 1) != 0) ++h;
    const int32_t w = s_textWidth + glyphWidth(kBlank) / 2;
    b[0] = w;
    b[1] = h;
    b[2] = s_width / 2 - w / 2;
    // In the list layout only the size and x are refreshed here; the y word keeps its earlier
    // value.
    if (Pomarq::s_listLayout) return;
    if (s_page == s_keyedItem || s_page == s_baseLinkItem) {
        b[3] = s_lowerY - h / 2;
    } else if (s_altStyle && s_page == s_altItem) {
        // Here the box's top edge is set, while the other two cases centre the box on their line.
        b[3] = s_height * 80 / 100;
    } else {
        b[3] = s_middleY - h / 2;
    }
}

void PomarqModule::drawSelectBox(Graphics* g) {
    if (!s_pageHasLink || s_selectBox == nullptr) return;
    const int32_t w = selectBoxWord(0), h = selectBoxWord(1), x = selectBoxWord(2), y = selectBoxWord(3);
    g->setColor(s_altStyle ? kAltSelectBox : s_selectBoxColour);
    if (Pomarq::s_pointerHover == Action::TAP_SELECT) {
        g->setColor(kPressedOutline);
        // Two frames just outside the box form the pressed border; the box itself is then filled
        // in the pressed colour set below.
        g->drawRect(x - 2, y - 2, w + 3, h + 4);
        g->drawRect(x - 1, y - 1, w + 1, h + 2);
        g->setColor(kPressedFill);
    }
    g->fillRect(x, y, w, h + 1);
    s_fontColour = kStoredColour;
    drawTextId(s_selectText, g, s_width / 2, y + h / 2, VCENTER | HCENTER);
}

void PomarqModule::paintSoftKeys(Graphics* g) {
    // In command mode the back action is offered by the Command object made in loadTexts, so no
    // key is drawn.
    if (s_commandMode) return;
    Image* frame = sharedImage(Pomarq::s_pointerHover == Action::BACK ? kSoftKeyPressed : kSoftKeyFrame);
    drawImage(g, frame, s_width - s_rightMargin, s_height - 2, BOTTOM | RIGHT);
    const int32_t w8 = widthOf(sharedImage(kBackIcon)), w12 = widthOf(sharedImage(kSoftKeyFrame));
    const int32_t h9 = heightOf(sharedImage(kSelectIcon)), h12 = heightOf(sharedImage(kSoftKeyFrame));
    // Both images are anchored at their right edge, so half the difference of their widths centres
    // the icon in the frame: an icon 20 wide in a frame of 40 moves 10 to the left.
    drawImage(g, sharedImage(kBackIcon), s_width - s_rightMargin + w8 / 2 - w12 / 2, s_height - 2 + h9 / 2 - h12 / 2,
              BOTTOM | RIGHT);
}

void PomarqModule::paintPage(Graphics* g) {
    // Comes first because the notice is placed by the box's y. It also measures a text, so
    // s_textWidth and s_textHeight have to be measured again for the page's own texts.
    layoutSelectBox();
    g->setColor(s_altStyle ? kBlack : kWhite);
    g->fillRect(0, 0, s_width, s_height);
    Image* image = itemImage(s_page);
    const int32_t iw = widthOf(image), ih = heightOf(image);
    const int32_t lh = s_lineHeight;
    if (Pomarq::s_listLayout) {
        paintListPage(g);
    } else if (s_altStyle && s_page == s_altItem) {
        drawImage(g, image, s_width / 2, s_height * 8 / 100, TOP | HCENTER);
        s_fontColour = kStoredColour;
        drawTextId(s_textBase + 2, g, s_width / 2, s_height * 60 / 100, VCENTER | HCENTER);
    } else if (s_page == s_keyedItem) {
        // The header image is drawn only on screens at least 128 high, so on lower ones it must
        // take no room.
        const int32_t header = s_height >= 128 ? heightOf(sharedImage(kPageImage)) : 0;
        int32_t y = header * 3 / 5 + s_topMargin;
        struct Stem {
            int32_t above, width, height, dx, colour;
        };
        constexpr Stem kStems[] = {{220, 3, 54, 20, 0xCCCCCC}, {140, 2, 37, 14, 0xD7D7D7}, {100, 1, 26, 11, 0xDCB9B8}};
        for (const Stem& s : kStems) {
            // The table runs from large to small and the first match ends the search: a picture
            // 150 wide gets the stem 2 wide and 37 high, one of 100 or less gets none.
            if (iw > s.above) {
                g->setColor(s.colour);
                g->fillRect(s_width / 2 + s.dx, y, s.width, s.height);
                y += s.height;
                break;
            }
        }
        // From here on y is the bottom edge of the picture: both images stand on it, and the space
        // for the notice begins there.
        y += ih;
        drawImage(g, image, s_width / 2, y, BOTTOM | HCENTER);
        drawImage(g, s_languageImage, s_width / 2 + iw / 2 + 1, y, BOTTOM | RIGHT);
        if (s_height >= 128) drawImage(g, sharedImage(kPageImage), s_width / 2, s_topMargin, TOP | HCENTER);
        if (s_notice != nullptr) {
            // The room between picture and select box. With a line height of 12, a room of 20 puts
            // the notice 4 pixels below the picture, while a room of 40 centres it.
            const int32_t rest = selectBoxWord(3) - y;
            s_fontColour = kRedColour;
            if (rest < 2 * lh) drawText(s_notice, g, s_width / 2, y + lh / 3, TOP | HCENTER);
            else drawText(s_notice, g, s_width / 2, y + rest / 2, VCENTER | HCENTER);
        }
    } else if (s_page == s_baseLinkItem) {
        const int32_t gw = iw * 70 / 100;
        fillHorizontalGradient(g, s_width / 2 - gw / 2, s_height / 2 - ih / 4, gw, ih / 2, kGradientFrom, kGradientTo,
                               false);
        drawImage(g, image, s_width / 2, s_height / 2, VCENTER | HCENTER);
        if (s_height >= 128) drawImage(g, sharedImage(kPageImage), s_width / 2, s_topMargin, TOP | HCENTER);
        if (s_baseLinkImage == nullptr) {
            const int32_t previous = s_fontColour;
            // Measured right before use, as the title is drawn from its top edge and has to be
            // raised by half its height.
            measure(s_pageTitleText);
            s_fontColour = kStoredColour;
            drawTextId(s_pageTitleText, g, s_width / 2, s_height / 2 - s_textHeight / 2, TOP | HCENTER);
            // Drawing the title has set the colour back to blue, so the earlier value is put back.
            s_fontColour = previous;
        } else {
            drawImage(g, s_baseLinkImage, s_width / 2, s_height / 2, VCENTER | HCENTER);
        }
    } else {
        measure(s_pageTitleText);
        const int32_t th = s_textHeight, tw = s_textWidth;
        const int32_t w12 = widthOf(sharedImage(kSoftKeyFrame)), h12 = heightOf(sharedImage(kSoftKeyFrame));
        const int32_t w9 = widthOf(sharedImage(kSelectIcon)), h9 = heightOf(sharedImage(kSelectIcon));
        // A title so wide that it would run under the images in the lower corners keeps their
        // height free below it: at 240 wide with a frame of 40, that starts above 160.
        const int32_t extra = tw > s_width - 2 * w12 ? h12 : tw > s_width - 2 * w9 ? h9 : 0;
        // The free height is split into three equal gaps, above the picture, below it and under
        // the title. With height 320, picture 200 and title 24, free is 96: the picture stands at
        // 32 and the title at 200 + 64 = 264.
        int32_t free = std::max(0, s_height - (th + extra + ih));
        int32_t shift = 0;
        // A title of two or more lines is counted as one line for the gaps and moved up by half a
        // line. With a line height of 12 the example's title then starts at 258.
        if (th > 2 * lh && lh / 2 < free / 3) {
            free = std::max(0, s_height - (2 * lh + extra + ih));
            shift = lh / 2;
        }
        int32_t gap = free / 3;
        if (extra > 0) {
            int32_t free2 = std::max(0, s_height - (th + ih));
            if (th > 2 * lh && th - 2 * lh < free2 / 3) free2 = std::max(0, s_height - (2 * lh + ih));
            const int32_t gap2 = free2 / 3;
            // The roomier layout without the reserve is taken if the title would still end above
            // the soft key frame.
            if (th + 2 * gap2 + ih < s_height - h12) gap = gap2;
        }
        drawImage(g, image, s_width / 2, gap, TOP | HCENTER);
        if (s_altStyle) s_fontColour = kStoredColour;
        drawTextId(s_pageTitleText, g, s_width / 2, ih + 2 * gap - shift, TOP | HCENTER);
    }
    paintSoftKeys(g);
    if (s_enabledCount >= 2) {
        // Runs through 4, 3, 2, 1, 0, 1, 2, 3 in steps of 80 ms, so the arrows swing once in 640
        // ms.
        const int32_t bounce = std::abs(int32_t((now() / 80) % 8) - 4);
        const bool leftPressed = s_movedLeft || Pomarq::s_pointerHover == Action::LEFT;
        const bool rightPressed = s_movedRight || Pomarq::s_pointerHover == Action::RIGHT;
        Image* left = sharedImage(leftPressed ? kLeftArrowPressed : kLeftArrow);
        Image* right = sharedImage(rightPressed ? kRightArrowPressed : kRightArrow);
        s_arrowFrames += (leftPressed ? 1 : 0) + (rightPressed ? 1 : 0);
        // The left arrow hangs on its right edge and the right one on its left edge, so one x
        // keeps both equally far from their screen borders.
        const int32_t x = widthOf(left) + bounce + 1;
        drawImage(g, left, x, s_height / 2, VCENTER | RIGHT);
        drawImage(g, right, s_width - x, s_height / 2, VCENTER | LEFT);
        // After a move the pressed arrow stays visible for five painted frames, then both flags
        // are cleared. Two pressed arrows count twice per frame and end sooner.
        if (s_arrowFrames > 4) {
            s_movedLeft = false;
            s_movedRight = false;
            s_arrowFrames = 0;
        }
    }
}

// Draws the list and also works out its place: the s_list fields and the arrow positions are set
// anew with each paint, so they describe the list as last shown.
void PomarqModule::paintListPage(Graphics* g) {
    const int32_t list = s_listCategory;
    int32_t y = s_topMargin;
    if (s_height > 128) {
        Image* image = itemImage(s_page);
        drawImage(g, image, s_width / 2, y, TOP | HCENTER);
        y += heightOf(image);
    }
    measure(s_pageTitleText);
    const int32_t th = s_textHeight;
    s_fontColour = kRedColour;
    drawTextId(s_pageTitleText, g, s_width / 2, y, TOP | HCENTER);
    const int32_t titleBottom = y + th;
    const int32_t rowHeight = std::max(2 * s_lineHeight, heightOf(listIcon(list, listNameIndex(list, 0))));
    // At least 1, because the row height is a divisor below and would be 0 without font and icon.
    s_listRowHeight = std::max(rowHeight, 1);
    const int32_t m = s_height * 7 / 100;
    // a1 is the room that lies evenly around the middle of the screen, a2 the room down to the
    // soft key. The list is centred on the screen if it fits a1, otherwise it uses a2. With height
    // 320, title bottom 100 and a frame of 20, they are 120 and 198.
    const int32_t a1 = (s_height / 2 - titleBottom) * 2;
    const int32_t a2 = s_height - heightOf(sharedImage(kSoftKeyFrame)) - 2 - titleBottom;
    int32_t visible = s_listSize;
    if (a1 / s_listRowHeight < s_listSize) {
        // If even a2 is too small, rows are left out and a margin m is kept above and below for
        // the arrows: with a2 = 198, m = 22 and rows of 24, ten entries show 154 / 24 = 6 rows.
        if (a2 / s_listRowHeight < s_listSize) visible = std::max(1, (a2 - 2 * m) / s_listRowHeight);
        s_listTop = titleBottom + a2 / 2 - visible * s_listRowHeight / 2;
    } else {
        s_listTop = titleBottom + a1 / 2 - s_listSize * s_listRowHeight / 2;
    }
    s_listVisibleRows = visible;
    // Far away unless drawn, so the pen never finds an arrow that is not there.
    s_upArrowY = -s_height * 4;
    s_downArrowY = -s_height * 4;
    if (visible < s_listSize) {
        if (s_listFirstRow > 0) {
            s_upArrowY = s_listTop - m;
            drawArrow(g, s_width / 2, s_upArrowY, m, Pomarq::s_pointerHover == Action::UP ? kArrowOutline : kWhite, true,
                      false);
        }
        if (s_listFirstRow + visible < s_listSize) {
            // Marks the top of a strip m high below the rows; the flipped arrow has its tip at the
            // strip's lower end, hence the + m when drawing.
            s_downArrowY = s_listTop + visible * s_listRowHeight;
            drawArrow(g, s_width / 2, s_downArrowY + m, m, Pomarq::s_pointerHover == Action::DOWN ? kArrowOutline : kWhite,
                      true, true);
        }
    }
    const int32_t w5 = widthOf(sharedImage(kLeftArrow));
    // prepareTexts wrapped the names for this same width; a change here has to be made there too.
    s_listWidth = s_width - 3 * w5 - (s_height < s_width ? w5 / 2 : 0);
    s_listX = s_width / 2 - s_listWidth / 2;
    const int32_t iconX = s_listX + s_width / 100;
    // The width of the list's first icon sets the text column for every row, so the names line up
    // even if the icons differ in width.
    const int32_t textX = iconX + widthOf(listIcon(list, 0)) + s_width / 100;
    const int32_t lastName = namesIn(list) - 1;
    int32_t centreY = s_listTop + s_listRowHeight / 2 + 1;
    for (int32_t r = s_listFirstRow; r < s_listFirstRow + visible && r < s_listSize; ++r) {
        const int32_t name = listNameIndex(list, r);
        drawImage(g, listIcon(list, name), iconX, centreY, VCENTER | LEFT);
        // Set again for the row itself, because drawText returns to blue after each text.
        if (name == lastName) s_fontColour = kRedColour;
        drawTextId(listTextId(list, name), g, textX, centreY, VCENTER | LEFT);
        centreY += s_listRowHeight;
    }
    g->setColor(kListCursor);
    // The frame is not limited to the visible rows, so s_currentItem has to lie within them for
    // the cursor to land on a row.
    g->drawRect(s_listX, s_listTop + (Pomarq::s_currentItem - s_listFirstRow) * s_listRowHeight, s_listWidth,
                s_listRowHeight);
}

// Answers whether the badge is in use at all, so the result is true in the dark half of the blink
// as well.
bool PomarqModule::drawNewBadge(Graphics* g, Image* badge, int32_t x, int32_t y, int32_t anchor) {
    if (wasVisited() || !Pomarq::s_isAvailable || badge == nullptr || g == nullptr) return false;
    const int64_t t = now();
    // The state flips once more than 800 ms have passed since the last flip. This is checked only
    // when painting, so a pause between paints causes one flip, not several.
    if (t - s_badgeTime > kBadgeBlinkMs) {
        s_badgeShown = !s_badgeShown;
        s_badgeTime = t;
    }
    if (s_badgeShown) g->drawImage(badge, x, y, anchor);
    return true;
}
