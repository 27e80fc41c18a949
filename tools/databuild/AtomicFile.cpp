/*
 * Replaces a file by way of a temporary one that is filled, given its mode, synced, closed and
 * renamed over the target. The order matters: the rename may only expose content already synced,
 * and the folder sync afterwards makes the rename itself durable. Failures after the temporary
 * file is created and up to the rename unlink it, then throw through fail.
 */
#include "tools/databuild/AtomicFile.h"

#include <cerrno>
#include <cstring>
#include <string>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "tools/databuild/DataBuildError.h"

namespace databuild {

namespace {

[[noreturn]] void fail(const std::string& what, const std::filesystem::path& path, int error) {
    throw DataBuildError(what + " " + path.string() + ": " + std::strerror(error));
}

void syncFolder(const std::filesystem::path& folder) {
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) fail("cannot open folder", folder, errno);
    const int rc = ::fsync(fd);
    // Saved at once, because close may overwrite errno.
    const int error = errno;
    ::close(fd);
    if (rc != 0) fail("cannot sync folder", folder, error);
}

}  // namespace

void writeFileAtomically(const std::filesystem::path& path, std::span<const uint8_t> bytes) {
    const std::filesystem::path folder = path.has_parent_path() ? path.parent_path() : ".";
    // rename cannot cross file systems, so the temporary file sits beside the target: "out/a.bin"
    // gives "out/.a.bin.XXXXXX". mkostemp replaces the X's in place and so needs a writable,
    // null-terminated copy.
    std::string pattern = (folder / ("." + path.filename().string() + ".XXXXXX")).string();
    std::vector<char> name(pattern.begin(), pattern.end());
    name.push_back('\0');
    const int fd = ::mkostemp(name.data(), O_CLOEXEC);
    if (fd < 0) fail("cannot create a temporary file in", folder, errno);
    const std::filesystem::path temp(name.data());

    auto abandon = [&](const char* what, int error) {
        ::close(fd);
        ::unlink(temp.c_str());
        fail(what, temp, error);
    };
    size_t done = 0;
    // write may take fewer bytes than asked, so each round resumes at done. An empty span skips
    // the loop and gives an empty file.
    while (done < bytes.size()) {
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon("cannot write", errno);
        }
        done += static_cast<size_t>(n);
    }
    // mkostemp creates the file with mode 0600, so other users could not read it without this.
    if (::fchmod(fd, 0644) != 0) abandon("cannot set the mode of", errno);
    if (::fsync(fd) != 0) abandon("cannot sync", errno);
    // abandon is not used from here on, since it would close the descriptor a second time.
    if (::close(fd) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        fail("cannot close", temp, error);
    }
    if (::rename(temp.c_str(), path.c_str()) != 0) {
        const int error = errno;
        ::unlink(temp.c_str());
        fail("cannot rename " + temp.string() + " to", path, error);
    }
    syncFolder(folder);
}

}  // namespace databuild
