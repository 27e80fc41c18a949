// The save buffer's sections against an independent layout (save_layout.py,
// run through python3), the fresh buffer, and the checks a stored record
// passes before it is loaded.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include "tests/game/shell/ShellFixture.h"

namespace {

using S = cGame::SaveSection;
using Name = std::optional<std::u16string>;

// Holds one journey as plain C++ values and moves it two ways: apply puts it into the game's
// statics, and layout sends it as JSON to a Python script that builds the expected save bytes.
// Tests store the statics and compare the buffer with the script's bytes, or load the script's
// bytes and compare the statics with the journey. Because the expected bytes do not come from the
// code under test, a mistake made alike in storing and loading still shows. The last test uses no
// journey and puts single values into an otherwise blank record.
struct Journey {
    int32_t options = 0;
    // The 71 words of the game state, the same count the loops below use.
    std::vector<int32_t> gameState = std::vector<int32_t>(71);
    // An empty optional stands for a null name, which is not the same input as an empty string.
    std::vector<Name> partyNames;
    std::vector<int32_t> cooldowns = std::vector<int32_t>(54);
    // Flattened from 44 x 20 x 5 shorts, the last index running fastest.
    std::vector<int32_t> journal = std::vector<int32_t>(4400);
    std::vector<int32_t> visited = std::vector<int32_t>(44);
    // Flattened from 58 rows of 3 shorts.
    std::vector<int32_t> objectives = std::vector<int32_t>(174);
    // Flattened from 44 x 5 x 7 shorts.
    std::vector<int32_t> legEntries = std::vector<int32_t>(1540);
    // Wider than its place in the buffer, which keeps 16 bits: 70000 comes back as 70000 - 65536 =
    // 4464.
    int32_t nextLegEntry = 0;
    int32_t autosave = 0;
    // Goes to s_minigameBasePlayed, while awardLevels goes to s_minigameExtraPlayed.
    std::vector<int32_t> awards = std::vector<int32_t>(10);
    std::vector<int32_t> awardLevels = std::vector<int32_t>(10);
    std::vector<Name> resultsNames;
    // Five pairs laid end to end, the score at 2 * i and the title at 2 * i + 1.
    std::vector<int32_t> results = std::vector<int32_t>(10);
};

// Values of every sign in every table; seed makes two journeys differ.
Journey patterned(int32_t seed, std::vector<Name> party, std::vector<Name> results, int32_t autosave, int32_t leg) {
    Journey j;
    j.options = 0x1B ^ seed;
    // Odd words are negative. With seed 0 word 1 is -0x01010101, the bytes FE FE FE FF, so a wrong
    // byte order shows; the largest product, for n = 70, still fits in 32 bits.
    for (int32_t n = 0; n < 71; ++n) j.gameState[size_t(n)] = (n * 0x01010101 + seed) * (n % 2 ? -1 : 1);
    // The cast wraps the value into a signed byte: with seed 0 entry 50 is 250 - 120 = 130 and
    // becomes -126.
    for (int32_t i = 0; i < 54; ++i) j.cooldowns[size_t(i)] = int8_t(i * 5 - 120 + seed);
    // Wraps into 16 bits in the same way: with seed 0 entry 1700 is 62900 - 30000 = 32900 and
    // becomes -32636.
    for (int32_t k = 0; k < 4400; ++k) j.journal[size_t(k)] = int16_t(k * 37 - 30000 + seed);
    for (int32_t i = 0; i < 44; ++i) j.visited[size_t(i)] = (i + seed) % 3 - 1;
    for (int32_t k = 0; k < 174; ++k) j.objectives[size_t(k)] = int16_t(k * 301 - 20000 - seed);
    // Starts at the lowest short for seed 0 and rises by 41 to 30331, so nearly the whole range is
    // used without wrapping.
    for (int32_t k = 0; k < 1540; ++k) j.legEntries[size_t(k)] = int16_t(k * 41 - 32768 + seed);
    for (int32_t i = 0; i < 10; ++i) {
        // With seed 0 each entry has a single bit, from 0x8000, which is -32768 as a short, down
        // to 0x40. The seed is added after the cast.
        j.awards[size_t(i)] = int16_t(0x8000 >> i) + seed;
        j.awardLevels[size_t(i)] = int16_t(i * 1000 - 5000);
    }
    for (int32_t i = 0; i < 10; ++i) j.results[size_t(i)] = (i % 2 ? -1 : 1) * (i * 100003 + seed);
    j.partyNames = std::move(party);
    j.resultsNames = std::move(results);
    j.autosave = autosave;
    j.nextLegEntry = leg;
    return j;
}

std::string jsonName(const Name& n) {
    if (!n) return "null";
    std::string out = "\"";
    // Room for the backslash, the u, four hex digits and the closing zero, seven in all; a
    // char16_t never needs more than four digits.
    char unit[8];
    for (char16_t c : *n) {
        std::snprintf(unit, sizeof unit, "\\u%04x", unsigned(c));
        out += unit;
    }
    return out + "\"";
}

// The callback must return a std::string, since the + joins it to a plain character pointer. An
// empty list gives "[]".
template <class T, class F>
std::string jsonList(const std::vector<T>& values, F each) {
    std::string out = "[";
    for (size_t i = 0; i < values.size(); ++i) out += (i ? "," : "") + each(values[i]);
    return out + "]";
}

std::string jsonInts(const std::vector<int32_t>& v) {
    return jsonList(v, [](int32_t x) { return std::to_string(x); });
}

// Two lower-case digits a byte, high half first: 0xA5 becomes "a5". The script's answer is read
// back in the same order.
std::string toHex(const std::vector<uint8_t>& bytes) {
    static const char kDigits[] = "0123456789abcdef";
    std::string out;
    for (uint8_t b : bytes) {
        out += kDigits[b >> 4];
        out += kDigits[b & 15];
    }
    return out;
}

class SaveBufferTest : public ShellFixture {
protected:
    void SetUp() override {
        ShellFixture::SetUp();
        // A problem or a kept-record flag left by an earlier test would otherwise carry over, as
        // both are statics.
        cGame::s_storedRecordKept = false;
        cGame::s_saveProblem = cGame::SaveProblem::NONE;
    }

    // The buffer save_layout.py makes of the journey over those bytes.
    std::vector<uint8_t> layout(const Journey& j, const std::vector<uint8_t>& over,
                                const std::vector<int32_t>& sections = {}) {
        // The starting bytes travel with the request, so the script can leave whatever it does not
        // write as it was.
        std::string json = "{\"base\":\"" + toHex(over) + "\"";
        // With no list the key is left out; the round trip compares that answer with what
        // saveAllSections writes.
        if (!sections.empty()) json += ",\"sections\":" + jsonInts(sections);
        json += ",\"options\":" + std::to_string(j.options) + ",\"gameState\":" + jsonInts(j.gameState) +
                ",\"partyNames\":" + jsonList(j.partyNames, jsonName) + ",\"cooldowns\":" + jsonInts(j.cooldowns) +
                ",\"journal\":" + jsonInts(j.journal) + ",\"visited\":" + jsonInts(j.visited) +
                ",\"objectives\":" + jsonInts(j.objectives) + ",\"legEntries\":" + jsonInts(j.legEntries) +
                ",\"nextLegEntry\":" + std::to_string(j.nextLegEntry) + ",\"autosave\":" + std::to_string(j.autosave) +
                ",\"awards\":" + jsonInts(j.awards) + ",\"awardLevels\":" + jsonInts(j.awardLevels) +
                ",\"resultsNames\":" + jsonList(j.resultsNames, jsonName) + ",\"results\":[";
        // The flat results are regrouped into five [score, title] pairs.
        for (size_t i = 0; i < 5; ++i)
            json += (i ? ",[" : "[") + std::to_string(j.results[2 * i]) + "," + std::to_string(j.results[2 * i + 1]) + "]";
        json += "]}";
        const std::string input = (base / "layout.json").string();
        // The unnamed stream closes at the end of this statement, so the file is complete before
        // the script opens it.
        std::ofstream(input) << json;
        // The pipe below is opened for reading only, so the JSON reaches the script as redirected
        // input. The quotes keep paths with spaces in one piece.
        const std::string command = std::string("\"") + TV_PYTHON + "\" \"" + TV_SAVE_LAYOUT + "\" < \"" + input + "\"";
        FILE* p = ::popen(command.c_str(), "r");
        // ASSERT_NE cannot be used in a function that returns a value, so the lines below have to
        // cope with a null pipe themselves.
        EXPECT_NE(p, nullptr);
        std::string hex;
        char chunk[4096];
        for (size_t n; p != nullptr && (n = std::fread(chunk, 1, sizeof chunk, p)) > 0;) hex.append(chunk, n);
        // pclose gives the command's exit status, and anything but 0 fails the test with the
        // command shown. A pipe that never opened counts as -1.
        EXPECT_EQ(p != nullptr ? ::pclose(p) : -1, 0) << command;
        std::vector<uint8_t> out;
        // Reads digits in pairs, "a5" giving 165. The bound i + 1 leaves out a single trailing
        // character, such as a newline after an even number of digits.
        for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(uint8_t(std::stoi(hex.substr(i, 2), nullptr, 16)));
        EXPECT_EQ(out.size(), size_t(S::SIZE));
        return out;
    }

    // A missing name becomes a null pointer and u"" a real empty string, so both inputs reach the
    // code under test.
    static String* stringOf(const Name& n) {
        if (!n) return nullptr;
        CharArray* chars = newCharArray(int32_t(n->size()));
        for (size_t i = 0; i < n->size(); ++i) chars->data()[i] = (*n)[i];
        return String::valueOf(chars, 0, chars->m_length);
    }
    // Five slots whatever the list's length; a list longer than five would write past the array.
    static ObjectArray* names(const std::vector<Name>& list) {
        ObjectArray* a = newObjectArray(5);
        for (size_t i = 0; i < list.size(); ++i) {
            String* s = stringOf(list[i]);
            a->data()[i] = s;
        }
        return a;
    }
    // The descriptor needs one bracket for each entry of dims, and flat must hold at least their
    // product, because k is not checked against its size. With {44, 20, 5} the cell [1][0][0]
    // takes flat[100].
    static ObjectArray* shortTable(const char* descriptor, std::vector<int32_t> dims, const std::vector<int32_t>& flat) {
        auto* table = static_cast<ObjectArray*>(newMultiArray(descriptor, int32_t(dims.size()), dims.data()));
        size_t k = 0;
        for (int32_t a = 0; a < table->m_length; ++a) {
            Object* row = table->data()[a];
            // Two dimensions mean that the rows are already the short arrays; with three there is
            // one more level of object arrays to go through.
            if (dims.size() == 2) {
                for (int32_t c = 0; c < dims[1]; ++c) static_cast<ShortArray*>(row)->data()[c] = int16_t(flat[k++]);
                continue;
            }
            for (int32_t b = 0; b < dims[1]; ++b) {
                auto* cell = static_cast<ShortArray*>(static_cast<ObjectArray*>(row)->data()[b]);
                for (int32_t c = 0; c < dims[2]; ++c) cell->data()[c] = int16_t(flat[k++]);
            }
        }
        return table;
    }
    static ByteArray* byteTable(const std::vector<int32_t>& v) {
        ByteArray* a = newByteArray(int32_t(v.size()));
        for (size_t i = 0; i < v.size(); ++i) a->data()[i] = int8_t(v[i]);
        return a;
    }

    // The statics the journey describes.
    static void apply(const Journey& j) {
        cGame::s_options = j.options;
        for (int32_t n = 0; n < 71; ++n) cGame::s_gameState->data()[n] = j.gameState[size_t(n)];
        cGame::s_partyNames = names(j.partyNames);
        cGame::s_eventCooldowns = byteTable(j.cooldowns);
        cGame::s_journal = shortTable("[[[S", {44, 20, 5}, j.journal);
        cGame::s_visited = byteTable(j.visited);
        cGame::s_objectives = shortTable("[[S", {58, 3}, j.objectives);
        cGame::s_addedLegEntries = shortTable("[[[S", {44, 5, 7}, j.legEntries);
        cGame::s_nextLegEntry = j.nextLegEntry;
        cGame::s_autosaveScript = j.autosave;
        for (int32_t i = 0; i < 10; ++i) {
            cGame::s_minigameBasePlayed->data()[i] = int16_t(j.awards[size_t(i)]);
            cGame::s_minigameExtraPlayed->data()[i] = int16_t(j.awardLevels[size_t(i)]);
        }
        cGame::s_resultsNames = names(j.resultsNames);
        for (int32_t i = 0; i < 5; ++i) {
            auto* row = static_cast<IntArray*>(cGame::s_resultsTable->data()[i]);
            row->data()[0] = j.results[size_t(2 * i)];
            row->data()[1] = j.results[size_t(2 * i + 1)];
        }
    }

    static void setBuffer(const std::vector<uint8_t>& bytes) {
        cGame::s_saveBuffer = newByteArray(int32_t(bytes.size()));
        for (size_t i = 0; i < bytes.size(); ++i) cGame::s_saveBuffer->data()[i] = int8_t(bytes[i]);
    }
    static std::vector<uint8_t> buffer() { return bytesOf(cGame::s_saveBuffer); }

    // The first offset where the buffers differ, -1 when none.
    static long firstDifference(const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
        // Gives one offset instead of two dumps of 12780 bytes, so a failure points straight at a
        // place in the save layout.
        for (size_t i = 0; i < std::min(a.size(), b.size()); ++i)
            if (a[i] != b[i]) return long(i);
        // When one buffer is merely the start of the other, the shorter length counts as the first
        // difference.
        return a.size() == b.size() ? -1 : long(std::min(a.size(), b.size()));
    }

    // Null gets a text of its own, so an expected u"" passes only for a real empty string.
    static std::u16string text(Object* s) {
        return s == nullptr ? u"(null)" : units(static_cast<String*>(s));
    }
    // Undoes shortTable by walking down to the short arrays and joining them in index order.
    // Anything that is not a short array is taken for an object array, so other element types must
    // not be passed.
    static std::vector<int32_t> flatShorts(Object* table) {
        std::vector<int32_t> out;
        auto* a = static_cast<Array*>(table);
        if (a->m_classId == ClassId::ShortArray) {
            for (int32_t i = 0; i < a->m_length; ++i) out.push_back(static_cast<ShortArray*>(a)->data()[i]);
            return out;
        }
        for (int32_t i = 0; i < a->m_length; ++i) {
            std::vector<int32_t> inner = flatShorts(static_cast<ObjectArray*>(a)->data()[i]);
            out.insert(out.end(), inner.begin(), inner.end());
        }
        return out;
    }
    // The elements are signed bytes, so a cooldown of -120 comes out as -120 and not as 136.
    static std::vector<int32_t> bytesAsInts(ByteArray* a) {
        std::vector<int32_t> out;
        for (int32_t i = 0; i < a->m_length; ++i) out.push_back(a->data()[i]);
        return out;
    }
};

std::vector<uint8_t> pattern() {
    std::vector<uint8_t> v(static_cast<size_t>(S::SIZE));
    // Neighbouring bytes differ, which makes a shifted write visible: byte 0 is A5, byte 1 is A5 ^
    // 07 = A2, and byte 37 uses the low byte of 259, giving A5 ^ 03 = A6.
    for (size_t i = 0; i < v.size(); ++i) v[i] = uint8_t(0xA5 ^ (i * 7));
    return v;
}

TEST_F(SaveBufferTest, SectionsMatchTheIndependentLayoutBothWays) {
    const struct {
        const char* what;
        // Between them the two journeys cover names at and over the limit of seven characters,
        // null names, a letter beyond one byte, and a next leg entry both too big for 16 bits and
        // negative.
        Journey journey;
    } cases[] = {
        {"names of 0, 7 and 8 characters, autosave -1, null results names",
         patterned(0, {u"", u"Abcdefg", u"Abcdefgh", u"\u0141od\u00e9", u"Bo"},
                   {std::nullopt, u"Zed", u"Longnames", u"", std::nullopt}, -1, 70000)},
        {"a null party name, a script id, a negative leg entry",
         patterned(3, {u"Ann", std::nullopt, u"Cy", u"Dee", u"Eve"}, {u"A", u"B", u"C", u"D", u"E"}, 315, -5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        // Stored over a patterned buffer: bytes no section writes stay.
        setBuffer(pattern());
        apply(c.journey);
        cGame::saveAllSections();
        const std::vector<uint8_t> expected = layout(c.journey, pattern());
        EXPECT_EQ(firstDifference(buffer(), expected), -1);

        // Loaded into statics that do not exist yet, from the layout over zeros.
        const std::vector<uint8_t> zeros(static_cast<size_t>(S::SIZE));
        // Loading starts from the script's bytes and not from the buffer stored above, so each
        // direction is checked on its own.
        setBuffer(layout(c.journey, zeros));
        cGame::s_partyNames = nullptr;
        cGame::s_eventCooldowns = nullptr;
        cGame::s_journal = nullptr;
        cGame::s_visited = nullptr;
        cGame::s_objectives = nullptr;
        cGame::s_addedLegEntries = nullptr;
        // The results names get an empty array rather than null; unlike the tables above, this one
        // is given to the load to fill.
        cGame::s_resultsNames = newObjectArray(5);
        cGame::loadAllSections();
        const Journey& j = c.journey;
        EXPECT_EQ(cGame::s_options, j.options);
        for (int32_t n = 0; n < 71; ++n) EXPECT_EQ(cGame::s_gameState->data()[n], j.gameState[size_t(n)]) << n;
        for (int32_t i = 0; i < 5; ++i) {
            // Names are cut to seven characters, "Abcdefgh" to "Abcdefg", and a null one is
            // expected back as an empty string.
            std::u16string party = j.partyNames[size_t(i)].value_or(u"").substr(0, 7);
            std::u16string result = j.resultsNames[size_t(i)].value_or(u"").substr(0, 7);
            for (auto* s : {&party, &result})
                for (char16_t& ch : *s) ch = char16_t(ch & 0xFF);
            EXPECT_EQ(text(cGame::s_partyNames->data()[i]), party) << i;
            EXPECT_EQ(text(cGame::s_resultsNames->data()[i]), result) << i;
            const auto* row = static_cast<IntArray*>(cGame::s_resultsTable->data()[i]);
            if (j.resultsNames[size_t(i)]) {
                EXPECT_EQ(row->data()[1], j.results[size_t(2 * i + 1)]) << i;
            }
        }
        EXPECT_EQ(bytesAsInts(cGame::s_eventCooldowns), j.cooldowns);
        EXPECT_EQ(flatShorts(cGame::s_journal), j.journal);
        EXPECT_EQ(bytesAsInts(cGame::s_visited), j.visited);
        EXPECT_EQ(flatShorts(cGame::s_objectives), j.objectives);
        EXPECT_EQ(flatShorts(cGame::s_addedLegEntries), j.legEntries);
        EXPECT_EQ(cGame::s_nextLegEntry, int16_t(j.nextLegEntry)) << "only the low 16 bits survive";
        EXPECT_EQ(cGame::s_autosaveScript, j.autosave);
        EXPECT_EQ(flatShorts(cGame::s_minigameBasePlayed), j.awards);
        EXPECT_EQ(flatShorts(cGame::s_minigameExtraPlayed), j.awardLevels);
    }
}

TEST_F(SaveBufferTest, AnOffsetThatIsNoSectionDoesNothing) {
    const Journey j = patterned(1, {u"Ann", u"Bo", u"Cy", u"Dee", u"Eve"}, {u"A", u"B", u"C", u"D", u"E"}, 7, 9);
    // 290, 5 and 12655 lie inside the 12780 bytes but start no section; 12790 and -1 lie outside
    // them.
    for (int32_t offset : {290, 5, 12655, 12790, -1}) {
        for (int32_t direction : {S::STORE, S::LOAD}) {
            SCOPED_TRACE(std::to_string(offset) + (direction == S::STORE ? " store" : " load"));
            apply(j);
            setBuffer(pattern());
            // The array itself is remembered, so a load that put a new array with equal names in
            // its place would be noticed too.
            Object* party = cGame::s_partyNames;
            cGame::saveLoadSection(offset, direction);
            EXPECT_EQ(buffer(), pattern());
            EXPECT_EQ(cGame::s_partyNames, party);
            EXPECT_EQ(text(cGame::s_partyNames->data()[0]), u"Ann");
            EXPECT_EQ(cGame::s_gameState->data()[1], j.gameState[1]);
            EXPECT_EQ(cGame::s_options, j.options);
        }
    }
}

TEST_F(SaveBufferTest, NewBufferKeepsExactlyFiveSectionsAndIsWritten) {
    Journey j = patterned(2, {u"Ann", u"Bo", u"Cy", u"Dee", u"Eve"}, {u"Ann", std::nullopt, u"Cy", u"Dee", u"Eve"}, 42, 9);
    // SAVED_GAME is set on purpose: the new buffer has to clear that bit and keep the other two.
    j.options = cGame::OptionBit::SOUND | cGame::OptionBit::SAVED_GAME | cGame::OptionBit::COMPLETED;
    apply(j);
    setBuffer(pattern());
    ByteArray* old = cGame::s_saveBuffer;

    EXPECT_TRUE(cGame::newSaveBuffer());
    EXPECT_NE(cGame::s_saveBuffer, old) << "a new array";
    EXPECT_EQ(cGame::s_options, cGame::OptionBit::SOUND | cGame::OptionBit::COMPLETED);
    // The expected bytes need the options as they are after the call, since the cleared bit is
    // also what gets stored.
    Journey kept = j;
    kept.options = cGame::s_options;
    // Only the five listed sections are laid over zeros, so journey data left in any other place
    // shows up as a difference.
    const std::vector<uint8_t> expected = layout(
        kept, std::vector<uint8_t>(size_t(S::SIZE)), {S::OPTIONS, S::AUTOSAVE_SCRIPT, S::AWARDS, S::AWARD_LEVELS, S::RESULTS});
    EXPECT_EQ(firstDifference(buffer(), expected), -1);
    // The file must hold the buffer byte for byte, with nothing before or after it.
    const std::string stored = readHost(appFolder() / "rms_tvsave.rms_1.rms");
    EXPECT_EQ(std::vector<uint8_t>(stored.begin(), stored.end()), expected) << "written at once";

    // Loading the new buffer over the old journey shows that blank sections really clear the
    // statics: game state 0, empty party names, next leg entry 0.
    cGame::loadAllSections();
    for (int32_t n = 0; n < 71; ++n) EXPECT_EQ(cGame::s_gameState->data()[n], 0) << n;
    for (int32_t i = 0; i < 5; ++i) EXPECT_EQ(text(cGame::s_partyNames->data()[i]), u"") << i;
    EXPECT_EQ(text(cGame::s_resultsNames->data()[1]), u"") << "a null results name comes back empty";
    EXPECT_EQ(text(cGame::s_resultsNames->data()[0]), u"Ann");
    EXPECT_EQ(cGame::s_nextLegEntry, 0);
    EXPECT_EQ(cGame::s_autosaveScript, 42);
}

// A blank record passes the check, so when one value is written into it a refusal can only come
// from that value.
TEST_F(SaveBufferTest, StoredValuesOutsideTheirRangesAreRefused) {
    // Says how the value is written. SIZE writes nothing and uses the value as the length of the
    // record.
    enum Width { INT, SHORT, BYTE, SIZE };
    // Byte offset of game-state word n at four bytes a word, so word 37 lies 148 bytes into the
    // section.
    const auto word = [](int32_t n) { return S::GAME_STATE + 4 * n; };
    // Many rows come in pairs, the last value accepted and the first refused, such as location 43
    // and 44 or autosave 315 and 316. The chance level has eight fraction bits, so 6.0 is 6 << 8 =
    // 1536 and 1537 is already too much. The BYTE rows set the length of a name, where 7 is the
    // most allowed, as in the round trip. Rows marked "anything" use extreme values to show that
    // the word has no limit.
    const struct {
        const char* what;
        Width width;
        int32_t offset;
        int32_t value;
        bool valid;
    } cases[] = {
        {"location 43", INT, word(37), 43, true},       {"location 44", INT, word(37), 44, false},
        {"location -1", INT, word(37), -1, false},      {"scene 22", INT, word(35), 22, true},
        {"scene 23", INT, word(35), 23, false},         {"pace 3", INT, word(1), 3, true},
        {"pace 4", INT, word(1), 4, false},             {"night 2", INT, word(34), 2, false},
        {"weather 3", INT, word(12), 3, false},         {"start choice 3", INT, word(0), 3, false},
        {"member -1", INT, word(21), -1, true},         {"member -2", INT, word(17), -2, false},
        {"member 3", INT, word(19), 3, false},          {"cap level 2", INT, word(27), 2, true},
        {"cap level 3", INT, word(25), 3, false},       {"consumption rate 1000", INT, word(31), 1000, true},
        {"consumption rate -1", INT, word(31), -1, false},
        {"consumption rate 65533: its row and the next are table rows", INT, word(31), 65533, true},
        {"consumption rate 65534", INT, word(31), 65534, false},
        {"character 3", INT, word(13), 3, true},        {"character 4", INT, word(13), 4, false},
        {"character 7", INT, word(13), 7, false},      {"a companion's look 2", INT, word(16), 2, true},
        {"a companion's look 3", INT, word(14), 3, false}, {"damaged 2", INT, word(22), 2, false},
        {"cart look 3", INT, word(24), 3, true},        {"cart look 4", INT, word(24), 4, false},
        {"chance level 6.0", INT, word(8), 6 << 8, true},
        {"chance level 6.0 and a bit", INT, word(8), (6 << 8) + 1, false},
        {"chance level -1", INT, word(8), -1, false},  {"chance bonus 3", INT, word(29), 3, true},
        {"chance bonus 4", INT, word(29), 4, false},   {"chance bonus -1", INT, word(29), -1, false},
        {"scenery 2", INT, word(36), 2, true},          {"scenery 3", INT, word(36), 3, false},
        {"catalogue place -1", INT, word(38), -1, false},
        {"minigame result 2", INT, word(50), 2, true},  {"minigame result 3", INT, word(50), 3, false},
        {"end title 6", INT, word(69), 6, true},        {"end title 7", INT, word(69), 7, false},
        {"start day 364", INT, word(10), 364, true},    {"start day 365", INT, word(10), 365, false},
        {"hunting level -1: an extra level is chosen", INT, word(39), -1, true},
        {"hunting level 6", INT, word(39), 6, true},   {"hunting level 7", INT, word(39), 7, false},
        {"sequence level 5", INT, word(44), 5, true},  {"sequence level 6", INT, word(44), 6, false},
        {"tile map level 9", INT, word(48), 9, true},  {"tile map level 10", INT, word(48), 10, false},
        {"puzzle level -1", INT, word(47), -1, false},
        {"money anything", INT, word(6), -123456, true},
        {"leg distance anything", INT, word(5), INT32_MIN, true},
        {"distance done anything", INT, word(11), INT32_MAX, true},
        {"next leg entry 32767", SHORT, S::LEG_POSITION, 32767, true},
        {"next leg entry -1", SHORT, S::LEG_POSITION, -1, false},
        {"autosave -1", INT, S::AUTOSAVE_SCRIPT, -1, true}, {"autosave 315", INT, S::AUTOSAVE_SCRIPT, 315, true},
        {"autosave -2", INT, S::AUTOSAVE_SCRIPT, -2, false}, {"autosave 316", INT, S::AUTOSAVE_SCRIPT, 316, false},
        {"party name of 7", BYTE, S::PARTY_NAMES + 32, 7, true},
        {"party name of 8", BYTE, S::PARTY_NAMES + 32, 8, false},
        {"results name of -1", BYTE, S::RESULTS + 64, -1, false},
        {"12779 bytes", SIZE, 0, S::SIZE - 1, false},   {"12781 bytes", SIZE, 0, S::SIZE + 1, false},
    };
    for (const auto& c : cases) {
        // A new record for each row, so no value from an earlier row can cause the refusal.
        ByteArray* record = newByteArray(c.width == SIZE ? c.value : S::SIZE);
        if (c.width == INT) cGame::putInt(record, c.offset, c.value);
        if (c.width == SHORT) cGame::putShort(record, c.offset, c.value);
        if (c.width == BYTE) record->data()[c.offset] = int8_t(c.value);
        // checkSaveRecord returns null for a record it accepts; what it returns for a refused one
        // is not compared.
        EXPECT_EQ(cGame::checkSaveRecord(record) == nullptr, c.valid) << c.what;
    }
}

}  // namespace
