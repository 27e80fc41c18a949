// The promoted items and their links, from the resource's header and the
// application properties; the checks a link passes before it is opened.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/game/online/PromotionFixture.h"

namespace {

using promo_fixture::sample;
using promo_fixture::sampleProperties;
using Props = std::vector<databuild::JadProperty>;

// Builds a promotion resource and a set of application properties, lets the module initialise from
// them, and checks which items come out enabled and with what links. The link tests go through
// load, then flatten the module's static tables into one string with enabledLinks or listLinks, so
// that a table row can state a whole outcome as text. The other tests call single helpers of the
// module directly, some after setting the static field the helper reads. Those statics are shared,
// so each test prepares what it reads before it asks.
class PromotionItemsTest : public PromotionFixture {
protected:
    // The sample resource (n entries) with these properties, initialised.
    void load(const Props& properties, int entries = 2, bool alternate = false) {
        // The archive has to be in place first, since initialize derives the items and links from
        // it.
        install(databuild::writePromotion(sample(entries, alternate)), properties);
        initialize();
    }
    // "item=link" of every enabled item, in order; a list item has no link
    // of its own (its rows have).
    static std::string enabledLinks() {
        std::string out;
        for (int32_t i = 0; i < P::s_itemCount; ++i) {
            if (!P::isItemEnabled(i)) continue;
            // The separator depends on the text so far, not on i: with item 0 disabled the string
            // must still start without a blank.
            out += (out.empty() ? "" : " ") + std::to_string(i);
            // link answers "(null)" for a missing link, so the lists of the sample show as the
            // bare numbers 3 and 4.
            if (link(i) != "(null)") out += "=" + link(i);
        }
        return out;
    }
    static std::string listLinks(int32_t list) {
        auto* links = static_cast<ObjectArray*>(P::s_listLinks->data()[list]);
        std::string out;
        // A list without a link array gives an empty string, while a single row without a link
        // would show as "(null)".
        for (int32_t k = 0; links != nullptr && k < P::s_listLength->data()[list]; ++k) {
            out += (k ? " " : "") + text(static_cast<String*>(links->data()[k]));
        }
        return out;
    }
};

TEST_F(PromotionItemsTest, ValidValues) {
    struct Case {
        const char* value;  // null for a null String
        bool valid;
    };
    // The refused words are compared after trimming and in any case, and only as a whole: " 0 " is
    // refused but "00" passes.
    const Case cases[] = {
        {nullptr, false}, {"", false},     {"   ", false},  {"none", false}, {" NONE ", false},
        {"null", false},  {"NuLl", false}, {"0", false},    {" 0 ", false},  {"00", true},
        {"x", true},      {"http://h/", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.value != nullptr ? c.value : "(null)");
        EXPECT_EQ(P::isValidValue(c.value != nullptr ? str(c.value) : nullptr, 7), c.valid);
    }
    EXPECT_TRUE(P::isValidValue(nullptr, 6)) << "null is valid without the emptiness check";
}

TEST_F(PromotionItemsTest, LookingUpAValue) {
    struct Case {
        const char* name;
        const char* list;
        const char* key;
        const char* linkTemplate;
        const char* expected;
    };
    // The value and the template are trimmed before {id} is replaced. The key is sought as text,
    // so in "xa=1;a=2" the key a is first met inside "xa=" and gives 1. The key base answers its
    // raw value without the template. A value of None also comes back as it stands, unlike 0 and
    // null, which give an empty string; refusing it is left to isValidValue.
    const Case cases[] = {
        {"placeholder", "a=1;b=2", "b", " http://h/{id}/x ", "http://h/2/x"},
        {"first of two", "a=1;a=2", "a", "t{id}", "t1"},
        {"value to the end", "a=1;b= two ", "b", "t{id}", "ttwo"},
        {"no placeholder", "a=1", "a", " plain ", "plain"},
        {"missing key", "a=1", "c", "t{id}", ""},
        {"empty template", "a=1", "a", "  ", ""},
        {"empty value", "a=;b=2", "a", "t{id}", ""},
        {"zero exact", "a=0", "a", "t{id}", ""},
        {"null any case", "a=nUlL", "a", "t{id}", ""},
        {"none unchanged", "a=None", "a", "t{id}", "None"},
        {"base switch", "base=on", "base", "t{id}", "on"},
        {"key inside a longer key", "xa=1;a=2", "a", "t{id}", "t1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(text(P::lookupValue(str(c.list), str(c.key), str(c.linkTemplate))), c.expected);
    }
    // A null argument gives an empty String, not a null one, which text would show as "(null)".
    EXPECT_EQ(text(P::lookupValue(nullptr, str("a"), str("t"))), "");
    EXPECT_EQ(text(P::lookupValue(str("a=1"), nullptr, str("t"))), "");
    EXPECT_EQ(text(P::lookupValue(str("a=1"), str("a"), nullptr)), "");
}

// Which items are enabled with which links, for the sample's two entries:
// items 0, 1 the entries, 2 the keyed-link item, 3 and 4 the lists, 5 the
// base-link item (6 the alternate item).
struct LinkCase {
    // Also the test's name suffix, so it must be unique and made of letters and digits.
    const char* name;
    Props properties;
    bool alternate;
    // In the form enabledLinks gives; an empty string also means that the promotion is expected to
    // be unavailable.
    const char* links;
    const char* list0;
};

class PromotionLinkTest : public PromotionItemsTest, public ::testing::WithParamInterface<LinkCase> {};

TEST_P(PromotionLinkTest, ItemsAndLinks) {
    load(GetParam().properties, 2, GetParam().alternate);
    EXPECT_EQ(enabledLinks(), GetParam().links);
    // Rows of the alternate style do not compare list 0, so their list0 is only a filler.
    if (!GetParam().alternate) {
        EXPECT_EQ(listLinks(0), GetParam().list0);
    }
    EXPECT_EQ(Pomarq::s_isAvailable, std::string(GetParam().links) != "");
    EXPECT_EQ(P::countNewEntries(), P::s_enabledCount);
}

// Works on its own copy, so calls can be nested. A name that is not in the list changes nothing
// and is not added, so a misspelt one would quietly test the unchanged properties.
Props with(Props p, const char* name, const char* value) {
    for (auto& prop : p) {
        if (prop.name == name) prop.value = value;
    }
    return p;
}

const LinkCase kLinks[] = {
    {"Sample", sampleProperties(), false, "0=http://h/a 1=http://h/b 2=http://h/ 3 4 5=http://h/",
     "http://h/p http://h/q http://h/"},
    {"Tracking",
     with(sampleProperties(), "Tarnvale-Promo-Template", "http://h/{id}&t=1"), false,
     "0=http://h/a&t=1&n=01 1=http://h/b&t=1&n=02 2=http://h/&n=base 3 4 5=http://h/&n=home",
     "http://h/p&t=1 http://h/q&t=1 http://h/&n=base"},
    {"DisabledEntry", with(sampleProperties(), "Tarnvale-Promo-Entries", "e0=none;e1=b"), false,
     "1=http://h/b 2=http://h/ 3 4 5=http://h/", "http://h/p http://h/q http://h/"},
    {"NoBaseLink", with(sampleProperties(), "Tarnvale-Promo-Base", "NULL"), false, "0=http://h/a 1=http://h/b 3 4",
     "http://h/p http://h/q"},
    {"BaseSwitchOff", with(sampleProperties(), "Tarnvale-Promo-Links", "more=m;Last0=x"), false,
     "0=http://h/a 1=http://h/b 2=http://h/ 3 4", "http://h/p http://h/q http://h/"},
    {"NoLinksAtAll", {}, false, "", ""},
    {"TemplateWithoutPlaceholder", with(sampleProperties(), "Tarnvale-Promo-Template", "http://fixed/"), false,
     "0=http://fixed/ 1=http://fixed/ 2=http://h/ 3 4 5=http://h/",
     "http://fixed/ http://fixed/ http://h/"},
    {"Alternate", sampleProperties(), true, "0=http://h/a 1=http://h/b 6=http://h/", ""},
    {"MissingBasePropertyIsItsText", {{"Tarnvale-Promo-Links", "base=on"}}, false, "5=PROPERTY VALUE EMPTY", ""},
};
INSTANTIATE_TEST_SUITE_P(Rows, PromotionLinkTest, ::testing::ValuesIn(kLinks),
                         [](const ::testing::TestParamInfo<LinkCase>& info) { return std::string(info.param.name); });

// With tracking the tenth enabled entry's counter has two digits of its own;
// the ninth is padded with entry 60; the keyed item never counts.
TEST_F(PromotionItemsTest, TrackingCountersNumberTheEnabledEntries) {
    std::string entries;
    // Gives "e0=v0;e1=v1;...;e10=v10", so that the value in a link shows which entry it came from.
    for (int i = 0; i < 11; ++i) entries += (i ? ";e" : "e") + std::to_string(i) + "=v" + std::to_string(i);
    Props p = with(with(sampleProperties(), "Tarnvale-Promo-Template", "http://h/{id}?t=&t=1"), "Tarnvale-Promo-Entries",
                   entries.c_str());
    load(p, 11);
    EXPECT_EQ(link(0), "http://h/v0?t=&t=1&n=01");
    EXPECT_EQ(link(8), "http://h/v8?t=&t=1&n=09");
    EXPECT_EQ(link(9), "http://h/v9?t=&t=1&n=10");
    EXPECT_EQ(link(10), "http://h/v10?t=&t=1&n=11");
    EXPECT_EQ(link(P::s_keyedItem), "http://h/&n=base");
    EXPECT_EQ(P::s_itemKind->data()[P::s_keyedItem], 0);
    EXPECT_EQ(P::s_itemKind->data()[10], P::ITEM_KIND_ENTRY);
}

// A name of entry 70's text takes the base link; a list of one name has only
// its last name, whose link needs the base link.
TEST_F(PromotionItemsTest, HomeNamesAndShortLists) {
    databuild::PromotionData d = sample();
    d.names[0] = {"HOME", "N0b", "Last0"};
    d.names[1] = {"Last1"};
    // The sample has one icon fewer than names in each of these lists, so a list of one name has
    // none.
    d.listIcons[1].clear();
    install(databuild::writePromotion(d), with(sampleProperties(), "Tarnvale-Promo-List0", "N0b=q"));
    initialize();
    EXPECT_EQ(listLinks(0), "http://h/ http://h/q http://h/");
    EXPECT_EQ(listLinks(1), "http://h/");
    EXPECT_TRUE(P::isItemEnabled(P::s_listItem + 1));
}

TEST_F(PromotionItemsTest, TextIdsOfTheNames) {
    struct Case {
        int entries;
        size_t list0, list1;
        int32_t base, first0, last0, first1, last1;
    };
    // The base is the number of entries, at least 1, plus 3; list 0 starts 14 after it and list 1
    // follows directly. An empty list still takes one id. For 2 entries and lists of 3 and 2: base
    // 5, list 0 from 19 to 21, list 1 from 22 to 23.
    const Case cases[] = {
        {0, 3, 2, 4, 18, 20, 21, 22}, {1, 3, 2, 4, 18, 20, 21, 22}, {2, 3, 2, 5, 19, 21, 22, 23},
        {4, 0, 1, 7, 21, 21, 22, 22}, {4, 1, 5, 7, 21, 21, 22, 26},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.entries) + " entries, lists of " + std::to_string(c.list0) + " and " +
                     std::to_string(c.list1));
        P::s_listNames = newObjectArray(3);
        // Only the arrays' lengths matter to the ids, so the names themselves stay null.
        for (int l = 0; l < 2; ++l) P::s_listNames->data()[l] = newObjectArray(int32_t(l == 0 ? c.list0 : c.list1));
        P::assignTextIds(newObjectArray(c.entries));
        EXPECT_EQ(P::s_textBase, c.base);
        EXPECT_EQ(PomarqModule_statics.s_firstNameId[0], c.first0);
        EXPECT_EQ(PomarqModule_statics.s_lastNameId[0], c.last0);
        EXPECT_EQ(PomarqModule_statics.s_firstNameId[1], c.first1);
        EXPECT_EQ(PomarqModule_statics.s_lastNameId[1], c.last1);
    }
    // The names' ids as the lists give them: name i of a list of L has last - (L - 1 - i).
    load(sampleProperties());
    // List 0 has 3 names and last id 21, so name 0 has 21 - 2 = 19.
    auto* ids0 = static_cast<IntArray*>(P::s_listTextIds->data()[0]);
    EXPECT_EQ(ids0->data()[0], 19);
    EXPECT_EQ(ids0->data()[2], 21);
    auto* ids1 = static_cast<IntArray*>(P::s_listTextIds->data()[1]);
    EXPECT_EQ(ids1->data()[1], 23);
}

TEST_F(PromotionItemsTest, PageStagesAndNavigationOrder) {
    load(sampleProperties());
    // The alternate item's stage never runs without the alternate style.
    const int32_t stages[] = {4, 4, 5, 6, 7, 8, -2, -1};
    // Both entries share stage 4. Item 6, the alternate one, answers -2, below the -1 at which
    // loading starts; 7 is past the last item and answers -1.
    for (int32_t item = 0; item < 8; ++item) EXPECT_EQ(P::pageStageOfItem(item), stages[item]) << item;
    EXPECT_EQ(P::firstEnabledItem(), 0);
}

// The language goes after the marker, replacing two characters, or only what
// the link still has after it; without the marker it is appended.
TEST_F(PromotionItemsTest, TheLanguageInALink) {
    load(sampleProperties());
    struct Case {
        const char* link;
        int32_t language;
        const char* expected;
    };
    // Only the first marker counts: of "&lang=xx&lang=yy" the second stays. The appended form
    // begins with & even when the link has no question mark.
    const Case cases[] = {
        {"http://h/?a=1&lang=xx&b=2", 0, "http://h/?a=1&lang=en&b=2"},
        {"http://h/?a=1&lang=x", 1, "http://h/?a=1&lang=de"},
        {"http://h/?a=1&lang=", 0, "http://h/?a=1&lang=en"},
        {"http://h/?a&lang=xx&lang=yy", 0, "http://h/?a&lang=en&lang=yy"},
        {"http://h/", 1, "http://h/&lang=de"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.link);
        // An index into the resource's languages, 0 for en and 1 for de, which is why the sample
        // is loaded first.
        P::s_language = c.language;
        EXPECT_EQ(text(P::withLanguage(str(c.link))), c.expected);
    }
}

TEST_F(PromotionItemsTest, OnlyPlainWebLinksAreOpened) {
    struct Case {
        std::u16string link;
        bool openable;
    };
    // The scheme may be in any case but needs something after it, and blanks, control characters
    // and non-ASCII characters are refused. The two long links mark the limit: 9 + 246 = 255
    // characters pass, 256 do not.
    const std::vector<Case> cases = {
        {u"http://h/", true},
        {u"https://h/a?b=c&d=e", true},
        {u"HTTP://H/", true},
        {u"http://", false},
        {u"https://", false},
        {u"ftp://h/", false},
        {u"javascript:alert(1)", false},
        {u"file:///etc/passwd", false},
        {u"-http://h/", false},
        {u"http://h/a b", false},
        {u"http://h/\tb", false},
        {u"http://h/\x7f", false},
        {u"http://h/\u00e9", false},
        {u"http://h/" + std::u16string(246, u'a'), true},
        {u"http://h/" + std::u16string(247, u'a'), false},
        {u"", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.link.begin(), c.link.begin() + std::min<size_t>(c.link.size(), 30)));
        String* s = newObject<String>();
        // Built from UTF-16 units with an explicit length, so that U+00E9 reaches the check as one
        // character.
        s->initChars(c.link.data(), 0, int32_t(c.link.size()));
        EXPECT_EQ(P::isOpenableLink(s), c.openable);
    }
    EXPECT_FALSE(P::isOpenableLink(nullptr));
}

}  // namespace
