// The demo data of the HUD's screens as the game reads it: the item table,
// the place lists and surcharges hold together with the item icons and
// the interface's effect icons, and every text the screens name exists.
#include <set>

#include "game/screens/StatusLevels.h"
#include "game/screens/StatusPages.h"
#include "game/screens/StatusSummary.h"
#include "tests/game/screens/ScreensFixture.h"

namespace {

// Reads demo tables straight from the game-data pack and tests their cells against the loaded
// sprites and the string table; no screen is opened. The table tests fetch an entry, stop at a
// null pointer or a row of the wrong class, and only then read its words. Faults in single values
// are only noted, and the traced item or place number tells which row holds each one, so one run
// can report many. The last test needs no table and looks up the text ids that the screens'
// constants give.
class DemoCatalogueTest : public ScreensFixture {
protected:
    // A game-data entry as the loading step reads it.
    static Array* entry(int32_t n) {
        // The pack is open for this one read only, so a caller has nothing to close and may ask
        // for entries in any order.
        G::openPack(getStringConstant(G::PACK_GAMEDATA));
        Array* a = G::readPackArray(n);
        G::closePack();
        return a;
    }
    // A missing string and an empty one both count as no text.
    static bool hasText(int32_t id) {
        String* s = G::getString(id);
        return s != nullptr && s->length() > 0;
    }
};

TEST_F(DemoCatalogueTest, TheItemTableHoldsTogether) {
    auto* table = static_cast<ObjectArray*>(entry(29));
    ASSERT_NE(table, nullptr);
    ASSERT_EQ(table->m_classId, ClassId::ObjectArray);
    ASSERT_EQ(table->m_length, IC::ITEM_COUNT);
    ASprite* icons = G::spriteAt(115);
    ASprite* ui = G::spriteAt(G::SPRITE_UI);
    ASSERT_NE(icons, nullptr);
    ASSERT_NE(ui, nullptr);
    std::set<int32_t> iconFrames;
    for (int32_t item = 0; item < IC::ITEM_COUNT; ++item) {
        SCOPED_TRACE(item);
        auto* r = static_cast<IntArray*>(table->data()[item]);
        ASSERT_NE(r, nullptr);
        ASSERT_EQ(r->m_classId, ClassId::IntArray);
        // The words are read below through a raw pointer without a bounds check, so a record of
        // another length has to end the test here.
        ASSERT_EQ(r->m_length, IC::RECORD_WORDS);
        const int32_t* w = r->data();
        EXPECT_TRUE(hasText(w[IC::NAME]));
        EXPECT_TRUE(hasText(w[IC::DESCRIPTION]));
        // The journal walks the owned bits by these id ranges.
        EXPECT_EQ(w[IC::GROUP], item <= 12 ? 0 : item <= 16 ? 1 : 2);
        EXPECT_NE(w[IC::ICON], 14) << "frame 14 is the mark of an item not to be had";
        EXPECT_GT(icons->getFrameWidth(w[IC::ICON]), 0);
        EXPECT_TRUE(iconFrames.insert(w[IC::ICON]).second) << "an icon of its own";
        // Set at the first unused effect slot. Icons 100, -1, 101 would fail at the third slot,
        // because used slots may not follow an unused one.
        bool ended = false;
        for (int32_t k = 0; k < IC::EFFECTS; ++k) {
            // Icon and badge alternate: effect 1 has its icon at FIRST_EFFECT + 2 and its badge at
            // FIRST_EFFECT + 3.
            const int32_t icon = w[IC::FIRST_EFFECT + 2 * k], badge = w[IC::FIRST_EFFECT + 2 * k + 1];
            if (icon == -1) {
                EXPECT_EQ(badge, -1);
                ended = true;
                continue;
            }
            EXPECT_FALSE(ended) << "effect icons come first";
            EXPECT_TRUE(icon >= 100 && icon <= 105) << icon;
            EXPECT_TRUE(badge >= 106 && badge <= 113) << badge;
            EXPECT_GT(ui->getAFrames(icon), 0);
            EXPECT_GT(ui->getAFrames(badge), 0);
        }
        EXPECT_GT(w[IC::PRICE], 0);
    }
    // The refills have their gauge beside an icon with effect icons.
    for (int32_t refill : {IC::STOCK_REFILL, IC::RESERVE_REFILL})
        EXPECT_NE(static_cast<IntArray*>(table->data()[refill])->data()[IC::FIRST_EFFECT], -1);
}

TEST_F(DemoCatalogueTest, EveryPlaceSellsSomethingAndHasASurcharge) {
    auto* lists = static_cast<ObjectArray*>(entry(30));
    auto* surcharges = static_cast<IntArray*>(entry(39));
    ASSERT_NE(lists, nullptr);
    ASSERT_NE(surcharges, nullptr);
    ASSERT_EQ(surcharges->m_classId, ClassId::IntArray);
    // Both tables are indexed by place. A mismatch does not end the test, which is why the loop
    // checks the surcharge index again before reading.
    EXPECT_EQ(surcharges->m_length, lists->m_length);
    for (int32_t place = 0; place < lists->m_length; ++place) {
        SCOPED_TRACE(place);
        auto* list = static_cast<IntArray*>(lists->data()[place]);
        ASSERT_NE(list, nullptr);
        ASSERT_EQ(list->m_classId, ClassId::IntArray);
        EXPECT_GT(list->m_length, 0);
        // Made anew for each place: an item may be sold in several places but listed only once in
        // each.
        std::set<int32_t> ids;
        for (int32_t i = 0; i < list->m_length; ++i) {
            const int32_t id = list->data()[i];
            EXPECT_TRUE(id >= 0 && id < IC::ITEM_COUNT) << id;
            EXPECT_TRUE(ids.insert(id).second) << "item " << id << " listed twice";
        }
        if (place < surcharges->m_length) {
            EXPECT_GE(surcharges->data()[place], 0);
        }
    }
}

TEST_F(DemoCatalogueTest, EveryTextTheScreensNameExists) {
    std::vector<int32_t> ids = {IC::TEXT_NOT_ENOUGH_MONEY, IC::TEXT_NOT_AVAILABLE, IC::TEXT_MONEY, IC::TEXT_PRICE,
                                IC::TEXT_BUY, IC::TEXT_HELP, StatusSummary::TEXT_TITLE, StatusSummary::TEXT_HINT};
    // Both ends of the range are included, so every id between the two constants must have a text.
    for (int32_t id = StatusLevels::TEXT_JOURNAL_TITLE; id <= StatusLevels::TEXT_CHANCE_BELOW; ++id) ids.push_back(id);
    for (int32_t id = StatusLevels::TEXT_GOOD; id <= StatusLevels::TEXT_AFFLICTED; ++id) ids.push_back(id);
    for (int32_t c = 0; c < StatusSummary::START_CHOICES; ++c) ids.push_back(StatusSummary::TEXT_FIRST_START_CHOICE + c);
    for (int32_t page = 0; page < StatusPages::PAGES; ++page) ids.push_back(StatusPages::TEXT_FIRST_PAGE + page);
    for (int32_t id : ids) EXPECT_TRUE(hasText(id)) << id;
}

}  // namespace
