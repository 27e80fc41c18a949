// The screen stack and the message ring: the order in which screens see their
// messages, the ring's mechanics, sent messages and failing handlers.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "runtime/Exceptions.h"
#include "tests/game/shell/ShellFixture.h"

namespace {

// Drives cGame's message ring a frame at a time and compares what the recorder wrote with the
// expected text. openStack settles a stack of recorded screens, s_onMessage then lets a test act
// from inside a handler, and recordFrame runs one message pass and one purge and hands back the
// letters. Other tests read the ring and the screen table word by word, relying on SetUp's fresh
// ring, whose first message lands in entry 0. This state is static, so a test that needs a second
// clean start has to rebuild it itself.
constexpr int32_t kType = cGame::ScreenType::MAIN_MENU;
constexpr int32_t kOther = cGame::ScreenType::OPTIONS;

class ScreenFrameworkTest : public ShellFixture {};

// The act falls inside the first frame, so a posted OPEN or PUSH leaves frames[0] as the old stack
// gives it and shows from frames[1] on, while a sent CLOSE already shows in frames[0]. The loop
// tests `check` before the call because calling an empty std::function throws.
struct OrderCase {
    const char* name;
    int32_t depth;                          // recorded screens open in slots 0 .. depth - 1
    std::function<void(int32_t top)> act;   // run once, in the top screen's first update
    const char* frames[3];                  // the record of the next three frames
    std::function<void()> check;            // afterwards; may be empty
};

TEST_F(ScreenFrameworkTest, StackActionsGiveTheMessageOrderOfTheFrames) {
    const std::vector<OrderCase> cases = {
        {"open over three screens", 3,
         [](int32_t) { cGame::postMessage(MessageCode::OPEN, cGame::allocScreen(kType), 7); },
         {"U2 U1 U0 P0 P1 P2", "X2 D2 X1 D1 X0 D0 C3 A3 U3 P3", "U3 P3"},
         [] {
             // The new screen is in slot 3 because slots 0 to 2 were still taken when allocScreen
             // ran inside U2; their D messages come a frame later.
             EXPECT_EQ(cGame::s_topScreen, 3);
             // The old stack goes from the top down, X2 D2 to X0 D0, before C3, so the new screen
             // is a root with nothing below it.
             EXPECT_EQ(cGame::screenWord(3, Screen::parent), -1);
             EXPECT_EQ(cGame::screenWord(3, Screen::arg), 7);
             for (int32_t s = 0; s < 3; ++s) EXPECT_EQ(cGame::screenWord(s, Screen::type), 0) << s;
         }},
        {"push over the root", 1,
         [](int32_t) { cGame::postMessage(MessageCode::PUSH, cGame::allocScreen(kType), 0); },
         {"U0 P0", "X0 C1 A1 U1 U0 P0 P1", "U1 U0 P0 P1"},
         [] {
             EXPECT_EQ(cGame::s_topScreen, 1);
             // The root gets X0 but no D0: it keeps its slot and goes on updating and painting
             // below the new screen, so the two are linked both ways.
             EXPECT_EQ(cGame::screenWord(1, Screen::parent), 0);
             EXPECT_EQ(cGame::screenWord(0, Screen::child), 1);
         }},
        // The root's second update re-posts a third one ahead of the
        // END_FRAME that its second paint posts.
        {"the top closes itself in its update", 2,
         [](int32_t top) { cGame::sendMessage(MessageCode::CLOSE, top, 0); },
         {"U1 U0 P0 X1 D1 A0 U0 P0 U0 P0", "U0 P0", "U0 P0"},
         [] {
             // X1 D1 follow U0 P0 although CLOSE was sent from within U1: the teardown waits
             // behind the messages already queued.
             EXPECT_EQ(cGame::s_topScreen, 0);
             EXPECT_EQ(cGame::screenWord(0, Screen::child), -1);
             EXPECT_EQ(cGame::screenWord(1, Screen::type), 0);
         }},
        {"set the sub-state", 1,
         [](int32_t top) {
             // The word already holds the 5 that the message asks for. The step must still fall
             // from 9 to 0 and the zones be marked dirty, so setting the same sub-state again
             // restarts it.
             cGame::screenWord(top, Screen::subState) = 5;
             cGame::screenWord(top, Screen::step) = 9;
             cGame::s_zonesDirtyA = false;
             cGame::postMessage(MessageCode::SET_SUBSTATE, top, 5);
         },
         {"U0 P0", "U0 P0", "U0 P0"},
         [] {
             EXPECT_EQ(cGame::screenWord(0, Screen::subState), 5);
             EXPECT_EQ(cGame::screenWord(0, Screen::step), 0);
             EXPECT_TRUE(cGame::s_zonesDirtyA);
         }},
        {"open with parameter -1 keeps the argument", 1,
         [](int32_t) {
             const int32_t n = cGame::allocScreen(kType);
             // A parameter of -1 stands for no new argument, so the 42 written ahead of OPEN is
             // kept; the next case passes 3 and loses it.
             cGame::screenWord(n, Screen::arg) = 42;
             cGame::postMessage(MessageCode::OPEN, n, -1);
         },
         {"U0 P0", "X0 D0 C1 A1 U1 P1", "U1 P1"},
         [] { EXPECT_EQ(cGame::screenWord(1, Screen::arg), 42); }},
        {"open with a parameter replaces the argument", 1,
         [](int32_t) {
             const int32_t n = cGame::allocScreen(kType);
             cGame::screenWord(n, Screen::arg) = 42;
             cGame::postMessage(MessageCode::OPEN, n, 3);
         },
         {"U0 P0", "X0 D0 C1 A1 U1 P1", "U1 P1"},
         [] { EXPECT_EQ(cGame::screenWord(1, Screen::arg), 3); }},
        {"target -1 changes nothing", 1,
         [](int32_t) {
             const int32_t write = cGame::s_msgWrite;
             // -1 is what allocScreen returns when it gives no slot, so a caller may pass its
             // result straight on: the write index and the stack stay as they were.
             cGame::postMessage(MessageCode::PUSH, -1, 0);
             cGame::sendMessage(MessageCode::ACTIVATE, -1, 0);
             EXPECT_EQ(cGame::s_msgWrite, write);
         },
         {"U0 P0", "U0 P0", "U0 P0"},
         [] { EXPECT_EQ(cGame::s_topScreen, 0); }},
    };
    for (const OrderCase& c : cases) {
        SCOPED_TRACE(c.name);
        // SetUp runs once for the whole test, not once a case, so the ring, the screen table and
        // the current message are put back here. Otherwise the slots one case left taken would
        // shift those of the next.
        cGame::createMessageRing();
        cGame::initScreens();
        cGame::s_currentMsg = -1;
        openStack(c.depth, kType);
        bool acted = false;
        s_onMessage = [&](int32_t msg) {
            // openStack has finished before the hook is set, so the first UPDATE seen is the top
            // screen's: with depth 3 it is U2, and act gets 2.
            if (!acted && cGame::messageWord(msg, Message::code) == MessageCode::UPDATE) {
                acted = true;
                c.act(cGame::messageWord(msg, Message::target));
            }
        };
        for (const char* expected : c.frames) EXPECT_EQ(recordFrame(), expected);
        s_onMessage = nullptr;
        if (c.check) c.check();
    }
}

// One of the 250 entries stays empty, because equal read and write indexes mean an empty ring.
// After 249 posts the write index is 249; one more would wrap it to 0, the read index, and the
// full ring would count as 0 messages.
TEST_F(ScreenFrameworkTest, TheRingHolds249AndDropsThe250th) {
    for (int32_t i = 0; i < cGame::RING_SIZE - 1; ++i) cGame::postMessage(MessageCode::IGNORED, 0, i);
    EXPECT_EQ(liveMessages(), 249);
    cGame::postMessage(MessageCode::IGNORED, 0, 999);
    EXPECT_EQ(liveMessages(), 249);
    EXPECT_EQ(cGame::messageWord(cGame::s_msgWrite, Message::param), 0);  // nothing written

    cGame::removeMessage(cGame::s_msgRead);
    cGame::postMessage(MessageCode::IGNORED, 0, 999);
    EXPECT_EQ(liveMessages(), 249);
    // Removing the oldest message freed one entry, so 999 went into entry 249 and the write index
    // wrapped to 0. (0 + 250 - 1) % 250 gives 249; without the added 250 the remainder would be
    // -1.
    EXPECT_EQ(cGame::messageWord((cGame::s_msgWrite + cGame::RING_SIZE - 1) % cGame::RING_SIZE, Message::param), 999);
}

TEST_F(ScreenFrameworkTest, RemovalInTheMiddleKeepsTheOrder) {
    for (int32_t i = 0; i < 6; ++i) cGame::postMessage(MessageCode::IGNORED, 0, i);
    const int32_t read = cGame::s_msgRead;
    cGame::removeMessage(read + 2);
    // The gap is closed from the front: parameters 0 and 1 move up one entry and the read index
    // follows, while the write index stays. An index kept for an earlier message is off by one
    // after a removal.
    EXPECT_EQ(cGame::s_msgRead, read + 1);
    std::vector<int32_t> params;
    for (int32_t i = cGame::s_msgRead; i != cGame::s_msgWrite; i = (i + 1) % cGame::RING_SIZE) {
        params.push_back(cGame::messageWord(i, Message::param));
    }
    EXPECT_EQ(params, (std::vector<int32_t>{0, 1, 3, 4, 5}));
}

TEST_F(ScreenFrameworkTest, ASearchFromJustBeforeTheWriteIndexWrapsToTheReadIndex) {
    // The live entries straddle the end of the ring: 248, 249, 0, 1.
    cGame::s_msgRead = cGame::s_msgWrite = 248;
    // Slots 3 and 4 hold no screen here, yet the posts are accepted: the slot number is checked,
    // not whether the slot is in use.
    cGame::postMessage(MessageCode::UPDATE, 3, 0);
    cGame::postMessage(MessageCode::IGNORED, 0, 0);
    cGame::postMessage(MessageCode::UPDATE, 4, 0);
    cGame::postMessage(MessageCode::IGNORED, 0, 0);
    ASSERT_EQ(cGame::s_msgWrite, 2);
    // The search begins at entry 1 and goes back over 0 and 249 to 248. The result is a ring
    // index, so 0 is a hit and -1 means nothing was found.
    EXPECT_EQ(cGame::findPendingMessage(cGame::MessageMask::UPDATE_OF, 3, 1), 248);
    EXPECT_EQ(cGame::findPendingMessage(cGame::MessageMask::UPDATE_OF, 4, 1), 0);
    EXPECT_EQ(cGame::findPendingMessage(cGame::MessageMask::PAINT_OF, 3, 1), -1);
}

TEST_F(ScreenFrameworkTest, APurgeBehindTheLastEndOfFrameLeavesEachMessageToBeProcessedOnce) {
    cGame::s_objectMessageHook = [](int32_t, int32_t state) { s_record += std::to_string(state) + ' '; };
    cGame::postMessage(MessageCode::OBJECT, 0, 1);
    cGame::postMessage(MessageCode::END_FRAME, 0, 0);
    cGame::postMessage(MessageCode::OBJECT, 0, 2);
    cGame::postMessage(MessageCode::OBJECT, 0, 99);
    cGame::postMessage(MessageCode::OBJECT, 0, 3);
    // The last argument is a place in the ring, not a parameter: 99 is in entry 3, and the message
    // with parameter 3 is in entry 4 and still arrives.
    cGame::markMessageHandled(cGame::MessageMask::OBJECT, 0, 3);  // 99 cancelled
    // END_FRAME ends the pass, so 2 waits although it is already queued. The purge must leave it
    // there; the second pass has no END_FRAME and ends when the ring runs empty.
    EXPECT_EQ(recordFrame(), "1 ");
    EXPECT_EQ(recordFrame(), "2 3 ");
    EXPECT_EQ(liveMessages(), 0);
}

TEST_F(ScreenFrameworkTest, ASentMessageKeepsItsValuesWhileItsHandlerPostsAndSends) {
    openStack(1, kType);
    std::vector<std::vector<int32_t>> seen;
    auto values = [](int32_t msg) {
        return std::vector<int32_t>{cGame::messageWord(msg, Message::code), cGame::messageWord(msg, Message::target),
                                    cGame::messageWord(msg, Message::param), cGame::isInputFor(msg)};
    };
    s_onMessage = [&](int32_t msg) {
        if (cGame::messageWord(msg, Message::code) != MessageCode::ACTIVATE) {
            seen.push_back(values(msg));
            return;
        }
        cGame::postMessage(MessageCode::SET_SUBSTATE, 0, 4);
        // The outer ACTIVATE is still being handled here. If the nested message were stored over
        // it, the values read next would show 5 instead of 77.
        cGame::sendMessage(MessageCode::DEACTIVATE, 0, 5);
        seen.push_back(values(msg));
    };
    // Taken before the send, because the handler's post lands in this entry; the sent messages use
    // up no entry ahead of it.
    const int32_t write = cGame::s_msgWrite;
    cGame::sendMessage(MessageCode::ACTIVATE, 0, 77);
    s_onMessage = nullptr;

    // DEACTIVATE comes first because sendMessage runs the handler to its end before it returns.
    EXPECT_EQ(seen, (std::vector<std::vector<int32_t>>{{MessageCode::DEACTIVATE, 0, 5, 1},
                                                       {MessageCode::ACTIVATE, 0, 77, 1}}));
    // The handler's own post is in the ring as it was posted.
    EXPECT_EQ(cGame::messageWord(write, Message::code), MessageCode::SET_SUBSTATE);
    EXPECT_EQ(cGame::messageWord(write, Message::param), 4);
    EXPECT_EQ(cGame::messageWord(write, Message::status), Message::PENDING);
}

TEST_F(ScreenFrameworkTest, OnlyTheTopScreensMessagesAreForInput) {
    openStack(2, kType);
    std::string input;
    s_onMessage = [&](int32_t msg) { input += cGame::isInputFor(msg) ? '1' : '0'; };
    EXPECT_EQ(recordFrame(), "U1 U0 P0 P1");
    // The digits follow the letters above: U1 and P1 give 1, U0 and P0 give 0.
    EXPECT_EQ(input, "1001");
    s_onMessage = nullptr;
    EXPECT_FALSE(cGame::isInputFor(-1));
    EXPECT_FALSE(cGame::isInputFor(cGame::SENT_MSG + 1));
}

TEST_F(ScreenFrameworkTest, AllocationGivesSlotsOnlyToScreensWithAHandler) {
    cGame::setScreenHandler(kOther, nullptr);  // the fixture puts it back
    testing::internal::CaptureStdout();
    EXPECT_EQ(cGame::allocScreen(kOther), -1);
    EXPECT_EQ(cGame::allocScreen(kOther), -1);
    EXPECT_EQ(cGame::allocScreen(0), -1);
    EXPECT_EQ(cGame::allocScreen(35), -1);
    const std::string log = testing::internal::GetCapturedStdout();
    // Equal first and last positions mean that two refusals were logged once. They are also equal
    // when the text is missing, hence the check for npos.
    EXPECT_EQ(log.find("screen type 8 has no handler"), log.rfind("screen type 8 has no handler"));
    EXPECT_NE(log.find("screen type 8 has no handler"), std::string::npos);

    registerRecorder(kType);
    for (int32_t slot = 0; slot < cGame::SCREEN_SLOTS; ++slot) EXPECT_EQ(cGame::allocScreen(kType), slot);
    EXPECT_EQ(cGame::allocScreen(kType), -1);
    cGame::freeScreen(2);
    EXPECT_EQ(cGame::allocScreen(kType), 2);
    // Allocation only reserves a slot; the caller still has to post OPEN or PUSH.
    EXPECT_EQ(liveMessages(), 0);
}

TEST_F(ScreenFrameworkTest, AScreenMessageForNoSlotIsRefusedAndLogged) {
    testing::internal::CaptureStdout();
    cGame::postMessage(MessageCode::PUSH, -1, 0);
    cGame::postMessage(MessageCode::UPDATE, 5, 0);
    // Slot 0 is in range, so here it is the code that is turned away.
    cGame::postMessage(13, 0, 0);
    const std::string log = testing::internal::GetCapturedStdout();
    EXPECT_EQ(liveMessages(), 0);
    EXPECT_NE(log.find("message 8 for screen slot -1 refused"), std::string::npos);
    EXPECT_NE(log.find("message 0 for screen slot 5 refused"), std::string::npos);

    // Entities are not slots: any object index is delivered.
    cGame::s_objectMessageHook = [](int32_t index, int32_t state) {
        s_record += std::to_string(index) + ':' + std::to_string(state) + ' ';
    };
    cGame::postMessage(MessageCode::OBJECT, 120, 4);
    cGame::postMessage(MessageCode::OBJECT, -1, 5);
    EXPECT_EQ(recordFrame(), "120:4 -1:5 ");
}

TEST_F(ScreenFrameworkTest, AFailingDestroyHandlerStillFreesItsSlot) {
    openStack(2, kType);
    // The top closes itself in its update; its DESTROY handler throws.
    s_onMessage = [](int32_t msg) {
        const int32_t code = cGame::messageWord(msg, Message::code);
        const int32_t target = cGame::messageWord(msg, Message::target);
        if (target != 1) return;
        if (code == MessageCode::UPDATE) cGame::sendMessage(MessageCode::CLOSE, 1, 0);
        // throwNew leaves a pending exception for the message pass to find; it does not unwind the
        // handler.
        if (code == MessageCode::DESTROY) throwNew(ClassId::java_lang_RuntimeException);
    };
    // The pass stops at D1 and leaves A0 in the ring. The slot must be free by now, and no update,
    // paint or end of frame for slot 1 may be left to reach it later.
    EXPECT_EQ(recordFrame(), "U1 U0 P0 X1 D1");
    ASSERT_NE(getPendingException(), nullptr);
    EXPECT_EQ(cGame::s_topScreen, 0);
    EXPECT_EQ(cGame::screenWord(1, Screen::type), 0);
    EXPECT_EQ(cGame::findPendingMessage(cGame::MessageMask::UPDATE_OF | cGame::MessageMask::PAINT_OF |
                                            cGame::MessageMask::END_FRAME_OF,
                                        1, -1),
              -1);
    clearPendingException();
    s_onMessage = nullptr;
    EXPECT_EQ(recordFrame(), "A0 U0 P0 U0 P0");
    EXPECT_EQ(recordFrame(), "U0 P0");
}

// An update is queued for the next frame only after its handler succeeds, so one failure ends the
// screen's updates. Its paint was already queued and keeps renewing itself, which gives P0 alone
// from then on.
TEST_F(ScreenFrameworkTest, AFailingUpdateIsNotPostedAgain) {
    openStack(1, kType);
    s_onMessage = [](int32_t msg) {
        if (cGame::messageWord(msg, Message::code) == MessageCode::UPDATE) throwNew(ClassId::java_lang_RuntimeException);
    };
    EXPECT_EQ(recordFrame(), "U0");
    clearPendingException();
    s_onMessage = nullptr;
    EXPECT_EQ(recordFrame(), "P0");
    EXPECT_EQ(recordFrame(), "P0");
}

TEST_F(ScreenFrameworkTest, OnlyTheTopScreenIsForcedToRepaintAfter1500Ms) {
    openStack(2, kType);
    // The limit is exclusive: 1500 does nothing, 1501 sets the top screen's repaint word and puts
    // the clock back to 0.
    cGame::s_repaintClock = 1500;
    frame();
    EXPECT_EQ(cGame::screenWord(1, Screen::repaint), 0);
    cGame::s_repaintClock = 1501;
    frame();
    EXPECT_EQ(cGame::screenWord(1, Screen::repaint), cGame::REPAINT_ALL);
    EXPECT_EQ(cGame::screenWord(0, Screen::repaint), 0);
    EXPECT_EQ(cGame::s_repaintClock, 0);
}

TEST_F(ScreenFrameworkTest, OpenersTakeTheirSlotsOrNone) {
    // allocScreen refuses a type without a handler, so each opener needs its types registered. No
    // frame is run here, which keeps the posted messages in entries 0, 1 and 2 for reading.
    registerRecorder(cGame::ScreenType::MESSAGE_MENU);
    registerRecorder(cGame::ScreenType::MESSAGE_BOX);
    registerRecorder(cGame::ScreenType::LOADING);

    cGame::openMessageMenu(2179, 3);
    EXPECT_EQ(cGame::screenWord(0, Screen::type), cGame::ScreenType::MESSAGE_MENU);
    EXPECT_EQ(cGame::screenWord(0, Screen::widget), 2179);
    EXPECT_EQ(cGame::screenWord(0, Screen::widget2), 3);
    cGame::openMessageBox(-1, 1);
    EXPECT_EQ(cGame::screenWord(1, Screen::widget), -1);
    EXPECT_EQ(cGame::s_messageBoxStyle, 1);
    EXPECT_EQ(cGame::messageWord(1, Message::code), MessageCode::PUSH);
    EXPECT_EQ(cGame::messageWord(1, Message::target), 1);

    // Without a game screen the loading screen's slot is given back.
    cGame::openLoadingToGame(9);
    EXPECT_EQ(cGame::screenWord(2, Screen::type), 0);
    EXPECT_EQ(liveMessages(), 2);

    registerRecorder(cGame::ScreenType::GAME);
    cGame::openLoadingToGame(9);
    EXPECT_EQ(cGame::screenWord(2, Screen::type), cGame::ScreenType::LOADING);
    EXPECT_EQ(cGame::screenWord(2, Screen::widget), 9);
    EXPECT_EQ(cGame::screenWord(3, Screen::type), cGame::ScreenType::GAME);
    EXPECT_EQ(cGame::messageWord(2, Message::code), MessageCode::OPEN);
    EXPECT_EQ(cGame::messageWord(2, Message::target), 2);
    // OPEN targets the loading screen in slot 2 and carries the game screen's slot, 3, as its
    // parameter.
    EXPECT_EQ(cGame::messageWord(2, Message::param), 3);
}

TEST_F(ScreenFrameworkTest, FreeingAMenuWidgetKeepsItsRecordAsTheLastMenu) {
    auto* menu = static_cast<IntArray*>(cGame::s_menus->data()[2]);
    // A different value in each word shows a word that is left out or copied to the wrong place.
    for (int32_t w = 0; w < 16; ++w) menu->data()[w] = 100 + w;
    cGame::freeMenuWidget(2);
    for (int32_t w = 0; w < 16; ++w) {
        EXPECT_EQ(cGame::s_lastMenu->data()[w], 100 + w);
        EXPECT_EQ(menu->data()[w], -1);
    }
    // Neither index may overwrite the kept record, so its first word is still 100.
    cGame::freeMenuWidget(5);
    cGame::freeMenuWidget(-1);
    EXPECT_EQ(cGame::s_lastMenu->data()[0], 100);
    // Without a place to keep the record the copy is skipped, but the menu is still emptied.
    cGame::s_lastMenu = nullptr;
    cGame::freeMenuWidget(1);
    EXPECT_EQ(static_cast<IntArray*>(cGame::s_menus->data()[1])->data()[0], -1);
}

}  // namespace
