/*
 * Reads a text list of module replacements and writes each record as two 16-bit numbers in source
 * order. A line is split into words, both numbers are checked, and a module mapped before is
 * refused. A source without records gives an empty entry.
 */
#include "tools/databuild/ModuleMapSource.h"

#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/LittleEndianWriter.h"
#include "tools/databuild/SourceText.h"

namespace databuild {

namespace {

constexpr int kLastModule = 255;

}  // namespace

std::vector<uint8_t> readModuleMap(const std::string& relative, const std::filesystem::path& dataDir) {
    const std::filesystem::path path = dataFilePath(dataDir, relative);
    const std::string file = path.string();
    const std::vector<uint8_t> bytes = readSourceFile(path);
    LittleEndianWriter out;
    // Indexed by module: the line that mapped it, or 0 while it is unmapped. The range check below
    // keeps the index inside the array.
    int lineOf[kLastModule + 1] = {};
    for (const SourceLine& line : splitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()))) {
        const std::vector<std::string_view> words = splitWords(line.text);
        if (words.empty()) continue;
        if (words.size() != 2) throwAt(file, line.number, "expected \"<module> <replacement>\"");
        int values[2];
        for (int k = 0; k < 2; ++k) {
            int64_t v = 0;
            bool hex = false;
            // Only decimal numbers are taken; hexadecimal ones are refused even when in range.
            if (!parseInteger(words[size_t(k)], v, hex) || hex || v < 0 || v > kLastModule) {
                throwAt(file, line.number, std::string(k == 0 ? "module" : "replacement") + " \"" + std::string(words[size_t(k)]) +
                                               "\" is not 0 to " + std::to_string(kLastModule));
            }
            values[k] = int(v);
        }
        if (lineOf[values[0]] != 0) {
            throwAt(file, line.number, "module " + std::to_string(values[0]) + " is mapped on line " + std::to_string(lineOf[values[0]]) + " already");
        }
        lineOf[values[0]] = line.number;
        // The line "3 7" becomes 03 00 07 00.
        out.u16(uint16_t(values[0]));
        out.u16(uint16_t(values[1]));
    }
    return out.take();
}

}  // namespace databuild
