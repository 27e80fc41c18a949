#include "tools/datatool/DataTool.h"

#include <cstdlib>

#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace datatool {

namespace {

std::vector<Command>& table() {
    static std::vector<Command> commands;
    return commands;
}

}  // namespace

bool addCommand(const Command& command) {
    table().push_back(command);
    return true;
}

const std::vector<Command>& commands() { return table(); }

String* makeString(const std::string& text) { return newStringFromCString(text.c_str()); }

std::string toUtf8(String* s) {
    std::string out;
    if (s == nullptr) return out;
    const int32_t n = s->length();
    for (int32_t i = 0; i < n; ++i) {
        uint32_t c = s->m_chars[i];
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < n && s->m_chars[i + 1] >= 0xDC00 && s->m_chars[i + 1] <= 0xDFFF) {
            c = 0x10000 + ((c - 0xD800) << 10) + (s->m_chars[++i] - 0xDC00);
        }
        if (c < 0x80) {
            out += char(c);
        } else if (c < 0x800) {
            out += char(0xC0 | (c >> 6));
            out += char(0x80 | (c & 0x3F));
        } else if (c < 0x10000) {
            out += char(0xE0 | (c >> 12));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        } else {
            out += char(0xF0 | (c >> 18));
            out += char(0x80 | ((c >> 12) & 0x3F));
            out += char(0x80 | ((c >> 6) & 0x3F));
            out += char(0x80 | (c & 0x3F));
        }
    }
    return out;
}

bool parseEntry(const std::string& text, int& entry) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    if (text.empty() || *end != '\0' || v < 0 || v > 32767 || text[0] == '+' || text[0] == '-') {
        std::fprintf(stderr, "tarnvale-data: \"%s\" is not an entry number\n", text.c_str());
        return false;
    }
    entry = int(v);
    return true;
}

}  // namespace datatool
