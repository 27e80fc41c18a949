// The last-error value, the connection manager, WinInet on libcurl and
// Winsock on POSIX sockets.
#include "wince/wince_net.h"
#include "wince/wince_text.h"

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include <arpa/inet.h>
#include <curl/curl.h>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <strings.h>
#include <unistd.h>

// ---- last error ------------------------------------------------------------------------

namespace {
// Each thread has its own value, so a failure in one thread does not overwrite the code another is
// about to read. The functions here set it only when they fail; a success leaves the old value, so
// read it only after a failure return.
thread_local DWORD t_lastError = 0;
}  // namespace

DWORD GetLastError() { return t_lastError; }
void SetLastError(DWORD error) { t_lastError = error; }

// ---- connection manager ------------------------------------------------------------------

namespace {

// Atomic because it is read without g_connMgrLock, which guards just the set below.
std::atomic<bool> g_networkAvailable{true};
std::mutex g_connMgrLock;
std::unordered_set<void*> g_connMgrConnections;

// Carries no state. An instance is allocated so that its address can serve as a unique connection
// handle.
struct ConnMgrConnection {
    int unused = 0;
};

}  // namespace

// Affects later calls only: connections already in the set stay there and still have to be
// released. The HTTP and socket functions below do not look at this flag.
void WinceSetNetworkAvailable(bool available) { g_networkAvailable = available; }

int WinceConnMgrOpenCount() {
    std::lock_guard<std::mutex> lock(g_connMgrLock);
    return int(g_connMgrConnections.size());
}

// Hands out a new handle on each success, and each one must go back through
// ConnMgrReleaseConnection. The output handle is cleared before the network check, so after E_FAIL
// the caller holds null and not an old value.
HRESULT ConnMgrEstablishConnectionSync(CONNMGR_CONNECTIONINFO* info, HANDLE* connection,
                                       DWORD, DWORD* status) {
    if (info == nullptr || connection == nullptr || status == nullptr) return E_INVALIDARG;
    *connection = nullptr;
    if (!g_networkAvailable) {
        *status = CONNMGR_STATUS_NOPATHTODESTINATION;
        SetLastError(ERROR_INTERNET_CANNOT_CONNECT);
        return E_FAIL;
    }
    auto* c = new ConnMgrConnection();
    {
        std::lock_guard<std::mutex> lock(g_connMgrLock);
        g_connMgrConnections.insert(c);
    }
    *connection = c;
    *status = CONNMGR_STATUS_CONNECTED;
    return S_OK;
}

HRESULT ConnMgrMapURL(LPCWSTR url, GUID* network, DWORD* index) {
    if (url == nullptr || network == nullptr) return E_INVALIDARG;
    if (!g_networkAvailable) {
        SetLastError(ERROR_INTERNET_CANNOT_CONNECT);
        return E_FAIL;
    }
    *network = IID_DestNetInternet;
    // The index is optional, unlike the network GUID, which is refused when null.
    if (index != nullptr) *index = 0;
    return S_OK;
}

HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG) {
    std::lock_guard<std::mutex> lock(g_connMgrLock);
    // The erase is both the validity check and the removal, under one lock. A second release of
    // the same handle, or one of an unknown or null handle, finds nothing and returns E_INVALIDARG
    // before the delete is reached.
    if (g_connMgrConnections.erase(connection) == 0) return E_INVALIDARG;
    delete static_cast<ConnMgrConnection*>(connection);
    return S_OK;
}

// ---- WinInet -------------------------------------------------------------------------------

namespace {

std::string toUtf8(const char16_t* s, size_t n) { return WinceUtf8(s, n); }

size_t wideLength(const char16_t* s) {
    size_t n = 0;
    if (s != nullptr)
        while (s[n] != 0) ++n;
    return n;
}

std::string toUtf8(const char16_t* s) { return s == nullptr ? std::string() : toUtf8(s, wideLength(s)); }

// Bytes curl reads from the socket at a time.
constexpr long kReceiveBuffer = 64 << 10;

enum class Kind { Session, Connect, Request };

// Common part of the three handle kinds. A child holds a shared reference to its parent, so a
// connection outlives its requests and a session its connections, even after they have left
// g_handles. The closed flag is atomic because InternetCloseHandle may set it while another thread
// is in a transfer.
struct Handle {
    explicit Handle(Kind k) : kind(k) {}
    virtual ~Handle() = default;
    Kind kind;
    std::shared_ptr<Handle> parent;
    std::atomic<bool> closed{false};
    DWORD connectTimeout = kWinceDefaultConnectTimeout;
    DWORD totalTimeout = kWinceDefaultTotalTimeout;
};

struct Session : Handle {
    Session() : Handle(Kind::Session) {}
    std::string agent;
};

struct Connect : Handle {
    Connect() : Handle(Kind::Connect) {}
    // Runs when the last reference goes. Requests hold the connection as their parent, so none is
    // left that could take or return a curl handle at this point.
    ~Connect() override {
        if (idle != nullptr) curl_easy_cleanup(idle);
    }
    std::string host;
    INTERNET_PORT port = INTERNET_DEFAULT_HTTP_PORT;
    bool secure = false;
    // The curl handle of the last finished request, kept for the next one
    // (with its connection and name caches).
    std::mutex idleLock;
    CURL* idle = nullptr;  // under idleLock
};

// A curl handle for a request on the connection, with every option at its
// default: the connection's kept one when it is free, else a new one.
CURL* takeCurl(Connect& c) {
    CURL* curl = nullptr;
    {
        std::lock_guard<std::mutex> lock(c.idleLock);
        // The swap leaves the slot empty, so a second request sent at the same time finds null and
        // gets a new curl handle. Two transfers therefore do not share one.
        std::swap(curl, c.idle);
    }
    if (curl == nullptr) return curl_easy_init();
    curl_easy_reset(curl);
    return curl;
}

// Takes ownership of the curl handle. If the slot is empty the swap keeps it there and leaves the
// local pointer null; if another request has filled the slot first, the pointer is still set and
// the handle is freed, outside the lock.
void giveBackCurl(Connect& c, CURL* curl) {
    {
        std::lock_guard<std::mutex> lock(c.idleLock);
        if (c.idle == nullptr) std::swap(curl, c.idle);
    }
    if (curl != nullptr) curl_easy_cleanup(curl);
}

// One request and its buffered response. HttpSendRequestW fills the response through the curl
// callbacks, and the query and read functions then serve it from memory.
struct Request : Handle {
    Request() : Handle(Kind::Request) {}
    std::string verb;
    std::string object;
    bool http10 = true;
    bool secure = false;
    std::vector<std::string> acceptTypes;
    DWORD flags = 0;
    // The response: the header block of the last response (CR LF lines) and the body.
    bool sent = false;
    std::string rawHeaders;
    std::string statusLine;
    std::string body;
    // Offset of the next unread byte, kept between 0 and body.size(). Sending resets it together
    // with the body, which lets the readers subtract it from the size without going below zero.
    size_t readPos = 0;
    bool tooLarge = false;
    // Raised by another thread to end a transfer (WinceSetRequestAbortFlag).
    std::atomic<const std::atomic<bool>*> abortFlag{nullptr};
    // True once the handle has been closed or the caller's flag is raised. Checked before a send
    // and repeatedly during the transfer through onProgress.
    bool aborted() const {
        const std::atomic<bool>* flag = abortFlag.load();
        return closed || (flag != nullptr && flag->load());
    }
};

// Guards the g_handles map, not the objects in it. Callers take a shared reference under the lock
// and then work without it.
std::mutex g_handleLock;
std::unordered_map<void*, std::shared_ptr<Handle>> g_handles;

HINTERNET enter(std::shared_ptr<Handle> h) {
    // The address is taken before the move, which empties h. It becomes the handle the caller sees
    // and the key for later lookups.
    void* key = h.get();
    std::lock_guard<std::mutex> lock(g_handleLock);
    g_handles[key] = std::move(h);
    return key;
}

// Turns a caller's handle into a shared reference, so the object survives a close by another
// thread until the current call ends. The handle is only compared as a key and not dereferenced,
// so a closed one gives ERROR_INVALID_HANDLE.
std::shared_ptr<Handle> lookup(HINTERNET h, Kind kind) {
    std::lock_guard<std::mutex> lock(g_handleLock);
    auto it = g_handles.find(h);
    if (it == g_handles.end()) {
        SetLastError(ERROR_INVALID_HANDLE);
        return nullptr;
    }
    // Callers rely on this check when they static_cast the result to Session, Connect or Request.
    if (it->second->kind != kind) {
        SetLastError(ERROR_INTERNET_INCORRECT_HANDLE_TYPE);
        return nullptr;
    }
    return it->second;
}

void initCurl() {
    static std::once_flag once;
    // The global setup must happen once and before other curl use. InternetOpenW calls this, and
    // requests cannot exist without a session, so it has run before the first curl handle is made.
    std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

DWORD errorOfCurl(CURLcode code) {
    switch (code) {
        case CURLE_COULDNT_CONNECT: return ERROR_INTERNET_CANNOT_CONNECT;
        case CURLE_OPERATION_TIMEDOUT: return ERROR_INTERNET_TIMEOUT;
        case CURLE_COULDNT_RESOLVE_HOST: return ERROR_INTERNET_NAME_NOT_RESOLVED;
        case CURLE_URL_MALFORMAT: return ERROR_INTERNET_INVALID_URL;
        case CURLE_UNSUPPORTED_PROTOCOL: return ERROR_INTERNET_UNRECOGNIZED_SCHEME;
        case CURLE_SSL_CONNECT_ERROR:
        case CURLE_PEER_FAILED_VERIFICATION:
        case CURLE_SSL_CERTPROBLEM:
        case CURLE_SSL_CIPHER:
        case CURLE_SSL_CACERT_BADFILE: return ERROR_INTERNET_SECURE_FAILURE;
        case CURLE_SEND_ERROR:
        case CURLE_RECV_ERROR: return ERROR_INTERNET_CONNECTION_RESET;
        case CURLE_GOT_NOTHING:
        case CURLE_WEIRD_SERVER_REPLY: return ERROR_HTTP_INVALID_SERVER_RESPONSE;
        case CURLE_ABORTED_BY_CALLBACK:
        // Both codes come from the callbacks here: onProgress stops a transfer with the first,
        // onBody with the second. HttpSendRequestW replaces the second when tooLarge is set.
        case CURLE_WRITE_ERROR: return ERROR_INTERNET_CONNECTION_ABORTED;
        case CURLE_OUT_OF_MEMORY: return ERROR_NOT_ENOUGH_MEMORY;
        default: return ERROR_INTERNET_INTERNAL_ERROR;
    }
}

// Called by curl inside curl_easy_perform, once for each header line. The data has no terminating
// null, hence the copy by length. A return value other than n would make curl end the transfer
// with an error.
size_t onHeader(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    size_t n = size * count;
    std::string line(data, n);
    while (!line.empty() && (line.back() == '\n' || line.back() == '\r')) line.pop_back();
    // A new status line starts a new response (after a 1xx or a redirect).
    if (line.compare(0, 5, "HTTP/") == 0) {
        r->rawHeaders.clear();
        r->body.clear();
        r->statusLine = line;
    }
    // The blank line that ends the header block arrives here too, stripped to nothing, and adds a
    // lone CR LF. The raw headers therefore end in an empty line.
    r->rawHeaders += line;
    r->rawHeaders += "\r\n";
    // The body's room, from its announced length.
    static constexpr char kLength[] = "content-length:";
    if (line.size() > sizeof kLength - 1 && strncasecmp(line.c_str(), kLength, sizeof kLength - 1) == 0) {
        const unsigned long long announced = std::strtoull(line.c_str() + sizeof kLength - 1, nullptr, 10);
        // The announced length is only a hint to avoid repeated growth of the string; onBody
        // enforces the real limit on the bytes that arrive. Zero, unreadable or excessive values
        // reserve nothing.
        if (announced > 0 && announced <= kWinceMaxResponseBytes) r->body.reserve(size_t(announced));
    }
    return n;
}

size_t onBody(char* data, size_t size, size_t count, void* user) {
    auto* r = static_cast<Request*>(user);
    size_t n = size * count;
    // A body of exactly kWinceMaxResponseBytes still passes. Beyond that, returning fewer bytes
    // than were offered makes curl stop with CURLE_WRITE_ERROR, and tooLarge records the reason
    // for it.
    if (r->body.size() + n > kWinceMaxResponseBytes) {
        r->tooLarge = true;
        return 0;
    }
    r->body.append(data, n);
    return n;
}

int onProgress(void* user, curl_off_t, curl_off_t, curl_off_t, curl_off_t) {
    // A nonzero result makes curl end the transfer with CURLE_ABORTED_BY_CALLBACK. curl also calls
    // this while no data moves, about once a second, so a stalled transfer can be ended as well.
    return static_cast<Request*>(user)->aborted() ? 1 : 0;
}

// Splits CR LF (or LF) separated header lines.
std::vector<std::string> headerLines(const std::string& text) {
    std::vector<std::string> lines;
    size_t pos = 0;
    // The end of the text closes the last line, so a missing final line break is fine: "a: 1\r\nb:
    // 2" gives two lines. Empty lines are dropped, and with them the one that ends a header block.
    while (pos <= text.size()) {
        size_t end = text.find('\n', pos);
        if (end == std::string::npos) end = text.size();
        std::string line = text.substr(pos, end - pos);
        while (!line.empty() && (line.back() == '\r')) line.pop_back();
        if (!line.empty()) lines.push_back(line);
        pos = end + 1;
    }
    return lines;
}

// The text of an information level, or false (ERROR_HTTP_HEADER_NOT_FOUND).
bool infoText(Request& r, DWORD level, std::string& out) {
    // Set only by a successful send, so a request that was not sent, or whose last send failed,
    // has no headers to report.
    if (!r.sent) {
        SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
        return false;
    }
    // Only the low 16 bits choose the item; modifier bits above them do not take part in the
    // choice.
    switch (level & 0xFFFF) {
        case HTTP_QUERY_RAW_HEADERS_CRLF: out = r.rawHeaders; return true;
        case HTTP_QUERY_STATUS_CODE:
        case HTTP_QUERY_STATUS_TEXT: {
            // For "HTTP/1.0 404 Not Found" the spaces are at 8 and 12, so the code is the 3
            // characters from 9, "404", and the text is all after 12, "Not Found". A line without
            // a second space, such as "HTTP/1.1 200", gives the code and an empty text.
            size_t a = r.statusLine.find(' ');
            if (a == std::string::npos) break;
            size_t b = r.statusLine.find(' ', a + 1);
            if ((level & 0xFFFF) == HTTP_QUERY_STATUS_CODE) {
                out = r.statusLine.substr(a + 1, b == std::string::npos ? std::string::npos : b - a - 1);
            } else {
                out = b == std::string::npos ? std::string() : r.statusLine.substr(b + 1);
            }
            return true;
        }
        case HTTP_QUERY_CONTENT_TYPE:
        case HTTP_QUERY_CONTENT_LENGTH: {
            const char* want = (level & 0xFFFF) == HTTP_QUERY_CONTENT_TYPE ? "content-type" : "content-length";
            std::vector<std::string> lines = headerLines(r.rawHeaders);
            for (size_t i = 1; i < lines.size(); ++i) {
                size_t colon = lines[i].find(':');
                if (colon == std::string::npos || colon != std::strlen(want) ||
                    strncasecmp(lines[i].c_str(), want, colon) != 0)
                    continue;
                size_t v = colon + 1;
                while (v < lines[i].size() && (lines[i][v] == ' ' || lines[i][v] == '\t')) ++v;
                out = lines[i].substr(v);
                return true;
            }
            break;
        }
        default:
            SetLastError(ERROR_INVALID_PARAMETER);
            return false;
    }
    SetLastError(ERROR_HTTP_HEADER_NOT_FOUND);
    return false;
}

BOOL queryInfo(HINTERNET request, DWORD level, void* buffer, DWORD* length, bool wide) {
    auto h = lookup(request, Kind::Request);
    if (!h) return FALSE;
    if (length == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    std::string text;
    if (!infoText(static_cast<Request&>(*h), level, text)) return FALSE;
    // The header bytes widen one unit per byte.
    size_t unit = wide ? 2 : 1;
    // Sizes are in bytes and include the terminator when the buffer is too small, but leave it out
    // on success. For "200" in wide form the caller must offer 8 bytes, and the length comes back
    // as 6. A null buffer is the way to ask for the size.
    size_t need = (text.size() + 1) * unit;
    if (buffer == nullptr || *length < need) {
        *length = DWORD(need);
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    if (wide) {
        auto* out = static_cast<char16_t*>(buffer);
        // The step through uint8_t keeps bytes from 0x80 up from being sign-extended where char is
        // signed: 0xE9 becomes 0x00E9 and not 0xFFE9.
        for (size_t i = 0; i < text.size(); ++i) out[i] = char16_t(uint8_t(text[i]));
        out[text.size()] = 0;
    } else {
        std::memcpy(buffer, text.c_str(), text.size() + 1);
    }
    *length = DWORD(text.size() * unit);
    return TRUE;
}

}  // namespace

BOOL InternetCrackUrlW(LPCWSTR url, DWORD length, DWORD, URL_COMPONENTSW* c) {
    if (url == nullptr || c == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // A length of 0 means the text runs to its terminator. The copy starts at the same place as
    // the caller's text, so offsets found in u are valid in url too.
    std::u16string u(url, length != 0 ? length : wideLength(url));
    size_t sep = u.find(u"://");
    if (sep == std::u16string::npos || sep == 0) {
        SetLastError(ERROR_INTERNET_INVALID_URL);
        return FALSE;
    }
    size_t hostStart = sep + 3;
    size_t pathStart = u.find_first_of(u"/?", hostStart);
    if (pathStart == std::u16string::npos) pathStart = u.size();
    // Searching backwards from the path start takes the last '@' before the path and ignores one
    // inside the path or query. The comparison with hostStart below rejects an '@' that stands
    // before the host part.
    size_t at = u.rfind(u'@', pathStart);
    size_t userStart = hostStart, userEnd = hostStart, passStart = hostStart, passEnd = hostStart;
    if (at != std::u16string::npos && at >= hostStart) {
        size_t colon = u.find(u':', hostStart);
        userEnd = (colon != std::u16string::npos && colon < at) ? colon : at;
        passStart = userEnd < at ? userEnd + 1 : at;
        passEnd = at;
        hostStart = at + 1;
    }
    size_t portColon = u.find(u':', hostStart);
    size_t hostEnd = (portColon != std::u16string::npos && portColon < pathStart) ? portColon : pathStart;
    size_t query = u.find(u'?', pathStart);
    size_t pathEnd = query == std::u16string::npos ? u.size() : query;

    std::u16string scheme = u.substr(0, sep);
    std::string lower;
    // Characters outside ASCII become '?', which keeps tolower within its valid range and cannot
    // match either known scheme.
    for (char16_t ch : scheme) lower += char(ch < 0x80 ? std::tolower(int(ch)) : '?');
    c->nScheme = lower == "http" ? INTERNET_SCHEME_HTTP
                 : lower == "https" ? INTERNET_SCHEME_HTTPS : INTERNET_SCHEME_UNKNOWN;
    c->nPort = c->nScheme == INTERNET_SCHEME_HTTPS ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT;
    if (hostEnd < pathStart) {
        uint32_t port = 0;
        for (size_t i = hostEnd + 1; i < pathStart && u[i] >= u'0' && u[i] <= u'9'; ++i)
            port = port * 10 + uint32_t(u[i] - u'0');
        if (port > 65535) {
            SetLastError(ERROR_INTERNET_INVALID_URL);
            return FALSE;
        }
        c->nPort = INTERNET_PORT(port);
    }

    bool ok = true;
    // Delivers one part. A length of 0 means the caller does not want it. A null pointer with a
    // nonzero length is pointed into the caller's own URL, without a terminator there, so it is
    // valid only as long as that text. Otherwise the part is copied and needs room for the
    // terminator: "host" in a buffer of 4 fails and sets the length to 5.
    auto put = [&](LPWSTR& ptr, DWORD& len, size_t from, size_t to) {
        if (len == 0) return;
        size_t n = to - from;
        if (ptr == nullptr) {
            ptr = const_cast<LPWSTR>(url) + from;
            len = DWORD(n);
            return;
        }
        if (len < n + 1) {
            len = DWORD(n + 1);
            ok = false;
            return;
        }
        std::memcpy(ptr, u.data() + from, n * sizeof(char16_t));
        ptr[n] = 0;
        len = DWORD(n);
    };
    // Every part is tried even after one did not fit, so a single failed call reports the needed
    // size for each short buffer.
    put(c->lpszScheme, c->dwSchemeLength, 0, sep);
    put(c->lpszHostName, c->dwHostNameLength, hostStart, hostEnd);
    put(c->lpszUserName, c->dwUserNameLength, userStart, userEnd);
    put(c->lpszPassword, c->dwPasswordLength, passStart, passEnd);
    put(c->lpszUrlPath, c->dwUrlPathLength, pathStart, pathEnd);
    put(c->lpszExtraInfo, c->dwExtraInfoLength, pathEnd, u.size());
    if (!ok) {
        SetLastError(ERROR_INSUFFICIENT_BUFFER);
        return FALSE;
    }
    return TRUE;
}

HINTERNET InternetOpenW(LPCWSTR agent, DWORD, LPCWSTR, LPCWSTR, DWORD) {
    initCurl();
    auto s = std::make_shared<Session>();
    s->agent = toUtf8(agent);
    return enter(std::move(s));
}

HINTERNET InternetConnectW(HINTERNET internet, LPCWSTR serverName, INTERNET_PORT port, LPCWSTR,
                           LPCWSTR, DWORD service, DWORD flags, DWORD_PTR) {
    auto s = lookup(internet, Kind::Session);
    if (!s) return nullptr;
    std::string host = toUtf8(serverName);
    // The host is later pasted into a URL, where these characters would end it early or turn it
    // into user information. A colon is allowed, since IPv6 addresses contain it.
    if (service != INTERNET_SERVICE_HTTP || host.empty() ||
        host.find_first_of("/?#@ \t\r\n") != std::string::npos) {
        SetLastError(service != INTERNET_SERVICE_HTTP ? ERROR_INVALID_PARAMETER : ERROR_INTERNET_INVALID_URL);
        return nullptr;
    }
    auto c = std::make_shared<Connect>();
    c->parent = s;
    c->host = host;
    c->port = port == INTERNET_INVALID_PORT_NUMBER ? INTERNET_DEFAULT_HTTP_PORT : port;
    // The default HTTPS port selects TLS even without the secure flag.
    c->secure = (flags & INTERNET_FLAG_SECURE) != 0 || c->port == INTERNET_DEFAULT_HTTPS_PORT;
    // Timeouts are copied when a handle is made, here and in HttpOpenRequestW. Changing them on a
    // session or connection later affects only handles created from it afterwards.
    c->connectTimeout = s->connectTimeout;
    c->totalTimeout = s->totalTimeout;
    return enter(std::move(c));
}

BOOL InternetSetOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD length) {
    // Looked up by hand and not through lookup, because the options apply to sessions, connections
    // and requests alike.
    std::shared_ptr<Handle> h;
    {
        std::lock_guard<std::mutex> lock(g_handleLock);
        auto it = g_handles.find(handle);
        if (it != g_handles.end()) h = it->second;
    }
    if (!h) {
        SetLastError(ERROR_INVALID_HANDLE);
        return FALSE;
    }
    if (buffer == nullptr || length < sizeof(DWORD)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    DWORD value;
    // Copied bytewise because the caller's buffer need not be aligned for a DWORD.
    std::memcpy(&value, buffer, sizeof value);
    if (option == INTERNET_OPTION_CONNECT_TIMEOUT) {
        h->connectTimeout = value;
    } else if (option == INTERNET_OPTION_RECEIVE_TIMEOUT) {
        h->totalTimeout = value;
    } else {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    return TRUE;
}

HINTERNET HttpOpenRequestW(HINTERNET connect, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version,
                           LPCWSTR, LPCWSTR* acceptTypes, DWORD flags, DWORD_PTR) {
    auto ch = lookup(connect, Kind::Connect);
    if (!ch) return nullptr;
    auto& c = static_cast<Connect&>(*ch);
    auto r = std::make_shared<Request>();
    r->parent = ch;
    r->verb = verb != nullptr && verb[0] != 0 ? toUtf8(verb) : "GET";
    r->object = objectName != nullptr && objectName[0] != 0 ? toUtf8(objectName) : "/";
    // The request line must stay one line of visible characters.
    for (unsigned char ch8 : r->verb + r->object) {
        // The loop variable is unsigned so that UTF-8 bytes from 0x80 up pass; as signed values
        // they would be negative and fail the first test.
        if (ch8 <= 0x20 || ch8 == 0x7F) {
            SetLastError(ERROR_INTERNET_INVALID_URL);
            return nullptr;
        }
    }
    // HttpSendRequestW writes the object straight after the port number, so "index.htm" must
    // become "/index.htm" to stay apart from it.
    if (r->object[0] != '/') r->object.insert(0, 1, '/');
    // HTTP/1.0 is used unless the caller asks for exactly "HTTP/1.1"; a null version also means
    // 1.0.
    r->http10 = version == nullptr || toUtf8(version) != "HTTP/1.1";
    // The array has no count; a null pointer marks its end.
    if (acceptTypes != nullptr)
        for (LPCWSTR* t = acceptTypes; *t != nullptr; ++t) r->acceptTypes.push_back(toUtf8(*t));
    r->flags = flags;
    r->secure = c.secure || (flags & INTERNET_FLAG_SECURE) != 0;
    r->connectTimeout = c.connectTimeout;
    r->totalTimeout = c.totalTimeout;
    return enter(std::move(r));
}

// Runs the whole exchange before it returns: headers and body are collected in the request by the
// callbacks, and the reference in rh keeps the request alive if another thread closes it
// meanwhile. That close is then noticed by onProgress.
BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, void* optional,
                      DWORD optionalLength) {
    auto rh = lookup(request, Kind::Request);
    if (!rh) return FALSE;
    if (optional != nullptr && optionalLength > 0) {
        SetLastError(ERROR_INVALID_PARAMETER);  // GET only: there is no request body
        return FALSE;
    }
    auto& r = static_cast<Request&>(*rh);
    auto& c = static_cast<Connect&>(*r.parent);
    auto& s = static_cast<Session&>(*c.parent);
    if (r.aborted()) {
        SetLastError(ERROR_INTERNET_CONNECTION_ABORTED);
        return FALSE;
    }

    std::vector<std::string> extra;
    if (headers != nullptr) {
        // A length of all ones means the header text is null-terminated; any other value is taken
        // as a count of characters.
        size_t n = headersLength == 0xFFFFFFFFu ? wideLength(headers) : headersLength;
        extra = headerLines(toUtf8(headers, n));
        for (const std::string& line : extra) {
            // headerLines strips carriage returns only at the end of a line, so one still present
            // is inside the line and would break the header up on the wire.
            if (line.find(':') == std::string::npos || line.find('\r') != std::string::npos) {
                SetLastError(ERROR_INVALID_PARAMETER);
                return FALSE;
            }
        }
    }

    std::string host = c.host.find(':') != std::string::npos ? "[" + c.host + "]" : c.host;
    std::string url = std::string(r.secure ? "https" : "http") + "://" + host + ":" +
                      std::to_string(c.port) + r.object;

    CURL* curl = takeCurl(c);
    if (curl == nullptr) {
        SetLastError(ERROR_NOT_ENOUGH_MEMORY);
        return FALSE;
    }
    curl_slist* list = nullptr;
    // Without accept types no Accept header goes out.
    list = curl_slist_append(list, r.acceptTypes.empty() ? "Accept:" : ("Accept: " + r.acceptTypes[0]).c_str());
    if (r.flags & INTERNET_FLAG_PRAGMA_NOCACHE) list = curl_slist_append(list, "Pragma: no-cache");
    for (const std::string& line : extra) list = curl_slist_append(list, line.c_str());

    // A request can be sent again, so everything from the previous response goes first. With sent
    // false, a failure below leaves infoText with nothing to report.
    r.sent = false;
    r.rawHeaders.clear();
    r.statusLine.clear();
    r.body.clear();
    r.readPos = 0;
    r.tooLarge = false;

    curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
    curl_easy_setopt(curl, CURLOPT_PROTOCOLS_STR, "http,https");
    // Applies the same limit to redirect targets, so a server cannot send the transfer on to
    // another protocol that curl supports.
    curl_easy_setopt(curl, CURLOPT_REDIR_PROTOCOLS_STR, "http,https");
    curl_easy_setopt(curl, CURLOPT_FOLLOWLOCATION, 1L);
    // A sixth redirect fails the transfer, and errorOfCurl reports it through its default case. Of
    // the responses on the way, onHeader keeps only the last.
    curl_easy_setopt(curl, CURLOPT_MAXREDIRS, 5L);
    // Without this, curl would resolve "/../" and "/./" in the path, and the server would see a
    // different object from the one requested.
    curl_easy_setopt(curl, CURLOPT_PATH_AS_IS, 1L);
    curl_easy_setopt(curl, CURLOPT_HTTP_VERSION,
                     r.http10 ? long(CURL_HTTP_VERSION_1_0) : long(CURL_HTTP_VERSION_1_1));
    if (r.verb == "GET") {
        curl_easy_setopt(curl, CURLOPT_HTTPGET, 1L);
    } else if (r.verb == "HEAD") {
        // Setting just the verb to HEAD would leave curl waiting for a body that does not come;
        // this option tells it to expect none.
        curl_easy_setopt(curl, CURLOPT_NOBODY, 1L);
    } else {
        curl_easy_setopt(curl, CURLOPT_CUSTOMREQUEST, r.verb.c_str());
    }
    curl_easy_setopt(curl, CURLOPT_USERAGENT, s.agent.c_str());
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, list);
    // The body is whatever arrives until the server closes, whatever the
    // Content-Length says.
    curl_easy_setopt(curl, CURLOPT_IGNORE_CONTENT_LENGTH, 1L);
    // Keeps curl from using signals for its timeouts, which would affect the whole process when
    // several threads have transfers running.
    curl_easy_setopt(curl, CURLOPT_NOSIGNAL, 1L);
    // Both are in milliseconds. curl reads 0 as its built-in default for connecting and as no
    // limit for the whole transfer.
    curl_easy_setopt(curl, CURLOPT_CONNECTTIMEOUT_MS, long(r.connectTimeout));
    curl_easy_setopt(curl, CURLOPT_TIMEOUT_MS, long(r.totalTimeout));
    curl_easy_setopt(curl, CURLOPT_HEADERFUNCTION, onHeader);
    curl_easy_setopt(curl, CURLOPT_HEADERDATA, &r);
    curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, onBody);
    curl_easy_setopt(curl, CURLOPT_WRITEDATA, &r);
    curl_easy_setopt(curl, CURLOPT_XFERINFOFUNCTION, onProgress);
    curl_easy_setopt(curl, CURLOPT_XFERINFODATA, &r);
    curl_easy_setopt(curl, CURLOPT_NOPROGRESS, 0L);
    curl_easy_setopt(curl, CURLOPT_BUFFERSIZE, kReceiveBuffer);

    WinceBlockingEnter();
    CURLcode code = curl_easy_perform(curl);
    WinceBlockingLeave();

    // curl does not copy the header list, so it must live through the transfer. The option is
    // cleared before the list is freed because the curl handle may live on in the connection.
    curl_easy_setopt(curl, CURLOPT_HTTPHEADER, nullptr);
    curl_slist_free_all(list);
    giveBackCurl(c, curl);
    if (code != CURLE_OK) {
        r.rawHeaders.clear();
        r.statusLine.clear();
        r.body.clear();
        // A body over the limit reaches curl as a plain write error, so tooLarge is checked first
        // to report the real cause.
        SetLastError(r.tooLarge ? ERROR_NOT_ENOUGH_MEMORY : errorOfCurl(code));
        return FALSE;
    }
    // infoText cuts the code and text out of the status line, so a transfer without one counts as
    // a failure even though curl reported success.
    if (r.statusLine.empty()) {
        SetLastError(ERROR_HTTP_INVALID_SERVER_RESPONSE);
        return FALSE;
    }
    r.sent = true;
    return TRUE;
}

BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* length, DWORD*) {
    return queryInfo(request, infoLevel, buffer, length, true);
}

BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* length, DWORD*) {
    return queryInfo(request, infoLevel, buffer, length, false);
}

BOOL InternetQueryDataAvailable(HINTERNET request, DWORD* available, DWORD, DWORD_PTR) {
    auto h = lookup(request, Kind::Request);
    if (!h) return FALSE;
    auto& r = static_cast<Request&>(*h);
    if (available == nullptr) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The whole body is already in memory, so this is simply what has not been read yet, capped to
    // fit a signed 32-bit value. Zero means the end.
    size_t left = r.body.size() - r.readPos;
    *available = DWORD(left > 0x7FFFFFFF ? 0x7FFFFFFF : left);
    return TRUE;
}

BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD toRead, DWORD* read) {
    auto h = lookup(request, Kind::Request);
    if (!h) return FALSE;
    auto& r = static_cast<Request&>(*h);
    if (read == nullptr || (buffer == nullptr && toRead > 0)) {
        SetLastError(ERROR_INVALID_PARAMETER);
        return FALSE;
    }
    // The end of the body is a success with a count of 0. A body of 10 bytes read 4 at a time
    // gives 4, 4, 2 and then 0.
    size_t n = std::min<size_t>(toRead, r.body.size() - r.readPos);
    if (n > 0) std::memcpy(buffer, r.body.data() + r.readPos, n);
    r.readPos += n;
    *read = DWORD(n);
    return TRUE;
}

BOOL InternetCloseHandle(HINTERNET handle) {
    // Destroying a connection may close sockets in curl, which should not hold up other threads
    // waiting for g_handleLock. The references also keep the raw pointers in closing valid during
    // the loops.
    std::vector<std::shared_ptr<Handle>> dropped;  // freed after the lock
    {
        std::lock_guard<std::mutex> lock(g_handleLock);
        auto it = g_handles.find(handle);
        if (it == g_handles.end()) {
            SetLastError(ERROR_INVALID_HANDLE);
            return FALSE;
        }
        std::unordered_set<Handle*> closing{it->second.get()};
        // Tells a send that is running on another thread to stop; the object itself stays until
        // that call drops its reference.
        it->second->closed = true;
        dropped.push_back(it->second);
        g_handles.erase(it);
        // The handles made from it (at most two levels below).
        for (int pass = 0; pass < 2; ++pass) {
            for (auto child = g_handles.begin(); child != g_handles.end();) {
                if (child->second->parent && closing.count(child->second->parent.get())) {
                    closing.insert(child->second.get());
                    child->second->closed = true;
                    dropped.push_back(child->second);
                    child = g_handles.erase(child);
                } else {
                    ++child;
                }
            }
        }
    }
    return TRUE;
}

// The request stores the pointer and not the value, so the flag must stay alive for as long as the
// request may be sent. Passing null detaches it.
BOOL WinceSetRequestAbortFlag(HINTERNET request, const std::atomic<bool>* flag) {
    auto rh = lookup(request, Kind::Request);
    if (!rh) return FALSE;
    static_cast<Request&>(*rh).abortFlag = flag;
    return TRUE;
}

// ---- Winsock ------------------------------------------------------------------------------

namespace {

std::mutex g_wsaLock;
int g_wsaCount = 0;
std::atomic<DWORD> g_connectTimeout{10000};

// Translates errno values to Winsock codes; those without a counterpart here become WSAEINVAL.
// EINPROGRESS is absent because connect waits it out itself.
int wsaErrorOf(int err) {
    switch (err) {
        case EINTR: return WSAEINTR;
        case EBADF: return WSAENOTSOCK;
        case EACCES: return WSAEACCES;
        case EFAULT: return WSAEFAULT;
        case EINVAL: return WSAEINVAL;
        case EMFILE:
        case ENFILE: return WSAEMFILE;
        case EAGAIN: return WSAEWOULDBLOCK;
        case ENOTSOCK: return WSAENOTSOCK;
        case EAFNOSUPPORT: return WSAEAFNOSUPPORT;
        case EADDRINUSE: return WSAEADDRINUSE;
        case EADDRNOTAVAIL: return WSAEADDRNOTAVAIL;
        case ENETDOWN: return WSAENETDOWN;
        case ENETUNREACH: return WSAENETUNREACH;
        case ECONNABORTED: return WSAECONNABORTED;
        case ECONNRESET: return WSAECONNRESET;
        case ENOBUFS:
        case ENOMEM: return WSAENOBUFS;
        case EISCONN: return WSAEISCONN;
        case ENOTCONN: return WSAENOTCONN;
        case EPIPE:
        case ESHUTDOWN: return WSAESHUTDOWN;
        case ETIMEDOUT: return WSAETIMEDOUT;
        case ECONNREFUSED: return WSAECONNREFUSED;
        case EHOSTUNREACH: return WSAEHOSTUNREACH;
        default: return WSAEINVAL;
    }
}

// Returns SOCKET_ERROR so that callers can write "return fail(errno)". Functions that return a
// SOCKET ignore the result and return INVALID_SOCKET.
int fail(int err) {
    SetLastError(DWORD(wsaErrorOf(err)));
    return SOCKET_ERROR;
}

// Gate at the top of the socket calls: they work only while WSAStartup calls outnumber those of
// WSACleanup.
bool started() {
    std::lock_guard<std::mutex> lock(g_wsaLock);
    if (g_wsaCount > 0) return true;
    SetLastError(WSANOTINITIALISED);
    return false;
}

// Values too large for a descriptor become -1 instead of being cut down to a number that might
// belong to an open file. Callers report that as EBADF, which becomes WSAENOTSOCK.
int fdOf(SOCKET s) { return s > SOCKET(INT32_MAX) ? -1 : int(s); }

// Storage behind the pointer gethostbyname returns, one per thread. The next successful lookup on
// the same thread overwrites it. The list has one slot more than there are addresses, for the null
// that ends it.
thread_local struct HostResult {
    hostent entry{};
    in_addr addresses[16]{};
    char* list[17]{};
    char* aliases[1]{};
    std::string name;
} t_host;

}  // namespace

int WSAStartup(WORD version, WSADATA* data) {
    // The major version is in the low byte: 0x0101 is 1.1, and 0x0002 is 2.0.
    int major = version & 0xFF, minor = version >> 8;
    // The error is returned directly, not through the last-error value, and the start count stays
    // as it was.
    if (major < 1 || (major == 1 && minor < 1)) return WSAVERNOTSUPPORTED;
    if (data != nullptr) {
        std::memset(data, 0, sizeof *data);
        // A request above 2.2 is answered with 2.2, and a lower one with the version asked for:
        // 3.0 gives 2.2, and 1.1 stays 1.1.
        data->wVersion = major > 2 || (major == 2 && minor > 2) ? MAKEWORD(2, 2) : version;
        data->wHighVersion = MAKEWORD(2, 2);
        std::strcpy(data->szDescription, "POSIX sockets");
        std::strcpy(data->szSystemStatus, "Running");
        data->iMaxSockets = 1024;
    }
    std::lock_guard<std::mutex> lock(g_wsaLock);
    ++g_wsaCount;
    return 0;
}

int WSACleanup() {
    std::lock_guard<std::mutex> lock(g_wsaLock);
    if (g_wsaCount == 0) {
        SetLastError(WSANOTINITIALISED);
        return SOCKET_ERROR;
    }
    --g_wsaCount;
    return 0;
}

int WSAGetLastError() { return int(GetLastError()); }

int WinceWinsockStartCount() {
    std::lock_guard<std::mutex> lock(g_wsaLock);
    return g_wsaCount;
}

void WinceSetSocketConnectTimeout(DWORD milliseconds) { g_connectTimeout = milliseconds; }

int closesocket(SOCKET s) {
    if (!started()) return SOCKET_ERROR;
    int fd = fdOf(s);
    if (fd < 0) return fail(EBADF);
    return ::close(fd) == 0 ? 0 : fail(errno);
}

namespace ce {

::hostent* gethostbyname(const char* name) {
    if (!started()) return nullptr;
    if (name == nullptr) {
        SetLastError(WSAEFAULT);
        return nullptr;
    }
    addrinfo hints{};
    // Only IPv4 results fit the in_addr entries copied below. Fixing the socket type keeps
    // getaddrinfo from listing the same address once for each type.
    hints.ai_family = AF_INET;
    hints.ai_socktype = SOCK_STREAM;
    addrinfo* result = nullptr;
    WinceBlockingEnter();
    int rc = ::getaddrinfo(name, nullptr, &hints, &result);
    WinceBlockingLeave();
    if (rc != 0 || result == nullptr) {
        SetLastError(WSAHOST_NOT_FOUND);
        return nullptr;
    }
    HostResult& h = t_host;
    int n = 0;
    for (addrinfo* a = result; a != nullptr && n < 16; a = a->ai_next)
        h.addresses[n++] = reinterpret_cast<sockaddr_in*>(a->ai_addr)->sin_addr;
    ::freeaddrinfo(result);
    // The list points into the thread's own copies, so it stays valid after the getaddrinfo result
    // has been freed. Addresses beyond the sixteenth are left out.
    for (int i = 0; i < n; ++i) h.list[i] = reinterpret_cast<char*>(&h.addresses[i]);
    h.list[n] = nullptr;
    h.aliases[0] = nullptr;
    h.name = name;
    // Taken after the assignment to h.name, which may move the string's storage.
    h.entry.h_name = h.name.data();
    h.entry.h_aliases = h.aliases;
    h.entry.h_addrtype = AF_INET;
    h.entry.h_length = sizeof(in_addr);
    h.entry.h_addr_list = h.list;
    return &h.entry;
}

// The system function does not accept null, so null is answered here like unreadable text.
uint32_t inet_addr(const char* text) { return text == nullptr ? INADDR_NONE : ::inet_addr(text); }

SOCKET socket(int family, int type, int protocol) {
    if (!started()) return INVALID_SOCKET;
    // The close-on-exec flag keeps the descriptor from leaking into programs this process starts;
    // accept does the same for its sockets.
    int fd = ::socket(family, type | SOCK_CLOEXEC, protocol);
    if (fd < 0) {
        fail(errno);
        return INVALID_SOCKET;
    }
    return SOCKET(fd);
}

int connect(SOCKET s, const ::sockaddr* address, int length) {
    if (!started()) return SOCKET_ERROR;
    int fd = fdOf(s);
    if (fd < 0 || address == nullptr || length <= 0) return fail(fd < 0 ? EBADF : EFAULT);
    // The socket is made non-blocking for the attempt so that the wait can be limited by
    // g_connectTimeout. The original flags are saved here and put back on success and failure
    // alike.
    int flags = ::fcntl(fd, F_GETFL);
    if (flags < 0) return fail(errno);
    ::fcntl(fd, F_SETFL, flags | O_NONBLOCK);
    int err = 0;
    if (::connect(fd, address, socklen_t(length)) != 0) {
        err = errno;
        if (err == EINPROGRESS) {
            pollfd p{fd, POLLOUT, 0};
            WinceBlockingEnter();
            int rc;
            do rc = ::poll(&p, 1, int(g_connectTimeout.load()));
            while (rc < 0 && errno == EINTR);
            WinceBlockingLeave();
            if (rc == 0) {
                err = ETIMEDOUT;
            } else if (rc < 0) {
                err = errno;
            } else {
                socklen_t len = sizeof err;
                // Being writable only means that the attempt has ended. SO_ERROR tells how: 0 for
                // a connection, or a code such as ECONNREFUSED, which then goes through fail.
                if (::getsockopt(fd, SOL_SOCKET, SO_ERROR, &err, &len) != 0) err = errno;
            }
        }
    }
    ::fcntl(fd, F_SETFL, flags);
    return err == 0 ? 0 : fail(err);
}

int bind(SOCKET s, const ::sockaddr* address, int length) {
    if (!started()) return SOCKET_ERROR;
    int fd = fdOf(s);
    if (fd < 0) return fail(EBADF);
    return ::bind(fd, address, socklen_t(length)) == 0 ? 0 : fail(errno);
}

int listen(SOCKET s, int backlog) {
    if (!started()) return SOCKET_ERROR;
    int fd = fdOf(s);
    if (fd < 0) return fail(EBADF);
    return ::listen(fd, backlog) == 0 ? 0 : fail(errno);
}

SOCKET accept(SOCKET s, ::sockaddr* address, int* length) {
    if (!started()) return INVALID_SOCKET;
    int fd = fdOf(s);
    if (fd < 0) {
        fail(EBADF);
        return INVALID_SOCKET;
    }
    // The length goes in as the room in the address buffer and comes back as the size of the
    // peer's address. Without a length pointer the system call gets null as well.
    socklen_t len = length != nullptr ? socklen_t(*length) : 0;
    WinceBlockingEnter();
    int c;
    do c = ::accept4(fd, address, length != nullptr ? &len : nullptr, SOCK_CLOEXEC);
    while (c < 0 && errno == EINTR);
    // Saved at once, because WinceBlockingLeave could make calls that change errno. send and recv
    // do the same.
    int err = errno;
    WinceBlockingLeave();
    if (c < 0) {
        fail(err);
        return INVALID_SOCKET;
    }
    if (length != nullptr) *length = int(len);
    return SOCKET(c);
}

int send(SOCKET s, const char* buffer, int length, int flags) {
    if (!started()) return SOCKET_ERROR;
    int fd = fdOf(s);
    if (fd < 0) return fail(EBADF);
    if (length < 0 || (buffer == nullptr && length > 0)) return fail(EFAULT);
    WinceBlockingEnter();
    ssize_t n;
    // MSG_NOSIGNAL turns a write to a closed connection into EPIPE, reported as WSAESHUTDOWN;
    // otherwise SIGPIPE would end the process by default. The result may be less than length, and
    // the caller then has to send the rest.
    do n = ::send(fd, buffer, size_t(length), flags | MSG_NOSIGNAL);
    while (n < 0 && errno == EINTR);
    int err = errno;
    WinceBlockingLeave();
    return n < 0 ? fail(err) : int(n);
}

int recv(SOCKET s, char* buffer, int length, int flags) {
    if (!started()) return SOCKET_ERROR;
    int fd = fdOf(s);
    if (fd < 0) return fail(EBADF);
    if (length < 0 || (buffer == nullptr && length > 0)) return fail(EFAULT);
    WinceBlockingEnter();
    ssize_t n;
    // A signal that interrupts the wait restarts the call and is not shown to the caller. On a
    // stream socket, 0 for a nonzero length means the peer has finished sending.
    do n = ::recv(fd, buffer, size_t(length), flags);
    while (n < 0 && errno == EINTR);
    int err = errno;
    WinceBlockingLeave();
    return n < 0 ? fail(err) : int(n);
}

int shutdown(SOCKET s, int how) {
    if (!started()) return SOCKET_ERROR;
    int fd = fdOf(s);
    if (fd < 0) return fail(EBADF);
    // Any value other than the two single directions shuts down both.
    int h = how == SD_RECEIVE ? SHUT_RD : how == SD_SEND ? SHUT_WR : SHUT_RDWR;
    return ::shutdown(fd, h) == 0 ? 0 : fail(errno);
}

}  // namespace ce
