// The promotion module's states: loading stage by stage, browsing with keys
// and the pen, the worker that opens a link after the question, leaving, the
// pause during loading, the visited flag and the command mode; the screen
// that hosts it.
#include <gtest/gtest.h>

#include <atomic>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/java/System.h"
#include "tests/game/online/PromotionFixture.h"
#include "tests/platform/PixelsFixture.h"

namespace {

using promo_fixture::sample;
using promo_fixture::sampleProperties;
using Key = cGame::GameKey;
using Action = PomarqModule::Action;

class PromotionModuleTest : public PromotionFixture {
protected:
    // The sample loaded and browsing on its first page, drawn once.
    void browse(int entries = 2, const std::vector<databuild::JadProperty>& properties = sampleProperties()) {
        install(databuild::writePromotion(sample(entries)), properties);
        initialize();
        ASSERT_TRUE(Pomarq::s_isAvailable);
        enterAndLoad(0);
        ASSERT_EQ(P::s_state, State::BROWSING);
        screen = Image::createImage(640, 480);
        paint();
    }
    void paint() { P::paint(screen->getGraphics()); }
    // One update with the action, then a paint (the pen's geometry follows the paint).
    bool act(int32_t action) {
        const bool done = P::handleAction(action);
        paint();
        return done;
    }
    void showPage(int32_t page) {
        P::s_page = page;
        P::selectPage();
        P::s_movedLeft = P::s_movedRight = false;
        paint();
    }

    Image* screen = nullptr;
};

TEST_F(PromotionModuleTest, ReleasedKeysBecomeActions) {
    const std::pair<int32_t, int32_t> keys[] = {
        {Key::UP, Action::UP},         {Key::DOWN, Action::DOWN},      {Key::LEFT, Action::LEFT},
        {Key::RIGHT, Action::RIGHT},   {Key::FIRE, Action::SELECT},    {Key::SOFT_LEFT, Action::SELECT},
        {Key::SOFT_RIGHT, Action::BACK}, {Key::NUM5, Action::NONE},    {-1, Action::NONE},
    };
    for (const auto& [key, action] : keys) EXPECT_EQ(PromotionScreen::actionOfKey(key), action) << key;
}

// Loading takes one stage an update from -1 up to the close stage, then one
// update more to browse, whatever the number of entries: the base-link image
// is loaded and the resource closed even with none or one.
class PromotionLoadingTest : public PromotionModuleTest, public ::testing::WithParamInterface<int> {};

TEST_P(PromotionLoadingTest, RunsEveryStageUpToTheCloseStage) {
    install(databuild::writePromotion(sample(GetParam())));
    initialize();
    ASSERT_TRUE(Pomarq::s_isAvailable);
    P::enter(str("Loading..."), 0);
    EXPECT_EQ(P::s_loadStageEnd, std::max(P::s_itemCount + 4, 10));
    EXPECT_EQ(loadAll(), P::s_loadStageEnd + 2);
    EXPECT_EQ(P::s_state, State::BROWSING);
    EXPECT_EQ(P::s_chunkCount, 0) << "the resource is closed";
    EXPECT_NE(P::itemImage(P::s_baseLinkItem), nullptr);
}
INSTANTIATE_TEST_SUITE_P(Entries, PromotionLoadingTest, ::testing::Values(0, 1, 2, 5),
                         [](const ::testing::TestParamInfo<int>& info) {
                             return std::to_string(info.param) + "Entries";
                         });

// Browsing, an action at a time: the page, the list's cursor and first row
// and the state after each.
struct Step {
    int32_t action;
    int32_t page, cursor, firstRow, state;
};
struct BrowseCase {
    const char* name;
    const char* entries;  // the entries' links property
    int32_t startPage;
    std::vector<Step> steps;
};

class PromotionBrowseTest : public PromotionModuleTest, public ::testing::WithParamInterface<BrowseCase> {};

TEST_P(PromotionBrowseTest, Steps) {
    const BrowseCase& c = GetParam();
    std::vector<databuild::JadProperty> properties = sampleProperties();
    properties[1].value = c.entries;
    browse(2, properties);
    showPage(c.startPage);
    for (size_t k = 0; k < c.steps.size(); ++k) {
        const Step& s = c.steps[k];
        SCOPED_TRACE("step " + std::to_string(k));
        act(s.action);
        EXPECT_EQ(P::s_page, s.page);
        EXPECT_EQ(Pomarq::s_currentItem, s.cursor);
        EXPECT_EQ(P::s_listFirstRow, s.firstRow);
        EXPECT_EQ(P::s_state, s.state);
        // Five paints let a pressed arrow go: the next move is a fresh one.
        for (int i = 0; i < 5; ++i) paint();
    }
}

constexpr int32_t B = PomarqModule::State::BROWSING;
constexpr int32_t L = PomarqModule::State::LEAVING;
const BrowseCase kBrowse[] = {
    // Items: 0, 1 entries, 2 news, 3 and 4 the lists, 5 the home page.
    {"RightAndWrap", "e0=a;e1=b", 4,
     {{Action::RIGHT, 5, 0, 0, B}, {Action::RIGHT, 0, 0, 0, B}, {Action::RIGHT, 1, 0, 0, B}}},
    {"LeftAndWrap", "e0=a;e1=b", 1, {{Action::LEFT, 0, 0, 0, B}, {Action::LEFT, 5, 0, 0, B}}},
    {"SkipsDisabled", "e0=a;e1=none", 0, {{Action::RIGHT, 2, 0, 0, B}, {Action::LEFT, 0, 0, 0, B}}},
    {"ListCursor", "e0=a;e1=b", 3,
     {{Action::DOWN, 3, 1, 0, B},
      {Action::DOWN, 3, 2, 0, B},
      {Action::DOWN, 3, 2, 0, B},
      {Action::UP, 3, 1, 0, B},
      {Action::UP, 3, 0, 0, B},
      {Action::UP, 3, 0, 0, B},
      {Action::RIGHT, 4, 0, 0, B}}},
    {"UpDownOffAList", "e0=a;e1=b", 0, {{Action::DOWN, 0, 0, 0, B}, {Action::UP, 0, 0, 0, B}}},
    {"OtherCodes", "e0=a;e1=b", 0, {{22, 0, 0, 0, B}, {0, 0, 0, 0, B}}},
    {"Back", "e0=a;e1=b", 0, {{Action::BACK, 0, 0, 0, L}}},
};
INSTANTIATE_TEST_SUITE_P(Rows, PromotionBrowseTest, ::testing::ValuesIn(kBrowse),
                         [](const ::testing::TestParamInfo<BrowseCase>& info) { return std::string(info.param.name); });

// A right that comes while the left arrow still shows pressed only prepares
// the page again.
TEST_F(PromotionModuleTest, ARightWhileTheLeftArrowShowsPressed) {
    browse();
    showPage(1);
    P::handleAction(Action::LEFT);
    EXPECT_EQ(P::s_page, 0);
    P::handleAction(Action::RIGHT);
    EXPECT_EQ(P::s_page, 0) << "moved-left still set";
    for (int i = 0; i < 4; ++i) paint();
    P::handleAction(Action::RIGHT);
    EXPECT_EQ(P::s_page, 0) << "four paints of the pressed arrow";
    paint();
    P::handleAction(Action::RIGHT);
    EXPECT_EQ(P::s_page, 1);
}

// With one enabled item neither arrow moves, and none is drawn.
TEST_F(PromotionModuleTest, OneItemHasNoArrows) {
    browse(2, {{"Tarnvale-Promo-Template", "http://h/{id}"}, {"Tarnvale-Promo-Entries", "e0=a"},
               {"Tarnvale-Promo-Base", "NULL"}});
    ASSERT_EQ(P::s_enabledCount, 1);
    act(Action::RIGHT);
    act(Action::LEFT);
    EXPECT_EQ(P::s_page, 0);
    // The arrows' place stays the page's white.
    EXPECT_EQ(PixelsFixture::pixel(screen, 20, 240), 0xFFFF);
    EXPECT_EQ(PixelsFixture::pixel(screen, 620, 240), 0xFFFF);
}

TEST_F(PromotionModuleTest, TheFirstUpdateAfterEnteringIgnoresItsKey) {
    install(databuild::writePromotion(sample()));
    initialize();
    P::enter(str("Loading..."), 0);
    Pomarq::s_action = 0;
    P::handleAction(Action::BACK);
    EXPECT_EQ(Pomarq::s_action, 0);
    P::handleAction(Action::BACK);
    EXPECT_EQ(Pomarq::s_action, Action::BACK);
    EXPECT_EQ(P::s_state, State::LOADING) << "keys do nothing while loading";
}

// The pen: what a point answers on an entry page and on a list page.
TEST_F(PromotionModuleTest, PenHitTest) {
    browse();
    showPage(0);
    struct Case {
        int32_t x, y, action;
    };
    // Select box 44 x 30 around the middle; arrows 30 x 50 (left 0..60, right
    // 580..670 within 190..290); soft-key frame 60 x 40 (from y 400).
    const Case entryPage[] = {
        {320, 240, Action::TAP_SELECT}, {299, 240, Action::TAP_SELECT}, {298, 240, 0},
        {30, 240, Action::LEFT},        {30, 191, Action::LEFT},        {30, 190, 0},
        {620, 240, Action::RIGHT},      {581, 250, Action::RIGHT},      {600, 450, Action::BACK},
        {600, 400, Action::BACK},       {50, 450, 0},                   {320, 100, 0},
        {0, 240, 0},                    {320, 0, 0},
    };
    for (const Case& c : entryPage) EXPECT_EQ(P::hitTest(c.x, c.y), c.action) << c.x << ", " << c.y;

    showPage(3);
    const int32_t x = P::s_listX + 10;
    const int32_t row1 = P::s_listTop + P::s_listRowHeight + P::s_listRowHeight / 2;
    EXPECT_EQ(P::hitTest(x, row1), 0) << "a tap on another row highlights it";
    EXPECT_EQ(Pomarq::s_currentItem, 1);
    EXPECT_EQ(P::hitTest(x, row1), Action::SELECT) << "a tap on the highlighted row selects it";
    EXPECT_EQ(P::hitTest(320, P::s_listTop + 3 * P::s_listRowHeight + 5), 0) << "below the rows";
    EXPECT_EQ(P::hitTest(320, 70), 0) << "no select box on a list page";

    P::s_state = State::LOADING;
    EXPECT_EQ(P::hitTest(30, 240), 0);
    P::s_state = State::BROWSING;
    P::stopWorker();
    EXPECT_EQ(P::hitTest(30, 240), 0) << "nothing while the module is not running";
}

// A list longer than the page shows the rows that fit and the arrows for the
// rest: the up arrow only once the first row has scrolled away; the pen finds
// each arrow only while it is drawn and its move is possible.
TEST_F(PromotionModuleTest, ALongListScrolls) {
    databuild::PromotionData d = sample();
    d.names[1].clear();
    d.listIcons[1].clear();
    std::string links;
    for (int i = 0; i < 12; ++i) {
        d.names[1].push_back("R" + std::to_string(i));
        if (i < 11) d.listIcons[1].push_back(promo_fixture::picture(24, 40));
        links += (i ? ";R" : "R") + std::to_string(i) + "=r" + std::to_string(i);
    }
    std::vector<databuild::JadProperty> properties = sampleProperties();
    properties[6].value = links;
    properties[4].value = "more=m;base=on;Last0=x;R11=y";
    install(databuild::writePromotion(d), properties);
    initialize();
    enterAndLoad(0);
    screen = Image::createImage(640, 480);
    showPage(4);
    ASSERT_EQ(P::s_listSize, 12);
    const int32_t visible = P::s_listVisibleRows;
    EXPECT_LT(visible, 12);
    EXPECT_GT(visible, 0);
    EXPECT_LT(P::s_upArrowY, 0) << "no up arrow on the first row";
    const int32_t down = P::s_downArrowY;
    EXPECT_EQ(P::hitTest(320, down + 2), Action::DOWN);
    EXPECT_EQ(P::hitTest(320, P::s_upArrowY), 0);
    for (int i = 0; i < visible; ++i) act(Action::DOWN);
    EXPECT_EQ(P::s_listFirstRow, 1);
    EXPECT_GT(P::s_upArrowY, 0);
    EXPECT_EQ(P::hitTest(320, P::s_upArrowY + 2), Action::UP);
    for (int i = 0; i < 20; ++i) act(Action::DOWN);
    EXPECT_EQ(Pomarq::s_currentItem, 11);
    EXPECT_EQ(P::s_listFirstRow, 12 - visible);
    EXPECT_LT(P::s_downArrowY, 0) << "no down arrow on the last row";
}

// The canvas's pen handlers feed the module: the press on a row highlights
// it, the release on it selects it, which the next update acts on.
TEST_F(PromotionModuleTest, ATapOnARowHighlightsItThenSelectsIt) {
    registerPromotion();
    browse();
    showPage(3);
    const int32_t x = P::s_listX + 10;
    const int32_t y = P::s_listTop + P::s_listRowHeight + P::s_listRowHeight / 2;
    // Landscape (x, y) is portrait (480 - y, x).
    cGame::pressPointer(480 - y, x);
    EXPECT_EQ(Pomarq::s_currentItem, 1);
    EXPECT_EQ(Pomarq::s_pointerHover, 0);
    cGame::releasePointer(480 - y, x);
    EXPECT_EQ(Pomarq::s_action, Action::SELECT);
    EXPECT_TRUE(Pomarq::s_pointerAction);
    P::handleAction(Action::NONE);
    EXPECT_EQ(P::s_state, State::OPENING_LINK);
    EXPECT_FALSE(Pomarq::s_pointerAction);
    // A press on the back soft key shows it pressed; a drag away lets it go.
    WinceSetMessageBoxAnswer(IDNO);
    ASSERT_TRUE(eventually([] {
        P::handleAction(Action::NONE);
        return P::s_state == State::BROWSING;
    }));
    cGame::pressPointer(480 - 450, 600);
    EXPECT_EQ(Pomarq::s_pointerHover, Action::BACK);
    cGame::dragPointer(480 - 100, 320);
    EXPECT_EQ(Pomarq::s_pointerHover, 0);
    cGame::releasePointer(480 - 100, 320);
}

int g_questions = 0;
int g_answer = IDNO;
int countQuestion(HWND, LPCWSTR, LPCWSTR, UINT) {
    ++g_questions;
    return g_answer;
}

// The link goes to the worker once, as the opening begins. After "no" the
// pages are browsed again; after "yes" the browser has the link and the game
// loop is told to end, which it does on the game thread.
TEST_F(PromotionModuleTest, TheWorkerOpensTheLinkAfterTheQuestion) {
    browse();
    showPage(1);
    g_questions = 0;
    g_answer = IDNO;
    WinceSetMessageBoxPresenter(countQuestion);
    act(Action::SELECT);
    EXPECT_EQ(P::s_state, State::OPENING_LINK);
    ASSERT_TRUE(eventually([] {
        P::handleAction(Action::SELECT);
        return P::s_state == State::BROWSING;
    }));
    EXPECT_EQ(g_questions, 1) << "the link is handed over once";

    g_answer = IDYES;
    cGame::s_runState = 0;
    P::handleAction(Action::TAP_SELECT);
    ASSERT_TRUE(eventually([] { return P::s_linkResult.load() == P::LinkResult::OPENED; }));
    EXPECT_EQ(cGame::s_runState.load(), -1);
    EXPECT_EQ(g_questions, 2);
    EXPECT_FALSE(P::s_running.load());
}

TEST_F(PromotionModuleTest, HeadlessYesRecordsTheLink) {
    browse();
    showPage(P::s_listItem);
    WinceSetMessageBoxAnswer(IDYES);
    act(Action::DOWN);
    act(Action::SELECT);
    ASSERT_TRUE(eventually([] { return P::s_linkResult.load() == P::LinkResult::OPENED; }));
    EXPECT_EQ(readHost(root / "opened-links.txt"), "http://h/q\n");
}

// A link that is not a plain web link is never handed over: no question,
// and the page stays.
TEST_F(PromotionModuleTest, ARefusedLinkStaysClosed) {
    std::vector<databuild::JadProperty> properties = sampleProperties();
    properties[0].value = "javascript:{id}";
    browse(2, properties);
    g_questions = 0;
    WinceSetMessageBoxPresenter(countQuestion);
    const std::string log = logOf([this] { act(Action::SELECT); });
    EXPECT_EQ(P::s_state, State::BROWSING);
    EXPECT_NE(log.find("not one the browser may open"), std::string::npos) << log;
    EXPECT_EQ(g_questions, 0);
}

// One worker at a time: each visit's worker ends when the visit does, and
// entering again without leaving stops the earlier one first.
TEST_F(PromotionModuleTest, RapidVisitsKeepOneWorker) {
    install(databuild::writePromotion(sample()));
    initialize();
    const int32_t before = java_lang_Thread::activeCount();
    for (int visit = 0; visit < 20; ++visit) {
        SCOPED_TRACE(visit);
        P::enter(str("Loading..."), 0);
        EXPECT_EQ(java_lang_Thread::activeCount(), before + 1);
        java_lang_Thread* worker = P::s_worker;
        ASSERT_TRUE(java_lang_Thread::isAlive(worker));
        if (visit % 2 == 0) {
            loadAll();
            P::handleAction(Action::BACK);
            EXPECT_TRUE(P::handleAction(Action::NONE));
            EXPECT_FALSE(java_lang_Thread::isAlive(worker)) << "the visit's worker has ended";
            EXPECT_EQ(java_lang_Thread::activeCount(), before);
        }
    }
    P::stopWorker();
    EXPECT_EQ(java_lang_Thread::activeCount(), before);
}

// The visited flag is a record store's existence: the next run finds it.
TEST_F(PromotionModuleTest, TheVisitedFlagOutlivesTheRun) {
    install(databuild::writePromotion(sample()));
    initialize();
    EXPECT_FALSE(P::wasVisited());
    P::enter(str("Loading..."), 0);
    EXPECT_TRUE(P::wasVisited());
    P::stopWorker();
    // The next run: a fresh module over the same device root.
    P::clinit();
    Pomarq::s_wasVisited = false;
    P::s_visitKnown = false;
    initialize();
    EXPECT_TRUE(P::wasVisited());
}

TEST_F(PromotionModuleTest, AFlagThatCannotBeWrittenCountsAsNotVisited) {
    install(databuild::writePromotion(sample()));
    std::filesystem::create_directories(appFolder() / "rms_tvpromo.rms");
    initialize();
    P::enter(str("Loading..."), 0);
    EXPECT_TRUE(P::wasVisited()) << "for the rest of this run";
    P::stopWorker();
    P::clinit();
    Pomarq::s_wasVisited = false;
    P::s_visitKnown = false;
    initialize();
    EXPECT_FALSE(P::wasVisited());
}

// With an owner the module takes two commands instead of its soft key.
TEST_F(PromotionModuleTest, CommandMode) {
    install(databuild::writePromotion(sample()));
    Object* owner = newObject<IdleMIDlet>();
    initialize(owner);
    ASSERT_TRUE(P::s_commandMode);
    enterAndLoad(0);
    ASSERT_NE(P::s_okCommand, nullptr);
    EXPECT_EQ(text(P::s_okCommand->getLabel()), "en 12");
    EXPECT_EQ(text(P::s_backCommand->getLabel()), "en 13");
    EXPECT_EQ(P::hitTest(600, 450), 0) << "no soft key of its own";
    P::commandAction(newObject<javax_microedition_lcdui_Command>(str("x"), 1, 1), nullptr);
    EXPECT_EQ(P::s_state, State::BROWSING);
    P::commandAction(P::s_backCommand, nullptr);
    EXPECT_EQ(P::s_state, State::LEAVING);
    EXPECT_TRUE(P::handleAction(Action::NONE));
    EXPECT_EQ(P::s_okCommand, nullptr) << "dropped on leaving";
}

// The screen: created from the menu, paused while loading, back to the main
// menu through the loading screen once the module is done.
class PromotionScreenTest : public PromotionModuleTest {
protected:
    void openScreen() {
        registerPromotion();
        install(databuild::writePromotion(sample()));
        initialize();
        slot = cGame::allocScreen(cGame::ScreenType::PROMOTION);
        cGame::postMessage(MessageCode::OPEN, slot, -1);
        frame();
    }
    void release(int32_t key) {
        for (int32_t k = 0; k < cGame::KEY_COUNT; ++k) cGame::s_keys->data()[k] = 0;
        if (key >= 0) cGame::s_keys->data()[key] = -1;
    }
    // The OPEN waiting in the ring: its target's and parameter's screen types.
    static std::pair<int32_t, int32_t> pendingOpen() {
        for (int32_t i = cGame::s_msgRead; i != cGame::s_msgWrite; i = (i + 1) % cGame::RING_SIZE) {
            if (cGame::messageWord(i, Message::code) != MessageCode::OPEN) continue;
            return {cGame::screenWord(cGame::messageWord(i, Message::target), Screen::type),
                    cGame::screenWord(cGame::messageWord(i, Message::param), Screen::type)};
        }
        return {-1, -1};
    }
    int32_t slot = -1;
};

TEST_F(PromotionScreenTest, APauseWhileLoadingStartsTheLoadingAgain) {
    openScreen();
    for (int i = 0; i < 4; ++i) frame();
    ASSERT_EQ(P::s_state, State::LOADING);
    const int32_t stage = P::s_loadStage;
    EXPECT_GT(stage, 0);
    cGame::sendMessage(MessageCode::DEACTIVATE, slot, 0);
    EXPECT_EQ(P::s_state, State::PAUSED);
    EXPECT_TRUE(Pomarq::s_pointerAction);
    frame();
    EXPECT_EQ(P::s_loadStage, stage) << "nothing loads while paused";
    cGame::s_keys->data()[Key::FIRE] = 2;
    cGame::sendMessage(MessageCode::ACTIVATE, slot, 0);
    EXPECT_EQ(P::s_state, State::LOADING);
    EXPECT_EQ(P::s_loadStage, -1);
    EXPECT_EQ(cGame::s_keys->data()[Key::FIRE], 0) << "keys cleared";
    for (int i = 0; i < 20 && P::s_state == State::LOADING; ++i) frame();
    EXPECT_EQ(P::s_state, State::BROWSING);
    cGame::sendMessage(MessageCode::DEACTIVATE, slot, 0);
    EXPECT_EQ(P::s_state, State::BROWSING) << "browsing is not paused";
}

TEST_F(PromotionScreenTest, OnlyAReleasedKeyActsAndBackLeavesForTheMainMenu) {
    openScreen();
    for (int i = 0; i < 20 && P::s_state == State::LOADING; ++i) frame();
    ASSERT_EQ(P::s_state, State::BROWSING);
    release(-1);
    cGame::s_keys->data()[Key::RIGHT] = 2;  // held
    frame();
    EXPECT_EQ(P::s_page, 0);
    release(Key::RIGHT);
    frame();
    EXPECT_EQ(P::s_page, 1);
    release(Key::SOFT_RIGHT);
    frame();
    release(-1);
    frame();
    EXPECT_EQ(pendingOpen(), std::make_pair(cGame::ScreenType::LOADING, cGame::ScreenType::MAIN_MENU));
    EXPECT_EQ(P::s_texts, nullptr) << "the pages are released";
    EXPECT_FALSE(P::s_running.load());
}

TEST_F(PromotionScreenTest, WithoutAPromotionTheScreenGoesStraightBack) {
    registerPromotion();
    install(std::vector<uint8_t>());
    initialize();
    slot = cGame::allocScreen(cGame::ScreenType::PROMOTION);
    cGame::postMessage(MessageCode::OPEN, slot, -1);
    frame();
    EXPECT_EQ(pendingOpen(), std::make_pair(cGame::ScreenType::LOADING, cGame::ScreenType::MAIN_MENU))
        << "at the first update";
    Image* image = Image::createImage(640, 480);
    PixelsFixture::fill(image, 0x1234);
    P::paint(image->getGraphics());
    EXPECT_EQ(PixelsFixture::countNot(image, 0x1234), 0) << "nothing drawn";
}

}  // namespace
