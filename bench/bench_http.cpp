// Sequential HTTP requests per second against the loopback server: through
// the WinInet layer (the calls the HTTP client makes for one GET), and
// through curl's command-line tool on the same server for comparison.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <spawn.h>
#include <sys/wait.h>

#include "tests/support/LoopbackServer.h"
#include "wince/wince_net.h"

namespace {

LoopbackServer& server() {
    static LoopbackServer s;
    return s;
}

void BM_WinInetGet(benchmark::State& state) {
    if (!server().ok()) {
        state.SkipWithError("no loopback server (python3)");
        return;
    }
    HINTERNET internet = InternetOpenW(u"CeHttp", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    HINTERNET connect = InternetConnectW(internet, u"127.0.0.1", INTERNET_PORT(server().port()), u"", u"",
                                         INTERNET_SERVICE_HTTP, 0, 0);
    std::vector<char16_t> headers(1024);
    char body[256];
    for (auto _ : state) {
        HINTERNET r = HttpOpenRequestW(connect, u"GET", u"/plain", u"HTTP/1.0", nullptr, nullptr,
                                       INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION |
                                           INTERNET_FLAG_PRAGMA_NOCACHE,
                                       0);
        if (!HttpSendRequestW(r, nullptr, 0, nullptr, 0)) {
            state.SkipWithError("request failed");
            break;
        }
        DWORD size = DWORD(headers.size() * 2);
        HttpQueryInfoW(r, HTTP_QUERY_RAW_HEADERS_CRLF, headers.data(), &size, nullptr);
        DWORD available = 0, read = 0;
        while (InternetQueryDataAvailable(r, &available, 0, 0) && available > 0 &&
               InternetReadFile(r, body, std::min<DWORD>(available, sizeof body), &read) && read > 0) {
        }
        InternetCloseHandle(r);
    }
    state.SetItemsProcessed(state.iterations());
    InternetCloseHandle(internet);
}
BENCHMARK(BM_WinInetGet)->Unit(benchmark::kMicrosecond)->UseRealTime();

// One curl process fetching the URL `count` times in sequence.
void BM_CurlCommandLine(benchmark::State& state) {
    if (!server().ok()) {
        state.SkipWithError("no loopback server (python3)");
        return;
    }
    const int count = int(state.range(0));
    std::string url = server().url("/plain");
    std::vector<std::string> args = {"curl", "-s", "-0", "-A", "CeHttp"};
    for (int i = 0; i < count; ++i) {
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
    state.SetItemsProcessed(state.iterations() * count);
}
BENCHMARK(BM_CurlCommandLine)->Arg(100)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
