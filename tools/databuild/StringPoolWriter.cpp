/*
 * Turns a JSON table of rows into a dense list of strings, then packs that list into the bytes of
 * a resource. readPoolSource checks the rows and fills the gaps, and writeStringPool takes a
 * string's position in the list as its index. The two share no state, and both report faults by
 * throwing DataBuildError: the first names the row, the second the entry.
 */
#include "tools/databuild/StringPoolWriter.h"

#include <limits>
#include <optional>

#include <nlohmann/json.hpp>

#include "tools/databuild/BigEndianWriter.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/ModifiedUtf8.h"

namespace databuild {

namespace {

[[noreturn]] void rowError(size_t row, const std::string& what) {
    throw DataBuildError("row " + std::to_string(row) + ": " + what);
}

}  // namespace

std::vector<std::string> readPoolSource(const nlohmann::json& table) {
    if (!table.is_array()) throw DataBuildError("the string pool source must be a JSON array of rows");
    std::vector<std::optional<std::string>> byIndex;
    for (size_t row = 0; row < table.size(); ++row) {
        const nlohmann::json& r = table[row];
        if (!r.is_object()) rowError(row, "not an object");
        for (const auto& [key, _] : r.items()) {
            if (key != "index" && key != "value" && key != "role") rowError(row, "unknown key \"" + key + "\"");
        }
        const auto index = r.find("index");
        if (index == r.end() || !index->is_number_integer()) rowError(row, "\"index\" must be an integer");
        // An unsigned JSON number of 2^63 or more turns negative in this conversion, so the range
        // test below still refuses it.
        const int64_t n = index->get<int64_t>();
        if (n < 0 || n > kMaxPoolIndex) {
            rowError(row, "index " + std::to_string(n) + " outside 0 to " + std::to_string(kMaxPoolIndex));
        }
        const auto value = r.find("value");
        if (value == r.end() || !value->is_string()) rowError(row, "index " + std::to_string(n) + ": \"value\" must be a string");
        const auto role = r.find("role");
        if (role == r.end() || !role->is_string() || role->get_ref<const std::string&>().empty()) {
            rowError(row, "index " + std::to_string(n) + ": \"role\" must be a non-empty string");
        }
        const size_t i = static_cast<size_t>(n);
        // Rows may come in any order, so the list grows to the largest index seen. A first row
        // with index 5 makes six slots, 0 to 4 still unset. The range test above limits the
        // growth.
        if (i >= byIndex.size()) byIndex.resize(i + 1);
        // An unset slot differs from one holding "", so a repeated index is caught even when the
        // earlier value was empty.
        if (byIndex[i]) rowError(row, "index " + std::to_string(n) + " appears twice");
        byIndex[i] = value->get<std::string>();
    }
    std::vector<std::string> values;
    values.reserve(byIndex.size());
    for (auto& v : byIndex) values.push_back(v ? std::move(*v) : std::string());
    return values;
}

std::vector<uint8_t> writeStringPool(const std::vector<std::string>& values) {
    if (values.size() > static_cast<size_t>(std::numeric_limits<int32_t>::max())) {
        throw DataBuildError("too many string pool entries");
    }
    BigEndianWriter out;
    out.s32(static_cast<int32_t>(values.size()));
    for (size_t i = 0; i < values.size(); ++i) {
        std::string encoded;
        try {
            encoded = encodeModifiedUtf8(utf8ToUtf16(values[i]));
        } catch (const DataBuildError& e) {
            throw DataBuildError("entry " + std::to_string(i) + ": " + e.what());
        }
        if (encoded.size() > size_t(stringpoolformat::kMaxEntryBytes)) {
            throw DataBuildError("entry " + std::to_string(i) + ": " + std::to_string(encoded.size()) +
                                 " bytes of modified UTF-8, more than the " +
                                 std::to_string(stringpoolformat::kMaxEntryBytes) + " a string can hold");
        }
        // The length prefix counts encoded bytes, not characters, and has only 16 bits; the test
        // above keeps the cast from cutting it.
        out.u16(static_cast<uint16_t>(encoded.size()));
        out.bytes({reinterpret_cast<const uint8_t*>(encoded.data()), encoded.size()});
    }
    return out.take();
}

}  // namespace databuild
