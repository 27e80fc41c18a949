// Standard error held back around library calls that report there.
#include <fcntl.h>
#include <sys/mman.h>
#include <unistd.h>

#include <cstdio>
#include <string>

#include "log/DebugPrintf.h"
#include "wince/wince_internal.h"

namespace {

// Points descriptor 2 at an in-memory file while a WinceQuietStderr lives, then restores it and
// passes the captured text to DebugPrintf line by line; the mutex admits one capture at a time,
// since the descriptor belongs to the whole process.
std::mutex g_quietTurn;
constexpr size_t kMostKept = 64 * 1024;

}  // namespace

WinceQuietStderr::WinceQuietStderr(const char* what) : m_turn(g_quietTurn), m_what(what) {
    // Text already buffered must reach the real stderr before the switch.
    std::fflush(stderr);
    m_capture = ::memfd_create("tv-stderr", MFD_CLOEXEC);
    if (m_capture < 0) return;
    m_saved = ::fcntl(2, F_DUPFD_CLOEXEC, 3);
    if (m_saved < 0 || ::dup2(m_capture, 2) < 0) {
        if (m_saved >= 0) ::close(m_saved);
        ::close(m_capture);
        m_saved = m_capture = -1;
    }
}

WinceQuietStderr::~WinceQuietStderr() {
    if (m_capture < 0) return;
    std::fflush(stderr);
    ::dup2(m_saved, 2);
    ::close(m_saved);
    std::string text;
    char buffer[4096];
    // Writing moved the file offset, so pread names its position, starting at 0.
    for (ssize_t n; text.size() < kMostKept && (n = ::pread(m_capture, buffer, sizeof buffer, off_t(text.size()))) > 0;)
        text.append(buffer, size_t(n));
    ::close(m_capture);
    for (size_t start = 0; start < text.size();) {
        size_t end = text.find('\n', start);
        if (end == std::string::npos) end = text.size();
        if (end > start) DebugPrintf("%s: %.*s", m_what, int(end - start), text.data() + start);
        start = end + 1;
    }
}
