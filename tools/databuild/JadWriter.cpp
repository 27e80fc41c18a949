/*
 * Turns a JSON table of application properties into the bytes of the "app.jad" text. readJadSource
 * checks the shape of the table and keeps name and value of each row; writeJad then checks the
 * contents and joins the lines. Both stop at the first fault with a DataBuildError that says which
 * row or property it concerns.
 */
#include "tools/databuild/JadWriter.h"

#include <set>

#include <nlohmann/json.hpp>

#include "platform/storage/StorageFormat.h"
#include "tools/databuild/DataBuildError.h"
#include "tools/databuild/ModifiedUtf8.h"

namespace databuild {

namespace {

// One byte per character; characters above U+00FF do not fit.
std::string toLatin1(const std::string& utf8, const std::string& context) {
    std::u16string units;
    try {
        units = utf8ToUtf16(utf8);
    } catch (const DataBuildError& e) {
        // Decoding errors give only a byte offset, so the caller's context is put in front to tell
        // which property is meant.
        throw DataBuildError(context + e.what());
    }
    std::string out;
    for (char16_t u : units) {
        if (u > storageformat::kJadLastCharacter) {
            throw DataBuildError(context + "character above U+00FF (the file is 8-bit text)");
        }
        // Code points up to U+00FF equal their Latin-1 byte: U+00E9, two bytes in UTF-8, becomes
        // the single byte E9.
        out.push_back(static_cast<char>(u));
    }
    return out;
}

bool isControl(unsigned char c) { return c < 32 || c == 127; }

}  // namespace

std::vector<JadProperty> readJadSource(const nlohmann::json& table) {
    if (!table.is_array()) throw DataBuildError("the application properties source must be a JSON array");
    std::vector<JadProperty> properties;
    for (size_t row = 0; row < table.size(); ++row) {
        const nlohmann::json& r = table[row];
        const std::string where = "row " + std::to_string(row) + ": ";
        if (!r.is_object()) throw DataBuildError(where + "not an object");
        // Refusing unknown keys catches a misspelled "value" or "use". "use" must be a string too,
        // but it is dropped here and never reaches the output.
        for (const auto& [key, value] : r.items()) {
            if (key != "name" && key != "value" && key != "use") {
                throw DataBuildError(where + "unknown key \"" + key + "\"");
            }
            if (!value.is_string()) throw DataBuildError(where + "\"" + key + "\" must be a string");
        }
        if (!r.contains("name") || !r.contains("value")) throw DataBuildError(where + "needs \"name\" and \"value\"");
        properties.push_back({r["name"].get<std::string>(), r["value"].get<std::string>()});
    }
    return properties;
}

std::vector<uint8_t> writeJad(const std::vector<JadProperty>& properties) {
    std::string text;
    std::set<std::string> names;
    for (const JadProperty& p : properties) {
        const std::string where = "property " + quoteName(p.name) + ": ";
        // Converted before the checks below, which look at the bytes that will be written and not
        // at the UTF-8 source.
        const std::string name = toLatin1(p.name, where);
        const std::string value = toLatin1(p.value, where);
        if (name.empty()) throw DataBuildError("property with an empty name");
        // The unsigned type matters: as a signed char, E9 would be negative and fall under the
        // blank limit, so accented letters would be refused.
        for (unsigned char c : name) {
            if (c == storageformat::kJadSeparator || c <= storageformat::kJadBlank || c == 127) {
                throw DataBuildError(where + "names hold no \":\", blank or control character");
            }
        }
        for (unsigned char c : value) {
            if (isControl(c)) throw DataBuildError(where + "values hold no control character");
        }
        if (!value.empty() && (value.front() == ' ' || value.back() == ' ')) {
            throw DataBuildError(where + "a value cannot start or end with a blank (the reader trims it)");
        }
        // Names are compared exactly, so two that differ only in case both pass.
        if (!names.insert(name).second) throw DataBuildError(where + "given twice");
        text += name;
        text += storageformat::kJadSeparator;
        text += ' ';
        text += value;
        text += "\r\n";
    }
    return {text.begin(), text.end()};
}

}  // namespace databuild
