// The one error type of the data builder: a message that names the source
// and what is wrong with it.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>

namespace databuild {

class DataBuildError : public std::runtime_error {
public:
    explicit DataBuildError(const std::string& message) : std::runtime_error(message) {}
};

// A name for a message: in double quotes, control characters as \xNN, cut
// after at most 60 bytes.
inline std::string quoteName(std::string_view name) {
    size_t shown = name.size() > 60 ? 60 : name.size();
    while (shown < name.size() && (static_cast<unsigned char>(name[shown]) & 0xC0) == 0x80) --shown;
    std::string out = "\"";
    for (size_t i = 0; i < shown; ++i) {
        const unsigned char c = static_cast<unsigned char>(name[i]);
        if (c < 32 || c == 127) {
            char hex[5];
            std::snprintf(hex, sizeof hex, "\\x%02X", c);
            out += hex;
        } else {
            out += static_cast<char>(c);
        }
    }
    out += shown < name.size() ? "...\"" : "\"";
    return out;
}

}  // namespace databuild
