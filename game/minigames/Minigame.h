// The minigame framework: what the six minigames share. Minigame n is screen
// type 25 + n and keeps its level in game-state word 39 + n. Every minigame
// handler follows one life cycle (Screen.subState): 0 the intro page, 2 the
// character's start animation, 1 the tutorial (level 0 only), 3 play (the
// sequence game plays in 6 to 10), 4 the results page, then the way back:
// to the minigame menu when the menu started it (Screen.arg 24), else to the
// game screen through the loading screen with a follow-up scene.
//
// This file holds the records and statics, the level bookkeeping kept in the
// save record, the results page's logic, leaving, and the pieces of the life
// cycle the handlers call; MinigamePages.cpp draws the three pages. Game
// thread only.
#pragma once

#include <cstdint>

#include "runtime/Array.h"

class String;
class TNLibPlayer;
class javax_microedition_lcdui_Graphics;

struct MinigameStatics {
    int32_t s_minigameMode;        // MinigameMode of the running minigame
    int32_t s_minigameLevel;       // the level played: the level word at create, within the game's levels
    int32_t s_minigameTarget;      // parameter row 6 at the level
    int32_t s_minigameScore;
    int64_t s_minigameTimeLeft;    // ms
    int32_t s_minigameTimeLimit;   // ms when timed, else row 7's value
    bool s_minigameTimed;
    int32_t s_minigameHudFlags;    // 1 target shown, 2 time shown
    int32_t s_minigameEndDelay;    // ms (hunting: updates) from the end of play to the results page
    IntArray* s_minigameTally;     // int[31]
    IntArray* s_minigameTallyShown;
    IntArray* s_resultLineKinds;   // parameter row 0
    IntArray* s_resultLineTexts;   // parameter row 2
    int32_t s_resultLine;          // the next results line to complete
    int32_t s_resultLineTime;      // -1 until the results page has started
    TNLibPlayer* s_resultPlayer;   // gold panning's nugget flash
    TNLibPlayer* s_minigameCharacter;   // sprite slot 42
    TNLibPlayer* s_minigameOverlay;     // sprite slot 19: the tutorial's pointer
    TNLibPlayer* s_minigameMainPlayer;  // the game's central figure
    TNLibPlayer* s_flyingIconPlayer;    // an icon flying to a HUD counter
    int32_t s_flyingIconTime;           // ms of its flight left
    int32_t s_tutorialStep;             // tutorial boxes shown so far
    int64_t s_tutorialTimer;            // ms until the next box
    int32_t s_vibrateTime;              // ms of vibration left
    int32_t s_puzzlePlacedCount;        // the picture puzzle's HUD counters
    int32_t s_puzzlePieceCount;
    int32_t s_leavingSlot;              // the slot + 1 of the minigame being left, 0 none
};
extern MinigameStatics Minigame_statics;

// What the pages draw with: font 0, the digits bank (sprite slot 14) and
// the frames of the sprite table. Tests put a recorder in its place.
class MinigamePainter {
public:
    virtual ~MinigamePainter() = default;
    // Font 0 on the pages' palette; leaves the text's width in ASprite::s_textWidth.
    virtual void drawText(String* text, int32_t x, int32_t y, int32_t anchor);
    virtual void drawNumber(int32_t style, String* digits, int32_t x, int32_t y, int32_t anchor);
    // Frame `frame` of the bank in the sprite slot, at (x, y).
    virtual void drawFrame(int32_t slot, int32_t frame, int32_t x, int32_t y);
    // Frame 1 of the digits bank (0 without the bank).
    virtual int32_t digitWidth();
    virtual int32_t digitHeight();
};

class Minigame {
public:
    // MinigameId (the index of the level tables) of the six minigames.
    static constexpr int32_t HUNTING_ID = 0;
    static constexpr int32_t SEQUENCE_ID = 5;
    static constexpr int32_t PIPES_ID = 6;
    static constexpr int32_t PANNING_ID = 7;
    static constexpr int32_t PUZZLE_ID = 8;
    static constexpr int32_t TILE_MAP_ID = 9;
    static constexpr int32_t COUNT = 10;

    // MinigameMode: selects the page texts and the HUD layout.
    struct Mode {
        static constexpr int32_t HUNTING = 0;
        static constexpr int32_t SEQUENCE = 5;
        static constexpr int32_t PUZZLE = 6;
        static constexpr int32_t PIPES = 7;
        static constexpr int32_t PANNING = 8;
        static constexpr int32_t TILE_MAP = 10;
    };
    // MinigameSubState (Screen.subState of the minigame's slot).
    struct SubState {
        static constexpr int32_t INTRO = 0;
        static constexpr int32_t TUTORIAL = 1;
        static constexpr int32_t START = 2;
        static constexpr int32_t PLAY = 3;
        static constexpr int32_t RESULTS = 4;
    };
    // MinigameParams: rows of cGame.s_minigameParams the framework reads.
    struct Params {
        static constexpr int32_t RESULT_KINDS = 0;
        static constexpr int32_t RESULT_TEXTS = 2;
        static constexpr int32_t MONEY = 5;
        static constexpr int32_t TARGET = 6;
        static constexpr int32_t TIME = 7;
    };
    // MinigameTally words with a framework rule.
    struct Tally {
        static constexpr int32_t WORDS = 31;
        static constexpr int32_t SECONDS_USED = 24;
        static constexpr int32_t BONUS_A = 25;      // shown as 25 + 27, 0 to 300
        static constexpr int32_t BONUS_B = 26;      // shown as 26 + 28
        static constexpr int32_t BONUS_START = 150;
        static constexpr int32_t BONUS_MAX = 300;
        static constexpr int32_t CHANGE_OFFSET = 2;  // 27 and 28 collect the changes
    };
    // ResultLine kind of a goal line; kinds below it name a tally word.
    static constexpr int32_t GOAL_LINE = 31;

    static constexpr int32_t CHARACTER_SLOT = 42;
    static constexpr int32_t START_ANIM = 25;
    static constexpr int32_t SUCCESS_ANIM = 14;
    static constexpr int32_t FAILURE_ANIM = 13;
    static constexpr int32_t PAUSE_ANIM = 1;       // the pause key, interface sprite
    static constexpr int32_t OVERLAY_ANIM = 79;    // the tutorial's pointer, interface sprite
    static constexpr int32_t RESULTS_SOUND = 30;
    static constexpr int32_t SUCCESS_MUSIC = 3;
    static constexpr int32_t FAILURE_MUSIC = 4;
    static constexpr int32_t END_DELAY_MS = 1000;
    static constexpr int32_t TUTORIAL_FIRST_MS = 500;

    // Results: 0 failed, 1 target reached, 2 perfect.
    static constexpr int32_t FAILED = 0;
    static constexpr int32_t REACHED = 1;
    static constexpr int32_t PERFECT = 2;

    // ---- level bookkeeping -------------------------------------------------------

    // Levels of minigame n: base levels, then extra ones (0 for an id outside 0 to 9).
    static int32_t baseLevels(int32_t n);
    static int32_t extraLevels(int32_t n);
    static int32_t levelCount(int32_t n) { return baseLevels(n) + extraLevels(n); }
    // A level word of -1 becomes the first extra level not yet played, or a
    // random extra level once all are; any other value is left alone.
    static void chooseMinigameLevel(int32_t levelWord);
    // Sets the played bit of the word's level in the save record: the stored
    // record is read, the bit set in its awards section and the record
    // written. A level outside the game's levels (or beyond bit 15) records
    // nothing (logged). A stored record that cannot be read is not loaded
    // and is left as it is: the bit is kept in memory only.
    static void markMinigameLevelPlayed(int32_t levelWord);

    // ---- results page ----------------------------------------------------------------

    // New tallies (words 25 and 26 at 150), result 0, the page not started,
    // its lines from parameter rows 0 and 2.
    static void resetMinigameTallies();
    // One update of the results page: the first plays the page's sound;
    // each completes one line; after the last, 2 once FIRE is released or a
    // pointer release is pending, else 0.
    static int32_t updateMinigameResults();
    // Makes tally word kind's shown value final (words 25 and 26 take in
    // their changes, clamped to 0 .. 300). time is not used.
    static void countResultLine(int32_t kind, int32_t time);

    // ---- leaving ---------------------------------------------------------------------

    // Back where the minigame in the slot was started from: the minigame
    // menu through the loading screen (Screen.arg 24), else the game screen
    // through the loading screen with the minigame's follow-up scene. Once
    // per minigame: a second call before the first has taken effect does
    // nothing.
    static void leaveMinigame(int32_t slot);
    // The follow-up scene of a minigame left by a script's start.
    static int32_t followUpScene(int32_t screenType);
    // The minigame's slot is being left: its updates do nothing more.
    static bool isLeaving(int32_t slot);

    // ---- life cycle pieces -------------------------------------------------------------

    // Create steps 4 to 6: tallies, level, target, score, HUD flags, end
    // delay and time limit (timeBonus seconds added to row 7's limit).
    static void beginLevel(int32_t minigame, int32_t timeBonus = 0);
    // A new character player (sprite slot 42, no animation) in s_minigameCharacter.
    static void newCharacter();
    // ACTIVATE: no soft keys, a full repaint.
    static void activate(int32_t slot);
    // An update that finds another screen on top: the minigame only takes
    // over a full repaint of the screen directly above it. True when that
    // was all there was to do (also while the minigame is being left).
    static bool followScreenAbove(int32_t msg, int32_t slot);
    // The pause test: while the left soft key shows the pause icon, a tap on
    // it or SOFT_LEFT released pushes the pause menu; true when it did.
    static bool pauseRequested(int32_t slot);
    // The pause icon on the left soft key, none on the right.
    static void showPauseKey();
    // Sub-state 2 at (x, y): the start animation, then `next`. True on the
    // update that posted `next` (the character is then hidden).
    static bool updateStartAnimation(int32_t slot, int32_t x, int32_t y, int32_t next);
    // The end of play: the result, the end delay, the character's end
    // animation once at (x, y) and the end music once on channel 0.
    static void endPlay(int32_t result, int32_t endAnim, int32_t x, int32_t y, bool success);
    // Raises the level word once a game is won, unless started from the
    // menu or the word has reached the cap: to the level played + 1, or
    // with fromWord to the word + 1.
    static void raiseLevel(int32_t levelWord, int32_t cap, bool fromWord = false);
    // Tally word 24: the whole seconds of the time limit used.
    static void countSecondsUsed();
    // Sub-state 4: the results page; true when it was closed and the
    // minigame left.
    static bool updateResultsPage(int32_t slot);
    // The page of the sub-state over the scene: the intro page, the HUD, or
    // in sub-state 4 the results page when `results` (else the HUD).
    static void paintPage(int32_t slot, bool results);
    // The soft keys, when the minigame is the top screen.
    static void paintSoftKeys(int32_t msg);
    // DESTROY: channels 0 and 1 stopped, the shared players and the
    // parameters dropped.
    static void destroy();

    // ---- helpers ---------------------------------------------------------------------

    // Element i of parameter row r; fallback when there is none.
    static int32_t param(int32_t row, int32_t i, int32_t fallback = 0);
    // The level word of minigame n, the minigame of a level word.
    static int32_t levelWordOf(int32_t n);
    // Game-state word i (0 without one) and its setter.
    static int32_t word(int32_t i);
    static void setWord(int32_t i, int32_t value);
    // Posts sub-state `subState` to the screen in slot.
    static void postSubState(int32_t slot, int32_t subState);
    // Moves the player (if any) to (x, y).
    static void place(TNLibPlayer* p, int32_t x, int32_t y);
    // Money earned in play, held to the int's range (a loaded record may
    // hold any money the save check accepts).
    static void addMoney(int32_t amount);
    // The player's animation has ended: none, or played once to its end (an
    // animation the bank cannot play counts as ended).
    static bool hasEnded(const TNLibPlayer* p);
    // Restarts the animation from its first frame, also when it plays.
    static void restart(TNLibPlayer* p, int32_t anim, int32_t count);
    static void hide(TNLibPlayer* p);
    // Advances the player by the frame time and draws it; nothing for a
    // player without a bank.
    static void draw(TNLibPlayer* p);
    // A player of the slot's bank at (x, y), no animation.
    static TNLibPlayer* newPlayer(int32_t slot, int32_t x, int32_t y);
    // The decimal text of a number after string-pool entry 14.
    static String* number(int32_t value);
    // The start choice, 0 to 2.
    static int32_t startChoice();
    // The painter of the pages (the sprite painter unless replaced).
    static MinigamePainter* painter();

    // ---- the pages (MinigamePages.cpp) ------------------------------------------------

    static void paintMinigameIntro();
    static void paintMinigameHud();
    static void paintMinigameResults(int32_t top, int32_t spacing);
    // A goal or results text with parameter values put in: a line
    // "prefix%name%suffix" shows the value of name in digits between the two
    // parts. At most 11 lines; text after the 11th is not drawn.
    static void drawTextWithValues(String* text, int32_t x, int32_t y, int32_t anchor);
    // Row 7 at the level for string-pool entry 181, row 6 for entry 44,
    // else string-pool entry 14.
    static String* getMinigameParamValue(String* name);
    // The time of day's translucent colour over the scene.
    static void paintTimeOfDayTint();
    // The goal text of a level, by mode.
    static int32_t goalText(int32_t base, int32_t level);

    static constexpr int32_t MAX_TEXT_LINES = 11;
    static constexpr int32_t PAGE_PANEL_FRAME = 36;   // of the digits bank
    static constexpr int32_t PAGE_FONT = 0;
    static constexpr int32_t PAGE_PALETTE = 0;        // dark ink, for the light panel
    static inline MinigamePainter* s_painter = nullptr;

    // Set by the minigames' entry: the time of day and its overlay colour,
    // which the journey keeps. Unset, the time of day is left as it is and
    // no overlay is drawn.
    static void applyTimeOfDay();
    static int32_t overlayColor();

    static inline int32_t& s_minigameMode = Minigame_statics.s_minigameMode;
    static inline int32_t& s_minigameLevel = Minigame_statics.s_minigameLevel;
    static inline int32_t& s_minigameTarget = Minigame_statics.s_minigameTarget;
    static inline int32_t& s_minigameScore = Minigame_statics.s_minigameScore;
    static inline int64_t& s_minigameTimeLeft = Minigame_statics.s_minigameTimeLeft;
    static inline int32_t& s_minigameTimeLimit = Minigame_statics.s_minigameTimeLimit;
    static inline bool& s_minigameTimed = Minigame_statics.s_minigameTimed;
    static inline int32_t& s_minigameHudFlags = Minigame_statics.s_minigameHudFlags;
    static inline int32_t& s_minigameEndDelay = Minigame_statics.s_minigameEndDelay;
    static inline IntArray*& s_minigameTally = Minigame_statics.s_minigameTally;
    static inline IntArray*& s_minigameTallyShown = Minigame_statics.s_minigameTallyShown;
    static inline IntArray*& s_resultLineKinds = Minigame_statics.s_resultLineKinds;
    static inline IntArray*& s_resultLineTexts = Minigame_statics.s_resultLineTexts;
    static inline int32_t& s_resultLine = Minigame_statics.s_resultLine;
    static inline int32_t& s_resultLineTime = Minigame_statics.s_resultLineTime;
    static inline TNLibPlayer*& s_resultPlayer = Minigame_statics.s_resultPlayer;
    static inline TNLibPlayer*& s_minigameCharacter = Minigame_statics.s_minigameCharacter;
    static inline TNLibPlayer*& s_minigameOverlay = Minigame_statics.s_minigameOverlay;
    static inline TNLibPlayer*& s_minigameMainPlayer = Minigame_statics.s_minigameMainPlayer;
    static inline TNLibPlayer*& s_flyingIconPlayer = Minigame_statics.s_flyingIconPlayer;
    static inline int32_t& s_flyingIconTime = Minigame_statics.s_flyingIconTime;
    static inline int32_t& s_tutorialStep = Minigame_statics.s_tutorialStep;
    static inline int64_t& s_tutorialTimer = Minigame_statics.s_tutorialTimer;
    static inline int32_t& s_vibrateTime = Minigame_statics.s_vibrateTime;
    static inline int32_t& s_puzzlePlacedCount = Minigame_statics.s_puzzlePlacedCount;
    static inline int32_t& s_puzzlePieceCount = Minigame_statics.s_puzzlePieceCount;
    static inline int32_t& s_leavingSlot = Minigame_statics.s_leavingSlot;

    // Tally word w and its shown value (0 without the tallies).
    static int32_t tally(int32_t w);
    static void addTally(int32_t w, int32_t amount);
    static int32_t tallyShown(int32_t w);
};
