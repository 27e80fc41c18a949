/*
 * Pins the exact bytes ArchiveWriter builds and the names, counts and sizes it refuses. Resources
 * go in through add and come out of build as one file: a count, an index of names, offsets and
 * sizes, then the data. The layout tests compare that file with bytes written by hand, and the
 * lookup test reads it back through the devicefmt helpers. A bad name or one entry too many is
 * refused by add, while the size limit given to the constructor is applied by build.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/tools/DeviceFormats.h"
#include "tools/databuild/ArchiveWriter.h"
#include "tools/databuild/DataBuildError.h"

using namespace databuild;
using devicefmt::bytesOf;

namespace {

// Gives the refusal's message, or "" when the name was accepted. An accepted name stays in the
// archive with one byte of data, so it counts in later calls.
std::string addError(ArchiveWriter& archive, const std::string& name) {
    try {
        archive.add(name, {1});
    } catch (const DataBuildError& e) {
        return e.what();
    }
    return "";
}

TEST(ArchiveWriter, EmptyArchiveIsACountOfZero) {
    const std::vector<uint8_t> bytes = ArchiveWriter().build();
    EXPECT_EQ(bytes, (std::vector<uint8_t>{0, 0}));
    EXPECT_TRUE(devicefmt::readArchiveIndex(bytes).empty());
    EXPECT_FALSE(devicefmt::findResource(bytes, u"constants.bin"));
}

TEST(ArchiveWriter, IndexThenResourcesWithAbsoluteOffsets) {
    ArchiveWriter archive;
    archive.add("a", bytesOf("xyz"));
    archive.add("b", {});
    // The empty resource moves nothing on: b and c both start at 35 + 3 = 38, and only their sizes
    // tell them apart.
    archive.add("c", bytesOf("Q"));
    // 2 + 3 entries of (2 + 1 + 4 + 4) = 35 bytes of index.
    const std::vector<uint8_t> expected = {
        0, 3,
        0, 1, 'a', 0, 0, 0, 35, 0, 0, 0, 3,
        0, 1, 'b', 0, 0, 0, 38, 0, 0, 0, 0,
        0, 1, 'c', 0, 0, 0, 38, 0, 0, 0, 1,
        'x', 'y', 'z', 'Q',
    };
    EXPECT_EQ(archive.build(), expected);
}

TEST(ArchiveWriter, ReaderFindsEveryResource) {
    ArchiveWriter archive;
    archive.add("constants.bin", bytesOf("pool"));
    archive.add("app.jad", bytesOf("A: b\r\n"));
    archive.add("caf\xC3\xA9/\xE2\x82\xAC.txt", bytesOf("non-ASCII name"));  // café/€.txt
    // The length 8 is given because the name holds a zero character, where a plain C string would
    // end.
    archive.add(std::string("nul\0.bin", 8), bytesOf("U+0000 in a name"));
    archive.add("empty", {});
    EXPECT_EQ(archive.count(), 5u);
    const std::vector<uint8_t> file = archive.build();

    const auto index = devicefmt::readArchiveIndex(file);
    ASSERT_EQ(index.size(), 5u);
    EXPECT_EQ(index[2].name, u"caf\u00E9/\u20AC.txt");
    EXPECT_EQ(index[3].name, std::u16string(u"nul\0.bin", 8));

    // No content means the lookup must fail; "" means it must find a resource of no bytes.
    struct Lookup {
        std::u16string name;
        std::optional<std::string> content;
    };
    const std::vector<Lookup> lookups = {
        {u"constants.bin", "pool"},
        {u"/constants.bin", "pool"},
        {u"CONSTANTS.BIN", "pool"},
        {u"/App.Jad", "A: b\r\n"},
        {u"caf\u00E9/\u20AC.txt", "non-ASCII name"},
        {u"CAF\u00E9/\u20AC.TXT", "non-ASCII name"},
        {u"caf\u00C9/\u20AC.txt", std::nullopt},  // only ASCII letters fold
        {std::u16string(u"nul\0.bin", 8), "U+0000 in a name"},
        {u"empty", ""},
        {u"constants.bi", std::nullopt},
        {u"constants.binx", std::nullopt},
        {u"//constants.bin", std::nullopt},
    };
    for (const auto& l : lookups) {
        const auto found = devicefmt::findResource(file, l.name);
        // Fatal on a mismatch, so the content is read below only when both sides have one.
        ASSERT_EQ(found.has_value(), l.content.has_value()) << std::string(l.name.begin(), l.name.end());
        if (found) {
            EXPECT_EQ(std::string(found->begin(), found->end()), *l.content);
        }
    }
}

TEST(ArchiveWriter, RefusesNamesTheLookupCannotReach) {
    ArchiveWriter archive;
    archive.add("app.jad", {});
    const std::vector<std::pair<std::string, std::string>> cases = {
        {"app.jad", "same name as \"app.jad\""},
        {"APP.JAD", "same name as \"app.jad\""},
        {"/data.bin", "leading \"/\""},
        {"", "empty name"},
        {"bad\xC3", "malformed UTF-8"},
        {std::string(65536, 'n'), "longer than 65535 bytes"},
    };
    for (const auto& [name, expected] : cases) {
        const std::string message = addError(archive, name);
        EXPECT_NE(message.find(expected), std::string::npos) << name.substr(0, 20) << " gave \"" << message << "\"";
    }
    EXPECT_EQ(archive.count(), 1u) << "refused names add nothing";
    // 65535 bytes of name still fit; U+0000 counts two bytes.
    EXPECT_EQ(addError(archive, std::string(65535, 'n')), "");
    // 65533 + 2 = 65535 bytes, the longest name that fits; one more letter below makes 65536.
    EXPECT_EQ(addError(archive, std::string(65533, 'm') + std::string(1, '\0')), "");
    EXPECT_NE(addError(archive, std::string(65534, 'm') + std::string(1, '\0')).find("65535"), std::string::npos);
}

TEST(ArchiveWriter, RefusesTooManyEntriesAndTooLargeArchives) {
    ArchiveWriter many;
    // The names run from 0 to 32766, so "32767" is a new name and can only be refused for the
    // count.
    for (int i = 0; i < 32767; ++i) many.add(std::to_string(i), {});
    EXPECT_NE(addError(many, "32767").find("32767"), std::string::npos);
    const std::vector<uint8_t> file = many.build();
    // The count is stored high byte first: 32767 is 0x7F, 0xFF.
    EXPECT_EQ(file[0], 0x7F);
    EXPECT_EQ(file[1], 0xFF);

    // Index 2 + (2 + 1 + 8) = 13 bytes, then 7 bytes of data: 20 in all.
    ArchiveWriter fits(20);
    fits.add("r", std::vector<uint8_t>(7));
    EXPECT_EQ(fits.build().size(), 20u);
    ArchiveWriter tooLarge(19);
    // Accepted here although the archive will need 20 bytes; only build compares the total with
    // 19.
    tooLarge.add("r", std::vector<uint8_t>(7));
    EXPECT_THROW(tooLarge.build(), DataBuildError);
}

}  // namespace
