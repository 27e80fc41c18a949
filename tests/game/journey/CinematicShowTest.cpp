// The cinematic show: its order, the flash between cinematics, the text
// pages, closing only on the last text, the text box it owns, and that
// nothing moves while another screen lies above it. The show is pushed over
// a recorded game screen whose update runs the cinematic player, as the
// main game screen does.
#include <algorithm>
#include <string>
#include <vector>

#include "game/journey/CinematicShow.h"
#include "game/journey/Cinematics.h"
#include "runtime/java/Random.h"
#include "tests/engine/FontSupport.h"
#include "tests/game/journey/JourneyFixture.h"
#include "tests/game/shell/ShellFixture.h"
#include "tools/databuild/CinematicSource.h"

namespace {

using Show = CinematicShow;
using Type = cGame::ScreenType;
using TB = cGame::TextBox;

constexpr int32_t kFrameMs = 66;
constexpr int32_t kScreenClosed = 1 << ScriptFlag::SCREEN_CLOSED;
constexpr int32_t kGameSlot = 0;
constexpr int32_t kShowSlot = 1;

class CinematicShowTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        ASprite::clinit();
        ASprite::s_gcOnLoad = 0;
        freshSceneTables();
        cGame::s_fonts->data()[0] = font_test::loadFont();
        Cinematics_statics = {};
        CinematicShow_statics = {};
        cGame::s_cinematic = -1;
        cGame::s_frameTime = kFrameMs;
        cGame::s_random = newObject<java_util_Random>(int64_t(11));
        cGame::createSoftKeyPlayers();
        cGame::setScreenHandler(Type::CINEMATIC_SHOW, &Show::handleCinematicShow);
        // Cinematics 0 to 23, each over after `kCinematicFrames` updates.
        std::string source;
        for (int n = 0; n < 24; ++n)
            source += "cinematic " + std::to_string(n) + "\ntrack 0\nkey 0\n nop 0\nkey 3\n nop 0\n";
        std::vector<uint8_t> stream = databuild::writeCinematics(source, "show.txt");
        ByteArray* data = newByteArray(int32_t(stream.size()));
        std::copy(stream.begin(), stream.end(), reinterpret_cast<uint8_t*>(data->data()));
        Cinematics::loadCinematics(data);
        // The game screen below plays the running cinematic.
        s_onMessage = [](int32_t msg) {
            if (cGame::messageWord(msg, Message::code) == MessageCode::UPDATE &&
                cGame::messageWord(msg, Message::target) == kGameSlot && cGame::s_cinematic != -1)
                Cinematics::updateCinematic();
        };
        openStack(1, Type::GAME);
    }

    static void pushShow() {
        const int32_t slot = cGame::allocScreen(Type::CINEMATIC_SHOW);
        ASSERT_EQ(slot, kShowSlot);
        cGame::postMessage(MessageCode::PUSH, slot, 0);
        for (int n = 0; n < 3 && cGame::s_topScreen != slot; ++n) frame();
        ASSERT_EQ(cGame::s_topScreen, slot);
    }
    static void noInput() {
        for (int32_t k = 0; k < cGame::KEY_COUNT; ++k) cGame::s_keys->data()[k] = 0;
    }
    static void releaseKey(int32_t key) { cGame::s_keys->data()[key] = -1; }
    static void tapBottomLeft() {
        cGame::s_pointerReleased = true;
        cGame::s_releaseX = 40;
        cGame::s_releaseY = 440;
    }
    // Frames until the last text is in the box (at most limit).
    static bool frameToLastText(int limit = 2000) {
        for (int n = 0; n < limit && Show::currentText() != Show::LAST_TEXT; ++n) frame();
        return Show::currentText() == Show::LAST_TEXT;
    }
    static int32_t* box(int32_t slot) { return static_cast<IntArray*>(cGame::s_textBoxes->data()[slot])->data(); }
    static int32_t showBox() { return cGame::screenWord(kShowSlot, Screen::widget); }
    static bool showOpen() { return cGame::screenWord(kShowSlot, Screen::type) == Type::CINEMATIC_SHOW; }
    static std::vector<int32_t> order() {
        return std::vector<int32_t>(Show::s_showOrder->data(), Show::s_showOrder->data() + Show::ORDER_LENGTH);
    }
};

// Every seed gives a permutation of 0 to 11 followed by 23, drawn from the
// shared generator; the seeds do not all give the same order.
TEST_F(CinematicShowTest, OrderIsAShuffleOfTheTwelveThenTheClosingOne) {
    std::vector<std::vector<int32_t>> seen;
    for (int64_t seed : {1, 2, 11, 12345, -7}) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        cGame::s_random = newObject<java_util_Random>(seed);
        Show::buildOrder();
        std::vector<int32_t> o = order();
        EXPECT_EQ(o.back(), Show::CLOSING_CINEMATIC);
        std::vector<int32_t> first(o.begin(), o.end() - 1);
        std::sort(first.begin(), first.end());
        for (int32_t i = 0; i < Show::SHUFFLED; ++i) EXPECT_EQ(first[size_t(i)], i);
        // The same seed draws the same order.
        cGame::s_random = newObject<java_util_Random>(seed);
        Show::buildOrder();
        EXPECT_EQ(order(), o);
        seen.push_back(o);
    }
    std::sort(seen.begin(), seen.end());
    EXPECT_GT(std::unique(seen.begin(), seen.end()) - seen.begin(), 1);
}

// The show plays its order one cinematic at a time: after each end the
// flash shows value 1 for 300 ms, then the next starts under value 0, and
// the type-22 entities are hidden before it. After the thirteenth nothing
// more starts.
TEST_F(CinematicShowTest, PlaysTheOrderWithAFlashBetween) {
    cObject* extra = cObject::create(0, 0);
    extra->kind = cObject::Kind::PLAIN;
    extra->type = Show::HIDDEN_TYPE;
    ASSERT_TRUE(cObject::addToDisplayList(extra));
    pushShow();
    const std::vector<int32_t> expected = order();
    std::vector<int32_t> played = {cGame::s_cinematic};
    int flashFrames = 0;
    bool hiddenAtEachStart = true;
    for (int n = 0; n < 2000; ++n) {
        const int32_t before = cGame::s_cinematic;
        extra->flags &= ~cObject::Flag::HIDDEN;
        frame();
        if (Cinematics::s_flashValue == 1) ++flashFrames;
        if (cGame::s_cinematic != -1 && cGame::s_cinematic != before) {
            played.push_back(cGame::s_cinematic);
            hiddenAtEachStart = hiddenAtEachStart && extra->hidden();
            EXPECT_EQ(Cinematics::s_flashValue, 0);
        }
    }
    EXPECT_EQ(played, expected);
    EXPECT_TRUE(hiddenAtEachStart);
    EXPECT_EQ(Show::s_showNext, Show::ORDER_LENGTH);
    EXPECT_EQ(cGame::s_cinematic, -1);
    // Twelve flashes out, each over within 300 ms of 66 ms frames.
    EXPECT_EQ(flashFrames, 12 * (Show::FLASH_MS / kFrameMs + 1));
}

// A text of five lines, two a page, shows pages from lines 0, 2 and 4, each
// for 3000 ms, before the next text; texts follow up to the last one,
// which stays.
TEST_F(CinematicShowTest, TurnsAPageEvery3000Ms) {
    pushShow();
    const int32_t slot = showBox();
    ASSERT_GE(slot, 0);
    EXPECT_EQ(box(slot)[TB::TEXT_ID], Show::FIRST_TEXT);
    box(slot)[TB::PAGE_LINES] = 2;
    cGame::s_textBoxLines->data()[slot] = newShortArray(16);
    static_cast<ShortArray*>(cGame::s_textBoxLines->data()[slot])->data()[0] = 5;
    // The first update after 3000 ms of frames turns the page.
    const int framesPerPage = Show::PAGE_MS / kFrameMs + 1;
    for (int32_t firstLine : {0, 2, 4}) {
        for (int n = 0; n < framesPerPage; ++n) {
            EXPECT_EQ(box(slot)[TB::FIRST_LINE], firstLine);
            EXPECT_EQ(box(slot)[TB::TEXT_ID], Show::FIRST_TEXT);
            frame();
        }
    }
    EXPECT_EQ(box(slot)[TB::TEXT_ID], Show::FIRST_TEXT + 1);
    EXPECT_EQ(box(slot)[TB::FIRST_LINE], 0);
    for (int32_t text = Show::FIRST_TEXT + 2; text <= Show::LAST_TEXT; ++text) {
        for (int n = 0; n < framesPerPage; ++n) frame();
        EXPECT_EQ(box(slot)[TB::TEXT_ID], text);
    }
    for (int n = 0; n < 3 * framesPerPage; ++n) frame();
    EXPECT_EQ(box(slot)[TB::TEXT_ID], Show::LAST_TEXT);
    EXPECT_TRUE(showOpen());
}

// The left soft key (released or its corner tapped) closes the show only
// once the last text is in the box; closing ends the cinematic, frees the
// show's text box and raises SCREEN_CLOSED at its destroy.
class CinematicShowCloseTest : public CinematicShowTest, public ::testing::WithParamInterface<bool> {
protected:
    static void closeInput(bool tap) {
        if (tap) tapBottomLeft();
        else releaseKey(cGame::GameKey::SOFT_LEFT);
    }
};

TEST_P(CinematicShowCloseTest, ClosesOnlyOnTheLastText) {
    const bool tap = GetParam();
    pushShow();
    const int32_t slot = showBox();
    for (int n = 0; n < 20; ++n) {
        closeInput(tap);
        frame();
        noInput();
    }
    EXPECT_TRUE(showOpen());
    EXPECT_EQ(Cinematics::s_scriptFlags & kScreenClosed, 0);
    ASSERT_TRUE(frameToLastText());
    frame();
    EXPECT_EQ(cGame::s_softKeyLeft, cGame::SOFT_KEY_ICON);
    EXPECT_EQ(cGame::s_softKeyRight, cGame::SOFT_KEY_NONE);
    closeInput(tap);
    frame();
    noInput();
    frame();
    EXPECT_FALSE(showOpen());
    EXPECT_EQ(cGame::s_topScreen, kGameSlot);
    EXPECT_EQ(cGame::s_cinematic, -1);
    EXPECT_NE(Cinematics::s_scriptFlags & kScreenClosed, 0);
    EXPECT_EQ(cGame::s_textBoxes->data()[slot], nullptr);
}

INSTANTIATE_TEST_SUITE_P(KeyAndTap, CinematicShowCloseTest, ::testing::Bool(),
                         [](const auto& info) { return info.param ? "Tap" : "SoftKey"; });

// The show takes a free text box of its own: boxes other screens hold keep
// their texts while the show runs and after it closes. With every box
// taken the texts are skipped by time, so the show still reaches its last
// text and can be closed.
class CinematicShowBoxTest : public CinematicShowTest, public ::testing::WithParamInterface<int32_t> {};

TEST_P(CinematicShowBoxTest, OwnsItsTextBox) {
    const int32_t taken = GetParam();  // boxes in use before the show opens
    for (int32_t s = 0; s < taken; ++s) cGame::setTextBox(s, 100 + s, 0, 0, 10, 10, 0, 0);
    pushShow();
    EXPECT_EQ(showBox(), taken < cGame::TEXT_BOX_COUNT ? taken : -1);
    ASSERT_TRUE(frameToLastText());
    for (int32_t s = 0; s < taken; ++s) EXPECT_EQ(box(s)[TB::TEXT_ID], 100 + s);
    releaseKey(cGame::GameKey::SOFT_LEFT);
    frame();
    noInput();
    frame();
    EXPECT_FALSE(showOpen());
    for (int32_t s = 0; s < taken; ++s) EXPECT_EQ(box(s)[TB::TEXT_ID], 100 + s);
}

INSTANTIATE_TEST_SUITE_P(BoxesTaken, CinematicShowBoxTest, ::testing::Values(1, cGame::TEXT_BOX_COUNT),
                         [](const auto& info) { return info.param < cGame::TEXT_BOX_COUNT ? "OneOther" : "Every"; });

// With a screen pushed over the show no cinematic starts, no page turns and
// the flash does not count down; closing that screen lets the show go on.
TEST_F(CinematicShowTest, StandsStillUnderAnotherScreen) {
    pushShow();
    const int32_t slot = showBox();
    // Run to the end of the first cinematic and its flash.
    while (cGame::s_cinematic != -1) frame();
    registerRecorder(Type::PAUSE_MENU);
    const int32_t pause = cGame::allocScreen(Type::PAUSE_MENU);
    cGame::postMessage(MessageCode::PUSH, pause, 0);
    frame();
    const int32_t next = Show::s_showNext, flashTime = Cinematics::s_flashTime;
    const int32_t text = box(slot)[TB::TEXT_ID], timer = cGame::screenWord(kShowSlot, Screen::timer);
    for (int n = 0; n < 200; ++n) frame();
    EXPECT_EQ(cGame::s_cinematic, -1);
    EXPECT_EQ(Show::s_showNext, next);
    EXPECT_EQ(Cinematics::s_flashTime, flashTime);
    EXPECT_EQ(box(slot)[TB::TEXT_ID], text);
    EXPECT_EQ(cGame::screenWord(kShowSlot, Screen::timer), timer);
    cGame::postMessage(MessageCode::CLOSE, pause, 0);
    for (int n = 0; n < 20; ++n) frame();
    EXPECT_GT(Show::s_showNext, next);
}

}  // namespace
