/*
 * Checks how a MIDlet builds its property table from the app.jad entry of data.bar and answers
 * getAppProperty from it. Each test first writes an archive into the app folder, then creates an
 * IdleMIDlet and compares the table's size and the answers with what the text should give. The
 * archive has to be in place before the first lookup, because its index is loaded once per
 * runtime. A test that goes through several archives therefore restarts the runtime for each one.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/shell/MIDlet.h"
#include "runtime/java/Hashtable.h"
#include "tests/platform/StorageFixture.h"
#include "tests/support/IdleMidlet.h"
#include "tools/databuild/ArchiveWriter.h"
#include "tools/databuild/DeviceRootBuilder.h"

namespace {

class AppPropertiesTest : public StorageFixture {
protected:
    // Adds app.jad after another entry, so finding it takes a real index lookup and its bytes end
    // the archive. The truncation test relies on that order.
    void installJad(const std::string& jad) {
        databuild::ArchiveWriter archive;
        archive.add("other.bin", {1, 2, 3});
        archive.add("app.jad", std::vector<uint8_t>(jad.begin(), jad.end()));
        const std::vector<uint8_t> bytes = archive.build();
        writeHost(appFolder() / "data.bar", std::string(bytes.begin(), bytes.end()));
    }
    // Creating the object already fills its property table, so a missing or damaged app.jad must
    // leave no exception pending here.
    IdleMIDlet* midlet() {
        IdleMIDlet* m = newObject<IdleMIDlet>();
        EXPECT_NE(m, nullptr);
        EXPECT_EQ(takePending(), 0);
        return m;
    }
    std::u16string property(IdleMIDlet* m, const char16_t* name) { return units(m->getAppProperty(wide(name))); }
};

TEST_F(AppPropertiesTest, LinesSplitAtTheFirstColonAndAreTrimmed) {
    const struct {
        const char* label;
        std::string jad;
        std::map<std::u16string, std::u16string> expected;
    } cases[] = {
        {"line feeds", "A: 1\nB:2\n", {{u"A", u"1"}, {u"B", u"2"}}},
        {"carriage return and line feed", "A: 1\r\nB:2\r\n", {{u"A", u"1"}, {u"B", u"2"}}},
        {"no final line feed", "A:1\r\nB:2", {{u"A", u"1"}, {u"B", u"2"}}},
        {"second colon", "Url: http://host:80/p?a=b:c\n", {{u"Url", u"http://host:80/p?a=b:c"}}},
        {"duplicates keep the later line", "K:1\nK: 2\nK :3\n", {{u"K", u"3"}}},
        {"spaces and tabs", " \t Name \t : \t two words \t \r\n", {{u"Name", u"two words"}}},
        {"lines without a colon", "\nA:1\n\nno colon here\r\n\r\nB:2\n", {{u"A", u"1"}, {u"B", u"2"}}},
        {"empty value and name", "A:\n:v\n", {{u"A", u""}, {u"", u"v"}}},
        {"one character per byte", "N:caf\xc3\xa9 \xff", {{u"N", u"caf\u00c3\u00a9 \u00ff"}}},
        {"empty file", "", {}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        // The runtime is stopped before data.bar is replaced, and the new one reads the index
        // afresh. Without the restart every case after the first would see the first archive's
        // index.
        stopRuntime();
        installJad(c.jad);
        startRuntime(1 << 20, 4 << 20, storage_test::storagePool());
        IdleMIDlet* m = midlet();
        ASSERT_NE(m->properties, nullptr);
        // The lookups below only cover expected names. The size also catches surplus entries, such
        // as one made from "no colon here" or three separate ones for the K lines.
        EXPECT_EQ(m->properties->size(), int32_t(c.expected.size()));
        for (const auto& [name, value] : c.expected) EXPECT_EQ(property(m, name.c_str()), value);
    }
}

TEST_F(AppPropertiesTest, MissingPropertiesAnswerTheFixedText) {
    installJad("Key: value\n");
    IdleMIDlet* m = midlet();
    EXPECT_EQ(property(m, u"Key"), u"value");
    EXPECT_EQ(property(m, u"key"), u"PROPERTY VALUE EMPTY") << "names match case-sensitively";
    EXPECT_EQ(property(m, u"Ke"), u"PROPERTY VALUE EMPTY");
    EXPECT_EQ(units(m->getAppProperty(nullptr)), u"PROPERTY VALUE EMPTY");
    EXPECT_NE(m->getAppProperty(str("x")), m->getAppProperty(str("x"))) << "a new String each time";
    // Java's default table has 11 slots and a load factor of 0.75, and 11 * 0.75 = 8.25 is cut to
    // 8.
    EXPECT_EQ(m->properties->threshold, 8);
    EXPECT_EQ(m->properties->capacity(), 11);
}

TEST_F(AppPropertiesTest, WithoutAppJadEveryPropertyIsMissing) {
    databuild::ArchiveWriter archive;
    archive.add("other.bin", {1});
    const std::vector<uint8_t> bytes = archive.build();
    writeHost(appFolder() / "data.bar", std::string(bytes.begin(), bytes.end()));
    IdleMIDlet* m = midlet();
    // The table exists and is empty, although readJad itself answers null.
    EXPECT_EQ(m->properties->size(), 0);
    EXPECT_EQ(property(m, u"MIDlet-Version"), u"PROPERTY VALUE EMPTY");
    EXPECT_EQ(javax_microedition_midlet_MIDlet::readJad(), nullptr);
}

TEST_F(AppPropertiesTest, AppJadCutOffByATruncatedArchive) {
    installJad("A:1\nB:2\n");
    const std::string whole = readHost(appFolder() / "data.bar");
    writeHost(appFolder() / "data.bar", whole.substr(0, whole.size() - 3));  // app.jad's bytes come last
    IdleMIDlet* m = nullptr;
    const std::string log = logOf([&] { m = midlet(); });
    // The cut leaves "A:1\nB", yet even the complete first line is dropped: a partly read app.jad
    // gives no properties at all.
    EXPECT_EQ(m->properties->size(), 0);
    EXPECT_NE(log.find("readJad"), std::string::npos) << log;
}

TEST_F(AppPropertiesTest, DemoDeviceRootAnswersItsProperties) {
    const std::filesystem::path data = std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data";
    databuild::DeviceRootBuilder(data, root).build();
    std::ifstream in(data / "app.jad.json");
    const nlohmann::json table = nlohmann::json::parse(in);
    IdleMIDlet* m = midlet();
    // An empty table would let the loop below pass without checking anything.
    ASSERT_GT(table.size(), 0u);
    EXPECT_EQ(m->properties->size(), int32_t(table.size()));
    for (const auto& row : table) {
        const std::string name = row["name"], value = row["value"];
        EXPECT_EQ(String::toCString(m->getAppProperty(str(name.c_str()))), value) << name;
    }
}

}  // namespace
