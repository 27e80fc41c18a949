// The connection factory and the URL splitter.
#include "platform/net/Connector.h"

#include <climits>

#include "platform/net/HttpConnection.h"
#include "platform/net/SocketConnection.h"
#include "log/DebugPrintf.h"
#include "runtime/Exceptions.h"
#include "runtime/String.h"
#include "runtime/java/DataInputStream.h"
#include "runtime/java/DataOutputStream.h"

// Turns a connection URL into a connection object and, for the stream forms, into a data stream on
// that object. The open overloads funnel into the three-argument one, which picks the connection
// kind from the start of the text. The stream openers then ask the object for its input or output
// side through getInterface and let that side open the stream. The URL splitter stands apart: open
// does not call it, and its String form only adds the liveness test and the report to the native
// one.
String* newStringFromUnits(const std::u16string& text) {
    String* s = newObject<String>();
    if (s != nullptr) s->initChars(text.data(), 0, int32_t(text.size()));
    return s;
}

std::u16string unitsOf(String* s) {
    if (!isLive(s)) return {};
    return std::u16string(s->m_chars, size_t(s->length()));
}

void throwIOException() { throwNew(ClassId::java_io_IOException); }

bool ParseConnectionURL(const std::u16string& url, ConnectionURL& out) {
    // Cleared before the first test, so a false return leaves default pieces and not those of an
    // earlier URL.
    out = ConnectionURL{};
    size_t i = url.find(u"://");
    if (i == std::u16string::npos) return false;
    size_t hostStart = i + 3;
    // The search starts behind "://", or its own slashes would count as the start of the path.
    size_t slash = url.find(u'/', hostStart);
    if (slash == std::u16string::npos) slash = url.size();
    size_t colon = url.find(u':', hostStart);
    size_t hostEnd = slash;
    if (colon != std::u16string::npos && colon < slash) {
        hostEnd = colon;
        // Leading digits only, like atoi; held below INT_MAX.
        int64_t port = 0;
        for (size_t k = colon + 1; k < slash && url[k] >= u'0' && url[k] <= u'9'; ++k) {
            port = port * 10 + (url[k] - u'0');
            // Clamped at each digit, so the int64_t product cannot overflow however many digits
            // follow.
            if (port > INT_MAX) port = INT_MAX;
        }
        out.port = int32_t(port);
    }
    size_t q = slash < url.size() ? url.find(u'?', slash + 1) : std::u16string::npos;
    out.scheme = url.substr(0, i);
    out.host = url.substr(hostStart, hostEnd - hostStart);
    out.path = slash < url.size() ? url.substr(slash, q == std::u16string::npos ? std::u16string::npos : q - slash)
                                  : std::u16string();
    if (q != std::u16string::npos) out.query = url.substr(q);
    return true;
}

void ParseConnectionURL(String* url, ConnectionURL& out) {
    if (!isLive(url) || !ParseConnectionURL(unitsOf(url), out)) {
        out = ConnectionURL{};
        reportRuntimeError("ParseConnectionURL");
    }
}

Object* javax_microedition_io_Connector::open(String* name) { return open(name, READ_WRITE); }

Object* javax_microedition_io_Connector::open(String* name, int32_t mode) { return open(name, mode, false); }

Object* javax_microedition_io_Connector::open(String* name, int32_t mode, bool timeouts) {
    if (!isLive(name)) {
        reportRuntimeError("NullPointer");
        return nullptr;
    }
    std::u16string text = unitsOf(name);
    // rfind at position 0 is a prefix test, so "https" lands here too. It is case-sensitive.
    if (text.rfind(u"http", 0) == 0) return HttpConnectionImpl::make(name, mode, timeouts);
    if (text.rfind(u"socket", 0) == 0) return SocketConnectionImpl::make(name, mode, timeouts);
    return nullptr;
}

namespace {

javax_microedition_io_InputConnection* inputOf(Object* c) {
    // getInterface hands back an untyped pointer, so the cast must name the type that belongs to
    // the id asked for.
    return c != nullptr ? static_cast<javax_microedition_io_InputConnection*>(
                              c->getInterface(ClassId::javax_microedition_io_InputConnection))
                        : nullptr;
}

javax_microedition_io_OutputConnection* outputOf(Object* c) {
    return c != nullptr ? static_cast<javax_microedition_io_OutputConnection*>(
                              c->getInterface(ClassId::javax_microedition_io_OutputConnection))
                        : nullptr;
}

}  // namespace

java_io_DataInputStream* javax_microedition_io_Connector::openInputStream(String* name) {
    Object* c = open(name, READ);
    // Tested before c is used. With nothing pending, a null c passes through inputOf as null.
    if (getPendingException() != nullptr) return nullptr;
    javax_microedition_io_InputConnection* in = inputOf(c);
    return in != nullptr ? in->openDataInputStream() : nullptr;
}

java_io_DataOutputStream* javax_microedition_io_Connector::openOutputStream(String* name) {
    Object* c = open(name, WRITE);
    if (getPendingException() != nullptr) return nullptr;
    javax_microedition_io_OutputConnection* out = outputOf(c);
    return out != nullptr ? out->openDataOutputStream() : nullptr;
}

java_io_DataInputStream* javax_microedition_io_Connector::openDataInputStream(String* name) {
    return openInputStream(name);
}

java_io_DataOutputStream* javax_microedition_io_Connector::openDataOutputStream(String* name) {
    return openOutputStream(name);
}
