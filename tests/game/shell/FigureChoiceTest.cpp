// The figure choice screen: taps stand for the figure tapped whatever the
// widget's window shows, key moves, the answers of each closing input, the
// remembered figure, SCREEN_CLOSED only once the answer is in s_lastMenu,
// and no free menu. The screen is pushed over a recorded game screen; each
// frame runs the zone pass and then the message pass, as the canvas does.
#include <ostream>
#include <string>
#include <vector>

#include "tests/game/shell/ShellFixture.h"

namespace {

using Type = cGame::ScreenType;
using W = cGame::MenuWidget;
using Key = cGame::GameKey;

constexpr int32_t kChoiceSlot = 1;
constexpr int32_t kScreenClosedBit = 1;
constexpr int32_t kLookWord = 13;

struct Point {
    int32_t x, y;
};
// Inside each list-A zone: figures 0 to 3, then the places above them.
constexpr Point kZoneCentres[] = {{113, 270}, {258, 279}, {405, 285}, {538, 270},
                                  {120, 98},  {261, 186}, {396, 131}, {532, 86}};

class FigureChoiceTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        for (int32_t n = 0; n < cGame::MENU_SLOTS; ++n) cGame::freeMenuWidget(n);
        cGame::s_menuItems = newObjectArray(74);
        cGame::s_menuItems->data()[71] = shorts({9101, 9102, 9103, 9104});
        cGame::s_menuItems->data()[73] = shorts({8826, 8827, 8828, 8829, 8830});
        cGame::s_gameState = newIntArray(cGame::GameState::COUNT);
        for (int32_t f = 1; f < cGame::FIGURE_COUNT; ++f) cGame::s_gameState->data()[kLookWord + f] = f + 1;
        cGame::createSoftKeyPlayers();
        cGame::s_figureChoice = 0;
        s_cinematics.clear();
        cGame::s_scriptFlags = 0;
        s_answerAtClose = -99;
        cGame::s_startCinematicHook = [](int32_t n) { s_cinematics.push_back(n); };
        openStack(1, Type::GAME);
        // The answer a script would read: the game screen below runs the
        // scripts in its update, after the screens above it.
        s_onMessage = [](int32_t msg) {
            if (cGame::messageWord(msg, Message::code) == MessageCode::UPDATE && s_answerAtClose == -99 &&
                (cGame::s_scriptFlags & (1 << kScreenClosedBit)) != 0)
                s_answerAtClose = lastAnswer();
        };
    }
    void TearDown() override {
        cGame::s_startCinematicHook = nullptr;
        cGame::s_menuItems = nullptr;
        cGame::s_gameState = nullptr;
        ShellFixture::TearDown();
    }

    static ShortArray* shorts(const std::vector<int16_t>& v) {
        ShortArray* a = newShortArray(int32_t(v.size()));
        for (size_t i = 0; i < v.size(); ++i) a->data()[i] = v[i];
        return a;
    }
    // The answer a script would read: -3 when the record is not list 71's.
    static int32_t lastAnswer() {
        const int32_t* m = cGame::s_lastMenu->data();
        return m[W::list] == 71 ? m[W::selected] : -3;
    }
    // One canvas frame: the zone pass, the message pass; then the input of
    // the frame is gone.
    static void canvasFrame() {
        cGame::updateTouchZones();
        frame();
        for (int32_t k = 0; k < cGame::KEY_COUNT; ++k) cGame::s_keys->data()[k] = 0;
        cGame::s_pointerReleased = false;
        cGame::s_releaseX = cGame::s_releaseY = 0;
    }
    static void open() {
        const int32_t slot = cGame::allocScreen(Type::FIGURE_CHOICE);
        ASSERT_EQ(slot, kChoiceSlot);
        cGame::postMessage(MessageCode::PUSH, slot, 0);
        for (int n = 0; n < 3 && cGame::s_topScreen != slot; ++n) canvasFrame();
        ASSERT_EQ(cGame::s_topScreen, slot);
        canvasFrame();  // its first paint adds the zones
    }
    static bool isOpen() { return cGame::screenWord(kChoiceSlot, Screen::type) == Type::FIGURE_CHOICE; }
    static const int32_t* choice() { return cGame::menuRecord(cGame::screenWord(kChoiceSlot, Screen::widget)); }
    static const int32_t* second() { return cGame::menuRecord(cGame::screenWord(kChoiceSlot, Screen::widget2)); }
    static void key(int32_t k) {
        cGame::s_keys->data()[k] = -1;
        canvasFrame();
    }
    // Pen down on the point for one frame, then up there for one frame.
    static void tap(Point p) {
        cGame::s_pointerPressed = true;
        cGame::s_pointerX = p.x;
        cGame::s_pointerY = p.y;
        canvasFrame();
        release(p);
    }
    static void release(Point p) {
        cGame::s_pointerPressed = false;
        cGame::s_pointerReleased = true;
        cGame::s_releaseX = p.x;
        cGame::s_releaseY = p.y;
        canvasFrame();
    }
    static int32_t usedMenus() {
        int32_t n = 0;
        for (int32_t s = 0; s < cGame::MENU_SLOTS; ++s) n += cGame::menuRecord(s)[W::list] != -1;
        return n;
    }

    static inline std::vector<int32_t> s_cinematics;
    static inline int32_t s_answerAtClose = -99;
};

// Opening presents the remembered figure, clears SCREEN_CLOSED, sets the
// soft keys and adds the eight highlighting and four confirming zones.
TEST_F(FigureChoiceTest, OpensOnTheRememberedFigure) {
    cGame::s_figureChoice = 2;
    cGame::s_scriptFlags = 1 << kScreenClosedBit;
    open();
    ASSERT_NE(choice(), nullptr);
    EXPECT_EQ(choice()[W::selected], 2);
    EXPECT_EQ(choice()[W::list], 71);
    EXPECT_EQ(s_cinematics, std::vector<int32_t>{15});
    EXPECT_EQ(cGame::s_scriptFlags, 0);
    EXPECT_EQ(cGame::s_softKeyLeft, cGame::SOFT_KEY_ICON);
    EXPECT_EQ(cGame::s_softKeyRight, cGame::SOFT_KEY_ICON);
    EXPECT_EQ(cGame::s_zoneCountA, 8);
    EXPECT_EQ(cGame::s_zoneCountB, 4);
    ASSERT_NE(second(), nullptr);
    EXPECT_EQ(second()[W::list], 73);
    EXPECT_FALSE(cGame::isMenuItemShown(second(), 0));
    EXPECT_FALSE(cGame::isMenuItemShown(second(), 1));
}

// RIGHT and LEFT walk the four figures with wrap-around; each move presents
// the new figure, and a figure past the first sets the second widget on
// its look (game-state word 13 + figure) with 8826 and 8827 hidden again.
TEST_F(FigureChoiceTest, KeysWalkTheFigures) {
    open();
    s_cinematics.clear();
    const int32_t moves[] = {Key::RIGHT, Key::RIGHT, Key::RIGHT, Key::RIGHT, Key::LEFT, Key::LEFT};
    const int32_t expected[] = {1, 2, 3, 0, 3, 2};
    for (size_t i = 0; i < std::size(moves); ++i) {
        SCOPED_TRACE("move " + std::to_string(i));
        key(moves[i]);
        EXPECT_EQ(choice()[W::selected], expected[i]);
        EXPECT_EQ(s_cinematics.back(), cGame::FIGURE_CINEMATIC + expected[i]);
        if (expected[i] > 0) {
            EXPECT_EQ(second()[W::selected], expected[i] + 1);
        }
        EXPECT_FALSE(cGame::isMenuItemShown(second(), 0));
        EXPECT_FALSE(cGame::isMenuItemShown(second(), 1));
    }
    EXPECT_EQ(s_cinematics.size(), std::size(moves));
}

// After the keys have moved the widget's window (figure 3 scrolls it by
// one), a press on either zone of figure i still highlights figure i.
TEST_F(FigureChoiceTest, TapsPickTheFigureTappedAfterScrolling) {
    open();
    for (int n = 0; n < 3; ++n) key(Key::RIGHT);
    ASSERT_EQ(choice()[W::selected], 3);
    ASSERT_EQ(choice()[W::firstRow], 1);
    for (int32_t zone = 0; zone < 8; ++zone) {
        SCOPED_TRACE("zone " + std::to_string(zone));
        // From a figure other than the one tapped.
        key(Key::RIGHT);
        if (choice()[W::selected] == zone % 4) key(Key::RIGHT);
        s_cinematics.clear();
        cGame::s_pointerPressed = true;
        cGame::s_pointerX = kZoneCentres[zone].x;
        cGame::s_pointerY = kZoneCentres[zone].y;
        canvasFrame();
        EXPECT_EQ(choice()[W::selected], zone % 4);
        EXPECT_EQ(s_cinematics, std::vector<int32_t>{cGame::FIGURE_CINEMATIC + zone % 4});
        cGame::s_pointerPressed = false;
        canvasFrame();
        EXPECT_TRUE(isOpen());
    }
}

// Each closing input and the answer it leaves; the next opening presents
// the figure remembered (0 after a cancel or a leave). SCREEN_CLOSED comes
// only with the answer in s_lastMenu, both menus freed.
enum class Input { FIRE, SOFT_RIGHT, SOFT_LEFT, TAP_RIGHT_CORNER, TAP_LEFT_CORNER, TAP_ABOVE_FIGURE_1 };
struct Closing {
    const char* name;
    Input input;
    int32_t answer;
};

void PrintTo(const Closing& c, std::ostream* os) { *os << c.name; }

class FigureChoiceCloseTest : public FigureChoiceTest, public ::testing::WithParamInterface<Closing> {
protected:
    static void give(Input input) {
        switch (input) {
            case Input::FIRE: key(Key::FIRE); break;
            case Input::SOFT_RIGHT: key(Key::SOFT_RIGHT); break;
            case Input::SOFT_LEFT: key(Key::SOFT_LEFT); break;
            case Input::TAP_RIGHT_CORNER: release({600, 440}); break;
            case Input::TAP_LEFT_CORNER: release({40, 440}); break;
            // Pressed and released on the place above figure 1: highlighted, then confirmed.
            case Input::TAP_ABOVE_FIGURE_1: tap(kZoneCentres[5]); break;
        }
    }
};

TEST_P(FigureChoiceCloseTest, LeavesTheAnswerForTheScript) {
    const Closing& c = GetParam();
    open();
    key(Key::RIGHT);
    key(Key::RIGHT);  // figure 2
    give(c.input);
    for (int n = 0; n < 3 && isOpen(); ++n) canvasFrame();
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(lastAnswer(), c.answer);
    EXPECT_EQ(s_answerAtClose, c.answer);
    EXPECT_NE(cGame::s_scriptFlags & (1 << kScreenClosedBit), 0);
    EXPECT_EQ(usedMenus(), 0);
    const int32_t remembered = c.answer >= 0 ? c.answer : 0;
    EXPECT_EQ(cGame::s_figureChoice, remembered);
    s_cinematics.clear();
    open();
    EXPECT_EQ(choice()[W::selected], remembered);
    EXPECT_EQ(s_cinematics, std::vector<int32_t>{cGame::FIGURE_CINEMATIC + remembered});
}

const Closing kClosings[] = {
    {"Fire", Input::FIRE, 2},
    {"SoftRight", Input::SOFT_RIGHT, -1},
    {"SoftLeft", Input::SOFT_LEFT, -2},
    {"TapRightCorner", Input::TAP_RIGHT_CORNER, -1},
    {"TapLeftCorner", Input::TAP_LEFT_CORNER, -2},
    {"TapAboveFigure", Input::TAP_ABOVE_FIGURE_1, 1},
};

INSTANTIATE_TEST_SUITE_P(Inputs, FigureChoiceCloseTest, ::testing::ValuesIn(kClosings),
                         [](const auto& info) { return std::string(info.param.name); });

// A pointer release is consumed even while another screen lies above.
TEST_F(FigureChoiceTest, ConsumesTheReleaseUnderAnotherScreen) {
    open();
    registerRecorder(Type::PAUSE_MENU);
    cGame::postMessage(MessageCode::PUSH, cGame::allocScreen(Type::PAUSE_MENU), 0);
    canvasFrame();
    canvasFrame();
    cGame::s_pointerReleased = true;
    cGame::s_releaseX = 300;
    cGame::s_releaseY = 300;
    frame();
    EXPECT_FALSE(cGame::s_pointerReleased);
    EXPECT_EQ(cGame::s_releaseX, 0);
}

// With no free menu the screen closes at once as cancelled, leaving the
// other menus as they were and no older answer behind.
TEST_F(FigureChoiceTest, WithoutAFreeMenuClosesAsCancelled) {
    for (int32_t s = 0; s < cGame::MENU_SLOTS; ++s)
        cGame::createMenuWidget(s, 73, 2, 0, 0, 0, 0, 0, 0, s, 3, 0xFFFF, 0);
    cGame::s_lastMenu->data()[W::list] = 71;
    cGame::s_lastMenu->data()[W::selected] = 3;
    const int32_t slot = cGame::allocScreen(Type::FIGURE_CHOICE);
    cGame::postMessage(MessageCode::PUSH, slot, 0);
    for (int n = 0; n < 5; ++n) canvasFrame();
    EXPECT_FALSE(isOpen());
    EXPECT_EQ(lastAnswer(), -1);
    EXPECT_NE(cGame::s_scriptFlags & (1 << kScreenClosedBit), 0);
    for (int32_t s = 0; s < cGame::MENU_SLOTS; ++s) EXPECT_EQ(cGame::menuRecord(s)[W::selected], s);
}

}  // namespace
