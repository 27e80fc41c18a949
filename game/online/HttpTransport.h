// HTTP: the online client's transport. One GET an exchange, each on a worker
// thread of its own, so the game thread never waits for the network.
//
// Each exchange has its own context (HttpExchange), shared by the game
// thread and its worker. The worker writes only its context: the body, the
// failure flag and, last, `done`. A cancel raises the context's abort, which
// the worker (and the connection's transfer under way) acts on; the worker
// then closes its connection itself and reports nothing more. A new exchange
// never waits for an old worker: it takes a new context, so an old answer
// can never become the new one. The game thread takes a finished exchange's
// result into the transport's fields when it next asks (isBusy, hasError,
// getResponse).
//
// The worker requires status 200 and a body of at most MAX_BODY bytes, and
// keeps every byte it reads.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/Object.h"
#include "runtime/Thread.h"

class Netlore;
class String;

struct HttpExchange {
    std::u16string url;
    std::atomic<bool> aborted{false};
    std::atomic<bool> done{false};  // the fields below are final
    bool failed = false;
    std::vector<uint8_t> body;
};

struct HTTPStatics {
    String* s_extraHeader;  // pool entry 156
};
extern HTTPStatics HTTP_statics;

class HTTP : public Object, public java_lang_Runnable {
public:
    static constexpr uint16_t kClassId = ClassId::HTTP;
    static constexpr int32_t MAX_BODY = 64 * 1024;
    static constexpr int32_t CHUNK = 16;

    HTTP() : Object(kClassId) {}
    TV_REFERENCE_FIELDS(HTTP, worker, url, response, listener)

    // Slot 5: the Runnable word.
    void* getInterface(int32_t interfaceId) override;
    // Slot 6.
    virtual void setListener(Netlore* l) { listener = l; }
    // Slot 7: abandons the exchange under way (its worker ends on its own).
    virtual void cancel();
    // Slot 8: cancel, then the kept response is dropped.
    virtual void cleanup();
    // The worker's body.
    void run() override;

    static void clinit();

    // Starts an exchange for address + pool entry 120 + query + entry 119 +
    // "1"; an exchange under way is abandoned first, and the kept response
    // dropped. Returns once the worker is started (busy from then on).
    void sendRequest(String* address, String* query);
    bool isBusy();
    bool hasError();
    // The text of the last exchange's body (UTF-8), null when none is kept.
    String* getResponse();

    // Workers started and not yet ended, for tests.
    static int32_t runningWorkers() { return s_runningWorkers.load(); }

    java_lang_Thread* worker = nullptr;  // of the exchange under way
    String* url = nullptr;               // of the exchange under way
    String* response = nullptr;
    uint8_t busy = 0;
    uint8_t cancelled = 0;
    uint8_t error = 0;
    Netlore* listener = nullptr;

    static inline String*& s_extraHeader = HTTP_statics.s_extraHeader;

private:
    // Takes the finished exchange's result into the fields (game thread).
    void settle();
    // The worker's exchange, in start order.
    std::shared_ptr<HttpExchange> takeStarted();
    // Steps 3 to 10 of the exchange; false when it failed.
    bool exchange(HttpExchange& ex);
    void report(HttpExchange& ex, int32_t event);

    std::shared_ptr<HttpExchange> m_current;  // game thread only
    std::mutex m_startLock;                   // guards m_starting; held only briefly
    std::deque<std::shared_ptr<HttpExchange>> m_starting;
    static inline std::atomic<int32_t> s_runningWorkers{0};
};
