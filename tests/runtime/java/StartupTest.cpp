// Start-up: StaticClass::init over a string pool built here, the fixed
// order of the class initialisers (recording doubles stand in for the game's
// classes), the pool's lifetime, and the refusal of a bad pool.
#include <string>
#include <vector>

#include "runtime/java/Boolean.h"
#include "runtime/java/ByteArrayInputStream.h"
#include "runtime/java/PrintStream.h"
#include "runtime/java/Runtime.h"
#include "runtime/java/System.h"
#include "tests/runtime/CollectorTestSupport.h"
#include "tests/runtime/StringTestSupport.h"
#include "tests/runtime/java/LibraryTestSupport.h"

using namespace library_test;
using namespace text_test;
using namespace collector_test;

namespace {

// "/constants.bin" as the test builds it: a big-endian count, then per text
// a 16-bit byte count and modified UTF-8.
std::vector<uint8_t> poolBytes(const std::vector<std::u16string>& texts) {
    std::vector<uint8_t> out;
    uint32_t n = uint32_t(texts.size());
    // The count goes out high byte first: 330 is 0x14A and becomes 00 00 01 4A.
    for (int shift = 24; shift >= 0; shift -= 8) out.push_back(uint8_t(n >> shift));
    for (const std::u16string& t : texts) {
        std::vector<uint8_t> body;
        for (char16_t u : t) {
            // Zero is kept out of the one-byte form, so U+0000 falls to the next branch and
            // becomes C0 80, as modified UTF-8 requires.
            if (u >= 1 && u <= 0x7F) {
                body.push_back(uint8_t(u));
            } else if (u <= 0x7FF) {
                body.push_back(uint8_t(0xC0 | (u >> 6)));
                body.push_back(uint8_t(0x80 | (u & 0x3F)));
            } else {
                // Units are encoded one at a time, so each half of a surrogate pair takes its own
                // three bytes, which is also the modified form.
                body.push_back(uint8_t(0xE0 | (u >> 12)));
                body.push_back(uint8_t(0x80 | ((u >> 6) & 0x3F)));
                body.push_back(uint8_t(0x80 | (u & 0x3F)));
            }
        }
        // The length counts encoded bytes, not UTF-16 units, and has 16 bits, so a text must
        // encode to at most 65535 bytes.
        out.push_back(uint8_t(body.size() >> 8));
        out.push_back(uint8_t(body.size()));
        out.insert(out.end(), body.begin(), body.end());
    }
    return out;
}

// Numbered texts make a shifted index visible, since entry 5 must read "entry5". The entries
// replaced below are those that the tests or the library look up by a fixed index.
std::vector<std::u16string> poolTexts() {
    std::vector<std::u16string> texts(330);
    for (size_t i = 0; i < texts.size(); ++i) {
        std::string s = "entry" + std::to_string(i);
        texts[i] = std::u16string(s.begin(), s.end());
    }
    texts[14] = u"";
    // The explicit length carries the text past its embedded zero, where a constructor given only
    // the pointer would stop.
    texts[15] = std::u16string(u"nul\0and \u00e9\u20ac", 9);
    texts[319] = u"microedition.platform";
    texts[320] = u"Tarnvale";
    texts[327] = u"true";
    texts[328] = u"false";
    return texts;
}

// The resource the opener serves, and what it was asked for.
std::vector<uint8_t> g_resource;
bool g_resourcePresent = true;
std::string g_openedName;

java_io_InputStream* openResource(const char* name) {
    // The name is noted before the presence check, so a request for an absent resource is recorded
    // too.
    g_openedName = name;
    if (!g_resourcePresent) return nullptr;
    // A new stream per call means that every init reads the pool from its first byte.
    return newObject<java_io_ByteArrayInputStream>(byteArray(g_resource));
}

// Recording doubles: each notes its class id, the pool's state when it ran,
// and runs the class's real initialiser when there is one.
std::vector<uint16_t> g_ran;
// Runs parallel to g_ran: element i tells whether the pool was readable when the i-th initialiser
// ran.
std::vector<bool> g_poolReady;
// Indexed by class id; null stands for a class that has no initialiser in this program.
ClassInitialiser g_real[ClassId::kCount] = {};

// An initialiser takes no arguments, so the class id is built into the function. Each id gets its
// own instance, which is how a call can tell which class it stands for.
template <uint16_t Id>
void recordingInitialiser() {
    g_ran.push_back(Id);
    String* s = getStringConstant(5);
    g_poolReady.push_back(s != nullptr && units(s) == u"entry5");
    if (g_real[Id] != nullptr) g_real[Id]();
}

// For each id the present initialiser is saved before the double replaces it. In the other order
// g_real would hold the double, and the double would call itself without end.
template <size_t... I>
void installDoubles(std::index_sequence<I...>) {
    ((g_real[kClassInitialiserOrder[I]] = classInitialiser(kClassInitialiserOrder[I]),
      setClassInitialiser(kClassInitialiserOrder[I], &recordingInitialiser<kClassInitialiserOrder[I]>)),
     ...);
}

constexpr size_t kSteps = sizeof(kClassInitialiserOrder) / sizeof(kClassInitialiserOrder[0]);

// The fixture serves a good pool by default but leaves the call of init to each test, so that a
// test can first change the resource or install the doubles.
class StartupTest : public LibraryFixture {
protected:
    void SetUp() override {
        LibraryFixture::SetUp();
        // Taken before any test can replace an initialiser, so TearDown can put the real ones
        // back.
        for (size_t i = 0; i < kSteps; ++i) saved[i] = classInitialiser(kClassInitialiserOrder[i]);
        setResourceOpener(&openResource);
        g_resource = poolBytes(poolTexts());
        g_resourcePresent = true;
        g_openedName.clear();
        g_ran.clear();
        g_poolReady.clear();
    }
    void TearDown() override {
        // The table outlasts the test. Without this, a later installation would save the doubles
        // as if they were the real initialisers.
        for (size_t i = 0; i < kSteps; ++i) setClassInitialiser(kClassInitialiserOrder[i], saved[i]);
        setResourceOpener(nullptr);
        LibraryFixture::TearDown();
    }
    // The ids must be template arguments, so the steps are walked with a compile-time index
    // sequence and not with a loop.
    void installRecordingDoubles() { installDoubles(std::make_index_sequence<kSteps>()); }

    ClassInitialiser saved[kSteps] = {};
};

TEST_F(StartupTest, InitialisersRunInTheFixedOrderAfterThePoolIsLoaded) {
    installRecordingDoubles();
    ASSERT_TRUE(app->m_staticClass->init());
    EXPECT_EQ(g_openedName, "/constants.bin");
    const std::vector<uint16_t> expected = {
        ClassId::cGame,      ClassId::UIDIALOG,          ClassId::UILEADERBOARD,
        ClassId::HTTP,       ClassId::UIMSGMENU,         ClassId::BitmapFont,
        ClassId::UIMINIGAME_GOLD_PANNING,                ClassId::UIGAME,
        ClassId::Netlore,    ClassId::java_lang_System,  ClassId::UIMSG,
        ClassId::java_lang_Boolean,                      ClassId::UIMINIGAME_PUZZLE,
        ClassId::UIMENU,     ClassId::Pomarq,            ClassId::ASprite,
        ClassId::UIMINIGAME, ClassId::TNLibPlayer,       ClassId::UIINGAME,
        ClassId::java_lang_Runtime,
    };
    // Comparing the whole list catches a missing, extra, repeated or misplaced step at once.
    EXPECT_EQ(g_ran, expected);
    // Every one of the steps must have found pool entry 5 readable, so loading comes before the
    // first initialiser and not somewhere among them.
    EXPECT_EQ(g_poolReady, std::vector<bool>(expected.size(), true));
    // The library's own initialisers ran through the doubles.
    EXPECT_NE(java_lang_System_statics.s_out, nullptr);
    EXPECT_NE(java_lang_Boolean_statics.s_TRUE, nullptr);
    EXPECT_NE(java_lang_Runtime_statics.s_runtime, nullptr);
}

TEST_F(StartupTest, ClassesNotLinkedInAreSkipped) {
    // This program links no game class: only the library's three run.
    for (size_t i = 0; i < kSteps; ++i) {
        uint16_t id = kClassInitialiserOrder[i];
        bool library = id == ClassId::java_lang_System || id == ClassId::java_lang_Boolean ||
                       id == ClassId::java_lang_Runtime;
        EXPECT_EQ(classInitialiser(id) != nullptr, library) << classRegistryName(id);
    }
    ASSERT_TRUE(app->m_staticClass->init());
    java_io_PrintStream* out = java_lang_System_statics.s_out;
    ASSERT_NE(out, nullptr);
    // Both names lead to one PrintStream object.
    EXPECT_EQ(java_lang_System_statics.s_err, out);
    // The key and the answer are the texts of pool entries 319 and 320.
    EXPECT_EQ(units(java_lang_System::getProperty(str(u"microedition.platform"))), u"Tarnvale");
    ASSERT_NE(java_lang_Boolean_statics.s_FALSE, nullptr);
    EXPECT_EQ(units(java_lang_Boolean_statics.s_FALSE->toString()), u"false");
    EXPECT_NE(java_lang_Runtime::getRuntime(), nullptr);

    EXPECT_FALSE(setClassInitialiser(ClassId::java_util_Vector, &recordingInitialiser<71>))
        << "a class without a step is refused";
}

TEST_F(StartupTest, PoolTextsAreDecodedAndNeverCollected) {
    ASSERT_TRUE(app->m_staticClass->init());
    ObjectArray* pool = app->m_staticClass->m_stringPool;
    ASSERT_NE(pool, nullptr);
    ASSERT_EQ(pool->m_length, 330);
    EXPECT_EQ(units(getStringConstant(15)), std::u16string(u"nul\0and \u00e9\u20ac", 9));
    // Each entry is marked as not collectable, which is what keeps it alive; being in the array is
    // not the only hold.
    for (int32_t i = 0; i < pool->m_length; ++i)
        EXPECT_EQ(static_cast<String*>(pool->data()[i])->m_collectable, 0) << i;

    // Addresses are kept in hidden form so that this function's own variables do not look like
    // references and keep the objects alive.
    uintptr_t entry14 = hide(getStringConstant(14));
    uintptr_t out = hide(java_lang_System_statics.s_out);
    scrubStack();
    ASSERT_TRUE(collectNow(om()));
    ASSERT_TRUE(collectNow(om()));
    // Equal hidden values mean the same address, so the entry was neither freed nor built again.
    EXPECT_EQ(hide(getStringConstant(14)), entry14) << "the same String object every time";
    EXPECT_TRUE(isTrackedHidden(om(), entry14));
    EXPECT_EQ(classIdHidden(entry14), ClassId::String);
    EXPECT_EQ(units(getStringConstant(14)), u"");
    // A static reference field is a root.
    EXPECT_TRUE(isTrackedHidden(om(), out));
    EXPECT_EQ(classIdHidden(out), ClassId::java_io_PrintStream);
}

TEST_F(StartupTest, EmptyPoolIsAnEmptyArray) {
    g_resource = poolBytes({});
    ASSERT_TRUE(app->m_staticClass->init());
    // An empty pool is an array of length 0, while a failed load leaves a null pointer; the two
    // must stay distinct.
    ASSERT_NE(app->m_staticClass->m_stringPool, nullptr);
    EXPECT_EQ(app->m_staticClass->m_stringPool->m_length, 0);
}

TEST_F(StartupTest, BadPoolStopsStartUp) {
    // The encoding has 16 bytes: four for the count, then two for the length and two for the text,
    // three times. Dropping 4 bytes removes the last text whole, dropping 1 cuts into it, and
    // keeping the first 5 leaves half of a length.
    std::vector<uint8_t> good = poolBytes({u"ab", u"cd", u"ef"});
    struct Case {
        const char* what;
        bool present;
        std::vector<uint8_t> bytes;
    };
    // The count above the limit is 00 01 00 01, or 65537. In the malformed text, C3 announces a
    // second byte that 28 cannot be; in the last case, 80 is a continuation byte with nothing
    // before it.
    const Case cases[] = {
        {"missing resource", false, {}},
        {"empty resource", true, {}},
        {"count cut short", true, {0, 0, 1}},
        {"negative count", true, {0xFF, 0xFF, 0xFF, 0xFF}},
        {"huge count", true, {0x7F, 0xFF, 0xFF, 0xFF}},
        {"count above the limit", true, {0, 1, 0, 1}},
        {"fewer texts than the count", true, std::vector<uint8_t>(good.begin(), good.end() - 4)},
        {"text cut inside", true, std::vector<uint8_t>(good.begin(), good.end() - 1)},
        {"length cut inside", true, std::vector<uint8_t>(good.begin(), good.begin() + 5)},
        {"malformed text", true, {0, 0, 0, 1, 0, 2, 0xC3, 0x28}},
        {"text with a bad lead byte", true, {0, 0, 0, 1, 0, 1, 0x80}},
    };
    // The doubles serve as witnesses here: if any initialiser ran after a failed load, g_ran would
    // not be empty.
    installRecordingDoubles();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        g_resourcePresent = c.present;
        g_resource = c.bytes;
        g_ran.clear();
        testing::internal::CaptureStdout();
        bool started = app->m_staticClass->init();
        std::string log = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(started);
        EXPECT_EQ(app->m_staticClass->m_stringPool, nullptr);
        EXPECT_TRUE(g_ran.empty()) << "no initialiser runs without the pool";
        // The failure is told by the return value and the log alone; no exception is left pending.
        EXPECT_EQ(takePending(), "");
        // A missing resource is reported by init itself, and the other cases by the loading step.
        EXPECT_NE(log.find(c.present ? "StaticClass::loadConstants" : "StaticClass::init: resource"),
                  std::string::npos)
            << log;
    }
    // With no opener set, init must fail too, and not call through a null pointer.
    setResourceOpener(nullptr);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(app->m_staticClass->init()) << "no resource layer";
    testing::internal::GetCapturedStdout();

    // The strings of a failed load are ordinary garbage again.
    g_resource = std::vector<uint8_t>(good.begin(), good.end() - 4);
    setResourceOpener(&openResource);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(app->m_staticClass->init());
    testing::internal::GetCapturedStdout();
    int kept = 0;
    for (int32_t i = 0; i < om()->count(); ++i) {
        Object* o = om()->objectAt(i);
        // Only strings still marked as not collectable are counted. Ones that merely await
        // collection are fine, so no collection is needed before this check.
        if (o != nullptr && o->m_classId == ClassId::String && o->m_collectable == 0 &&
            (units(static_cast<String*>(o)) == u"ab" || units(static_cast<String*>(o)) == u"cd"))
            ++kept;
    }
    EXPECT_EQ(kept, 0);
}

}  // namespace
