// Files: the run-time library's stream-file calls, the file-system calls and
// the special-folder call, with device paths.
//
// Inside the program paths keep their Windows CE form
// ("\Program Files\Tarnvale\Quillmoor\data.bar"). At this boundary, and only
// here, one mapper turns a device path into a host path under the device root:
// "\" and "/" both separate components, ASCII letters fold to lower case, and
// a path holding "." or ".." components, empty components (doubled or
// trailing separators), NUL, control characters or bytes of 0x80 and above
// (units of 0x80 and above in wide paths), or longer than MAX_PATH - 1, is
// refused (errno EINVAL). A path without a leading separator starts at the
// device's root folder, as there is no current folder on the device.
//
// Streams come back as host FILE* streams: fread, fwrite, fseek, ftell,
// fflush and fclose are the host's own. Only regular files are opened.
// Every opening that may write (any mode but "r"/"rb") reaches its folder
// without following links and opens the file with O_NOFOLLOW; a file with
// more than one link is refused (errno EMLINK) before it is emptied or
// written. New files get mode 0600. Without a device root every call fails
// (errno ENOENT).
#pragma once

#include <cstdio>
#include <string>

#include "wince/wince.h"

struct HWND__;
using HWND = HWND__*;

constexpr int MAX_PATH = 260;
constexpr int CSIDL_PROGRAM_FILES = 38;

// ---- host controls (not Windows CE calls) -------------------------------------------
// Sets the host folder that holds the device's file system, creating it and
// its "program files/tarnvale/quillmoor" and "temp" folders (mode 0700) as
// needed. FALSE (errno set) when path is empty or relative or a folder cannot
// be made; the previous root then stays.
BOOL WinceSetDeviceRoot(const char* path);
// The current device root ("" when none is set).
std::string WinceDeviceRoot();
// The mapper: the host path of a device path, or false (errno EINVAL for a
// refused path, ENOENT without a device root).
bool WinceMapPath(const char* devicePath, std::string& hostPath);
bool WinceMapPathW(LPCWSTR devicePath, std::string& hostPath);

// ---- stream files ---------------------------------------------------------------------
namespace ce {
// fopen of the device's run-time library: the path is 8-bit text. Modes
// "r", "w", "a", each with an optional "+" and an optional "b" or "t".
FILE* fopen(const char* path, const char* mode);
// rename that replaces an existing target atomically, then syncs the folder.
int rename(const char* from, const char* to);
int remove(const char* path);
}  // namespace ce

FILE* _wfopen(LPCWSTR path, LPCWSTR mode);
// Reopens stream (standard output for the log) on the file: the stream's
// descriptor is replaced, so the stream object stays the same. Null on failure,
// leaving stream as it was.
FILE* _wfreopen(LPCWSTR path, LPCWSTR mode, FILE* stream);
int _wremove(LPCWSTR path);
int _fileno(FILE* stream);
// Writes the descriptor's data to the storage (fsync); 0 on success.
int _commit(int fd);

// ---- file system ----------------------------------------------------------------------
BOOL DeleteFileW(LPCWSTR path);
// Fails when the target exists, as on the device.
BOOL MoveFileW(LPCWSTR from, LPCWSTR to);
// One folder (mode 0700); its parent must exist.
BOOL CreateDirectoryW(LPCWSTR path, void* securityAttributes);

// ---- shell ----------------------------------------------------------------------------
// CSIDL_PROGRAM_FILES writes "\Program Files" into path (MAX_PATH units);
// other folders are not offered (FALSE). Nothing is created.
BOOL SHGetSpecialFolderPath(HWND owner, LPWSTR path, int folder, BOOL create);
