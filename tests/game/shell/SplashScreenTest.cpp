// The splash screen in the screen framework on the demo data: what its
// creation loads, which screen it opens after its time through the loading
// screen (by the application property), its waiting while the loading
// screen or the next one cannot have a slot, and the saved options it reads
// and writes.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "engine/ASprite.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/cGame.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "runtime/String.h"
#include "runtime/java/Hashtable.h"
#include "tests/game/shell/KeptScreenHandlers.h"
#include "tests/runtime/RuntimeFixture.h"
#include "tests/support/DataFiles.h"
#include "tools/databuild/DeviceRootBuilder.h"
#include "tools/databuild/SourceText.h"
#include "tools/databuild/StringPoolWriter.h"
#include "wince/wince.h"

namespace fs = std::filesystem;

namespace {

using G = cGame;

constexpr int32_t kServerProperty = 0;  // string-pool entry of the tested property's name
constexpr int32_t kQuestionText = 4 << 11 | 1;  // a text of table 4 of the demo data
constexpr int32_t kBackText = 1 << 11 | 2;      // a text of table 1

// Messages the screens after the splash received: (type, code, Screen.arg).
struct Received {
    int32_t type, code, arg;
    bool operator==(const Received&) const = default;
};
std::vector<Received> g_received;

void recordMessage(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    g_received.push_back({G::screenWord(slot, G::Screen::type), G::messageWord(msg, G::Message::code),
                          G::screenWord(slot, G::Screen::arg)});
}

constexpr int32_t kNextScreens[] = {G::ScreenType::LOADING, G::ScreenType::ONLINE_PROMPT,
                                    G::ScreenType::SOUND_PROMPT};

class SplashScreenTest : public RuntimeFixture {
protected:
    static void SetUpTestSuite() {
        char tmpl[] = "/tmp/tv-splash-XXXXXX";
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        s_base = tmpl;
        databuild::DeviceRootBuilder(data_files::kProjectData, s_base / "pristine").build();
        const std::vector<uint8_t> json =
            databuild::readSourceFile(data_files::kProjectData / "strings" / "pool.json");
        s_pool = databuild::readPoolSource(nlohmann::json::parse(json.begin(), json.end()));
    }
    static void TearDownTestSuite() { fs::remove_all(s_base); }

    // Every test starts on a fresh copy of the root: nothing stored yet.
    void SetUp() override {
        fs::remove_all(s_base / "root");
        fs::copy(s_base / "pristine", s_base / "root", fs::copy_options::recursive);
        ASSERT_TRUE(WinceSetDeviceRoot((s_base / "root").c_str()));
        startRuntime(4 << 20, 16 << 20, s_pool);
        ASprite::clinit();
        ASprite::s_gcOnLoad = 0;
        G::initSpriteTable();
        G::s_screenWidth = 640;
        G::s_screenHeight = 480;
        G::s_graphics = javax_microedition_lcdui_Image::createImage(640, 480)->getGraphics();
        G::s_options = 0;
        G::s_localScoresOnly = false;
        G::createMessageRing();
        G::initScreens();
        G::s_currentMsg = -1;
        TvaleQLMR_statics.s_instance = newObject<TvaleQLMR>();
        for (int32_t type : kNextScreens) G::setScreenHandler(type, recordMessage);
        g_received.clear();
    }
    void TearDown() override {
        TvaleQLMR_statics.s_instance = nullptr;
        G::s_graphics = nullptr;
        stopRuntime();
    }

    static void setServerProperty(const char* value) {
        TvaleQLMR* midlet = TvaleQLMR_statics.s_instance;
        midlet->properties->put(getStringConstant(kServerProperty), newStringFromCString(value));
    }
    // One frame's message pass with this frame time.
    static void frame(int32_t ms) {
        G::s_frameTime = ms;
        G::runMessagePass();
        G::purgeMessages();
    }
    // Pushes the splash as the canvas does and runs the first frame.
    static int32_t openSplash() {
        const int32_t slot = G::allocScreen(G::ScreenType::SPLASH);
        G::postMessage(G::MessageCode::PUSH, slot, 0);
        frame(0);
        return slot;
    }
    static int32_t screensOfType(int32_t type) {
        int32_t n = 0;
        for (int32_t s = 0; s < G::SCREEN_SLOTS; ++s) n += G::screenWord(s, G::Screen::type) == type;
        return n;
    }

    static inline fs::path s_base;
    static inline std::vector<std::string> s_pool;

private:
    KeptScreenHandlers keptHandlers;
};

TEST_F(SplashScreenTest, CreationLoadsTheLogoTheFontsAndTheTextTables) {
    G::s_onlineResultPending = true;
    const int32_t slot = openSplash();
    ASSERT_EQ(G::s_topScreen, slot);
    EXPECT_NE(G::spriteAt(0), nullptr);
    for (int32_t f = 0; f < G::FONT_COUNT; ++f) EXPECT_NE(G::s_fonts->data()[f], nullptr) << "font " << f;
    // Table 4 loads although the entry before it is empty.
    EXPECT_EQ(String::toCString(G::getString(kQuestionText)), "Do you want to go on?");
    EXPECT_EQ(String::toCString(G::getString(kBackText)), "Back");
    EXPECT_EQ(G::screenWord(slot, G::Screen::timer), 8000);
    EXPECT_EQ(G::screenWord(slot, G::Screen::repaint), G::REPAINT_ALL);
    EXPECT_FALSE(G::s_onlineResultPending);
}

struct PropertyCase {
    const char* name;
    const char* value;  // null: the property is absent
    int32_t next;
    bool localOnly;
};

class SplashNextScreenTest : public SplashScreenTest, public ::testing::WithParamInterface<PropertyCase> {};

TEST_P(SplashNextScreenTest, AfterItsTimeOpensTheLoadingScreenForTheScreenThePropertyAsksFor) {
    const PropertyCase& c = GetParam();
    if (c.value != nullptr) setServerProperty(c.value);
    const int32_t splash = openSplash();
    for (int i = 0; i < 7; ++i) frame(1000);
    EXPECT_TRUE(g_received.empty());
    EXPECT_EQ(G::s_options & G::OptionBit::ONLINE, 0);

    frame(1000);  // 8000 ms: the loading screen is opened
    frame(66);
    ASSERT_FALSE(g_received.empty());
    EXPECT_EQ(g_received[0], (Received{G::ScreenType::LOADING, G::MessageCode::CREATE, g_received[0].arg}));
    ASSERT_GE(g_received[0].arg, 0);
    EXPECT_EQ(G::screenWord(g_received[0].arg, G::Screen::type), c.next);
    EXPECT_EQ(G::s_options & G::OptionBit::ONLINE, c.localOnly ? G::OptionBit::ONLINE : 0);
    EXPECT_EQ(G::s_localScoresOnly, c.localOnly);
    // The splash is gone and has asked for its logo to be unloaded.
    EXPECT_NE(G::screenWord(splash, G::Screen::type), G::ScreenType::SPLASH);
    EXPECT_EQ(G::s_spriteState->data()[0] & G::SPRITE_REQ_MASK, G::SPRITE_REQ_UNLOAD);
}

INSTANTIATE_TEST_SUITE_P(Properties, SplashNextScreenTest,
                         ::testing::Values(PropertyCase{"Absent", nullptr, G::ScreenType::ONLINE_PROMPT, false},
                                           PropertyCase{"ServerAddress", "http://127.0.0.1:8765/",
                                                        G::ScreenType::ONLINE_PROMPT, false},
                                           PropertyCase{"Zero", "0", G::ScreenType::SOUND_PROMPT, true},
                                           PropertyCase{"Offline", "offline", G::ScreenType::SOUND_PROMPT, true},
                                           PropertyCase{"OfflineInCapitals", "Offline", G::ScreenType::ONLINE_PROMPT,
                                                        false}),
                         [](const ::testing::TestParamInfo<PropertyCase>& info) { return info.param.name; });

// Without a handler for the loading screen, then for the next screen, the
// splash stays, takes no slot and changes no option; it goes on once both
// can open.
TEST_F(SplashScreenTest, WaitsWithoutTakingSlotsWhileTheNextScreensCannotOpen) {
    setServerProperty("offline");
    G::setScreenHandler(G::ScreenType::LOADING, nullptr);
    G::setScreenHandler(G::ScreenType::SOUND_PROMPT, nullptr);
    const int32_t splash = openSplash();
    for (int32_t missing : {G::ScreenType::LOADING, G::ScreenType::SOUND_PROMPT}) {
        SCOPED_TRACE(missing);
        for (int i = 0; i < 20; ++i) frame(1000);
        EXPECT_EQ(G::s_topScreen, splash);
        EXPECT_EQ(G::screenWord(splash, G::Screen::timer), 0);
        EXPECT_EQ(screensOfType(0), G::SCREEN_SLOTS - 1);
        EXPECT_EQ(G::s_options, 0);
        EXPECT_TRUE(g_received.empty());
        G::setScreenHandler(G::ScreenType::LOADING, recordMessage);
    }
    G::setScreenHandler(G::ScreenType::SOUND_PROMPT, recordMessage);
    frame(66);
    frame(66);
    ASSERT_FALSE(g_received.empty());
    EXPECT_EQ(g_received[0].type, G::ScreenType::LOADING);
    EXPECT_EQ(G::s_options, G::OptionBit::ONLINE);
}

struct SavedCase {
    const char* name;
    int32_t storedBefore;  // -1: nothing stored
    const char* property;  // null: absent
    int32_t optionsRead;   // s_options after the creation
    int32_t storedAfter;   // the stored options once the splash is gone
};

class SplashSaveTest : public SplashScreenTest, public ::testing::WithParamInterface<SavedCase> {
protected:
    static int32_t storedOptions() {
        ByteArray* record = G::rmsRead(getStringConstant(kSaveStore));
        return record != nullptr && record->m_length == G::SaveSection::SIZE ? G::getInt(record, 0) : -1;
    }
    static constexpr int32_t kSaveStore = 187;
};

// The creation brings the saved options in (a first run stores a fresh
// record at once); the options, with the online option a local-only build
// sets, are written when the splash goes.
TEST_P(SplashSaveTest, ReadsTheSavedOptionsAtCreationAndWritesThemWhenItGoes) {
    const SavedCase& c = GetParam();
    if (c.storedBefore >= 0) {
        ASSERT_TRUE(G::newSaveBuffer());
        G::s_options = c.storedBefore;
        G::saveLoadSection(G::SaveSection::OPTIONS, G::SaveSection::STORE);
        ASSERT_TRUE(G::writeSave());
        G::s_options = 0;
    }
    if (c.property != nullptr) setServerProperty(c.property);
    openSplash();
    EXPECT_EQ(G::s_options, c.optionsRead);
    EXPECT_EQ(storedOptions(), c.storedBefore >= 0 ? c.storedBefore : 0);
    for (int i = 0; i < 8; ++i) frame(1000);
    EXPECT_EQ(storedOptions(), c.storedBefore >= 0 ? c.storedBefore : 0);
    frame(66);
    ASSERT_FALSE(g_received.empty());
    EXPECT_EQ(storedOptions(), c.storedAfter);
}

INSTANTIATE_TEST_SUITE_P(
    Records, SplashSaveTest,
    ::testing::Values(SavedCase{"FirstRun", -1, nullptr, 0, 0},
                      SavedCase{"FirstRunLocalOnly", -1, "offline", 0, G::OptionBit::ONLINE},
                      SavedCase{"SoundKept", G::OptionBit::SOUND, nullptr, G::OptionBit::SOUND, G::OptionBit::SOUND},
                      SavedCase{"LocalOnlyAddsOnline", G::OptionBit::SOUND, "0", G::OptionBit::SOUND,
                                G::OptionBit::SOUND | G::OptionBit::ONLINE}),
    [](const ::testing::TestParamInfo<SavedCase>& info) { return info.param.name; });

}  // namespace
