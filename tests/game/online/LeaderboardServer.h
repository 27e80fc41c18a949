// Starts tools/leaderboard/server.py on a free loopback port with a fresh
// database, and stops it on every path (its standard input closes; a server
// that does not end is killed). Faults are set and the decoded requests read
// over its control paths; the database is read with --dump.
#pragma once

#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "runtime/SafeRegion.h"

extern char** environ;

class LeaderboardServer {
public:
    // extra: further options (--fault ..., --game ...).
    explicit LeaderboardServer(const std::filesystem::path& db, std::vector<std::string> extra = {})
        : m_db(db) {
        std::filesystem::remove(db);
        std::vector<std::string> args = {TV_SERVER_PYTHON, TV_LEADERBOARD_SERVER, "--port", "0", "--db", db.string(),
                                          "--stdin-stop"};
        args.insert(args.end(), extra.begin(), extra.end());
        std::vector<char*> argv;
        for (std::string& a : args) argv.push_back(a.data());
        argv.push_back(nullptr);
        int in[2], out[2];
        if (::pipe2(in, O_CLOEXEC) != 0 || ::pipe2(out, O_CLOEXEC) != 0) return;
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, in[0], 0);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        if (posix_spawn(&m_pid, argv[0], &actions, nullptr, argv.data(), environ) != 0) m_pid = -1;
        posix_spawn_file_actions_destroy(&actions);
        ::close(in[0]);
        ::close(out[1]);
        m_input = in[1];
        std::string line;
        char c;
        while (m_pid > 0 && ::read(out[0], &c, 1) == 1 && c != '\n') line += c;
        ::close(out[0]);
        if (line.rfind("port ", 0) == 0) m_port = std::atoi(line.c_str() + 5);
    }
    ~LeaderboardServer() { stop(); }
    LeaderboardServer(const LeaderboardServer&) = delete;
    LeaderboardServer& operator=(const LeaderboardServer&) = delete;

    void stop() {
        SafeRegion region;
        if (m_input >= 0) ::close(m_input);
        m_input = -1;
        if (m_pid > 0) {
            int status;
            for (int i = 0; i < 100 && ::waitpid(m_pid, &status, WNOHANG) == 0; ++i) ::usleep(20000);
            if (::waitpid(m_pid, &status, WNOHANG) == 0) {
                ::kill(m_pid, SIGKILL);
                ::waitpid(m_pid, &status, 0);
            }
        }
        m_pid = -1;
    }

    bool ok() const { return m_port > 0; }
    int port() const { return m_port; }
    std::string url() const { return "http://127.0.0.1:" + std::to_string(m_port) + "/"; }

    // A fault for the next requests, as key=value&key=value (server.py).
    void fault(const std::string& query) { get("/_fault?" + query); }
    void clearFaults() { get("/_fault?clear=1"); }
    // The decoded requests seen so far, one a line.
    std::string requests() { return get("/_log"); }
    // The database as server.py --dump prints it.
    std::string dump() const {
        SafeRegion region;
        const std::string command = std::string("'") + TV_SERVER_PYTHON + "' '" + TV_LEADERBOARD_SERVER +
                                    "' --dump --db '" + m_db.string() + "'";
        std::string out;
        if (FILE* p = ::popen(command.c_str(), "r")) {
            char buffer[4096];
            for (size_t n; (n = std::fread(buffer, 1, sizeof buffer, p)) > 0;) out.append(buffer, n);
            ::pclose(p);
        }
        return out;
    }

    // The body of a GET on the server (a plain socket; the runtime is not used).
    std::string get(const std::string& path) const {
        SafeRegion region;
        int fd = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in a{};
        a.sin_family = AF_INET;
        a.sin_port = htons(uint16_t(m_port));
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        std::string all;
        if (::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0) {
            const std::string request = "GET " + path + " HTTP/1.0\r\n\r\n";
            (void)!::write(fd, request.data(), request.size());
            char buffer[4096];
            for (ssize_t n; (n = ::read(fd, buffer, sizeof buffer)) > 0;) all.append(buffer, size_t(n));
        }
        ::close(fd);
        const size_t body = all.find("\r\n\r\n");
        return body == std::string::npos ? std::string() : all.substr(body + 4);
    }

private:
    std::filesystem::path m_db;
    pid_t m_pid = -1;
    int m_input = -1;
    int m_port = 0;
};
