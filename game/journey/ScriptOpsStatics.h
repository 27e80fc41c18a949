// The script machine's opcodes over the party, the route and the journal
// (ScriptOpsParty.cpp) and over screens, conversations, cinematics, the
// weather, sounds and the HUD (ScriptOpsScreens.cpp), the operations they
// call and their statics. The handlers read their operands from
// ScriptMachine::s_operands; an index operand out of range ends the
// context (Step::FAULT). Game thread only.
#pragma once

#include <cstdint>

#include "game/journey/ScriptMachine.h"
#include "game/shell/cGame.h"

struct ScriptOpsStatics {
    int32_t s_journalCount;     // journal records added at the current location, also past the 20th
    bool s_partyLabels;         // the party's name labels are shown
    uint64_t s_refusedLogged;   // bit t: a refused open of screen type t was logged
};
extern ScriptOpsStatics ScriptOps_statics;

class ScriptOps {
public:
    using Step = ScriptMachine::Step;

    static constexpr int32_t FIRST_MEMBER = 13;  // entity types 13 to 17: the party
    static constexpr int32_t LAST_MEMBER = 17;
    static constexpr int32_t FIRST_COMPANION = 15;
    static constexpr int32_t LOST = 2;           // a member state
    static constexpr int32_t AFFLICTION_SOUND = 19;
    // Words of a leg table row.
    static constexpr int32_t LEG_LENGTH = 0;
    static constexpr int32_t LEG_KEY = 4;
    static constexpr int32_t LEG_PARENT = 5;
    static constexpr int32_t LEG_FLAGS = 7;      // bit 0: LEG_LINK holds a value
    static constexpr int32_t LEG_LINK = 8;
    static constexpr int32_t MAX_FOLLOWING = 3;  // legs an entry past the current one may land on
    // HUD players scripts place, all on the interface sprite.
    static constexpr int32_t FIRST_FIXED_PLAYER = 9;
    static constexpr int32_t FIXED_PLAYERS = 9;  // 9 to 17
    static constexpr int32_t FREE_PLAYER_A = 39;
    static constexpr int32_t FREE_PLAYER_B = 40;
    static constexpr int32_t CONTINUED_TEXT = 9340;
    static constexpr int32_t HIDDEN = 170;       // a slid-out panel's offset

    // ---- party, route and journal (ScriptOpsParty.cpp) ---------------------------
    //
    // Member of type m (13 to 17) takes state s: an affliction (0, or 1 and
    // any state but -1, 0, 2) draws its kind, text and duration; -1 and 2
    // end the condition time; 0, 1 and 2 play the affliction sound, -1
    // stops channel 0. Another member type changes nothing (logged).
    static void setMemberCondition(int32_t member, int32_t state);
    // New names for members 14 to 17, every companion back to look 0 and the
    // companions of the scene re-made with their look's sprite.
    static void partyRefreshLook();
    // The current location visited; its leg entries, journal count and
    // event mark start again.
    static void markLocationVisited();
    // Record slot (below 20) of the current location's journal: distance,
    // script, day and two values. Other slots write nothing.
    static void addJournalRecord(int32_t slot, int32_t script, int32_t a, int32_t b);
    // cGame::s_legLink[0] = the location's link value, -1 without one.
    static void updateLegLink(int32_t location);
    // After LEG_DISTANCE grew by distance (8.8): the travel view scrolls and
    // the leg entries the party has passed are skipped, never started.
    static void advanceLegDistance(int32_t distance);

    static Step setMemberConditionOp(int32_t* c);
    static Step selectAfflictedMember(int32_t* c);
    static Step selectRandomMember(int32_t* c);
    static Step startMemberCinematic(int32_t* c);
    static Step refreshParty(int32_t* c);
    static Step partyLabels(int32_t* c);
    static Step enterLeg(int32_t* c);
    static Step setObjectScript(int32_t* c);
    static Step addJournal(int32_t* c);
    static Step addSceneEntry(int32_t* c);

    // ---- screens, conversations, cinematics and the HUD (ScriptOpsScreens.cpp) ----
    //
    // A screen an opcode cannot open (its type has no handler, no screen
    // slot is free, the ring is full) is logged once per type, and the flags
    // a script waits on after that screen are raised, so the script goes on.
    static Step setPace(int32_t* c);
    static Step setMainMode(int32_t* c);
    static Step startCinematic(int32_t* c);
    static Step showMessage(int32_t* c);
    static Step setupConversation(int32_t* c);
    static Step setChoice(int32_t* c);
    static Step disableChoice(int32_t* c);
    static Step setConversationExtra(int32_t* c);
    static Step openConversation(int32_t* c);
    static Step openScreen(int32_t* c);
    static Step enterScene(int32_t* c);
    static Step applyTimeOfDay(int32_t* c);
    static Step setWeather(int32_t* c);
    static Step setHudPlayers(int32_t* c);
    static Step openCatalogue(int32_t* c);
    static Step flash(int32_t* c);
    static Step showStatusChanges(int32_t* c);
    static Step openJournal(int32_t* c);
    static Step playSound(int32_t* c);
    static Step setPanel(int32_t* c);
    static Step setHudPlayer(int32_t* c);
    static Step resetHudPlayers(int32_t* c);
    static Step openChoiceScreen(int32_t* c);
    static Step openSummary(int32_t* c);
    static Step vibrate(int32_t* c);
    static Step openCinematicShow(int32_t* c);

    // Starts cinematic n; when it is not one of the location's, logged and
    // ScriptFlag::CINEMATIC_ENDED raised, so a script waiting for it goes on.
    static void startCinematicOrPass(int32_t n);

    static inline int32_t& s_journalCount = ScriptOps_statics.s_journalCount;
    static inline bool& s_partyLabels = ScriptOps_statics.s_partyLabels;
    // The journey was continued from the main menu (text 9340 passes once).
    static inline bool& s_continuedGame = cGame::s_continuedGame;
    static inline uint64_t& s_refusedLogged = ScriptOps_statics.s_refusedLogged;
};
