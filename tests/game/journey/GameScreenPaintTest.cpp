// The HUD layer of the main game screen: what each scene and sub-state
// draws (bars, HUD menu, status panel, hint), the touch zones it lays out
// after a change, and the black bars' timers. Banks of markers stand in
// for the art, so a frame shows as one pixel of its own colour.
#include <array>
#include <vector>

#include "game/journey/Cinematics.h"
#include "game/journey/TravelPaint.h"
#include "game/journey/cObject.h"
#include "tests/game/journey/GameScreenFixture.h"
#include "tests/platform/PixelsFixture.h"
#include "tests/support/MarkerBank.h"

namespace {

using marker_bank::markerBank;
using marker_bank::markerColour;
using TZ = cGame::TouchZone;

// Markers: the colour index of each frame, and where it lands.
enum Mark {
    kStripMark,      // interface frame 10, drawn with the travel strip at (320, 460)
    kPaceBarMark,    // interface frames 360 to 363, the pace bar's looks, at (320, 444 + panel 1)
    kBarLeftMark,    // 354 at (220, 436)
    kBarLeftPressedMark,
    kBarRightMark,   // 356 at (420, 436)
    kBarRightPressedMark,
    kLowerFrameMark, // 65 at (5, 322 + panel 3)
    kStatusMark,     // 137, the status panel, at (10, 180 + panel 0)
    kMenuFrameMark,  // slot 62 animation frame of player 30, at (320, 445)
    kPressedItemMark,  // slot 62 frame 12 + selection at (320, 388)
    kLeftArrowMark,    // 21 at (166, 444), 23 pressed
    kLeftArrowPressedMark,
    kRightArrowMark,   // 22 at (474, 444), 24 pressed
    kRightArrowPressedMark,
    kButtonMark,       // interface animation 153 at (320, 436)
    kButtonLitMark,    // 154
    kParchmentMark,    // slot 39 frames 0 and 1, at (320 + panel 5, 240) and 10 px right of it
};

// Replaces the interface art with marker banks, so a test can set the scene, sub-state and panel
// words directly, paint, and read single pixels. The state is written in rather than reached by
// key presses, so a case depends on the words it names and not on how the game gets there.
class GameScreenPaintTest : public GameScreenFixture {
protected:
    // Canvas height in rows. The bottom bar is measured up from it: a bar 60 rows high covers rows
    // 420 to 479.
    static constexpr int32_t kH = 480;

    void SetUp() override {
        GameScreenFixture::SetUp();
        // An entry gives a frame's mark and, if needed, the offset of its pixel from the point
        // where the frame is drawn. Frame 354 is drawn at x 320 and its mark sits 100 to the left,
        // hence the 220 the tests look at. The four pace looks share one mark because the tests
        // ask whether the bar is there, not which look it has. Frames 400 and 401 are reached
        // through the two button animations listed last.
        ASprite* ui = markerBank({{10, {kStripMark}},
                                  {137, {kStatusMark, 10, 180}},
                                  {360, {kPaceBarMark}},
                                  {361, {kPaceBarMark}},
                                  {362, {kPaceBarMark}},
                                  {363, {kPaceBarMark}},
                                  {354, {kBarLeftMark, -100, 0}},
                                  {355, {kBarLeftPressedMark, -100, 0}},
                                  {356, {kBarRightMark, 100, 0}},
                                  {357, {kBarRightPressedMark, 100, 0}},
                                  {65, {kLowerFrameMark, 5, 0}},
                                  {400, {kButtonMark}},
                                  {401, {kButtonLitMark}}},
                                 {{GSc::CENTRE_BUTTON_ANIM, {400}}, {GSc::CENTRE_BUTTON_ANIM_2, {401}}});
        cGame::s_sprites->data()[cGame::SPRITE_UI] = ui;
        // The pressed item is frame 12 plus the selection, so 12 and 14 serve selections 0 and 2.
        // The animations repeat frame 0, so the menu frame's mark shows whichever step its player
        // has reached.
        cGame::s_sprites->data()[GSc::BAR_SLOT] =
            markerBank({{0, {kMenuFrameMark}},
                        {12, {kPressedItemMark}},
                        {14, {kPressedItemMark}},
                        {21, {kLeftArrowMark}},
                        {22, {kRightArrowMark}},
                        {23, {kLeftArrowPressedMark}},
                        {24, {kRightArrowPressedMark}}},
                       {{0, {0}}, {1, {0, 0, 0, 0}}, {2, {0, 0, 0, 0}}});
        // The second piece is shifted 10 px so that it doesn't cover the first one's pixel; a test
        // can then tell that both were drawn.
        cGame::s_sprites->data()[GSc::PARCHMENT_SLOT] =
            markerBank({{0, {kParchmentMark}}, {1, {kParchmentMark, 10, 0}}});
    }

    // The game screen opened in the scene, its opening fade done.
    static void open(int32_t scene) {
        openGame(scene);
        // Creating the screen sets this to -1000, which would put 240 black rows at the top and
        // 240 at the bottom, hiding the whole 480-row canvas.
        GSc::s_overlayFadeTime = 0;
    }
    bool drawn(int32_t x, int32_t y, int32_t mark) const {
        return PixelsFixture::pixel(canvas, x, y) == markerColour(mark);
    }
    // A paint message of the game screen in slot 0, painted on a clean
    // canvas.
    void paint() {
        // White matches neither a bar's black nor leftovers of an earlier paint, so whatever a
        // test finds was drawn by this call.
        PixelsFixture::fill(canvas, 0xFFFF);
        // The message is filled in at the queue's write position but the position isn't moved on,
        // so nothing is posted; the paint function is called directly with that index.
        const int32_t msg = cGame::s_msgWrite;
        cGame::messageWord(msg, Message::code) = MessageCode::PAINT;
        cGame::messageWord(msg, Message::target) = kSlot;
        GSc::paintGameScreen(msg);
    }
    // Puts a panel at rest: offset and target agree, and a time left of -1 marks it as idle. A
    // time left of 0 means it has just arrived, which the HUD menu's players treat differently.
    static void setPanel(int32_t p, int32_t offset) {
        int32_t* w = Panels::panel(p)->data();
        w[Panels::OFFSET] = w[Panels::TARGET] = offset;
        w[Panels::TIME_LEFT] = -1;
    }
    // Writes the word alone. The panels, pace and flags that the halt key would change stay as
    // they are, so a test sets those it needs itself.
    static void setSubState(int32_t sub) { cGame::screenWord(kSlot, Screen::subState) = sub; }
    // Takes a position in list B, not a zone id, so a paint must have laid the zones out first.
    // With the HUD menu up, position 1 is the zone with id 4, the right arrow.
    static void pressZoneB(int32_t n) {
        static_cast<IntArray*>(cGame::s_touchZonesB->data()[n])->data()[TZ::state] = 2;
    }

    using ZoneList = std::vector<std::array<int32_t, 3>>;  // x, y, id
    // Checks the size and kind that the zones have in common here and returns what differs between
    // them, so the expected lists stay short.
    static ZoneList zones(ObjectArray* list, int32_t count) {
        ZoneList out;
        for (int32_t i = 0; i < count; ++i) {
            const int32_t* z = static_cast<IntArray*>(list->data()[i])->data();
            EXPECT_EQ(z[TZ::width], 88);
            EXPECT_EQ(z[TZ::height], 88);
            EXPECT_EQ(z[TZ::kind], 2);
            out.push_back({z[TZ::x], z[TZ::y], z[TZ::id]});
        }
        return out;
    }
};

TEST_F(GameScreenPaintTest, BlackBarsGrowToFullHeightHoldAndShrinkToNothing) {
    struct Case {
        const char* name;
        int32_t time, frameTime, after, height;
    };
    // The height is the time without its sign times 240 / 1000, rounded down: 500 gives 120, and
    // -934 gives 224 (224.16). Positive times grow to 500 and hold there; negative ones run up to
    // 0 and must not cross it, or the bars would start to grow again.
    const Case cases[] = {
        {"0 draws nothing", 0, 66, 0, 0},
        {"500 holds without advancing", 500, 66, 500, 120},
        {"250 after the advance: 60 pixels", 184, 66, 250, 60},
        {"-100 after the advance: 24 pixels", -166, 66, -100, 24},
        {"growing stops at 500", 450, 66, 500, 120},
        {"a long frame too", 1, 1000, 500, 120},
        {"shrinking past 0 stops at 0, nothing drawn", -50, 66, 0, 0},
        {"shrinking onto 0 exactly", -66, 66, 0, 0},
        {"opening from black covers the screen", -1000, 0, -1000, 240},
        {"... and opens from its first frame", -1000, 66, -934, 224},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A copy, because the function advances the timer it is given and the cases are constant.
        int32_t time = c.time;
        EXPECT_EQ(GSc::advanceBlackBars(time, c.frameTime), c.height);
        EXPECT_EQ(time, c.after);
    }
}

TEST_F(GameScreenPaintTest, TheLetterboxAndTheOpeningFadeDrawBarsAtTopAndBottom) {
    open(12);
    struct Case {
        const char* name;
        int32_t letterbox, fade, height;
    };
    // Painting advances the timers by one 66 ms frame before drawing: 184 becomes 250 and gives 60
    // rows, -166 becomes -100 and gives 24.
    const Case cases[] = {
        {"letterbox coming in", 184, 0, 60},
        {"fade opening", 0, -166, 24},
        {"both: the taller shows", 184, -166, 60},
        {"neither", 0, 0, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cinematics::s_letterboxTime = c.letterbox;
        GSc::s_overlayFadeTime = c.fade;
        paint();
        const uint16_t black = 0;
        for (int32_t x : {0, 320, 639}) {
            EXPECT_EQ(PixelsFixture::pixel(canvas, x, 0) == black, c.height > 0);
            if (c.height > 0) {
                EXPECT_EQ(PixelsFixture::pixel(canvas, x, c.height - 1), black);
                EXPECT_EQ(PixelsFixture::pixel(canvas, x, kH - c.height), black);
            }
            // The first row below the top bar and the last one above the bottom bar must be free.
            // For 60 rows these are 60 and 419, which catches a bar one row too tall.
            EXPECT_NE(PixelsFixture::pixel(canvas, x, c.height), black);
            EXPECT_NE(PixelsFixture::pixel(canvas, x, kH - 1 - c.height), black);
        }
    }
    Cinematics::s_letterboxTime = 0;
}

TEST_F(GameScreenPaintTest, EachSceneDrawsItsBarAndTheStatusPanel) {
    struct Case {
        const char* name;
        int32_t scene, sub, scenePanel, lowerFrame;  // lowerFrame: panel 3's offset
        bool strip, paceBar, twoButtonBar, status;
        int32_t raised;
    };
    // Panel 3 rests at 170, so that value stands for no conversation frame; at 0 the frame takes
    // the place of the location's two-button bar. Halting removes that bar in scene 4 but not in
    // scene 15. The status panel is missing in scenes 17, 20 and 21, and the scene is unraised
    // just in the two travelling cases.
    const Case cases[] = {
        {"travelling", 0, GSc::TRAVEL, 0, 170, true, true, false, true, 0},
        {"travel bar sliding", 0, GSc::TRAVEL, 30, 170, true, true, false, true, 0},
        {"travel bar parked", 0, GSc::HALTED, 170, 170, false, false, false, true, 1},
        {"a location", 4, GSc::TRAVEL, 0, 170, false, false, true, true, 1},
        {"a location, halted", 4, GSc::HALTED, 0, 170, false, false, false, true, 1},
        {"a location under the conversation's frame", 4, GSc::TRAVEL, 0, 0, false, false, false, true, 1},
        {"scene 11", 11, GSc::TRAVEL, 0, 170, false, false, false, true, 1},
        {"scene 12", 12, GSc::TRAVEL, 0, 170, false, false, false, true, 1},
        {"scene 15, halted", 15, GSc::HALTED, 0, 170, false, false, true, true, 1},
        {"the camp", 17, GSc::TRAVEL, 0, 170, false, false, false, false, 1},
        {"the talk", 20, GSc::TRAVEL, 0, 170, false, false, false, false, 1},
        {"the journey's end", 21, GSc::TRAVEL, 0, 170, false, false, false, false, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.scene);
        setSubState(c.sub);
        setPanel(1, c.scenePanel);
        setPanel(3, c.lowerFrame);
        paint();
        EXPECT_EQ(TravelPaint::s_sceneRaised, c.raised);
        EXPECT_EQ(drawn(320, 460, kStripMark), c.strip);
        // The pace bar moves with panel 1 while the strip stays put: at offset 30 the bar is
        // looked for at y 474 and the strip still at 460.
        EXPECT_EQ(drawn(320, 444 + c.scenePanel, kPaceBarMark), c.paceBar);
        EXPECT_EQ(drawn(220, 436, kBarLeftMark) && drawn(420, 436, kBarRightMark), c.twoButtonBar);
        EXPECT_EQ(drawn(10, 180, kStatusMark), c.status);
        EXPECT_EQ(drawn(5, 322 + c.lowerFrame, kLowerFrameMark), c.lowerFrame != 170);
        // Run by hand so that the next case starts from a new fixture inside the same test; the
        // set-up also puts the marker banks back.
        TearDown();
        SetUp();
    }
}

TEST_F(GameScreenPaintTest, TheLowerConversationFrameAndASlidingParchmentShowOnlyOnTop) {
    struct Case {
        const char* name;
        bool onTop;
        int32_t lower, parchment;  // panels 3 and 5
    };
    // The two panels rest at opposite ends: panel 3 is out of view at 170, panel 5 at 0. So 0 for
    // both means the frame is fully in view and the parchment is not drawn.
    const Case cases[] = {
        {"both parked", true, 170, 0},
        {"both sliding", true, 100, 200},
        {"both sliding under another screen", false, 100, 200},
        {"the frame in view", true, 0, 0},
    };
    open(12);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        setPanel(3, c.lower);
        setPanel(5, c.parchment);
        // Any slot other than the game screen's own counts as another screen on top; the paint
        // message still goes to the game screen.
        cGame::s_topScreen = c.onTop ? kSlot : 1;
        paint();
        EXPECT_EQ(drawn(5, 322 + c.lower, kLowerFrameMark), c.onTop && c.lower != 170);
        EXPECT_EQ(drawn(320 + c.parchment, 240, kParchmentMark) && drawn(330 + c.parchment, 240, kParchmentMark),
                  c.onTop && c.parchment != 0);
    }
    cGame::s_topScreen = kSlot;
}

TEST_F(GameScreenPaintTest, ZonesOfEachSceneAndSubStateAreLaidOutOnceAfterAChange) {
    // The zones are 88 px square and x, y is their top left corner, so adding 44 gives the centre.
    // The HUD menu's side zones centre on 166 and 474, the x of its arrows, and its middle one on
    // (320, 388), where the pressed item is drawn. The four pace zones share the id -1 and differ
    // by position alone.
    const ZoneList pace = {{115, 392, -1}, {225, 392, -1}, {336, 392, -1}, {445, 392, -1}};
    const ZoneList sceneAction = {{276, 176, 5}};
    const ZoneList twoButtons = {{135, 392, 3}, {425, 392, 4}, {276, 392, 5}};
    const ZoneList hudMenu = {{122, 392, 3}, {430, 392, 4}, {276, 344, 5}};
    struct Case {
        const char* name;
        int32_t scene, sub, scenePanel, menuPanel;
        bool onTop;
        ZoneList a, b;
        bool dirtyA, dirtyB;  // after the paint
    };
    // A flag that is still set after the paint isn't proof of an empty list: travelling leaves B's
    // flag set although the action zone has been added to B, so that flag alone must not make the
    // next paint add it again. Under another screen both stay set, and the layout is still to be
    // done when the game screen is back on top.
    const Case cases[] = {
        {"travelling", 0, GSc::TRAVEL, 0, 170, true, pace, sceneAction, false, true},
        {"travelling with the strip parked", 0, GSc::TRAVEL, 170, 170, true, pace, sceneAction, false, true},
        {"travel view halted", 0, GSc::HALTED, 170, 0, true, {}, hudMenu, false, false},
        {"another screen on top", 0, GSc::TRAVEL, 0, 170, false, {}, {}, true, true},
        {"a location", 4, GSc::TRAVEL, 0, 170, true, {}, twoButtons, true, false},
        {"a location halted", 4, GSc::HALTED, 0, 0, true, {}, hudMenu, true, false},
        {"scene 11", 11, GSc::TRAVEL, 0, 170, true, {}, {}, true, true},
        {"scene 15 halted", 15, GSc::HALTED, 0, 0, true, {}, twoButtons, true, false},
        {"scene 12", 12, GSc::TRAVEL, 0, 170, true, {}, {}, true, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(c.scene);
        setSubState(c.sub);
        setPanel(1, c.scenePanel);
        setPanel(6, c.menuPanel);
        // Opening the scene may already have laid out zones for the state before the words above
        // were changed. The reset empties both lists and marks them dirty, so the paint below
        // starts from this case's state.
        cGame::resetTouchZones();
        if (!c.onTop) cGame::s_topScreen = 1;
        paint();
        EXPECT_EQ(zones(cGame::s_touchZonesA, cGame::s_zoneCountA), c.a);
        EXPECT_EQ(zones(cGame::s_touchZonesB, cGame::s_zoneCountB), c.b);
        EXPECT_EQ(cGame::s_zonesDirtyA, c.dirtyA);
        EXPECT_EQ(cGame::s_zonesDirtyB, c.dirtyB);
        // The next paint adds nothing more.
        paint();
        EXPECT_EQ(zones(cGame::s_touchZonesB, cGame::s_zoneCountB), c.b);
        cGame::s_topScreen = kSlot;
        TearDown();
        SetUp();
    }
}

TEST_F(GameScreenPaintTest, PressedButtonsShowTheirPressedLook) {
    open(4);
    paint();  // lays out the two buttons and the action zone
    // The look is chosen while painting from the zone's state, so the press needs another paint to
    // show. Position 0 is the left button.
    pressZoneB(0);
    paint();
    EXPECT_TRUE(drawn(220, 436, kBarLeftPressedMark));
    EXPECT_TRUE(drawn(420, 436, kBarRightMark));

    setSubState(GSc::HALTED);
    setPanel(6, 0);
    // Needed because the lists still hold the location's buttons; without it position 1 would not
    // be the menu's right arrow.
    cGame::resetTouchZones();
    paint();  // the HUD menu's zones
    pressZoneB(1);
    paint();
    EXPECT_TRUE(drawn(166, 444, kLeftArrowMark));
    EXPECT_TRUE(drawn(474, 444, kRightArrowPressedMark));
}

TEST_F(GameScreenPaintTest, TheHudMenuShowsTheSelectedItemOnlyOnceItsFrameHasStopped) {
    open(0);
    setSubState(GSc::HALTED);
    setPanel(6, 0);
    Panels::panel(6)->data()[Panels::TIME_LEFT] = 0;  // just arrived: the players follow
    cGame::resetTouchZones();
    paint();
    pressZoneB(2);
    // Selection 2 asks for frame 12 + 2 = 14, which the marker bank provides.
    barMenu()[W::selected] = 2;
    TNLibPlayer* frame = hud(GSc::BAR_FRAME);
    struct Case {
        const char* name;
        int32_t anim, count;
        bool ended, item;
    };
    // The item waits for the menu frame's player to stop. A player without an animation counts as
    // stopped, while a looping one doesn't stop, so the item stays hidden there.
    const Case cases[] = {
        {"sliding (played once, not ended)", 1, 1, false, false},
        {"slid (ended)", 1, 1, true, true},
        {"looping", 0, -1, false, false},
        {"no animation", -1, -1, false, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // The first two cases use the same animation and count, so the old one is cleared in
        // between to make each case start it anew.
        frame->setAnim(-1, -1);
        frame->setAnim(c.anim, c.count);
        // Set after the animation, so that starting it can't overwrite the value.
        frame->ended = c.ended;
        paint();
        EXPECT_EQ(drawn(320, 388, kPressedItemMark), c.item);
        // An ended player still draws its last frame.
        EXPECT_EQ(drawn(320, 445, kMenuFrameMark), c.anim >= 0);
        EXPECT_TRUE(drawn(166, 444, kLeftArrowMark) && drawn(474, 444, kRightArrowMark)) << "the arrows always";
    }
    // Parked, nothing of the menu.
    setPanel(6, 170);
    paint();
    EXPECT_FALSE(drawn(166, 444, kLeftArrowMark));
}

TEST_F(GameScreenPaintTest, TheHudMenuPlayersFollowPanel6OnlyWhileItMoves) {
    open(0);
    setSubState(GSc::HALTED);
    int32_t* p6 = Panels::panel(6)->data();
    p6[Panels::OFFSET] = 50;
    // Time left makes the panel count as moving, and the players are placed at 445 plus its
    // offset: 445 + 50 = 495, for the frame as well as the last icon.
    p6[Panels::TIME_LEFT] = 100;
    paint();
    EXPECT_EQ(hud(GSc::BAR_FRAME)->y, 495);
    EXPECT_EQ(hud(GSc::FIRST_BAR_ICON + 6)->y, 495);
    p6[Panels::OFFSET] = 0;
    p6[Panels::TIME_LEFT] = -1;
    // A value the paint would not produce by itself: had the idle panel still placed the player, y
    // would be back at 445.
    hud(GSc::BAR_FRAME)->y = 7;
    paint();
    EXPECT_EQ(hud(GSc::BAR_FRAME)->y, 7) << "idle: left where it is";
}

TEST_F(GameScreenPaintTest, TheActionHintBlinksWhileTheWalkerStandsInATriggerZone) {
    struct Case {
        const char* name;
        int64_t clock;
        int32_t sub, trigger;
        bool pressed;
        bool button, lit;
    };
    // The clock values fit a blink of 1024 with the hint shown in the second half: 512 and 1536
    // both leave 512, while 1024 leaves 0. A press swaps the plain button for the lit one instead
    // of adding to it.
    const Case cases[] = {
        {"blink on, in a zone", 512, GSc::TRAVEL, 3, false, true, false},
        {"pressed", 512 + 1024, GSc::TRAVEL, 3, true, false, true},
        {"blink off", 1024, GSc::TRAVEL, 3, false, false, false},
        {"no trigger zone", 512, GSc::TRAVEL, -1, false, false, false},
        {"halted", 512, GSc::HALTED, 3, false, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        open(4);
        paint();  // lays out the zones
        setSubState(c.sub);
        // Keeps the HUD menu out of the picture in the halted case, so only the hint is judged.
        setPanel(6, 170);
        cGame::s_frameClock = c.clock;
        cObject::s_triggerEntity = c.trigger;
        // In a location, list B holds the two buttons and then the action zone, so position 2 is
        // the one the hint belongs to.
        if (c.pressed) pressZoneB(2);
        paint();
        EXPECT_EQ(drawn(320, 436, kButtonMark), c.button);
        EXPECT_EQ(drawn(320, 436, kButtonLitMark), c.lit);
        // Static state that the next case or test would otherwise find still pointing at an
        // entity.
        cObject::s_triggerEntity = -1;
        TearDown();
        SetUp();
    }
}

}  // namespace
