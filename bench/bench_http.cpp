// HTTP GETs of a 256 KiB body, one after the other, against the loopback
// server: through the WinInet layer (the calls the HTTP client makes for one
// GET), through the HTTP client itself (request, response and the body copied
// out), and through curl's command-line tool fetching the same URL in one
// process, the reference. Items are requests.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include "platform/net/HttpClient.h"
#include "tests/support/LoopbackServer.h"
#include "wince/wince_net.h"

namespace {

constexpr int kBody = 256 << 10;
constexpr const char* kVersusCurl = "vs BM_CurlCommandLine/262144/real_time goal 1";

LoopbackServer& server() {
    static LoopbackServer s;
    return s;
}

std::u16string wide(const std::string& s) { return std::u16string(s.begin(), s.end()); }

std::string bodyPath(int64_t bytes) { return "/bytes/" + std::to_string(bytes); }

void BM_WinInetGet(benchmark::State& state) {
    if (!server().ok()) {
        state.SkipWithError("no loopback server (python3)");
        return;
    }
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
        DWORD size = DWORD(headers.size() * 2);
        HttpQueryInfoW(r, HTTP_QUERY_RAW_HEADERS_CRLF, headers.data(), &size, nullptr);
        body.clear();
        DWORD available = 0, read = 0;
        while (InternetQueryDataAvailable(r, &available, 0, 0) && available > 0) {
            const size_t at = body.size();
            body.resize(at + available);
            if (!InternetReadFile(r, body.data() + at, available, &read) || read == 0) break;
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
BENCHMARK(BM_WinInetGet)->Arg(kBody)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HttpClientGet(benchmark::State& state) {
    if (!server().ok()) {
        state.SkipWithError("no loopback server (python3)");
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
        state.SkipWithError("no loopback server (python3)");
        return;
    }
    constexpr int kCount = 100;
    std::string url = server().url(bodyPath(state.range(0)));
    std::vector<std::string> args = {"curl", "-s", "-0", "-A", "CeHttp"};
    for (int i = 0; i < kCount; ++i) {
        args.push_back("-o");
        args.push_back("/dev/null");
        args.push_back(url);
    }
    std::vector<char*> argv;
    for (std::string& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    for (auto _ : state) {
        pid_t pid;
        if (posix_spawnp(&pid, "curl", nullptr, nullptr, argv.data(), environ) != 0) {
            state.SkipWithError("curl is not installed");
            break;
        }
        int status = 0;
        waitpid(pid, &status, 0);
        if (!WIFEXITED(status) || WEXITSTATUS(status) != 0) {
            state.SkipWithError("curl failed");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kCount);
}
BENCHMARK(BM_CurlCommandLine)->Arg(kBody)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
