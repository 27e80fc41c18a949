// The screen layout: ten classes of int constants, computed once at start-up
// by their class initialisers from cGame::s_screenWidth and s_screenHeight
// (640 x 480) and never again; a later size change leaves them as they are.
// Readers take them as static fields (UIINGAME::s_groundY); nobody writes them.
#pragma once

#include <cstdint>

#include "runtime/ClassId.h"

// ---- UIDIALOG: the conversation screen
struct UIDIALOGStatics {
    // At 480 high this is 480, the bottom edge, so it marks where the portrait stands and not its
    // top.
    int32_t s_portraitY;
    // 350 at a height of 480, the same as s_choicesY.
    int32_t s_textY;
    // 500 at a width of 640, 12 more than s_choicesWidth.
    int32_t s_textWidth;
    int32_t s_choicesY;
    int32_t s_choicesWidth;
    // The horizontal middle, 320 at a width of 640.
    int32_t s_promptX;
};
extern UIDIALOGStatics UIDIALOG_statics;

// Gives readers the fields by name while the values live in the statics struct. Each member is a
// reference bound to the field of the same name, so a field added to the struct needs its own line
// here, and a reference bound to the wrong field would silently alias it.
class UIDIALOG {
public:
    static constexpr uint16_t kClassId = ClassId::UIDIALOG;
    // References to objects with static storage are bound at compile time, so they can be used
    // from other initialisers; only the values behind them have to wait for the class initialiser.
    static inline int32_t& s_portraitY = UIDIALOG_statics.s_portraitY;
    static inline int32_t& s_textY = UIDIALOG_statics.s_textY;
    static inline int32_t& s_textWidth = UIDIALOG_statics.s_textWidth;
    static inline int32_t& s_choicesY = UIDIALOG_statics.s_choicesY;
    static inline int32_t& s_choicesWidth = UIDIALOG_statics.s_choicesWidth;
    static inline int32_t& s_promptX = UIDIALOG_statics.s_promptX;
};

// ---- UILEADERBOARD: the online and leaderboard screens and the player-name entry
struct UILEADERBOARDStatics {
    // This x and the table, list, message, menu and entry text columns hold the same value, 320 at
    // a width of 640, but are separate fields so that one can move alone.
    int32_t s_pageX;
    int32_t s_tableX;
    int32_t s_listX;
    int32_t s_messageX;
    // 160 at 480 high, which leaves 120 down to s_menuY at 280.
    int32_t s_messageY;
    // 515 at a width of 640, centred on s_messageX this leaves about 62 on each side.
    int32_t s_messageWidth;
    int32_t s_menuX;
    int32_t s_menuY;
    int32_t s_entryTextX;
    // 40 at a height of 480; the second line follows 50 lower at 90. On a screen lower than 400
    // this would become negative.
    int32_t s_entryLine1Y;
    int32_t s_entryLine2Y;
    // 140 at a height of 480, 50 below the second entry line.
    int32_t s_titleY;
};
extern UILEADERBOARDStatics UILEADERBOARD_statics;

// Same scheme as UIDIALOG: the references carry the names and the struct holds the values.
class UILEADERBOARD {
public:
    static constexpr uint16_t kClassId = ClassId::UILEADERBOARD;
    static inline int32_t& s_pageX = UILEADERBOARD_statics.s_pageX;
    static inline int32_t& s_tableX = UILEADERBOARD_statics.s_tableX;
    static inline int32_t& s_listX = UILEADERBOARD_statics.s_listX;
    static inline int32_t& s_messageX = UILEADERBOARD_statics.s_messageX;
    static inline int32_t& s_messageY = UILEADERBOARD_statics.s_messageY;
    static inline int32_t& s_messageWidth = UILEADERBOARD_statics.s_messageWidth;
    static inline int32_t& s_menuX = UILEADERBOARD_statics.s_menuX;
    static inline int32_t& s_menuY = UILEADERBOARD_statics.s_menuY;
    static inline int32_t& s_entryTextX = UILEADERBOARD_statics.s_entryTextX;
    static inline int32_t& s_entryLine1Y = UILEADERBOARD_statics.s_entryLine1Y;
    static inline int32_t& s_entryLine2Y = UILEADERBOARD_statics.s_entryLine2Y;
    static inline int32_t& s_titleY = UILEADERBOARD_statics.s_titleY;
};

// ---- UIMSGMENU: the message-with-menu screen
struct UIMSGMENUStatics {
    // The panel's centre, (320, 240) at 640 x 480; the text and menu rows are offsets from the
    // same middle.
    int32_t s_panelX;
    int32_t s_panelY;
    int32_t s_textX;
    // 138 at a height of 480, with the menu at 322.
    int32_t s_textY;
    int32_t s_menuX;
    int32_t s_menuY;
};
extern UIMSGMENUStatics UIMSGMENU_statics;

// Has its own panel, text and menu points. UIMENU's fields with similar names are separate values,
// so changing one class leaves the other's screens alone.
class UIMSGMENU {
public:
    static constexpr uint16_t kClassId = ClassId::UIMSGMENU;
    static inline int32_t& s_panelX = UIMSGMENU_statics.s_panelX;
    static inline int32_t& s_panelY = UIMSGMENU_statics.s_panelY;
    static inline int32_t& s_textX = UIMSGMENU_statics.s_textX;
    static inline int32_t& s_textY = UIMSGMENU_statics.s_textY;
    static inline int32_t& s_menuX = UIMSGMENU_statics.s_menuX;
    static inline int32_t& s_menuY = UIMSGMENU_statics.s_menuY;
};

// ---- UIMINIGAME_GOLD_PANNING: the panning minigame
struct UIMINIGAME_GOLD_PANNINGStatics {
    // 560 at a width of 640. The struct holds just the value that depends on the screen size.
    int32_t s_rightButtonX;
};
extern UIMINIGAME_GOLD_PANNINGStatics UIMINIGAME_GOLD_PANNING_statics;

class UIMINIGAME_GOLD_PANNING {
public:
    static constexpr uint16_t kClassId = ClassId::UIMINIGAME_GOLD_PANNING;
    static inline int32_t& s_rightButtonX = UIMINIGAME_GOLD_PANNING_statics.s_rightButtonX;
};

// ---- UIGAME: soft-key labels, the close button of the status pages, the paged text viewer
struct UIGAMEStatics {
    // 475 at a height of 480, while the right soft key's y is 470. UIINGAME::s_barTextY is derived
    // from it, so a change here moves the bar text as well.
    int32_t s_leftSoftKeyY;
    // 630 at a width of 640, 10 from the right edge.
    int32_t s_rightSoftKeyX;
    int32_t s_rightSoftKeyY;
    // 596 at a width of 640, 20 to the right of the page arrow at 576.
    int32_t s_closeButtonX;
    // 460 at a width of 640.
    int32_t s_pageTextWidth;
    int32_t s_pageArrowX;
    // 450 at a height of 480, 25 above the left soft key's label.
    int32_t s_pageCounterY;
};
extern UIGAMEStatics UIGAME_statics;

// Its initialiser has to run before UIINGAME's, which reads s_leftSoftKeyY through the reference
// below.
class UIGAME {
public:
    static constexpr uint16_t kClassId = ClassId::UIGAME;
    static inline int32_t& s_leftSoftKeyY = UIGAME_statics.s_leftSoftKeyY;
    static inline int32_t& s_rightSoftKeyX = UIGAME_statics.s_rightSoftKeyX;
    static inline int32_t& s_rightSoftKeyY = UIGAME_statics.s_rightSoftKeyY;
    static inline int32_t& s_closeButtonX = UIGAME_statics.s_closeButtonX;
    static inline int32_t& s_pageTextWidth = UIGAME_statics.s_pageTextWidth;
    static inline int32_t& s_pageArrowX = UIGAME_statics.s_pageArrowX;
    static inline int32_t& s_pageCounterY = UIGAME_statics.s_pageCounterY;
};

// ---- UIMSG: the message box and the start-up sound question
struct UIMSGStatics {
    // The box's point is the middle of the screen, (320, 240) at 640 x 480.
    int32_t s_boxX;
    int32_t s_boxY;
    int32_t s_scrollBoxX;
    // Used by the sound question's paint, which draws the text centred on this point instead of
    // painting it through the text box.
    int32_t s_questionX;
    // 170 at a height of 480, 20 below UIMENU::s_promptY, from which that question's list is
    // placed.
    int32_t s_questionY;
};
extern UIMSGStatics UIMSG_statics;

class UIMSG {
public:
    static constexpr uint16_t kClassId = ClassId::UIMSG;
    static inline int32_t& s_boxX = UIMSG_statics.s_boxX;
    static inline int32_t& s_boxY = UIMSG_statics.s_boxY;
    static inline int32_t& s_scrollBoxX = UIMSG_statics.s_scrollBoxX;
    static inline int32_t& s_questionX = UIMSG_statics.s_questionX;
    static inline int32_t& s_questionY = UIMSG_statics.s_questionY;
};

// ---- UIMINIGAME_PUZZLE: the picture puzzle
struct UIMINIGAME_PUZZLEStatics {
    // 205 at a height of 480.
    int32_t s_layoutY;
};
extern UIMINIGAME_PUZZLEStatics UIMINIGAME_PUZZLE_statics;

class UIMINIGAME_PUZZLE {
public:
    static constexpr uint16_t kClassId = ClassId::UIMINIGAME_PUZZLE;
    static inline int32_t& s_layoutY = UIMINIGAME_PUZZLE_statics.s_layoutY;
};

// ---- UIMENU: menu panels, question boxes, the pause menu and the main-screen HUD
struct UIMENUStatics {
    // The startup questions draw their panel frames at this point, (320, 240) at 640 x 480.
    int32_t s_panelX;
    int32_t s_panelY;
    int32_t s_questionX;
    // 150 at a height of 480; top position handed to the online question's text box.
    int32_t s_questionY;
    int32_t s_promptX;
    // Also 150 at a height of 480. Both startup lists are placed 190 below it, so moving it moves
    // the lists of the two questions together.
    int32_t s_promptY;
    int32_t s_levelMenuX;
    // 280 at a height of 480, 195 below s_levelTextY at 85.
    int32_t s_levelMenuY;
    int32_t s_levelTextY;
    int32_t s_pauseMenuX;
    // The pause menu takes the middle itself, 240 at a height of 480, with no offset.
    int32_t s_pauseMenuY;
    // Only the column is kept here; this class has no row for the bottom menu or for the HUD.
    int32_t s_bottomMenuX;
    int32_t s_hudX;
};
extern UIMENUStatics UIMENU_statics;

class UIMENU {
public:
    static constexpr uint16_t kClassId = ClassId::UIMENU;
    static inline int32_t& s_panelX = UIMENU_statics.s_panelX;
    static inline int32_t& s_panelY = UIMENU_statics.s_panelY;
    static inline int32_t& s_questionX = UIMENU_statics.s_questionX;
    static inline int32_t& s_questionY = UIMENU_statics.s_questionY;
    static inline int32_t& s_promptX = UIMENU_statics.s_promptX;
    static inline int32_t& s_promptY = UIMENU_statics.s_promptY;
    static inline int32_t& s_levelMenuX = UIMENU_statics.s_levelMenuX;
    static inline int32_t& s_levelMenuY = UIMENU_statics.s_levelMenuY;
    static inline int32_t& s_levelTextY = UIMENU_statics.s_levelTextY;
    static inline int32_t& s_pauseMenuX = UIMENU_statics.s_pauseMenuX;
    static inline int32_t& s_pauseMenuY = UIMENU_statics.s_pauseMenuY;
    static inline int32_t& s_bottomMenuX = UIMENU_statics.s_bottomMenuX;
    static inline int32_t& s_hudX = UIMENU_statics.s_hudX;
};

// ---- UIMINIGAME: the minigame introduction and results pages
struct UIMINIGAMEStatics {
    // 180 at a height of 480.
    int32_t s_panelY;
};
extern UIMINIGAMEStatics UIMINIGAME_statics;

class UIMINIGAME {
public:
    static constexpr uint16_t kClassId = ClassId::UIMINIGAME;
    static inline int32_t& s_panelY = UIMINIGAME_statics.s_panelY;
};

// ---- UIINGAME: the main game screen, the journal, the loading screen and the on-screen keyboards
struct UIINGAMEStatics {
    // Start-up copies of cGame's size, 640 and 480, so code that reads them agrees with the other
    // positions here even after a later size change.
    int32_t s_screenWidth;
    int32_t s_screenHeight;
    // 322 at a height of 480; the ground line lies 138 lower at 460.
    int32_t s_sceneY;
    int32_t s_groundY;
    // 425 at a height of 480, above the bar's buttons at 436 and its icons at 444.
    int32_t s_statusBottomY;
    int32_t s_barIconY;
    int32_t s_barButton1X;
    int32_t s_barButton2X;
    int32_t s_barButton3X;
    int32_t s_barButton4X;
    // 135 at a width of 640, with its right counterpart at 425. They are not mirrored about the
    // middle: the offsets are -185 and +105.
    int32_t s_barLeftX;
    int32_t s_barRightX;
    int32_t s_barButtonY;
    int32_t s_leftArrowX;
    int32_t s_rightArrowX;
    // The only position here taken from another layout class.
    int32_t s_barTextY;
    int32_t s_travelTextX;
    int32_t s_statusPlayerX;
    // The full width, 640, which is one past the last visible column.
    int32_t s_rightEdgeX;
    // 340 at a width of 640, 20 right of the middle and equal to s_objectivesTextX.
    int32_t s_hudPanelX;
    int32_t s_objectivesTextX;
    int32_t s_diaryPagerX;
    int32_t s_diaryTextX;
    int32_t s_journalIconsX;
    // 220 at a height of 480.
    int32_t s_scrollArrowsY;
    int32_t s_figureTextY;
    int32_t s_journalX;
    // 466 at a width of 640.
    int32_t s_collectionIconsX;
    int32_t s_loadingTextY;
    // 206 at a width of 640. As the offset is 114 left of the middle, a bar of 228 pixels starting
    // here would be centred.
    int32_t s_loadingBarX;
    int32_t s_loadingBarY;
    int32_t s_loadingAnimY;
    int32_t s_loadingProgressY;
    int32_t s_mapTextY;
    // 360 at a width of 640, shared with s_mapIconX; the map text begins at 399 and the labels at
    // 406.
    int32_t s_mapFrameX;
    int32_t s_mapTextX;
    int32_t s_mapIconX;
    int32_t s_mapLabelX;
    int32_t s_tabListX;
    // 155 at a width of 640. Both the painting of the touch keyboard and its hit test go through
    // it, so what is drawn and what is touched move together.
    int32_t s_keyboardX;
    // 65 at a height of 480. The keyboard functions take their top line as a parameter, so a
    // screen has to pass the same y to the paint and to the hit test.
    int32_t s_keyboardY;
    // 185 at a height of 480, 120 lower than s_keyboardY.
    int32_t s_nameKeyboardY;
};
extern UIINGAMEStatics UIINGAME_statics;

// The references are writable, although the values are meant to be set only by the class
// initialiser; an assignment through one would change the layout for its other readers until the
// program ends.
class UIINGAME {
public:
    static constexpr uint16_t kClassId = ClassId::UIINGAME;
    static inline int32_t& s_screenWidth = UIINGAME_statics.s_screenWidth;
    static inline int32_t& s_screenHeight = UIINGAME_statics.s_screenHeight;
    static inline int32_t& s_sceneY = UIINGAME_statics.s_sceneY;
    static inline int32_t& s_groundY = UIINGAME_statics.s_groundY;
    static inline int32_t& s_statusBottomY = UIINGAME_statics.s_statusBottomY;
    static inline int32_t& s_barIconY = UIINGAME_statics.s_barIconY;
    static inline int32_t& s_barButton1X = UIINGAME_statics.s_barButton1X;
    static inline int32_t& s_barButton2X = UIINGAME_statics.s_barButton2X;
    static inline int32_t& s_barButton3X = UIINGAME_statics.s_barButton3X;
    static inline int32_t& s_barButton4X = UIINGAME_statics.s_barButton4X;
    static inline int32_t& s_barLeftX = UIINGAME_statics.s_barLeftX;
    static inline int32_t& s_barRightX = UIINGAME_statics.s_barRightX;
    static inline int32_t& s_barButtonY = UIINGAME_statics.s_barButtonY;
    static inline int32_t& s_leftArrowX = UIINGAME_statics.s_leftArrowX;
    static inline int32_t& s_rightArrowX = UIINGAME_statics.s_rightArrowX;
    static inline int32_t& s_barTextY = UIINGAME_statics.s_barTextY;
    static inline int32_t& s_travelTextX = UIINGAME_statics.s_travelTextX;
    static inline int32_t& s_statusPlayerX = UIINGAME_statics.s_statusPlayerX;
    static inline int32_t& s_rightEdgeX = UIINGAME_statics.s_rightEdgeX;
    static inline int32_t& s_hudPanelX = UIINGAME_statics.s_hudPanelX;
    static inline int32_t& s_objectivesTextX = UIINGAME_statics.s_objectivesTextX;
    static inline int32_t& s_diaryPagerX = UIINGAME_statics.s_diaryPagerX;
    static inline int32_t& s_diaryTextX = UIINGAME_statics.s_diaryTextX;
    static inline int32_t& s_journalIconsX = UIINGAME_statics.s_journalIconsX;
    static inline int32_t& s_scrollArrowsY = UIINGAME_statics.s_scrollArrowsY;
    static inline int32_t& s_figureTextY = UIINGAME_statics.s_figureTextY;
    static inline int32_t& s_journalX = UIINGAME_statics.s_journalX;
    static inline int32_t& s_collectionIconsX = UIINGAME_statics.s_collectionIconsX;
    static inline int32_t& s_loadingTextY = UIINGAME_statics.s_loadingTextY;
    static inline int32_t& s_loadingBarX = UIINGAME_statics.s_loadingBarX;
    static inline int32_t& s_loadingBarY = UIINGAME_statics.s_loadingBarY;
    static inline int32_t& s_loadingAnimY = UIINGAME_statics.s_loadingAnimY;
    static inline int32_t& s_loadingProgressY = UIINGAME_statics.s_loadingProgressY;
    static inline int32_t& s_mapTextY = UIINGAME_statics.s_mapTextY;
    static inline int32_t& s_mapFrameX = UIINGAME_statics.s_mapFrameX;
    static inline int32_t& s_mapTextX = UIINGAME_statics.s_mapTextX;
    static inline int32_t& s_mapIconX = UIINGAME_statics.s_mapIconX;
    static inline int32_t& s_mapLabelX = UIINGAME_statics.s_mapLabelX;
    static inline int32_t& s_tabListX = UIINGAME_statics.s_tabListX;
    static inline int32_t& s_keyboardX = UIINGAME_statics.s_keyboardX;
    static inline int32_t& s_keyboardY = UIINGAME_statics.s_keyboardY;
    static inline int32_t& s_nameKeyboardY = UIINGAME_statics.s_nameKeyboardY;
};
