// Module-mapping sets of the module-maps pack.
//
// Source (".txt"): one record a line, "<module> <replacement>", both module
// indices of the bank the set applies to (0 to 255: a bank has at most 256
// modules); "#" starts a comment. A module appears at most once. The entry is
// the records in order, 4 bytes each: the module (u16) and its replacement
// (s16), little-endian.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace databuild {

// DataBuildError "<file>:<line>: ..." for a malformed record.
std::vector<uint8_t> readModuleMap(const std::string& relative, const std::filesystem::path& dataDir);

}  // namespace databuild
