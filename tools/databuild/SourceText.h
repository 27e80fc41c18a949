// Reading the builder's line-based text sources (pack lists, typed arrays,
// texts): files under the data folder, split into numbered lines, and errors
// that name the file and the line.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

#include "tools/databuild/DataBuildError.h"

namespace databuild {

// The whole file; DataBuildError naming the path when it is missing, not a
// regular file or unreadable.
std::vector<uint8_t> readSourceFile(const std::filesystem::path& path);

// dataDir / relative, refusing an absolute path, an empty one or one that
// holds "." or "..": sources stay inside the data folder.
std::filesystem::path dataFilePath(const std::filesystem::path& dataDir, const std::string& relative);

// "<file>:<line>: <what>".
[[noreturn]] void throwAt(const std::string& file, int line, const std::string& what);

// One line of a source: its number (from 1) and its text without the line end
// (LF, or CR LF).
struct SourceLine {
    int number;
    std::string_view text;
};
std::vector<SourceLine> splitLines(std::string_view text);

// Blank-separated words of a line; "#" at the start of a word starts a comment.
std::vector<std::string_view> splitWords(std::string_view line);

// A decimal integer (optional sign) or 0x hexadecimal; false for anything else
// or for a magnitude beyond 64 bits.
bool parseInteger(std::string_view word, int64_t& value, bool& hex);

// A decimal integer from low to high; otherwise throws naming the file, the
// line and what the number is ("pixel size "x" is not 6 to 64").
int decimalIn(const std::string& file, int line, std::string_view word, int low, int high, const char* what);

}  // namespace databuild
