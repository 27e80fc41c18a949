// The layout classes: their statics runs and class initialisers. Start-up
// runs cGame's initialiser, which sets the screen size, before these, and
// UIGAME's before UIINGAME's (s_barTextY reads UIGAME::s_leftSoftKeyY).
#include "game/shell/UILayout.h"

#include "game/shell/cGame.h"
#include "runtime/StaticClass.h"

// Whatever links the layout links the initialiser that sets the size it reads.
[[gnu::used]] static const ClassInitialiser kScreenSizeSetter = &cGame::clinit;

// Storage for the class's fields. It starts at zero, so a reader that runs before the initialiser
// below gets 0 rather than a position.
UIDIALOGStatics UIDIALOG_statics;
TV_STATIC_RUN(ClassId::UIDIALOG, UIDIALOG_statics);
// The portrait's y is the bottom edge of the screen itself, and the text and the choices share one
// top, 130 above it. The widths shrink with the screen: 140 and 152 pixels are kept free.
static void UIDIALOG_clinit() {
    const int32_t w = cGame::s_screenWidth;
    const int32_t h = cGame::s_screenHeight;
    UIDIALOG::s_portraitY = h;
    UIDIALOG::s_textY = h - 130;
    UIDIALOG::s_textWidth = w - 140;
    UIDIALOG::s_choicesY = h - 130;
    UIDIALOG::s_choicesWidth = w - 152;
    UIDIALOG::s_promptX = w >> 1;
}
// Ties the function to its class id. The function reads the screen size when it runs, so it gives
// useful values only after cGame's initialiser.
TV_CLASS_INITIALISER(ClassId::UIDIALOG, UIDIALOG_clinit);

UILEADERBOARDStatics UILEADERBOARD_statics;
TV_STATIC_RUN(ClassId::UILEADERBOARD, UILEADERBOARD_statics);
// Columns are centred on the screen and rows are offsets from its middle, so a taller screen moves
// the whole block down without stretching it. The shift drops the remainder of an odd size: 481 >>
// 1 is 240.
static void UILEADERBOARD_clinit() {
    const int32_t w = cGame::s_screenWidth;
    const int32_t h = cGame::s_screenHeight;
    UILEADERBOARD::s_pageX = w >> 1;
    UILEADERBOARD::s_tableX = w >> 1;
    UILEADERBOARD::s_listX = w >> 1;
    UILEADERBOARD::s_messageX = w >> 1;
    UILEADERBOARD::s_messageY = (h >> 1) - 80;
    UILEADERBOARD::s_messageWidth = w - 125;
    UILEADERBOARD::s_menuX = w >> 1;
    UILEADERBOARD::s_menuY = (h >> 1) + 40;
    UILEADERBOARD::s_entryTextX = w >> 1;
    UILEADERBOARD::s_entryLine1Y = (h >> 1) - 200;
    UILEADERBOARD::s_entryLine2Y = (h >> 1) - 150;
    UILEADERBOARD::s_titleY = (h >> 1) - 100;
}
TV_CLASS_INITIALISER(ClassId::UILEADERBOARD, UILEADERBOARD_clinit);

UIMSGMENUStatics UIMSGMENU_statics;
TV_STATIC_RUN(ClassId::UIMSGMENU, UIMSGMENU_statics);
// The text lies 102 above the panel's centre and the menu 82 below it. A change to either offset
// has to be checked against the panel frame, which is drawn around that centre.
static void UIMSGMENU_clinit() {
    const int32_t w = cGame::s_screenWidth;
    const int32_t h = cGame::s_screenHeight;
    UIMSGMENU::s_panelX = w >> 1;
    UIMSGMENU::s_panelY = h >> 1;
    UIMSGMENU::s_textX = w >> 1;
    UIMSGMENU::s_textY = (h >> 1) - 102;
    UIMSGMENU::s_menuX = w >> 1;
    UIMSGMENU::s_menuY = (h >> 1) + 82;
}
TV_CLASS_INITIALISER(ClassId::UIMSGMENU, UIMSGMENU_clinit);

UIMINIGAME_GOLD_PANNINGStatics UIMINIGAME_GOLD_PANNING_statics;
TV_STATIC_RUN(ClassId::UIMINIGAME_GOLD_PANNING, UIMINIGAME_GOLD_PANNING_statics);
// Only the right button depends on the screen size, through its fixed distance of 80 from the
// right edge.
static void UIMINIGAME_GOLD_PANNING_clinit() {
    const int32_t w = cGame::s_screenWidth;
    UIMINIGAME_GOLD_PANNING::s_rightButtonX = w - 80;
}
TV_CLASS_INITIALISER(ClassId::UIMINIGAME_GOLD_PANNING, UIMINIGAME_GOLD_PANNING_clinit);

UIGAMEStatics UIGAME_statics;
TV_STATIC_RUN(ClassId::UIGAME, UIGAME_statics);
// Everything here is measured from the right or bottom edge, so these places keep their margins at
// another screen size. The page text is 180 narrower than the screen.
static void UIGAME_clinit() {
    const int32_t w = cGame::s_screenWidth;
    const int32_t h = cGame::s_screenHeight;
    // UIINGAME's initialiser reads this value for s_barTextY. If it ran first it would see 0 and
    // put the bar text at -88, above the screen.
    UIGAME::s_leftSoftKeyY = h - 5;
    UIGAME::s_rightSoftKeyX = w - 10;
    UIGAME::s_rightSoftKeyY = h - 10;
    UIGAME::s_closeButtonX = w - 44;
    UIGAME::s_pageTextWidth = w - 180;
    UIGAME::s_pageArrowX = w - 64;
    UIGAME::s_pageCounterY = h - 30;
}
TV_CLASS_INITIALISER(ClassId::UIGAME, UIGAME_clinit);

UIMSGStatics UIMSG_statics;
TV_STATIC_RUN(ClassId::UIMSG, UIMSG_statics);
// The question is raised 70 above the middle, while the boxes use the middle itself.
static void UIMSG_clinit() {
    const int32_t w = cGame::s_screenWidth;
    const int32_t h = cGame::s_screenHeight;
    UIMSG::s_boxX = w >> 1;
    UIMSG::s_boxY = h >> 1;
    UIMSG::s_scrollBoxX = w >> 1;
    UIMSG::s_questionX = w >> 1;
    UIMSG::s_questionY = (h >> 1) - 70;
}
TV_CLASS_INITIALISER(ClassId::UIMSG, UIMSG_clinit);

UIMINIGAME_PUZZLEStatics UIMINIGAME_PUZZLE_statics;
TV_STATIC_RUN(ClassId::UIMINIGAME_PUZZLE, UIMINIGAME_PUZZLE_statics);
// Just the vertical origin depends on the screen, 35 above the middle.
static void UIMINIGAME_PUZZLE_clinit() {
    const int32_t h = cGame::s_screenHeight;
    UIMINIGAME_PUZZLE::s_layoutY = (h >> 1) - 35;
}
TV_CLASS_INITIALISER(ClassId::UIMINIGAME_PUZZLE, UIMINIGAME_PUZZLE_clinit);

UIMENUStatics UIMENU_statics;
TV_STATIC_RUN(ClassId::UIMENU, UIMENU_statics);
// Panels are placed by the middle of the screen and their contents by offsets from it. The online
// question's text box uses the question point, the sound question's uses the prompt point, and the
// lists of both use the prompt point.
static void UIMENU_clinit() {
    const int32_t w = cGame::s_screenWidth;
    const int32_t h = cGame::s_screenHeight;
    UIMENU::s_panelX = w >> 1;
    UIMENU::s_panelY = h >> 1;
    UIMENU::s_questionX = w >> 1;
    // Equal to s_promptY below. The online question takes its box from here but its list from
    // s_promptY, so changing only one of them shifts the text against the list.
    UIMENU::s_questionY = (h >> 1) - 90;
    UIMENU::s_promptX = w >> 1;
    UIMENU::s_promptY = (h >> 1) - 90;
    UIMENU::s_levelMenuX = w >> 1;
    UIMENU::s_levelMenuY = (h >> 1) + 40;
    UIMENU::s_levelTextY = (h >> 1) - 155;
    UIMENU::s_pauseMenuX = w >> 1;
    UIMENU::s_pauseMenuY = h >> 1;
    UIMENU::s_bottomMenuX = w >> 1;
    UIMENU::s_hudX = w >> 1;
}
TV_CLASS_INITIALISER(ClassId::UIMENU, UIMENU_clinit);

UIMINIGAMEStatics UIMINIGAME_statics;
TV_STATIC_RUN(ClassId::UIMINIGAME, UIMINIGAME_statics);
// Places the panel 60 above the middle of the screen.
static void UIMINIGAME_clinit() {
    const int32_t h = cGame::s_screenHeight;
    UIMINIGAME::s_panelY = (h >> 1) - 60;
}
TV_CLASS_INITIALISER(ClassId::UIMINIGAME, UIMINIGAME_clinit);

UIINGAMEStatics UIINGAME_statics;
TV_STATIC_RUN(ClassId::UIINGAME, UIINGAME_statics);
// Mixes three anchors: the bottom edge for the scene, bars and loading rows, the middle for
// centred texts and pages, and the right edge for s_rightEdgeX. It must run after UIGAME's
// initialiser.
static void UIINGAME_clinit() {
    const int32_t w = cGame::s_screenWidth;
    const int32_t h = cGame::s_screenHeight;
    // A copy of the size at start-up, not a live view: it does not follow a later change of
    // cGame's fields.
    UIINGAME::s_screenWidth = w;
    UIINGAME::s_screenHeight = h;
    UIINGAME::s_sceneY = h - 158;
    UIINGAME::s_groundY = h - 20;
    UIINGAME::s_statusBottomY = h - 55;
    UIINGAME::s_barIconY = h - 36;
    // The four buttons are about 110 apart: at a width of 640 they are at 115, 225, 336 and 445.
    UIINGAME::s_barButton1X = (w >> 1) - 205;
    UIINGAME::s_barButton2X = (w >> 1) - 95;
    UIINGAME::s_barButton3X = (w >> 1) + 16;
    UIINGAME::s_barButton4X = (w >> 1) + 125;
    UIINGAME::s_barLeftX = (w >> 1) - 185;
    UIINGAME::s_barRightX = (w >> 1) + 105;
    UIINGAME::s_barButtonY = h - 44;
    // The two arrows are mirrored about the middle, 154 to each side, so their offsets should
    // change together.
    UIINGAME::s_leftArrowX = (w >> 1) - 154;
    UIINGAME::s_rightArrowX = (w >> 1) + 154;
    // Depends on another layout class: at a height of 480, s_leftSoftKeyY is 475 and this becomes
    // 387.
    UIINGAME::s_barTextY = UIGAME::s_leftSoftKeyY - 88;
    UIINGAME::s_travelTextX = w >> 1;
    UIINGAME::s_statusPlayerX = w >> 1;
    UIINGAME::s_rightEdgeX = w;
    UIINGAME::s_hudPanelX = (w >> 1) + 20;
    UIINGAME::s_objectivesTextX = (w >> 1) + 20;
    UIINGAME::s_diaryPagerX = w >> 1;
    UIINGAME::s_diaryTextX = w >> 1;
    UIINGAME::s_journalIconsX = w >> 1;
    UIINGAME::s_scrollArrowsY = (h >> 1) - 20;
    UIINGAME::s_figureTextY = h - 30;
    UIINGAME::s_journalX = w >> 1;
    UIINGAME::s_collectionIconsX = (w >> 1) + 146;
    UIINGAME::s_loadingTextY = h >> 1;
    // The loading rows step down the screen: at a height of 480 the bar is at 280, the animation
    // at 330 and the progress at 369.
    UIINGAME::s_loadingBarX = (w >> 1) - 114;
    UIINGAME::s_loadingBarY = h - 200;
    UIINGAME::s_loadingAnimY = h - 150;
    UIINGAME::s_loadingProgressY = h - 111;
    UIINGAME::s_mapTextY = h >> 1;
    UIINGAME::s_mapFrameX = (w >> 1) + 40;
    UIINGAME::s_mapTextX = (w >> 1) + 79;
    UIINGAME::s_mapIconX = (w >> 1) + 40;
    UIINGAME::s_mapLabelX = (w >> 1) + 86;
    UIINGAME::s_tabListX = (w >> 1) - 4;
    // Centre of the leftmost key column, since keyCentre adds multiples of the key pitch to it.
    // The key frames therefore begin 27 pixels further left.
    UIINGAME::s_keyboardX = (w >> 1) - 165;
    UIINGAME::s_keyboardY = (h >> 1) - 175;
    UIINGAME::s_nameKeyboardY = (h >> 1) - 55;
}
TV_CLASS_INITIALISER(ClassId::UIINGAME, UIINGAME_clinit);
