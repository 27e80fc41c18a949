// tarnvale-databuild --data DIR --out ROOT: builds the device root folder ROOT
// from the sources in DIR and prints what it wrote.
#include <cstdio>
#include <cstring>
#include <exception>
#include <string>

#include "tools/databuild/DeviceRootBuilder.h"

namespace {

constexpr const char* kUsage = "usage: tarnvale-databuild --data DIR --out ROOT\n";

}  // namespace

// Exit codes: 0 for a finished build or the help text, 1 when the build throws, 2 for bad
// arguments.
int main(int argc, char** argv) {
    std::string dataDir;
    std::string rootDir;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        // An option that comes last has no value to take, so it falls through to the error below.
        // When an option is repeated, the later value wins.
        if ((arg == "--data" || arg == "--out") && i + 1 < argc) {
            (arg == "--data" ? dataDir : rootDir) = argv[++i];
            continue;
        }
        std::fprintf(stderr, "tarnvale-databuild: unexpected argument \"%s\"\n%s", arg.c_str(), kUsage);
        return 2;
    }
    // Catches an option that was left out as well as one given an empty value.
    if (dataDir.empty() || rootDir.empty()) {
        std::fputs(kUsage, stderr);
        return 2;
    }
    try {
        // The build is complete before anything is printed, so when it throws, standard output
        // stays empty and only the message appears on standard error.
        const databuild::BuildResult result = databuild::DeviceRootBuilder(dataDir, rootDir).build();
        for (const auto& folder : result.createdFolders) std::printf("created %s\n", folder.c_str());
        std::printf("wrote %s (%zu bytes, %zu resources)\n", result.archivePath.c_str(), result.archiveSize,
                    result.resources.size());
        for (const auto& r : result.resources) {
            std::printf("  %-24s %10zu bytes  %s\n", r.name.c_str(), r.size, r.source.c_str());
        }
    } catch (const std::exception& e) {
        std::fprintf(stderr, "tarnvale-databuild: %s\n", e.what());
        return 1;
    }
    return 0;
}
