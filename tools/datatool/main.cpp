// tarnvale-data [--root DIR | --archive FILE] [--log] COMMAND [ARGUMENTS]
// Starts the runtime over the device root DIR (by default the game's) or over
// a single archive file, runs one command and prints its result on standard
// output. The runtime's log lines go to standard error when the command
// fails, or always with --log.
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <system_error>
#include <vector>

#include "platform/shell/HostOptions.h"
#include "platform/shell/Application.h"
#include "tools/datatool/DataTool.h"
#include "wince/wince_files.h"

namespace fs = std::filesystem;

namespace {

// Runs one registered command over a started runtime and keeps its result apart from what the
// runtime prints. The options settle a device root, either a given or default folder or a
// temporary one built around a single archive, and that root is checked and set before the runtime
// starts. Standard output is then split: the command writes to a copy of the original stream,
// while descriptor 1 leads to a temporary log. After the shutdown the log is copied to standard
// error if the command failed or the log was asked for.
constexpr const char* kArchiveFolder = "program files/tarnvale/quillmoor";

void usage(std::FILE* to) {
    std::fputs("usage: tarnvale-data [--root DIR | --archive FILE] [--log] COMMAND [ARGUMENTS]\n"
               "  --root DIR      the device root (default: the game's)\n"
               "  --archive FILE  a data archive on its own\n"
               "  --log           show the runtime's log (shown anyway when a command fails)\n"
               "commands:\n",
               to);
    // The list comes from the registered commands, so a new TV_DATA_COMMAND shows up here without
    // a change.
    for (const datatool::Command& c : datatool::commands()) {
        const std::string head = std::string(c.name) + " " + c.arguments;
        std::fprintf(to, "  %-22s %s\n", head.c_str(), c.summary);
    }
}

// A device root of its own for --archive: the archive linked in at the place
// the game reads it from; removed at the end.
class ArchiveRoot {
public:
    bool make(const fs::path& archive, std::string& error) {
        std::error_code ec;
        // A relative link target would be looked up from the link's own folder, so the path is
        // made absolute first.
        const fs::path target = fs::absolute(archive, ec);
        if (ec || !fs::is_regular_file(target, ec)) {
            error = "no archive file " + archive.string();
            return false;
        }
        // mkdtemp writes the final name over the X characters, so this must be a writable array
        // and not a pointer to a literal.
        char pattern[] = "/tmp/tarnvale-data-XXXXXX";
        if (::mkdtemp(pattern) == nullptr) {
            error = "cannot make a temporary folder";
            return false;
        }
        // The path is kept as soon as the folder exists, so the destructor removes it even if one
        // of the next steps fails.
        m_root = pattern;
        fs::create_directories(m_root / kArchiveFolder, ec);
        if (!ec) fs::create_symlink(target, m_root / kArchiveFolder / "data.bar", ec);
        if (ec) error = "cannot prepare " + m_root.string() + ": " + ec.message();
        return !ec;
    }
    ~ArchiveRoot() {
        std::error_code ec;
        // Removing the tree deletes the link and not the archive it points to. The path stays
        // empty if make was not called or got no folder, and then nothing is removed.
        if (!m_root.empty()) fs::remove_all(m_root, ec);
    }
    const fs::path& root() const { return m_root; }

private:
    fs::path m_root;
};

}  // namespace

int main(int argc, char** argv) {
    std::string root;
    std::string archive;
    bool showLog = false;
    int i = 1;
    for (; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            usage(stdout);
            return 0;
        }
        if (arg == "--log") {
            showLog = true;
            continue;
        }
        // An option without a value after it does not match here and falls through to the
        // unknown-option message.
        if ((arg == "--root" || arg == "--archive") && i + 1 < argc) {
            (arg == "--root" ? root : archive) = argv[++i];
            continue;
        }
        if (arg.starts_with("--")) {
            std::fprintf(stderr, "tarnvale-data: unknown option \"%s\"\n", arg.c_str());
            usage(stderr);
            return 2;
        }
        // The first word that is not an option is the command. Words after it belong to the
        // command, even if they start with two dashes.
        break;
    }
    if (i == argc || (!root.empty() && !archive.empty())) {
        usage(stderr);
        return 2;
    }
    const datatool::Command* command = nullptr;
    for (const datatool::Command& c : datatool::commands()) {
        // The name is wrapped in a string so that the text is compared and not the two pointers.
        if (argv[i] == std::string(c.name)) command = &c;
    }
    const std::vector<std::string> arguments(argv + i + 1, argv + argc);
    // The count must match exactly, which lets the handlers index their arguments without
    // checking.
    if (command == nullptr || arguments.size() != command->argumentCount) {
        std::fprintf(stderr, "tarnvale-data: %s \"%s\"\n", command == nullptr ? "unknown command" : "wrong arguments for",
                     argv[i]);
        usage(stderr);
        return 2;
    }

    // Declared in main's own scope so that the temporary root outlives the runtime: its destructor
    // runs when main returns, after closeRuntime.
    ArchiveRoot archiveRoot;
    std::string error;
    if (!archive.empty()) {
        if (!archiveRoot.make(archive, error)) {
            std::fprintf(stderr, "tarnvale-data: %s\n", error.c_str());
            return 1;
        }
        root = archiveRoot.root().string();
    } else if (root.empty()) {
        root = defaultDeviceRoot(argv[0]);
    }
    std::error_code ec;
    const fs::path absolute = fs::absolute(root, ec);
    // For a single archive this test follows the link made above, so both kinds of root pass the
    // same check.
    if (!fs::is_regular_file(absolute / kArchiveFolder / "data.bar", ec)) {
        std::fprintf(stderr, "tarnvale-data: no data archive under the device root %s\n", absolute.c_str());
        return 1;
    }
    if (!WinceSetDeviceRoot(absolute.c_str())) {
        std::fprintf(stderr, "tarnvale-data: cannot use %s as the device root\n", absolute.c_str());
        return 1;
    }

    // Results go to the real standard output; the runtime logs to fd 1, which
    // from here on is a temporary file.
    std::fflush(stdout);
    // The copy has to be made before dup2 redirects descriptor 1, or the way to the original
    // output would be lost. The flush before it keeps buffered text from ending up in the log.
    std::FILE* out = ::fdopen(::dup(1), "w");
    std::FILE* log = std::tmpfile();
    if (out == nullptr || log == nullptr || ::dup2(::fileno(log), 1) < 0) {
        std::fprintf(stderr, "tarnvale-data: cannot set up the output\n");
        return 1;
    }

    ApplicationImpl* impl = ApplicationImpl::getInstance();
    Application* app = new Application();
    impl->setApplication(app);
    impl->registerStartupThread();
    // Stays 1 if the runtime does not start, so the log is shown in that case too.
    int code = 1;
    if (app->init()) {
        code = command->run(arguments, out);
    } else {
        std::fprintf(stderr, "tarnvale-data: the runtime cannot start on %s\n", absolute.c_str());
    }
    std::fflush(out);
    app->closeRuntime();
    impl->setApplication(nullptr);
    delete app;
    std::fclose(out);
    // Text the runtime left in stdout's buffer reaches the log file only with this flush, so it
    // must come before the rewind and the copy.
    std::fflush(stdout);
    if (code != 0 || showLog) {
        // Descriptor 1 shares its file position with the log, which stands at the end after the
        // writes. Without the rewind the loop would read nothing.
        std::rewind(log);
        char buffer[4096];
        size_t n;
        while ((n = std::fread(buffer, 1, sizeof buffer, log)) > 0) std::fwrite(buffer, 1, n, stderr);
    }
    std::fclose(log);
    return code;
}
