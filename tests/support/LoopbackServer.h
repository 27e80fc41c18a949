// Starts tests/support/http_server.py on loopback and stops it again.
#pragma once

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// Runs a Python HTTP server as a child process for as long as a LoopbackServer object lives, and
// reads back its request log. The constructor blocks until the child prints its port as one line;
// the object then keeps the pipe to the child's input open, since closing it tells the server to
// end. The log functions need only the port, so call them while the object lives.
extern char** environ;

class LoopbackServer {
public:
    LoopbackServer() {
        std::string script = (std::filesystem::path(__FILE__).parent_path() / "http_server.py").string();
        int in[2], out[2];
        // Close-on-exec keeps the parent's pipe ends out of the child, which would otherwise hold
        // its own input open and miss its end; the dup2 copies on 0 and 1 stay open.
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        char* argv[] = {const_cast<char*>("python3"), script.data(), nullptr};
        if (posix_spawnp(&m_pid, "python3", &actions, nullptr, argv, environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_input = in[1];
        std::string line;
        char c;
        while (m_pid > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        // If the child ends without printing, the line is empty, the port is 0 and ok() is false.
        m_port = std::atoi(line.c_str());
    }
    ~LoopbackServer() {
        if (m_input >= 0) ::close(m_input);  // the server ends when its input closes
        if (m_pid > 0) {
            int status;
            // Waits up to 50 x 20 ms, about a second. Once the child is reaped here, the next
            // waitpid returns -1, not 0, so the kill is skipped.
            for (int i = 0; i < 50 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i) ::usleep(20000);
            if (::waitpid(m_pid, &status, WNOHANG) == 0) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
        }
    }
    LoopbackServer(const LoopbackServer&) = delete;
    LoopbackServer& operator=(const LoopbackServer&) = delete;

    int port() const { return m_port; }
    bool ok() const { return m_port > 0; }
    std::string url(const std::string& path) const {
        return "http://127.0.0.1:" + std::to_string(m_port) + path;
    }

private:
    pid_t m_pid = -1;
    int m_input = -1;
    int m_port = 0;
};

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

// The requests the server has seen, through a plain socket (one block per
// request, blocks separated by "--" lines).
inline std::string loopbackServerLog(int port) {
    int fd = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_port = htons(uint16_t(port));
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    std::string all;
    if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
        const char req[] = "GET /_log HTTP/1.0\r\n\r\n";
        if (::send(fd, req, sizeof req - 1, MSG_NOSIGNAL) == ssize_t(sizeof req - 1)) {
            char buf[4096];
            ssize_t n;
            while ((n = ::recv(fd, buf, sizeof buf, 0)) > 0) all.append(buf, size_t(n));
        }
    }
    ::close(fd);
    size_t body = all.find("\r\n\r\n");
    return body == std::string::npos ? std::string() : all.substr(body + 4);
}

// How many requests the log holds.
inline int loopbackRequestCount(int port) {
    std::string log = loopbackServerLog(port);
    if (log.empty()) return 0;
    // Separators stand between blocks: two of them mean three requests.
    int n = 1;
    for (size_t p = log.find("--\n"); p != std::string::npos; p = log.find("--\n", p + 3)) ++n;
    return n;
}
