/*
 * Checks record stores from two sides: the answers and exceptions of their calls, and the host
 * files those calls leave behind. A store is an index file plus one file per record; the index
 * holds the last id given, the number of ids and then the ids, as 32-bit integers with the highest
 * byte first. The helpers open stores, add records and name the files, so a test can compare index
 * bytes with a fixture or with a copy taken earlier. A failed call leaves a pending exception;
 * takePending answers its class and clears it, so tests read pendingMessage first.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "platform/storage/File.h"
#include "platform/storage/RecordStore.h"
#include "runtime/java/Vector.h"
#include "tests/platform/StorageFixture.h"

namespace {

namespace fs = std::filesystem;
using RecordStore = javax_microedition_rms_RecordStore;
using File = javax_microedition_io_File;

class RecordStoreTest : public StorageFixture {
protected:
    RecordStore* open(const char* name, bool create = true) {
        return RecordStore::openRecordStore(str(name), create);
    }
    // For stores that must open. The checks do not end the test, so a null store is reported here
    // and still returned to a caller that uses it.
    RecordStore* openOk(const char* name) {
        RecordStore* s = open(name);
        EXPECT_NE(s, nullptr) << name;
        EXPECT_EQ(takePending(), 0) << name;
        return s;
    }
    // Stores the whole string as one record and answers its new id, or 0 when the store raised an
    // exception.
    int32_t add(RecordStore* s, const std::string& data) {
        ByteArray* a = byteArray(data);
        return s->addRecord(a, 0, a->m_length);
    }
    static std::vector<int32_t> ids(RecordStore* s) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < s->getNumRecords(); ++i) out.push_back(s->idAt(i));
        return out;
    }
    // The name has to be given as it appears on disk, in lower case and with special characters
    // already replaced.
    fs::path storeFile(const std::string& name) const { return appFolder() / ("rms_" + name + ".rms"); }
    // Record 1 of store x is rms_x.rms_1.rms. A store named x.rms_1 would have the same path for
    // its index, which is why such names are refused.
    fs::path recordFile(const std::string& name, int id) const {
        return appFolder() / ("rms_" + name + ".rms_" + std::to_string(id) + ".rms");
    }
    // Returns a sorted set, since the order in which a directory is listed is not defined.
    std::set<std::string> folderFiles() const {
        std::set<std::string> names;
        for (const auto& e : fs::directory_iterator(appFolder())) names.insert(e.path().filename().string());
        return names;
    }
    // A folder where the writer's temporary file would go makes that write fail.
    void blockWrite(const fs::path& target) { fs::create_directory(target.string() + "~"); }
    void unblockWrite(const fs::path& target) { fs::remove(target.string() + "~"); }
};

TEST_F(RecordStoreTest, IdsGrowAndAreNeverReused) {
    RecordStore* s = openOk("ids");
    EXPECT_EQ(s->getNumRecords(), 0);
    EXPECT_EQ(add(s, "one"), 1);
    EXPECT_EQ(add(s, "two"), 2);
    // Deletes the highest id on purpose: taking the highest remaining id plus one would give 2
    // again.
    s->deleteRecord(2);
    EXPECT_EQ(takePending(), 0);
    EXPECT_EQ(add(s, "three"), 3);
    EXPECT_EQ(ids(s), (std::vector<int32_t>{1, 3}));
    EXPECT_EQ(s->getNumRecords(), 2);
    EXPECT_EQ(s->lastRecordId, 3);
    EXPECT_EQ(bytes(s->getRecord(3)), "three");
    // With ids 1 and 3 left, the index is the integers 3, 2, 1, 3: last id, count and the two ids.
    EXPECT_EQ(readHost(storeFile("ids")), readHost(fixture("rms_ids_1_3.idx"))) << "index bytes as DataOutputStream writes them";
    EXPECT_EQ(readHost(recordFile("ids", 1)), "one");
    EXPECT_EQ(readHost(recordFile("ids", 2)), "") << "a deleted record's file stays, empty";
    EXPECT_EQ(takePending(), 0);
}

TEST_F(RecordStoreTest, ReopenKeepsIdsAndTheLastId) {
    RecordStore* s = openOk("keep");
    add(s, "a");
    add(s, "b");
    add(s, "c");
    s->deleteRecord(1);
    s->closeRecordStore();
    EXPECT_EQ(takePending(), 0);

    // Opens without creation, so the ids can only come from the files written before.
    RecordStore* again = open("keep", false);
    ASSERT_NE(again, nullptr);
    EXPECT_NE(again, s) << "every open makes a new store object";
    EXPECT_EQ(ids(again), (std::vector<int32_t>{2, 3}));
    EXPECT_EQ(again->lastRecordId, 3);
    EXPECT_EQ(bytes(again->getRecord(2)), "b");
    // The last id was 3 when the store was closed, so the reopened store goes on with 4 although
    // only two records are left.
    EXPECT_EQ(add(again, "d"), 4);
}

TEST_F(RecordStoreTest, IndexFilesWrittenByTheJdkAreReadAndExtended) {
    // Only the index is copied. The ids are listed from it even though no record files exist.
    fs::copy_file(fixture("rms_wide_ids.idx"), storeFile("wide"));
    RecordStore* s = open("wide", false);
    ASSERT_NE(s, nullptr);
    // 256 and 70000 need more than the lowest byte, so a wrong byte order would show up here.
    EXPECT_EQ(ids(s), (std::vector<int32_t>{1, 256, 70000}));
    EXPECT_EQ(s->lastRecordId, 70000);
    EXPECT_EQ(add(s, "new"), 70001);
    EXPECT_EQ(readHost(storeFile("wide")), readHost(fixture("rms_wide_ids_added.idx")));
    EXPECT_EQ(readHost(recordFile("wide", 70001)), "new");

    // A store whose records are all deleted still has an index, which is compared with a fixture
    // of its own.
    RecordStore* e = openOk("emptied");
    add(e, "x");
    add(e, "y");
    e->deleteRecord(1);
    e->deleteRecord(2);
    EXPECT_EQ(readHost(storeFile("emptied")), readHost(fixture("rms_emptied.idx")));
}

TEST_F(RecordStoreTest, DamagedIndexKeepsWhatWasReadBeforeTheDamage) {
    const std::string wide = readHost(fixture("rms_wide_ids.idx"));
    // The layout explains the results. Three bytes do not complete the last id, so it stays 0;
    // four give 70000 and nothing more. Fourteen bytes hold the last id, the count, id 1 and half
    // of the next id, so only 1 is kept. The huge count is followed by a single id, and reading
    // ends there. The count 0xfffffffe is -2 and gives no ids.
    const struct {
        std::string content;
        std::vector<int32_t> ids;
        int32_t last;
    } cases[] = {
        {"", {}, 0},
        {wide.substr(0, 3), {}, 0},
        {wide.substr(0, 4), {}, 70000},
        {wide.substr(0, 14), {1}, 70000},
        {wide.substr(0, 4) + std::string("\x7f\xff\xff\xff", 4) + wide.substr(8, 4), {1}, 70000},  // huge count
        {wide.substr(0, 4) + std::string("\xff\xff\xff\xfe", 4), {}, 70000},                         // negative count
    };
    for (const auto& c : cases) {
        writeHost(storeFile("damaged"), c.content);
        RecordStore* s = open("damaged", false);
        // The contents are binary, so a failing case is named by its length.
        ASSERT_NE(s, nullptr) << c.content.size();
        EXPECT_EQ(ids(s), c.ids) << c.content.size();
        EXPECT_EQ(s->lastRecordId, c.last) << c.content.size();
        EXPECT_EQ(takePending(), 0);
    }
}

TEST_F(RecordStoreTest, TheLargestIdIsGivenOnceThenTheStoreIsFull) {
    // Last id 2147483646, one id: 5.
    writeHost(storeFile("full"), std::string("\x7f\xff\xff\xfe\0\0\0\x01\0\0\0\x05", 12));
    RecordStore* s = open("full", false);
    ASSERT_NE(s, nullptr);
    // The last id was 2147483646, so this record gets 2147483647, the largest value a signed
    // 32-bit id can hold.
    EXPECT_EQ(add(s, "last"), INT32_MAX);
    EXPECT_EQ(takePending(), 0);
    // Taken after the last successful add; the refused adds below must change neither the index
    // nor the set of files.
    const std::string index = readHost(storeFile("full"));
    const std::set<std::string> files = folderFiles();

    // The second attempt shows that a refusal does not move the last id on, which would overflow.
    for (int attempt = 0; attempt < 2; ++attempt) {
        EXPECT_EQ(add(s, "more"), 0);
        EXPECT_EQ(pendingMessage(), "Record store full");
        EXPECT_EQ(takePending(), ClassId::javax_microedition_rms_RecordStoreFullException);
        EXPECT_EQ(s->lastRecordId, INT32_MAX);
        EXPECT_EQ(ids(s), (std::vector<int32_t>{5, INT32_MAX}));
        EXPECT_EQ(readHost(storeFile("full")), index);
        EXPECT_EQ(folderFiles(), files) << "nothing is written";
    }
    EXPECT_EQ(bytes(s->getRecord(INT32_MAX)), "last");
}

TEST_F(RecordStoreTest, UnknownIds) {
    RecordStore* s = openOk("unknown");
    add(s, "a");
    // Kept to show that deleting an unknown id leaves the index bytes alone.
    const std::string indexBefore = readHost(storeFile("unknown"));
    s->deleteRecord(99);
    EXPECT_EQ(takePending(), 0) << "deleting an unknown id is silent";
    EXPECT_EQ(readHost(storeFile("unknown")), indexBefore);
    EXPECT_EQ(ids(s), (std::vector<int32_t>{1}));

    const auto expectInvalid = [&](const char* what) {
        // The message of the exception is the unknown id as text.
        EXPECT_EQ(pendingMessage(), "7") << what;
        EXPECT_EQ(takePending(), ClassId::javax_microedition_rms_InvalidRecordIDException) << what;
    };
    EXPECT_EQ(s->getRecord(7), nullptr);
    expectInvalid("getRecord");
    // The answer 0 could also mean an empty record; the pending exception tells the two apart.
    EXPECT_EQ(s->getRecord(7, newByteArray(10), 0), 0);
    expectInvalid("getRecord into a buffer");
    EXPECT_EQ(s->getRecordSize(7), 0);
    expectInvalid("getRecordSize");
    s->setRecord(7, byteArray("x"), 0, 1);
    expectInvalid("setRecord");
    // setRecord replaces records that exist, so it must not leave a file for an id that the index
    // does not name.
    EXPECT_FALSE(fs::exists(recordFile("unknown", 7)));
}

TEST_F(RecordStoreTest, MissingStoreWithoutCreation) {
    EXPECT_EQ(open("nosuch", false), nullptr);
    // The message shows the path as the emulated device names it, not the path on the host.
    EXPECT_EQ(pendingMessage(), "\\Program Files\\Tarnvale\\Quillmoor\\rms_nosuch.rms");
    EXPECT_EQ(takePending(), ClassId::javax_microedition_rms_RecordStoreNotFoundException);
    RecordStore::deleteRecordStore(str("nosuch"));
    EXPECT_EQ(takePending(), ClassId::javax_microedition_rms_RecordStoreNotFoundException);
    EXPECT_TRUE(folderFiles().empty());

    // Opening with creation writes nothing until the store is first written.
    RecordStore* s = openOk("nosuch");
    EXPECT_TRUE(folderFiles().empty());
    // Closing writes the index even when no record was added. That is why the open without
    // creation below succeeds.
    s->closeRecordStore();
    EXPECT_EQ(takePending(), 0);
    RecordStore* again = open("nosuch", false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getNumRecords(), 0);
}

TEST_F(RecordStoreTest, DeleteStoreThenReopenEmpty) {
    RecordStore* s = openOk("gone");
    add(s, "a");
    add(s, "b");
    RecordStore::deleteRecordStore(str("gone"));
    EXPECT_EQ(takePending(), 0);
    EXPECT_TRUE(fs::exists(storeFile("gone")));
    // The file still exists, so the open below finds a store without creation. An empty index
    // reads as last id 0 and no ids, so numbering starts over.
    EXPECT_EQ(fs::file_size(storeFile("gone")), 0u) << "the index stays, empty";
    EXPECT_EQ(fs::file_size(recordFile("gone", 1)), 0u);
    EXPECT_EQ(fs::file_size(recordFile("gone", 2)), 0u);

    RecordStore* again = open("gone", false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(again->getNumRecords(), 0);
    EXPECT_EQ(add(again, "fresh"), 1) << "the next id is 1 again";
    EXPECT_EQ(bytes(again->getRecord(1)), "fresh");
}

TEST_F(RecordStoreTest, NamesAreFoldedAndSpecialCharactersReplaced) {
    RecordStore* s = openOk("Save:Game/1*?<>|");
    add(s, "data");
    // The path keeps the case of the name; the lower case appears only in the host's file name.
    // Each special character becomes one underscore, so the five at the end become five.
    EXPECT_EQ(units(s->path), u"\\Program Files\\Tarnvale\\Quillmoor\\rms_Save_Game_1_____.rms");
    EXPECT_TRUE(fs::exists(storeFile("save_game_1_____")));
    EXPECT_TRUE(fs::exists(recordFile("save_game_1_____", 1)));
    // A different spelling that folds to the same file name: one underscore after the game part
    // and five after the 1. It has to reach the same record.
    RecordStore* same = open("SAVE_GAME:1_|_?_", false);
    ASSERT_NE(same, nullptr);
    EXPECT_EQ(bytes(same->getRecord(1)), "data");
}

TEST_F(RecordStoreTest, NamesThatWouldBeRecordFilesAreRefused) {
    RecordStore* s = openOk("x");
    add(s, "record of x");
    // Names ending in .rms_ and digits are refused with or without creation, in either case of
    // letters, and even when no store such as other exists.
    for (const char* name : {"x.rms_1", "X.RMS_1", "x.rms_12", "other.rms_0", ".rms_5"}) {
        EXPECT_EQ(open(name, true), nullptr) << name;
        EXPECT_EQ(takePending(), ClassId::javax_microedition_rms_RecordStoreException) << name;
        EXPECT_EQ(open(name, false), nullptr) << name;
        EXPECT_EQ(takePending(), ClassId::javax_microedition_rms_RecordStoreException) << name;
    }
    // Opening x.rms_1 as a store would have used this file as its index, so the record must still
    // be whole.
    EXPECT_EQ(readHost(recordFile("x", 1)), "record of x");
    // Near misses that stay allowed: no digits after the underscore, no underscore, no .rms before
    // it, or a letter after the digits.
    for (const char* name : {"x.rms_", "x.rms1", "x_1", "rms_1", "x.rms_1a"}) {
        RecordStore* ok = open(name, true);
        EXPECT_NE(ok, nullptr) << name;
        EXPECT_EQ(takePending(), 0) << name;
    }
}

TEST_F(RecordStoreTest, RecordContentsAndSizes) {
    RecordStore* s = openOk("sizes");
    // Null data with length 0 is accepted and uses up an id like any other record.
    EXPECT_EQ(s->addRecord(nullptr, 0, 0), 1);
    ByteArray* empty = s->getRecord(1);
    ASSERT_NE(empty, nullptr) << "a record of null data is an empty array, not null";
    EXPECT_EQ(empty->m_length, 0);
    ByteArray* source = byteArray("0123456789");
    // Offset 2 and length 5 select the characters 2 to 6 of the source.
    EXPECT_EQ(s->addRecord(source, 2, 5), 2);
    EXPECT_EQ(bytes(s->getRecord(2)), "23456");
    EXPECT_EQ(s->getRecordSize(2), 5);
    // The size of the store is the sum of its record sizes, here 0 + 5; the index is not counted.
    EXPECT_EQ(s->getSize(), 5);
    EXPECT_NE(s->getRecord(2), s->getRecord(2)) << "a new array every time";

    s->setRecord(2, source, 0, 10);
    EXPECT_EQ(bytes(s->getRecord(2)), "0123456789");
    EXPECT_EQ(s->getSize(), 10);

    ByteArray* buffer = byteArray("..............");
    // The ten bytes go to offset 3 of a buffer of 14, so three dots stay in front and one behind.
    // The answer is the number of bytes copied.
    EXPECT_EQ(s->getRecord(2, buffer, 3), 10);
    EXPECT_EQ(bytes(buffer), "...0123456789.");
    ByteArray* small = byteArray("........");
    // Eight bytes cannot hold ten. The room is checked before copying, so no part of the record is
    // written.
    EXPECT_EQ(s->getRecord(2, small, 0), 0);
    EXPECT_EQ(takePending(), ClassId::java_lang_ArrayIndexOutOfBoundsException);
    EXPECT_EQ(bytes(small), "........") << "a buffer without room is not touched";

    // A region outside the source array is refused whole.
    EXPECT_EQ(s->addRecord(source, 8, 5), 0);
    EXPECT_EQ(takePending(), ClassId::javax_microedition_rms_RecordStoreException);
    EXPECT_EQ(s->getNumRecords(), 2);
}

TEST_F(RecordStoreTest, MissingRecordFilesFailClearly) {
    RecordStore* s = openOk("lost");
    add(s, "a");
    add(s, "bb");
    fs::remove(recordFile("lost", 2));
    // The index still names id 2, so this is not an invalid id: the answer is null without an
    // exception, unlike for an id that was not given.
    EXPECT_EQ(s->getRecord(2), nullptr);
    EXPECT_EQ(takePending(), 0);
    EXPECT_EQ(s->getRecordSize(2), 0);
    EXPECT_EQ(s->getRecord(2, newByteArray(4), 0), 0);
    // The lost record counts as 0, which leaves the one byte of record 1.
    EXPECT_EQ(s->getSize(), 1);
    // A directory in the record's place must be handled like a missing file.
    fs::create_directory(recordFile("lost", 2));  // not a file
    EXPECT_EQ(s->getRecord(2), nullptr);
    EXPECT_EQ(s->getRecordSize(2), 0);
    EXPECT_EQ(takePending(), 0);
}

TEST_F(RecordStoreTest, FailedRecordWritesLeaveTheStoreAsItWas) {
    RecordStore* s = openOk("fail");
    add(s, "kept");
    const std::string index = readHost(storeFile("fail"));

    // Blocks the file of the record about to be added, whose id will be 2, while the index itself
    // could still be written.
    blockWrite(recordFile("fail", 2));
    EXPECT_EQ(add(s, "lost"), 0);
    EXPECT_EQ(takePending(), ClassId::javax_microedition_rms_RecordStoreException);
    EXPECT_EQ(ids(s), (std::vector<int32_t>{1}));
    EXPECT_EQ(s->lastRecordId, 1);
    // This holds because the record file is written before the index: a failure in the first step
    // leaves the index untouched.
    EXPECT_EQ(readHost(storeFile("fail")), index) << "the index never names the record";
    unblockWrite(recordFile("fail", 2));

    blockWrite(recordFile("fail", 1));
    s->setRecord(1, byteArray("replaced"), 0, 8);
    EXPECT_EQ(takePending(), ClassId::javax_microedition_rms_RecordStoreException);
    // The new contents go to a temporary file first, so a write that fails there does not harm the
    // old record.
    EXPECT_EQ(readHost(recordFile("fail", 1)), "kept");
    unblockWrite(recordFile("fail", 1));

    // The failed add did not use up its id, so 2 is given now.
    EXPECT_EQ(add(s, "next"), 2);
    EXPECT_EQ(takePending(), 0);
    EXPECT_EQ(folderFiles(), (std::set<std::string>{"rms_fail.rms", "rms_fail.rms_1.rms", "rms_fail.rms_2.rms"}))
        << "no temporary file stays";
}

TEST_F(RecordStoreTest, FailedIndexWritesRaiseAndKeepTheOldIndex) {
    RecordStore* s = openOk("index");
    add(s, "one");
    const std::string index = readHost(storeFile("index"));

    // Only the index is blocked this time, so adding fails in its second step, after the record's
    // own file.
    blockWrite(storeFile("index"));
    EXPECT_EQ(add(s, "two"), 0);
    EXPECT_EQ(pendingMessage(), "Cannot write record store index");
    EXPECT_EQ(takePending(), ClassId::javax_microedition_rms_RecordStoreException);
    // The new id must be taken back in memory as well, or the open store would list a record that
    // the index on disk lacks.
    EXPECT_EQ(ids(s), (std::vector<int32_t>{1}));
    EXPECT_EQ(s->lastRecordId, 1);

    s->closeRecordStore();
    // Closing writes the index too, so it raises the same class of exception.
    EXPECT_EQ(takePending(), ClassId::javax_microedition_rms_RecordStoreException);

    s->deleteRecord(1);
    EXPECT_EQ(takePending(), 0) << "deleteRecord drops the failure";
    // Deleting has to write the index before it empties the record file. In the other order, a
    // failure here would leave the index naming a record whose data is gone.
    EXPECT_EQ(readHost(recordFile("index", 1)), "one") << "the record is kept while the index names it";
    EXPECT_EQ(readHost(storeFile("index")), index);
    unblockWrite(storeFile("index"));

    RecordStore* again = open("index", false);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(bytes(again->getRecord(1)), "one");
}

TEST_F(RecordStoreTest, WritesNeverFollowLinks) {
    // Lies outside the store's folder, with contents that are a valid index, so the store can be
    // read through the link.
    const fs::path outside = base / "outside";
    const std::string precious = readHost(fixture("rms_ids_1_3.idx"));
    writeHost(outside, precious);
    fs::create_symlink(outside, storeFile("linked"));
    RecordStore* s = open("linked", false);  // the link is followed for reading
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(takePending(), 0);
    EXPECT_EQ(ids(s), (std::vector<int32_t>{1, 3}));
    // The index read through the link has 3 as its last id, so the new record gets 4, and adding
    // it rewrites the index.
    EXPECT_EQ(add(s, "data"), 4);
    EXPECT_EQ(takePending(), 0);
    EXPECT_EQ(readHost(outside), precious);
    // The finished temporary file takes the place of the link, so the link's target keeps its
    // bytes.
    EXPECT_FALSE(fs::is_symlink(storeFile("linked"))) << "the index replaced the link itself";
}

TEST_F(RecordStoreTest, HardLinksInTheFolderNeverReachTheOutsideFile) {
    const fs::path outside = base / "outside";
    const std::string precious = readHost(fixture("rms_ids_1_3.idx"));
    writeHost(outside, precious);
    // Links where the index, its temporary file and the next record's temporary file go.
    for (const fs::path& name : {storeFile("hard"), fs::path(storeFile("hard").string() + "~"),
                                 fs::path(recordFile("hard", 4).string() + "~")})
        fs::create_hard_link(outside, name);
    RecordStore* s = open("hard", false);  // read through the link
    ASSERT_NE(s, nullptr);
    EXPECT_EQ(takePending(), 0);
    EXPECT_EQ(ids(s), (std::vector<int32_t>{1, 3}));
    // The last id is 3, so the record written here is 4, the one whose temporary file name was
    // linked above. Opening that name for writing without removing it first would have changed the
    // outside file.
    EXPECT_EQ(add(s, "data"), 4);
    EXPECT_EQ(takePending(), 0);
    EXPECT_EQ(bytes(s->getRecord(4)), "data");
    EXPECT_EQ(readHost(outside), precious);
    // A count of 1 means that only the outside name is left, so none of the three links still
    // shares its contents.
    EXPECT_EQ(fs::hard_link_count(outside), 1u) << "every link was replaced or removed";

    fs::create_hard_link(outside, appFolder() / "plain.bin");
    File* file = File::make(str("\\Program Files\\Tarnvale\\Quillmoor\\plain.bin"));
    // The file layer does not replace the link as the store does: it refuses to open or create a
    // file that has a second hard link.
    EXPECT_EQ(File::openWrite(file), nullptr);
    EXPECT_FALSE(File::create(file));
    EXPECT_EQ(readHost(outside), precious);
}

TEST_F(RecordStoreTest, EnumerationWalksTheIdList) {
    RecordStore* s = openOk("walk");
    add(s, "a");
    add(s, "b");
    add(s, "c");
    // Leaves the ids 1 and 3, so a walk that counted up from 1 instead of using the list would
    // fail.
    s->deleteRecord(2);
    auto* e = newObject<javax_microedition_rms_RecordEnumerationImpl>(s);
    ASSERT_NE(e, nullptr);
    auto* itf = static_cast<javax_microedition_rms_RecordEnumeration*>(
        e->getInterface(ClassId::javax_microedition_rms_RecordEnumeration));
    ASSERT_NE(itf, nullptr);
    // Asking for an interface the object does not offer answers null.
    EXPECT_EQ(e->getInterface(ClassId::java_util_Enumeration), nullptr);
    EXPECT_EQ(itf->numRecords(), 2);
    EXPECT_FALSE(itf->hasPreviousElement());
    EXPECT_TRUE(itf->hasNextElement());
    EXPECT_EQ(itf->nextRecordId(), 1);
    // nextRecord moves on like nextRecordId but answers the contents; the second id is 3, whose
    // record is "c".
    EXPECT_EQ(bytes(itf->nextRecord()), "c");
    EXPECT_FALSE(itf->hasNextElement());
    EXPECT_EQ(itf->nextRecordId(), 0);
    // The message is the position in the list, 2 after two steps, and not a record id.
    EXPECT_EQ(pendingMessage(), "2");
    EXPECT_EQ(takePending(), ClassId::javax_microedition_rms_InvalidRecordIDException);
    EXPECT_TRUE(itf->hasPreviousElement());
    itf->reset();
    // After reset, the first step back answers the id at the start of the list; the next one lies
    // before it and raises.
    EXPECT_EQ(itf->previousRecordId(), 1);
    EXPECT_EQ(itf->previousRecordId(), 0);
    EXPECT_EQ(takePending(), ClassId::javax_microedition_rms_InvalidRecordIDException);
    EXPECT_FALSE(itf->isKeptUpdated());
}

TEST_F(RecordStoreTest, ListingIsAlwaysEmpty) {
    // A store with a record exists on disk, so the empty answer is not due to an empty folder.
    add(openOk("listed"), "a");
    ObjectArray* names = RecordStore::listRecordStores();
    ASSERT_NE(names, nullptr);
    EXPECT_EQ(names->m_length, 0);
}

// How the game saves and reads its one record (open, record 1, close).
TEST_F(RecordStoreTest, TheGamesSaveRecord) {
    auto read = [&]() -> ByteArray* {
        // The name comes from the string constants of the runtime; the file checked below shows
        // that it leads to the tvsave store.
        RecordStore* s = RecordStore::openRecordStore(getStringConstant(187), true);
        // An empty store has no record 1, and asking for it would raise an exception, so the count
        // is checked first.
        ByteArray* result = s->getNumRecords() < 1 ? nullptr : s->getRecord(1);
        s->closeRecordStore();
        return result;
    };
    auto save = [&](const std::string& data) {
        RecordStore* s = RecordStore::openRecordStore(getStringConstant(187), true);
        ByteArray* a = byteArray(data);
        // The first save adds the record, which gets id 1 in a new store; later saves replace it,
        // so the id that read asks for stays valid.
        if (s->getNumRecords() >= 1)
            s->setRecord(1, a, 0, a->m_length);
        else
            s->addRecord(a, 0, a->m_length);
        s->closeRecordStore();
    };
    EXPECT_EQ(read(), nullptr);
    EXPECT_TRUE(fs::exists(storeFile("tvsave"))) << "reading creates the store, empty";
    save("first save");
    save("second save");
    EXPECT_EQ(bytes(read()), "second save");
    RecordStore* s = open("tvsave", false);
    // Two saves leave a single id, which shows that the second one replaced the record and did not
    // add another.
    EXPECT_EQ(ids(s), (std::vector<int32_t>{1}));
    EXPECT_EQ(takePending(), 0);
}

}  // namespace
