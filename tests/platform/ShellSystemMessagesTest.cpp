// The system messages of the six languages, byte for byte against a fixture.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <string>

#include "platform/SystemMessages.h"

namespace {

// UTF-16 to UTF-8 (the texts hold no surrogates).
std::string utf8(const char16_t* text) {
    std::string out;
    for (; *text != 0; ++text) {
        const char32_t c = *text;
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

std::string unescape(const std::string& text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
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
        const size_t b = line.find('\t', a + 1);
        ASSERT_NE(b, std::string::npos) << line;
        const int language = std::stoi(line.substr(0, a));
        const int slot = std::stoi(line.substr(a + 1, b - a - 1));
        SystemMessages::init(language);
        EXPECT_EQ(utf8(SystemMessages::get(slot)), unescape(line.substr(b + 1)))
            << "language " << language << " slot " << slot;
        ++rows;
    }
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
