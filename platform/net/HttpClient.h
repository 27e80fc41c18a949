// HttpClient and WinInetHttpClient: the native HTTP client behind an HTTP
// connection. One GET request at a time over WinInet; the response (status,
// reason phrase, headers, body) stays in the client until the next request.
//
// The host, port and scheme come from the URL (https goes over TLS); every
// request has a connect time-out and a total time-out. Extra request headers
// go out one per line as "Name: value". A response is read to the end of the
// connection, whatever its Content-Length says.
#pragma once

#include <atomic>
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "wince/wince_net.h"

// Told how much of a body has arrived.
class HttpProgressListener {
public:
    virtual void onProgress(int32_t received, int32_t expected) = 0;

protected:
    ~HttpProgressListener() = default;
};

// Orders header names ignoring ASCII case.
struct HeaderNameLess {
    bool operator()(const std::u16string& a, const std::u16string& b) const;
};
using HeaderMap = std::map<std::u16string, std::u16string, HeaderNameLess>;

class HttpClient {
public:
    virtual ~HttpClient() = default;
    virtual void setListener(HttpProgressListener* listener) { m_listener = listener; }
    virtual void clearListener() { m_listener = nullptr; }

    virtual bool Connect(const char16_t* url) = 0;
    virtual void Close() = 0;
    virtual void Reset() = 0;
    virtual int32_t SendByGet(const char16_t* path, const char16_t* query) = 0;
    virtual int32_t ResetResponse() = 0;
    virtual void setRequestHeader(const char16_t* name, const char16_t* value) = 0;
    virtual bool getRequestHeader(const char16_t* name, char16_t* buffer, int32_t size) = 0;
    virtual int32_t getStatusCode() = 0;
    virtual bool getStatusText(char16_t* buffer, int32_t size) = 0;
    virtual bool getRawHeaders(char16_t* buffer, int32_t size) = 0;
    virtual bool getResponseHeader(const char16_t* name, char16_t* buffer, int32_t size) = 0;
    virtual int32_t getContentLength() = 0;
    virtual bool getContent(uint8_t* buffer, int32_t size) = 0;

protected:
    HttpProgressListener* m_listener = nullptr;
};

class WinInetHttpClient : public HttpClient {
public:
    WinInetHttpClient() = default;
    ~WinInetHttpClient() override;

    // Brings up the data connection, the internet handle and the connection
    // to the URL's host and port.
    bool Connect(const char16_t* url) override;
    void Close() override;
    void Reset() override;
    // The status code, or -1 when the request failed (the client is closed).
    int32_t SendByGet(const char16_t* path, const char16_t* query) override;
    int32_t ResetResponse() override;
    // Ignored for a null or empty name or value; a name already set (ignoring
    // case) keeps its first value.
    void setRequestHeader(const char16_t* name, const char16_t* value) override;
    // Copies at most size units and a terminating 0 when there is room.
    bool getRequestHeader(const char16_t* name, char16_t* buffer, int32_t size) override;
    int32_t getStatusCode() override { return m_statusCode; }
    bool getStatusText(char16_t* buffer, int32_t size) override;
    bool getRawHeaders(char16_t* buffer, int32_t size) override;
    bool getResponseHeader(const char16_t* name, char16_t* buffer, int32_t size) override;
    int32_t getContentLength() override { return m_contentLength; }
    bool getContent(uint8_t* buffer, int32_t size) override;

    // Native readers of the same state.
    const std::u16string& statusText() const { return m_statusText; }
    const std::u16string& rawHeaders() const { return m_rawHeaders; }
    const HeaderMap& responseHeaders() const { return m_responseHeaders; }
    const std::vector<uint8_t>& content() const { return m_content; }
    int32_t errorCode() const { return m_errorCode; }

    // Removes every trailing occurrence of ch.
    static void trimRight(std::u16string& text, char16_t ch);
    // The text after the leading occurrences of ch.
    static const char16_t* trimLeft(const char16_t* text, char16_t ch);
    void setError(int32_t code, const char16_t* text);
    void setErrorCode(int32_t code) { m_errorCode = code; }

    // The time-outs of the clients connected from now on (milliseconds).
    static void setTimeouts(DWORD connectMs, DWORD totalMs);
    // A flag another thread may raise to end the request under way (it then
    // fails as aborted); it must outlive the client's requests. Null unties it.
    void setAbortFlag(const std::atomic<bool>* flag) { m_abortFlag = flag; }

    static constexpr LONG kReleaseCache = 30;
    static constexpr DWORD kConnMgrWait = 10000;

private:
    bool OpenConnMgr();
    bool ReadResponseHeader();
    void ParseResponseHeader();
    bool ReadResponseContent();
    void closeHandles();

    HANDLE m_connection = nullptr;
    HINTERNET m_internet = nullptr;
    HINTERNET m_connect = nullptr;
    HINTERNET m_request = nullptr;
    std::u16string m_hostName;
    int32_t m_port = INTERNET_DEFAULT_HTTP_PORT;
    bool m_secure = false;
    HeaderMap m_requestHeaders;
    HeaderMap m_responseHeaders;
    std::u16string m_rawHeaders;
    int32_t m_contentLength = 0;
    std::vector<uint8_t> m_content;
    bool m_hasContent = false;
    std::u16string m_statusText;
    int32_t m_statusCode = -1;
    int32_t m_errorCode = 0;
    std::u16string m_errorText;
    const std::atomic<bool>* m_abortFlag = nullptr;
};
