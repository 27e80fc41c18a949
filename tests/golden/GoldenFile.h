// Reads the golden files written by tools/golden/GoldenText.java: one case
// per line, fields separated by spaces, "#" lines are comments. Texts are
// UTF-16 units in hex (four digits each), byte strings two hex digits per
// byte, "." for an empty one.
#pragma once

#include <cstdint>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace golden {

struct Line {
    int number = 0;
    std::vector<std::string> fields;
    const std::string& operator[](size_t i) const { return fields.at(i); }
    std::string where() const { return "golden line " + std::to_string(number); }
};

inline std::filesystem::path directory() { return std::filesystem::path(__FILE__).parent_path(); }

// Every case line of the file; empty when the file cannot be read.
inline std::vector<Line> read(const std::string& name) {
    std::vector<Line> lines;
    std::ifstream in(directory() / name);
    std::string text;
    for (int number = 1; std::getline(in, text); ++number) {
        if (text.empty() || text[0] == '#') continue;
        Line line;
        line.number = number;
        std::istringstream fields(text);
        for (std::string f; fields >> f;) line.fields.push_back(f);
        lines.push_back(std::move(line));
    }
    return lines;
}

inline std::u16string units(const std::string& hex) {
    std::u16string out;
    if (hex == ".") return out;
    for (size_t i = 0; i + 4 <= hex.size(); i += 4)
        out.push_back(char16_t(std::stoul(hex.substr(i, 4), nullptr, 16)));
    return out;
}

inline std::vector<uint8_t> bytes(const std::string& hex) {
    std::vector<uint8_t> out;
    if (hex == ".") return out;
    for (size_t i = 0; i + 2 <= hex.size(); i += 2)
        out.push_back(uint8_t(std::stoul(hex.substr(i, 2), nullptr, 16)));
    return out;
}

}  // namespace golden
