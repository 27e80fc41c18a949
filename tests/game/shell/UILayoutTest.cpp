// The layout constants: every one against its value on the 640 x 480
// screen, computed after the canvas's initialiser has set the size, and
// left alone by a later size change.
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "tests/game/shell/CanvasStaticsFixture.h"

namespace {

// One row of the table the tests below walk: a layout static is reached through its address, so
// the same row can be checked before start(), after it and again after a size change.
struct Constant {
    // Used only in the failure message. Nothing ties it to the pointer beside it, so a row copied
    // for a new constant needs both changed, or a failure names the wrong one.
    const char* name;
    // A pointer and not a copy: the table is set up before any test runs, while the statics still
    // lack their final values, so each check must read through it at that moment.
    int32_t* field;
    // The literal result expected for a 640 x 480 screen, not a formula, so a mistake in the
    // layout arithmetic can't be repeated here.
    int32_t at640x480;
};

// The tests see only what is listed here, so a new layout constant goes unchecked until it gets a
// row. No expected value is 0, which lets the zero check before start() tell a computed constant
// from one not yet set.
const Constant kConstants[] = {
    {"UIDIALOG.s_portraitY", &UIDIALOG::s_portraitY, 480},
    {"UIDIALOG.s_textY", &UIDIALOG::s_textY, 350},
    {"UIDIALOG.s_textWidth", &UIDIALOG::s_textWidth, 500},
    {"UIDIALOG.s_choicesY", &UIDIALOG::s_choicesY, 350},
    {"UIDIALOG.s_choicesWidth", &UIDIALOG::s_choicesWidth, 488},
    {"UIDIALOG.s_promptX", &UIDIALOG::s_promptX, 320},
    {"UILEADERBOARD.s_pageX", &UILEADERBOARD::s_pageX, 320},
    {"UILEADERBOARD.s_tableX", &UILEADERBOARD::s_tableX, 320},
    {"UILEADERBOARD.s_listX", &UILEADERBOARD::s_listX, 320},
    {"UILEADERBOARD.s_messageX", &UILEADERBOARD::s_messageX, 320},
    {"UILEADERBOARD.s_messageY", &UILEADERBOARD::s_messageY, 160},
    {"UILEADERBOARD.s_messageWidth", &UILEADERBOARD::s_messageWidth, 515},
    {"UILEADERBOARD.s_menuX", &UILEADERBOARD::s_menuX, 320},
    {"UILEADERBOARD.s_menuY", &UILEADERBOARD::s_menuY, 280},
    {"UILEADERBOARD.s_entryTextX", &UILEADERBOARD::s_entryTextX, 320},
    {"UILEADERBOARD.s_entryLine1Y", &UILEADERBOARD::s_entryLine1Y, 40},
    {"UILEADERBOARD.s_entryLine2Y", &UILEADERBOARD::s_entryLine2Y, 90},
    {"UILEADERBOARD.s_titleY", &UILEADERBOARD::s_titleY, 140},
    {"UIMSGMENU.s_panelX", &UIMSGMENU::s_panelX, 320},
    {"UIMSGMENU.s_panelY", &UIMSGMENU::s_panelY, 240},
    {"UIMSGMENU.s_textX", &UIMSGMENU::s_textX, 320},
    {"UIMSGMENU.s_textY", &UIMSGMENU::s_textY, 138},
    {"UIMSGMENU.s_menuX", &UIMSGMENU::s_menuX, 320},
    {"UIMSGMENU.s_menuY", &UIMSGMENU::s_menuY, 322},
    {"UIMINIGAME_GOLD_PANNING.s_rightButtonX", &UIMINIGAME_GOLD_PANNING::s_rightButtonX, 560},
    {"UIGAME.s_leftSoftKeyY", &UIGAME::s_leftSoftKeyY, 475},
    {"UIGAME.s_rightSoftKeyX", &UIGAME::s_rightSoftKeyX, 630},
    {"UIGAME.s_rightSoftKeyY", &UIGAME::s_rightSoftKeyY, 470},
    {"UIGAME.s_closeButtonX", &UIGAME::s_closeButtonX, 596},
    {"UIGAME.s_pageTextWidth", &UIGAME::s_pageTextWidth, 460},
    {"UIGAME.s_pageArrowX", &UIGAME::s_pageArrowX, 576},
    {"UIGAME.s_pageCounterY", &UIGAME::s_pageCounterY, 450},
    {"UIMSG.s_boxX", &UIMSG::s_boxX, 320},
    {"UIMSG.s_boxY", &UIMSG::s_boxY, 240},
    {"UIMSG.s_scrollBoxX", &UIMSG::s_scrollBoxX, 320},
    {"UIMSG.s_questionX", &UIMSG::s_questionX, 320},
    {"UIMSG.s_questionY", &UIMSG::s_questionY, 170},
    {"UIMINIGAME_PUZZLE.s_layoutY", &UIMINIGAME_PUZZLE::s_layoutY, 205},
    {"UIMENU.s_panelX", &UIMENU::s_panelX, 320},
    {"UIMENU.s_panelY", &UIMENU::s_panelY, 240},
    {"UIMENU.s_questionX", &UIMENU::s_questionX, 320},
    {"UIMENU.s_questionY", &UIMENU::s_questionY, 150},
    {"UIMENU.s_promptX", &UIMENU::s_promptX, 320},
    {"UIMENU.s_promptY", &UIMENU::s_promptY, 150},
    {"UIMENU.s_levelMenuX", &UIMENU::s_levelMenuX, 320},
    {"UIMENU.s_levelMenuY", &UIMENU::s_levelMenuY, 280},
    {"UIMENU.s_levelTextY", &UIMENU::s_levelTextY, 85},
    {"UIMENU.s_pauseMenuX", &UIMENU::s_pauseMenuX, 320},
    {"UIMENU.s_pauseMenuY", &UIMENU::s_pauseMenuY, 240},
    {"UIMENU.s_bottomMenuX", &UIMENU::s_bottomMenuX, 320},
    {"UIMENU.s_hudX", &UIMENU::s_hudX, 320},
    {"UIMINIGAME.s_panelY", &UIMINIGAME::s_panelY, 180},
    {"UIINGAME.s_screenWidth", &UIINGAME::s_screenWidth, 640},
    {"UIINGAME.s_screenHeight", &UIINGAME::s_screenHeight, 480},
    {"UIINGAME.s_sceneY", &UIINGAME::s_sceneY, 322},
    {"UIINGAME.s_groundY", &UIINGAME::s_groundY, 460},
    {"UIINGAME.s_statusBottomY", &UIINGAME::s_statusBottomY, 425},
    {"UIINGAME.s_barIconY", &UIINGAME::s_barIconY, 444},
    {"UIINGAME.s_barButton1X", &UIINGAME::s_barButton1X, 115},
    {"UIINGAME.s_barButton2X", &UIINGAME::s_barButton2X, 225},
    {"UIINGAME.s_barButton3X", &UIINGAME::s_barButton3X, 336},
    {"UIINGAME.s_barButton4X", &UIINGAME::s_barButton4X, 445},
    {"UIINGAME.s_barLeftX", &UIINGAME::s_barLeftX, 135},
    {"UIINGAME.s_barRightX", &UIINGAME::s_barRightX, 425},
    {"UIINGAME.s_barButtonY", &UIINGAME::s_barButtonY, 436},
    {"UIINGAME.s_leftArrowX", &UIINGAME::s_leftArrowX, 166},
    {"UIINGAME.s_rightArrowX", &UIINGAME::s_rightArrowX, 474},
    {"UIINGAME.s_barTextY", &UIINGAME::s_barTextY, 387},
    {"UIINGAME.s_travelTextX", &UIINGAME::s_travelTextX, 320},
    {"UIINGAME.s_statusPlayerX", &UIINGAME::s_statusPlayerX, 320},
    {"UIINGAME.s_rightEdgeX", &UIINGAME::s_rightEdgeX, 640},
    {"UIINGAME.s_hudPanelX", &UIINGAME::s_hudPanelX, 340},
    {"UIINGAME.s_objectivesTextX", &UIINGAME::s_objectivesTextX, 340},
    {"UIINGAME.s_diaryPagerX", &UIINGAME::s_diaryPagerX, 320},
    {"UIINGAME.s_diaryTextX", &UIINGAME::s_diaryTextX, 320},
    {"UIINGAME.s_journalIconsX", &UIINGAME::s_journalIconsX, 320},
    {"UIINGAME.s_scrollArrowsY", &UIINGAME::s_scrollArrowsY, 220},
    {"UIINGAME.s_figureTextY", &UIINGAME::s_figureTextY, 450},
    {"UIINGAME.s_journalX", &UIINGAME::s_journalX, 320},
    {"UIINGAME.s_collectionIconsX", &UIINGAME::s_collectionIconsX, 466},
    {"UIINGAME.s_loadingTextY", &UIINGAME::s_loadingTextY, 240},
    {"UIINGAME.s_loadingBarX", &UIINGAME::s_loadingBarX, 206},
    {"UIINGAME.s_loadingBarY", &UIINGAME::s_loadingBarY, 280},
    {"UIINGAME.s_loadingAnimY", &UIINGAME::s_loadingAnimY, 330},
    {"UIINGAME.s_loadingProgressY", &UIINGAME::s_loadingProgressY, 369},
    {"UIINGAME.s_mapTextY", &UIINGAME::s_mapTextY, 240},
    {"UIINGAME.s_mapFrameX", &UIINGAME::s_mapFrameX, 360},
    {"UIINGAME.s_mapTextX", &UIINGAME::s_mapTextX, 399},
    {"UIINGAME.s_mapIconX", &UIINGAME::s_mapIconX, 360},
    {"UIINGAME.s_mapLabelX", &UIINGAME::s_mapLabelX, 406},
    {"UIINGAME.s_tabListX", &UIINGAME::s_tabListX, 316},
    {"UIINGAME.s_keyboardX", &UIINGAME::s_keyboardX, 155},
    {"UIINGAME.s_keyboardY", &UIINGAME::s_keyboardY, 65},
    {"UIINGAME.s_nameKeyboardY", &UIINGAME::s_nameKeyboardY, 185},
};

// Takes start() from the fixture. The helper is protected because TEST_F makes each test a
// subclass of this class.
class UILayoutTest : public CanvasStaticsFixture {
protected:
    // Both tests end with this same check, so the values after a size change are held to exactly
    // the numbers expected right after start().
    static void expectEveryConstantAt640x480() {
        // EXPECT_EQ does not stop the loop, so one run reports each constant that is off, by name.
        for (const Constant& c : kConstants) EXPECT_EQ(*c.field, c.at640x480) << c.name;
    }
};

TEST_F(UILayoutTest, EveryConstantIsZeroBeforeStartAndItsValueAt640x480After) {
    // This must come before start(). It shows that the values found afterwards were set by start()
    // and were not there already: s_portraitY, for example, has to go from 0 to 480.
    for (const Constant& c : kConstants) EXPECT_EQ(*c.field, 0) << c.name;
    start();
    expectEveryConstantAt640x480();
}

// Guards the rule that the constants are computed once and do not follow the canvas size.
TEST_F(UILayoutTest, ASizeChangeAfterStartLeavesEveryConstantUnchanged) {
    // The constants have to be computed at the full size first; with the smaller size set
    // beforehand there would be no 640 x 480 values to keep.
    start();
    // Both dimensions are halved, so a constant that followed either one would show.
    // UIINGAME::s_screenWidth, for instance, must still read 640 here, not 320, and
    // UIINGAME::s_screenHeight 480, not 240.
    cGame::s_screenWidth = 320;
    cGame::s_screenHeight = 240;
    // Compares with the 640 x 480 column on purpose, although the canvas statics now say 320 x
    // 240.
    expectEveryConstantAt640x480();
}

}  // namespace
