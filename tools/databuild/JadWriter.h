// The application properties "app.jad" (platform/storage/StorageFormat.h):
// one "Name: value" line per property, each ended by CR LF (the device's line
// end; the reader drops a CR before the LF), in source order.
//
// Source: a JSON array of {"name": ..., "value": ..., "use": ...} ("use", a
// note on where the program reads it, is optional).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <nlohmann/json_fwd.hpp>

namespace databuild {

struct JadProperty {
    std::string name;   // UTF-8
    std::string value;  // UTF-8
};

// Validates the table; throws DataBuildError.
std::vector<JadProperty> readJadSource(const nlohmann::json& table);

// The file's bytes. Refuses (DataBuildError) what the reader would not give
// back unchanged: an empty name, a name with ":" or a character up to 32, a
// value with a control character or with a blank at either end (the reader
// trims both), a character above U+00FF, and a name given twice.
std::vector<uint8_t> writeJad(const std::vector<JadProperty>& properties);

}  // namespace databuild
