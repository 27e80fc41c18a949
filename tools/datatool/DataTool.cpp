/*
 * Holds the command table that the static initializers of the command files fill, and the text and
 * number conversions those commands share.
 */
#include "tools/datatool/DataTool.h"

#include <cstdlib>

#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "wince/wince_text.h"

namespace datatool {

namespace {

// A local static is built on first use, so a command file can enter itself whatever order the
// files' initializers run in.
std::vector<Command>& table() {
    static std::vector<Command> commands;
    return commands;
}

}  // namespace

bool addCommand(const Command& command) {
    table().push_back(command);
    // The value only gives TV_DATA_COMMAND something to initialize its constant with.
    return true;
}

const std::vector<Command>& commands() { return table(); }

String* makeString(const std::string& text) { return newStringFromCString(text.c_str()); }

std::string toUtf8(String* s) {
    if (s == nullptr) return {};
    return WinceUtf8(s->m_chars, size_t(s->length()));
}

bool parseEntry(const std::string& text, int& entry) {
    char* end = nullptr;
    const long v = std::strtol(text.c_str(), &end, 10);
    // The sign test is needed for "+5" and "-0", which would pass the range test. On failure entry
    // is left unchanged.
    if (text.empty() || *end != '\0' || v < 0 || v > 32767 || text[0] == '+' || text[0] == '-') {
        std::fprintf(stderr, "tarnvale-data: \"%s\" is not an entry number\n", text.c_str());
        return false;
    }
    entry = int(v);
    return true;
}

}  // namespace datatool
