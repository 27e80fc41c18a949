// Sprite banks as fonts: the character map, the font metrics, measuring and
// drawing texts with their escapes, wrapping a text into lines and drawing a
// page of wrapped lines.
#include <algorithm>

#include "engine/ASprite.h"
#include "engine/EngineSupport.h"
#include "log/DebugPrintf.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

// Uses a sprite bank as a font: a character selects a frame, and module positions in frame 0 give
// the line metrics. setCharMap builds the lookup and ends by refreshing those metrics.
// measureText, drawString and wrapText walk the same escape codes, and drawPage turns wrapText's
// line table back into drawString calls. The text range, draw limit, saved palette and measured
// size are statics shared by these calls, so a measurement overwrites the one before it, and
// drawPage resets the range and limit when it finishes.
ASpriteTextStatics ASprite_textStatics;
TV_STATIC_RUN(ClassId::ASprite, ASprite_textStatics, &ASpriteTextStatics::s_wrapBuffer);

namespace {

using engine_support::usable;
using Graphics = javax_microedition_lcdui_Graphics;

constexpr char16_t kEscape = u'\\';
constexpr char16_t kPaletteCode = 1;
constexpr char16_t kFrameCode = 2;
constexpr char16_t kNewline = 10;
constexpr char16_t kSpace = 32;
// As the value after kPaletteCode, this returns to s_savedPalette instead of naming a palette, so
// drawString tests it before comparing with paletteCount.
constexpr int32_t kRestorePalette = 255;
// Line ends are shorts: longer texts are laid out up to here.
constexpr int32_t kMaxWrapLength = 32767;
// A line takes three shorts after the count at index 0: (32767 - 1) / 3 = 10922 lines, which fill
// a table of exactly 32767 values.
constexpr int32_t kMaxWrapLines = (32767 - 1) / 3;

// The characters of a String or a char[], read afresh each time: the array
// heap may move them whenever drawing allocates.
struct Text {
    // The string wins when both are set. at() checks no bounds, so callers keep the index below
    // length().
    String* string;
    CharArray* chars;
    int32_t length() const {
        if (string != nullptr) return string->length();
        return chars != nullptr ? chars->m_length : 0;
    }
    char16_t at(int32_t i) const { return string != nullptr ? string->m_chars[i] : chars->data()[i]; }
};

// [start, end) of the text inside s_subStart .. s_subEnd.
void textRange(const Text& t, int32_t& start, int32_t& end) {
    const int32_t n = t.length();
    // An unset start of -1 clamps to 0. In a text of 10 characters, start 6 with end 4 gives the
    // empty range 6 to 6, so end never falls below start.
    start = std::clamp(ASprite::s_subStart, 0, n);
    end = ASprite::s_subEnd == -1 ? n : std::clamp(ASprite::s_subEnd, start, n);
}

// Digits count up from '0' for as long as the bank has palettes: '3' needs at least four of them,
// and ':' means palette 10 in a bank of eleven or more.
int32_t paletteDigit(const ASprite* s, char16_t c) {
    const int32_t p = int32_t(c) - '0';
    return p >= 0 && p < s->paletteCount ? p : -1;
}

}  // namespace

void ASprite::initTextStatics() {
    s_textWidth = s_textHeight = 0;
    // -1 lifts the restriction: the range covers the whole text and drawing has no limit.
    s_subStart = s_subEnd = s_drawLimit = -1;
    s_savedPalette = 0;
}

// ---- character map and metrics ------------------------------------------------

void ASprite::setCharMap(Array* map) {
    // Cleared first, so a map that is rejected below leaves getCharFrame answering 0 for all
    // characters.
    charMapBuckets = nullptr;
    bucketCount = 0;
    if (map != nullptr && map->m_classId == ClassId::ShortArray && usable(map)) {
        auto* m = static_cast<ShortArray*>(map);
        const int32_t n = m->m_length;
        // The map opens with the bucket count, then one character and frame pair per bucket. With
        // 2 buckets the pairs take indexes 1 to 4 and the groups begin at 5.
        const int32_t buckets = n > 0 ? m->data()[0] : 0;
        ObjectArray* table = buckets > 0 && 1 + 2 * buckets <= n ? newObjectArray(buckets) : nullptr;
        bool ok = usable(table);
        for (int32_t b = 0; ok && b < buckets; ++b) {
            ShortArray* pair = newShortArray(2);
            ok = usable(pair);
            if (!ok) break;
            pair->data()[0] = m->data()[1 + 2 * b];
            pair->data()[1] = m->data()[2 + 2 * b];
            table->data()[b] = pair;
        }
        if (ok) {
            charMapBuckets = table;
            bucketCount = int16_t(buckets);
        }
        // Groups: bucket, count, count pairs appended to the bucket. A group
        // that does not fit ends the map; what came before it stays.
        for (int32_t i = 1 + 2 * buckets; ok && i < n;) {
            // A single value left over at the end cannot hold a group header, so it reads as -1
            // and is reported as not fitting.
            const int32_t b = i + 1 < n ? m->data()[i] : -1;
            const int32_t k = i + 1 < n ? m->data()[i + 1] : -1;
            if (b < 0 || b >= buckets || k < 0 || i + 2 + 2 * k > n) {
                DebugPrintf("ASprite.setCharMap: the group at %d of the character map does not fit", int(i));
                break;
            }
            auto* old = static_cast<ShortArray*>(table->data()[b]);
            // The bucket is rebuilt longer with its old pairs in front, so the earliest pair wins
            // when a character occurs twice. If the allocation fails, the old bucket stays in the
            // table and lookups still work.
            ShortArray* grown = newShortArray(old->m_length + 2 * k);
            if (!usable(grown)) break;
            std::copy(old->data(), old->data() + old->m_length, grown->data());
            std::copy(m->data() + i + 2, m->data() + i + 2 + 2 * k, grown->data() + old->m_length);
            table->data()[b] = grown;
            i += 2 + 2 * k;
        }
        if (!ok) DebugPrintf("ASprite.setCharMap: the character map (%d values) is malformed", int(n));
    }
    // Runs for a rejected map too, because the width of a space depends on the frame that
    // getCharFrame gives for it.
    initFontMetrics();
}

// Answers 0 when there is no map and 1 when the map lacks the character. With 32 buckets, 'A' (65)
// is looked for in bucket 65 % 32 = 1.
int32_t ASprite::getCharFrame(int32_t c) const {
    if (charMapBuckets == nullptr || bucketCount < 1) return 0;
    auto* bucket = static_cast<ShortArray*>(charMapBuckets->data()[uint32_t(c) % uint32_t(bucketCount)]);
    if (bucket == nullptr) return 1;
    const int16_t* pairs = bucket->data();
    for (int32_t i = 0; i + 1 < bucket->m_length; i += 2) {
        // Keys are compared unsigned, so characters above 32767 still match although they are
        // stored as negative shorts.
        if (uint16_t(pairs[i]) == c) return pairs[i + 1];
    }
    return 1;
}

void ASprite::initFontMetrics() {
    // The y positions of frame 0's first three modules are the font's measures. For -10, 2 and 4,
    // topOffset is 10, lineHeight 12 and lineSpacing 2, so lines lie 14 apart.
    const int32_t top = getFModuleY(0, 0), bottom = getFModuleY(0, 1), spacing = getFModuleY(0, 2);
    topOffset = -top;
    lineHeight = bottom - top;
    lineSpacing = spacing - bottom;
    spaceWidth = getFModuleX(getCharFrame(kSpace), 0);
}

namespace {

// The frame a glyph draws, -1 when it lies beyond the bank.
int32_t glyphFrame(const ASprite* s, int32_t frame) { return frame >= 0 && frame < s->getFrameCount() ? frame : -1; }
// The x of a frame's first module serves as the glyph's advance, not as a drawing offset.
int32_t advanceOf(const ASprite* s, int32_t frame) { return frame < 0 ? 0 : s->getFModuleX(frame, 0); }
// The room a glyph takes: bold draws it twice, one pixel apart.
int32_t glyphAdvance(const ASprite* s, int32_t frame, bool bold) {
    return frame < 0 ? 0 : advanceOf(s, frame) + (bold ? 1 : 0);
}

}  // namespace

// ---- measuring and drawing ----------------------------------------------------

void ASprite::measureText(String* text, CharArray* chars) {
    if (text == nullptr && chars == nullptr) return;
    const Text t{text, text != nullptr ? nullptr : chars};
    int32_t start, end;
    textRange(t, start, end);
    // Height starts at one line, so an empty text still measures lineHeight. With lineHeight 12
    // and lineSpacing 2, two newlines give 12 + 14 + 14 = 40.
    int32_t widest = 0, w = 0, height = lineHeight;
    // A copy follows the bold escapes, so that measuring leaves the sprite's own bold state as it
    // was for the drawing that follows.
    bool isBold = bold;
    for (int32_t i = start; i < end; ++i) {
        const char16_t c = t.at(i);
        if (c == kEscape) {
            if (i + 1 < end && t.at(i + 1) == u'^') isBold = !isBold;
            ++i;
        } else if (c == kNewline) {
            widest = std::max(widest, w);
            w = 0;
            height += lineHeight + lineSpacing;
        } else if (c == kPaletteCode) {
            // The value after the code must be stepped over, or it could be taken for a newline or
            // a glyph.
            ++i;
        } else if (c == kFrameCode) {
            if (++i < end) w += glyphAdvance(this, glyphFrame(this, t.at(i)), isBold);
        } else if (c == kSpace) {
            w += spaceWidth;
        } else if (c > kSpace) {
            w += glyphAdvance(this, glyphFrame(this, getCharFrame(c)), isBold);
        }
    }
    s_textWidth = std::max(widest, w);
    s_textHeight = height;
}

void ASprite::drawString(Graphics* g, String* text, CharArray* chars, int32_t x, int32_t y, int32_t anchor,
                         bool keep) {
    if (text == nullptr && chars == nullptr) return;
    const Text t{text, text != nullptr ? nullptr : chars};
    y += topOffset;
    // Measured before s_drawLimit applies, so a partly revealed text stands where the complete
    // text will.
    measureText(text, chars);
    // These are the lcdui anchor bits: 8 right, 1 horizontal centre, 32 bottom, 2 vertical centre.
    // Without them x and y mean the left and top edges.
    if (anchor & 8) x -= s_textWidth;
    else if (anchor & 1) x -= s_textWidth >> 1;
    if (anchor & 32) y -= s_textHeight;
    else if (anchor & 2) y -= s_textHeight >> 1;
    if (keep) s_savedPalette = currentPalette;
    int32_t start, end;
    textRange(t, start, end);
    // The limit is an index into the whole text, not a count from the start of the range.
    if (s_drawLimit >= 0 && end > s_drawLimit) end = s_drawLimit;
    const int32_t underscore = glyphFrame(this, getCharFrame(u'_'));
    const int32_t underscoreAdvance = advanceOf(this, underscore);
    // Later lines return to this x, so a block with several lines is anchored by its widest line
    // and its lines share a left edge.
    const int32_t lineX = x;
    auto paint = [&](int32_t frame, int32_t at) {
        if (g != nullptr && frame >= 0) paintFrame(g, frame, at, y, 0, 0, 0);
    };
    for (int32_t i = start; i < end; ++i) {
        const char16_t c = t.at(i);
        int32_t frame = -1;
        if (c == kEscape) {
            if (++i >= end) break;
            const char16_t code = t.at(i);
            // Underline and bold are toggled on the sprite itself and outlast the call; keep
            // restores the palette alone.
            if (code == u'_') underline = !underline;
            else if (code == u'^') bold = !bold;
            else if (paletteDigit(this, code) >= 0) setCurrentPalette(paletteDigit(this, code));
            continue;
        } else if (c == kNewline) {
            x = lineX;
            y += lineHeight + lineSpacing;
            continue;
        } else if (c == kPaletteCode) {
            if (++i >= end) break;
            const int32_t p = t.at(i);
            if (p == kRestorePalette) setCurrentPalette(s_savedPalette);
            else if (p < paletteCount) setCurrentPalette(p);
            continue;
        } else if (c == kSpace) {
            // The underscore is centred under the gap: a space of 10 and an underscore of 6 shift
            // it by 2.
            if (underline) paint(underscore, x + ((spaceWidth - underscoreAdvance) >> 1));
            x += spaceWidth;
            continue;
        } else if (c == kFrameCode) {
            if (++i >= end) break;
            frame = glyphFrame(this, t.at(i));
        } else if (c > kSpace) {
            frame = glyphFrame(this, getCharFrame(c));
        } else {
            continue;
        }
        if (frame < 0) continue;
        const int32_t advance = advanceOf(this, frame);
        paint(frame, x);
        if (underline) paint(underscore, x + ((advance - underscoreAdvance) >> 1));
        if (bold) {
            // The extra pixel stays in x, so a bold glyph moves on by advance + 1, matching
            // glyphAdvance and the measured width.
            ++x;
            paint(frame, x);
        }
        x += advance;
    }
    if (keep) setCurrentPalette(s_savedPalette);
}

void ASprite::drawStringAt(Graphics* g, String* text, int32_t x, int32_t y, int32_t anchor, bool keep) {
    drawString(g, text, nullptr, x, y, anchor, keep);
}

// ---- wrapping and pages -------------------------------------------------------

namespace {

// The line table while wrapText fills it.
struct LineTable {
    ShortArray* table;
    int32_t lines = 0;

    // Room for one more line: the table grows by half when full. False at
    // the most lines a short count holds.
    bool roomForLine() {
        // The next line writes up to index 3 * lines + 3, which must lie inside the table.
        if (3 * lines + 3 < table->m_length) return true;
        if (lines >= kMaxWrapLines) return false;
        // A table of 100 values grows to 100 + 50 + 3 = 153, capped at the size for kMaxWrapLines.
        const int32_t size = std::min(table->m_length + table->m_length / 2 + 3, 1 + 3 * kMaxWrapLines);
        ShortArray* grown = newShortArray(size);
        if (!usable(grown)) return false;
        std::copy(table->data(), table->data() + table->m_length, grown->data());
        table = grown;
        // The grown table replaces the shared buffer, so later calls start with the larger size.
        ASprite::s_wrapBuffer = grown;
        return true;
    }
    // Needs a successful roomForLine first, except when wrapText has just taken back the last line
    // to write it again.
    void close(int32_t end, int32_t width, int32_t style) {
        int16_t* d = table->data();
        d[3 * lines + 1] = int16_t(end);
        d[3 * lines + 2] = int16_t(std::clamp(width, -32768, 32767));
        d[3 * lines + 3] = int16_t(style);
        ++lines;
    }
};

int32_t styleOf(int32_t palette, bool bold, bool underline) {
    return (palette & ASprite::kStylePaletteMask) | (bold ? ASprite::kStyleBold : 0) |
           (underline ? ASprite::kStyleUnderline : 0);
}

}  // namespace

// The result is the shared s_wrapBuffer: the line count at index 0, then end, width and opening
// style for each line. The next call overwrites it, so a caller that needs two layouts must copy
// the first. An empty text gives one line with end 0.
ShortArray* ASprite::wrapText(String* text, int32_t width) {
    if (s_wrapBuffer == nullptr || s_wrapBuffer->m_length < kWrapBufferSize) {
        ShortArray* made = newShortArray(kWrapBufferSize);
        if (!usable(made)) return nullptr;
        s_wrapBuffer = made;
    }
    LineTable out{s_wrapBuffer};
    const Text t{text, nullptr};
    const int32_t n = std::min(t.length(), kMaxWrapLength);
    bool isBold = bold, isUnderline = underline;
    int32_t palette = currentPalette;
    // The style at the line's first character. Escapes inside the line are replayed by drawString,
    // so they must not change this value.
    int32_t lineStyle = styleOf(palette, isBold, isUnderline);
    int32_t lineStart = 0, w = 0, wordWidth = 0;
    int32_t breakAt = -1, breakPalette = 0;
    bool breakBold = false, breakUnderline = false;
    // Width of the spaces that end at index i (going back to the line start).
    auto spacesBefore = [&](int32_t i) {
        int32_t width = 0;
        for (; i >= lineStart && t.at(i) == kSpace; --i) width += spaceWidth;
        return width;
    };
    bool full = false;  // no room for another line: the last takes the rest
    for (int32_t i = 0; i < n; ++i) {
        const char16_t c = t.at(i);
        int32_t frame = -1;
        if (c == kSpace) {
            w += spaceWidth;
            breakAt = i;
            breakBold = isBold;
            breakUnderline = isUnderline;
            breakPalette = palette;
            wordWidth = 0;
            // Reached when a space itself crosses the width, or after a first word that is too
            // long to break. For width 50, a word of 48 and a space of 5, the line closes with
            // width 48.
            if (w > width) {
                // The spaces end the line, and the next starts after them.
                breakAt = -1;
                if ((full = !out.roomForLine())) break;
                const int32_t lineWidth = w - spacesBefore(i);
                int32_t next = i + 1;
                while (next < n && t.at(next) == kSpace) ++next;
                out.close(next, lineWidth, lineStyle);
                lineStyle = styleOf(palette, isBold, isUnderline);
                lineStart = next;
                w = 0;
                // The loop's increment then lands on next, the first character of the new line.
                i = next - 1;
            }
            continue;
        } else if (c == kEscape) {
            if (++i >= n) break;
            const char16_t code = t.at(i);
            if (code == u'_') isUnderline = !isUnderline;
            else if (code == u'^') isBold = !isBold;
            else if (paletteDigit(this, code) >= 0) palette = paletteDigit(this, code);
            continue;
        } else if (c == kNewline) {
            if ((full = !out.roomForLine())) break;
            out.close(i, w, lineStyle);
            lineStyle = styleOf(palette, isBold, isUnderline);
            // The newline becomes the first character of the next line, where drawPage skips it.
            lineStart = i;
            w = wordWidth = 0;
            breakAt = -1;
            continue;
        } else if (c == kPaletteCode) {
            ++i;
            continue;
        } else if (c == kFrameCode) {
            if (++i >= n) break;
            frame = glyphFrame(this, t.at(i));
        } else if (c > kSpace) {
            frame = glyphFrame(this, getCharFrame(c));
        } else {
            continue;
        }
        const int32_t advance = glyphAdvance(this, frame, isBold);
        w += advance;
        wordWidth += advance;
        // A word without a space before it on the line runs past the width. With letters of 8, a
        // space of 4 and width 50, "hello world" crosses at the 'w' with 52; the line closes at 6
        // with width 52 - 8 - 4 = 40.
        if (w > width && breakAt >= 0) {
            // Back to the last space: the word starts the next line.
            if ((full = !out.roomForLine())) break;
            const int32_t b = breakAt;
            breakAt = -1;
            out.close(b + 1, w - wordWidth - spacesBefore(b), lineStyle);
            // The word is scanned again from its start, so the state goes back to the break;
            // otherwise escapes inside the word would toggle twice.
            isBold = breakBold;
            isUnderline = breakUnderline;
            palette = breakPalette;
            lineStyle = styleOf(palette, isBold, isUnderline);
            lineStart = b + 1;
            w = wordWidth = 0;
            i = b;
        }
    }
    if (full || !out.roomForLine()) {
        // The table's last line reaches the end of the text.
        --out.lines;
        // Index 3 * lines - 2 is the end of the line before the one being rewritten, which is
        // where that one starts.
        const int32_t from = out.lines > 0 ? out.table->data()[3 * out.lines - 2] : 0;
        lineStyle = out.table->data()[3 * out.lines + 3];
        // measureText reads the shared range, so the caller's range is put aside and restored
        // around it.
        const int32_t range[2] = {s_subStart, s_subEnd};
        s_subStart = from;
        s_subEnd = n;
        measureText(text, nullptr);
        s_subStart = range[0];
        s_subEnd = range[1];
        w = s_textWidth;
    }
    out.close(n, w, lineStyle);
    out.table->data()[0] = int16_t(out.lines);
    return out.table;
}

void ASprite::drawPage(Graphics* g, String* text, ShortArray* lines, int32_t x, int32_t y, int32_t first,
                       int32_t count, int32_t anchor, int32_t reveal) {
    if (text == nullptr || lines == nullptr || lines->m_length < 1) return;
    // The stored count is cut to the complete triples the array holds, so the reads below stay
    // inside it.
    const int32_t total = std::clamp<int32_t>(lines->data()[0], 0, (lines->m_length - 1) / 3);
    if (first < 0 || first >= total) return;
    if (count == -1) count = total;
    count = std::min(count, total - first);
    if (count <= 0) return;
    const int32_t pitch = lineHeight + lineSpacing;
    // Shifts by all lines but one; the loop takes off the last lineHeight. For three lines with
    // pitch 14 and height 12 that is 28 + 12 = 40, the height measureText gives.
    if (anchor & 32) y -= (count - 1) * pitch;
    else if (anchor & 2) y -= ((count - 1) * pitch) >> 1;
    // The lines are drawn with keep false, so this value survives them and a restore code in the
    // text returns to the palette in force before the page.
    s_savedPalette = currentPalette;
    const bool wasBold = bold, wasUnderline = underline;
    const int32_t n = text->length();
    auto lineEnd = [&](int32_t k) { return k < 0 ? 0 : int32_t(uint16_t(lines->data()[3 * k + 1])); };
    // reveal counts characters from the start of the first line drawn, escapes included. Lines
    // starting past the limit draw nothing.
    if (reveal >= 0) s_drawLimit = lineEnd(first - 1) + reveal;
    for (int32_t k = first; k < first + count; ++k) {
        int32_t start = lineEnd(k - 1);
        if (start < n && text->m_chars[start] == kNewline) ++start;
        s_subStart = start;
        s_subEnd = std::max(start, std::min(lineEnd(k), n));
        const int32_t lineWidth = lines->data()[3 * k + 2];
        const int32_t style = lines->data()[3 * k + 3];
        int32_t lineX = x, lineY = y;
        if (anchor & 8) lineX -= lineWidth;
        else if (anchor & 1) lineX -= lineWidth >> 1;
        if (anchor & 32) lineY -= lineHeight;
        else if (anchor & 2) lineY -= lineHeight >> 1;
        // Bold, underline and palette come from the table for each line, so a page can start at
        // any line without replaying the escapes before it.
        bold = style & kStyleBold;
        underline = style & kStyleUnderline;
        setCurrentPalette(style & kStylePaletteMask);
        drawString(g, text, nullptr, lineX, lineY, 0, false);
        y += pitch;
    }
    s_subStart = s_subEnd = s_drawLimit = -1;
    setCurrentPalette(s_savedPalette);
    bold = wasBold;
    underline = wasUnderline;
}
