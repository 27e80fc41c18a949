// Replacing a file so that a reader sees either the old or the new content:
// a temporary file in the same folder is written, synced and renamed over the
// target, then the folder is synced.
#pragma once

#include <cstdint>
#include <filesystem>
#include <span>

namespace databuild {

// Throws DataBuildError (naming the path and the system's reason) and leaves
// the old file and no temporary file behind on any failure. The file gets
// mode 0644.
void writeFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes);

}  // namespace databuild
