// The item catalogue over the stand-in game screen: opening on its place,
// browsing, prices with the surcharge, purchases and their refusals, the
// owned bits by group, a purchase played out on the HUD, the status panel
// keys, the first visit's help, closing, and the places it cannot show.
#include <algorithm>
#include <vector>

#include "tests/game/screens/ScreensFixture.h"

namespace {

// Plays the catalogue frame by frame with keys and taps, and reads the outcome from its static
// state, the game-state words, the panels and the HUD players. A purchase runs from BROWSING to
// BOUGHT while the status panel slides in, then to SHOWING, where the item's effect is applied,
// and back to BROWSING. Keys do nothing until that is over, so tests that buy more than once play
// each purchase out first. Tests with a table of cases that need a clean game rebuild the fixture
// for each case.
class ItemCatalogueTest : public ScreensFixture {
protected:
    static int32_t cursorOf(int32_t item) {
        return int32_t(std::find(kPlace0.begin(), kPlace0.end(), item) - kPlace0.begin());
    }
};

TEST_F(ItemCatalogueTest, OpensOnThePlacesFirstItemAndSlidesThePanels) {
    // The flag starts raised, so finding it down later shows that opening the catalogue lowered
    // it.
    G::s_scriptFlags = 1 << ScriptFlag::SCREEN_CLOSED;
    openCatalogue();
    EXPECT_EQ(topType(), Type::ITEM_CATALOGUE);
    EXPECT_EQ(sub(), IC::BROWSING);
    EXPECT_EQ(IC::s_catalogueGroup, 0);
    EXPECT_EQ(IC::s_catalogueCount, int32_t(kPlace0.size()));
    EXPECT_EQ(IC::s_catalogueItem, 3);
    EXPECT_FALSE(flag(ScriptFlag::SCREEN_CLOSED));
    // The screen's widget word is the index of its text box. It must not be negative, as it
    // indexes the box table next.
    const int32_t box = screen(kScreenSlot, Screen::widget);
    ASSERT_GE(box, 0);
    EXPECT_EQ(static_cast<IntArray*>(G::s_textBoxes->data()[box])->data()[G::TextBox::TEXT_ID], 203);
    // Panel 0, the status panel, waits 170 to the left of its place while the player browses;
    // panel 5, the parchment, has arrived at 0.
    for (auto [p, offset] : {std::pair{0, -170}, {1, 170}, {5, 0}, {6, 170}}) {
        SCOPED_TRACE(p);
        EXPECT_EQ(panel(p)[Panels::OFFSET], offset);
    }
    EXPECT_EQ(G::s_softKeyLeft, G::SOFT_KEY_NONE);
    EXPECT_EQ(G::s_softKeyRight, G::SOFT_KEY_ICON);
    EXPECT_EQ(hud(IC::LEFT_ARROW_PLAYER)->anim, 2);
    EXPECT_EQ(hud(IC::RIGHT_ARROW_PLAYER)->anim, 3);
    ASSERT_NE(IC::s_arrowLeft, nullptr);
    EXPECT_EQ(IC::s_arrowLeft->anim, 23);
    EXPECT_EQ(IC::s_arrowRight->anim, 24);
}

TEST_F(ItemCatalogueTest, OnlyTheRefillsAndTheTonicTakeThePlacesSurcharge) {
    openCatalogue();
    for (int32_t item : kPlace0) {
        SCOPED_TRACE(item);
        // Items 3 and 11 are the refills and 13 is the tonic. Everything else in the place's list
        // must cost just its table price.
        const bool charged = item == 3 || item == 11 || item == 13;
        EXPECT_EQ(IC::price(item), price(item) + (charged ? kSurcharge : 0));
    }
}

TEST_F(ItemCatalogueTest, TheGroupNamesTheWordAndBitOfAnOwnedItem) {
    struct Case {
        int32_t item, word, bit;
    };
    // The bit is the item's distance from the first item of its group; the groups start at 0, 13
    // and 17. Item 16 gives 16 - 13 = 3 and item 33 gives 33 - 17 = 16. The cases take the edges
    // of the groups, where a wrong start would show.
    const Case cases[] = {{12, GS::ITEMS_A, 12}, {13, GS::ITEMS_B, 0}, {16, GS::ITEMS_B, 3},
                          {17, GS::ITEMS_C, 0},  {33, GS::ITEMS_C, 16}};
    openCatalogue();
    // Enough for all five purchases, so a refusal for lack of money cannot blur the result.
    word(GS::MONEY) = 1000;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.item);
        int32_t w = 0, bit = 0;
        ASSERT_TRUE(IC::ownedBit(c.item, w, bit));
        EXPECT_EQ(w, c.word);
        EXPECT_EQ(bit, c.bit);
        // Kept so that the check covers the whole word: the purchase must add its own bit and
        // leave bits from earlier cases alone.
        const int32_t before = word(c.word);
        moveTo(c.item);
        runFrame({Key::FIRE});
        EXPECT_EQ(word(c.word), before | 1 << c.bit);
        EXPECT_TRUE(IC::isOwned(c.item));
        // The next case's cursor keys would be ignored while this purchase is still playing out.
        playOutPurchase();
    }
    int32_t w = 0, bit = 0;
    EXPECT_FALSE(IC::ownedBit(3, w, bit)) << "a refill has no owned bit";
    EXPECT_FALSE(IC::ownedBit(11, w, bit));
    // Mend: a group that puts the bit outside its word gives no owned bit.
    static_cast<IntArray*>(G::s_itemTable->data()[5])->data()[IC::GROUP] = 2;
    // Group 2 starts at item 17, so item 5 would land on bit 5 - 17 = -12.
    EXPECT_FALSE(IC::ownedBit(5, w, bit));
    EXPECT_FALSE(IC::isOwned(5));
}

TEST_F(ItemCatalogueTest, MoneyEqualToThePriceBuysAndAPurchasePlaysOutOnTheHud) {
    std::vector<int32_t> applied;
    // The hook's lambda captures nothing, so it reaches the local list through this static
    // pointer, which is set again on every run.
    static std::vector<int32_t>* s_applied;
    s_applied = &applied;
    openCatalogue();
    G::s_applyItemEffectHook = [](int32_t item) { s_applied->push_back(item); };
    moveTo(12);
    // The exact price is the edge case: the purchase must go through and leave 0.
    word(GS::MONEY) = price(12);
    // A total that is not zero shows that the price is added to the money spent and does not
    // replace it.
    word(GS::MONEY_SPENT) = 7;
    word(GS::DAYS_ELAPSED) = 4;  // shows as a change once the panel is in
    runFrame({Key::FIRE});
    EXPECT_EQ(word(GS::MONEY), 0);
    EXPECT_EQ(word(GS::MONEY_SPENT), 7 + price(12));
    EXPECT_EQ(sub(), IC::BOUGHT);
    EXPECT_EQ(messageBoxText(), -1);
    // The target changes in the frame of the purchase, while the offset follows over the next
    // frames.
    EXPECT_EQ(panel(0)[Panels::TARGET], 0);
    EXPECT_TRUE(applied.empty()) << "the effect waits for the status panel";

    // The limit of 20 frames turns a panel that never arrives into a failed check instead of an
    // endless loop.
    for (int i = 0; i < 20 && sub() == IC::BOUGHT; ++i) runFrame();
    EXPECT_EQ(panel(0)[Panels::OFFSET], 0);
    EXPECT_EQ(sub(), IC::SHOWING);
    EXPECT_EQ(applied, std::vector<int32_t>{12});
    // Row 0 of the snapshot follows the elapsed days. Its word 1 has taken up the 4 set before the
    // purchase, so the change was held back until the panel was in view.
    const int32_t* days = static_cast<IntArray*>(G::s_statusSnapshot->data()[0])->data();
    EXPECT_EQ(days[1], 4);
    EXPECT_GT(days[2], 0);
    EXPECT_EQ(days[3], kChangeMs);

    playOutPurchase();
    EXPECT_EQ(sub(), IC::BROWSING);
    EXPECT_EQ(panel(0)[Panels::OFFSET], -170);
    EXPECT_EQ(applied, std::vector<int32_t>{12}) << "one effect per purchase";
}

TEST_F(ItemCatalogueTest, ARefusedPurchaseShowsOneMessageAndChargesNothing) {
    struct Case {
        const char* name;
        int32_t item;
        int32_t money;
        // Runs once the catalogue is open and before the cursor moves, so a case can still swap
        // the place's list, as the one with item 40 does.
        void (*before)();
        int32_t text;
    };
    // Availability is judged before money: with the item owned and only 5 in hand, the message is
    // the one for not available. The cases with 100 in hand leave the price out of the question.
    const Case cases[] = {
        {"too dear", 0, 5, [] {}, IC::TEXT_NOT_ENOUGH_MONEY},
        {"owned, and too dear as well: the first reason", 0, 5, [] { word(GS::ITEMS_A) = 1; }, IC::TEXT_NOT_AVAILABLE},
        {"owned", 16, 100, [] { word(GS::ITEMS_B) = 1 << 3; }, IC::TEXT_NOT_AVAILABLE},
        {"the stock at its cap", 3, 100, [] { word(GS::STOCK_SHOWN) = stockCap(); }, IC::TEXT_NOT_AVAILABLE},
        {"the reserve at its cap", 11, 100, [] { word(GS::TRAVEL_RESERVE) = 150 * U; }, IC::TEXT_NOT_AVAILABLE},
        // Mend: a place list naming an item the table does not have sells nothing.
        {"an item without a record", 40, 100, [] { G::s_catalogueGroups->data()[0] = ints({3, 40}); },
         IC::TEXT_NOT_AVAILABLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Each case starts from a fresh fixture, otherwise owned bits, caps or a changed list
        // would carry over. The framework's own teardown then matches the last SetUp.
        TearDown();
        SetUp();
        openCatalogue();
        c.before();
        moveTo(c.item);
        word(GS::MONEY) = c.money;
        // Taken after the case's preparation, since some cases own the item already. A refusal
        // must leave all three words as they were at the key press.
        const int32_t owned[] = {word(GS::ITEMS_A), word(GS::ITEMS_B), word(GS::ITEMS_C)};
        runFrame({Key::FIRE});
        EXPECT_EQ(messageBoxText(), c.text);
        EXPECT_EQ(word(GS::MONEY), c.money);
        EXPECT_EQ(word(GS::MONEY_SPENT), 0);
        EXPECT_EQ(word(GS::ITEMS_A), owned[0]);
        EXPECT_EQ(word(GS::ITEMS_B), owned[1]);
        EXPECT_EQ(word(GS::ITEMS_C), owned[2]);
        // A refusal never enters BOUGHT, so no purchase has to be played out before the next key.
        EXPECT_EQ(sub(), IC::BROWSING);
        closeMessageBoxNow();
        EXPECT_EQ(topType(), Type::ITEM_CATALOGUE);
    }
}

TEST_F(ItemCatalogueTest, RefillsSellUntilTheCapAndOtherItemsOncePerVisit) {
    openCatalogue();
    word(GS::MONEY) = 1000;
    // A refill adds 50: the first purchase gives 110, the second would give 160 and stops at the
    // cap of 150, and the third is refused.
    word(GS::STOCK) = word(GS::STOCK_SHOWN) = 60 * U;  // cap 150
    int32_t bought = 0;
    // Four tries are more than can succeed, so a count of 2 comes from the refusal and not from
    // the loop's end. The break leaves the message box open for the check below.
    for (int i = 0; i < 4; ++i) {
        runFrame({Key::FIRE});
        if (messageBoxText() != -1) break;
        ++bought;
        playOutPurchase();
    }
    EXPECT_EQ(bought, 2) << "60 + 50 + 50 reaches 150";
    EXPECT_EQ(word(GS::STOCK_SHOWN), stockCap());
    EXPECT_EQ(messageBoxText(), IC::TEXT_NOT_AVAILABLE);
    closeMessageBoxNow();

    // Bought in this visit: refused again, even with the owned bit cleared.
    moveTo(0);
    runFrame({Key::FIRE});
    playOutPurchase();
    // With the bit cleared, only the catalogue's memory of this visit's purchases can still refuse
    // the item.
    word(GS::ITEMS_A) = 0;
    EXPECT_FALSE(IC::isItemAvailable(0));
    runFrame({Key::FIRE});
    EXPECT_EQ(messageBoxText(), IC::TEXT_NOT_AVAILABLE);
}

TEST_F(ItemCatalogueTest, KeysAreIgnoredWhileAPurchasePlaysOut) {
    openCatalogue();
    moveTo(0);
    runFrame({Key::FIRE});
    ASSERT_EQ(sub(), IC::BOUGHT);
    // Read after the first purchase has been paid, so any second charge would show at the end.
    const int32_t money = word(GS::MONEY);
    for (int32_t state : {IC::BOUGHT, IC::SHOWING}) {
        SCOPED_TRACE(state);
        // For BOUGHT this ends at once; for SHOWING it lets the panel finish sliding in.
        for (int i = 0; i < 40 && sub() != state; ++i) runFrame();
        ASSERT_EQ(sub(), state);
        // LEFT and RIGHT would move the cursor, FIRE would buy or bring up a refusal, and
        // SOFT_RIGHT would close the catalogue. The three checks after each key catch these.
        for (int32_t key : {Key::LEFT, Key::RIGHT, Key::FIRE, Key::UP, Key::DOWN, Key::SOFT_RIGHT}) {
            runFrame({key});
            EXPECT_EQ(topType(), Type::ITEM_CATALOGUE) << key;
            EXPECT_EQ(IC::s_catalogueItem, 0) << key;
            EXPECT_EQ(messageBoxText(), -1) << key;
        }
        tapFrame(600, 470);  // the right soft key's corner
        EXPECT_EQ(topType(), Type::ITEM_CATALOGUE);
    }
    EXPECT_EQ(word(GS::MONEY), money);
}

TEST_F(ItemCatalogueTest, TheCursorWrapsAndStandsStillWhileTheStatusPanelIsInView) {
    openCatalogue();
    runFrame({Key::LEFT});
    EXPECT_EQ(IC::s_catalogueCursor, int32_t(kPlace0.size()) - 1);
    EXPECT_EQ(IC::s_catalogueItem, 33);
    runFrame({Key::RIGHT});
    EXPECT_EQ(IC::s_catalogueCursor, 0);
    EXPECT_EQ(IC::s_catalogueItem, 3);

    runFrame({Key::DOWN});
    for (int32_t p : {0, 7, 8}) EXPECT_EQ(panel(p)[Panels::TARGET], 0) << p;
    // The cursor is tested with the panel fully in view, so the slide has to be over first.
    runFrames(8);
    ASSERT_EQ(panel(0)[Panels::OFFSET], 0);
    // One step right and two left do not cancel out: if the keys still worked, the cursor would
    // end on the last item and not on 0.
    runFrame({Key::RIGHT});
    runFrame({Key::LEFT});
    runFrame({Key::LEFT});
    EXPECT_EQ(IC::s_catalogueCursor, 0);

    runFrame({Key::UP});
    EXPECT_EQ(panel(0)[Panels::TARGET], -170);
    EXPECT_EQ(panel(7)[Panels::TARGET], -100);
    EXPECT_EQ(panel(8)[Panels::TARGET], 100);
}

TEST_F(ItemCatalogueTest, TheStatusButtonShowsAndHidesTheStatusPanel) {
    openCatalogue();
    runFrame();  // the zones are laid out by a paint
    tapFrame(590, 300);
    EXPECT_EQ(panel(0)[Panels::TARGET], 0);
    // One frame moves the panel only part of the way, so the next tap arrives in mid-slide and
    // must not turn it back.
    runFrame();
    tapFrame(590, 300);  // still moving: nothing
    EXPECT_EQ(panel(0)[Panels::TARGET], 0);
    runFrames(8);
    tapFrame(590, 300);
    EXPECT_EQ(panel(0)[Panels::TARGET], -170);
}

TEST_F(ItemCatalogueTest, TheHelpShowsOnceTheParchmentIsInOnTheJourneysFirstVisitOnly) {
    openGame();
    // Starting far from its place gives the parchment a slide to finish, so the help has something
    // to wait for.
    panel(5)[Panels::OFFSET] = 460;  // as the journal leaves it
    pushScreen(Type::ITEM_CATALOGUE);
    EXPECT_EQ(messageBoxText(), -1);
    for (int i = 0; i < 20 && messageBoxText() == -1; ++i) runFrame();
    EXPECT_EQ(messageBoxText(), IC::TEXT_HELP);
    EXPECT_EQ(panel(5)[Panels::OFFSET], 0);
    // This state is kept in the game and not in the screen, which is how the second visit knows
    // that the help was shown.
    EXPECT_EQ(objectiveState(IC::HELP_OBJECTIVE), 3);
    closeMessageBoxNow();
    runFrame({Key::SOFT_RIGHT});
    runFrame();
    ASSERT_EQ(topType(), Type::GAME);

    pushScreen(Type::ITEM_CATALOGUE);
    runFrames(10);
    EXPECT_EQ(messageBoxText(), -1);
    EXPECT_EQ(topType(), Type::ITEM_CATALOGUE);
}

TEST_F(ItemCatalogueTest, ClosingRaisesScreenClosedAndPutsThePanelsBack) {
    openCatalogue();
    // Item 12 has three effect icons of three players each, so all of players 21 to 29 are in use
    // when the catalogue closes.
    moveTo(12);
    ASSERT_NE(hud(21)->anim, -1);
    // The index has to be noted while the screen is open; getting the same one from the allocator
    // afterwards shows that the box was given back.
    const int32_t box = screen(kScreenSlot, Screen::widget);
    runFrame({Key::SOFT_RIGHT});
    runFrame();
    EXPECT_EQ(topType(), Type::GAME);
    EXPECT_TRUE(flag(ScriptFlag::SCREEN_CLOSED));
    for (int32_t p = 21; p <= 29; ++p) {
        EXPECT_EQ(hud(p)->anim, -1) << p;
        EXPECT_EQ(hud(p)->sprite, nullptr) << p;
        EXPECT_TRUE(hud(p)->ended) << p;
    }
    EXPECT_EQ(G::allocTextBox(), box) << "its text box is free again";
    for (int32_t p : {0, 1, 5}) EXPECT_EQ(panel(p)[Panels::TARGET], 0) << p;
}

// Mends: a place without items, and no free text box, close the catalogue
// at once (the script waiting for it goes on) instead of reading entry 0 of
// nothing or writing to text box -1.
TEST_F(ItemCatalogueTest, APlaceWithoutItemsOrNoFreeTextBoxClosesTheCatalogueAtOnce) {
    struct Case {
        const char* name;
        int32_t place;
        bool noFreeTextBox;
    };
    // Place 1 has an empty list, 9 and -1 lie outside the table, and place 0 is good but finds no
    // text box. All four must end the same way, with the script flag raised.
    for (const Case& c : {Case{"an empty list", 1, false}, Case{"no list", 9, false}, Case{"a negative place", -1, false},
                          Case{"no free text box", 0, true}}) {
        SCOPED_TRACE(c.name);
        TearDown();
        SetUp();
        openGame();
        // Done after the game screen is open, so that only the catalogue goes without a box.
        if (c.noFreeTextBox) takeEveryTextBox();
        word(GS::CATALOGUE_PLACE) = c.place;
        pushScreen(Type::ITEM_CATALOGUE);
        runFrames(2);
        EXPECT_EQ(topType(), Type::GAME);
        EXPECT_TRUE(flag(ScriptFlag::SCREEN_CLOSED));
        EXPECT_EQ(messageBoxText(), -1);
    }
}

TEST_F(ItemCatalogueTest, EffectIconsAreLaidOutAboutTheirCentre) {
    openCatalogue();
    const int32_t step = G::spriteAt(G::SPRITE_UI)->getFrameWidth(IC::ICON_STEP_FRAME);
    ASSERT_GT(step, 0);
    struct Case {
        int32_t item;
        std::vector<int32_t> backgrounds;  // by icon; the rest are idle
    };
    // The counts fall from three to none, so players left running by an earlier item would be
    // caught as not idle.
    for (const Case& c : {Case{12, {99, 98, 99}}, Case{3, {98, 98}}, Case{13, {99}}, Case{17, {}}}) {
        SCOPED_TRACE(c.item);
        IC::setCollectionPlayers(c.item);
        const int32_t n = int32_t(c.backgrounds.size());
        for (int32_t k = 0; k < 3; ++k) {
            // Each icon takes three players in a row: background at 21 + 3k, icon at 22 + 3k,
            // badge at 23 + 3k.
            TNLibPlayer* back = hud(21 + 3 * k);
            if (k >= n) {
                for (int32_t p = 21 + 3 * k; p < 24 + 3 * k; ++p) EXPECT_EQ(hud(p)->anim, -1) << p;
                continue;
            }
            // The row is centred by its full width. With a step of 20, three icons stand at -30,
            // -10 and +10 from the centre, and a single one at -10.
            const int32_t x = UIINGAME::s_collectionIconsX - step * n / 2 + step * k;
            EXPECT_EQ(back->anim, c.backgrounds[size_t(k)]);
            for (int32_t p = 21 + 3 * k; p < 24 + 3 * k; ++p) {
                EXPECT_EQ(hud(p)->x, x) << p;
                EXPECT_EQ(hud(p)->y, IC::EFFECT_Y) << p;
                EXPECT_EQ(hud(p)->sprite, G::spriteAt(G::SPRITE_UI)) << p;
            }
            const auto& e = std::find_if(kEffects.begin(), kEffects.end(), [&](const Effects& f) { return f.item == c.item; });
            EXPECT_EQ(hud(22 + 3 * k)->anim, e->icons[size_t(k)].first);
            EXPECT_EQ(hud(23 + 3 * k)->anim, e->icons[size_t(k)].second);
        }
    }
}

// Mend: the gauge's shares stay within 0 to 100 %, whatever the shown value.
TEST_F(ItemCatalogueTest, TheRefillGaugeShowsTheFillNowAndAfterBuying) {
    struct Case {
        int32_t item, levelWord, level, shown;
        int32_t now, after, width;
    };
    // The first row has 75 of 150, or 50 %, and with the refill's 50 it has 125 of 150, or 83 %
    // rounded down. At level 1 the cap is 200, so 190 gives 95 % and 240 is held at 100 %. With
    // -80 shown, even the refill leaves -30, hence 0 twice. Level 7 is treated as the top level
    // with its cap of 250: 125 gives 50 % and 175 gives 70 %. The width grows with the cap: 84,
    // 112 and 140.
    const Case cases[] = {
        {3, GS::STOCK_CAP_LEVEL, 0, 75 * U, 50, 83, 84},
        {3, GS::STOCK_CAP_LEVEL, 1, 190 * U, 95, 100, 112},
        {11, GS::RESERVE_CAP_LEVEL, 2, 0, 0, 20, 140},
        {11, GS::RESERVE_CAP_LEVEL, 0, 400 * U, 100, 100, 84},
        {3, GS::STOCK_CAP_LEVEL, 0, -80 * U, 0, 0, 84},
        {3, GS::STOCK_CAP_LEVEL, 7, 125 * U, 50, 70, 140},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.shown / U);
        word(c.levelWord) = c.level;
        // The gauge works from the value shown on the status panel, held in the snapshot's row 1
        // for the stock and row 2 for the reserve, and not from the game-state word.
        static_cast<IntArray*>(G::s_statusSnapshot->data()[c.item == 3 ? 1 : 2])->data()[0] = c.shown;
        const IC::Gauge g = IC::gauge(c.item);
        EXPECT_EQ(g.now, c.now);
        EXPECT_EQ(g.after, c.after);
        EXPECT_EQ(g.width, c.width);
    }
}

}  // namespace
