// The string pool: its source table and the resource "constants.bin".
//
// Source: a JSON array of {"index": n, "value": "...", "role": "..."}, one row
// per entry the code uses; indexes without a row become "" (unused).
// Resource: runtime/StringPoolFormat.h.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

#include "runtime/StringPoolFormat.h"

namespace databuild {

// Largest index a source row may use: the last entry of the largest pool
// start-up takes.
constexpr uint32_t kMaxPoolIndex = stringpoolformat::kMaxEntries - 1;

// Validates the table and answers the values (UTF-8) by index, dense from 0
// to the largest index. Throws DataBuildError.
std::vector<std::string> readPoolSource(const nlohmann::json& table);

// Encodes the pool; an entry longer than 65535 bytes of modified UTF-8, or one
// that is not valid UTF-8, throws DataBuildError naming the entry.
std::vector<uint8_t> writeStringPool(const std::vector<std::string>& values);

}  // namespace databuild
