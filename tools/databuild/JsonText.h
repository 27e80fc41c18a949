// JSON sources of the builder, parsed strictly: a syntax error or a key
// given twice in one object (which a plain parse would quietly settle by
// keeping one) stops the build with the file and line.
#pragma once

#include <nlohmann/json.hpp>

#include <string>
#include <string_view>

namespace databuild {

nlohmann::json parseJsonSource(std::string_view text, const std::string& file);

}  // namespace databuild
