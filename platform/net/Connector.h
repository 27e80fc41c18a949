// javax_microedition_io_Connector, the connection interfaces and the URL
// splitter both connection kinds use.
//
// A connection (HttpConnectionImpl, SocketConnectionImpl) carries the class
// id of Object and two interface words: the input side (Connection,
// InputConnection and the connection's own interface share one table) and
// OutputConnection. getInterface answers the word for a class id.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "runtime/Object.h"

class String;
class java_io_InputStream;
class java_io_OutputStream;
class java_io_DataInputStream;
class java_io_DataOutputStream;

class javax_microedition_io_Connection {
public:
    virtual void close() = 0;

protected:
    ~javax_microedition_io_Connection() = default;
};

class javax_microedition_io_InputConnection : public javax_microedition_io_Connection {
public:
    virtual java_io_InputStream* openInputStream() = 0;
    virtual java_io_DataInputStream* openDataInputStream() = 0;

protected:
    ~javax_microedition_io_InputConnection() = default;
};

class javax_microedition_io_OutputConnection : public javax_microedition_io_Connection {
public:
    virtual java_io_OutputStream* openOutputStream() = 0;
    virtual java_io_DataOutputStream* openDataOutputStream() = 0;

protected:
    ~javax_microedition_io_OutputConnection() = default;
};

class javax_microedition_io_ContentConnection : public javax_microedition_io_InputConnection {
public:
    virtual String* getType() = 0;
    virtual String* getEncoding() = 0;
    virtual int64_t getLength() = 0;

protected:
    ~javax_microedition_io_ContentConnection() = default;
};

// The pieces of a connection URL. Kept as native text: a connection carries
// the class id of Object, whose objects have no reference fields, so the
// getters make a new String of a piece at each call.
struct ConnectionURL {
    std::u16string scheme;
    std::u16string host;
    int32_t port = 0;
    std::u16string path;
    std::optional<std::u16string> query;
    std::optional<std::u16string> ref;  // always empty: "#" is not special
};

// Splits scheme "://" host [":" port] path ["?" query]. A null URL or one
// without "://" is reported ("ParseConnectionURL") and gives empty pieces.
void ParseConnectionURL(String* url, ConnectionURL& out);
// The same on native text (the part after the report).
bool ParseConnectionURL(const std::u16string& url, ConnectionURL& out);

// A new String of native text (null when the object heap has no room).
String* newStringFromUnits(const std::u16string& text);
// The String's units (empty for null).
std::u16string unitsOf(String* s);

class javax_microedition_io_Connector {
public:
    static constexpr int32_t READ = 1;
    static constexpr int32_t WRITE = 2;
    static constexpr int32_t READ_WRITE = 3;

    // open(String,int) with mode 3.
    static Object* open(String* name);
    static Object* open(String* name, int32_t mode);
    // The native factory: "http..." gives an HttpConnectionImpl, "socket..."
    // a SocketConnectionImpl, anything else null (nothing raised).
    static Object* open(String* name, int32_t mode, bool timeouts);
    // The stream forms: a data stream over the connection's stream, or null
    // (after a pending exception, or for an unknown scheme).
    static java_io_DataInputStream* openInputStream(String* name);
    static java_io_DataOutputStream* openOutputStream(String* name);
    static java_io_DataInputStream* openDataInputStream(String* name);
    static java_io_DataOutputStream* openDataOutputStream(String* name);
};

// Makes java_io_IOException (no message) pending.
void throwIOException();
