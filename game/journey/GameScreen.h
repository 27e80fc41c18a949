// The main game screen (ScreenType::GAME): the travel view and the location
// scenes. It builds the HUD players and the two bottom-bar menus per scene,
// drives the travel step, the script machine, the cinematic player and the
// entities, the HUD panels and status display, and paints the sky, the
// entities and their labels before the HUD (GameScreenPaint.cpp). Its
// in-game menu (the pace menu and the seven-item bar) is in InGameMenu.cpp.
// Game thread only.
#pragma once

#include <cstdint>

class TNLibPlayer;
class cObject;

struct GameScreenStatics {
    int32_t s_resumeSubState;             // sub-state after a cinematic skip
    TNLibPlayer* s_centreButtonPlayer;    // the bar's centre button, two looks
    TNLibPlayer* s_centreButtonPlayer2;
    uint32_t s_missingLogged;             // bit per hook: its absence was logged
    int32_t s_overlayFadeTime;            // ms of the black bars that open the screen (the HUD paint)
};
extern GameScreenStatics GameScreen_statics;

class GameScreen {
public:
    // Sub-states (Screen::subState).
    static constexpr int32_t TRAVEL = 0;
    static constexpr int32_t SKIP_CLOSING = 1;  // the bars close, then the cinematic ends
    static constexpr int32_t SKIP_OPENING = 2;  // the bars open, then back to s_resumeSubState
    static constexpr int32_t HALTED = 3;        // the bar menu is live

    // MAIN_MODE values.
    static constexpr int32_t MODE_SCRIPTED = 0;
    static constexpr int32_t MODE_PLAY = 1;
    static constexpr int32_t MODE_HALTED = 2;
    static constexpr int32_t MODE_BAR = 3;  // scripts keep the keys live

    // Scenes with their own set-up.
    static constexpr int32_t SCENE_TRAVEL = 0;
    static constexpr int32_t LAST_LOCATION_SCENE = 11;
    static constexpr int32_t SCENE_PLAIN = 12;
    static constexpr int32_t SCENE_CAMP = 17;
    static constexpr int32_t SCENE_TALK = 20;
    static constexpr int32_t SCENE_END = 21;
    static constexpr int32_t LAST_BAR_SCENE = 10;      // 1 to 10 show the two-button bar
    static constexpr int32_t FIRST_BUTTON_SCENE = 15;  // 15 and 16 show it in every sub-state

    // HUD players.
    static constexpr int32_t HUD_PLAYERS = 41;
    static constexpr int32_t STOCK_ICON = 2;
    static constexpr int32_t RESERVE_ICON = 3;
    static constexpr int32_t BAR_FRAME = 30;
    static constexpr int32_t FIRST_BAR_ICON = 31;
    static constexpr int32_t BAR_ITEMS = 7;
    static constexpr int32_t FREE_PLAYER_1 = 39;
    static constexpr int32_t FREE_PLAYER_2 = 40;
    static constexpr int32_t BAR_SLOT = 62;  // sprite slot of the bar's frame and icons

    // Item lists of the two menus.
    static constexpr int32_t PACE_LIST = 5;
    static constexpr int32_t BAR_LIST = 6;
    static constexpr int32_t PACE_ITEMS = 4;
    static constexpr int32_t LOCATION_BAR_MASK = 0xFF9F;  // items 5 and 6 hidden

    // Interface sprite animations.
    static constexpr int32_t PAUSE_ICON = 1;
    static constexpr int32_t HALT_ICON = 2;
    static constexpr int32_t RESUME_ICON = 120;
    static constexpr int32_t CENTRE_BUTTON_ANIM = 153;
    static constexpr int32_t CENTRE_BUTTON_ANIM_2 = 154;

    // Touch zones of list B: the bar's arrows (as LEFT and RIGHT) and its
    // centre button (as FIRE).
    static constexpr int32_t ZONE_LEFT = 3;
    static constexpr int32_t ZONE_RIGHT = 4;
    static constexpr int32_t ZONE_CENTRE = 5;
    static constexpr int32_t BUTTON_SIZE = 88;
    static constexpr int32_t SCENE_ZONE_X = 276;  // the travel view's action zone
    static constexpr int32_t SCENE_ZONE_Y = 176;
    static constexpr int32_t CENTRE_ZONE_Y = 344;  // the HUD menu's centre button
    static constexpr int32_t PARCHMENT_SLOT = 39;  // the parchment of the screens over this one

    static constexpr int32_t FLASH_MS = 300;
    static constexpr int32_t OPEN_FROM_BLACK_MS = -1000;  // s_overlayFadeTime on CREATE
    static constexpr int32_t MUSIC_CHECK_MS = 3000;
    static constexpr int32_t SKY_ROWS = 240;
    static constexpr int32_t SKIP_HINT = 200;     // string-pool entry
    static constexpr int32_t TALK_HINT = 2133;    // text id
    static constexpr int32_t HALT_SOUND = 33;
    static constexpr int32_t ENTER_CAMP_SCRIPT = 76;

    // How far the entity's name label is drawn above the place its update
    // laid it out at (negative: up): the camp raises the tags of the
    // party's back row, an afflicted member's tag clears its marker.
    static int32_t labelRise(const cObject* e);

    // The handler: CREATE, ACTIVATE, UPDATE, PAINT, DEACTIVATE, DESTROY.
    static void handleGameScreen(int32_t msg);

    // ---- HUD paint (GameScreenPaint.cpp) ---------------------------------------
    //
    // The picture after the sky, the entities and the labels: the lower
    // conversation frame and a sliding parchment (on top only), the scene's
    // bar (the travel strip and pace bar, or the two-button bar), the HUD
    // menu while panel 6 is in, the status panel, the action hint, the soft
    // keys and the black bars; the zones of the scene once after a change.
    // Sets TravelPaint::s_sceneRaised.
    static void paintGameScreen(int32_t msg);
    // One frame of a black-bar timer (Cinematics::s_letterboxTime or
    // s_overlayFadeTime): a positive time grows to 500 ms and holds, a
    // negative one shrinks to 0; answers the height of each bar (120 at
    // 500 ms), 0 for none.
    static int32_t advanceBlackBars(int32_t& time, int32_t frameTime);
    // Zones of the bars, written from the start of their list (the flags
    // stay as they are): the four pace buttons of the travel view (list A,
    // id -1), the travel view's action zone (list B, FIRE), and the HUD
    // menu's arrows and centre button (list B, LEFT, RIGHT, FIRE).
    static void addPaceZones();
    static void addSceneActionZone();
    static void addHudMenuZones();

    // ---- in-game menu (InGameMenu.cpp) ----------------------------------------
    //
    // Once per update of the game screen, after its own input: in the
    // travel view's sub-state 0 the pace menu follows PACE and sets it from
    // the keys or the four pace buttons; while halted the bar menu moves
    // with the keys or its arrows (only while the bar frame is idle) and
    // FIRE or the centre button opens the selected item. Nothing while a
    // cinematic runs, in MAIN_MODE 0 or 3, or outside scenes 0 to 11.
    static void updateMainScreenMenu(int32_t msg);
    // Animation of bar icon k (0 to 6) with selection s after a move to the
    // right (the left's ones when !right).
    static int32_t barIconAnim(int32_t k, int32_t s, bool right);

    // Item texts of the bar, in list order.
    static constexpr int32_t TEXT_ROUTE_MAP = 9013;
    static constexpr int32_t TEXT_OBJECTIVES = 9014;
    static constexpr int32_t TEXT_DIARY = 9015;
    static constexpr int32_t TEXT_STATUS = 9016;
    static constexpr int32_t TEXT_COLLECTION = 9017;
    static constexpr int32_t TEXT_CAMP = 9018;
    static constexpr int32_t TEXT_FORAGE = 9019;
    static constexpr int32_t CAMP_SCRIPT = 75;
    static constexpr int32_t FORAGE_SCRIPT = 74;
    static constexpr int32_t LIST_SOUND = 17;

    // ---- what other parts of the game provide -------------------------------
    // Each is set by registerJourney once its part exists; unset, the call
    // is skipped and its absence logged once.
    //
    // Sets the journal's page and map mode (-1: unchanged) before the
    // journal screen is pushed.
    static inline void (*s_setJournalPageHook)(int32_t page, int32_t mapMode) = nullptr;

    static inline int32_t& s_resumeSubState = GameScreen_statics.s_resumeSubState;
    static inline TNLibPlayer*& s_centreButtonPlayer = GameScreen_statics.s_centreButtonPlayer;
    static inline TNLibPlayer*& s_centreButtonPlayer2 = GameScreen_statics.s_centreButtonPlayer2;
    static inline int32_t& s_overlayFadeTime = GameScreen_statics.s_overlayFadeTime;

    // Logs the first call of a missing hook (bit: the hook's number).
    static void logMissing(int32_t bit, const char* what);
};
