// The cinematic player: key timing, look-ahead glides, holds, fast-forward,
// labels, animations and the bounds-checked reader. Streams are written with
// the data builder from their source form.
#include <random>
#include <string>

#include "game/journey/CinematicFormat.h"
#include "game/journey/Cinematics.h"
#include "runtime/Exceptions.h"
#include "runtime/java/Random.h"
#include "tests/game/journey/JourneyFixture.h"
#include "tests/support/DataFiles.h"
#include "tools/databuild/CinematicSource.h"

namespace {

using C = Cinematics;
using CF = CinematicFlag;

constexpr int32_t kEnded = 1 << ScriptFlag::CINEMATIC_ENDED;

class CinematicTest : public JourneyFixture {
protected:
    void SetUp() override {
        JourneyFixture::SetUp();
        Cinematics_statics = {};
        cGame::s_cinematic = -1;
        cGame::s_screenWidth = 640;
        cGame::s_screenHeight = 480;
        cGame::s_random = newObject<java_util_Random>(int64_t(7));
    }

    static ByteArray* bytes(const std::vector<uint8_t>& b) { return byteArray(b); }
    static void load(const std::string& source) {
        C::loadCinematics(bytes(databuild::writeCinematics(source, "test.txt")));
    }
    // Updates until the cinematic ends; the number of updates, at most limit.
    static int updatesToEnd(int limit = 10000) {
        for (int n = 1; n <= limit; ++n) {
            if (!C::updateCinematic()) return n;
        }
        return -1;
    }
    static cObject* withId(int32_t id, int32_t x = 0, int32_t y = 0) {
        cObject* e = entity(Kind::PLAIN, 20 + id, x, y);
        e->id = id;
        return e;
    }
};

// A key k ticks after the first runs in whole frames once k x 1000 / 15 ms of
// frame time have passed; the glide between them gets exactly that time.
TEST_F(CinematicTest, KeysRunAtTheirTimeAndGlideBetween) {
    struct Case {
        int32_t ticks, frameMs, updatesAfterFirst;
    };
    const Case cases[] = {{15, 1, 1000}, {7, 1, 466}, {1, 1, 66}, {15, 66, 16}, {7, 66, 8}, {0, 66, 1}};
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.ticks) + " ticks, " + std::to_string(c.frameMs) + " ms frames");
        cObject::clearObjects();
        cObject* camera = cameraAt(0, 0);
        cObject* e = withId(5);
        cGame::s_frameTime = c.frameMs;
        load("cinematic 0\n"
             "track entity 5\n"
             "key 0\n set-position 10 20\n"
             "key " + std::to_string(c.ticks) + "\n set-position 30 40\n"
             "track 0\n"
             "key 0\n camera-to-centred 320 240\n"
             "key " + std::to_string(c.ticks) + "\n camera-to 100 50\n");
        C::startCinematic(0);
        ASSERT_EQ(cGame::s_cinematic, 0);

        ASSERT_TRUE(C::updateCinematic());
        EXPECT_EQ(e->posX(cObject::POS_CURRENT), 10 * 256);
        EXPECT_EQ(e->posY(cObject::POS_CURRENT), 20 * 256);
        EXPECT_EQ(e->posX(cObject::POS_TARGET), 30 * 256);
        EXPECT_EQ(e->moveTime, cinematic_format::keyMs(c.ticks));
        EXPECT_EQ(e->moveDuration, cinematic_format::keyMs(c.ticks));
        EXPECT_EQ(camera->posX(cObject::POS_CURRENT), 0);  // centred: 320 - 640 / 2
        EXPECT_EQ(camera->posX(cObject::POS_TARGET), 100 * 256);
        EXPECT_EQ(camera->moveTime, cinematic_format::keyMs(c.ticks));

        int updates = 0;
        while (e->posX(cObject::POS_CURRENT) != 30 * 256 && updates < 5000) {
            C::updateCinematic();
            ++updates;
        }
        EXPECT_EQ(updates, c.updatesAfterFirst);
        EXPECT_EQ(e->posY(cObject::POS_CURRENT), 40 * 256);
        EXPECT_EQ(camera->posX(cObject::POS_CURRENT), 100 * 256);
        EXPECT_EQ(cGame::s_cinematic, -1) << "the last key ends the cinematic";
        EXPECT_NE(C::s_scriptFlags & kEnded, 0);
    }
}

// Reserved codes carry operand bytes that look like commands (114 flash, 116
// vibrate): each is skipped by its width, so only the command after it runs.
TEST_F(CinematicTest, ReservedCodesAreSkippedByTheirWidth) {
    withId(1);
    for (const cinematic_format::Command& c : cinematic_format::kCommands) {
        if (!c.name.empty()) continue;
        SCOPED_TRACE("code " + std::to_string(c.code));
        std::string line = "reserved " + std::to_string(c.code);
        for (size_t i = 0; i < c.operands.size(); ++i) line += i % 2 == 0 ? " 114" : " 116";
        load("cinematic 0\ntrack entity 1\nkey 0\n " + line + "\n set-speed 1234\n");
        cObject::objectAt(0)->speed = 0;
        C::s_flashTime = 0;
        C::startCinematic(0);
        EXPECT_FALSE(C::updateCinematic());
        EXPECT_EQ(cObject::objectAt(0)->speed, 1234);
        EXPECT_EQ(C::s_flashTime, 0);
        EXPECT_EQ(C::cinematicOperandSize(c.code), int32_t(c.operands.size()));
    }
    EXPECT_EQ(C::cinematicOperandSize(40), 0);
}

// WAIT_ENTITY holds the next due key of any track until the hold entity has
// arrived, once; set in the same pass as a due key it does not hold that key.
TEST_F(CinematicTest, WaitForEntityHoldsTheNextDueKeyOnce) {
    cObject* walker = withId(1);
    cObject* other = withId(2);
    load("cinematic 0\n"
         "track entity 1\n"
         "key 0\n set-hold-entity 1\n set-cinematic-flag wait-entity\n move-to 100 0\n"
         "key 3\n set-speed 5\n"
         "key 6\n set-speed 6\n"
         "track entity 2\n"
         "key 0\n set-speed 9\n");
    C::startCinematic(0);
    ASSERT_TRUE(C::updateCinematic());
    EXPECT_EQ(other->speed, 9) << "a key due in the pass that set the wait is not held";
    EXPECT_NE(walker->flags & Flag::REPORT_ARRIVAL, 0);
    EXPECT_EQ(C::s_holdEntity, walker->index);

    int updates = 1;
    while ((C::s_cinematicFlags & CF::HOLD) == 0 && updates < 100) {
        ASSERT_TRUE(C::updateCinematic());
        ++updates;
    }
    EXPECT_EQ(updates, 5) << "the key of 200 ms is due in the fifth update";
    EXPECT_EQ(C::s_cinematicFlags & CF::WAIT_ENTITY, 0);
    EXPECT_NE(walker->flags & Flag::HOLDING, 0);
    EXPECT_EQ(walker->speed, 0);

    // While the entity moves its update renews the hold every frame.
    for (int frame = 0; frame < 3; ++frame) {
        ASSERT_TRUE(C::updateCinematic());
        C::s_cinematicFlags |= CF::HOLD;
    }
    EXPECT_EQ(walker->speed, 0);
    // Arrival clears the entity's flag and the hold.
    walker->flags &= ~Flag::HOLDING;
    C::s_cinematicFlags &= ~CF::HOLD;
    ASSERT_TRUE(C::updateCinematic());
    EXPECT_EQ(walker->speed, 5);

    // The next key is not held again.
    EXPECT_EQ(updatesToEnd(), 4);
    EXPECT_EQ(walker->speed, 6);
    EXPECT_EQ(C::s_cinematicFlags & CF::HOLD, 0);
}

// A skip runs every remaining key in one update, also with a frame time of
// 0, and ends without reporting the end to the scripts.
TEST_F(CinematicTest, FastForwardEndsInOneUpdateWhateverTheFrameTime) {
    for (int32_t frameMs : {0, 66}) {
        SCOPED_TRACE(std::to_string(frameMs) + " ms frames");
        cObject::clearObjects();
        cObject* e = withId(3);
        cGame::s_frameTime = frameMs;
        C::s_scriptFlags = 0;
        load("cinematic 0\n"
             "track entity 3\n"
             "key 0\n set-position 1 1\n"
             "key 300\n set-position 2 2\n"
             "key 600\n set-position 3 3\n set-cinematic-flag letterbox\n"
             "track 1\n"
             "key 32767\n flash 4\n");
        C::startCinematic(0);
        ASSERT_TRUE(C::updateCinematic());
        C::s_cinematicFlags |= CF::FAST_FORWARD;
        EXPECT_FALSE(C::updateCinematic());
        EXPECT_EQ(e->posX(cObject::POS_CURRENT), 3 * 256);
        EXPECT_EQ(C::s_flashValue, 4);
        EXPECT_EQ(cGame::s_cinematic, -1);
        EXPECT_EQ(C::s_scriptFlags & kEnded, 0);
        EXPECT_EQ(C::s_letterboxTime, C::LETTERBOX_OUT) << "the bars slide out at the end";
        C::s_letterboxTime = 0;
    }
}

// Track-entity labels count down in track steps; at the end a running label
// goes and a held one (20000) stays.
TEST_F(CinematicTest, LabelsCountInTrackStepsAndGoAtTheEnd) {
    cObject* talker = withId(1);
    cObject* held = withId(2);
    cObject* idle = withId(3);
    load("cinematic 0\n"
         "track entity 1\nkey 0\n random-label 2048 3 5\n"
         "track entity 2\nkey 0\nkey 30\n"
         "track entity 3\nkey 0\nkey 30\n");
    C::startCinematic(0);
    ASSERT_TRUE(C::updateCinematic());
    ASSERT_GE(talker->labelSlot, 0);
    EXPECT_EQ(talker->labelTime, 5);
    held->labelTime = cObject::LABEL_HOLD;
    ASSERT_TRUE(idle->showLabel(nullptr, 100));
    for (int step = 0; step < 5; ++step) ASSERT_TRUE(C::updateCinematic());
    EXPECT_EQ(talker->labelTime, 0) << "five track steps";
    EXPECT_GT(idle->labelTime, 0);

    EXPECT_GT(updatesToEnd(), 0);
    EXPECT_EQ(idle->labelTime, 0);
    EXPECT_EQ(held->labelTime, cObject::LABEL_HOLD);
}

// SET_ANIM on the main player: a last frame of time 0 plays once and stops
// there; any other time loops. Wagon and companion variants change the number.
TEST_F(CinematicTest, AnimationPlaysOnceOrLoopsByItsLastFrameTime) {
    ASprite* s = standardBank();
    s->aframeTimes->data()[2] = 0;  // animation 0's last frame
    cObject* e = withId(1);
    e->player = player(s, 2);
    for (int32_t anim : {0, 1}) {
        SCOPED_TRACE("animation " + std::to_string(anim));
        load("cinematic 0\ntrack entity 1\nkey 0\n set-anim " + std::to_string(anim) + "\n");
        C::startCinematic(0);
        C::updateCinematic();
        EXPECT_EQ(e->anim, anim);
        ASSERT_EQ(e->player->anim, anim);
        for (int frame = 0; frame < 20; ++frame) e->player->update(66);
        EXPECT_EQ(e->player->isDone(), anim == 0);
    }

    struct Variant {
        int32_t slot, type, damaged, anim, expected;
    };
    const Variant variants[] = {
        {0, cObject::Type::WAGON, 1, 3, 4}, {0, cObject::Type::WAGON, 1, 7, 7},
        {0, cObject::Type::WAGON, 0, 3, 3}, {0, 21, 1, 3, 3},
    };
    for (const Variant& v : variants) {
        e->spriteSlot = v.slot;
        e->type = v.type;
        setWord(GS::DAMAGED, v.damaged);
        load("cinematic 0\ntrack entity 1\nkey 0\n set-anim " + std::to_string(v.anim) + "\n");
        C::startCinematic(0);
        C::updateCinematic();
        EXPECT_EQ(e->anim, v.expected) << "type " << v.type << " damaged " << v.damaged << " anim " << v.anim;
    }
}

TEST_F(CinematicTest, CompanionLookTwoTakesItsOwnAnimation) {
    // Cinematics 161 to 163 set animation 2 on entity 1.
    std::string withTracks;
    for (int n = 0; n <= 163; ++n) {
        withTracks += "cinematic " + std::to_string(n) + "\n";
        if (n >= 161) withTracks += "track entity 1\nkey 0\n set-anim 2\n";
    }
    load(withTracks);
    cObject* e = withId(1);
    e->spriteSlot = 52;
    for (int n = 161; n <= 163; ++n) {
        for (int look : {1, 2}) {
            setWord(GS::COMPANION_LOOK + n - 161, look);
            C::startCinematic(n);
            C::updateCinematic();
            EXPECT_EQ(e->anim, look == 2 ? 10 : 2) << "cinematic " << n << " look " << look;
        }
    }
}

// The reader stops at the first fault of a stream and keeps the cinematics
// read before it; nothing past the entry is read.
TEST_F(CinematicTest, ReaderStopsAtAFaultAndKeepsWhatCameBefore) {
    const std::vector<uint8_t> good = databuild::writeCinematics(
        "cinematic 0\ntrack entity 1\nkey 0\n set-speed 7\n"
        "cinematic 1\ntrack 0\nkey 0\n flash 1\nkey 3\n flash 2\n",
        "t");
    auto withCount = [](std::vector<uint8_t> b, int count) {
        b[0] = uint8_t(count);
        b[1] = uint8_t(count >> 8);
        return b;
    };
    auto cut = [&](size_t drop) { return std::vector<uint8_t>(good.begin(), good.end() - ptrdiff_t(drop)); };
    std::vector<uint8_t> unknown = good;
    unknown[unknown.size() - 2] = 40;  // the last command's code
    std::vector<uint8_t> manyKeys = good;
    manyKeys[17] = 200;  // cinematic 1's key count
    std::vector<uint8_t> huge = withCount(good, 3);
    huge.resize(size_t(cinematic_format::kMaxStreamBytes) + 1);

    struct Case {
        const char* name;
        std::vector<uint8_t> stream;
        int32_t count;
        const char* log;
    };
    const Case cases[] = {
        {"whole", good, 2, nullptr},
        {"count beyond the stream", withCount(good, 3), 2, "a track count"},
        {"ends inside an operand", cut(1), 1, "a command's operands"},
        {"ends inside a key time", cut(5), 1, "a key time"},
        {"unknown command code", unknown, 1, "unknown command code 40"},
        {"key count over 127", manyKeys, 1, "a key count over 127"},
        {"over 32767 bytes", huge, 0, "over 32767"},
        {"negative count", withCount(good, -1), 0, nullptr},
        {"empty", {}, 0, nullptr},
    };
    ASSERT_EQ(good[17], 2) << "the layout the cases damage";
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string log = logOf([&] { C::loadCinematics(bytes(c.stream)); });
        EXPECT_EQ(C::s_cinematicCount, c.count);
        if (c.log != nullptr) {
            EXPECT_NE(log.find(c.log), std::string::npos) << log;
        }
        C::startCinematic(c.count);
        EXPECT_EQ(cGame::s_cinematic, -1) << "cinematic " << c.count << " is not there";
    }
}

TEST_F(CinematicTest, LetterboxAndCinematicFlagsFollowTheirCommands) {
    load("cinematic 0\ntrack 0\n"
         "key 0\n set-cinematic-flag letterbox\n"
         "key 1\n clear-cinematic-flag letterbox\n"
         "key 2\n set-cinematic-flag letterbox\n"
         "key 60\n");
    cGame::s_frameTime = 66;
    C::startCinematic(0);
    C::updateCinematic();
    EXPECT_EQ(C::s_letterboxTime, 1);
    EXPECT_NE(C::s_cinematicFlags & CF::LETTERBOX, 0);
    C::updateCinematic();
    EXPECT_EQ(C::s_letterboxTime, C::LETTERBOX_OUT);
    EXPECT_EQ(C::s_cinematicFlags & CF::LETTERBOX, 0);
    C::s_letterboxTime = 200;  // the paint's slide-in running
    C::updateCinematic();
    EXPECT_EQ(C::s_letterboxTime, 200);
}

TEST_F(CinematicTest, TheDemoCinematicPlaysToItsEnd) {
    cObject* camera = cameraAt(0, 0);
    cObject* digger = withId(1);
    C::loadCinematics(bytes(databuild::readCinematicSource("cinematics/scene22.txt", data_files::kProjectData)));
    ASSERT_EQ(C::s_cinematicCount, 1);
    C::startCinematic(0);
    // Each key waits whole frames after the one before: 1 + 46 + 31 + 31 + 6.
    EXPECT_EQ(updatesToEnd(), 115);
    EXPECT_NE(C::s_scriptFlags & kEnded, 0);
    EXPECT_EQ(camera->posX(cObject::POS_CURRENT), 0);
    EXPECT_EQ(digger->posX(cObject::POS_CURRENT), 150 * 256);
    EXPECT_EQ(C::s_flashValue, 1);
    EXPECT_EQ(C::s_letterboxTime, C::LETTERBOX_OUT);
}

// Random damage to a stream that uses every command: loading, starting and
// fast-forwarding every cinematic ends, with no exception left pending.
TEST_F(CinematicTest, RandomDamageNeverReadsOutside) {
    cameraAt(0, 0);
    withId(1);
    withId(2);
    std::string source = "cinematic 0\ntrack entity 1\nkey 0\n";
    for (const cinematic_format::Command& c : cinematic_format::kCommands) {
        if (c.name.empty() || c.code == CinematicCmd::SET_SPRITE || c.code == CinematicCmd::SWITCH_PALETTE) continue;
        source += " " + std::string(c.name);
        for (size_t i = 0; i < c.operands.size(); ++i) source += c.code == CinematicCmd::RANDOM_LABEL ? " 1" : " 2";
        source += "\n";
    }
    source += "key 5\n set-position 3 3\ntrack 3 extra 4\nkey 0\n reserved 36 1 2 3 4 5 6 7 8\n"
              "cinematic 1\ntrack entity 2\nkey 0\n move-to 5 5\nkey 2\n flash 1\n";
    const std::vector<uint8_t> good = databuild::writeCinematics(source, "t");
    std::mt19937 random(99);
    for (int round = 0; round < 500; ++round) {
        std::vector<uint8_t> damaged = good;
        const int flips = 1 + int(random() % 4);
        for (int i = 0; i < flips; ++i) damaged[random() % damaged.size()] = uint8_t(random());
        if (random() % 3 == 0) damaged.resize(random() % damaged.size());
        logOf([&] {
            C::loadCinematics(bytes(damaged));
            for (int32_t n = 0; n < C::s_cinematicCount; ++n) {
                C::startCinematic(n);
                C::updateCinematic();
                C::s_cinematicFlags |= CF::FAST_FORWARD;
                C::updateCinematic();
                EXPECT_EQ(cGame::s_cinematic, -1);
            }
        });
        ASSERT_EQ(getPendingException(), nullptr) << "round " << round;
    }
}

}  // namespace
