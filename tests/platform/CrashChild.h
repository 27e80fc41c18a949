// A child program of a kill test: started with DEVICE_ROOT and GENERATION,
// it prints "saved G K" after each save; the test kills it with SIGKILL and
// reads the last version it reported saved.
#pragma once

#include <cerrno>
#include <chrono>
#include <cstdint>
#include <sstream>
#include <string>

#include <poll.h>
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

extern char** environ;

class CrashChild {
public:
    CrashChild(const char* program, const std::string& root, int generation) {
        int fds[2];
        if (::pipe(fds) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, fds[1], STDOUT_FILENO);
        posix_spawn_file_actions_addclose(&actions, fds[0]);
        const std::string gen = std::to_string(generation);
        char* argv[] = {const_cast<char*>(program), const_cast<char*>(root.c_str()),
                        const_cast<char*>(gen.c_str()), nullptr};
        if (posix_spawn(&m_pid, program, &actions, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(fds[1]);
        m_out = fds[0];
    }
    ~CrashChild() {
        kill();
        if (m_out >= 0) ::close(m_out);
    }

    bool started() const { return m_pid > 0 && m_out >= 0; }

    // Reads output until "saved" appears or the bound passes; false on a
    // time-out or when the child ends first.
    bool waitForFirstSave(std::chrono::seconds bound) {
        const auto deadline = std::chrono::steady_clock::now() + bound;
        while (m_text.find("saved ") == std::string::npos) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            if (left.count() <= 0 || !readSome(int(left.count()))) return false;
        }
        return true;
    }

    void kill() {
        if (m_pid <= 0) return;
        ::kill(m_pid, SIGKILL);
        int status = 0;
        while (::waitpid(m_pid, &status, 0) < 0 && errno == EINTR) {
        }
        m_pid = -1;
    }

    // After the kill: everything it wrote, and the last version it reported saved.
    uint32_t lastSaved() {
        while (readSome(1000)) {
        }
        uint32_t last = 0;
        std::istringstream lines(m_text);
        for (std::string word; lines >> word;) {
            if (word != "saved") continue;
            uint32_t g = 0, k = 0;
            if (lines >> g >> k) last = k;
        }
        return last;
    }
    const std::string& output() const { return m_text; }

private:
    bool readSome(int timeoutMs) {
        pollfd p{m_out, POLLIN, 0};
        if (::poll(&p, 1, timeoutMs) <= 0) return false;
        char buf[4096];
        const ssize_t n = ::read(m_out, buf, sizeof buf);
        if (n <= 0) return false;
        m_text.append(buf, size_t(n));
        return true;
    }

    pid_t m_pid = -1;
    int m_out = -1;
    std::string m_text;
};
