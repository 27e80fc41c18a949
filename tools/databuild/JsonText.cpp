/*
 * Parses JSON while a callback follows the objects being read, so that a key repeated within one
 * object is noticed before the parsed value hides it. The callback only records the first repeat;
 * its line is looked up in the text after the parse, so a syntax error is reported first.
 */
#include "tools/databuild/JsonText.h"

#include <algorithm>
#include <map>
#include <set>
#include <vector>

#include "tools/databuild/SourceText.h"

namespace databuild {

namespace {

int lineAt(std::string_view text, size_t offset) {
    offset = std::min(offset, text.size());
    return 1 + int(std::count(text.begin(), text.begin() + std::ptrdiff_t(offset), '\n'));
}

// The line of the nth time (from 1) "key" stands as a key in the text.
int lineOfKey(std::string_view text, const std::string& key, int nth) {
    const std::string quoted = nlohmann::json(key).dump();
    for (size_t at = text.find(quoted); at != std::string_view::npos; at = text.find(quoted, at + 1)) {
        size_t next = at + quoted.size();
        while (next < text.size() && (text[next] == ' ' || text[next] == '\t' || text[next] == '\r' || text[next] == '\n')) ++next;
        // Only a match followed by a colon is a key; the same text as a string value is passed
        // over.
        if (next < text.size() && text[next] == ':' && --nth == 0) return lineAt(text, at);
    }
    return 1;
}

}  // namespace

nlohmann::json parseJsonSource(std::string_view text, const std::string& file) {
    using json = nlohmann::json;
    // A stack, since a nested object may reuse a key of the object around it.
    std::vector<std::set<std::string>> open;  // keys of each object being read
    std::map<std::string, int> seen;          // times each key has stood as a key
    std::string twice;
    int twiceAt = 0;
    auto check = [&](int, json::parse_event_t event, json& parsed) {
        if (event == json::parse_event_t::object_start) open.emplace_back();
        if (event == json::parse_event_t::object_end && !open.empty()) open.pop_back();
        if (event == json::parse_event_t::key && !open.empty()) {
            const std::string key = parsed.get<std::string>();
            // Counted over the whole text, as lineOfKey counts: in {"a":{"b":1},"b":2,"b":3} the
            // repeated "b" is the third.
            const int nth = ++seen[key];
            if (!open.back().insert(key).second && twice.empty()) {
                twice = key;
                twiceAt = nth;
            }
        }
        return true;
    };
    json root;
    try {
        root = json::parse(text.begin(), text.end(), check);
    } catch (const json::parse_error& e) {
        // The parser counts bytes from 1, lineAt from 0; a byte of 0 maps to the first line.
        throwAt(file, lineAt(text, e.byte == 0 ? 0 : e.byte - 1), "not valid JSON");
    }
    if (!twice.empty()) throwAt(file, lineOfKey(text, twice, twiceAt), "key \"" + twice + "\" is given twice in one object");
    return root;
}

}  // namespace databuild
