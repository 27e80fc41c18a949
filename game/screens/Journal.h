// The journal (ScreenType::JOURNAL), pushed over the game screen on one of
// its pages: 0 the route map, 1 the objectives, 2 the diary, 3 the party's
// status, 4 the collection. The in-game menu's bar chooses the page; the
// script operation OPEN_JOURNAL opens the route map in map mode 1, where the
// player picks a place of a list (Screen.widget2 holds the list id until
// CREATE) and the script reads the pick from cGame::s_lastMenu once
// SCREEN_CLOSED is raised. One page per opening; the parchment slides in
// over 400 ms and the page's content shows once it is in; each page's
// update closes the journal (the right soft key, and fire in map mode 1).
//
// Screen words: widget the page's text box (pages 0, 1, 2 and 4), widget2
// on page 0 the detail text box (map mode 0) or the list's menu widget
// (map mode 1); subState on page 0 2 browsing, 1 the detail view; on page 4
// 0 the grid, 1 the detail view. Game thread only.
#pragma once

#include <cstdint>

struct JournalStatics {
    int32_t s_journalPage;     // page of the current or next opening
    int32_t s_journalMapMode;  // page 0: MODE_BROWSE or MODE_PICK
    bool s_journalReady;       // the open journal's page was set up (false: it closes at once)
};
extern JournalStatics Journal_statics;

class Journal {
public:
    static void handleJournalScreen(int32_t msg);
    // The page and map mode (-1: unchanged) of the next opening; the
    // in-game menu and OPEN_JOURNAL call it (cGame::s_setJournalPageHook).
    static void setPage(int32_t page, int32_t mapMode);

    static constexpr int32_t PAGE_MAP = 0;
    static constexpr int32_t PAGE_OBJECTIVES = 1;
    static constexpr int32_t PAGE_DIARY = 2;
    static constexpr int32_t PAGE_STATUS = 3;
    static constexpr int32_t PAGE_COLLECTION = 4;
    static constexpr int32_t MODE_BROWSE = 0;
    static constexpr int32_t MODE_PICK = 1;

    // A free text-box slot kept with an empty text, so that no other screen
    // is given it while the page has nothing to show yet; -1 when none.
    static int32_t takeTextBox();
    // The page's update closes the journal: CLOSE sent to its slot.
    static void close(int32_t msg);
    // The key of the frame: the delivered list-B zone id, else the highest
    // key released.
    static int32_t frameKey();
    // The right soft key released or its corner tapped.
    static bool closeAsked();

    // The arrows of the header (HUD players 19 and 20; the pressed ones
    // are ItemCatalogue::s_arrowLeft and s_arrowRight).
    static constexpr int32_t LEFT_ARROW_PLAYER = 19;
    static constexpr int32_t RIGHT_ARROW_PLAYER = 20;
    static constexpr int32_t ARROW_DX = 170;
    static constexpr int32_t HEADER_Y = 35;
    static constexpr int32_t PARCHMENT_PANEL = 5;
    static constexpr int32_t LIST_SOUND = 17;
    static constexpr int32_t TITLE_FONT = 2;
    static constexpr int32_t TITLE_PALETTE = 1;

    static inline int32_t& s_journalPage = Journal_statics.s_journalPage;
    static inline int32_t& s_journalMapMode = Journal_statics.s_journalMapMode;
    static inline bool& s_journalReady = Journal_statics.s_journalReady;
};
