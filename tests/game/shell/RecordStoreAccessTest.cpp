// The save record in the platform's record-store files: the index and record
// bytes, damaged stores told apart from absent ones and never written over,
// and saves that fail reported.
#include <gtest/gtest.h>

#include <filesystem>
#include <functional>
#include <initializer_list>
#include <map>
#include <string>

#include "tests/game/shell/ShellFixture.h"
#include "tests/game/shell/save_crash_child/SaveJourney.h"

namespace {

namespace fs = std::filesystem;
using S = cGame::SaveSection;
using Read = cGame::SaveRead;
using Access = cGame::RecordAccess;

// Big-endian ints, as java.io.DataOutputStream.writeInt writes them.
std::string be(std::initializer_list<uint32_t> values) {
    // The cast keeps the low 8 bits of each shifted value, so 1 becomes the bytes 0, 0, 0, 1.
    std::string out;
    for (uint32_t v : values)
        for (int shift = 24; shift >= 0; shift -= 8) out += char(v >> shift);
    return out;
}

class RecordStoreAccessTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // A set flag makes writeSave refuse, so one left over from another test would block the
        // first save here.
        cGame::s_storedRecordKept = false;
        cGame::s_saveProblem = cGame::SaveProblem::NONE;
        cGame::s_saveProblemFile = nullptr;
    }

    // The index holds the last id given out, the number of records and then their ids, as ints.
    // Each record's bytes are in a file of their own, named after its id.
    fs::path indexFile() const { return appFolder() / "rms_tvsave.rms"; }
    fs::path recordFile(int id) const { return appFolder() / ("rms_tvsave.rms_" + std::to_string(id) + ".rms"); }
    static String* storeName() { return getStringConstant(187); }

    static ByteArray* filled(int8_t value) {
        ByteArray* a = newByteArray(S::SIZE);
        // The bytes count up from the value and wrap round at 127, so a shifted or shortened copy
        // does not compare equal, and two arrays with different start values differ at each
        // offset.
        for (int32_t i = 0; i < a->m_length; ++i) a->data()[i] = int8_t(value + i);
        return a;
    }
    // Every record file of the folder with its bytes.
    std::map<std::string, std::string> recordFiles() const {
        std::map<std::string, std::string> out;
        for (const auto& e : fs::directory_iterator(appFolder())) {
            // The prefix ends in an underscore, which leaves the index out: closing a store may
            // rewrite that, so the tests compare it separately. A folder cannot be read as a file
            // and gets a fixed text instead.
            const std::string name = e.path().filename().string();
            if (name.starts_with("rms_tvsave.rms_")) out[name] = e.is_regular_file() ? readHost(e.path()) : "(folder)";
        }
        return out;
    }
    // The names of the files that differ.
    static std::string changed(const std::map<std::string, std::string>& a, const std::map<std::string, std::string>& b) {
        // Looks both ways: first for files missing or altered in b, then for files that only b
        // has, so a newly added record is noticed too.
        std::string out;
        for (const auto& [name, bytes] : a)
            if (!b.contains(name) || b.at(name) != bytes) out += name + " ";
        for (const auto& [name, bytes] : b)
            if (!a.contains(name)) out += name + " ";
        return out;
    }
    // A journey saved as the game saves it.
    static void saveJourney(uint32_t k) {
        // k ends up in the money word, which is how the tests tell journeys apart. The sections
        // must be gathered into the save buffer before writeSave stores it.
        save_test::setJourney(1, k);
        cGame::saveAllSections();
        ASSERT_TRUE(cGame::writeSave());
    }
};

TEST_F(RecordStoreAccessTest, AddThenSetKeepsOneRecordInTheIndex) {
    Access access;
    // Reading creates the store but no record, so the caller gets null together with ABSENT and
    // can tell this from damage.
    EXPECT_EQ(cGame::rmsRead(storeName(), &access), nullptr);
    EXPECT_EQ(access.result, Access::ABSENT);
    EXPECT_EQ(cGame::s_recordStore, nullptr);
    EXPECT_EQ(readHost(indexFile()), be({0, 0})) << "the read made the store, empty";

    ByteArray* first = filled(1);
    EXPECT_TRUE(cGame::rmsSave(storeName(), first, 0, S::SIZE));
    // The store is closed again after each call, whether it read, added or replaced.
    EXPECT_EQ(cGame::s_recordStore, nullptr);
    EXPECT_EQ(readHost(indexFile()), be({1, 1, 1})) << "last id 1, one id: 1";
    EXPECT_EQ(readHost(recordFile(1)), bytes(first));

    ByteArray* second = filled(7);
    EXPECT_TRUE(cGame::rmsSave(storeName(), second, 0, S::SIZE, &access));
    EXPECT_EQ(access.result, Access::FOUND);
    EXPECT_EQ(readHost(indexFile()), be({1, 1, 1})) << "replaced, not added";
    EXPECT_EQ(readHost(recordFile(1)), bytes(second));
    EXPECT_FALSE(fs::exists(recordFile(2)));

    ByteArray* a = cGame::rmsRead(storeName(), &access);
    ByteArray* b = cGame::rmsRead(storeName());
    EXPECT_EQ(access.result, Access::FOUND);
    EXPECT_NE(a, b) << "a new array at every read";
    EXPECT_EQ(bytes(a), bytes(second));
    EXPECT_EQ(bytes(b), bytes(second));
    EXPECT_EQ(cGame::s_recordStore, nullptr);
    EXPECT_EQ(takePending(), 0);
}

TEST_F(RecordStoreAccessTest, DamagedRecordsAreKeptAndNeverLoaded) {
    // Changes one byte and keeps the length, so the damage can be found only by checking the
    // contents.
    const auto setByte = [this](int32_t offset, char value) {
        std::string record = readHost(recordFile(1));
        record[size_t(offset)] = value;
        writeHost(recordFile(1), record);
    };
    const struct {
        const char* what;
        std::function<void()> damage;
    } cases[] = {
        {"truncated", [&] { writeHost(recordFile(1), readHost(recordFile(1)).substr(0, S::SIZE - 1)); }},
        {"empty", [&] { writeHost(recordFile(1), ""); }},
        {"record file missing", [&] { fs::remove(recordFile(1)); }},
        {"index names only id 2, record 1's file there", [&] {
             // Last id 2, one record, id 2. The index alone would say that record 1 was never
             // stored; its file lying there makes this damage and not absence.
             writeHost(indexFile(), be({2, 1, 2}));
             writeHost(recordFile(2), "other");
         }},
        {"index emptied, record 1's file there", [&] { writeHost(indexFile(), ""); }},
        {"party name length 127", [&] { setByte(S::PARTY_NAMES, 127); }},
        {"results name length -1", [&] { setByte(S::RESULTS + 16, char(-1)); }},
        {"location 99", [&] { setByte(S::GAME_STATE + 4 * 37, 99); }},
        {"record file a folder", [&] {  // not a file the store can open
             fs::remove(recordFile(1));
             fs::create_directory(recordFile(1));
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // remove_all, because a case may leave a folder in place of the record file. Other files
        // of the app folder stay.
        for (const auto& e : fs::directory_iterator(appFolder()))
            if (e.path().filename().string().starts_with("rms_")) fs::remove_all(e.path());
        // The case before ended with a kept record, and saveJourney below needs its write to
        // succeed.
        cGame::s_storedRecordKept = false;
        saveJourney(5);
        c.damage();
        // Taken after the damage and before the read, so a repair made by the read itself would
        // show up as well.
        const auto before = recordFiles();
        const std::string index = readHost(indexFile());

        // Starts as the opposite of what is expected, so the check cannot pass without the call.
        Read outcome = Read::LOADED;
        const std::string log = logOf([&] { outcome = cGame::readSave(); });
        EXPECT_EQ(int(outcome), int(Read::UNREADABLE));
        EXPECT_NE(log.find("rms_tvsave.rms"), std::string::npos) << log;
        EXPECT_TRUE(cGame::s_storedRecordKept);
        EXPECT_EQ(cGame::s_saveProblem, cGame::SaveProblem::UNREADABLE);
        ASSERT_NE(cGame::s_saveProblemFile, nullptr);
        EXPECT_NE(String::toCString(cGame::s_saveProblemFile).find("rms_tvsave.rms"), std::string::npos);
        cGame::loadAllSections();
        // setJourney left 5 in this word, so the 0 shows that loading did replace the game state,
        // with the contents of a new buffer.
        EXPECT_EQ(cGame::s_gameState->data()[save_test::kMoneyWord], 0) << "the stored journey is not loaded";
        EXPECT_EQ(cGame::s_options & cGame::OptionBit::SAVED_GAME, 0);

        // Neither the read nor the game's next save writes over it.
        save_test::setJourney(1, 6);
        cGame::saveAllSections();
        // The refusal also replaces the reported problem: UNREADABLE from the read becomes
        // WRITE_FAILED.
        EXPECT_FALSE(cGame::writeSave());
        EXPECT_EQ(cGame::s_saveProblem, cGame::SaveProblem::WRITE_FAILED);
        EXPECT_EQ(changed(recordFiles(), before), "");
        // Closing the store writes its index again, with the ids it read.
        EXPECT_EQ(readHost(indexFile()), index.empty() ? be({0, 0}) : index);
        EXPECT_EQ(takePending(), 0);
    }
}

TEST_F(RecordStoreAccessTest, AStoreWithoutRecordOneGetsIt) {
    saveJourney(5);
    writeHost(indexFile(), be({2, 1, 2}));
    writeHost(recordFile(2), "not the game's");
    // With the file gone as well, nothing points to a record 1, and the same index that counts as
    // damage above now means absent.
    fs::remove(recordFile(1));

    EXPECT_EQ(cGame::readSave(), Read::ABSENT) << "nothing of the game's is stored";
    EXPECT_FALSE(cGame::s_storedRecordKept);
    // Two records, ids 1 and 2. Record 1 is added by the read itself, under its fixed id and not
    // the next free one, 3; the last id stays 2.
    EXPECT_EQ(readHost(indexFile()), be({2, 2, 1, 2})) << "record 1 added, the last id kept";
    EXPECT_EQ(readHost(recordFile(1)), bytes(cGame::s_saveBuffer));
    EXPECT_EQ(readHost(recordFile(2)), "not the game's");

    saveJourney(8);
    EXPECT_EQ(cGame::readSave(), Read::LOADED);
    cGame::loadAllSections();
    EXPECT_EQ(cGame::s_gameState->data()[save_test::kMoneyWord], 8);
    // The later save replaces record 1 in place, so the index does not grow.
    EXPECT_EQ(readHost(indexFile()), be({2, 2, 1, 2}));
}

TEST_F(RecordStoreAccessTest, ANewJourneyReplacesAKeptRecord) {
    saveJourney(5);
    // Five bytes are fewer than a full record, which is enough to make it unreadable.
    writeHost(recordFile(1), "short");
    EXPECT_EQ(cGame::readSave(), Read::UNREADABLE);
    EXPECT_FALSE(cGame::writeSave());
    EXPECT_EQ(readHost(recordFile(1)), "short");

    // The player's own choice (a new journey, or erasing the saved one).
    EXPECT_TRUE(cGame::newSaveBuffer());
    EXPECT_FALSE(cGame::s_storedRecordKept);
    EXPECT_EQ(readHost(recordFile(1)), bytes(cGame::s_saveBuffer));
    saveJourney(9);
    EXPECT_EQ(cGame::readSave(), Read::LOADED);
}

TEST_F(RecordStoreAccessTest, ASaveThatCannotBeWrittenIsReported) {
    saveJourney(5);
    const std::string stored = readHost(recordFile(1));
    // A folder where the writer's temporary file goes makes the write fail.
    fs::create_directory(recordFile(1).string() + "~");
    save_test::setJourney(1, 6);
    cGame::saveAllSections();
    bool written = true;
    const std::string log = logOf([&] { written = cGame::writeSave(); });
    EXPECT_FALSE(written);
    EXPECT_NE(log.find("cGame.writeSave"), std::string::npos) << log;
    EXPECT_NE(log.find("rms_tvsave.rms_1.rms"), std::string::npos) << log;
    EXPECT_EQ(cGame::s_saveProblem, cGame::SaveProblem::WRITE_FAILED);
    ASSERT_NE(cGame::s_saveProblemFile, nullptr);
    EXPECT_NE(String::toCString(cGame::s_saveProblemFile).find("rms_tvsave.rms_1.rms"), std::string::npos);
    EXPECT_EQ(readHost(recordFile(1)), stored);
    // The failing path has to close the store too, or the retry below would start with one still
    // open.
    EXPECT_EQ(cGame::s_recordStore, nullptr);

    fs::remove(recordFile(1).string() + "~");
    // The save buffer still holds journey 6, so the retry needs no new gathering of the sections,
    // and a failed write does not block later ones as an unreadable record does.
    EXPECT_TRUE(cGame::writeSave());
    EXPECT_EQ(readHost(recordFile(1)), bytes(cGame::s_saveBuffer));
    EXPECT_EQ(takePending(), 0);
}

}  // namespace
