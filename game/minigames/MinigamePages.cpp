// The three pages every minigame draws over its scene: the intro page (title,
// the level's goal with its numbers, a blinking prompt), the play HUD (score
// and target, time left and the game's own counters) and the results page
// (one line per result, the emblem, the prompt); the goal texts' number
// painter and the time of day's tint. They only read the framework's statics.
#include <algorithm>
#include <cstdint>

#include "engine/ASprite.h"
#include "engine/TNLibPlayer.h"
#include "game/minigames/Minigame.h"
#include "game/minigames/SequenceGame.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

using G = cGame;
using GS = cGame::GameState;
using Mode = Minigame::Mode;
using Screen = cGame::Screen;

// Texts.
constexpr int32_t kResultsTitle = 0x105A;
constexpr int32_t kExtraLevelTitle = 0x105C;
constexpr int32_t kLevelTitle = 0x105D;
constexpr int32_t kFirstLevelTitle = 0x105E;
constexpr int32_t kSequenceGoal = 0x102E;      // 0x102F from level 5
constexpr int32_t kPuzzleGoal = 0x1030;
constexpr int32_t kPanningGoal = 0x1038;       // 0x1039 from level 6
constexpr int32_t kTileMapGoal = 0x103A;
constexpr int32_t kPrompt = 0x855;
// String pool: the value names of the goal texts, the HUD's separators.
constexpr int32_t kPoolTimeName = 181;
constexpr int32_t kPoolTargetName = 44;
constexpr int32_t kPoolSlash = 182;
constexpr int32_t kPoolHuntSuffix = 183;
constexpr int32_t kPoolSpace = 184;

// Interface sprite frames of the HUD.
constexpr int32_t kPuzzlePanel = 63;
constexpr int32_t kTimePanel = 64;
constexpr int32_t kHuntingPanel = 130;
constexpr int32_t kHuntingCountPanel = 131;
constexpr int32_t kSequencePanel = 135;
constexpr int32_t kCounterPanel = 218;
// The emblem of each result, of the character's bank.
constexpr int32_t kEmblems[] = {13, 0, 6};

constexpr int32_t kTitleY = 63;
constexpr int32_t kNumberY = 24;
// The value ends at 104 and the total starts at 108, so both grow outwards from a fixed gap
// whatever their number of digits.
constexpr int32_t kLeftNumberEnd = 104;
constexpr int32_t kLeftNumberStart = 108;
constexpr int32_t kLeftCounterEnd = 128;
constexpr int32_t kTimeX = 530;
constexpr int32_t kWrongEnd = 510;
constexpr int32_t kWrongStart = 514;
constexpr int32_t kLabelX = 150;
constexpr int32_t kEmblemX = 520;
constexpr int32_t kEmblemY = 390;
constexpr int32_t kPromptDrop = 37;
constexpr int32_t kMeasureY = -30;   // texts are measured above the screen
constexpr int32_t kDigitRise = 16;   // the digits' top above a line's middle
constexpr int32_t kLineGap = 4;
constexpr int32_t kHuntCount = 5;
constexpr int32_t kHuntTally = 9;
constexpr int32_t kCoinTally = 14;

// Anchors are sums of the usual lcdui bits: 1 centre, 2 middle, 4 left, 8 right, 16 top. So 3 is
// centre and middle, and 6 is left and middle. drawTextWithValues tests the single bits.
constexpr int32_t kCentre = 3;
constexpr int32_t kLeftMiddle = 6;
constexpr int32_t kRightMiddle = 10;
constexpr int32_t kTopCentre = 17;
constexpr int32_t kHCentre = 1;
constexpr int32_t kLeft = 4;
constexpr int32_t kRight = 8;

// The painter in use as long as s_painter is null.
MinigamePainter g_spritePainter;

javax_microedition_lcdui_Graphics* graphics() { return G::s_graphics; }

String* text(int32_t id) { return G::getString(id); }

// Pool text followed by a number.
String* poolWithNumber(int32_t pool, int32_t value) {
    StringBuffer* b = newObject<StringBuffer>(getStringConstant(pool));
    if (b == nullptr) return nullptr;
    b->append(value);
    return b->toString();
}

// Goes through painter() and not to the sprite, so a painter that has been set receives the panels
// too.
void drawPanel(int32_t slot, int32_t frame, int32_t x, int32_t y) { Minigame::painter()->drawFrame(slot, frame, x, y); }

// The HUD shows no negative count.
int32_t shown(int32_t value) { return std::max(value, 0); }

void hudNumber(int32_t style, int32_t value, int32_t x, int32_t anchor) {
    Minigame::painter()->drawNumber(style, Minigame::number(shown(value)), x, kNumberY, anchor);
}

void slashNumber(int32_t value, int32_t x) {
    Minigame::painter()->drawNumber(0, poolWithNumber(kPoolSlash, shown(value)), x, kNumberY, kLeft);
}

// With a period of 1000 and a shown part of 500, a clock of 12300 leaves 300 and shows, while
// 12700 leaves 700 and hides.
bool blinkOn(int64_t period, int64_t shownPart) { return G::s_frameClock % period < shownPart; }

void drawPrompt() {
    Minigame::painter()->drawText(text(kPrompt), G::s_screenWidth / 2, G::s_screenHeight - kPromptDrop, kTopCentre);
}

}  // namespace

// ---- the sprite painter ---------------------------------------------------------------------------

void MinigamePainter::drawText(String* s, int32_t x, int32_t y, int32_t anchor) {
    // drawTextWithValues reads this width after the call. Clearing it first means that a text
    // which draws nothing measures 0 and not the width of the text before it.
    ASprite::s_textWidth = 0;
    G::drawFontString(Minigame::PAGE_FONT, Minigame::PAGE_PALETTE, s, x, y, anchor);
}

void MinigamePainter::drawNumber(int32_t style, String* digits, int32_t x, int32_t y, int32_t anchor) {
    G::drawNumber(style, digits, x, y, anchor);
}

void MinigamePainter::drawFrame(int32_t slot, int32_t frame, int32_t x, int32_t y) {
    ASprite* sprite = G::spriteAt(slot);
    // Without the sprite or a drawing target the frame is left out and the rest of the page still
    // appears.
    if (sprite != nullptr && graphics() != nullptr) sprite->paintFrame(graphics(), frame, x, y, 0, 0, 0);
}

// One frame's width stands for all digits, so numbers are laid out at a fixed pitch. Without the
// digit sprite it is 0, and a text following a number would start where the number does.
int32_t MinigamePainter::digitWidth() {
    ASprite* digits = G::spriteAt(G::SPRITE_DIGITS);
    return digits != nullptr ? digits->getFrameWidth(1) : 0;
}

int32_t MinigamePainter::digitHeight() {
    ASprite* digits = G::spriteAt(G::SPRITE_DIGITS);
    return digits != nullptr ? digits->getFrameHeight(1) : 0;
}

MinigamePainter* Minigame::painter() { return s_painter != nullptr ? s_painter : &g_spritePainter; }

// ---- texts with values -------------------------------------------------------------------

String* Minigame::getMinigameParamValue(String* name) {
    // The name must match exactly. The time is the table's own value, without the bonus beginLevel
    // may have added to the running clock.
    if (name != nullptr && name->equals(getStringConstant(kPoolTimeName)))
        return number(param(Params::TIME, s_minigameLevel));
    if (name != nullptr && name->equals(getStringConstant(kPoolTargetName)))
        return number(param(Params::TARGET, s_minigameLevel));
    // An unknown name gives an empty text, so it takes no room in the line.
    return getStringConstant(G::STR_EMPTY);
}

// Draws a text in which a name between two percent signs is replaced by its number in the digit
// sprite. The two fonts differ, so a line is drawn in three pieces whose widths are worked out
// first.
void Minigame::drawTextWithValues(String* s, int32_t x, int32_t y, int32_t anchor) {
    MinigamePainter* p = painter();
    if (s == nullptr) return;
    // A text without a value goes to the painter whole, line breaks included; the splitting below
    // is for texts with numbers.
    if (s->indexOf(u'%', 0) < 0) {
        p->drawText(s, x, y, anchor);
        return;
    }
    // The line step comes from the digits' height. y is the middle of the first line and further
    // lines go downwards, so a text of several lines is not centred as a block.
    const int32_t advance = p->digitHeight() + kLineGap;
    const int32_t dw = p->digitWidth();
    const int32_t length = s->length();
    int32_t start = 0;
    // Lines past MAX_TEXT_LINES are not drawn.
    for (int32_t j = 0; j < MAX_TEXT_LINES && start <= length; ++j) {
        int32_t end = s->indexOf(u'\n', start);
        if (end < 0) end = length;
        String* line = s->substring(start, end);
        // Steps over the line break, so that the next search does not find it again.
        start = end + 1;
        if (line == nullptr) return;
        const int32_t ly = y + j * advance;
        const int32_t first = line->indexOf(u'%', 0);
        if (first < 0) {
            p->drawText(line, x, ly, anchor);
        } else {
            int32_t second = line->indexOf(u'%', first + 1);
            // With no closing percent sign the name runs to the end of the line and nothing
            // follows it.
            if (second < 0) second = line->length();
            // "Get %x% now" splits into "Get ", "x" and " now". One value per line is replaced;
            // further percent signs stay in the suffix and are drawn as they are.
            String* prefix = line->substring(0, first);
            String* name = line->substring(first + 1, second);
            String* suffix = second < line->length() ? line->substring(second + 1) : getStringConstant(G::STR_EMPTY);
            String* value = getMinigameParamValue(name);
            const int32_t digits = value != nullptr ? value->length() : 0;
            // Measures by drawing above the visible area. The width has to be read right after
            // each call, since the next drawText resets it.
            p->drawText(prefix, x, kMeasureY, kLeftMiddle);
            const int32_t wp = ASprite::s_textWidth;
            p->drawText(suffix, x, kMeasureY, kLeftMiddle);
            const int32_t ws = ASprite::s_textWidth;
            // With 100 for the prefix, two digits of 20 and 60 for the suffix the width is 200.
            // Centred on 320, the prefix starts at 220, the number at 320 and the suffix at 360.
            const int32_t width = wp + digits * dw + ws;
            int32_t x0 = x;
            if (anchor & kHCentre) x0 = x - width / 2;
            else if (anchor & kLeft) x0 = x;
            else if (anchor & kRight) x0 = x - width;
            // The anchor has already gone into x0, so the pieces are all placed from their left
            // edge; using it again would shift them twice.
            p->drawText(prefix, x0, ly, kLeftMiddle);
            // The number is placed by its top while the text is placed by its middle, hence the
            // rise.
            p->drawNumber(0, value, x0 + wp, ly - kDigitRise, kLeft);
            p->drawText(suffix, x0 + wp + digits * dw, ly, kLeftMiddle);
        }
        if (end >= length) return;
    }
}

// base matters only in the default case, where each level has its own text: base 100 and level 3
// give 103. The other modes use fixed texts, and sequence and panning switch to a second one at
// levels 5 and 6.
int32_t Minigame::goalText(int32_t base, int32_t level) {
    switch (s_minigameMode) {
        case Mode::SEQUENCE: return level < 5 ? kSequenceGoal : kSequenceGoal + 1;
        case Mode::PUZZLE: return kPuzzleGoal;
        case Mode::PANNING: return level < 6 ? kPanningGoal : kPanningGoal + 1;
        case Mode::TILE_MAP: return kTileMapGoal;
        default: return base + level;
    }
}

// ---- intro page ------------------------------------------------------------------------------

void Minigame::paintMinigameIntro() {
    const int32_t w = G::s_screenWidth, h = G::s_screenHeight;
    const int32_t level = s_minigameLevel;
    drawPanel(G::SPRITE_DIGITS, PAGE_PANEL_FRAME, w / 2, UIMINIGAME::s_panelY);
    // These limits are written out here and do not follow the base level counts. The sequence and
    // panning ones match those in goalText, so they must change together.
    const bool extra = (s_minigameMode == Mode::HUNTING && level >= 5) ||
                       (s_minigameMode == Mode::SEQUENCE && level >= 5) ||
                       (s_minigameMode == Mode::PANNING && level >= 6);
    String* title = nullptr;
    if (extra) {
        title = text(kExtraLevelTitle);
    } else if (level != 0) {
        StringBuffer* b = newObject<StringBuffer>(int32_t(32));
        if (b != nullptr) {
            b->append(text(kLevelTitle));
            b->append(getStringConstant(kPoolSpace));
            b->append(level);
            title = b->toString();
        }
    } else {
        title = text(kFirstLevelTitle);
    }
    painter()->drawText(title, w / 2, kTitleY, kCentre);
    IntArray* texts = s_resultLineTexts;
    // The last entry of the result texts doubles as the base of the goal text, so the row must
    // keep the goal at its end. Without the row the base is 0.
    const int32_t base = texts != nullptr && texts->m_length > 0 ? texts->data()[texts->m_length - 1] : 0;
    drawTextWithValues(text(goalText(base, level)), w / 2, h / 2, kCentre);
    if (blinkOn(1000, 500)) drawPrompt();
}

// ---- play HUD ---------------------------------------------------------------------------------

void Minigame::paintMinigameHud() {
    MinigamePainter* p = painter();
    const int32_t mode = s_minigameMode;
    const int32_t level = s_minigameLevel;
    // The counter panel serves the pipe game and the modes without a case of their own.
    int32_t panel = kCounterPanel;
    switch (mode) {
        case Mode::HUNTING: panel = level == 5 || level == -1 ? kHuntingCountPanel : kHuntingPanel; break;
        case Mode::SEQUENCE: panel = kSequencePanel; break;
        case Mode::PUZZLE: panel = kPuzzlePanel; break;
        default: break;
    }
    const bool hunting = mode == Mode::HUNTING;
    // The order of the branches matters: the special counters come first, and the general score
    // and target panel is left for levels that none of them claims.
    if (mode == Mode::PUZZLE) {
        drawPanel(G::SPRITE_UI, panel, 0, 0);
        // Style 0 is used while pieces are missing and style 2 once the count is reached, the same
        // switch as for score and target below.
        hudNumber(s_puzzlePlacedCount < s_puzzlePieceCount ? 0 : 2, s_puzzlePlacedCount, kLeftNumberEnd, kRight);
        slashNumber(s_puzzlePieceCount, kLeftNumberStart);
    } else if (hunting && (level == 5 || level == -1)) {
        drawPanel(G::SPRITE_UI, panel, 0, 0);
        // Shows what is left: a tally of 2 gives 5 - 2 = 3. hudNumber turns a result below zero
        // into 0.
        hudNumber(1, kHuntCount - tally(kHuntTally), kLeftNumberEnd, kRight);
        p->drawNumber(0, getStringConstant(kPoolHuntSuffix), kLeftNumberStart, kNumberY, kLeft);
    } else if (hunting && level == 6) {
        drawPanel(G::SPRITE_UI, panel, 0, 0);
        hudNumber(0, s_minigameScore, kLeftCounterEnd, kRight);
    } else if (mode == Mode::PIPES) {
        drawPanel(G::SPRITE_UI, panel, 0, 0);
        hudNumber(0, tally(kCoinTally), kLeftCounterEnd, kRight);
    } else if (mode == Mode::SEQUENCE && word(GS::MINIGAME_LEVEL + SEQUENCE_ID) > 4) {
        drawPanel(G::SPRITE_UI, panel, 0, 0);
        hudNumber(0, s_minigameScore, kLeftCounterEnd, kRight);
    } else if (s_minigameHudFlags == 1 || s_minigameHudFlags == 3) {
        drawPanel(G::SPRITE_UI, panel, 0, 0);
        hudNumber(s_minigameScore < s_minigameTarget ? 0 : 2, s_minigameScore, kLeftNumberEnd, kRight);
        slashNumber(s_minigameTarget, kLeftNumberStart);
    }
    // The sequence game gets no clock; the same side of the screen shows its misses.
    if (mode != Mode::SEQUENCE) {
        if (s_minigameHudFlags == 2 || s_minigameHudFlags == 3) {
            drawPanel(G::SPRITE_UI, kTimePanel, 0, 0);
            // Part seconds are cut off, so the last 999 milliseconds read as 0, and a clock that
            // has run below zero stays at 0.
            const int64_t seconds = s_minigameTimeLeft < 0 ? 0 : s_minigameTimeLeft / 1000;
            // Limited while still 64 bits wide, because narrowing a larger value would change it.
            hudNumber(0, int32_t(std::min<int64_t>(seconds, INT32_MAX)), kTimeX, kHCentre);
        }
    } else {
        // The allowance drops to one miss for start choice 2 and above level 4. The lives handed
        // out at the start must follow the same rule, or the count beside it comes out wrong.
        const int32_t allowed =
            word(GS::START_CHOICE) == 2 || word(GS::MINIGAME_LEVEL + SEQUENCE_ID) > 4 ? 1 : SequenceGame::LIVES;
        // Shows the misses so far, not the lives left: with one allowed it reads 0 at first and 1
        // after the miss.
        hudNumber(1, allowed - SequenceGame::s_sequenceLives, kWrongEnd, kRight);
        slashNumber(allowed, kWrongStart);
    }
}

// ---- results page ---------------------------------------------------------------------------

void Minigame::paintMinigameResults(int32_t top, int32_t spacing) {
    const int32_t w = G::s_screenWidth, h = G::s_screenHeight;
    MinigamePainter* p = painter();
    drawPanel(G::SPRITE_DIGITS, PAGE_PANEL_FRAME, w / 2, UIMINIGAME::s_panelY);
    p->drawText(text(kResultsTitle), w / 2, kTitleY, kCentre);
    IntArray* kinds = s_resultLineKinds;
    IntArray* texts = s_resultLineTexts;
    const int32_t kindCount = kinds != nullptr ? kinds->m_length : 0;
    const int32_t textCount = texts != nullptr ? texts->m_length : 0;
    // The line at s_resultLine is included although it is not counted yet, so it appears first
    // with its starting value. Stopping at the shorter row keeps both lookups in range.
    for (int32_t i = 0; i <= s_resultLine && i < textCount && i < kindCount; ++i) {
        const int32_t k = kinds->data()[i];
        // The goal line is a text with values and has a fixed place below the middle, outside the
        // spacing of the other lines.
        if (k == GOAL_LINE) {
            drawTextWithValues(text(goalText(texts->data()[i], s_minigameLevel)), kLabelX, h / 2 + 60,
                               kLeftMiddle);
        } else {
            const int32_t y = h / 2 - top + i * spacing;
            p->drawText(text(texts->data()[i]), kLabelX, y, kLeftMiddle);
            // Reads the shown copy, so a value changes on the page when its line is counted and
            // not before.
            p->drawText(number(tallyShown(k)), w - 146, y, kRightMiddle);
        }
    }
    if (s_resultLine >= textCount) {
        // The clamp keeps a stray stored value from reading outside the three emblems.
        const int32_t result = std::clamp(word(GS::MINIGAME_RESULT), FAILED, PERFECT);
        drawPanel(CHARACTER_SLOT, kEmblems[result], kEmblemX, kEmblemY);
    }
    // Bit 0x200 flips every 512 steps of the clock, which makes the prompt blink. It waits for the
    // last line, the point from which updateMinigameResults accepts a key.
    if (s_resultLine >= kindCount && (G::s_frameClock & 0x200) != 0) drawPrompt();
}

// ---- time of day --------------------------------------------------------------------------

void Minigame::paintTimeOfDayTint() {
    const int32_t colour = overlayColor();
    if (colour == 0 || graphics() == nullptr) return;
    // The tile carries the colour for the fill that follows, so it has to be made first.
    G::makeTranslucentTile(colour);
    G::fillTranslucentRect(graphics(), 0, 0, G::s_screenWidth, UIINGAME::s_screenHeight);
}

// ---- the page of the sub-state -------------------------------------------------------------

void Minigame::paintPage(int32_t slot, bool results) {
    switch (G::screenWord(slot, Screen::subState)) {
        case SubState::INTRO: paintMinigameIntro(); break;
        case SubState::RESULTS:
            // A minigame that passes false keeps its HUD on screen in the results sub-state.
            if (results) paintMinigameResults(120, 50);
            else paintMinigameHud();
            break;
        // Sub-states other than these two, the start animation's among them, show the HUD.
        default: paintMinigameHud(); break;
    }
}

void Minigame::paintSoftKeys(int32_t msg) {
    // While another screen has the input, the keys are left to that screen; drawing them here as
    // well would show this one's keys behind it.
    if (G::isInputFor(msg)) G::drawSoftKeys(0);
}
