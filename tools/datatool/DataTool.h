// tarnvale-data: looks into a data archive through the game's own readers.
// Each sub-command lives in its own file and enters itself in the command
// table with TV_DATA_COMMAND; the program starts the runtime over the device
// root (or a given archive) before it runs one.
#pragma once

#include <cstdio>
#include <string>
#include <vector>

class String;

namespace datatool {

struct Command {
    const char* name;
    const char* arguments;  // for the usage text, e.g. "PACK ENTRY"
    const char* summary;
    size_t argumentCount;
    // Writes its result to out; answers the exit code: 0 done, 1 nothing to
    // show (the runtime's log says why), 2 a bad argument.
    int (*run)(const std::vector<std::string>& arguments, std::FILE* out);
};

// Entered before main runs; the table keeps the order of entry.
bool addCommand(const Command& command);
const std::vector<Command>& commands();

// Helpers for the commands.
// A new String of UTF-8 text (ASCII names are what the commands take).
String* makeString(const std::string& text);
// The String's UTF-16 units as UTF-8.
std::string toUtf8(String* s);
// An entry number: false (with a message on standard error) for anything
// but a decimal number from 0 to 32767.
bool parseEntry(const std::string& text, int& entry);

}  // namespace datatool

#define TV_DATA_COMMAND(variable, ...) \
    static const bool variable = ::datatool::addCommand(::datatool::Command{__VA_ARGS__})
