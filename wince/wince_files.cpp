// Files over one path mapper: device paths become host paths under the device root.
#include "wince/wince_files.h"

#include <cerrno>
#include <cstring>
#include <mutex>
#include <string_view>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Guards g_root. Calls take a copy through currentRoot and then work without the lock, so a change
// of root does not disturb one that already has its copy.
std::mutex g_rootMutex;
std::string g_root;  // host folder, absolute, without a trailing "/"

// These are relative to the root and in lower case, because the mapper folds device names; a
// folder made here with capitals could not be reached through it.
constexpr const char* kDeviceFolders[] = {"program files/tarnvale/quillmoor", "temp"};

bool isSeparator(char c) { return c == '\\' || c == '/'; }

// Splits a device path into lower-cased components; false (errno EINVAL) for
// a refused path.
bool splitDevicePath(std::string_view path, std::vector<std::string>& parts) {
    parts.clear();
    if (path.empty() || path.size() > size_t(MAX_PATH - 1)) {
        errno = EINVAL;
        return false;
    }
    // One leading separator is optional: "\Temp\A.txt" and "Temp\A.txt" both give "temp" and
    // "a.txt". A second one yields an empty component and is refused below.
    size_t i = isSeparator(path[0]) ? 1 : 0;
    if (i == path.size()) return true;  // the device's root folder
    std::string part;
    // The loop runs one step past the end so that the last component is stored too. The end test
    // comes first in the condition, so path[i] is not read there.
    for (; i <= path.size(); ++i) {
        if (i == path.size() || isSeparator(path[i])) {
            // This also catches a trailing separator: in "temp\" the part is empty when the end is
            // reached. Refusing ".." keeps a path from climbing above the root.
            if (part.empty() || part == "." || part == "..") {
                errno = EINVAL;
                return false;
            }
            parts.push_back(std::move(part));
            // A moved-from string has no guaranteed content, so it is cleared before the next
            // component is collected.
            part.clear();
            continue;
        }
        const unsigned char c = static_cast<unsigned char>(path[i]);
        if (c < 0x20 || c >= 0x7F) {  // NUL, control characters, DEL, 8-bit bytes
            errno = EINVAL;
            return false;
        }
        // Folding by hand covers just ASCII letters and does not depend on the host's locale.
        part.push_back(c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : char(c));
    }
    return true;
}

std::string currentRoot() {
    std::lock_guard<std::mutex> lock(g_rootMutex);
    return g_root;
}

// The device root and the components of a device path.
bool resolve(std::string_view devicePath, std::string& root, std::vector<std::string>& parts) {
    // The path is checked before the root, so a malformed path answers EINVAL even when no root is
    // set.
    if (!splitDevicePath(devicePath, parts)) return false;
    root = currentRoot();
    if (root.empty()) {
        errno = ENOENT;
        return false;
    }
    return true;
}

// Turns wide text into 8-bit text unit by unit, which loses nothing because units of 0x80 and
// above are refused. Paths and mode strings both pass through it.
bool narrowWide(LPCWSTR wide, std::string& out) {
    out.clear();
    if (wide == nullptr) {
        errno = EINVAL;
        return false;
    }
    for (; *wide != 0; ++wide) {
        // The length test bounds the scan of an overlong string. The exact path limit, MAX_PATH -
        // 1, is applied later by splitDevicePath.
        if (*wide >= 0x80 || out.size() >= size_t(MAX_PATH)) {
            errno = EINVAL;
            return false;
        }
        out.push_back(char(*wide));
    }
    return true;
}

// Owns one descriptor and closes it on scope exit, so the early returns below need no clean-up.
// Copying is disabled because two owners would close the same number twice.
class Fd {
public:
    explicit Fd(int fd = -1) : m_fd(fd) {}
    ~Fd() { reset(); }
    Fd(const Fd&) = delete;
    Fd& operator=(const Fd&) = delete;
    int get() const { return m_fd; }
    // Gives up ownership without closing; the caller must close the descriptor or pass it on.
    int release() {
        int fd = m_fd;
        m_fd = -1;
        return fd;
    }
    void reset(int fd = -1) {
        if (m_fd >= 0) {
            // Callers report failures through errno while their Fd objects are being destroyed, so
            // a close must not overwrite the reason.
            const int saved = errno;
            ::close(m_fd);
            errno = saved;
        }
        m_fd = fd;
    }

private:
    int m_fd;
};

// Opens the folder that holds the last component, from the root down,
// following no link on the way. Answers -1 (errno set) on failure.
int openParentFolder(const std::string& root, const std::vector<std::string>& parts) {
    Fd dir(::open(root.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
    if (dir.get() < 0) return -1;
    // Stops before the last component: "temp", "a.txt" opens only "temp", and a single component
    // leaves the root folder itself. Writing i + 1 avoids the wrap that size() - 1 would have on
    // an empty list.
    for (size_t i = 0; i + 1 < parts.size(); ++i) {
        Fd next(::openat(dir.get(), parts[i].c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
        if (next.get() < 0) {
            if (errno == ELOOP) errno = ENOTDIR;  // a link where a folder should be
            return -1;
        }
        // The next folder is opened relative to the current one, so the current one may be closed
        // only now.
        dir.reset(next.release());
    }
    return dir.release();
}

// With no components the result is the root itself, the host path of "\".
std::string joinHostPath(const std::string& root, const std::vector<std::string>& parts) {
    std::string host = root;
    for (const std::string& p : parts) {
        host += '/';
        host += p;
    }
    return host;
}

// One parsed mode in two forms, flags for open and a string for fdopen; both must ask for the same
// access. writes selects the stricter way of opening in openDeviceFile.
struct OpenMode {
    int flags = 0;
    const char* fdopenMode = nullptr;
    bool writes = false;
};

// The first character picks the mode and the rest may come in either order, so "rb+" and "r+b" are
// equal. "b" and "t" are checked but not passed on, as POSIX streams treat both alike.
bool parseMode(const char* mode, OpenMode& out) {
    if (mode == nullptr || mode[0] == 0) {
        errno = EINVAL;
        return false;
    }
    bool plus = false, binary = false, text = false;
    for (const char* p = mode + 1; *p != 0; ++p) {
        bool* flag = *p == '+' ? &plus : *p == 'b' ? &binary : *p == 't' ? &text : nullptr;
        // An unknown character and a repeated one, as in "r++", are both refused.
        if (flag == nullptr || *flag) {
            errno = EINVAL;
            return false;
        }
        *flag = true;
    }
    if (binary && text) {
        errno = EINVAL;
        return false;
    }
    switch (mode[0]) {
    case 'r':
        out.flags = plus ? O_RDWR : O_RDONLY;
        out.fdopenMode = plus ? "r+" : "r";
        // "r+" creates and empties nothing but can change the file, so it counts as writing.
        out.writes = plus;
        return true;
    case 'w':
        out.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_TRUNC;
        out.fdopenMode = plus ? "w+" : "w";
        out.writes = true;
        return true;
    case 'a':
        out.flags = (plus ? O_RDWR : O_WRONLY) | O_CREAT | O_APPEND;
        out.fdopenMode = plus ? "a+" : "a";
        out.writes = true;
        return true;
    default:
        errno = EINVAL;
        return false;
    }
}

// Opens a regular file of the device; -1 with errno set on failure.
int openDeviceFile(std::string_view devicePath, const OpenMode& mode) {
    std::string root;
    std::vector<std::string> parts;
    if (!resolve(devicePath, root, parts)) return -1;
    // The device's root is a folder and has no last component, so parts.back() below would be
    // invalid.
    if (parts.empty()) {
        errno = EISDIR;
        return -1;
    }
    // Non-blocking, so a FIFO planted in the root cannot hang the open. A
    // write truncates only after the checks below.
    Fd fd;
    if (mode.writes) {
        Fd dir(openParentFolder(root, parts));
        if (dir.get() < 0) return -1;
        // O_TRUNC is held back here, because at this point the file could still turn out to be one
        // that must not be emptied.
        const int flags = (mode.flags & ~O_TRUNC) | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC;
        fd.reset(::openat(dir.get(), parts.back().c_str(), flags, 0600));
    } else {
        fd.reset(::open(joinHostPath(root, parts).c_str(), mode.flags | O_NONBLOCK | O_CLOEXEC));
    }
    if (fd.get() < 0) return -1;
    struct stat st;
    // The check looks at the open descriptor rather than the path, so it describes the very file
    // that will be used even if the name changes meanwhile.
    if (::fstat(fd.get(), &st) != 0) return -1;
    if (!S_ISREG(st.st_mode)) {
        errno = S_ISDIR(st.st_mode) ? EISDIR : EINVAL;
        return -1;
    }
    // A file with another name, such as a hard link to a file outside the
    // root, is never written.
    if (mode.writes && st.st_nlink > 1) {
        errno = EMLINK;
        return -1;
    }
    // The file has passed the checks, so the emptying held back at the open is done now.
    if ((mode.flags & O_TRUNC) != 0 && ::ftruncate(fd.get(), 0) != 0) return -1;
    // Non-blocking mode was wanted for the open alone; it is cleared so that the stream reads and
    // writes in the ordinary way.
    const int fl = ::fcntl(fd.get(), F_GETFL);
    if (fl < 0 || ::fcntl(fd.get(), F_SETFL, fl & ~O_NONBLOCK) != 0) return -1;
    return fd.release();
}

FILE* openStream(std::string_view devicePath, const char* mode) {
    OpenMode m;
    // The mode is parsed before the file is touched, so a bad mode string cannot create or empty
    // anything.
    if (!parseMode(mode, m)) return nullptr;
    Fd fd(openDeviceFile(devicePath, m));
    if (fd.get() < 0) return nullptr;
    FILE* f = ::fdopen(fd.get(), m.fdopenMode);
    if (f == nullptr) return nullptr;
    // fdopen takes over the descriptor only on success. Releasing it earlier would leak it on
    // failure; not releasing it would close it under the stream.
    fd.release();
    return f;
}

// Syncing the folder, not the file, is what puts a changed directory entry on storage.
int syncFolder(int dir) {
    return ::fsync(dir) == 0 ? 0 : -1;
}

// Renames within the device: flags as for renameat2.
int renameDevice(std::string_view from, std::string_view to, unsigned flags) {
    std::string root;
    std::vector<std::string> fromParts, toParts;
    if (!resolve(from, root, fromParts) || !resolve(to, root, toParts)) return -1;
    if (fromParts.empty() || toParts.empty()) {
        errno = EINVAL;
        return -1;
    }
    Fd fromDir(openParentFolder(root, fromParts));
    if (fromDir.get() < 0) return -1;
    Fd toDir(openParentFolder(root, toParts));
    if (toDir.get() < 0) return -1;
    // With flags 0 an existing target is replaced in one step; with RENAME_NOREPLACE the call
    // fails with EEXIST instead.
    if (::renameat2(fromDir.get(), fromParts.back().c_str(), toDir.get(), toParts.back().c_str(), flags) != 0) {
        return -1;
    }
    // A failure here comes after the rename took effect, so -1 does not prove that the old name
    // still exists.
    if (syncFolder(toDir.get()) != 0) return -1;
    return 0;
}

int removeDevice(std::string_view path) {
    std::string root;
    std::vector<std::string> parts;
    if (!resolve(path, root, parts)) return -1;
    if (parts.empty()) {
        errno = EISDIR;
        return -1;
    }
    Fd dir(openParentFolder(root, parts));
    if (dir.get() < 0) return -1;
    // Flags of 0 remove files but not folders. If the last component is a link, the link itself
    // goes and its target stays.
    return ::unlinkat(dir.get(), parts.back().c_str(), 0) == 0 ? 0 : -1;
}

// mkdir -p with mode 0700 for the folders it makes.
bool makeHostFolders(const std::string& path) {
    // Tries each prefix that ends at a separator or at the end: "/a/b" gives "/a" and then "/a/b".
    // Starting at 1 skips the leading "/".
    for (size_t i = 1; i <= path.size(); ++i) {
        if (i != path.size() && path[i] != '/') continue;
        const std::string prefix = path.substr(0, i);
        if (::mkdir(prefix.c_str(), 0700) != 0 && errno != EEXIST) return false;
        struct stat st;
        // EEXIST is accepted above, yet the existing entry may be a plain file, so its type is
        // checked here.
        if (::stat(prefix.c_str(), &st) != 0) return false;
        if (!S_ISDIR(st.st_mode)) {
            errno = ENOTDIR;
            return false;
        }
    }
    return true;
}

}  // namespace

// ---- host controls --------------------------------------------------------------------

BOOL WinceSetDeviceRoot(const char* path) {
    if (path == nullptr || path[0] != '/') {
        errno = EINVAL;
        return FALSE;
    }
    std::string root(path);
    while (root.size() > 1 && root.back() == '/') root.pop_back();
    // The host's own root folder is refused; a path of slashes alone is also reduced to "/" and
    // ends here.
    if (root == "/") {
        errno = EINVAL;
        return FALSE;
    }
    // The folders are made before the lock is taken and g_root is assigned, so a failure leaves
    // the earlier root in force. Folders already made are not removed.
    if (!makeHostFolders(root)) return FALSE;
    for (const char* folder : kDeviceFolders) {
        if (!makeHostFolders(root + "/" + folder)) return FALSE;
    }
    std::lock_guard<std::mutex> lock(g_rootMutex);
    g_root = std::move(root);
    return TRUE;
}

std::string WinceDeviceRoot() { return currentRoot(); }

bool WinceMapPath(const char* devicePath, std::string& hostPath) {
    if (devicePath == nullptr) {
        errno = EINVAL;
        return false;
    }
    std::string root;
    std::vector<std::string> parts;
    // hostPath is written only on success. With the root "/srv/dev", "\Temp\A.txt" becomes
    // "/srv/dev/temp/a.txt"; whether that file exists is not checked.
    if (!resolve(devicePath, root, parts)) return false;
    hostPath = joinHostPath(root, parts);
    return true;
}

bool WinceMapPathW(LPCWSTR devicePath, std::string& hostPath) {
    std::string narrow;
    return narrowWide(devicePath, narrow) && WinceMapPath(narrow.c_str(), hostPath);
}

// ---- stream files -----------------------------------------------------------------------

FILE* ce::fopen(const char* path, const char* mode) {
    // Tested here because building the string_view from a null pointer is undefined.
    if (path == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    return openStream(path, mode);
}

int ce::rename(const char* from, const char* to) {
    if (from == nullptr || to == nullptr) {
        errno = EINVAL;
        return -1;
    }
    // Flags of 0 let the new name replace an existing file, unlike MoveFileW.
    return renameDevice(from, to, 0);
}

int ce::remove(const char* path) {
    if (path == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return removeDevice(path);
}

FILE* _wfopen(LPCWSTR path, LPCWSTR mode) {
    std::string p, m;
    if (!narrowWide(path, p) || !narrowWide(mode, m)) return nullptr;
    return openStream(p, m.c_str());
}

FILE* _wfreopen(LPCWSTR path, LPCWSTR mode, FILE* stream) {
    std::string p, m;
    OpenMode om;
    if (stream == nullptr) {
        errno = EINVAL;
        return nullptr;
    }
    // Everything that can be refused from the arguments alone is refused before stream is touched.
    if (!narrowWide(path, p) || !narrowWide(mode, m) || !parseMode(m.c_str(), om)) return nullptr;
    const int target = ::fileno(stream);
    if (target < 0) return nullptr;
    // The new file is opened before the old one is given up, so a failed open leaves the stream on
    // its former file.
    Fd fd(openDeviceFile(p, om));
    if (fd.get() < 0) return nullptr;
    ::fflush(stream);
    // dup2 puts the new file under the stream's old number, say 1 for standard output, so code
    // holding the stream or the number follows along. The extra descriptor is closed by fd, and
    // the copy does not inherit close-on-exec.
    if (::dup2(fd.get(), target) < 0) return nullptr;
    ::clearerr(stream);
    return stream;
}

int _wremove(LPCWSTR path) {
    std::string p;
    if (!narrowWide(path, p)) return -1;
    return removeDevice(p);
}

int _fileno(FILE* stream) {
    if (stream == nullptr) {
        errno = EINVAL;
        return -1;
    }
    return ::fileno(stream);
}

// Works on the descriptor alone: data still in a FILE buffer is not seen, so call fflush on the
// stream first.
int _commit(int fd) { return ::fsync(fd) == 0 ? 0 : -1; }

// ---- file system --------------------------------------------------------------------------

BOOL DeleteFileW(LPCWSTR path) { return _wremove(path) == 0 ? TRUE : FALSE; }

BOOL MoveFileW(LPCWSTR from, LPCWSTR to) {
    std::string f, t;
    if (!narrowWide(from, f) || !narrowWide(to, t)) return FALSE;
    // RENAME_NOREPLACE lets the kernel test and rename in one step, leaving no gap in which a
    // target could appear and be overwritten.
    return renameDevice(f, t, RENAME_NOREPLACE) == 0 ? TRUE : FALSE;
}

BOOL CreateDirectoryW(LPCWSTR path, void*) {
    std::string p, root;
    std::vector<std::string> parts;
    if (!narrowWide(path, p) || !resolve(p, root, parts)) return FALSE;
    // The device's root exists already, so it gets the same error as any other existing folder.
    if (parts.empty()) {
        errno = EEXIST;
        return FALSE;
    }
    Fd dir(openParentFolder(root, parts));
    if (dir.get() < 0) return FALSE;
    // Makes only the last component; openParentFolder has already failed if a folder above it is
    // missing.
    return ::mkdirat(dir.get(), parts.back().c_str(), 0700) == 0 ? TRUE : FALSE;
}

// ---- shell ----------------------------------------------------------------------------------

BOOL SHGetSpecialFolderPath(HWND, LPWSTR path, int folder, BOOL) {
    if (path == nullptr || folder != CSIDL_PROGRAM_FILES) {
        errno = EINVAL;
        return FALSE;
    }
    const char16_t text[] = u"\\Program Files";
    // sizeof counts bytes and includes the terminator: 14 characters plus the zero make 15 units,
    // or 30 bytes. The capitals do no harm, as the mapper folds them when the path comes back.
    std::memcpy(path, text, sizeof(text));
    return TRUE;
}
