// Files the data tests write and read, and the project's own data sources.
#pragma once

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

namespace data_files {

// The project's data/ folder.
inline const std::filesystem::path kProjectData =
    std::filesystem::path(__FILE__).parent_path().parent_path().parent_path() / "data";

// Writes text as the file's bytes, making its folders.
inline void writeText(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    std::ofstream(path, std::ios::binary) << text;
}

// The file's bytes; empty when it cannot be read.
inline std::string readText(const std::filesystem::path& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

}  // namespace data_files
