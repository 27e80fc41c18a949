// The game program with a talk screen in place of the splash: the real MIDlet
// and canvas run their frames over a plain evening backdrop, and the screen
// pushes the demo conversation in each mode in turn, closing each after a
// while: the ferryman's speech with his portrait (frames 1 to 29), the
// choice of how to cross the river with descriptions and icons (30 to 59),
// the naming of a companion with the keyboard (60 on). Frames are a fixed
// 66 ms (a clock of its own), so a frame number always shows the same
// picture; the clock stands still in frames 8 to 16, 38 to 46 and 66 to 74,
// so that a screenshot taken there does not depend on the exact frame (the
// animations and the cursor's blink hold). Takes the host options (--root,
// --headless, --script ...).
#include <cstdint>

#include "game/journey/Conversation.h"
#include "game/journey/Journey.h"
#include "game/shell/Panels.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/cGame.h"
#include "tests/support/FrontEndData.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "platform/shell/HostOptions.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

using G = cGame;
using C = Conversation;

constexpr int32_t kFrameMs = 66;
constexpr int32_t kSky = 0x2b3a5c;
constexpr int32_t kHills = 0x3d5a3a;
constexpr int32_t kHillsY = 250;

// The demo conversation (texts 5900 to 5910, item list 9).
constexpr int32_t kSpeech = 5900;
constexpr int32_t kFerryman = 2;
constexpr int32_t kChoicePrompt = 5901;
constexpr int32_t kAnswers = 9;
constexpr int32_t kFirstDescription = 5906;
constexpr int32_t kNamePrompt = 5910;
constexpr int32_t kCompanion = 14;  // entity type of the member renamed

// When each conversation opens; the next closes the one before.
constexpr int32_t kModeStart[] = {1, 30, 60};
// Frames in which the clock stands still.
struct Hold {
    int32_t from, to;
};
constexpr Hold kHolds[] = {{8, 16}, {38, 46}, {66, 74}};

int64_t g_clock = 1000000;
int32_t g_frame = 0;
int32_t g_conversation = -1;
int32_t g_mode = -1;

int64_t fixedClock() { return g_clock; }

void createScreen() {
    if (!front_end_data::load("talk test screen")) return;
    G::s_gameState = newIntArray(G::GameState::COUNT);
    G::s_partyNames = newObjectArray(5);
    G::s_partyNames->data()[kCompanion - 13] = newStringFromCString("ELSPET");
    G::s_conversation = newIntArray(C::CONVERSATION_WORDS);
    const int32_t choices[] = {10, C::CHOICE_WORDS};
    G::s_choices = static_cast<ObjectArray*>(newMultiArray("[[I", 2, choices));
    Panels::initPanels();
    G::createSoftKeyPlayers();
}

// Sets up and pushes the conversation of the mode.
void pushConversation(int32_t mode) {
    // The panels as a script leaves them for a conversation: all in place.
    Panels::initPanels();
    C::clearConversation();
    C::s_choiceMask = 0xFFFF;
    C::s_conversationLeftKey = -1;
    C::s_conversationRightKey = -1;
    int32_t* c = G::s_conversation->data();
    c[1] = mode;
    if (mode == C::Mode::TEXT) {
        c[0] = kSpeech;
        c[2] = kFerryman;
        c[3] = 0;
    } else if (mode == C::Mode::CHOICE) {
        c[0] = kAnswers;
        c[2] = kChoicePrompt;
        for (int32_t a = 0; a < 4; ++a) C::choice(a)[C::CHOICE_DESCRIPTION] = kFirstDescription + a;
        // Wading risks the cart (wheel, loss) and the oxen's food (sack,
        // loss) but saves time (horseshoe, gain).
        C::choice(0)[0] = 5;
        C::choice(0)[1] = 4;
        C::choice(0)[4] = 1;
        C::choice(1)[2] = 6;
        C::choice(2)[0] = 4;
        C::choice(3)[0] = 8;
        C::s_conversationRightKey = 2050;
    } else {
        c[0] = kCompanion;
        c[2] = kNamePrompt;
    }
    g_conversation = G::allocScreen(G::ScreenType::CONVERSATION);
    if (g_conversation >= 0) G::postMessage(G::MessageCode::PUSH, g_conversation, 0);
    g_mode = mode;
}

void updateScreen() {
    ++g_frame;
    bool held = false;
    for (const Hold& h : kHolds) held = held || (g_frame >= h.from && g_frame <= h.to);
    if (!held) g_clock += kFrameMs;
    for (int32_t mode = 0; mode < 3; ++mode) {
        if (g_frame != kModeStart[mode]) continue;
        if (g_conversation >= 0 && G::screenWord(g_conversation, G::Screen::type) == G::ScreenType::CONVERSATION)
            G::postMessage(G::MessageCode::CLOSE, g_conversation, 0);
        g_conversation = -1;
        g_mode = mode;
    }
    // The next one once the slot of the one before is free.
    if (g_conversation < 0 && g_mode >= 0 && G::s_topScreen >= 0 &&
        G::screenWord(G::s_topScreen, G::Screen::type) != G::ScreenType::CONVERSATION) {
        pushConversation(g_mode);
    }
}

void paintScreen() {
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    if (g == nullptr) return;
    g->setClip(0, 0, G::s_screenWidth, G::s_screenHeight);
    g->setColor(kSky);
    g->fillRect(0, 0, G::s_screenWidth, G::s_screenHeight);
    g->setColor(kHills);
    g->fillRect(0, kHillsY, G::s_screenWidth, G::s_screenHeight - kHillsY);
}

void handleTalkScreen(int32_t msg) {
    switch (G::messageWord(msg, G::Message::code)) {
        case G::MessageCode::CREATE: createScreen(); break;
        case G::MessageCode::UPDATE: updateScreen(); break;
        case G::MessageCode::PAINT: paintScreen(); break;
        default: break;
    }
}

javax_microedition_midlet_MIDlet* makeMidlet() {
    G::s_clockHook = &fixedClock;
    G::setScreenHandler(G::ScreenType::SPLASH, &handleTalkScreen);
    return newObject<TvaleQLMR>();
}

}  // namespace

int main(int argc, char** argv) {
    registerJourney();
    return runHostProgram(argc, argv, makeMidlet);
}
