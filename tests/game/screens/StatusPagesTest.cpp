// The status pages over a stand-in menu screen: turning pages with the keys
// and the arrows' zones, the pointer's spot per page, and closing.
#include <vector>

#include "tests/game/screens/ScreensFixture.h"

namespace {

using SP = StatusPages;

class StatusPagesTest : public ScreensFixture {
protected:
    // The pages pushed over the stand-in game screen, their zones laid out.
    int32_t openPages() {
        // The game screen has to be there first: it is what the tests expect on top once the pages
        // have closed.
        openGame();
        const int32_t slot = pushScreen(Type::STATUS_PAGES);
        runFrames(2);
        return slot;
    }
    // Use this only while the pages are open, since closing them sets the cursor to null.
    static std::pair<int32_t, int32_t> pointer() { return {SP::s_statusPagesCursor->x, SP::s_statusPagesCursor->y}; }
    static std::vector<int32_t> zoneIdsB() {
        std::vector<int32_t> ids;
        // Only the first s_zoneCountB entries are read; the count, not the array's length, says
        // how many zones are in use.
        for (int32_t i = 0; i < G::s_zoneCountB; ++i)
            ids.push_back(static_cast<IntArray*>(G::s_touchZonesB->data()[i])->data()[G::TouchZone::id]);
        return ids;
    }
};

TEST_F(StatusPagesTest, OpensOnTheFirstPageWithThePointerOnItsSpot) {
    const int32_t slot = openPages();
    EXPECT_EQ(topType(), Type::STATUS_PAGES);
    EXPECT_EQ(SP::s_statusPage, 0);
    ASSERT_NE(SP::s_statusPagesCursor, nullptr);
    EXPECT_EQ(SP::s_statusPagesCursor->anim, SP::POINTER_ANIM);
    EXPECT_EQ(pointer(), (std::pair{100, 44}));
    // The screen's widget word holds the index of its text box. 0 is a valid index, so only a
    // negative one means there is none.
    const int32_t box = screen(slot, Screen::widget);
    ASSERT_GE(box, 0);
    EXPECT_EQ(static_cast<IntArray*>(G::s_textBoxes->data()[box])->data()[G::TextBox::TEXT_ID], SP::TEXT_FIRST_PAGE);
    EXPECT_EQ(G::s_softKeyRight, G::SOFT_KEY_ICON);
    for (int32_t s : {19, 39, 53}) EXPECT_NE(G::spriteAt(s), nullptr) << "slot " << s << " loaded";
}

TEST_F(StatusPagesTest, PagesTurnOneAtATimeAndStopAtTheEnds) {
    const int32_t slot = openPages();
    // One spot per page, in page order; the loop indexes up to PAGES - 1, so the table has to grow
    // with the pages. The last two spots are equal, so the pointer alone would not show that turn,
    // and the page number and text are checked too.
    const std::pair<int32_t, int32_t> spots[] = {{100, 44}, {475, 44}, {80, 160}, {600, 140}, {120, 92},
                                                 {450, 92}, {320, 120}, {320, 50}, {320, 425}, {320, 425}};
    // On the first page LEFT changes nothing; it does not wrap round to the last page.
    runFrame({Key::LEFT});
    EXPECT_EQ(SP::s_statusPage, 0);
    EXPECT_EQ(pointer(), spots[0]);
    for (int32_t page = 1; page < SP::PAGES; ++page) {
        runFrame({Key::RIGHT});
        EXPECT_EQ(SP::s_statusPage, page);
        EXPECT_EQ(pointer(), spots[page]) << page;
        // The box is looked up again after each turn, so the check does not depend on the page
        // keeping the same box. The text ids are consecutive: page 4 shows TEXT_FIRST_PAGE + 4.
        const int32_t box = screen(slot, Screen::widget);
        EXPECT_EQ(static_cast<IntArray*>(G::s_textBoxes->data()[box])->data()[G::TextBox::TEXT_ID],
                  SP::TEXT_FIRST_PAGE + page);
    }
    runFrame({Key::RIGHT});
    EXPECT_EQ(SP::s_statusPage, SP::PAGES - 1);
    EXPECT_EQ(pointer(), spots[SP::PAGES - 1]);
}

TEST_F(StatusPagesTest, BothArrowZonesStayOnEveryPage) {
    openPages();
    EXPECT_EQ(zoneIdsB(), (std::vector<int32_t>{3, 4}));
    tapFrame(590, 240);  // the next arrow
    EXPECT_EQ(SP::s_statusPage, 1);
    runFrame();
    tapFrame(30, 240);  // the previous arrow
    EXPECT_EQ(SP::s_statusPage, 0);
    runFrame();
    tapFrame(30, 240);  // on the first page: its zone is still there
    EXPECT_EQ(SP::s_statusPage, 0);
    runFrame();
    EXPECT_EQ(zoneIdsB(), (std::vector<int32_t>{3, 4}));
}

TEST_F(StatusPagesTest, TheRightSoftKeyClosesOnlyInAnUpdateWithoutPageInput) {
    const int32_t slot = openPages();
    // Both keys arrive in one frame: the page turns and the soft key is dropped, not kept for
    // later, as the next frame still finds the pages open. Pressed alone, it closes them.
    runFrame({Key::RIGHT, Key::SOFT_RIGHT});
    EXPECT_EQ(SP::s_statusPage, 1);
    runFrame();
    EXPECT_EQ(topType(), Type::STATUS_PAGES);
    runFrame({Key::SOFT_RIGHT});
    runFrames(2);
    EXPECT_EQ(topType(), Type::GAME);
    EXPECT_EQ(screen(slot, Screen::type), 0);
    EXPECT_EQ(SP::s_statusPagesCursor, nullptr);
}

// Mend: without a free text box the pages close at once.
TEST_F(StatusPagesTest, WithoutAFreeTextBoxThePagesClose) {
    openGame();
    // The boxes are taken after the game screen is open and before the push, so it is the pages
    // that find none left.
    takeEveryTextBox();
    pushScreen(Type::STATUS_PAGES);
    runFrames(2);
    EXPECT_EQ(topType(), Type::GAME);
}

// The menus' status item (text 2067) pushes the pages; closing them comes
// back to the menu.
TEST_F(StatusPagesTest, TheMenusStatusItemOpensThePagesAndClosingThemComesBack) {
    struct Case {
        const char* name;
        int32_t type;
        G::ScreenHandler handler;
        int32_t list;
    };
    const Case cases[] = {{"pause menu", Type::PAUSE_MENU, &G::handlePauseMenuScreen, 4},
                          {"main menu", Type::MAIN_MENU, &G::handleMainMenuScreen, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        // The item lists come from the game data and have to be loaded after SetUp, which starts
        // each case afresh, and before the menu opens.
        G::openPack(getStringConstant(G::PACK_GAMEDATA));
        G::s_menuItems = static_cast<ObjectArray*>(G::readPackArray(0));
        G::closePack();
        for (int32_t n = 0; n < G::MENU_SLOTS; ++n) G::freeMenuWidget(n);
        G::setScreenHandler(c.type, c.handler);
        int32_t menu = -1;
        // The pause menu lies over a game, while the main menu is opened as a screen of its own by
        // a message to its slot.
        if (c.type == Type::PAUSE_MENU) {
            openGame();
            menu = pushScreen(c.type);
        } else {
            menu = G::allocScreen(c.type);
            G::postMessage(Code::OPEN, menu, 0);
            runFrames(2);
        }
        runFrame();
        ASSERT_EQ(topType(), c.type);
        auto* items = static_cast<ShortArray*>(G::s_menuItems->data()[c.list]);
        // The list holds text ids, and the index of 2067 is the item's position. The search has no
        // end check, so the list must contain the item.
        int32_t position = 0;
        while (items->data()[position] != 2067) ++position;
        // Selects the item directly, so the test does not depend on how many key presses lead to
        // it.
        G::menuRecord(screen(menu, Screen::widget))[G::MenuWidget::selected] = position;
        runFrame({Key::FIRE});
        runFrames(2);
        EXPECT_EQ(topType(), Type::STATUS_PAGES);
        runFrame({Key::SOFT_RIGHT});
        runFrames(2);
        EXPECT_EQ(topType(), c.type);
        G::setScreenHandler(c.type, nullptr);
    }
}

}  // namespace
