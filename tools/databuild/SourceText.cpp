/*
 * Takes text sources from disk to checked values, in steps that callers chain: bytes of a file,
 * numbered lines, words, then integers. Lines and words are views into the caller's text, not
 * copies, so that text must outlive them. Faults end as a DataBuildError, except in parseInteger,
 * which returns false and leaves the message to its caller.
 */
#include "tools/databuild/SourceText.h"

#include <cerrno>
#include <cstring>
#include <fstream>
#include <iterator>

namespace fs = std::filesystem;

namespace databuild {

std::vector<uint8_t> readSourceFile(const fs::path& path) {
    // With an error_code, a failed lookup comes back in the status instead of as a
    // filesystem_error, so the caller sees a DataBuildError either way.
    std::error_code ec;
    const fs::file_status status = fs::status(path, ec);
    if (!fs::exists(status)) throw DataBuildError(path.string() + ": no such file");
    if (!fs::is_regular_file(status)) throw DataBuildError(path.string() + ": not a regular file");
    std::ifstream in(path, std::ios::binary);
    if (!in) throw DataBuildError(path.string() + ": cannot open: " + std::strerror(errno));
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    if (in.bad()) throw DataBuildError(path.string() + ": read error");
    return bytes;
}

fs::path dataFilePath(const fs::path& dataDir, const std::string& relative) {
    const fs::path rel(relative);
    if (relative.empty() || rel.is_absolute()) throw DataBuildError("file path must be relative to the data folder");
    for (const fs::path& part : rel) {
        // A trailing slash yields an empty last part, so "a/" is refused as well.
        if (part == ".." || part == "." || part.empty()) {
            throw DataBuildError("file path \"" + relative + "\" must not hold \".\" or \"..\"");
        }
    }
    return dataDir / rel;
}

void throwAt(const std::string& file, int line, const std::string& what) {
    throw DataBuildError(file + ":" + std::to_string(line) + ": " + what);
}

std::vector<SourceLine> splitLines(std::string_view text) {
    std::vector<SourceLine> lines;
    int number = 1;
    while (!text.empty()) {
        size_t end = text.find('\n');
        std::string_view line = text.substr(0, end);
        if (!line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.push_back({number++, line});
        // Must come before the removal: npos + 1 is 0, which would remove nothing and repeat the
        // last line for ever.
        if (end == std::string_view::npos) break;
        text.remove_prefix(end + 1);
    }
    return lines;
}

std::vector<std::string_view> splitWords(std::string_view line) {
    std::vector<std::string_view> words;
    size_t i = 0;
    while (i < line.size()) {
        while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
        // Tested only where a word begins, so a "#" inside a word, as in "C#5:1/2", stays part of
        // it.
        if (i == line.size() || line[i] == '#') break;
        const size_t start = i;
        while (i < line.size() && line[i] != ' ' && line[i] != '\t') ++i;
        words.push_back(line.substr(start, i - start));
    }
    return words;
}

bool parseInteger(std::string_view word, int64_t& value, bool& hex) {
    bool negative = false;
    if (!word.empty() && (word[0] == '-' || word[0] == '+')) {
        negative = word[0] == '-';
        word.remove_prefix(1);
    }
    // A bare "0x" is too short to count as hexadecimal and then fails at the "x". The sign is
    // already gone, so "-0x10" reads as -16.
    hex = word.size() > 2 && word[0] == '0' && (word[1] == 'x' || word[1] == 'X');
    if (hex) word.remove_prefix(2);
    if (word.empty()) return false;
    uint64_t magnitude = 0;
    const uint64_t base = hex ? 16 : 10;
    for (char c : word) {
        uint64_t digit;
        if (c >= '0' && c <= '9') digit = uint64_t(c - '0');
        else if (hex && c >= 'a' && c <= 'f') digit = uint64_t(c - 'a' + 10);
        else if (hex && c >= 'A' && c <= 'F') digit = uint64_t(c - 'A' + 10);
        else return false;
        // Tests before multiplying, so the magnitude cannot pass INT64_MAX and the negation below
        // cannot overflow. After 922337203685477580 a final 7 still fits, but an 8 is refused.
        if (magnitude > (uint64_t(INT64_MAX) - digit) / base) return false;
        magnitude = magnitude * base + digit;
    }
    value = negative ? -int64_t(magnitude) : int64_t(magnitude);
    return true;
}

int decimalIn(const std::string& file, int line, std::string_view word, int low, int high, const char* what) {
    int64_t value = 0;
    bool hex = false;
    // The range test comes last, when value is known to be parsed; it also makes the narrowing to
    // int lossless.
    if (!parseInteger(word, value, hex) || hex || value < low || value > high) {
        throwAt(file, line, std::string(what) + " \"" + std::string(word) + "\" is not " + std::to_string(low) + " to " +
                                std::to_string(high));
    }
    return int(value);
}

}  // namespace databuild
