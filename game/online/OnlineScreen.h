// The online screens: ScreenType::ONLINE's handler and the state machine it
// runs (the start-up question runs the same machine through the shell's
// hooks): the question before each request, the login with the name entry,
// the own-scores pass over the eight boards, the submission of a journey's
// result, the top and near lists, and the message pages. In local-scores
// mode the screen shows only the five local results.
//
// Everything runs on the game thread; a request is polled once per update
// and never awaited.
#pragma once

#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Object.h"

class Netlore;
class String;
class javax_microedition_lcdui_Graphics;

struct OnlineState {
    static constexpr int32_t LEAVE = -1;
    static constexpr int32_t START = 1;
    static constexpr int32_t CONNECT = 2;
    static constexpr int32_t MENU = 3;
    static constexpr int32_t CHOICE = 4;
    static constexpr int32_t LOGIN = 20;
    static constexpr int32_t SUBMIT_SCORES = 21;
    static constexpr int32_t OWN_RANK = 22;
    static constexpr int32_t TOP_LIST = 24;
    static constexpr int32_t NEAR_LIST = 25;
    static constexpr int32_t REQUEST_8 = 26;
    static constexpr int32_t REQUEST_9 = 27;
    static constexpr int32_t NAME_ENTRY = 30;
    static constexpr int32_t NAME_ENTRY_NAME = 31;
    static constexpr int32_t LIST = 32;
    static constexpr int32_t MESSAGE = 40;
    static constexpr int32_t MESSAGE_LEAVE = 41;
};

// The step of a request state.
struct OnlineStep {
    static constexpr int32_t SEND = 0;
    static constexpr int32_t WAIT = 1;
    static constexpr int32_t RESULT = 2;
    static constexpr int32_t SHOW = 3;
};

// The machine's statics beside the ones the shell keeps (the state, step,
// previous state, result, menu items, name-entry buffer).
struct OnlineScreenStatics {
    Netlore* s_netlore;         // made on first use, kept for the run
    int32_t s_onlineCursor;     // highlighted row of the menu or the choice
    int32_t s_onlineChoiceYes;  // the states of the choice's rows
    int32_t s_onlineChoiceNo;
    int32_t s_onlineBoard;      // 0 .. 7
    int32_t s_onlinePage;
    IntArray* s_onlineScores;   // int[8]: the best score on the server per board, this visit
    int32_t s_submitOutcome;    // 0 sent, 1 nothing better to send, 2 no final score
    IntArray* s_submitted;      // int[8]: the scores of the submission under way, 0 none
    int32_t s_onlineTextBox;    // text box A (text 2165), -1 none
    int32_t s_onlineTextBox2;   // text box B (text 2174), -1 none
    // The name entry.
    int32_t s_nameEntryLastKey;  // the pending character, 0 none
    int32_t s_nameEntryDigit;
    int32_t s_nameEntryTapIndex;
    int64_t s_nameEntryKeyTime;
    int32_t s_typedSeen;  // the typed character already taken, -1 none
};
extern OnlineScreenStatics OnlineScreen_statics;

class OnlineScreen {
public:
    static constexpr int32_t BOARDS = 8;
    static constexpr int32_t TITLES = 7;
    static constexpr int32_t NAME_LENGTH = 7;
    static constexpr int32_t CODE_LENGTH = 10;
    static constexpr int32_t MIN_ENTRY = 3;  // characters a confirmed name or code needs
    static constexpr int32_t TOP_ROWS = 20;
    static constexpr int32_t NEAR_ROWS = 10;
    static constexpr int32_t SPRITE_PARCHMENT = 39;
    static constexpr int32_t SPRITE_MENU_BACKGROUND = 26;
    static constexpr int32_t SPRITE_CREST = 123;

    // The start values of the statics (text boxes none, nothing typed yet).
    static void clinit();
    // ScreenType::ONLINE.
    static void handleOnlineScreen(int32_t msg);
    // One update of the current state; START makes the client when missing.
    static void updateOnline();
    // Draws the current state's page.
    static void paintOnline(javax_microedition_lcdui_Graphics* g);
    // A tap on the touch keyboard in the name-entry states.
    static void handleNameEntryKeys();

    static void setOnlineState(int32_t state);
    static void openOnlineChoice(int32_t yesState, int32_t noState);
    // Text boxes A and B, freed; both statics -1.
    static void freeTextBoxes();

    // The pages (OnlinePages.cpp), one per state, drawn over the background
    // the handler drew.
    // START's first paint: the first change of state, and text boxes A and B.
    static void paintOnlineState1();
    static void paintOnlineMenu();
    static void paintOnlineChoice();
    static void paintOnlineState20();
    static void paintOnlineState21();
    static void paintOnlineState22();
    static void paintOnlineState40();
    static void paintOnlineState41();
    static void paintNameEntry();
    static void paintNameEntryName();
    static void paintConnect();
    static void paintList();

    // The entry field of the name pages: draws it, handles the frame's keys
    // and returns the confirmed text (null when nothing was confirmed, the
    // empty text for a delete in an empty field).
    static String* drawTextEntry(String* title, String* label, int32_t mode, int32_t cancelState,
                                 int32_t cancelSubState, int32_t maxLength, javax_microedition_lcdui_Graphics* g);
    // The five local results on the parchment.
    static void paintLocalHighScores(javax_microedition_lcdui_Graphics* g);
    static void paintLeaderboardTable(javax_microedition_lcdui_Graphics* g);

    // Called before each poll of a request under way; the program sets it
    // with the counted clock (--frame-ms), so that an exchange settles
    // within the frame that polls it and scripted runs repeat exactly.
    // Unset, a poll never waits.
    static inline void (*s_settleHook)(Netlore* client) = nullptr;

    static inline Netlore*& s_netlore = OnlineScreen_statics.s_netlore;
    static inline int32_t& s_onlineCursor = OnlineScreen_statics.s_onlineCursor;
    static inline int32_t& s_onlineChoiceYes = OnlineScreen_statics.s_onlineChoiceYes;
    static inline int32_t& s_onlineChoiceNo = OnlineScreen_statics.s_onlineChoiceNo;
    static inline int32_t& s_onlineBoard = OnlineScreen_statics.s_onlineBoard;
    static inline int32_t& s_onlinePage = OnlineScreen_statics.s_onlinePage;
    static inline IntArray*& s_onlineScores = OnlineScreen_statics.s_onlineScores;
    static inline int32_t& s_submitOutcome = OnlineScreen_statics.s_submitOutcome;
    static inline IntArray*& s_submitted = OnlineScreen_statics.s_submitted;
    static inline int32_t& s_onlineTextBox = OnlineScreen_statics.s_onlineTextBox;
    static inline int32_t& s_onlineTextBox2 = OnlineScreen_statics.s_onlineTextBox2;
    static inline int32_t& s_nameEntryLastKey = OnlineScreen_statics.s_nameEntryLastKey;
    static inline int32_t& s_nameEntryDigit = OnlineScreen_statics.s_nameEntryDigit;
    static inline int32_t& s_nameEntryTapIndex = OnlineScreen_statics.s_nameEntryTapIndex;
    static inline int64_t& s_nameEntryKeyTime = OnlineScreen_statics.s_nameEntryKeyTime;
    static inline int32_t& s_typedSeen = OnlineScreen_statics.s_typedSeen;
};
