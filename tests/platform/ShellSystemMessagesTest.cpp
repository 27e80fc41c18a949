// The system messages of the six languages, byte for byte against a fixture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/shell/SystemMessages.h"
#include "wince/wince_text.h"

namespace {

// Loads one language at a time with SystemMessages::init, reads texts by slot with get, and
// compares them as UTF-8. The language given to init decides what later get calls answer, so each
// check depends on the init before it. The first test takes rows of language, slot and text from a
// file; the second covers texts that fall back to English and slots that give "NULL".
std::string utf8(const char16_t* text) {
    size_t n = 0;
    while (text[n] != 0) ++n;
    return WinceUtf8(text, n);
}

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        // Lets one fixture row hold a text of several lines. A backslash before another character,
        // or at the end, is copied as it is.
        if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == 'n') {
            out += '\n';
            ++i;
        } else {
            out += text[i];
        }
    }
    return out;
}

TEST(ShellSystemMessagesTest, EveryLanguageMatchesTheFixture) {
    const auto path = std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" /
                      "system_messages.txt";
    std::ifstream in(path);
    ASSERT_TRUE(in) << path;
    int rows = 0;
    for (std::string line; std::getline(in, line);) {
        if (line.empty() || line[0] == '#') continue;
        const size_t a = line.find('\t');
        // With no tab at all, a is npos and a + 1 wraps to 0; the search then starts over and
        // fails again, so checking b covers both tabs.
        const size_t b = line.find('\t', a + 1);
        ASSERT_NE(b, std::string::npos) << line;
        const int language = std::stoi(line.substr(0, a));
        const int slot = std::stoi(line.substr(a + 1, b - a - 1));
        SystemMessages::init(language);
        EXPECT_EQ(utf8(SystemMessages::get(slot)), unescape(line.substr(b + 1)))
            << "language " << language << " slot " << slot;
        ++rows;
    }
    // Catches a fixture that lost rows, which the loop alone would pass.
    EXPECT_EQ(rows, 54);
}

TEST(ShellSystemMessagesTest, UnknownLanguagesAndSlots) {
    SystemMessages::init(5);  // Czech keeps two English texts
    EXPECT_EQ(utf8(SystemMessages::get(8)), "Do you want to connect to the Internet?");
    SystemMessages::init(7);
    EXPECT_EQ(utf8(SystemMessages::get(8)), "Möchtest du eine Internetverbindung herstellen?");
    SystemMessages::init(17);  // Japanese: English
    EXPECT_EQ(utf8(SystemMessages::get(6)), "Please wait");
    EXPECT_EQ(utf8(SystemMessages::get(9)), "NULL");
    EXPECT_EQ(utf8(SystemMessages::get(-1)), "NULL");
}

}  // namespace
