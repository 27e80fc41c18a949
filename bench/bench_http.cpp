// HTTP GETs of a 256 KiB body, one after the other, against a loopback
// server in this process: through the WinInet layer (the calls the HTTP
// client makes for one GET), through the HTTP client itself (request,
// response and the body copied out), and through curl's command-line tool
// fetching the same URL in one process, the reference. The server's
// response is made once, so the ratio measures the clients. Items are
// requests.
#include <benchmark/benchmark.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <poll.h>
#include <spawn.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include "platform/net/HttpClient.h"
#include "wince/wince_net.h"

// The program has to declare this itself; it hands curl the environment of this process.
extern char** environ;

namespace {

constexpr int kBody = 256 << 10;
// Spells out the full name of the curl row, with kBody as 262144 and the suffix that UseRealTime
// adds, so it has to change along with kBody.
constexpr const char* kVersusCurl = "vs BM_CurlCommandLine/262144/real_time goal 1";

std::string bodyPath(int64_t bytes) { return "/bytes/" + std::to_string(bytes); }

// Answers every GET of /bytes/<kBody> with the same response (HTTP/1.0, the
// body after a Content-Length header) and closes the connection; anything
// else gets a 404. One connection at a time, on its own thread.
class BodyServer {
public:
    BodyServer() {
        std::string body(size_t(kBody), '\0');
        for (size_t i = 0; i < body.size(); ++i) body[i] = char(i % 251);
        m_response = "HTTP/1.0 200 OK\r\nContent-Type: application/octet-stream\r\nContent-Length: " +
                     std::to_string(kBody) + "\r\n\r\n" + body;
        m_listener = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
        sockaddr_in a{};
        // The port stays zero from the initialiser, which makes the kernel pick a free one;
        // getsockname then reads it back into the same structure.
        a.sin_family = AF_INET;
        a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t length = sizeof a;
        // A failure at any step leaves m_port at 0 and starts no thread, so ok() answers false and
        // the destructor only has a listener to close, if there is one.
        if (m_listener < 0 || ::bind(m_listener, reinterpret_cast<sockaddr*>(&a), sizeof a) != 0 ||
            ::listen(m_listener, 16) != 0 ||
            ::getsockname(m_listener, reinterpret_cast<sockaddr*>(&a), &length) != 0)
            return;
        m_port = ntohs(a.sin_port);
        // Started last, because serve() reads the response and the listener without a lock.
        m_thread = std::thread([this] { serve(); });
    }
    ~BodyServer() {
        // The flag goes up before the join, and an idle serve() sees it within its 100 ms poll.
        // The listener is closed only after the join, so the thread never polls a closed
        // descriptor.
        m_stop = true;
        if (m_thread.joinable()) m_thread.join();
        if (m_listener >= 0) ::close(m_listener);
    }
    BodyServer(const BodyServer&) = delete;
    BodyServer& operator=(const BodyServer&) = delete;

    bool ok() const { return m_port > 0; }
    int port() const { return m_port; }
    std::string url(const std::string& path) const { return "http://127.0.0.1:" + std::to_string(m_port) + path; }

private:
    void serve() {
        // The closing space ends the path, so a request for /bytes/2621440 does not match
        // /bytes/262144.
        const std::string wanted = "GET " + bodyPath(kBody) + " ";
        const std::string missing = "HTTP/1.0 404 Not Found\r\nContent-Length: 0\r\n\r\n";
        while (!m_stop) {
            pollfd p{m_listener, POLLIN, 0};
            if (::poll(&p, 1, 100) <= 0) continue;
            const int fd = ::accept4(m_listener, nullptr, nullptr, SOCK_CLOEXEC);
            if (fd < 0) continue;
            std::string request;
            char buffer[2048];
            ssize_t n;
            // A GET ends at the blank line, which may arrive split over several reads, so the
            // search runs over everything gathered so far.
            while (request.find("\r\n\r\n") == std::string::npos && (n = ::recv(fd, buffer, sizeof buffer, 0)) > 0)
                request.append(buffer, size_t(n));
            const std::string& answer = request.compare(0, wanted.size(), wanted) == 0 ? m_response : missing;
            // One send may take only part of the 256 KiB, so the loop goes on from what was
            // accepted. MSG_NOSIGNAL turns a client that hung up into an error return instead of a
            // SIGPIPE that would end the process.
            for (size_t sent = 0; sent < answer.size();) {
                n = ::send(fd, answer.data() + sent, answer.size() - sent, MSG_NOSIGNAL);
                if (n <= 0) break;
                sent += size_t(n);
            }
            ::close(fd);
        }
    }

    std::string m_response;
    int m_listener = -1;
    int m_port = 0;
    std::atomic<bool> m_stop{false};
    std::thread m_thread;
};

BodyServer& server() {
    // Built by the first benchmark that asks and shared by the later ones; its destructor joins
    // the thread at program exit.
    static BodyServer s;
    return s;
}

// Widens char by char, which is right for ASCII only; the URLs and paths here are ASCII.
std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }


void BM_WinInetGet(benchmark::State& state) {
    if (!server().ok()) {
        state.SkipWithError("no loopback server");
        return;
    }
    // The session and connect handles are opened once, outside the timed loop. The server still
    // closes its socket after each answer, so every GET needs a new TCP connection.
    HINTERNET internet = InternetOpenW(u"CeHttp", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET connect = InternetConnectW(internet, u"127.0.0.1", INTERNET_PORT(server().port()), u"", u"",
                                         INTERNET_SERVICE_HTTP, 0, 0);
    const std::u16string path = wide(bodyPath(state.range(0)));
    std::vector<char16_t> headers(1024);
    std::vector<uint8_t> body;
    for (auto _ : state) {
        HINTERNET r = HttpOpenRequestW(connect, u"GET", path.c_str(), u"HTTP/1.0", nullptr, nullptr,
                                       INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                                           INTERNET_FLAG_PRAGMA_NOCACHE,
                                       0);
        if (!HttpSendRequestW(r, nullptr, 0, nullptr, 0)) {
            state.SkipWithError("request failed");
            break;
        }
        // The size is in bytes, 2048 for 1024 characters, and the call overwrites it with the
        // length, so it is set anew for each request.
        DWORD size = DWORD(headers.size() * 2);
        HttpQueryInfoW(r, HTTP_QUERY_RAW_HEADERS_CRLF, headers.data(), &size, nullptr);
        // Clearing keeps the capacity, so later iterations reuse the memory of the first.
        body.clear();
        DWORD available = 0, read = 0;
        while (InternetQueryDataAvailable(r, &available, 0, 0) && available > 0) {
            const size_t at = body.size();
            body.resize(at + available);
            if (!InternetReadFile(r, body.data() + at, available, &read) || read == 0) break;
            // Cuts the body back to what really arrived: at 8192 with 4096 available and 1000
            // read, it grows to 12288 and shrinks to 9192.
            body.resize(at + read);
        }
        InternetCloseHandle(r);
        if (body.size() != size_t(state.range(0))) {
            state.SkipWithError("short body");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(kVersusCurl);
    InternetCloseHandle(internet);
}
// Wall time is what counts, since the server works on another thread and CPU time of the benchmark
// thread would miss the waiting.
BENCHMARK(BM_WinInetGet)->Arg(kBody)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HttpClientGet(benchmark::State& state) {
    if (!server().ok()) {
        state.SkipWithError("no loopback server");
        return;
    }
    WinInetHttpClient client;
    if (!client.Connect(wide(server().url("/")).c_str())) {
        state.SkipWithError("cannot connect");
        return;
    }
    const std::u16string path = wide(bodyPath(state.range(0)));
    std::vector<uint8_t> body(size_t(state.range(0)));
    for (auto _ : state) {
        // Checked left to right: the body is copied only once the status is 200 and the announced
        // length equals the buffer's size.
        if (client.SendByGet(path.c_str(), nullptr) != 200 || client.getContentLength() != state.range(0) ||
            !client.getContent(body.data(), int32_t(body.size()))) {
            state.SkipWithError("request failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations());
    state.SetLabel(kVersusCurl);
}
BENCHMARK(BM_HttpClientGet)->Arg(kBody)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One curl process fetching the URL 100 times in sequence; the body goes to
// /dev/null.
void BM_CurlCommandLine(benchmark::State& state) {
    if (!server().ok()) {
        state.SkipWithError("no loopback server");
        return;
    }
    // Spreads the start of the curl process over 100 requests.
    constexpr int kCount = 100;
    std::string url = server().url(bodyPath(state.range(0)));
    // Silent, HTTP/1.0 and the agent name that the WinInet benchmark passes, to keep the requests
    // alike.
    std::vector<std::string> args = {"curl", "-s", "-0", "-A", "CeHttp"};
    for (int i = 0; i < kCount; ++i) {
        // Each URL needs an output option of its own, as curl pairs them in order.
        args.push_back("-o");
        args.push_back("/dev/null");
        args.push_back(url);
    }
    std::vector<char*> argv;
    // These pointers lead into the strings of args, so they are taken only after the last
    // push_back, which could have moved the strings.
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid;
        // Returns an error number directly, zero meaning success, and looks curl up in PATH.
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("curl is not installed");
            break;
        }
        int status = 0;
        // The iteration lasts until all fetches are done, and the wait also reaps the child.
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    // One iteration is 100 requests here and one in the other benchmarks, so compare items per
    // second, not time per iteration.
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_CurlCommandLine)->Arg(kBody)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
