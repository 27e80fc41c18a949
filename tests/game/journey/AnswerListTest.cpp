// The answer list as a choice conversation draws it: row zones, label
// placement, the arrows and their zones, and the icon groups of the
// highlighted answer. The list sits at x 20 to 508 with its rows centred on
// y 410 (44 px apart), the arrows at x 508.
#include <gtest/gtest.h>

#include "tests/game/journey/ConversationFixture.h"

namespace {

class AnswerListTest : public ConversationFixture {
protected:
    static std::vector<int32_t> zoneRow(ObjectArray* list, int32_t n) {
        const int32_t* z = static_cast<IntArray*>(list->data()[n])->data();
        return {z[TouchZone::id], z[TouchZone::x], z[TouchZone::y], z[TouchZone::width], z[TouchZone::height],
                z[TouchZone::kind]};
    }
    // The leftmost drawn pixel on the row's line (the label), -1 for none.
    int32_t labelLeft(int32_t ry) const {
        for (int32_t x = 0; x < 500; ++x)
            for (int32_t y = ry - 6; y <= ry + 6; ++y)
                if (pixel(x, y) != 0) return x;
        return -1;
    }
    // Paints the next frame on a cleared picture.
    void paintedFrame() {
        PixelsFixture::fill(image, 0);
        cGame::screenWord(1, Screen::repaint) = cGame::REPAINT_ALL;
        runFrame();
    }
    static TNLibPlayer* icon(int32_t i) { return static_cast<TNLibPlayer*>(C::s_richTextIcons->data()[i]); }
};

TEST_F(AnswerListTest, RowsLabelsArrowsAndTheirZones) {
    struct Case {
        const char* name;
        int32_t list;
        int32_t iconAnswer;             // the one answer with an icon, -1 none
        std::vector<int32_t> rowYs;
        bool labelsLeft;                // at x 30 rather than centred
    };
    const Case cases[] = {
        {"two answers without icons", kTwoAnswers, -1, {388, 432}, false},
        {"one answer", kOneAnswer, -1, {410}, false},
        {"only the third answer has icons", kAnswers, 2, {366, 410, 454}, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        cGame::createMessageRing();
        cGame::initScreens();
        cGame::resetPointer();
        for (int32_t s = 0; s < cGame::MENU_SLOTS; ++s) cGame::freeMenuWidget(s);
        C::clearConversation();
        if (c.iconAnswer >= 0) choice(c.iconAnswer)[0] = 1;
        setConversation({c.list, C::Mode::CHOICE, -1});
        const int32_t slot = pushConversation();
        ASSERT_EQ(slot, 1);
        paintedFrame();

        ASSERT_EQ(cGame::s_zoneCountA, int32_t(c.rowYs.size()));
        for (size_t r = 0; r < c.rowYs.size(); ++r) {
            EXPECT_EQ(zoneRow(cGame::s_touchZonesA, int32_t(r)),
                      (std::vector<int32_t>{-1, 0, c.rowYs[r] - 20, 450, 40, 1}));
            const int32_t left = labelLeft(c.rowYs[r]);
            if (c.labelsLeft)
                EXPECT_TRUE(left >= 30 && left < 40) << "row " << r << " starts at " << left;
            else
                EXPECT_GT(left, 150) << "row " << r;
        }
        EXPECT_EQ(pixel(264, c.rowYs[0] - 20), kRowLit);
        const bool arrows = c.rowYs.size() > 1;
        EXPECT_EQ(cGame::s_zoneCountB, arrows ? 2 : 0);
        EXPECT_EQ(pixel(508, 395), arrows ? kUp : 0);
        EXPECT_EQ(pixel(508, 425), arrows ? kDown : 0);
        if (arrows) {
            EXPECT_EQ(zoneRow(cGame::s_touchZonesB, 0), (std::vector<int32_t>{Key::UP, 485, 338, 46, 64, 2}));
            EXPECT_EQ(zoneRow(cGame::s_touchZonesB, 1), (std::vector<int32_t>{Key::DOWN, 485, 417, 46, 64, 2}));
        }
    }
}

TEST_F(AnswerListTest, ATapOnTheLowerArrowHighlightsTheNextAnswer) {
    setConversation({kTwoAnswers, C::Mode::CHOICE, -1});
    const int32_t slot = pushConversation();
    paintedFrame();
    releasePointer(508, 440);
    runFrame();
    EXPECT_EQ(cGame::menuRecord(cGame::screenWord(slot, Screen::widget2))[W::selected], 1);
}

TEST_F(AnswerListTest, IconGroupsOfTheHighlightedAnswer) {
    choice(0)[0] = 3;
    choice(0)[2] = 7;
    choice(1)[4] = 9;  // a state without a look: the item icon alone
    setConversation({kAnswers, C::Mode::CHOICE, -1});
    const int32_t slot = pushConversation();
    paintedFrame();

    EXPECT_EQ(C::s_richTextIconCount, 2);
    const int32_t anims[] = {98, 100, 108, 97, 102, 106};
    const int32_t xs[] = {320, 320, 320, 390, 390, 390};
    for (int32_t i = 0; i < 6; ++i) {
        EXPECT_EQ(icon(i)->anim, anims[i]) << "player " << i;
        EXPECT_EQ(icon(i)->x, xs[i]) << "player " << i;
        EXPECT_EQ(icon(i)->y, 366) << "player " << i;
    }

    runFrame({Key::DOWN});
    paintedFrame();
    EXPECT_EQ(C::s_richTextIconCount, 1);
    EXPECT_EQ(icon(0)->anim, -1);
    EXPECT_EQ(icon(1)->anim, 104);
    EXPECT_EQ(icon(2)->anim, -1);
    EXPECT_EQ(icon(1)->x, 355);

    // Without the highlight the groups go to line 0.
    C::paintRichText(cGame::screenWord(slot, Screen::widget2), 0, 0, false);
    EXPECT_EQ(icon(1)->y, 0);
}

}  // namespace
