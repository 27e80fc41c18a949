// Netlore: the leaderboard client (one instance, cGame's online screens keep
// it), its protocol and its event queue.
//
// Requests are key/value texts made of string-pool keys and values, packed
// six bits a character (encodeRequest) and sent by the HTTP transport on a
// worker thread; the answer is a text of "|"-separated fields, read by the
// parse operation of its type once the transport is idle. The game thread
// calls everything except handleEvent, which the transport's worker calls.
//
// Client id: 20 symbols of "0"-"9" and "a"-"y" from the system's random
// source, then the device's uptime in whole seconds; made once, when its
// record store does not exist, and written atomically through it.
#pragma once

#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Object.h"

class HTTP;
class String;
class StringBuffer;
class java_util_Vector;
class javax_microedition_midlet_MIDlet;

// The transports' listener: one method, the client's virtual slot 8.
class NetloreListener {
public:
    virtual void handleEvent(int32_t type, Object* data) = 0;

protected:
    ~NetloreListener() = default;
};

// What a transport reports to its listener.
struct TransportEvent {
    static constexpr int32_t ERROR = 0;        // the exchange failed
    static constexpr int32_t RESPONSE_OK = 1;  // status 200 received
    static constexpr int32_t DATA = 2;         // stream opened, body read, text stored
    static constexpr int32_t FINISHED = 3;     // the exchange is over
    static constexpr int32_t FAILED = 4;       // socket: connection, stream or read failed
    static constexpr int32_t RECEIVED = 6;     // socket: a message was queued
    static constexpr int32_t CLOSED = 7;       // socket: the send loop ended
};

// One queued event.
class NetloreMessage : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::NetloreMessage;
    NetloreMessage(int32_t type, Object* data) : Object(kClassId), type(int8_t(type)), data(data) {}
    TV_REFERENCE_FIELDS(NetloreMessage, data)

    int8_t type;
    Object* data;
};

struct NetloreStatics {
    String* s_gameCode;     // the first value of every request
    String* s_headerValue;  // pool entry 47: the charset property's other form
    bool s_useHeaderValue;  // that form is chosen; nothing sets it
    bool s_logExchanges;    // the log may hold request texts and answers (debug option)
};
extern NetloreStatics Netlore_statics;

class Netlore : public Object, public NetloreListener {
public:
    static constexpr uint16_t kClassId = ClassId::Netlore;

    static constexpr int32_t NO_VALUE = -666666;  // an empty numeric result
    // getStatus beyond the server's codes.
    static constexpr int32_t STATUS_PENDING = -100;  // no status read from an answer
    static constexpr int32_t STATUS_BUSY = -1;
    static constexpr int32_t STATUS_FAILED = -2;  // transport failure, or an answer refused
    // The types the server echoes in field 1.
    struct RequestType {
        static constexpr int32_t SUBMIT = 0;
        static constexpr int32_t SET = 8;
        static constexpr int32_t STATUS = 9;
        static constexpr int32_t LOGIN = 11;
        static constexpr int32_t TOP_LIST = 12;
        static constexpr int32_t NEAR_LIST = 13;
    };
    static constexpr int32_t QUEUE_LIMIT = 10;  // events kept, oldest dropped first
    static constexpr int32_t ID_SYMBOLS = 20;   // of the client id, before its uptime
    // The longest name or code a request carries; longer ones are cut.
    static constexpr int32_t MAX_SENT_NAME = 16;

    // Runs init, then makes the waiter list and the event queue.
    explicit Netlore(javax_microedition_midlet_MIDlet* midlet);
    TV_REFERENCE_FIELDS(Netlore, transport, rowNames, rowRanks, rowScores, rowExtras, ownExtras, pendingScores,
                        serverUrl, playerName, clientId, playerCode, waiters, messages)

    // Slot 5: the listener word for NetloreListener.
    void* getInterface(int32_t interfaceId) override;
    // Slot 6: abandons the exchange in flight.
    virtual void cancel();
    // Slot 7: abandons it and drops the kept answer, so no parse sees it again.
    virtual void cleanup();
    // Slot 8, on the transport's thread: queues the event (the oldest of
    // ten is dropped), then notifies the waiters.
    void handleEvent(int32_t type, Object* data) override;
    void notifyWaiters();

    // ---- the protocol ----
    // 0-25 "a"-"z", 26-51 "A"-"Z", 52-61 "0"-"9", 62 "_", anything else "-".
    static char16_t encodeChar(int32_t value);
    // The text's low seven bits of each character, read as one little-endian
    // bit stream and cut into six-bit groups (the last filled with zeros).
    static String* encodeRequest(String* text);
    // Field index of an answer: null when the text has fewer fields; pool
    // entry 14 itself when the field is empty; else a new String. A "|" at
    // index 0 never separates.
    static String* getField(String* text, int32_t index);
    // Leading white space, a sign, then the digits up to the first other
    // character; 0 without digits or for null; clamped to 32 bits. Never fails.
    static int32_t readNumber(String* text);
    // The text cut to MAX_SENT_NAME characters of the name-entry alphabet
    // ("A"-"Z", "0"-"9", "_"); anything else is left out.
    static String* sendableName(String* text);

    // ---- life cycle ----
    // The class initialiser: the header value; the debug option
    // TARNVALE_LOG_ONLINE (set and not "0") lets the log hold requests and answers.
    static void clinit();
    // Server address (property of pool entry 0) and game code (entry 1);
    // with both, the transport, an empty player name and the client id.
    void init(javax_microedition_midlet_MIDlet* midlet);
    // The stored id when its store exists and it has the id's form; a new
    // one, stored, only when the store does not exist. A stored id of
    // another form or an unreadable store leaves the client without an id,
    // and nothing is written (logged).
    void loadClientId();
    static String* makeClientId();
    // Whether the text has the client id's form.
    static bool isClientId(String* text);

    // ---- requests (each returns at once) ----
    // Login (11); extra, when not null, goes as the extra value.
    void requestLogin(String* extra);
    void beginScoreList();
    void addScoreEntry(int32_t score, int32_t board, int32_t count, IntArray* extras);
    void requestSubmitScores();
    void requestTopList(int32_t board, int32_t rows, int32_t second, int32_t extrasPerRow);
    void requestNearList(int32_t board, int32_t rows, int32_t second, int32_t extrasPerRow);
    void requestType8(int32_t value);
    void requestType9();

    // ---- answers: each does nothing until the transport holds one ----
    void parseLoginResponse();
    void parseSubmitResponse();
    void parseTopListResponse();
    void parseNearListResponse();
    void parseResponse8();
    void parseResponse9();

    // ---- results ----
    // -1 busy; -2 failed (transport, no id, or an answer refused); else status.
    int32_t getStatus();
    bool isLoggedIn() const { return loggedIn != 0; }
    String* getPlayerName() { return playerName; }
    int32_t getOwnScore() const { return ownScore; }
    int32_t getRowCount() const { return rowNames != nullptr ? rowCount : -1; }
    String* getRowName(int32_t i);
    int32_t getRowRank(int32_t i);
    int32_t getRowScore(int32_t i);
    IntArray* getRowExtras(int32_t i);
    void clearResults();
    void setPlayerName(String* text);
    void setPlayerCode(String* text);

    // The fields, in order.
    HTTP* transport = nullptr;
    int32_t rowCount = NO_VALUE;
    ObjectArray* rowNames = nullptr;   // String[]
    IntArray* rowRanks = nullptr;
    IntArray* rowScores = nullptr;
    ObjectArray* rowExtras = nullptr;  // int[rows][extrasPerRow]
    int32_t extrasPerRow = 0;
    int32_t ownRank = NO_VALUE;
    int32_t ownScore = NO_VALUE;
    IntArray* ownExtras = nullptr;
    StringBuffer* pendingScores = nullptr;
    String* serverUrl = nullptr;
    String* playerName = nullptr;
    String* clientId = nullptr;
    uint8_t loggedIn = 0;
    int32_t lastRank = NO_VALUE;
    int32_t status = STATUS_PENDING;
    String* playerCode = nullptr;
    java_util_Vector* waiters = nullptr;
    int32_t messageCount = 0;
    java_util_Vector* messages = nullptr;
    // The rows the last list request asked for; an answer with more is refused.
    int32_t rowsAsked = 0;
    // The last request failed without the transport, or its answer was refused.
    bool failed = false;

    static inline String*& s_gameCode = Netlore_statics.s_gameCode;
    static inline String*& s_headerValue = Netlore_statics.s_headerValue;
    static inline bool& s_useHeaderValue = Netlore_statics.s_useHeaderValue;
    static inline bool& s_logExchanges = Netlore_statics.s_logExchanges;

private:
    // The answer text when a parse may read it: transport idle, no error.
    String* answer();
    // Field checks shared by the parses: tag (unless type 9), echoed type,
    // outcome. Sets the status; true for a success answer.
    bool checkAnswer(String* text, int32_t type, bool checkTag);
    // Hands a request text to the transport (or fails at once without one).
    void send(StringBuffer* text, const char* what);
    StringBuffer* listRequest(int32_t firstKey, int32_t board, int32_t rows, int32_t second);
    void startListRequest(int32_t firstKey, int32_t board, int32_t rows, int32_t second, int32_t extras);
    // Rows of a list answer from field `first`; false when the answer was refused.
    bool readRows(String* text, int32_t first, int32_t rows);
    void refuse(const char* why);
};
