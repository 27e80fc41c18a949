// cGame: the game canvas (one instance) and the holder of the game's statics.
//
// cGame derives from cGameEngine, so every engine static and operation is
// also cGame's (cGame::s_frameTime, cGame::playSound). The statics the shell
// adds live in one run (cGameStatics, registered in GameStatics.cpp with its
// reference fields); cGame names each with a static reference member. Each
// source file keeps its own section below.
//
// Threads: the platform thread delivers life-cycle calls, keys and pen
// events; everything else runs on the game thread inside the frame. The
// input lock (the canvas's monitor) guards the live keys, the typed
// character, the pointer fields, both touch-zone lists and the promotion
// module's pointer fields; the frame holds it from the key snapshot to the
// end of the interruption step.
#pragma once

#include <atomic>
#include <cstdint>

#include "engine/GameEngine.h"
#include "platform/lcdui/Lcdui.h"
#include "runtime/Array.h"
#include "runtime/Thread.h"

class String;
class java_util_Hashtable;
class javax_microedition_lcdui_Graphics;
class javax_microedition_lcdui_Image;
class javax_microedition_midlet_MIDlet;
class javax_microedition_rms_RecordStore;
class cGame;

struct cGameStatics {
    // ---- life cycle (Lifecycle.cpp) ---------------------------------------------
    std::atomic<int32_t> s_runState;   // -1 not started or stopping, 0 running
    std::atomic<bool> s_paintBusy;     // a paint runs (and before the game thread starts)
    std::atomic<bool> s_resumed;       // the first frame after a pause
    std::atomic<int32_t> s_inputBlock; // frames in which the interruption step still runs
    cGame* s_canvas;
    javax_microedition_midlet_MIDlet* s_midlet;
    int32_t s_framePeriod;             // 66 ms
    int64_t s_lastPaintTime;           // start of the previous frame
    int64_t s_musicDelay;              // ms until the music restarts; <= 0 idle
    int64_t s_repaintClock;            // ms since the top screen was forced to repaint
    ObjectArray* s_hudPlayers;         // Object[41]
    int32_t s_objectCount;             // the object table (the journey's)
    Object* s_displayList;             // first entity of the display list
    ObjectArray* s_objects;            // Object[350]
    int32_t s_scriptCount;             // scripts running (the journey's)

    // ---- frame (Frame.cpp) -------------------------------------------------------
    javax_microedition_lcdui_Graphics* s_deviceGraphics;  // the portrait screen; null outside a paint
    javax_microedition_lcdui_Graphics* s_paintGraphics;
    int32_t s_bufferWidth;             // 640
    int32_t s_bufferHeight;            // 480
    int32_t s_blitTileWidth;           // 80
    int32_t s_blitTileHeight;          // 60
    int32_t s_currentMsg;              // ring index being processed; -1 before the first
    int32_t s_softKeyTouch;            // soft-key touch bits
    bool s_interruptFrame;             // the input block was on when this frame began

    // ---- screen framework and message ring (Screens.cpp) --------------------------
    ObjectArray* s_screens;            // int[5][12]
    int32_t s_topScreen;               // -1 none
    ObjectArray* s_msgRing;            // int[250][4]
    int32_t s_msgRead;
    int32_t s_msgWrite;
    int32_t s_msgCursor;
    int32_t s_messageBoxStyle;         // 0 plain, 1 scrolling text with an icon

    // ---- key input (Keys.cpp) ------------------------------------------------------
    ByteArray* s_keys;                 // the frame's key states
    ByteArray* s_keysLive;             // written by the key handlers
    java_util_Hashtable* s_keyMap;
    java_util_Hashtable* s_keyMapActions;
    int32_t s_typedChar;               // -1 none

    // ---- pointer input and touch zones (Pointer.cpp) ------------------------------
    int32_t s_pointerX;
    int32_t s_pointerY;
    int32_t s_releaseX;                // 0: no release recorded
    int32_t s_releaseY;
    bool s_pointerReleased;
    ObjectArray* s_touchZonesA;        // int[20][10]
    ObjectArray* s_touchZonesB;
    int32_t s_zoneCountA;
    int32_t s_zoneCountB;
    bool s_zonesDirtyA;
    bool s_zonesDirtyB;
    int32_t s_zoneHitA;
    int32_t s_zoneHitB;
    int32_t s_zoneId;
    bool s_zoneTapped;
    bool s_releaseEndedDrag;           // the pending release ended a drag, not a tap

    // ---- start values of the other owners (GameStatics.cpp) ------------------------
    // Set by the class initialiser; their owners give them meaning.
    ObjectArray* s_menus;              // int[5][16]: the menu widgets
    IntArray* s_lastMenu;              // int[16]
    CharArray* s_keyboardChars;        // A to Z
    ByteArray* s_daysPerMonth;
    int32_t s_cinematic;               // -1 none
    IntArray* s_legLink;               // int[1]
    ShortArray* s_curvePoints;         // short[512]
    bool s_gameScreenOnTop;
    int32_t s_portraitPack;            // -1 none
    ByteArray* s_saveBuffer;           // 12780 bytes
    ShortArray* s_minigameBasePlayed;
    IntArray* s_minigameBaseLevels;
    ShortArray* s_minigameExtraPlayed;
    IntArray* s_minigameExtraLevels;
    ObjectArray* s_resultsTable;       // int[5][2]
    ObjectArray* s_resultsNames;       // String[5]
    ObjectArray* s_scoreLabels;        // String[7]
    IntArray* s_keySequence1;
    IntArray* s_keySequence2;
    IntArray* s_keySequence3;
    IntArray* s_keySequence4;
    IntArray* s_pipeCoinValue;
    IntArray* s_sequenceStepTimes;
    IntArray* s_puzzleRotations;
    IntArray* s_pipeCellTimes;
    IntArray* s_panPacePercent;
    IntArray* s_tileMapTimeBonus;
    IntArray* s_walkerStunTimes;
    int32_t s_walkerStunTime;  // ms the tile walker stays stunned
    IntArray* s_onlineConnectText;
    IntArray* s_onlineMenuItems;
    int32_t s_onlineMenuCount;
    IntArray* s_onlineChoiceItems;
    IntArray* s_onlineListItems;
    int32_t s_onlineListCount;
    bool s_nameEntryDone;
    String* s_nameEntryBuffer;
    ObjectArray* s_multiTapChars;      // char[] per digit
    int32_t s_onlineState;
    int32_t s_nameEntryKey;
    int32_t s_onlineResult;
    bool s_onlineConnectPending;
    int32_t s_onlineRowsPerPage;

    // ---- splash screen (SplashScreen.cpp) -----------------------------------------
    bool s_onlineResultPending;        // the journey's score waits for submission
    bool s_localScoresOnly;            // the online screen shows the local results only

    // ---- game state and the new journey (GameState.cpp) ----------------------------
    // The journey's tables; saved ones go through the save buffer.
    ByteArray* s_eventCooldowns;       // byte[54]
    ObjectArray* s_journal;            // short[44][20][5]
    ByteArray* s_visited;              // byte[44]
    ObjectArray* s_objectives;         // short[58][3]
    ObjectArray* s_statusSnapshot;     // int[7][4]
    int32_t s_nextLegEntry;
    int32_t s_autosaveScript;          // -1 none
    int32_t s_figureChoice;

    // ---- save buffer and record store (SaveBuffer.cpp, RecordStore.cpp) ------------
    javax_microedition_rms_RecordStore* s_recordStore;  // open only inside one rms operation
    int32_t s_saveProblem;             // SaveProblem for a message box; NONE once shown
    String* s_saveProblemFile;         // the file the problem concerns
    bool s_storedRecordKept;           // the stored record could not be read: writeSave leaves it

    // ---- menu widget and its drawing (MenuWidget.cpp, MenuDrawing.cpp) -------------
    uint64_t s_missingListsLogged;     // bit n: list n (63: any other) was logged missing

    // ---- screen text boxes and soft keys (ScreenTextBoxes.cpp, SoftKeys.cpp) -------
    int32_t s_softKeyLeft;             // a text id, -1 none, -2 icon
    int32_t s_softKeyRight;
    TNLibPlayer* s_softKeyLeftIcon;    // sprite slot 19
    TNLibPlayer* s_softKeyRightIcon;   // sprite slot 19, mirrored

    // ---- menu background and label box (MenuFrame.cpp) ------------------------------

    // ---- figure choice (FigureChoice.cpp) ---------------------------------------------
    // The highlighted figure is kept in s_figureChoice (game state section).

    // ---- main menu (MainMenu.cpp) ---------------------------------------------------
    bool s_titleMusicStarted;          // the title music has been started since the last loading
    bool s_menuFromStartup;            // the next main menu waits for a tap first
    bool s_continuedGame;              // the journey was continued, not started anew

    // ---- new-game screen (NewGameScreen.cpp) ----------------------------------------
    int32_t s_newGameScene;            // the scene the new journey starts in

    // ---- options screen (OptionsScreen.cpp) -----------------------------------------

    // ---- pause menu (PauseMenu.cpp) -------------------------------------------------
    int32_t s_pauseMenuMusic;          // the music when the menu opened, -1 none
    bool s_pauseMenuResume;            // the menu was left by resume or back
    // ---- loading screen (LoadingScreen.cpp) ---------------------------------------------
    TNLibPlayer* s_loadingPlayer;      // the animation riding on the bar (sprite slot 53)
    int32_t s_loadingTitleBox;         // text-box slot of the title

    // ---- start-up questions (StartupQuestions.cpp) --------------------------------------
    bool s_onlineFromPrompt;           // the online question exists: its online screens log in at once
    int32_t s_onlinePrevState;
    int32_t s_onlineSubState;

    // ---- script event flags ------------------------------------------------------------
    int32_t s_scriptFlags;             // ScriptFlag bits: what screens and cinematics report to scripts
    // ---- message box (MessageBox.cpp) ------------------------------------------------
    int32_t s_messageBoxScroll;        // rolling style: pixels the text has rolled up
    int32_t s_collectionState;         // the journal's collection page; a closing box clears it

    // ---- message menu (MessageMenu.cpp) ----------------------------------------------
    // ---- touch keyboard (TouchKeyboard.cpp) ------------------------------------------
    // Uses s_keyboardChars; no statics of its own.

    // ---- minigame menu (MinigameMenu.cpp) ---------------------------------------------
    int32_t s_minigameMenuChoiceList;  // menu slot of the start-choice list, -1 none
    int32_t s_minigameMenuText;        // text-box slot of the description, -1 none
    int32_t s_minigameMenuSavedWord;   // game-state word a launch overwrote, 0 none
    int32_t s_minigameMenuSavedLevel;  // its value before the launch
    int32_t s_minigameMenuSavedChoice; // START_CHOICE before the launch
    bool s_minigameFromMenu;           // the running minigame was started from the menu

    // ---- paged text viewer (PagedText.cpp) --------------------------------------------
    int32_t s_pagedTextPage;           // 0 .. s_pagedTextPageCount - 1
    int32_t s_pagedTextPageCount;

    // ---- hidden key sequences (CheatCodes.cpp) ----------------------------------------
    int32_t s_keySequenceStep1;        // keys of each sequence matched so far
    int32_t s_keySequenceStep2;
    int32_t s_keySequenceStep3;
    int32_t s_keySequenceStep4;
    bool s_fixedTravelSpeed;           // the travel step moves at FIXED_TRAVEL_SPEED
};
extern cGameStatics cGame_statics;

// Bit numbers of s_scriptFlags.
struct ScriptFlag {
    static constexpr int32_t CINEMATIC_ENDED = 0;
    static constexpr int32_t SCREEN_CLOSED = 1;
    static constexpr int32_t GAME_LOADED = 3;
    static constexpr int32_t KEY_RELEASED = 4;
    static constexpr int32_t LEFT = 5;
    static constexpr int32_t ACTION = 6;
    static constexpr int32_t RIGHT = 7;
    static constexpr int32_t ENTITY_ARRIVED = 8;
    static constexpr int32_t FLASH_ENDED = 10;
    static constexpr int32_t SCRIPT_ENDED = 11;
    static constexpr int32_t HALT = 12;
};

class cGame : public javax_microedition_lcdui_Canvas, public java_lang_Runnable, public cGameEngine {
public:
    static constexpr uint16_t kClassId = ClassId::cGame;

    // ---- life cycle (Lifecycle.cpp) ---------------------------------------------
    //
    // The constructor registers the two reference fields, takes the statics
    // of the canvas, makes the key maps and the 640 x 480 back buffer, then
    // runs init. display may be null (tests).
    cGame(javax_microedition_midlet_MIDlet* midlet, javax_microedition_lcdui_Display* display);
    TV_REFERENCE_FIELDS(cGame, backBuffer, backBufferGraphics)

    void* getInterface(int32_t interfaceId) override;

    // The game's set-up: sprite table, HUD players, module caches, ring and
    // screens, sound, object table, script contexts, menus; pushes the splash.
    void init();
    // Starts the game thread (only while the run state is negative).
    void start();
    // The game thread's loop: one frame per s_framePeriod until the run state
    // turns negative, then the exit request.
    void run() override;
    void showNotify() override;
    void hideNotify() override;
    // Ends a pause (platform thread or game thread).
    void resume();
    // Pauses the game and its sound (TvaleQLMR.pauseApp and hideNotify).
    static void pauseGame();
    static void stopMusicOnInterrupt();
    // Once per frame, after the message pass and the purge; acts in the
    // frames that began with the input block on (s_interruptFrame).
    static void updateAfterInterrupt();
    static void handleExitScreen(int32_t msg);

    // The clock and the sleep of the loop and the frame; tests replace them.
    static inline int64_t (*s_clockHook)() = nullptr;
    static inline void (*s_sleepHook)(int64_t ms) = nullptr;
    static int64_t now();
    static void sleepMs(int64_t ms);
    // The journey's set-up of its script contexts, called by init; unset, skipped.
    static inline void (*s_resetScriptContextsHook)() = nullptr;

    static inline std::atomic<int32_t>& s_runState = cGame_statics.s_runState;
    static inline std::atomic<bool>& s_paintBusy = cGame_statics.s_paintBusy;
    static inline std::atomic<bool>& s_resumed = cGame_statics.s_resumed;
    static inline std::atomic<int32_t>& s_inputBlock = cGame_statics.s_inputBlock;
    static inline cGame*& s_canvas = cGame_statics.s_canvas;
    static inline javax_microedition_midlet_MIDlet*& s_midlet = cGame_statics.s_midlet;
    static inline int32_t& s_framePeriod = cGame_statics.s_framePeriod;
    static inline int64_t& s_lastPaintTime = cGame_statics.s_lastPaintTime;
    static inline int64_t& s_musicDelay = cGame_statics.s_musicDelay;
    static inline int64_t& s_repaintClock = cGame_statics.s_repaintClock;
    static inline ObjectArray*& s_hudPlayers = cGame_statics.s_hudPlayers;
    static inline int32_t& s_objectCount = cGame_statics.s_objectCount;
    static inline Object*& s_displayList = cGame_statics.s_displayList;
    static constexpr int32_t OBJECT_SLOTS = 350;  // entries of s_objects
    static inline ObjectArray*& s_objects = cGame_statics.s_objects;
    static inline int32_t& s_scriptCount = cGame_statics.s_scriptCount;

    javax_microedition_lcdui_Image* backBuffer = nullptr;
    javax_microedition_lcdui_Graphics* backBufferGraphics = nullptr;
    int64_t frameStart = 0;

    // ---- frame (Frame.cpp) -------------------------------------------------------
    //
    // One frame: nothing while paused or while another paint runs.
    void paint(javax_microedition_lcdui_Graphics* g) override;
    // The frame body, called only by paint.
    void updateAndPaint();
    // The 64 rotated tiles of the back buffer onto the portrait screen.
    void blitBackBuffer();

    static inline javax_microedition_lcdui_Graphics*& s_deviceGraphics = cGame_statics.s_deviceGraphics;
    static inline javax_microedition_lcdui_Graphics*& s_paintGraphics = cGame_statics.s_paintGraphics;
    static inline int32_t& s_bufferWidth = cGame_statics.s_bufferWidth;
    static inline int32_t& s_bufferHeight = cGame_statics.s_bufferHeight;
    static inline int32_t& s_blitTileWidth = cGame_statics.s_blitTileWidth;
    static inline int32_t& s_blitTileHeight = cGame_statics.s_blitTileHeight;
    static inline int32_t& s_currentMsg = cGame_statics.s_currentMsg;
    static inline int32_t& s_softKeyTouch = cGame_statics.s_softKeyTouch;
    static inline bool& s_interruptFrame = cGame_statics.s_interruptFrame;

    // ---- screen framework and message ring (Screens.cpp) --------------------------
    static constexpr int32_t SCREEN_SLOTS = 5;
    static constexpr int32_t SCREEN_WORDS = 12;
    static constexpr int32_t RING_SIZE = 250;
    // The entry a sent message is handled in: a row of s_msgRing past the
    // circular queue, so posts never overwrite it (see sendMessage).
    static constexpr int32_t SENT_MSG = RING_SIZE;
    static constexpr int32_t REPAINT_ALL = 0xFFFF;

    // Words of a screen record.
    struct Screen {
        static constexpr int32_t type = 0;
        static constexpr int32_t parent = 1;
        static constexpr int32_t child = 2;
        static constexpr int32_t arg = 3;
        static constexpr int32_t word4 = 4;
        static constexpr int32_t timer = 5;
        static constexpr int32_t subState = 6;
        static constexpr int32_t step = 7;
        static constexpr int32_t repaint = 8;
        static constexpr int32_t widget = 9;
        static constexpr int32_t widget2 = 10;
        static constexpr int32_t word11 = 11;
    };
    // Words of a ring entry.
    struct Message {
        static constexpr int32_t code = 0;
        static constexpr int32_t target = 1;
        static constexpr int32_t param = 2;
        static constexpr int32_t status = 3;
        static constexpr int32_t PENDING = 1;
        static constexpr int32_t TAKEN = 2;
    };
    struct MessageCode {
        static constexpr int32_t UPDATE = 0;
        static constexpr int32_t PAINT = 1;
        static constexpr int32_t CREATE = 2;
        static constexpr int32_t DESTROY = 3;
        static constexpr int32_t ACTIVATE = 4;
        static constexpr int32_t DEACTIVATE = 5;
        static constexpr int32_t END_FRAME = 6;
        static constexpr int32_t OPEN = 7;
        static constexpr int32_t PUSH = 8;
        static constexpr int32_t CLOSE = 9;
        static constexpr int32_t SET_SUBSTATE = 10;
        static constexpr int32_t OBJECT = 11;
        static constexpr int32_t IGNORED = 12;
    };
    // Masks of findPendingMessage, markMessageHandled and matchMessage.
    struct MessageMask {
        static constexpr int32_t SCREEN = 1;       // codes 0 to 10
        static constexpr int32_t OBJECT = 2;       // code 11
        static constexpr int32_t IGNORED = 4;      // code 12
        static constexpr int32_t UPDATE_OF = 8;    // UPDATE of the slot
        static constexpr int32_t PAINT_OF = 16;    // PAINT of the slot
        static constexpr int32_t END_FRAME_OF = 32;
    };
    // Every screen type; the engine's loading steps name some of them.
    struct ScreenType : cGameEngine::ScreenType {
        static constexpr int32_t EXIT = 1;
        static constexpr int32_t SPLASH = 2;
        static constexpr int32_t LOADING = 5;
        static constexpr int32_t NEW_GAME = 7;
        static constexpr int32_t OPTIONS = 8;
        static constexpr int32_t PAGED_TEXT = 9;
        static constexpr int32_t STATUS_PAGES = 10;
        static constexpr int32_t MESSAGE_BOX = 12;
        static constexpr int32_t CONVERSATION = 13;
        static constexpr int32_t FIGURE_CHOICE = 14;
        static constexpr int32_t CINEMATIC_SHOW = 15;
        static constexpr int32_t STATUS_SUMMARY = 16;
        static constexpr int32_t ONLINE = 17;
        static constexpr int32_t PAUSE_MENU = 18;
        static constexpr int32_t PROMOTION = 19;
        static constexpr int32_t MESSAGE_MENU = 20;
        static constexpr int32_t ITEM_CATALOGUE = 21;
        static constexpr int32_t JOURNAL = 22;
        static constexpr int32_t FIRST_MINIGAME = 25;
        static constexpr int32_t LAST_MINIGAME = 34;
        static constexpr int32_t COUNT = 35;  // types 0 to 34
    };
    static bool isMinigameScreen(int32_t type) {
        return type >= ScreenType::FIRST_MINIGAME && type <= ScreenType::LAST_MINIGAME;
    }

    // A screen handler takes the ring index of the message.
    using ScreenHandler = void (*)(int32_t msg);
    // The game's folders register their screens; null removes a handler.
    static void setScreenHandler(int32_t type, ScreenHandler handler);
    static ScreenHandler screenHandler(int32_t type);

    static void initScreens();
    static void createMessageRing();
    // The lowest free slot for the type, or -1 (also, logged once per type
    // and run, for a type without a handler).
    static int32_t allocScreen(int32_t type);
    static void freeScreen(int32_t slot);
    // Queues a message; a full ring drops it. A screen message (codes 0 to
    // 10) whose target is not a slot is refused with a log line.
    static void postMessage(int32_t code, int32_t target, int32_t param);
    // Handles a message at once in the entry SENT_MSG; the handler reads its
    // code, target and parameter there even after its own posts, and a nested
    // send gives the outer handler its entry back when it returns.
    static void sendMessage(int32_t code, int32_t target, int32_t param);
    static int32_t findPendingMessage(int32_t mask, int32_t slot, int32_t start);
    static int32_t markMessageHandled(int32_t mask, int32_t slot, int32_t start);
    static bool matchMessage(int32_t index, int32_t mask, int32_t slot);
    static void removeMessage(int32_t index);
    static void purgeMessages();
    static void processMessage(int32_t index);
    // The frame's message pass: pending messages in ring order after
    // s_currentMsg until an END_FRAME has been processed or none is left.
    static void runMessagePass();
    static void dispatchMessage(int32_t index);
    static void callScreenHandler(int32_t index);
    static void openLoadingToGame(int32_t param);
    static void openMessageBox(int32_t textId, int32_t style);
    static void openMessageMenu(int32_t textId, int32_t listId);
    // The message targets the top screen: the only one that acts on input.
    static bool isInputFor(int32_t msg);
    // Word w of a screen slot / a ring entry (0 .. SENT_MSG); outside the
    // tables a scratch word that reads 0 (logged).
    static int32_t& screenWord(int32_t slot, int32_t word);
    static int32_t& messageWord(int32_t index, int32_t word);
    // The entity state change of MessageCode.OBJECT; the journey sets it.
    static inline void (*s_objectMessageHook)(int32_t index, int32_t state) = nullptr;

    static inline ObjectArray*& s_screens = cGame_statics.s_screens;
    static inline int32_t& s_topScreen = cGame_statics.s_topScreen;
    static inline ObjectArray*& s_msgRing = cGame_statics.s_msgRing;
    static inline int32_t& s_msgRead = cGame_statics.s_msgRead;
    static inline int32_t& s_msgWrite = cGame_statics.s_msgWrite;
    static inline int32_t& s_msgCursor = cGame_statics.s_msgCursor;
    static inline int32_t& s_messageBoxStyle = cGame_statics.s_messageBoxStyle;

    // ---- key input (Keys.cpp) ------------------------------------------------------
    static constexpr int32_t KEY_COUNT = 24;
    struct GameKey {
        static constexpr int32_t NONE = 0;
        static constexpr int32_t UP = 1;
        static constexpr int32_t DOWN = 2;
        static constexpr int32_t LEFT = 3;
        static constexpr int32_t RIGHT = 4;
        static constexpr int32_t FIRE = 5;
        static constexpr int32_t NUM0 = 6;
        static constexpr int32_t NUM1 = 7;
        static constexpr int32_t NUM2 = 8;
        static constexpr int32_t NUM3 = 9;
        static constexpr int32_t NUM4 = 10;
        static constexpr int32_t NUM5 = 11;
        static constexpr int32_t NUM6 = 12;
        static constexpr int32_t NUM7 = 13;
        static constexpr int32_t NUM8 = 14;
        static constexpr int32_t NUM9 = 15;
        static constexpr int32_t STAR = 16;
        static constexpr int32_t POUND = 17;
        static constexpr int32_t SOFT_LEFT = 18;
        static constexpr int32_t SOFT_RIGHT = 19;
    };

    void keyPressed(int32_t keyCode) override;
    void keyReleased(int32_t keyCode) override;
    void sizeChanged(int32_t width, int32_t height) override;
    // The bodies of the two key handlers (they need no canvas instance).
    static void pressKey(int32_t keyCode);
    static void releaseKey(int32_t keyCode);
    static int32_t mapKeyCode(int32_t keyCode);
    static void createKeyMaps();
    static void initKeyMaps();
    static void updateKeyStates();
    static void clearKeys();
    static bool isKeyPressed(int32_t key);
    static bool isKeyHeld(int32_t key);
    static bool isKeyReleased(int32_t key);
    static int32_t getReleasedKey();

    static inline ByteArray*& s_keys = cGame_statics.s_keys;
    static inline ByteArray*& s_keysLive = cGame_statics.s_keysLive;
    static inline java_util_Hashtable*& s_keyMap = cGame_statics.s_keyMap;
    static inline java_util_Hashtable*& s_keyMapActions = cGame_statics.s_keyMapActions;
    static inline int32_t& s_typedChar = cGame_statics.s_typedChar;

    // ---- pointer input and touch zones (Pointer.cpp) ------------------------------
    static constexpr int32_t ZONE_COUNT = 20;
    static constexpr int32_t ZONE_WORDS = 10;
    struct TouchZone {
        static constexpr int32_t id = 0;
        static constexpr int32_t x = 1;
        static constexpr int32_t y = 2;
        static constexpr int32_t width = 3;
        static constexpr int32_t height = 4;
        static constexpr int32_t link = 5;
        static constexpr int32_t kind = 6;
        static constexpr int32_t state = 7;
    };

    void pointerPressed(int32_t x, int32_t y) override;
    void pointerReleased(int32_t x, int32_t y) override;
    void pointerDragged(int32_t x, int32_t y) override;
    // The bodies of the three pointer handlers (portrait coordinates).
    static void pressPointer(int32_t px, int32_t py);
    static void releasePointer(int32_t px, int32_t py);
    static void dragPointer(int32_t px, int32_t py);
    static bool isPointerInRect(int32_t x, int32_t y, int32_t w, int32_t h);
    static bool isPointerInZone(ObjectArray* list, int32_t n);
    static bool isTapReleased();
    static bool isSoftKeyTapped(int32_t area);
    static int32_t getTouchCornerKey(int32_t fallback);
    static int32_t getTouchedZoneId(int32_t fallback);
    static int32_t getZoneUnderPointer();
    static int32_t addTouchZone(ObjectArray* list, int32_t n, int32_t kind, int32_t x, int32_t y,
                                int32_t width, int32_t height, int32_t id);
    static int32_t addTouchZoneEx(ObjectArray* list, int32_t n, int32_t kind, int32_t x, int32_t y,
                                  int32_t width, int32_t height, int32_t id, int32_t link);
    static int32_t clearTouchZones(ObjectArray* list, int32_t n);
    static void resetTouchZones();
    static void clearPointerRelease();
    static void resetPointer();
    static void updateTouchZones();

    static inline int32_t& s_pointerX = cGame_statics.s_pointerX;
    static inline int32_t& s_pointerY = cGame_statics.s_pointerY;
    static inline int32_t& s_releaseX = cGame_statics.s_releaseX;
    static inline int32_t& s_releaseY = cGame_statics.s_releaseY;
    static inline bool& s_pointerReleased = cGame_statics.s_pointerReleased;
    static inline bool& s_releaseEndedDrag = cGame_statics.s_releaseEndedDrag;
    static inline ObjectArray*& s_touchZonesA = cGame_statics.s_touchZonesA;
    static inline ObjectArray*& s_touchZonesB = cGame_statics.s_touchZonesB;
    static inline int32_t& s_zoneCountA = cGame_statics.s_zoneCountA;
    static inline int32_t& s_zoneCountB = cGame_statics.s_zoneCountB;
    static inline bool& s_zonesDirtyA = cGame_statics.s_zonesDirtyA;
    static inline bool& s_zonesDirtyB = cGame_statics.s_zonesDirtyB;
    static inline int32_t& s_zoneHitA = cGame_statics.s_zoneHitA;
    static inline int32_t& s_zoneHitB = cGame_statics.s_zoneHitB;
    static inline int32_t& s_zoneId = cGame_statics.s_zoneId;
    static inline bool& s_zoneTapped = cGame_statics.s_zoneTapped;

    // ---- the input lock (Lifecycle.cpp) ------------------------------------------
    // Enters and leaves the canvas's monitor (nothing before the canvas exists).
    static void lockInput();
    static void unlockInput();

    // ---- splash screen (SplashScreen.cpp) ---------------------------------------------
    static void handleSplashScreen(int32_t msg);

    static inline bool& s_onlineResultPending = cGame_statics.s_onlineResultPending;
    static inline bool& s_localScoresOnly = cGame_statics.s_localScoresOnly;

    // ---- game state and the new journey (GameState.cpp) ----------------------------
    // The bits of s_options, kept in the save buffer.
    struct OptionBit : cGameEngine::OptionBit {
        static constexpr int32_t SAVED_GAME = 2;  // a journey is in progress in the stored record
        static constexpr int32_t ONLINE = 16;     // the online features were accepted
    };

    static inline ByteArray*& s_eventCooldowns = cGame_statics.s_eventCooldowns;
    static inline ObjectArray*& s_journal = cGame_statics.s_journal;
    static inline ByteArray*& s_visited = cGame_statics.s_visited;
    static inline ObjectArray*& s_objectives = cGame_statics.s_objectives;
    static inline ObjectArray*& s_statusSnapshot = cGame_statics.s_statusSnapshot;
    static inline int32_t& s_nextLegEntry = cGame_statics.s_nextLegEntry;
    static inline int32_t& s_autosaveScript = cGame_statics.s_autosaveScript;
    static inline int32_t& s_figureChoice = cGame_statics.s_figureChoice;

    // The 84 words of s_gameState. 8.8 marks fixed-point words (256 = 1.0).
    // Words 0 to 70 are saved; 71 to 83 are transient.
    struct GameState : cGameEngine::GameState {
        static constexpr int32_t DAYS_ELAPSED = 2;
        static constexpr int32_t STOCK_SHOWN = 3;         // 8.8
        static constexpr int32_t TRAVEL_RESERVE = 4;      // 8.8
        static constexpr int32_t LEG_DISTANCE = 5;        // 8.8
        static constexpr int32_t MONEY = 6;
        static constexpr int32_t CONDITION = 7;           // 8.8
        static constexpr int32_t CHANCE_LEVEL = 8;        // 8.8, 0.0 to 6.0
        static constexpr int32_t STOCK = 9;               // 8.8
        static constexpr int32_t START_DAY = 10;          // day number 0 to 364
        static constexpr int32_t DISTANCE_DONE = 11;
        static constexpr int32_t WEATHER = 12;            // 0 clear, 1 streaks, 2 flakes
        static constexpr int32_t COMPANION_LOOK = 14;     // entity types 15 to 17
        static constexpr int32_t COMPANION_LOOK_COUNT = 3;
        static constexpr int32_t MEMBER_STATE = 17;       // entity type t at t + 4: -1 well, 0/1 afflicted, 2 lost
        static constexpr int32_t MEMBER_STATE_COUNT = 5;
        static constexpr int32_t DAMAGED = 22;
        static constexpr int32_t CONDITION_TIME = 23;     // day phases
        static constexpr int32_t TYPE19_CHOICE = 24;
        static constexpr int32_t STOCK_CAP_LEVEL = 25;
        static constexpr int32_t RESERVE_CAP_LEVEL = 26;
        static constexpr int32_t CONDITION_CAP_LEVEL = 27;
        static constexpr int32_t SPEED_BONUS = 28;
        static constexpr int32_t CHANCE_BONUS = 29;
        static constexpr int32_t MAIN_MODE = 30;
        static constexpr int32_t CONSUMPTION_RATE = 31;
        static constexpr int32_t PHASE_TIME = 32;         // ms
        static constexpr int32_t AMBIENT_TIME = 33;       // ms
        static constexpr int32_t NIGHT = 34;
        static constexpr int32_t SCENERY = 36;
        static constexpr int32_t CURRENT_LOCATION = 37;   // 0 to 43
        static constexpr int32_t CATALOGUE_PLACE = 38;
        static constexpr int32_t MINIGAME_LEVEL = 39;     // minigame n at 39 + n
        static constexpr int32_t MINIGAME_LEVEL_COUNT = 10;
        static constexpr int32_t MINIGAME_RESULT = 50;    // 0 failed, 1 target, 2 perfect
        static constexpr int32_t NEXT_EVENT_MARK = 51;    // 8.8
        static constexpr int32_t ITEMS_A = 52;            // items 0 to 12
        static constexpr int32_t ITEMS_C = 53;            // items 17 to 33
        static constexpr int32_t ITEMS_B = 54;            // items 13 to 16
        static constexpr int32_t EFFECT_TIME = 55;        // day phases: stock, reserve, speed
        static constexpr int32_t EFFECT_TIME_COUNT = 3;
        static constexpr int32_t SPEED_EFFECT_SIGN = 58;
        static constexpr int32_t MONEY_SPENT = 59;
        static constexpr int32_t HUNT_COUNT = 60;
        static constexpr int32_t PHASES_AT_PACE_1 = 61;
        static constexpr int32_t PHASES_AT_PACE_3 = 62;
        static constexpr int32_t SCRIPT_TALLY = 63;
        static constexpr int32_t TRAVEL_PHASES = 64;
        static constexpr int32_t SCORE_TALLY = 65;
        static constexpr int32_t SCORE_TALLY_COUNT = 3;
        static constexpr int32_t FINAL_SCORE = 68;
        static constexpr int32_t END_TITLE = 69;          // 0 to 6
        static constexpr int32_t LEG_DAYS = 70;
        static constexpr int32_t SAVED_COUNT = 71;        // words 0 to 70
        static constexpr int32_t MESSAGE_TEXT = 71;       // text id
        static constexpr int32_t SCRIPT_TIMER = 74;       // ms
        static constexpr int32_t SCRIPT_TIMER_COUNT = 3;
        static constexpr int32_t SCRIPT_PARAM = 77;
        static constexpr int32_t AFFLICTION_KIND = 79;
        static constexpr int32_t PIPE_EXIT_SCENE = 80;    // by minigame result 2, 1, 0
        static constexpr int32_t PIPE_EXIT_SCENE_COUNT = 3;
    };
    static constexpr int32_t MONTHS = 12;
    static constexpr int32_t DAYS_PER_YEAR = 365;
    static constexpr int32_t EVENT_COUNT = 54;
    static constexpr int32_t JOURNAL_RECORDS = 20;
    static constexpr int32_t JOURNAL_WORDS = 5;
    static constexpr int32_t ADDED_LEG_ENTRIES = 5;
    static constexpr int32_t LEG_ENTRY_WORDS = 7;
    static constexpr int32_t OBJECTIVE_COUNT = 58;
    static constexpr int32_t OBJECTIVE_WORDS = 3;
    static constexpr int32_t SNAPSHOT_ROWS = 7;       // words 2 to 8
    static constexpr int32_t SNAPSHOT_WORDS = 4;

    // The calendar of a 365-day year (s_daysPerMonth). A day number outside
    // 0 to 364 wraps into the year, a negative one into the year before.
    static int32_t getMonthOfDay(int32_t day);
    static int32_t getDayOfMonth(int32_t day);
    // Month 12 and beyond count whole years.
    static int32_t getDayNumber(int32_t month, int32_t day);
    // A date's day number (a start day plus days passed, of any size) taken
    // into the year as the calendar takes it: the same month and day.
    static int32_t dayInYear(int64_t day) { return int32_t(day % DAYS_PER_YEAR); }
    // Sets up a new journey over words the caller has loaded: the start
    // values, a start day of month 2, 3 or 4, the party names drawn from the
    // name lists, new journey tables and a status snapshot. The transient
    // words 71 to 83 are cleared.
    static void initNewGameState();
    static void resetObjectives();
    // Any member state (words 17 to 21) is 0 or 1.
    static bool isAnyMemberAfflicted();
    // A new s_statusSnapshot of words 2 to 8 (STOCK_SHOWN takes STOCK first).
    static void snapshotStatus();

    // ---- save buffer and record store (SaveBuffer.cpp, RecordStore.cpp) ------------
    //
    // Everything kept between runs is one 12780-byte buffer, s_saveBuffer,
    // stored whole as record 1 of the store named by string-pool entry 187.
    // Its sections follow each other without gaps; a section's offset is its
    // identifier. All values are little-endian.
    struct SaveSection {
        static constexpr int32_t OPTIONS = 0;           // s_options
        static constexpr int32_t GAME_STATE = 4;        // words 0 to 70, 32 bits each
        static constexpr int32_t PARTY_NAMES = 288;     // 5 x (length byte, 7 name bytes)
        static constexpr int32_t EVENT_COOLDOWNS = 328; // byte[54]
        static constexpr int32_t JOURNAL = 382;         // short[44][20][5]
        static constexpr int32_t VISITED = 9182;        // byte[44]
        static constexpr int32_t OBJECTIVES = 9226;     // short[58][3]
        static constexpr int32_t LOCATION_DATA = 9574;  // s_addedLegEntries, short[44][5][7]
        static constexpr int32_t LEG_POSITION = 12654;  // s_nextLegEntry, 16 bits
        static constexpr int32_t AUTOSAVE_SCRIPT = 12656;
        static constexpr int32_t AWARDS = 12660;        // s_minigameBasePlayed
        static constexpr int32_t AWARD_LEVELS = 12680;  // s_minigameExtraPlayed
        static constexpr int32_t RESULTS = 12700;       // 5 x (length byte, 7 name bytes, 2 ints)
        static constexpr int32_t SIZE = 12780;
        // Directions of saveLoadSection.
        static constexpr int32_t LOAD = 0;
        static constexpr int32_t STORE = 1;
    };
    // What readSave found.
    enum class SaveRead {
        LOADED,      // the stored record is in s_saveBuffer
        ABSENT,      // nothing stored: newSaveBuffer ran
        UNREADABLE,  // a record is stored but damaged: kept, not loaded
        FAILED,      // the store could not be read: kept, not loaded
    };
    // The last problem with the save, for a message box (s_saveProblem).
    struct SaveProblem {
        static constexpr int32_t NONE = 0;
        static constexpr int32_t UNREADABLE = 1;    // the stored record is damaged
        static constexpr int32_t READ_FAILED = 2;   // the store could not be read
        static constexpr int32_t WRITE_FAILED = 3;  // a save was not written
    };
    // What an rms operation met, and the file concerned: record 1's file,
    // or the store's name when the store could not be opened.
    struct RecordAccess {
        static constexpr int32_t FOUND = 0;    // record 1 read or written
        static constexpr int32_t ABSENT = 1;   // no store, or no record 1
        static constexpr int32_t MISSING = 2;  // record 1 and its file disagree: named without
                                               // its file, or its file there but not named
        static constexpr int32_t FAILED = 3;   // a javax_microedition_rms_RecordStoreException
        int32_t result = FAILED;
        String* file = nullptr;
    };

    // Little-endian values at an offset; no bounds checks, so callers keep
    // every offset inside the array.
    static void putShort(ByteArray* a, int32_t offset, int32_t value);
    static void putInt(ByteArray* a, int32_t offset, int32_t value);
    static int32_t getShort(ByteArray* a, int32_t offset);  // sign-extended
    static int32_t getInt(ByteArray* a, int32_t offset);
    // Copies one section between the buffer and the statics (SaveSection
    // STORE or LOAD); any other offset does nothing. Loading creates the
    // journey tables that do not exist yet; a table of another shape takes
    // what fits it.
    static void saveLoadSection(int32_t section, int32_t direction);
    static void saveAllSections();
    static void loadAllSections();
    // A fresh buffer keeping only the options (without SAVED_GAME), the
    // autosave script, both minigame tables and the results, written at once.
    // Also lifts s_storedRecordKept: the player chose to replace the record.
    // True when the record was written.
    static bool newSaveBuffer();
    // Writes the whole buffer as the save record; true when it was written.
    // While s_storedRecordKept holds nothing is written. A save not written
    // is logged and kept in s_saveProblem.
    static bool writeSave();
    // s_saveBuffer becomes the stored record when it is whole and every value
    // in range; with nothing stored, newSaveBuffer. A damaged record or a
    // failed read leaves the record as it is (s_storedRecordKept, logged,
    // s_saveProblem) and s_saveBuffer a fresh buffer that is not written.
    // Loads no section.
    static SaveRead readSave();
    // Null when the bytes are a whole save record with every restored value
    // in range, else what is wrong.
    static const char* checkSaveRecord(ByteArray* record);

    // The one record of a named store. Every operation closes the store it
    // opened before it returns, except when an exception outside the
    // javax_microedition_rms_RecordStoreException family is left pending.
    // Opens (creating) the store into s_recordStore; a failure stays pending.
    static void rmsOpen(String* name);
    // Closes s_recordStore (a failure is ignored) and clears it.
    static void rmsClose();
    // A new array with record 1, or null; access tells absent from failed.
    static ByteArray* rmsRead(String* name, RecordAccess* access = nullptr);
    // Replaces record 1, or adds it to an empty store, or to a store whose
    // records lack it; true when the record was written.
    static bool rmsSave(String* name, ByteArray* data, int32_t offset, int32_t length,
                        RecordAccess* access = nullptr);

    static inline javax_microedition_rms_RecordStore*& s_recordStore = cGame_statics.s_recordStore;
    static inline int32_t& s_saveProblem = cGame_statics.s_saveProblem;
    static inline String*& s_saveProblemFile = cGame_statics.s_saveProblemFile;
    static inline bool& s_storedRecordKept = cGame_statics.s_storedRecordKept;

    // ---- menu widget and its drawing (MenuWidget.cpp, MenuDrawing.cpp) -------------
    //
    // Five slots of s_menus, each a record of MENU_WORDS words; list -1 marks
    // a free slot. A menu shows the items of list `list` of s_menuItems (text
    // ids); a list id without a list reads as an empty list. Game thread only.
    static constexpr int32_t MENU_SLOTS = 5;
    static constexpr int32_t MENU_WORDS = 16;
    struct MenuWidget {
        static constexpr int32_t list = 2;
        static constexpr int32_t style = 3;       // MenuStyle bits
        static constexpr int32_t x = 4;           // the rectangle after the anchor
        static constexpr int32_t y = 5;
        static constexpr int32_t width = 6;
        static constexpr int32_t height = 7;
        static constexpr int32_t itemHeight = 8;  // distance between two rows
        static constexpr int32_t anchor = 9;      // 1 HCENTER, 2 VCENTER, 8 RIGHT, 32 BOTTOM
        static constexpr int32_t selected = 10;   // list position, -1 none
        static constexpr int32_t firstRow = 11;   // list positions of the visible window
        static constexpr int32_t lastRow = 12;
        static constexpr int32_t rows = 13;       // visible rows
        static constexpr int32_t itemMask = 14;   // bit p: position p is shown and selectable
        static constexpr int32_t flags = 15;      // MENU_SHOW_ALL
    };
    struct MenuStyle {
        static constexpr int32_t HORIZONTAL = 1;  // LEFT / RIGHT move the selection
        static constexpr int32_t VERTICAL = 2;    // UP / DOWN move it
        static constexpr int32_t NO_WRAP = 4;
        static constexpr int32_t NO_SKIP = 8;     // key moves stop on masked items too
    };
    // Flags bit: every item is drawn; masked ones as disabled.
    static constexpr int32_t MENU_SHOW_ALL = 1;

    // The item list, or null (logged once per list) when s_menuItems has no
    // short[] at that index.
    static ShortArray* menuList(int32_t list);
    // The 16 words of a menu slot; null outside 0 to 4 or without a record.
    static int32_t* menuRecord(int32_t slot);
    // Whether the item mask shows list position p (positions 0 to 31).
    static bool isMenuItemShown(const int32_t* menu, int32_t p);
    // The first free slot, -1 when all five are in use.
    static int32_t allocMenuWidget();
    // A new record for the slot (outside 0 to 4: nothing); firstRow 0,
    // lastRow from the shown items, then the anchor applied. A negative list
    // is refused; a selection outside the list becomes -1 (both logged).
    static void createMenuWidget(int32_t slot, int32_t list, int32_t style, int32_t x, int32_t y, int32_t width,
                                 int32_t height, int32_t itemHeight, int32_t anchor, int32_t selected, int32_t rows,
                                 int32_t itemMask, int32_t flags);
    static void anchorMenuWidget(int32_t slot);
    // Shown items of the list (all of them with MENU_SHOW_ALL).
    static int32_t countMenuItems(int32_t slot);
    // Sets word toWord from word fromWord so that the window spans
    // min(rows, shown items) shown items, stretching by step (+1 or -1) and
    // turning at the list's ends. A start outside the list is moved into it.
    static void scrollMenuWindow(int32_t slot, int32_t fromWord, int32_t toWord, int32_t step);
    // Shows or hides every item with the text id (positions 0 to 31) and
    // repairs the selection and the window.
    static void setMenuItemEnabled(int32_t slot, int32_t textId, bool enable);
    // The frame's pen and key input; 1 when it acted. The pen on list-A zone
    // r selects the item of row r; else released keys (or the arrows' zone
    // ids) move the selection. A move over a list without a shown item
    // changes nothing and answers 0.
    static int32_t updateMenuWidget(int32_t slot);
    // Copies the record into s_lastMenu, then sets its 16 words to -1.
    static void freeMenuWidget(int32_t slot);

    // Paints the menu moved by (dx, dy), with the panel behind it when asked;
    // while it paints for the top screen it adds its zones to the lists that
    // are dirty: list-A zones 0 .. rows - 1 for the rows, list-B zones 0 and
    // 1 for the arrows of a scrolling menu.
    static void drawMenuWidget(int32_t slot, int32_t dx, int32_t dy, bool withPanel);
    // Draws a touch-zone button (frame 0 or 1 of the animation its link
    // names) at (x, y) and steps its release flash.
    static void drawBlinkIcon(IntArray* zone, int32_t x, int32_t y);

    static inline uint64_t& s_missingListsLogged = cGame_statics.s_missingListsLogged;

    // ---- screen text boxes and soft keys (ScreenTextBoxes.cpp, SoftKeys.cpp) -------
    // updateTextBox results.
    static constexpr int32_t TEXT_BOX_IDLE = 0;
    static constexpr int32_t TEXT_BOX_PAGE_TURNED = 1;
    static constexpr int32_t TEXT_BOX_CONFIRMED = 2;
    // A screen's text box once per UPDATE while on top: the reveal grows by
    // two characters (the whole text at once in a speech conversation); a
    // FIRE release or a pen release completes a running reveal, else turns
    // the page or confirms the last one. A free or missing slot reports 0.
    static int32_t updateTextBox(int32_t slot);

    static constexpr int32_t SOFT_KEY_NONE = -1;
    static constexpr int32_t SOFT_KEY_ICON = -2;
    // The two icon players, bare (the engine's front-end and game loading
    // call it through s_createSoftKeyPlayersHook).
    static void createSoftKeyPlayers();
    // Icons by animation of sprite slot 19; -1 sets the key to none.
    static void setSoftKeys(int32_t leftAnim, int32_t rightAnim);
    // Icons by the text ids that stand for them (left 2057; right 2050,
    // 2058, 2173); any other id gives none.
    static void setSoftKeysByText(int32_t leftText, int32_t rightText);
    // Both keys in the bottom band, moved down by dy; the left one only when
    // a screen tested the left area this frame (s_softKeyTouch bit 64).
    static void drawSoftKeys(int32_t dy);

    static inline int32_t& s_softKeyLeft = cGame_statics.s_softKeyLeft;
    static inline int32_t& s_softKeyRight = cGame_statics.s_softKeyRight;
    static inline TNLibPlayer*& s_softKeyLeftIcon = cGame_statics.s_softKeyLeftIcon;
    static inline TNLibPlayer*& s_softKeyRightIcon = cGame_statics.s_softKeyRightIcon;

    // ---- menu background and label box (MenuFrame.cpp) ------------------------------
    //
    // Both draw on s_graphics at the sizes of their sprite frames.
    // The background of the menu screens: slot 26 frames 0 and 1, the crest
    // (slot 123 frame 0) at the top centre, text 2181 at the bottom.
    static void drawMenuFrame();
    // The white framed box with a tail behind an entity's name label,
    // centred on (cx, cy); the entity is not used. A box that does not touch
    // the screen draws nothing and leaves the clip; otherwise the clip ends
    // as the whole screen. A tile frame measuring 0 counts as 1 pixel.
    static void drawLabelBox(Object* entity, int32_t cx, int32_t cy, int32_t width, int32_t height);

    // ---- figure choice (FigureChoice.cpp) ---------------------------------------------
    //
    // ScreenType::FIGURE_CHOICE: the player picks one of four figures that
    // the scene below shows; the highlighted figure f is presented by
    // cinematic FIGURE_CINEMATIC + f. Keys LEFT / RIGHT move, a tap on a
    // figure's zones highlights it, FIRE or a release on its upper zone
    // confirms. The answer is left in s_lastMenu (list 71): 0 to 3 a figure,
    // -1 cancelled (right soft key), -2 left (left soft key); SCREEN_CLOSED
    // is raised once it is there.
    static constexpr int32_t FIGURE_COUNT = 4;
    static constexpr int32_t FIGURE_CINEMATIC = 13;
    static void handleFigureChoiceScreen(int32_t msg);

    // What the screen needs of the journey: plays cinematic n of the
    // location; the journey sets it. Unset, a call is skipped (logged once).
    static inline void (*s_startCinematicHook)(int32_t n) = nullptr;

    // ---- main menu (MainMenu.cpp) ---------------------------------------------------
    //
    // ScreenType::MAIN_MENU: continue, new journey, the other screens, exit.
    static void handleMainMenuScreen(int32_t msg);

    // The yes/no question of the menu screens. askYesNo moves the asking
    // slot to subState and pushes the question; s_lastMenu is emptied first,
    // so a question that could not open, or an older menu's record, never
    // reads as an answer. answeredYes: s_lastMenu holds the yes/no list with
    // its yes item selected.
    static constexpr int32_t YES_NO_QUESTION_LIST = 3;
    static void askYesNo(int32_t slot, int32_t subState, int32_t textId);
    static bool answeredYes();

    static inline bool& s_titleMusicStarted = cGame_statics.s_titleMusicStarted;
    static inline bool& s_menuFromStartup = cGame_statics.s_menuFromStartup;
    static inline bool& s_continuedGame = cGame_statics.s_continuedGame;

    // ---- new-game screen (NewGameScreen.cpp) ----------------------------------------
    //
    // ScreenType::NEW_GAME, pushed over the main menu with the start scene in
    // Screen.widget: the start choice, the overwrite question, the new journey.
    static void handleNewGameScreen(int32_t msg);

    static inline int32_t& s_newGameScene = cGame_statics.s_newGameScene;

    // ---- options screen (OptionsScreen.cpp) -----------------------------------------
    //
    // ScreenType::OPTIONS: sound, vibration and erasing the saved journey;
    // every confirm writes the save record, and so does closing.
    static void handleOptionsScreen(int32_t msg);

    // ---- pause menu (PauseMenu.cpp) -------------------------------------------------
    //
    // ScreenType::PAUSE_MENU over the game screen or a minigame, both sound
    // channels silent while it is open.
    static void handlePauseMenuScreen(int32_t msg);
    // What the menu needs of the minigames: leaves the minigame in the slot;
    // the minigames set it. Unset, a call is skipped (logged once).
    static inline void (*s_leaveMinigameHook)(int32_t slot) = nullptr;

    static inline int32_t& s_pauseMenuMusic = cGame_statics.s_pauseMenuMusic;
    static inline bool& s_pauseMenuResume = cGame_statics.s_pauseMenuResume;
    // ---- loading screen (LoadingScreen.cpp) ---------------------------------------------
    //
    // ScreenType::LOADING: Screen.arg is the target's slot; Screen.widget the
    // location the game screen opens on; Screen.widget2 the tip's text box
    // (-1 none). The target's step function runs once per update; the
    // target opens after the last step, at once for the start-up questions,
    // else on a tap or the fire key, which the target then does not see. A
    // failed step shows a message box naming the problem (s_loadProblem),
    // then returns to the main menu or, from the start-up questions or a
    // failed main menu, ends the game.
    static void handleLoadingScreen(int32_t msg);

    static inline TNLibPlayer*& s_loadingPlayer = cGame_statics.s_loadingPlayer;
    static inline int32_t& s_loadingTitleBox = cGame_statics.s_loadingTitleBox;

    // ---- start-up questions (StartupQuestions.cpp) --------------------------------------
    //
    // ScreenType::ONLINE_PROMPT and SOUND_PROMPT: yes/no questions (item
    // list 3) asked at every start; each answer sets or clears one option
    // bit (ONLINE, SOUND), written to the save record when the screen is
    // destroyed. The online question opens the sound question, which opens
    // the main menu with s_menuFromStartup set.
    static void handleOnlinePromptScreen(int32_t msg);
    static void handleSoundPromptScreen(int32_t msg);

    // The online screens, which the online library sets. updateOnline: one
    // update of their state machine (s_onlineState; -1 once left); unset,
    // there is nothing online to show and they are left at once (logged
    // once). paintOnline: draws their state; unset, nothing. nameEntryKeys:
    // typing into the name field in states 30 and 31; unset, skipped.
    static inline void (*s_updateOnlineHook)() = nullptr;
    static inline void (*s_paintOnlineHook)(javax_microedition_lcdui_Graphics* g) = nullptr;
    static inline void (*s_nameEntryKeysHook)() = nullptr;

    static inline bool& s_onlineFromPrompt = cGame_statics.s_onlineFromPrompt;
    static inline int32_t& s_onlinePrevState = cGame_statics.s_onlinePrevState;
    static inline int32_t& s_onlineSubState = cGame_statics.s_onlineSubState;

    // ---- what the HUD's screens need of the journey -------------------------------------
    // Set by the journey; unset, the screens skip the call (logged once).
    // The effect of a bought catalogue item (none above 12), then the caps.
    static inline void (*s_applyItemEffectHook)(int32_t item) = nullptr;
    // The travel status panel, y its panel's offset; msg the paint message.
    static inline void (*s_paintTravelStatusHook)(int32_t msg, int32_t y) = nullptr;
    // Brings the objectives' states up to date (deadlines and regions left).
    static inline void (*s_updateObjectivesHook)() = nullptr;

    // ---- what the journey needs of the journal ------------------------------------------
    // Set by the screens; unset, the journal has no page to open.
    // The page (0 to 4) and map mode (-1: unchanged) of the journal's next
    // opening, set before ScreenType::JOURNAL is pushed.
    static inline void (*s_setJournalPageHook)(int32_t page, int32_t mapMode) = nullptr;

    // ---- script event flags ------------------------------------------------------------
    // Screens, the cinematic player and the game screen report to scripts
    // through these bits (ScriptFlag); scripts consume them.
    static inline int32_t& s_scriptFlags = cGame_statics.s_scriptFlags;
    // Sets or clears ScriptFlag bit (0 to 31; any other does nothing).
    static void setScriptFlag(int32_t bit, bool set);
    // ---- message box (MessageBox.cpp) ------------------------------------------------
    //
    // One text over the screen that opened it (openMessageBox), closed only
    // by confirming its last page: style 0 a framed 320 x 120 box, style 1
    // the text rolling up between black bands over a grey veil, with an
    // icon (HUD player 38, made here when missing) below its end.
    static void handleMessageBoxScreen(int32_t msg);

    static inline int32_t& s_messageBoxScroll = cGame_statics.s_messageBoxScroll;
    static inline int32_t& s_collectionState = cGame_statics.s_collectionState;

    // ---- message menu (MessageMenu.cpp) ----------------------------------------------
    //
    // The yes/no question (openMessageMenu): a text and a list on the menu
    // panel, no cancel; it closes only with a confirmed answer, which its
    // freed menu leaves in s_lastMenu.
    static void handleMessageMenuScreen(int32_t msg);
    // s_lastMenu as a question over the list answered "no": the yes/no
    // list's position 1, nothing selected for any other list. Set before a
    // question is asked, so a question that cannot open answers no and an
    // older answer is never read as this one's.
    static void recordNoAnswer(int32_t listId);
    static constexpr int32_t YES_NO_LIST = 3;
    // ---- touch keyboard (TouchKeyboard.cpp) ------------------------------------------
    //
    // The letters of s_keyboardChars as a grid of ceil(n / 4) keys a line,
    // 55 px apart from (UIINGAME::s_keyboardX, y0); a key's sensitive area
    // is the open 55 x 55 square about its centre.
    static constexpr int32_t KEY_PITCH = 55;
    static constexpr int32_t KEY_FRAME = 372;          // interface sprite; 373 pressed
    static constexpr int32_t KEY_FRAME_PRESSED = 373;
    // The grid, the key under the pointer (down, else released) pressed.
    // Loads the interface sprite at once when its slot is empty.
    static void paintTouchKeyboard(int32_t y0);
    // The letter released on, only while a release is recorded; -1 otherwise.
    static int32_t getKeyboardKeyAtPointer(int32_t y0);

    // ---- journey results (Results.cpp) ---------------------------------------------
    //
    // The journey's final score and end title into FINAL_SCORE and END_TITLE;
    // a score that ranks enters the five local results, which are saved.
    // With the online features accepted the score also waits for submission.
    static void evaluateResults();

    // ---- minigame menu (MinigameMenu.cpp) ---------------------------------------------
    //
    // ScreenType::MINIGAME_MENU: replays the minigames and levels already
    // played (the bits of s_minigameBasePlayed / s_minigameExtraPlayed).
    // Screen.subState 0 the minigame list (Screen.widget) with a description,
    // 1 the level list (Screen.widget2), 2 the start-choice list; confirming
    // 2 opens the minigame through the loading screen with Screen.arg
    // MINIGAME_FROM_MENU. The level word and start choice a launch overwrites
    // are put back by the next CREATE.
    static constexpr int32_t MINIGAME_COUNT = 10;
    static constexpr int32_t MINIGAME_FROM_MENU = 24;  // Screen.arg of a minigame the menu started
    static void handleMinigameMenuScreen(int32_t msg);
    // Minigame n has a screen of its own (types 25 and 30 to 34) that a game
    // folder has registered.
    static bool hasMinigameScreen(int32_t n);
    // Sets the sky's scene tint (a sprite slot); the journey sets it.
    // Unset, a call is skipped (logged once).
    static inline void (*s_sceneTintHook)(int32_t slot) = nullptr;

    // What the minigames need of the journey, which sets them: the time of
    // day of the current night and weather (the sky's colours and the scene's
    // palettes), and the translucent overlay colour it chose (0 none).
    static inline void (*s_applyTimeOfDayHook)() = nullptr;
    static inline int32_t (*s_overlayColorHook)() = nullptr;
    // The sky's top and bottom colours of that time of day (0xRRGGBB); set by
    // the journey. Unset, a minigame keeps its own daylight colours.
    static inline void (*s_skyColorsHook)(int32_t& top, int32_t& bottom) = nullptr;
    // The tile map's scene, set by the journey: one step of the location's
    // entities in display order (cObject.update when `update`, cObject.animate
    // when `animate`); their paint (layer 1), calling paintMap before the
    // first entity of type 7; the tile walker's main player (null without
    // one). Unset, the scene is neither stepped nor drawn.
    static inline void (*s_tileSceneStepHook)(bool update, bool animate) = nullptr;
    static inline void (*s_tileScenePaintHook)(void (*paintMap)()) = nullptr;
    static inline TNLibPlayer* (*s_tileWalkerPlayerHook)() = nullptr;
    // Set by the tile map: the walker has entered a coin (property 6) or a
    // hazard (15) cell whose centre is at (x, y) on the screen.
    static inline void (*s_tileCellEnteredHook)(int32_t property, int32_t x, int32_t y) = nullptr;

    static inline int32_t& s_minigameMenuChoiceList = cGame_statics.s_minigameMenuChoiceList;
    static inline int32_t& s_minigameMenuText = cGame_statics.s_minigameMenuText;
    static inline int32_t& s_minigameMenuSavedWord = cGame_statics.s_minigameMenuSavedWord;
    static inline int32_t& s_minigameMenuSavedLevel = cGame_statics.s_minigameMenuSavedLevel;
    static inline int32_t& s_minigameMenuSavedChoice = cGame_statics.s_minigameMenuSavedChoice;
    static inline bool& s_minigameFromMenu = cGame_statics.s_minigameFromMenu;

    // ---- paged text viewer (PagedText.cpp) --------------------------------------------
    //
    // ScreenType::PAGED_TEXT: the guide, texts PAGED_TEXT_FIRST + page, one
    // page at a time on a parchment screen; LEFT / RIGHT or the arrows' zones
    // (list B ids 3 and 4) turn the page, the right soft key closes it.
    static constexpr int32_t PAGED_TEXT_FIRST = 2184;
    static constexpr int32_t PAGED_TEXT_PAGES = 20;
    static void handlePagedTextScreen(int32_t msg);

    static inline int32_t& s_pagedTextPage = cGame_statics.s_pagedTextPage;
    static inline int32_t& s_pagedTextPageCount = cGame_statics.s_pagedTextPageCount;

    // ---- hidden key sequences (CheatCodes.cpp) ----------------------------------------
    //
    // Matches the frame's released key (or top-corner tap) against the
    // sequences of the calling screen: on the game screen 1 (fixed travel
    // speed on / off) then 2 (days 1, script 71), on the minigame menu 4
    // (every level of every minigame with a screen played, saved), on any
    // other screen 3 (the minigame won). msg is the ring entry being handled.
    static constexpr int32_t FIXED_TRAVEL_SPEED = 150;
    static void checkCheatCodes(int32_t msg);
    // What the sequences need of the journey (the minigames' leave is
    // s_leaveMinigameHook, with the pause menu); set by the journey. Unset,
    // a call is skipped (logged once).
    static inline void (*s_startScriptHook)(int32_t script, int32_t param) = nullptr;

    static inline int32_t& s_keySequenceStep1 = cGame_statics.s_keySequenceStep1;
    static inline int32_t& s_keySequenceStep2 = cGame_statics.s_keySequenceStep2;
    static inline int32_t& s_keySequenceStep3 = cGame_statics.s_keySequenceStep3;
    static inline int32_t& s_keySequenceStep4 = cGame_statics.s_keySequenceStep4;
    static inline bool& s_fixedTravelSpeed = cGame_statics.s_fixedTravelSpeed;

    // ---- start values (GameStatics.cpp) ---------------------------------------------
    // The class initialiser: start values and fixed tables of every section,
    // the engine's screen size, text encoding, game state and text boxes.
    // Start-up runs it first of the game's initialisers.
    static void clinit();

    static inline ObjectArray*& s_menus = cGame_statics.s_menus;
    static inline IntArray*& s_lastMenu = cGame_statics.s_lastMenu;
    static inline CharArray*& s_keyboardChars = cGame_statics.s_keyboardChars;
    static inline ByteArray*& s_daysPerMonth = cGame_statics.s_daysPerMonth;
    static inline int32_t& s_cinematic = cGame_statics.s_cinematic;
    static inline IntArray*& s_legLink = cGame_statics.s_legLink;
    static inline ShortArray*& s_curvePoints = cGame_statics.s_curvePoints;
    static inline bool& s_gameScreenOnTop = cGame_statics.s_gameScreenOnTop;
    static inline int32_t& s_portraitPack = cGame_statics.s_portraitPack;
    static inline ByteArray*& s_saveBuffer = cGame_statics.s_saveBuffer;
    static inline ShortArray*& s_minigameBasePlayed = cGame_statics.s_minigameBasePlayed;
    static inline IntArray*& s_minigameBaseLevels = cGame_statics.s_minigameBaseLevels;
    static inline ShortArray*& s_minigameExtraPlayed = cGame_statics.s_minigameExtraPlayed;
    static inline IntArray*& s_minigameExtraLevels = cGame_statics.s_minigameExtraLevels;
    static inline ObjectArray*& s_resultsTable = cGame_statics.s_resultsTable;
    static inline ObjectArray*& s_resultsNames = cGame_statics.s_resultsNames;
    static inline ObjectArray*& s_scoreLabels = cGame_statics.s_scoreLabels;
    static inline IntArray*& s_keySequence1 = cGame_statics.s_keySequence1;
    static inline IntArray*& s_keySequence2 = cGame_statics.s_keySequence2;
    static inline IntArray*& s_keySequence3 = cGame_statics.s_keySequence3;
    static inline IntArray*& s_keySequence4 = cGame_statics.s_keySequence4;
    static inline IntArray*& s_pipeCoinValue = cGame_statics.s_pipeCoinValue;
    static inline IntArray*& s_sequenceStepTimes = cGame_statics.s_sequenceStepTimes;
    static inline IntArray*& s_puzzleRotations = cGame_statics.s_puzzleRotations;
    static inline IntArray*& s_pipeCellTimes = cGame_statics.s_pipeCellTimes;
    static inline IntArray*& s_panPacePercent = cGame_statics.s_panPacePercent;
    static inline IntArray*& s_tileMapTimeBonus = cGame_statics.s_tileMapTimeBonus;
    static inline IntArray*& s_walkerStunTimes = cGame_statics.s_walkerStunTimes;
    static inline int32_t& s_walkerStunTime = cGame_statics.s_walkerStunTime;
    static inline IntArray*& s_onlineConnectText = cGame_statics.s_onlineConnectText;
    static inline IntArray*& s_onlineMenuItems = cGame_statics.s_onlineMenuItems;
    static inline int32_t& s_onlineMenuCount = cGame_statics.s_onlineMenuCount;
    static inline IntArray*& s_onlineChoiceItems = cGame_statics.s_onlineChoiceItems;
    static inline IntArray*& s_onlineListItems = cGame_statics.s_onlineListItems;
    static inline int32_t& s_onlineListCount = cGame_statics.s_onlineListCount;
    static inline bool& s_nameEntryDone = cGame_statics.s_nameEntryDone;
    static inline String*& s_nameEntryBuffer = cGame_statics.s_nameEntryBuffer;
    static inline ObjectArray*& s_multiTapChars = cGame_statics.s_multiTapChars;
    static inline int32_t& s_onlineState = cGame_statics.s_onlineState;
    static inline int32_t& s_nameEntryKey = cGame_statics.s_nameEntryKey;
    static inline int32_t& s_onlineResult = cGame_statics.s_onlineResult;
    static inline bool& s_onlineConnectPending = cGame_statics.s_onlineConnectPending;
    static inline int32_t& s_onlineRowsPerPage = cGame_statics.s_onlineRowsPerPage;
};
