// The paged text viewer: paging with keys and the arrows' zones within the
// book's bounds, the zones on every page, closing back to the screen below,
// and input only while it is on top.
#include <gtest/gtest.h>

#include <vector>

#include "game/shell/UILayout.h"
#include "tests/game/shell/ReplayScreensFixture.h"

namespace {

class PagedTextTest : public ReplayScreensFixture {
protected:
    // openStack(1) fills slot 0, so the book's allocScreen gets slot 1.
    static constexpr int32_t kBelow = 0;  // the recorded screen that pushed the book
    static constexpr int32_t kBook = 1;

    void SetUp() override {
        ReplayScreensFixture::SetUp();
        openBook();
    }
    static void openBook() {
        openStack(1, Type::MAIN_MENU);
        cGame::postMessage(MessageCode::PUSH, cGame::allocScreen(Type::PAGED_TEXT), -1);
        // A posted push takes two frames: one for the screen below, then one that creates the
        // book. A failed assertion here only leaves this helper, and the caller runs on.
        frame();
        frame();
        ASSERT_EQ(cGame::s_topScreen, kBook);
    }
    static int32_t shownText() {
        const int32_t box = word(kBook, Screen::widget);
        return static_cast<IntArray*>(cGame::s_textBoxes->data()[box])->data()[cGame::TextBox::TEXT_ID];
    }

    enum Input { RIGHT, LEFT, TAP_NEXT, TAP_PREVIOUS, NONE };
    static void give(Input input) {
        const int32_t middle = cGame::s_screenHeight / 2;
        switch (input) {
            case RIGHT: frameWithKey(Key::RIGHT); break;
            case LEFT: frameWithKey(Key::LEFT); break;
            // The taps aim at the middle of a zone 88 pixels square. The left one starts at x 20,
            // so its middle is 20 + 44 = 64, and s_pageArrowX is the middle of the right one.
            case TAP_NEXT: frameWithRelease(UIGAME::s_pageArrowX, middle); break;
            case TAP_PREVIOUS: frameWithRelease(64, middle); break;
            case NONE: frame(); break;
        }
    }
};

TEST_F(PagedTextTest, PagesTurnOneAtATimeWithinTheBook) {
    struct Case {
        const char* label;
        std::vector<Input> inputs;
        int32_t page;
    };
    // Pages run from 0 to 19. Twenty-one presses of Right therefore end on 19, and a tap on an
    // arrow with no page to turn to changes nothing and keeps the book open.
    const Case cases[] = {
        {"opens on the first page", {NONE}, 0},
        {"right twice", {RIGHT, RIGHT}, 2},
        {"left goes back", {RIGHT, RIGHT, LEFT}, 1},
        {"a tap on the right arrow", {TAP_NEXT}, 1},
        {"a tap on the left arrow", {RIGHT, RIGHT, TAP_PREVIOUS}, 1},
        {"no page before the first: left", {LEFT}, 0},
        {"no page before the first: the left zone stays", {TAP_PREVIOUS}, 0},
        {"no page after the last", std::vector<Input>(21, RIGHT), 19},
        {"the right zone stays on the last page", [] {
             std::vector<Input> v(19, RIGHT);
             v.push_back(TAP_NEXT);
             return v;
         }(), 19},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.label);
        resetStage();
        openBook();
        for (Input input : c.inputs) give(input);
        EXPECT_EQ(cGame::s_pagedTextPage, c.page);
        // The text follows the page: page 2 shows text PAGED_TEXT_FIRST + 2.
        EXPECT_EQ(shownText(), cGame::PAGED_TEXT_FIRST + c.page);
        EXPECT_EQ(cGame::s_topScreen, kBook);
    }
}

TEST_F(PagedTextTest, ATapTurnsOnePageAndIsConsumed) {
    cGame::s_pointerReleased = true;
    cGame::s_releaseX = UIGAME::s_pageArrowX;
    cGame::s_releaseY = cGame::s_screenHeight / 2;
    // The release has to be matched to a zone before the frame runs, because the book reacts to
    // the id of the zone that was hit.
    cGame::updateTouchZones();
    frame();
    EXPECT_EQ(cGame::s_pagedTextPage, 1);
    EXPECT_FALSE(cGame::s_pointerReleased);
    EXPECT_EQ(cGame::s_releaseX, 0);
    // The zone's id lasts for the frame only.
    cGame::updateTouchZones();
    // With the release used up, no zone is hit this time. An id left over from the frame before
    // would turn on to page 2.
    frame();
    EXPECT_EQ(cGame::s_pagedTextPage, 1);
}

TEST_F(PagedTextTest, BothArrowZonesAreOnEveryPage) {
    const int32_t middle = cGame::s_screenHeight / 2;
    for (int32_t page : {0, 7, 19}) {
        SCOPED_TRACE(page);
        while (cGame::s_pagedTextPage < page) frameWithKey(Key::RIGHT);
        // Clearing the zones first makes the count below that of a single frame.
        cGame::resetTouchZones();
        frame();
        ASSERT_EQ(cGame::s_zoneCountB, 2);
        // The words are the zone's id, x, y, width and height. Both zones are expected on pages 0
        // and 19 too, where one of them has no page to turn to.
        const int32_t expected[2][5] = {{3, 20, middle - 44, 88, 88},
                                        {4, UIGAME::s_pageArrowX - 44, middle - 44, 88, 88}};
        for (int32_t z = 0; z < 2; ++z) {
            const int32_t* zone = static_cast<IntArray*>(cGame::s_touchZonesB->data()[z])->data();
            EXPECT_EQ(zone[cGame::TouchZone::kind], 2);
            for (int32_t w = 0; w < 5; ++w) EXPECT_EQ(zone[w], expected[z][w]) << "zone " << z << " word " << w;
        }
    }
}

TEST_F(PagedTextTest, TheBackKeyOrItsCornerClosesTheBook) {
    enum Close { KEY, CORNER };
    for (Close close : {KEY, CORNER}) {
        SCOPED_TRACE(close == KEY ? "right soft key" : "bottom-right corner");
        resetStage();
        openBook();
        // The box number is read before closing, since the slot no longer belongs to the book
        // afterwards.
        const int32_t box = word(kBook, Screen::widget);
        if (close == KEY)
            frameWithKey(Key::SOFT_RIGHT);
        else
            frameWithRelease(cGame::s_screenWidth - 20, cGame::s_screenHeight - 20);
        // The close shows its effect in the frame after the input.
        frame();
        EXPECT_EQ(cGame::s_topScreen, kBelow);
        EXPECT_EQ(word(kBook, Screen::type), 0);
        EXPECT_EQ(cGame::s_textBoxes->data()[box], nullptr) << "the page's text box is freed";
    }
}

TEST_F(PagedTextTest, APageKeyInTheSameFrameWinsOverClosing) {
    // Both keys are released in one frame: this line sets the first and frameWithKey adds the
    // second. The extra frame gives a close, had one been asked for, time to happen.
    cGame::s_keys->data()[Key::SOFT_RIGHT] = -1;
    frameWithKey(Key::RIGHT);
    frame();
    EXPECT_EQ(cGame::s_topScreen, kBook);
    EXPECT_EQ(cGame::s_pagedTextPage, 1);
}

TEST_F(PagedTextTest, KeysDoNothingWhileAnotherScreenIsOnTop) {
    registerRecorder(Type::MESSAGE_BOX);
    cGame::postMessage(MessageCode::PUSH, cGame::allocScreen(Type::MESSAGE_BOX), 0);
    frame();
    frame();
    ASSERT_NE(cGame::s_topScreen, kBook);
    // If the book took keys from under the message box, Right would turn to page 1 and the soft
    // key would close it.
    frameWithKey(Key::RIGHT);
    frameWithKey(Key::SOFT_RIGHT);
    EXPECT_EQ(cGame::s_pagedTextPage, 0);
    EXPECT_EQ(word(kBook, Screen::type), Type::PAGED_TEXT);
}

}  // namespace
