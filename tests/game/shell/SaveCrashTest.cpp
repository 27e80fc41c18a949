// A child saving the game's journey in a loop (store every section, then
// cGame::writeSave) is killed at random moments; after every kill the game
// reads one whole journey back: the last one the child reported saved, or
// the one it was writing.
#include <gtest/gtest.h>

#include <chrono>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "platform/storage/RecordStore.h"
#include "tests/game/shell/ShellFixture.h"
#include "tests/game/shell/save_crash_child/SaveJourney.h"
#include "tests/platform/CrashChild.h"

namespace {

constexpr int kKills = 20;

class SaveCrashTest : public ShellFixture {
protected:
    // The buffer version k of generation g saves.
    static std::vector<uint8_t> savedBuffer(uint32_t g, uint32_t k) {
        cGame::s_saveBuffer = newByteArray(cGame::SaveSection::SIZE);
        save_test::setJourney(g, k);
        cGame::saveAllSections();
        return bytesOf(cGame::s_saveBuffer);
    }
};

TEST_F(SaveCrashTest, EveryKillLeavesAWholeJourney) {
    std::mt19937 rng(20261217);
    for (int generation = 1; generation <= kKills; ++generation) {
        SCOPED_TRACE(generation);
        uint32_t saved = 0;
        {
            CrashChild child(SAVE_CRASH_CHILD, root.string(), generation);
            ASSERT_TRUE(child.started());
            ASSERT_TRUE(child.waitForFirstSave(std::chrono::seconds(30))) << child.output();
            std::this_thread::sleep_for(std::chrono::microseconds(rng() % 30000));
            child.kill();
            saved = child.lastSaved();
            ASSERT_GE(saved, 1u) << child.output();
        }

        auto* store = javax_microedition_rms_RecordStore::openRecordStore(getStringConstant(187), false);
        ASSERT_NE(store, nullptr);
        EXPECT_EQ(store->getNumRecords(), 1);
        cGame::s_storedRecordKept = false;
        ASSERT_EQ(cGame::readSave(), cGame::SaveRead::LOADED);
        const std::vector<uint8_t> stored = bytesOf(cGame::s_saveBuffer);
        cGame::loadAllSections();
        const uint32_t k = uint32_t(cGame::s_gameState->data()[save_test::kMoneyWord]);
        EXPECT_EQ(cGame::s_gameState->data()[save_test::kDaysWord], generation);
        EXPECT_TRUE(k == saved || k == saved + 1) << "journey " << k << " after " << saved << " reported";
        EXPECT_EQ(stored, savedBuffer(uint32_t(generation), k)) << "journey " << k << " is damaged";
    }
}

}  // namespace
