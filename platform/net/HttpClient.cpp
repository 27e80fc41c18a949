// WinInetHttpClient: one GET at a time over WinInet.
#include "platform/net/HttpClient.h"

#include <algorithm>
#include <atomic>
#include <cstring>

namespace {

// Fetches one resource at a time with a GET over WinInet and keeps the parsed answer for later
// reads. Connect brings up the data link, the session and the server handle in that order, and
// SendByGet needs all of them. SendByGet then opens a request handle, reads the raw header block,
// splits it and reads the body, in that order because the body reader looks up headers in the
// parsed map. A failed request closes the whole client, so Connect must run and the request
// headers must be set again before the next one. The two time-outs are shared by all clients and
// read at Connect.
std::atomic<DWORD> g_connectTimeout{kWinceDefaultConnectTimeout};
std::atomic<DWORD> g_totalTimeout{kWinceDefaultTotalTimeout};

// Folds only A to Z, so the result does not depend on a locale.
char16_t lowerAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c + 32) : c; }

bool equalsIgnoreCase(const std::u16string& a, const char16_t* b) {
    size_t n = std::char_traits<char16_t>::length(b);
    if (a.size() != n) return false;
    for (size_t i = 0; i < n; ++i)
        if (lowerAscii(a[i]) != lowerAscii(b[i])) return false;
    return true;
}

// Leading decimal digits, like atoi (0 without any).
int32_t leadingNumber(const std::u16string& text) {
    // Leading blanks and one sign are accepted: " -12ab" gives -12.
    size_t i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = i < text.size() && text[i] == u'-';
    if (i < text.size() && (text[i] == u'-' || text[i] == u'+')) ++i;
    int64_t v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i) {
        v = v * 10 + (text[i] - u'0');
        // Clamping inside the loop keeps v within int64_t for digit runs of unlimited length;
        // 2147483648 gives 2147483647.
        if (v > INT32_MAX) v = INT32_MAX;
    }
    return int32_t(negative ? -v : v);
}

bool copyOut(const std::u16string& text, char16_t* buffer, int32_t size) {
    size_t n = std::min(text.size(), size_t(size));
    std::memcpy(buffer, text.data(), n * sizeof(char16_t));
    // size counts UTF-16 units. "abc" in a buffer of 3 is copied without a terminator, in a buffer
    // of 4 with one.
    if (n < size_t(size)) buffer[n] = 0;
    return true;
}

}  // namespace

bool HeaderNameLess::operator()(const std::u16string& a, const std::u16string& b) const {
    size_t n = std::min(a.size(), b.size());
    for (size_t i = 0; i < n; ++i) {
        char16_t x = lowerAscii(a[i]), y = lowerAscii(b[i]);
        if (x != y) return x < y;
    }
    // Reached when one name is a prefix of the other; the shorter sorts first. Names that differ
    // only in ASCII case are less in neither direction, so the map treats them as one key.
    return a.size() < b.size();
}

void WinInetHttpClient::setTimeouts(DWORD connectMs, DWORD totalMs) {
    g_connectTimeout = connectMs;
    g_totalTimeout = totalMs;
}

WinInetHttpClient::~WinInetHttpClient() {
    Reset();
    m_hostName.clear();
    closeHandles();
}

void WinInetHttpClient::closeHandles() {
    // Handles are closed from child to parent: the request, the server handle, then the session.
    // The null tests let this run after a Connect that got only part of the way.
    if (m_request != nullptr) InternetCloseHandle(m_request);
    if (m_connect != nullptr) InternetCloseHandle(m_connect);
    if (m_internet != nullptr) InternetCloseHandle(m_internet);
    m_request = m_connect = m_internet = nullptr;
    // The data link goes last, after the handles that use it.
    if (m_connection != nullptr) ConnMgrReleaseConnection(m_connection, kReleaseCache);
    m_connection = nullptr;
    // The listener is dropped as well. Connect begins with Close, so a listener has to be set
    // after Connect.
    m_listener = nullptr;
}

void WinInetHttpClient::Close() {
    Reset();
    m_hostName.clear();
    closeHandles();
}

void WinInetHttpClient::Reset() {
    // Close runs through here, so a caller that wants to keep an error code has to store it after
    // Close.
    m_errorCode = 0;
    m_errorText.clear();
    m_requestHeaders.clear();
    ResetResponse();
}

int32_t WinInetHttpClient::ResetResponse() {
    m_responseHeaders.clear();
    m_rawHeaders.clear();
    m_statusText.clear();
    m_content.clear();
    m_hasContent = false;
    // -1 stands for no answer yet. The request headers are left alone, so a client that stays open
    // can send them again.
    m_statusCode = -1;
    m_contentLength = 0;
    return -1;
}

bool WinInetHttpClient::Connect(const char16_t* url) {
    // Starts from a closed client. Request headers set earlier are lost here, while the abort flag
    // stays tied.
    Close();
    if (url == nullptr) return false;

    // The host, port and scheme of the URL.
    size_t length = std::char_traits<char16_t>::length(url);
    // The host is a part of the URL, so a buffer of the URL's length plus a terminator can hold
    // it.
    std::u16string host(length + 1, u'\0');
    URL_COMPONENTSW parts{};
    parts.dwStructSize = sizeof parts;
    parts.lpszHostName = host.data();
    // In: the room in the buffer. Out: the length of the host without its terminator, which the
    // substr below relies on.
    parts.dwHostNameLength = DWORD(host.size());
    bool cracked = InternetCrackUrlW(url, 0, 0, &parts) != FALSE;
    m_hostName = cracked ? host.substr(0, parts.dwHostNameLength) : std::u16string();
    m_secure = cracked && parts.nScheme == INTERNET_SCHEME_HTTPS;

    if (!OpenConnMgr()) return false;
    m_port = cracked ? parts.nPort : INTERNET_DEFAULT_HTTP_PORT;

    m_internet = InternetOpenW(u"CeHttp", INTERNET_OPEN_TYPE_PRECONFIG, nullptr, nullptr, 0);
    if (m_internet == nullptr) {
        // Read before Close, whose own calls may change the last error, and stored after it,
        // because Close sets m_errorCode to 0.
        int32_t error = int32_t(GetLastError());
        Close();
        m_errorCode = error;
        return false;
    }
    // Plain copies, because the option calls take the address of a DWORD and not of an atomic.
    DWORD connectMs = g_connectTimeout, totalMs = g_totalTimeout;
    InternetSetOptionW(m_internet, INTERNET_OPTION_CONNECT_TIMEOUT, &connectMs, sizeof connectMs);
    InternetSetOptionW(m_internet, INTERNET_OPTION_RECEIVE_TIMEOUT, &totalMs, sizeof totalMs);

    m_connect = InternetConnectW(m_internet, m_hostName.c_str(), INTERNET_PORT(m_port), u"", u"",
                                 INTERNET_SERVICE_HTTP, m_secure ? INTERNET_FLAG_SECURE : 0, 0);
    if (m_connect == nullptr) {
        int32_t error = int32_t(GetLastError());
        Close();
        m_errorCode = error;
        return false;
    }
    return true;
}

bool WinInetHttpClient::OpenConnMgr() {
    // A link that is already held counts as success, so it is not requested twice.
    if (m_connection != nullptr) return true;
    CONNMGR_CONNECTIONINFO info{};
    info.cbSize = sizeof info;
    info.dwParams = CONNMGR_PARAM_GUIDDESTNET;
    info.dwFlags = 0;
    info.dwPriority = CONNMGR_PRIORITY_USERINTERACTIVE;
    info.bExclusive = FALSE;
    info.bDisabled = FALSE;
    info.guidDestNet = IID_DestNetInternet;
    DWORD status = 0;
    // Both tests are needed: the call can return S_OK with a status other than connected. Each try
    // may wait kConnMgrWait, 10000 ms, so the two together can hold the caller for about 20
    // seconds.
    if (ConnMgrEstablishConnectionSync(&info, &m_connection, kConnMgrWait, &status) == S_OK &&
        status == CONNMGR_STATUS_CONNECTED)
        return true;
    // A second try through the network that a public site maps to.
    GUID network{};
    DWORD index = 0;
    if (ConnMgrMapURL(u"http://www.example.com/", &network, &index) == S_OK) {
        info.guidDestNet = network;
        if (ConnMgrEstablishConnectionSync(&info, &m_connection, kConnMgrWait, &status) == S_OK &&
            status == CONNMGR_STATUS_CONNECTED)
            return true;
    }
    m_connection = nullptr;
    m_errorCode = int32_t(GetLastError());
    return false;
}

int32_t WinInetHttpClient::SendByGet(const char16_t* path, const char16_t* query) {
    // The old answer goes before the connection test, so a call without a connection leaves status
    // -1 and not an earlier code.
    ResetResponse();
    if (m_connect == nullptr) return -1;

    std::u16string accept;
    bool hasAccept = false;
    // Accept travels as the accept-types argument and not as a header line. It is taken out of the
    // map so that it is not sent twice, and so counts for this request only.
    if (auto it = m_requestHeaders.find(u"Accept"); it != m_requestHeaders.end()) {
        accept = it->second;
        hasAccept = true;
        m_requestHeaders.erase(it);
    }
    // WinInet reads this list up to the null entry. The pointers refer to the local accept, which
    // outlives the call.
    const char16_t* acceptTypes[] = {accept.c_str(), nullptr};

    std::u16string object = path != nullptr ? path : u"";
    // The query is appended as it stands and must bring its own "?": "/a" and "?b=1" give
    // "/a?b=1".
    if (query != nullptr) object += query;

    DWORD flags = INTERNET_FLAG_NO_CACHE_WRITE | INTERNET_FLAG_KEEP_CONNECTION | INTERNET_FLAG_PRAGMA_NOCACHE;
    // TLS has to be asked for on the request handle too; the flag given to InternetConnectW is not
    // enough.
    if (m_secure) flags |= INTERNET_FLAG_SECURE;
    m_request = HttpOpenRequestW(m_connect, u"GET", object.c_str(), u"HTTP/1.0", nullptr,
                                 hasAccept ? acceptTypes : nullptr, flags, 0);
    if (m_request == nullptr) {
        int32_t error = int32_t(GetLastError());
        Close();
        m_errorCode = error;
        return -1;
    }
    // Each GET has a new request handle, so the flag is tied anew, and before the send so that the
    // send itself can be ended.
    if (m_abortFlag != nullptr) WinceSetRequestAbortFlag(m_request, m_abortFlag);

    std::u16string headers;
    // The lines go out in the map's name order, not in the order they were set.
    for (const auto& [name, value] : m_requestHeaders) headers += name + u": " + value + u"\r\n";
    // The length passed with the headers counts UTF-16 units, not bytes.
    BOOL sent = headers.empty() ? HttpSendRequestW(m_request, nullptr, 0, nullptr, 0)
                                : HttpSendRequestW(m_request, headers.c_str(), DWORD(headers.size()), nullptr, 0);
    if (!sent || !ReadResponseHeader()) {
        int32_t error = int32_t(GetLastError());
        Close();
        m_errorCode = error;
        return -1;
    }
    ParseResponseHeader();
    if (!ReadResponseContent()) {
        Close();
        return -1;
    }
    // Only the request handle is closed. The session, server handle and data link stay up for
    // another GET on this client.
    InternetCloseHandle(m_request);
    m_request = nullptr;
    return m_statusCode;
}

bool WinInetHttpClient::ReadResponseHeader() {
    m_rawHeaders.clear();
    DWORD size = 0;
    // With no buffer the call fails but leaves the needed byte count in size. 300 bytes give a
    // buffer of 300 / 2 + 1 = 151 units.
    HttpQueryInfoW(m_request, HTTP_QUERY_RAW_HEADERS_CRLF, nullptr, &size, nullptr);
    std::vector<char16_t> buffer(size / sizeof(char16_t) + 1);
    for (;;) {
        DWORD bytes = DWORD(buffer.size() * sizeof(char16_t));
        if (HttpQueryInfoW(m_request, HTTP_QUERY_RAW_HEADERS_CRLF, buffer.data(), &bytes, nullptr)) {
            m_rawHeaders.assign(buffer.data(), bytes / sizeof(char16_t));
            return true;
        }
        DWORD error = GetLastError();
        if (error != ERROR_INSUFFICIENT_BUFFER) {
            m_errorCode = int32_t(error);
            return false;
        }
        // Grows by a quarter, or to the reported need if that is larger: 100 units become at least
        // 126. The buffer gets bigger in each round, so the loop cannot spin at one size.
        size_t grown = size_t(double(buffer.size()) * 1.25) + 1;
        buffer.resize(std::max(grown, size_t(bytes / sizeof(char16_t)) + 1));
    }
}

void WinInetHttpClient::ParseResponseHeader() {
    if (m_rawHeaders.empty()) return;
    m_statusText.clear();
    m_statusCode = -1;
    m_responseHeaders.clear();

    std::vector<std::u16string> lines;
    size_t pos = 0;
    // The last piece is pushed even without a line feed, so lines has at least one entry and
    // lines[0] below is valid.
    for (;;) {
        size_t end = m_rawHeaders.find(u'\n', pos);
        lines.push_back(m_rawHeaders.substr(pos, end == std::u16string::npos ? std::u16string::npos : end - pos));
        if (end == std::u16string::npos) break;
        pos = end + 1;
    }
    // Splitting at the line feed leaves the carriage return of each CRLF at the end of the piece.
    auto dropCR = [](std::u16string& s) {
        if (!s.empty() && s.back() == u'\r') s.pop_back();
    };

    // Status line: version, code, reason words.
    std::vector<std::u16string> words;
    pos = 0;
    const std::u16string& status = lines[0];
    for (;;) {
        size_t end = status.find(u' ', pos);
        words.push_back(status.substr(pos, end == std::u16string::npos ? std::u16string::npos : end - pos));
        if (end == std::u16string::npos) break;
        pos = end + 1;
    }
    // "HTTP/1.0 404 Not Found" gives code 404 and text "Not Found". Without a second word the code
    // stays -1. In "HTTP/1.0 200" the number parser stops at the trailing carriage return.
    if (words.size() > 1) m_statusCode = leadingNumber(words[1]);
    for (size_t i = 2; i < words.size(); ++i) {
        if (i > 2) m_statusText += u' ';
        m_statusText += words[i];
    }
    // The carriage return hangs on the last word, so it is dropped after the words are joined.
    dropCR(m_statusText);

    for (size_t i = 1; i < lines.size(); ++i) {
        // Only the first colon splits, so a value may contain colons of its own. Lines without
        // one, such as the blank line that ends the block, are skipped.
        size_t colon = lines[i].find(u':');
        if (colon == std::u16string::npos) continue;
        std::u16string name = lines[i].substr(0, colon);
        std::u16string value = lines[i].substr(colon + 1);
        if (!value.empty() && value[0] == u' ') value.erase(0, 1);
        dropCR(value);
        m_responseHeaders.emplace(std::move(name), std::move(value));  // the first wins
    }
}

bool WinInetHttpClient::ReadResponseContent() {
    auto it = m_responseHeaders.find(u"Content-Length");
    int64_t expected = it != m_responseHeaders.end() ? leadingNumber(it->second) : 0;
    if (expected < 0) expected = 0;
    m_content.clear();
    // The header is only a hint for the reservation. The cap keeps a huge Content-Length from
    // claiming that much memory up front.
    m_content.reserve(size_t(std::min<int64_t>(expected, int64_t(kWinceMaxResponseBytes))));
    // Read to the end of what arrived, whatever Content-Length says, straight
    // into the body.
    DWORD available = 0;
    while (InternetQueryDataAvailable(m_request, &available, 0, 0) && available > 0) {
        const size_t received = m_content.size();
        // Grown by what is available, filled in place, then cut back to the bytes really read.
        m_content.resize(received + available);
        DWORD read = 0;
        if (!InternetReadFile(m_request, m_content.data() + received, available, &read)) {
            m_content.clear();
            m_errorCode = int32_t(GetLastError());
            return false;
        }
        m_content.resize(received + read);
        if (read == 0) break;
        // Keeps expected from falling behind what has arrived. Without Content-Length, 1000 bytes
        // give 0 * 3 + 1000 = 1000; at 1500 bytes it becomes 1000 * 3 + 1500 = 4500.
        if (int64_t(m_content.size()) > expected) expected = expected * 3 + int64_t(m_content.size());
        if (m_listener != nullptr)
            m_listener->onProgress(int32_t(m_content.size()), int32_t(std::min<int64_t>(expected, INT32_MAX)));
    }
    // Taken before the terminating 0 is added, so the length counts received bytes only.
    m_contentLength = int32_t(std::min<size_t>(m_content.size(), INT32_MAX));
    m_hasContent = !m_content.empty();
    // A text body keeps a terminating 0 after its bytes.
    auto type = m_responseHeaders.find(u"Content-Type");
    if (m_hasContent && type != m_responseHeaders.end() && equalsIgnoreCase(type->second, u"text")) {
        m_content.push_back(0);
    }
    return true;
}

void WinInetHttpClient::setRequestHeader(const char16_t* name, const char16_t* value) {
    if (name == nullptr || value == nullptr || name[0] == 0 || value[0] == 0) return;
    m_requestHeaders.emplace(name, value);  // an existing name keeps its value
}

bool WinInetHttpClient::getRequestHeader(const char16_t* name, char16_t* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0 || name == nullptr) return false;
    auto it = m_requestHeaders.find(name);
    return it != m_requestHeaders.end() && copyOut(it->second, buffer, size);
}

bool WinInetHttpClient::getResponseHeader(const char16_t* name, char16_t* buffer, int32_t size) {
    if (buffer == nullptr || size <= 0 || name == nullptr) return false;
    auto it = m_responseHeaders.find(name);
    return it != m_responseHeaders.end() && copyOut(it->second, buffer, size);
}

bool WinInetHttpClient::getStatusText(char16_t* buffer, int32_t size) {
    // Unlike the header getters this does not shorten: "Not Found" has 9 units, so size 8 fails, 9
    // copies without a terminator and 10 adds one.
    if (m_statusText.empty() || buffer == nullptr || size <= 0 || size_t(size) < m_statusText.size()) return false;
    return copyOut(m_statusText, buffer, size);
}

bool WinInetHttpClient::getRawHeaders(char16_t* buffer, int32_t size) {
    if (m_rawHeaders.empty() || buffer == nullptr || size <= 0 || size_t(size) < m_rawHeaders.size()) return false;
    return copyOut(m_rawHeaders, buffer, size);
}

bool WinInetHttpClient::getContent(uint8_t* buffer, int32_t size) {
    // The body is copied whole or not at all. m_contentLength, not the vector's size, decides,
    // which leaves out an added terminating 0.
    if (!m_hasContent || buffer == nullptr || size <= 0 || size < m_contentLength) return false;
    std::memcpy(buffer, m_content.data(), size_t(m_contentLength));
    return true;
}

void WinInetHttpClient::trimRight(std::u16string& text, char16_t ch) {
    while (!text.empty() && text.back() == ch) text.pop_back();
}

// The result points into text and lives as long as it does. A ch of 0 strips nothing, or the scan
// would match the terminator and run past the end.
const char16_t* WinInetHttpClient::trimLeft(const char16_t* text, char16_t ch) {
    if (text == nullptr) return nullptr;
    while (*text == ch && ch != 0) ++text;
    return text;
}

void WinInetHttpClient::setError(int32_t code, const char16_t* text) {
    m_errorCode = code;
    m_errorText = text != nullptr ? text : u"";
}
