// Networking: the last-error value, the connection manager, WinInet over
// libcurl and Winsock over POSIX sockets.
//
// WinInet: a request is carried out whole by HttpSendRequest (libcurl, the
// response kept in memory); HttpQueryInfo, InternetQueryDataAvailable and
// InternetReadFile then serve the stored response. Every transfer has a
// connect time-out and a total time-out. The port given to InternetConnect
// is used, and INTERNET_FLAG_SECURE (or port 443) fetches over TLS.
//
// Winsock: a SOCKET is the host descriptor. The calls are in namespace ce
// where the names clash with the host's. Nothing works between the last
// WSACleanup and the next WSAStartup (WSANOTINITIALISED). send never raises
// SIGPIPE; connect gives up after WinceSocketConnectTimeout.
//
// Every call that may block runs between WinceBlockingEnter and
// WinceBlockingLeave and holds none of the layer's locks meanwhile.
#pragma once

#include <atomic>
#include <cstdint>

#include <netdb.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include "wince/wince.h"

// ---- last error ------------------------------------------------------------------
// Per thread, as on the device; the Winsock calls set it too.
DWORD GetLastError();
void SetLastError(DWORD error);

constexpr DWORD ERROR_SUCCESS = 0;
constexpr DWORD ERROR_FILE_NOT_FOUND = 2;
constexpr DWORD ERROR_INVALID_HANDLE = 6;
constexpr DWORD ERROR_NOT_ENOUGH_MEMORY = 8;
constexpr DWORD ERROR_INVALID_PARAMETER = 87;
constexpr DWORD ERROR_INSUFFICIENT_BUFFER = 122;
constexpr DWORD ERROR_INTERNET_TIMEOUT = 12002;
constexpr DWORD ERROR_INTERNET_INTERNAL_ERROR = 12004;
constexpr DWORD ERROR_INTERNET_INVALID_URL = 12005;
constexpr DWORD ERROR_INTERNET_UNRECOGNIZED_SCHEME = 12006;
constexpr DWORD ERROR_INTERNET_NAME_NOT_RESOLVED = 12007;
constexpr DWORD ERROR_INTERNET_INCORRECT_HANDLE_TYPE = 12018;
constexpr DWORD ERROR_INTERNET_CANNOT_CONNECT = 12029;
constexpr DWORD ERROR_INTERNET_CONNECTION_ABORTED = 12030;
constexpr DWORD ERROR_INTERNET_CONNECTION_RESET = 12031;
constexpr DWORD ERROR_HTTP_HEADER_NOT_FOUND = 12150;
constexpr DWORD ERROR_HTTP_INVALID_SERVER_RESPONSE = 12152;
constexpr DWORD ERROR_INTERNET_SECURE_FAILURE = 12175;

// ---- connection manager ------------------------------------------------------------
using HRESULT = int32_t;
constexpr HRESULT S_OK = 0;
constexpr HRESULT E_FAIL = int32_t(0x80004005u);
constexpr HRESULT E_INVALIDARG = int32_t(0x80070057u);

struct GUID {
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
inline bool operator==(const GUID& a, const GUID& b) {
    if (a.Data1 != b.Data1 || a.Data2 != b.Data2 || a.Data3 != b.Data3) return false;
    for (int i = 0; i < 8; ++i)
        if (a.Data4[i] != b.Data4[i]) return false;
    return true;
}
// {436EF144-B4FB-4863-A041-8F905A62C572}
constexpr GUID IID_DestNetInternet = {0x436EF144, 0xB4FB, 0x4863,
                                      {0xA0, 0x41, 0x8F, 0x90, 0x5A, 0x62, 0xC5, 0x72}};

constexpr DWORD CONNMGR_PARAM_GUIDDESTNET = 0x1;
constexpr DWORD CONNMGR_PRIORITY_USERINTERACTIVE = 0x08000;
constexpr DWORD CONNMGR_STATUS_UNKNOWN = 0x00;
constexpr DWORD CONNMGR_STATUS_CONNECTED = 0x10;
constexpr DWORD CONNMGR_STATUS_NOPATHTODESTINATION = 0x28;

struct CONNMGR_CONNECTIONINFO {
    DWORD cbSize;
    DWORD dwParams;
    DWORD dwFlags;
    DWORD dwPriority;
    BOOL bExclusive;
    BOOL bDisabled;
    GUID guidDestNet;
    void* hWnd;
    UINT uMsg;
    intptr_t lParam;
    uint64_t ulMaxCost;
    uint64_t ulMinRcvBw;
    uint64_t ulMaxConnLatency;
};

// Succeeds at once with CONNMGR_STATUS_CONNECTED and a new connection handle,
// unless the host switch below says the network is down (E_FAIL, status
// CONNMGR_STATUS_NOPATHTODESTINATION, no handle).
HRESULT ConnMgrEstablishConnectionSync(CONNMGR_CONNECTIONINFO* info, HANDLE* connection,
                                       DWORD timeout, DWORD* status);
// The Internet destination for any URL while the network is up; E_FAIL else.
HRESULT ConnMgrMapURL(LPCWSTR url, GUID* network, DWORD* index);
// Frees the handle (E_INVALIDARG for one that is not a live connection).
HRESULT ConnMgrReleaseConnection(HANDLE connection, LONG cache);

// ---- host controls (not Windows CE calls) -----------------------------------------------
// Whether the connection manager can bring up a connection (default TRUE).
void WinceSetNetworkAvailable(bool available);
// Live connection-manager connections (for tests of the release).
int WinceConnMgrOpenCount();

// ---- WinInet -----------------------------------------------------------------------------
using HINTERNET = void*;
using INTERNET_PORT = uint16_t;
using DWORD_PTR = uintptr_t;

constexpr DWORD INTERNET_OPEN_TYPE_PRECONFIG = 0;
constexpr DWORD INTERNET_OPEN_TYPE_DIRECT = 1;
constexpr DWORD INTERNET_SERVICE_HTTP = 3;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTP_PORT = 80;
constexpr INTERNET_PORT INTERNET_DEFAULT_HTTPS_PORT = 443;
constexpr INTERNET_PORT INTERNET_INVALID_PORT_NUMBER = 0;

constexpr DWORD INTERNET_FLAG_KEEP_CONNECTION = 0x00400000;
constexpr DWORD INTERNET_FLAG_SECURE = 0x00800000;
constexpr DWORD INTERNET_FLAG_NO_CACHE_WRITE = 0x04000000;
constexpr DWORD INTERNET_FLAG_PRAGMA_NOCACHE = 0x00000100;

// Options (milliseconds, set on the handle from InternetOpen or InternetConnect;
// handles made later from it inherit them).
constexpr DWORD INTERNET_OPTION_CONNECT_TIMEOUT = 2;
constexpr DWORD INTERNET_OPTION_RECEIVE_TIMEOUT = 6;
// Defaults of a new internet handle.
constexpr DWORD kWinceDefaultConnectTimeout = 10000;
constexpr DWORD kWinceDefaultTotalTimeout = 30000;
// A response body larger than this is refused (ERROR_NOT_ENOUGH_MEMORY).
constexpr size_t kWinceMaxResponseBytes = size_t(64) << 20;

// HttpQueryInfo levels. The raw headers, status line first, each line ending
// in CR LF and an empty line last.
constexpr DWORD HTTP_QUERY_CONTENT_TYPE = 1;
constexpr DWORD HTTP_QUERY_CONTENT_LENGTH = 5;
constexpr DWORD HTTP_QUERY_STATUS_CODE = 19;
constexpr DWORD HTTP_QUERY_STATUS_TEXT = 20;
constexpr DWORD HTTP_QUERY_RAW_HEADERS_CRLF = 22;

enum INTERNET_SCHEME : int {
    INTERNET_SCHEME_UNKNOWN = -1,
    INTERNET_SCHEME_DEFAULT = 0,
    INTERNET_SCHEME_HTTP = 3,
    INTERNET_SCHEME_HTTPS = 4,
};

// A component is returned when its length field is non-zero on entry: into
// the caller's buffer when its pointer is set (length in units, including
// room for the terminating 0; on return the length without it), else as a
// pointer into the URL with its length.
struct URL_COMPONENTSW {
    DWORD dwStructSize;
    LPWSTR lpszScheme;
    DWORD dwSchemeLength;
    INTERNET_SCHEME nScheme;
    LPWSTR lpszHostName;
    DWORD dwHostNameLength;
    INTERNET_PORT nPort;
    LPWSTR lpszUserName;
    DWORD dwUserNameLength;
    LPWSTR lpszPassword;
    DWORD dwPasswordLength;
    LPWSTR lpszUrlPath;
    DWORD dwUrlPathLength;
    LPWSTR lpszExtraInfo;
    DWORD dwExtraInfoLength;
};

// url of length units (0: zero-terminated). FALSE (ERROR_INTERNET_INVALID_URL)
// without "://"; ERROR_INSUFFICIENT_BUFFER when a caller's buffer is short.
BOOL InternetCrackUrlW(LPCWSTR url, DWORD length, DWORD flags, URL_COMPONENTSW* components);
HINTERNET InternetOpenW(LPCWSTR agent, DWORD accessType, LPCWSTR proxy, LPCWSTR proxyBypass,
                        DWORD flags);
// Port 0 means the default port of the service (80).
HINTERNET InternetConnectW(HINTERNET internet, LPCWSTR serverName, INTERNET_PORT port,
                           LPCWSTR userName, LPCWSTR password, DWORD service, DWORD flags,
                           DWORD_PTR context);
BOOL InternetSetOptionW(HINTERNET handle, DWORD option, void* buffer, DWORD length);
// acceptTypes: a null-terminated list (or null: no Accept header is sent).
HINTERNET HttpOpenRequestW(HINTERNET connect, LPCWSTR verb, LPCWSTR objectName, LPCWSTR version,
                           LPCWSTR referrer, LPCWSTR* acceptTypes, DWORD flags,
                           DWORD_PTR context);
// headers: lines "Name: value" separated by CR LF (length in units, or
// 0xFFFFFFFF: zero-terminated). Blocks until the whole response is in.
BOOL HttpSendRequestW(HINTERNET request, LPCWSTR headers, DWORD headersLength, void* optional,
                      DWORD optionalLength);
// length is in bytes. A short buffer answers FALSE, ERROR_INSUFFICIENT_BUFFER
// and the bytes needed (the terminating 0 included) in *length; on success
// *length is the bytes written without the terminating 0.
BOOL HttpQueryInfoW(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* length, DWORD* index);
BOOL HttpQueryInfoA(HINTERNET request, DWORD infoLevel, void* buffer, DWORD* length, DWORD* index);
BOOL InternetQueryDataAvailable(HINTERNET request, DWORD* available, DWORD flags, DWORD_PTR context);
BOOL InternetReadFile(HINTERNET request, void* buffer, DWORD toRead, DWORD* read);
// Closing a handle closes the handles made from it, as on the device.
BOOL InternetCloseHandle(HINTERNET handle);
// Host control (not a Windows CE call): ties a request to a flag another
// thread may raise. A transfer of the request ends as aborted
// (ERROR_INTERNET_CONNECTION_ABORTED) soon after the flag is set, or at
// once when it is set before the transfer starts. The flag must outlive the
// request's transfers; null unties it.
BOOL WinceSetRequestAbortFlag(HINTERNET request, const std::atomic<bool>* flag);

// ---- Winsock ------------------------------------------------------------------------------
using SOCKET = uintptr_t;
constexpr SOCKET INVALID_SOCKET = ~SOCKET(0);
constexpr int SOCKET_ERROR = -1;
constexpr int SD_RECEIVE = 0;
constexpr int SD_SEND = 1;
constexpr int SD_BOTH = 2;

constexpr int WSAEINTR = 10004;
constexpr int WSAEBADF = 10009;
constexpr int WSAEACCES = 10013;
constexpr int WSAEFAULT = 10014;
constexpr int WSAEINVAL = 10022;
constexpr int WSAEMFILE = 10024;
constexpr int WSAEWOULDBLOCK = 10035;
constexpr int WSAENOTSOCK = 10038;
constexpr int WSAEAFNOSUPPORT = 10047;
constexpr int WSAEADDRINUSE = 10048;
constexpr int WSAEADDRNOTAVAIL = 10049;
constexpr int WSAENETDOWN = 10050;
constexpr int WSAENETUNREACH = 10051;
constexpr int WSAECONNABORTED = 10053;
constexpr int WSAECONNRESET = 10054;
constexpr int WSAENOBUFS = 10055;
constexpr int WSAEISCONN = 10056;
constexpr int WSAENOTCONN = 10057;
constexpr int WSAESHUTDOWN = 10058;
constexpr int WSAETIMEDOUT = 10060;
constexpr int WSAECONNREFUSED = 10061;
constexpr int WSAEHOSTUNREACH = 10065;
constexpr int WSANOTINITIALISED = 10093;
constexpr int WSAHOST_NOT_FOUND = 11001;

struct WSADATA {
    WORD wVersion;
    WORD wHighVersion;
    char szDescription[257];
    char szSystemStatus[129];
    unsigned short iMaxSockets;
    unsigned short iMaxUdpDg;
    char* lpVendorInfo;
};
constexpr WORD MAKEWORD(int low, int high) { return WORD((low & 0xFF) | ((high & 0xFF) << 8)); }

// Counted: every WSAStartup needs its WSACleanup. Versions below 1.1 are
// refused (WSAVERNOTSUPPORTED).
constexpr int WSAVERNOTSUPPORTED = 10092;
int WSAStartup(WORD version, WSADATA* data);
int WSACleanup();
int WSAGetLastError();
// The current WSAStartup count (host control, for tests).
int WinceWinsockStartCount();
// How long connect waits for the peer (default 10000 ms).
void WinceSetSocketConnectTimeout(DWORD milliseconds);

int closesocket(SOCKET s);

namespace ce {
// IPv4 only (h_addrtype AF_INET); the result stays valid until the calling
// thread's next gethostbyname. Null (WSAHOST_NOT_FOUND) for an unknown name.
::hostent* gethostbyname(const char* name);
// INADDR_NONE for text that is not a dotted address.
uint32_t inet_addr(const char* text);
SOCKET socket(int family, int type, int protocol);
int connect(SOCKET s, const ::sockaddr* address, int length);
int bind(SOCKET s, const ::sockaddr* address, int length);
int listen(SOCKET s, int backlog);
SOCKET accept(SOCKET s, ::sockaddr* address, int* length);
int send(SOCKET s, const char* buffer, int length, int flags);
int recv(SOCKET s, char* buffer, int length, int flags);
int shutdown(SOCKET s, int how);
}  // namespace ce
