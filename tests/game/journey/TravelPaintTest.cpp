// The travel strip and the status panel: which background elements are in
// reach, when the party figure and the panel's players move, what the
// panel shows for the leg's end, the condition and the chance, the slid
// panel and the screens over the game screen.
#include "game/journey/TravelPaint.h"

#include <algorithm>

#include "game/shell/Panels.h"
#include "game/shell/UILayout.h"
#include "platform/lcdui/Image.h"
#include "tests/game/journey/JourneyFixture.h"

namespace {

using G = cGame;

// One module of a frame: w x h at (dx, dy) from the drawing point.
struct Piece {
    // Pieces with the same frame number are drawn together; the backdrop, for example, is made of
    // two. w times h has to stay below 65536, because pieceBank stores the pixel count in 16 bits.
    int32_t frame, w, h, dx, dy;
};

// The colour of piece k on a 16-bit screen.
uint16_t pieceColour(int32_t k) { return uint16_t(((k + 1) & 31) << 11 | (0x40 >> 3)); }

// Gives the pieces of a bank flat colours that differ, so a test can read from the canvas what was
// painted and where. SetUp builds the two banks and the screen state, the helpers fill the words
// the painters read, and the test then paints and looks with drawnAt or count. Colours are
// distinct within one bank only: kGround and kParty are both index 2 and share a colour, so they
// must not be looked for in the same place.
class TravelPaintTest : public JourneyFixture {
protected:
    static constexpr int32_t kW = 640, kH = 480;
    // The ground piece, 30 rows below the drawing point, lands on row 87, while elements and the
    // moved party figure are looked for on row 57 itself, so the two do not meet.
    static constexpr int32_t kStripY = 57;
    static constexpr int32_t kMsg = 0;
    static constexpr int32_t kGameSlot = 0, kOverSlot = 1;
    // This frame holds nothing but the dot at offset (0, 0), so a HUD player shows as one pixel
    // exactly at its own x and y.
    static constexpr int32_t kPlayerFrame = 40;

    // Pieces of the interface sprite; k is the piece's colour index.
    enum UiPiece { kBackdropTop, kBackdropBottom, kGround, kLeftPanel, kChanceUp, kChanceDown, kGood, kFair, kPoor,
                   // The order of the names has to match the list given to pieceBank in SetUp,
                   // because the position in that list decides the colour. A piece inserted in one
                   // place and not in the other shifts the colours behind it.
                   kPlayerDot, kUiPieces };
    // Pieces of the common sprite.
    enum CommonPiece { kNearElement, kFarElement, kParty };

    Image* canvas = nullptr;
    ASprite* ui = nullptr;
    ASprite* common = nullptr;

    // The base fixture comes first, since the sprite table filled below has to exist. The screens
    // have to be created before their words are written, and the statics are reset before
    // initPanels sets the panels up.
    void SetUp() override {
        JourneyFixture::SetUp();
        // Statics outlive a test; without the reset a test would start with the panel positions of
        // the one before it.
        TravelPaint_statics = {};
        Panels_statics = {};
        canvas = mutableImage(kW, kH);
        G::s_graphics = graphicsOn(canvas);
        G::s_screenWidth = kW;
        G::s_screenHeight = kH;
        classInitialiser(ClassId::UIINGAME)();
        G::createMessageRing();
        G::initScreens();
        // Message 0 paints for the game screen, which is also the top slot and has no child. Tests
        // that need a covered screen change these words themselves.
        G::messageWord(kMsg, G::Message::target) = kGameSlot;
        G::screenWord(kGameSlot, G::Screen::type) = G::ScreenType::GAME;
        G::screenWord(kGameSlot, G::Screen::child) = -1;
        G::s_topScreen = kGameSlot;

        // The backdrop is as wide as the screen and 80 high, so nothing of
        // the strip is cut by its window; the frames the tests look for
        // stand where nothing else draws.
        ui = pieceBank({{TravelPaint::BACKDROP_FRAME, kW, 1, -kW / 2, -40},
                        {TravelPaint::BACKDROP_FRAME, 1, 1, 0, 39},
                        {TravelPaint::GROUND_FRAME, 100, 1, 0, 30},
                        {TravelPaint::LEFT_PANEL_FRAME, 1, 1, 10, 180},
                        {TravelPaint::CHANCE_UP_FRAME, 1, 1, -5, 0},
                        {TravelPaint::CHANCE_DOWN_FRAME, 1, 1, -5, 0},
                        {TravelPaint::CONDITION_GOOD_FRAME, 1, 1, 5, 0},
                        {TravelPaint::CONDITION_FAIR_FRAME, 1, 1, 5, 0},
                        {TravelPaint::CONDITION_POOR_FRAME, 1, 1, 5, 0},
                        {kPlayerFrame, 1, 1, 0, 0}},
                       {{kPlayerFrame, kPlayerFrame}});
        // The element pixels stand 300 to the right or left of the drawing point, so an element
        // whose own x is off the screen still shows whether it was drawn: at x -100 the first
        // one's pixel is at 200, at x 700 the second one's is at 400.
        common = pieceBank({{Sky::FIRST_ELEMENT_FRAME, 1, 1, 300, 0},
                            {Sky::FIRST_ELEMENT_FRAME + 1, 1, 1, -300, 0},
                            {0, 1, 1, 0, 0}},
                           {{0, 0}, {0, 0}});
        // The painters find their banks by slot, so the built ones take the places of the
        // interface and the common sprite.
        G::s_sprites->data()[Sky::INTERFACE_SLOT] = ui;
        G::s_sprites->data()[Sky::COMMON_SLOT] = common;

        Panels::initPanels();
        // One row per status word, counted from DAYS_ELAPSED; snapshot() below writes the value at
        // index 0 of a row.
        const int32_t snapshot[] = {G::SNAPSHOT_ROWS, G::SNAPSHOT_WORDS};
        G::s_statusSnapshot = static_cast<ObjectArray*>(newMultiArray("[[I", 2, snapshot));
        G::s_hudPlayers = newObjectArray(41);
        // One leg of 20 units, from which the remaining distances expected below are counted.
        legs({20});
    }

    // A bank whose frames are made of the pieces (frames not named are
    // empty); piece k draws in pieceColour (k). Animation a shows anims[a].
    static ASprite* pieceBank(const std::vector<Piece>& pieces, const std::vector<std::vector<int32_t>>& anims) {
        const int32_t n = int32_t(pieces.size());
        // Frames are addressed by number, so the bank needs all of them up to the highest one
        // used, whether a piece or an animation names it. The gaps become frames with no modules.
        int32_t frames = 1;
        for (const Piece& p : pieces) frames = std::max(frames, p.frame + 1);
        for (const auto& a : anims)
            for (int32_t f : a) frames = std::max(frames, f + 1);
        // A frame refers to its modules as one run (count and first index), so the pieces have to
        // be grouped by frame. For frames 5, 2, 5 the order becomes 1, 0, 2: frame 2 gets the run
        // of one at 0, frame 5 the run of two at 1. The stable sort keeps the list order, and so
        // the drawing order, within a frame.
        std::vector<int32_t> order(size_t(n), 0);
        for (int32_t k = 0; k < n; ++k) order[size_t(k)] = k;
        std::stable_sort(order.begin(), order.end(),
                         [&](int32_t a, int32_t b) { return pieces[size_t(a)].frame < pieces[size_t(b)].frame; });
        Bytes b;
        // The 16-bit flags are needed for the backdrop: its width of 640 and its offset of -320 do
        // not fit in a byte. They have to agree with the u16 fields written below.
        b.u16(0).u32(sf::kFlagImageData | sf::kFlagHasImages | sf::kFlagModuleSize16 | sf::kFlagOffsets16 |
                     sf::kFlagNoFrameRects);
        b.u16(n);
        for (const Piece& p : pieces) b.u8(sf::kTypeImage).u16(p.w).u16(p.h);
        b.u16(n);
        // Only the placing is sorted. The module index k still points at the piece's own module,
        // so the colour stays with the piece and not with its place in the run.
        for (int32_t k : order) b.u8(k).u16(pieces[size_t(k)].dx).u16(pieces[size_t(k)].dy).u8(0);
        b.u16(frames);
        // Writes the runs in frame order. A frame without pieces gets count 0 and leaves first
        // unchanged, so the next run still begins at the right module.
        for (int32_t f = 0, first = 0; f < frames; ++f) {
            const int32_t count = int32_t(
                std::count_if(pieces.begin(), pieces.end(), [f](const Piece& p) { return p.frame == f; }));
            b.u8(count).u16(first);
            first += count;
        }
        int32_t total = 0;
        for (const auto& a : anims) total += int32_t(a.size());
        b.u16(total);
        for (const auto& a : anims)
            for (int32_t f : a) b.u8(f).u8(1).u8(0).u8(0).u8(0);
        b.u16(int32_t(anims.size()));
        for (int32_t a = 0, first = 0; a < int32_t(anims.size()); ++a) {
            b.u8(int32_t(anims[size_t(a)].size())).u16(first);
            first += int32_t(anims[size_t(a)].size());
        }
        // Entry 0 is transparent and piece k uses entry k + 1, which makes n + 1 colours in the
        // one palette.
        b.u16(sf::kPalette8888).u8(1).u8(n + 1).u32(sf::kTransparentARGB);
        // Has to give the same colour as pieceColour once reduced to 16 bits: piece 3 has red 4 <<
        // 3 = 0x20, which becomes 4 in the top five bits, and blue 0x40 becomes 8. Starting at k +
        // 1 keeps the red of piece 0 above zero; after 31 pieces the colours would repeat.
        for (int32_t k = 0; k < n; ++k) b.u32(0xFF000000u | uint32_t(((k + 1) << 3) & 0xF8) << 16 | 0x40);
        b.u16(sf::kPixels8Bit);
        // The loop has to go by reference: the palette index comes from the address of p within
        // the vector, which a copy would not have.
        for (const Piece& p : pieces) {
            b.u16(p.w * p.h);
            for (int32_t i = 0; i < p.w * p.h; ++i) b.u8(&p - pieces.data() + 1);
        }
        return loadBank(b.b);
    }

    // Word 0 of a leg's row is its length in whole units, not 8.8.
    static void legs(const std::vector<int32_t>& lengths) {
        G::s_legs = newObjectArray(int32_t(lengths.size()));
        for (size_t i = 0; i < lengths.size(); ++i) {
            ShortArray* row = newShortArray(7);
            row->data()[0] = int16_t(lengths[i]);
            G::s_legs->data()[i] = row;
        }
    }
    // The panel's distance, condition and chance come from this snapshot and not from the state
    // words, so a test that used setWord for them would change nothing on the screen.
    static void snapshot(int32_t word, int32_t value) {
        static_cast<IntArray*>(G::s_statusSnapshot->data()[word - GS::DAYS_ELAPSED])->data()[0] = value;
    }
    static void panelAt(int32_t p, int32_t offset) { Panels::panel(p)->data()[Panels::OFFSET] = offset; }

    // HUD player i looping the dot animation at (x, y).
    TNLibPlayer* hud(int32_t i, int32_t x, int32_t y) {
        TNLibPlayer* p = newObject<TNLibPlayer>(ui, x, y);
        p->setAnim(0, -1);
        G::s_hudPlayers->data()[i] = p;
        return p;
    }
    bool drawnAt(int32_t x, int32_t y, int32_t piece) { return pixel(canvas, x, y) == pieceColour(piece); }
    // Counts over the whole canvas, so it also finds a piece drawn in a wrong place, which drawnAt
    // would miss.
    int32_t count(int32_t piece) {
        int32_t n = 0;
        for (int32_t y = 0; y < kH; ++y)
            for (int32_t x = 0; x < kW; ++x) n += pixel(canvas, x, y) == pieceColour(piece);
        return n;
    }
    // Element 0 with that span and x (8.8); the others far off to the right.
    static void ring(int32_t frame, int32_t span, int32_t x) {
        // The other elements stand at x 1280 with span 0, twice the screen width, and so are out
        // of reach on the right whatever element 0 does.
        const int32_t lengths[] = {Sky::BACKGROUND_ELEMENTS, 3};
        Sky::s_backgroundElements = static_cast<ObjectArray*>(newMultiArray("[[I", 2, lengths));
        for (int32_t i = 0; i < Sky::BACKGROUND_ELEMENTS; ++i) {
            int32_t* e = static_cast<IntArray*>(Sky::s_backgroundElements->data()[i])->data();
            e[Sky::ELEMENT_FRAME] = frame;
            e[Sky::ELEMENT_SPAN] = i == 0 ? span : 0;
            e[Sky::ELEMENT_X] = i == 0 ? x : (2 * kW) << 8;
        }
    }
};

// An element is in reach while its right end, x + span, is at least one whole pixel in and its
// left end, x - span, is below the width. With x -100 a span of 100 + 255/256 falls just short and
// 101 is enough; with span 60, x 700 gives 640 and is out, 699 gives 639 and is in.
TEST_F(TravelPaintTest, BackgroundElementIsDrawnOnlyWithinReach) {
    struct Case {
        const char* name;
        int32_t frame, span, x;  // 8.8
        bool drawn;
    } cases[] = {
        {"right reach below one pixel", Sky::FIRST_ELEMENT_FRAME, (100 << 8) + 255, -(100 << 8), false},
        {"right reach of one pixel", Sky::FIRST_ELEMENT_FRAME, (100 << 8) + 256, -(100 << 8), true},
        {"x minus span at the width", Sky::FIRST_ELEMENT_FRAME + 1, 60 << 8, 700 << 8, false},
        {"x minus span beyond the width", Sky::FIRST_ELEMENT_FRAME + 1, 60 << 8, 800 << 8, false},
        {"x minus span one pixel inside", Sky::FIRST_ELEMENT_FRAME + 1, 60 << 8, 699 << 8, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(canvas, 0);
        ring(c.frame, c.span, c.x);
        TravelPaint::paintTravelScene(kStripY, kMsg);
        const int32_t piece = c.frame == Sky::FIRST_ELEMENT_FRAME ? kNearElement : kFarElement;
        const int32_t at = (c.x >> 8) + (piece == kNearElement ? 300 : -300);
        EXPECT_EQ(pixel(canvas, at, kStripY) != 0, c.drawn);
    }
}

TEST_F(TravelPaintTest, GroundTilesCoverTheStripFromTheScrolledStart) {
    // Half a pixel past -30, so the first tile starts off the screen on a fraction. Six tiles of
    // 100 would end near 570; a seventh is needed to reach the right edge. The ground piece is one
    // row high, so a count of kW means a row without gaps.
    Sky::s_groundScroll = -(30 << 8) - 128;
    TravelPaint::paintTravelScene(kStripY, kMsg);
    EXPECT_EQ(count(kGround), kW);
    EXPECT_TRUE(drawnAt(kW - 1, kStripY + 30, kGround));
}

// The figure moves if the message's target is the top slot or if the top slot is 0. The last case
// tells the two apart: target 1 is not on top, yet slot 0 is, and the figure moves.
TEST_F(TravelPaintTest, PartyFigureMovesOnlyOnTopOrWhenTheGameScreenIsTheTopSlot) {
    struct Case {
        const char* name;
        int32_t target, top;
        bool moved;
    } cases[] = {
        {"its screen on top", kGameSlot, kGameSlot, true},
        {"another screen over slot 1", 1, 2, false},
        {"slot 0 on top while another slot paints", 1, kGameSlot, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(canvas, 0);
        G::messageWord(kMsg, G::Message::target) = c.target;
        G::s_topScreen = c.top;
        // A new player for each case, since an advanced one would spoil the next check. It starts
        // away from the strip's middle so that a move by the painter can be seen.
        TNLibPlayer* party = newObject<TNLibPlayer>(common, 5, kStripY + 20);
        party->setAnim(1, -1);
        G::s_hudPlayers->data()[0] = party;
        TravelPaint::paintTravelScene(kStripY, kMsg);
        EXPECT_EQ(advanced(party), c.moved);
        // When it moves, the painter also places the figure at (330, 57); otherwise it is drawn
        // where it was, at (5, 77).
        const int32_t x = c.moved ? kW / 2 + 10 : 5, y = c.moved ? kStripY : kStripY + 20;
        EXPECT_EQ(pixel(canvas, x, y), pieceColour(kParty)) << "drawn in any case";
    }
}

TEST_F(TravelPaintTest, ReserveAndDistanceIconsHideWhenEmpty) {
    struct Case {
        const char* name;
        int32_t reserve, travelled;  // 8.8
        // The whole units travelled are taken from the length of 20 and the result stops at 0:
        // 19.5 travelled counts as 19 and leaves 1, and 25 leaves 0 rather than -5.
        int32_t remaining;
        bool reserveIcon, distanceIcon;
    } cases[] = {
        {"under way with reserve", 10 << 8, 12 << 8, 8, true, true},
        {"reserve below one percent", 1 << 8, 12 << 8, 8, false, true},
        {"half a unit before the end", 10 << 8, (19 << 8) + 128, 1, true, true},
        {"at the leg's end", 10 << 8, 20 << 8, 0, true, false},
        {"past the leg's end", 10 << 8, 25 << 8, 0, true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(canvas, 0);
        // The reserve is read from the live state word, the distance from the snapshot.
        setWord(GS::TRAVEL_RESERVE, c.reserve);
        snapshot(GS::LEG_DISTANCE, c.travelled);
        hud(6, 545, 34);
        hud(7, 465, 72);
        TravelPaint::paintTravelStatus(kMsg, 0);
        EXPECT_EQ(TravelPaint::remainingDistance(), c.remaining);
        EXPECT_EQ(drawnAt(545, 34, kPlayerDot), c.reserveIcon);
        EXPECT_EQ(drawnAt(465, 72, kPlayerDot), c.distanceIcon);
    }
}

// The share is the whole units in percent of the cap, 150 at level 0 and 175 at level 1: 99 of 150
// is 66 and fair, 101 is 67 and good, 50 is 33 and poor. A member in state 0 or 1 overrides the
// share: 140 of 150 still gives text 9117 with the poor piece.
TEST_F(TravelPaintTest, ConditionPanelShowsTheLookOfTheConditionShare) {
    struct Case {
        const char* name;
        int32_t capLevel, condition;  // whole units
        int32_t afflicted;            // member state of the first member
        int32_t text, piece;
    } cases[] = {
        {"66 percent of cap 150", 0, 99, -1, 9115, kFair},
        {"67 percent", 0, 101, -1, 9116, kGood},
        {"34 percent of cap 175", 1, 60, -1, 9115, kFair},
        {"33 percent", 0, 50, -1, 9114, kPoor},
        {"an afflicted member over 67 percent", 0, 140, 0, 9117, kPoor},
        {"a member in the second afflicted state", 0, 60, 1, 9117, kPoor},
    };
    panelAt(TravelPaint::CONDITION_PANEL, 20);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(canvas, 0);
        setWord(GS::CONDITION_CAP_LEVEL, c.capLevel);
        setWord(GS::MEMBER_STATE, c.afflicted);
        // The added fraction of 200/256 tips no band: 50.78 of 150 is still 33 percent.
        snapshot(GS::CONDITION, (c.condition << 8) + 200);
        TravelPaint::paintTravelStatus(kMsg, 0);
        EXPECT_EQ(TravelPaint::conditionLook().text, c.text);
        EXPECT_TRUE(drawnAt(20 + 5, 146, c.piece));
    }
    // The canvas is cleared first, or the piece of the last case would be counted as drawn by the
    // parked panel.
    fill(canvas, 0);
    panelAt(TravelPaint::CONDITION_PANEL, TravelPaint::CONDITION_HIDDEN);
    TravelPaint::paintTravelStatus(kMsg, 0);
    EXPECT_EQ(count(kGood) + count(kFair) + count(kPoor), 0) << "parked panel";
}

// The level is the whole part of the chance plus the bonus, held to 0 to 6, and the tokens show
// its distance from 3. 5 + 3 is cut to 6 and gives three up; 1 - 4 is raised to 0 and gives three
// down.
TEST_F(TravelPaintTest, ChanceRowDrawsOneTokenPerLevelFromThree) {
    struct Case {
        const char* name;
        int32_t chance, bonus;  // 8.8, whole
        int32_t level, up, down;
    } cases[] = {
        {"5.x with a bonus of 3 is capped at 6", (5 << 8) + 200, 3, 6, 3, 0},
        {"level 4", 4 << 8, 0, 4, 1, 0},
        {"level 3 draws no token", 3 << 8, 0, 3, 0, 0},
        {"level 1", (1 << 8) + 255, 0, 1, 0, 2},
        {"below 0 counts as 0", 1 << 8, -4, 0, 0, 3},
    };
    panelAt(TravelPaint::CHANCE_PANEL, 0);
    TravelPaint::s_chancePanelY = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(canvas, 0);
        snapshot(GS::CHANCE_LEVEL, c.chance);
        setWord(GS::CHANCE_BONUS, c.bonus);
        TravelPaint::paintTravelStatus(kMsg, 0);
        EXPECT_EQ(TravelPaint::chanceLevel(), c.level);
        EXPECT_EQ(count(kChanceUp), c.up);
        EXPECT_EQ(count(kChanceDown), c.down);
        // At most one of the two counts is above zero, so the larger one is the number of tokens.
        // They run leftwards in steps of 51: x 605, 554, 503.
        for (int32_t j = 0; j < std::max(c.up, c.down); ++j)
            EXPECT_TRUE(drawnAt(kW - 30 - 51 * j - 5, 150, c.up > 0 ? kChanceUp : kChanceDown)) << "token " << j;
    }
}

TEST_F(TravelPaintTest, SlidPanelDrawsShiftedWithoutItsPlayers) {
    for (int32_t i = 4; i <= 15; ++i) hud(i, 100 + 10 * i, 300);
    // Both sliding panels are parked, so that their pieces stay out of the picture.
    panelAt(TravelPaint::CONDITION_PANEL, TravelPaint::CONDITION_HIDDEN);
    panelAt(TravelPaint::CHANCE_PANEL, TravelPaint::CHANCE_HIDDEN);
    // Without a reserve and some distance left, icons 6 and 7 would hide for that reason and the
    // check at y 0 would fail.
    setWord(GS::TRAVEL_RESERVE, 10 << 8);
    snapshot(GS::LEG_DISTANCE, 2 << 8);
    for (int32_t y : {0, -170}) {
        SCOPED_TRACE(y);
        fill(canvas, 0);
        TravelPaint::paintTravelStatus(kMsg, y);
        EXPECT_TRUE(drawnAt(10, 180 + y, kLeftPanel));
        for (int32_t i = 5; i <= 15; ++i) EXPECT_EQ(drawnAt(100 + 10 * i, 300, kPlayerDot), y == 0) << "player " << i;
        // Player 4 was created at (140, 300) but is looked for at (345, 120): the painter places
        // this one itself, while 5 to 15 stay where they were put.
        EXPECT_EQ(drawnAt(345, 120, kPlayerDot), y == 0) << "player 4";
    }
}

TEST_F(TravelPaintTest, StatusPlayersStopOnlyUnderThePauseMenu) {
    struct Case {
        const char* name;
        int32_t top, childType;
        bool advanced;
    } cases[] = {
        {"game screen on top", kGameSlot, -1, true},
        {"under the pause menu", kOverSlot, G::ScreenType::PAUSE_MENU, false},
        {"under another screen", kOverSlot, G::ScreenType::MESSAGE_BOX, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        fill(canvas, 0);
        G::s_topScreen = c.top;
        // A childType of -1 stands for no child; otherwise the game screen gets kOverSlot as its
        // child, and the type written there decides whether the players stop.
        G::screenWord(kGameSlot, G::Screen::child) = c.childType < 0 ? -1 : kOverSlot;
        if (c.childType >= 0) G::screenWord(kOverSlot, G::Screen::type) = c.childType;
        TNLibPlayer* icon = hud(8, 180, 72);
        TNLibPlayer* scripted = hud(12, 200, 200);
        TravelPaint::paintTravelStatus(kMsg, 0);
        EXPECT_EQ(advanced(icon), c.advanced);
        EXPECT_EQ(advanced(scripted), c.advanced);
        EXPECT_TRUE(drawnAt(180, 72, kPlayerDot) && drawnAt(200, 200, kPlayerDot)) << "still drawn";
    }
}

}  // namespace
