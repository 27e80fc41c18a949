// A child process saving the game's 12780-byte record in a loop is killed
// with SIGKILL at random moments; after every kill the store opens with one
// complete record: the last version the child reported saved, or the one it
// was writing.
#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <random>
#include <string>
#include <thread>

#include "platform/storage/RecordStore.h"
#include "tests/platform/CrashChild.h"
#include "tests/platform/StorageFixture.h"
#include "tests/platform/crash_child/SaveVersion.h"

namespace {

using RecordStore = javax_microedition_rms_RecordStore;

constexpr int kKills = 25;

class RecordStoreCrashTest : public StorageFixture {};

TEST_F(RecordStoreCrashTest, EveryKillLeavesACompleteVersion) {
    // The fixed seed repeats the same sequence of delays in each run; where a kill lands in the
    // child's work still depends on timing.
    std::mt19937 rng(20240611);
    int writingCaught = 0;
    for (int generation = 1; generation <= kKills; ++generation) {
        SCOPED_TRACE(generation);
        uint32_t saved = 0;
        {
            CrashChild child(STORAGE_CRASH_CHILD, root.string(), generation);
            ASSERT_TRUE(child.started());
            // After the first reported save a complete record must exist, so the strict checks
            // below hold for every kill, however early.
            ASSERT_TRUE(child.waitForFirstSave(std::chrono::seconds(30))) << child.output();
            // Waits between 0 and 29999 microseconds, so that kills land at different stages of a
            // save.
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 30000));
            child.kill();
            saved = child.lastSaved();
            ASSERT_GE(saved, 1u) << child.output();
        }

        // Opened without creation: a store lost in the kill must fail here and not come back as a
        // new, empty one.
        RecordStore* store = RecordStore::openRecordStore(str("tvsave"), false);
        ASSERT_NE(store, nullptr);
        ASSERT_EQ(takePending(), 0);
        ASSERT_EQ(store->getNumRecords(), 1);
        EXPECT_EQ(store->idAt(0), 1);
        ByteArray* record = store->getRecord(1);
        ASSERT_EQ(takePending(), 0);
        ASSERT_NE(record, nullptr);
        ASSERT_EQ(record->m_length, storage_test::kSaveSize);
        const auto* b = reinterpret_cast<const uint8_t*>(record->data());
        // The record starts with the generation and then the version, each as four bytes with the
        // highest first.
        const uint32_t g = uint32_t(b[0]) << 24 | uint32_t(b[1]) << 16 | uint32_t(b[2]) << 8 | b[3];
        const uint32_t k = uint32_t(b[4]) << 24 | uint32_t(b[5]) << 16 | uint32_t(b[6]) << 8 | b[7];
        // The folder is shared by all generations, so this tells the current child's record from
        // one left by an earlier child.
        EXPECT_EQ(g, uint32_t(generation));
        // The kill can fall after a save is complete but before it is reported, which makes saved
        // + 1 valid too.
        EXPECT_TRUE(k == saved || k == saved + 1) << "version " << k << " after " << saved << " reported";
        const std::vector<uint8_t> expected = storage_test::saveVersion(g, k);
        EXPECT_TRUE(std::equal(expected.begin(), expected.end(), b)) << "version " << k << " is damaged";
        writingCaught += k == saved + 1;
    }
    // Only recorded, since how many kills hit a save depends on timing.
    RecordProperty("kills_during_a_save", writingCaught);
}

}  // namespace
