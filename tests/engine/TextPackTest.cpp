// Text packs and text ids: tables filled from pack entries, texts decoded
// one at a time.
#include <iconv.h>

#include <random>
#include <string>
#include <vector>

#include "engine/GameEngine.h"
#include "tests/engine/EngineFixture.h"
#include "tools/databuild/LittleEndianWriter.h"
#include "tools/databuild/PackWriter.h"
#include "tools/databuild/TextPackWriter.h"

namespace {

using G = cGameEngine;
using databuild::PackEntry;

// glibc's converter as an independent UTF-8 decoder.
std::u16string iconvUtf16(const std::string& utf8) {
    iconv_t cd = iconv_open("UTF-16LE", "UTF-8");
    EXPECT_NE(cd, iconv_t(-1));
    // iconv takes a non-const pointer to its input and moves it along, so the conversion runs on a
    // copy.
    std::string in = utf8;
    // Two output bytes for each input byte are enough: one-byte forms give one UTF-16 unit, two-
    // and three-byte forms also give one, and four-byte forms give two.
    std::string out(in.size() * 2 + 2, '\0');
    char* inPtr = in.data();
    size_t inLeft = in.size();
    char* outPtr = out.data();
    size_t outLeft = out.size();
    EXPECT_NE(iconv(cd, &inPtr, &inLeft, &outPtr, &outLeft), size_t(-1)) << utf8;
    iconv_close(cd);
    std::u16string units;
    // iconv lowers outLeft by what it wrote, so the difference is the number of bytes produced and
    // the padding of the buffer is never read.
    for (size_t i = 0; i + 1 < out.size() - outLeft; i += 2) {
        // The low byte comes first, as UTF-16LE has it. The casts to uint8_t stop a byte such as
        // 0xE9 from being sign-extended: E9 00 must give 0x00E9, not 0xFFE9.
        units.push_back(char16_t(uint8_t(out[i]) | uint8_t(out[i + 1]) << 8));
    }
    return units;
}

PackEntry entryOf(std::vector<uint8_t> payload, bool packed = false) {
    PackEntry e;
    e.empty = false;
    e.packed = packed;
    e.payload = std::move(payload);
    return e;
}

// Builds a pack in which a text's position in the vector is its string index. Empty texts are left
// out of the map but still use up their index, so in {"", "", "", "", "", "", "Yes"} the last text
// stays string 6.
std::vector<uint8_t> textPack(int table, const std::vector<std::string>& texts) {
    databuild::TextTable t;
    t.table = table;
    for (size_t i = 0; i < texts.size(); ++i) {
        if (!texts[i].empty()) t.texts[int(i)] = texts[i];
    }
    return databuild::writeTextPack(t);
}

// A text pack with count strings "s<i>" (the first 2048 of them kept).
std::vector<uint8_t> numberedPack(int table, uint32_t count) {
    // The layout is the table number in one byte, the count in four, one four-byte end offset for
    // each string, then the string bytes without separators.
    databuild::LittleEndianWriter out;
    out.u8(uint8_t(table));
    out.u32(count);
    std::string bytes;
    for (uint32_t i = 0; i < count; ++i) {
        // The offsets go straight to the output while the string bytes are collected to follow
        // them. Each offset is the running total after its string: "s0" ends at 2, "s1" at 4, and
        // "s10" at 23.
        bytes += "s" + std::to_string(i);
        out.u32(uint32_t(bytes.size()));
    }
    out.bytes({reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()});
    return out.take();
}

class TextPackTest : public EngineFixture {
protected:
    // Looks a text up by its id, table << 11 | index, and returns its UTF-16 units for comparison
    // with a literal or with iconvUtf16.
    std::u16string text(int32_t id) { return units(G::getString(id)); }
};

const std::vector<std::string> kTexts = {
    "Yes",
    "caf\xC3\xA9 \xC2\x80 \xDF\xBF",                        // two-byte forms
    "",                                                        // empty
    "\xE2\x82\xAC" "100 \xE0\xA0\x80 \xEF\xBF\xBF",            // three-byte forms up to U+FFFF
    "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE6\x96\x87",
    "\\1red\\0 \x01\x05 %1 line\nbreak",                       // font codes stay as they are
};

// Multi-byte UTF-8 as glibc decodes it; empty texts, unknown tables and
// indexes beyond the count are null.
TEST_F(TextPackTest, DecodesTextsAsAnIndependentDecoderDoes) {
    Resources resources;
    // The blank entry 0 moves the two text packs to entries 1 and 2. They hold the same texts, one
    // stored plainly and one packed, so both ways of reading must give the same result.
    addPack(resources, "tx",
            databuild::writePack({{PackEntry{}, entryOf(textPack(3, kTexts)), entryOf(textPack(5, kTexts), true)}}));
    installResources(resources);

    G::loadTextPack(str("tx"), 1);
    G::loadTextPack(str("tx"), 2);  // packed
    // s_textTableOfEntry is indexed by pack entry and holds the table that entry filled, which
    // need not be the same number: entry 1 filled table 3.
    EXPECT_EQ(G::s_textTableOfEntry->data()[1], 3);
    EXPECT_EQ(G::s_textTableOfEntry->data()[2], 5);
    for (int table : {3, 5}) {
        EXPECT_EQ(G::s_textCount->data()[table], int32_t(kTexts.size()));
        for (size_t i = 0; i < kTexts.size(); ++i) {
            // The low 11 bits are the string index and the bits above them the table, so string 1
            // of table 3 has the id 3 * 2048 + 1 = 6145.
            const int32_t id = table << 11 | int32_t(i);
            if (kTexts[i].empty()) {
                EXPECT_EQ(G::getString(id), nullptr) << "an empty text is null";
            } else {
                EXPECT_EQ(text(id), iconvUtf16(kTexts[i])) << kTexts[i];
            }
        }
    }
    EXPECT_NE(G::getString(3 << 11), G::getString(3 << 11)) << "a new String every time";
    // In order: one past the last of the six texts, the highest index an id can hold, a table
    // nobody filled, table 0, a negative id, the first table number out of range, and the largest
    // id.
    for (int32_t id : {3 << 11 | 6, 3 << 11 | 2047, 4 << 11, 0, -1, 16 << 11, 0x7FFFFFFF}) {
        EXPECT_EQ(G::getString(id), nullptr) << id;
    }
}

TEST_F(TextPackTest, TablesComeFromTheEntriesFirstByte) {
    // Entries 1 and 2 both fill table 4; entry 3 fills table 1.
    Resources resources;
    addPack(resources, "tx",
            databuild::writePack({{PackEntry{}, entryOf(textPack(4, {"a", "b", "c", "first"})),
                                   entryOf(textPack(4, {"x", "y", "z", "second"})),
                                   entryOf(textPack(1, {"", "", "", "", "", "", "Yes"}))}}));
    installResources(resources);

    // Reloading relies on the tables that the first loadTextPack creates, so here it must neither
    // create them nor fill anything.
    G::reloadTextPack(str("tx"), 1);
    EXPECT_EQ(G::s_textTableOfEntry, nullptr) << "reloading before loading does nothing";
    EXPECT_EQ(G::getString(8195), nullptr);

    G::loadTextPack(str("tx"), 1);
    EXPECT_EQ(text(8195), u"first");  // table 4, string 3
    // Entry 2 also names table 4, so the same id 8195 = 4 * 2048 + 3 now gives the text of the
    // other pack.
    G::reloadTextPack(str("tx"), 2);
    EXPECT_EQ(text(8195), u"second") << "the later pack replaces the table";
    G::reloadTextPack(str("tx"), 3);
    EXPECT_EQ(text(2054), u"Yes");  // table 1, string 6
    EXPECT_EQ(G::s_textTableOfEntry->data()[3], 1);

    // The argument is the pack entry, not the table. Entry 3 filled table 1, so the texts of table
    // 1 go, the entry is marked -1, and table 4 keeps its texts.
    G::unloadTextPack(3);
    EXPECT_EQ(G::getString(2054), nullptr);
    EXPECT_EQ(G::s_textTableOfEntry->data()[3], -1);
    EXPECT_EQ(text(8195), u"second");
    G::loadTextPack(str("tx"), 2);  // frees the table of entry 2 first, then fills it again
    EXPECT_EQ(text(8192), u"x");
    EXPECT_EQ(G::s_packStream, nullptr) << "loading closes the pack";
}

// Only 2048 strings are kept; the offsets of the others are skipped, so the
// kept strings start where the string bytes do.
TEST_F(TextPackTest, MoreThan2048StringsAreCutAndStayAligned) {
    // The string bytes start at 1 + 4 + 3000 * 4 = 12005. A reader that stopped after the 2048
    // kept offsets would be at 8197 and would decode the other 952 offsets as text.
    const std::vector<uint8_t> bytes = numberedPack(1, 3000);
    Resources resources;
    addPack(resources, "tx", databuild::writePack({{entryOf(bytes), entryOf(bytes, true)}}));
    installResources(resources);
    // Entry 0 is stored plainly and entry 1 packed, so the surplus offsets must be skipped
    // correctly in both kinds of stream.
    for (int entry : {0, 1}) {
        G::loadTextPack(str("tx"), entry);
        ASSERT_EQ(G::s_textCount->data()[1], 2048) << entry;
        for (int32_t i : {0, 1, 999, 2047}) {
            EXPECT_EQ(text(1 << 11 | i), iconvUtf16("s" + std::to_string(i))) << entry;
        }
    }
    // The same bytes are read straight from a stream, with no entry size given. The result is the
    // number of the table filled.
    java_io_ByteArrayInputStream* in = streamOf(bytes);
    EXPECT_EQ(G::readTextPack(in), 1);
    EXPECT_EQ(G::s_textCount->data()[1], 2048);
}

// A pack that cannot be read whole changes nothing: the table keeps its
// texts and the entry fills no table.
TEST_F(TextPackTest, MalformedPacksLeaveTheTableAsItWas) {
    std::vector<uint8_t> tableSixteen = textPack(2, {"ab"});
    // Byte 0 is the table number, and 16 is the first value past the last table.
    tableSixteen[0] = 16;
    std::vector<uint8_t> descending = textPack(2, {"ab", "cd"});
    // With two strings the end offsets lie at bytes 5 to 8 and 9 to 12. Changing their low bytes
    // turns 2, 4 into 3, 2.
    descending[5] = 3;  // end offsets 3, then 2
    descending[9] = 2;
    std::vector<uint8_t> truncated = textPack(2, {"abc", "def"});
    // Six string bytes are promised by the offsets, but only four remain.
    truncated.resize(truncated.size() - 2);
    std::vector<uint8_t> claimsMore = textPack(2, {"ab"});
    claimsMore[5] = 200;  // 200 string bytes in an entry of 11
    std::vector<uint8_t> negative = textPack(2, {"ab"});
    // Bytes 1 to 4 are the count, low byte first, so byte 4 carries the sign: a count of 1 becomes
    // 0x80000001.
    negative[4] = 0x80;
    struct Case {
        const char* what;
        std::vector<uint8_t> bytes;
        std::string log;
    };
    const std::vector<Case> cases = {
        {"table 16", tableSixteen, "table 16 is outside 0 to 15"},
        {"descending offsets", descending, "the offsets are not ascending"},
        {"cut strings", truncated, "the strings run past the pack"},
        {"more than the entry", claimsMore, "the strings run past the pack"},
        {"negative count", negative, "negative string count"},
        {"no count", {2, 1, 0}, "the pack is shorter than its table number and count"},
    };
    // Entry 0 is a good pack for table 2. Apart from the table 16 case, the bad packs name table 2
    // as well, so one that was accepted by mistake would overwrite "kept".
    std::vector<PackEntry> entries = {entryOf(textPack(2, {"kept"}))};
    for (const Case& c : cases) entries.push_back(entryOf(c.bytes));
    // A stored entry straight after each, which a pack running on would read.
    entries.push_back(entryOf(textPack(2, {"after"})));
    Resources resources;
    addPack(resources, "tx", databuild::writePack({entries}));
    installResources(resources);

    G::loadTextPack(str("tx"), 0);
    for (size_t i = 0; i < cases.size(); ++i) {
        // Case i lies one entry further on, because entry 0 holds the good pack.
        const int entry = int(i) + 1;
        const std::string log = logOf([&] { G::reloadTextPack(str("tx"), entry); });
        EXPECT_NE(log.find(cases[i].log), std::string::npos) << cases[i].what << ":\n" << log;
        EXPECT_NE(log.find("entry " + std::to_string(entry) + " of pack \"tx\" holds no valid text pack"),
                  std::string::npos)
            << log;
        // The first text of table 2 is checked after every bad pack, so a failure points to the
        // case that damaged the table.
        EXPECT_EQ(text(2 << 11), u"kept") << cases[i].what;
        EXPECT_EQ(G::s_textTableOfEntry->data()[entry], -1) << cases[i].what;
    }
    // Without an entry's size, the end of the stream ends the strings.
    std::string log = logOf([&] { EXPECT_EQ(G::readTextPack(streamOf(truncated)), -1); });
    EXPECT_NE(log.find("the pack ends inside its strings"), std::string::npos) << log;
    EXPECT_EQ(text(2 << 11), u"kept");

    log = logOf([&] { G::loadTextPack(str("tx"), 16); });
    EXPECT_NE(log.find("cGame.loadTextPack: text pack entry 16 is outside 0 to 15"), std::string::npos) << log;
}

TEST_F(TextPackTest, RandomDamageNeverReadsOutside) {
    // The fixed seed makes every run damage the same bytes, so a failing round can be repeated.
    std::mt19937 random(99);
    const std::vector<uint8_t> good = textPack(6, kTexts);
    for (int round = 0; round < 2000; ++round) {
        std::vector<uint8_t> bytes = good;
        // One to three bytes anywhere in the pack are overwritten, which can hit the table number,
        // the count, the offsets or the texts. After that, up to two bytes are cut from the end.
        for (int i = 0, flips = 1 + int(random() % 3); i < flips; ++i) bytes[random() % bytes.size()] = uint8_t(random());
        bytes.resize(bytes.size() - random() % 3);
        logOf([&] {
            const int32_t table = G::readTextPack(streamOf(bytes), int32_t(bytes.size()));
            // A negative result means the pack was refused, so there is no table to look into.
            // Damage that still leaves a valid pack goes on to the lookups.
            if (table < 0) return;
            // The indexes run from -1 to one past the last string. The mask keeps each id inside
            // the table just filled: -1 becomes 2047, and with a full table 2048 becomes 0.
            for (int32_t i = -1; i <= G::s_textCount->data()[table]; ++i) G::getString(table << 11 | (i & 0x7FF));
        });
        // Refused or accepted, a damaged pack must not leave an exception pending, since it would
        // carry over into the next round.
        ASSERT_EQ(getPendingException(), nullptr) << "round " << round;
    }
}

}  // namespace
