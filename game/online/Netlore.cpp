// Netlore: identity, requests, answers and the event queue (see Netlore.h).
#include "game/online/Netlore.h"

#include <cstdlib>
#include <string>

#include "game/online/HttpTransport.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/net/Connector.h"
#include "platform/shell/MIDlet.h"
#include "runtime/Array.h"
#include "runtime/Exceptions.h"
#include "runtime/Monitor.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/System.h"
#include "runtime/java/Vector.h"
#include "wince/wince.h"

NetloreStatics Netlore_statics;
TV_STATIC_RUN(ClassId::Netlore, Netlore_statics, &NetloreStatics::s_gameCode, &NetloreStatics::s_headerValue);

namespace {

// String-pool entries: the properties, the record store and the protocol's
// keys and keywords.
constexpr int32_t kPoolServerProperty = 0;
constexpr int32_t kPoolGameCodeProperty = 1;
constexpr int32_t kPoolNoServer = 2;
constexpr int32_t kPoolEmpty = 14;
constexpr int32_t kPoolIdStore = 17;
constexpr int32_t kPoolCharset = 18;
constexpr int32_t kPoolLogin = 20;
constexpr int32_t kPoolName = 21;
constexpr int32_t kPoolRows = 22;
constexpr int32_t kPoolId = 23;
constexpr int32_t kPoolEnd = 24;
constexpr int32_t kPoolExtra = 25;
constexpr int32_t kPoolTag = 26;
constexpr int32_t kPoolError = 27;
constexpr int32_t kPoolSuccess = 28;
constexpr int32_t kPoolSubmit = 29;
constexpr int32_t kPoolBoard = 30;
constexpr int32_t kPoolCount = 31;
constexpr int32_t kPoolValue = 32;
constexpr int32_t kPoolScore = 33;
constexpr int32_t kPoolExtraNumber = 34;
constexpr int32_t kPoolBest = 35;
constexpr int32_t kPoolRank = 36;
constexpr int32_t kPoolTop = 37;
constexpr int32_t kPoolSecond = 38;
constexpr int32_t kPoolListBoard = 39;
constexpr int32_t kPoolNear = 41;
constexpr int32_t kPoolOwnBlock = 43;
constexpr int32_t kPoolNoOwnBlock = 44;
constexpr int32_t kPoolSet = 45;
constexpr int32_t kPoolStatus = 46;
constexpr int32_t kPoolHeaderValue = 47;

constexpr int32_t kLoginNameProposed = 5;  // login error: field 6 proposes a name
constexpr int32_t kIdSuffixMax = 11;       // "-" and up to ten digits
// Digits and a to y, without z: 10 + 25 = 35 symbols. isClientId tests the same two ranges, so a
// change here must be made there too, or ids made by makeClientId are refused at the next start.
constexpr const char* kIdSymbols = "0123456789abcdefghijklmnopqrstuvwxy";
constexpr int32_t kIdSymbolCount = 35;
constexpr const char* kLogEnvironment = "TARNVALE_LOG_ONLINE";

String* pool(int32_t entry) { return getStringConstant(entry); }

// A null on either side gives false, even when both are null, so a field missing from an answer
// never matches a keyword.
bool same(String* a, String* b) { return isLive(a) && isLive(b) && a->compareTo(b) == 0; }

std::string text(String* s) { return isLive(s) ? String::toCString(s) : std::string("null"); }

// The separators at index 1 or later.
int32_t separators(String* s) {
    // The list parsers derive their row counts from this number. The string must not be null.
    int32_t n = 0;
    for (int32_t i = 1; i < s->length(); ++i) n += s->m_chars[i] == u'|';
    return n;
}

// IGNORED leaves the client's status as it was. ERROR puts the answer's code there, and SUCCESS
// puts 0.
enum class Outcome { IGNORED, ERROR, SUCCESS };

}  // namespace

void Netlore::clinit() {
    s_headerValue = pool(kPoolHeaderValue);
    s_useHeaderValue = false;
    const char* log = std::getenv(kLogEnvironment);
    // Logging is on when the variable is set, not empty and does not begin with 0: "1" and "yes"
    // turn it on, "0" and "01" do not.
    s_logExchanges = log != nullptr && log[0] != 0 && log[0] != '0';
}

// ---- life cycle ----------------------------------------------------------------------

Netlore::Netlore(javax_microedition_midlet_MIDlet* midlet) : Object(kClassId) {
    // init runs before the queue exists. handleEvent tests for the queue, so an event at that
    // point would be dropped, not stored.
    init(midlet);
    waiters = newObject<java_util_Vector>(1);
    messageCount = 0;
    messages = newObject<java_util_Vector>(QUEUE_LIMIT);
}

void* Netlore::getInterface(int32_t interfaceId) {
    // The cast matters: the listener base may lie at another address than the object itself, so
    // the plain this pointer would be wrong for the caller.
    return interfaceId == ClassId::NetloreListener ? static_cast<NetloreListener*>(this) : nullptr;
}

void Netlore::init(javax_microedition_midlet_MIDlet* midlet) {
    rowCount = ownRank = ownScore = NO_VALUE;
    rowNames = rowExtras = nullptr;
    rowRanks = rowScores = ownExtras = nullptr;
    pendingScores = nullptr;
    extrasPerRow = 0;
    loggedIn = 0;
    serverUrl = isLive(midlet) ? midlet->getAppProperty(pool(kPoolServerProperty)) : nullptr;
    // The game code is static, so a later client replaces it for all clients.
    s_gameCode = isLive(midlet) ? midlet->getAppProperty(pool(kPoolGameCodeProperty)) : nullptr;
    // Without both properties no transport is made and no id is loaded. A new client then stays
    // usable but offline: send marks each request as failed and getStatus gives STATUS_FAILED.
    if (!isLive(serverUrl) || !isLive(s_gameCode)) {
        DebugPrintf("%s", text(pool(kPoolNoServer)).c_str());
        return;
    }
    transport = newObject<HTTP>();
    if (transport != nullptr) transport->setListener(this);
    playerName = newObject<String>(pool(kPoolEmpty));
    lastRank = NO_VALUE;
    loggedIn = 0;
    loadClientId();
}

// An id is ID_SYMBOLS symbols, then an optional minus, then at least one digit, with at most
// kIdSuffixMax units after the symbols.
bool Netlore::isClientId(String* s) {
    if (!isLive(s)) return false;
    const std::u16string units = unitsOf(s);
    // At least one unit must follow the symbols, which also keeps the read of units[i] after the
    // loop within the string.
    if (units.size() <= size_t(ID_SYMBOLS) || units.size() > size_t(ID_SYMBOLS + kIdSuffixMax)) return false;
    for (int32_t i = 0; i < ID_SYMBOLS; ++i) {
        const char16_t c = units[i];
        if (!((c >= u'0' && c <= u'9') || (c >= u'a' && c <= u'y'))) return false;
    }
    size_t i = ID_SYMBOLS;
    if (units[i] == u'-') ++i;
    // A minus with no digit after it is refused.
    if (i == units.size()) return false;
    for (; i < units.size(); ++i) {
        if (units[i] < u'0' || units[i] > u'9') return false;
    }
    return true;
}

// Random symbols followed by the clock's seconds. Gives null when the random source fails, and the
// caller then goes without an id.
String* Netlore::makeClientId() {
    std::string id;
    uint8_t random[32];
    while (int32_t(id.size()) < ID_SYMBOLS) {
        if (!CeGenRandom(sizeof random, random)) return nullptr;
        // Whole multiples of 35 only, so every symbol is as likely.
        for (uint8_t b : random) {
            // 7 * 35 = 245, so bytes 245 to 255 are thrown away; kept, they would favour the first
            // eleven symbols. Byte 80 gives 80 % 35 = 10, the symbol 'a'. The size test stops the
            // id at ID_SYMBOLS in the middle of a block, and the outer loop draws a new block when
            // too few bytes were usable.
            if (b < 7 * kIdSymbolCount && int32_t(id.size()) < ID_SYMBOLS) id += kIdSymbols[b % kIdSymbolCount];
        }
    }
    java_lang_System::gc();
    // The cast keeps the low 32 bits of the time, so the value may be negative: -5000 gives the
    // suffix "-5". That is why isClientId accepts a minus.
    const int32_t ms = int32_t(java_lang_System::currentTimeMillis());
    id += std::to_string(ms / 1000);
    return newStringFromCString(id.c_str());
}

// Writes to the store only when it is known to be absent. A damaged or unreadable record is left
// alone, because a new id written over it would lose the player's identity for good.
void Netlore::loadClientId() {
    clearResults();
    cGame::RecordAccess access;
    ByteArray* record = cGame::rmsRead(pool(kPoolIdStore), &access);
    if (getPendingException() != nullptr) {
        clearPendingException();
        // An exception counts as a failed read and not as an absent record, so the default case is
        // taken and nothing is overwritten.
        access.result = cGame::RecordAccess::FAILED;
    }
    switch (access.result) {
        case cGame::RecordAccess::FOUND: {
            String* stored = record != nullptr ? newObject<String>(record, pool(kPoolCharset)) : nullptr;
            if (isClientId(stored)) {
                clientId = stored;
            } else {
                DebugPrintf("Netlore.loadClientId: the stored client id is damaged; it is kept and nothing is sent");
            }
            break;
        }
        case cGame::RecordAccess::ABSENT: {
            String* made = makeClientId();
            ByteArray* bytes = isLive(made) ? made->getBytes(pool(kPoolCharset)) : nullptr;
            if (bytes == nullptr) {
                DebugPrintf("Netlore.loadClientId: no client id could be made; nothing is sent");
                break;
            }
            // Set before the save, so the id can be used even when the save fails. With nothing
            // stored, the next start makes a different id.
            clientId = made;
            if (!cGame::rmsSave(pool(kPoolIdStore), bytes, 0, bytes->m_length)) {
                // The failure is dealt with here, so no exception may stay pending for the caller.
                clearPendingException();
                DebugPrintf("Netlore.loadClientId: the new client id was not stored; it serves this run only");
            }
            break;
        }
        default:
            DebugPrintf("Netlore.loadClientId: the client id's store cannot be read; it is kept and nothing is sent");
            break;
    }
}

// ---- events ----------------------------------------------------------------------------

void Netlore::handleEvent(int32_t type, Object* data) {
    NetloreMessage* message = newObject<NetloreMessage>(type, data);
    monitorEnter(this);
    if (message != nullptr && isLive(messages)) {
        // The queue is bounded: when full, the oldest message makes room for the new one. One
        // leaves and one enters, so messageCount changes only in the other branch and keeps step
        // with the vector.
        if (messageCount >= QUEUE_LIMIT) {
            messages->removeElementAt(0);
        } else {
            ++messageCount;
        }
        messages->addElement(message);
    }
    monitorExit(this);
    // Called after this object's monitor is released, so that it is not held while each waiter's
    // monitor is taken.
    notifyWaiters();
}

void Netlore::notifyWaiters() {
    if (!isLive(waiters)) return;
    for (int32_t i = 0; i < waiters->size(); ++i) {
        Object* w = waiters->elementAt(i);
        if (!isLive(w)) continue;
        // The waiter's own monitor must be held for the notify, as with Java's notify.
        monitorEnter(w);
        Object::notify(w, 1);
        monitorExit(w);
    }
}

void Netlore::cancel() {
    if (transport != nullptr) transport->cancel();
}

void Netlore::cleanup() {
    if (transport != nullptr) transport->cleanup();
    // Lifts the STATUS_FAILED that a refused answer or an unsent request had caused. The status
    // field itself is kept.
    failed = false;
}

// ---- requests ------------------------------------------------------------------------

void Netlore::send(StringBuffer* request, const char* what) {
    // The last step of each request. The builders set status to STATUS_PENDING first, but when
    // nothing can be sent the failed flag outranks it in getStatus, so a caller does not wait for
    // an answer that cannot come. A null request means its buffer could not be allocated.
    failed = false;
    if (transport == nullptr || !isLive(clientId) || request == nullptr) {
        failed = true;
        DebugPrintf("Netlore: the %s request is not sent (%s)", what,
                    transport == nullptr ? "no server address" : "no client id");
        return;
    }
    String* body = request->toString();
    if (s_logExchanges) DebugPrintf("Netlore: %s request [%s]", what, text(body).c_str());
    // The whole text is encoded in one go, so the builders append plain values and keys.
    transport->sendRequest(serverUrl, encodeRequest(body));
}

// Makes no cancel call of its own: sendRequest abandons an exchange under way. The name and the
// extra text go through sendableName, as they are free text, while the id and the game code are
// appended as they are.
void Netlore::requestLogin(String* extra) {
    status = STATUS_PENDING;
    StringBuffer* b = newObject<StringBuffer>(96);
    if (b != nullptr) {
        b->append(pool(kPoolLogin));
        b->append(s_gameCode);
        b->append(pool(kPoolName));
        b->append(sendableName(playerName));
        b->append(pool(kPoolId));
        b->append(clientId);
        b->append(pool(kPoolEnd));
        // The extra text is optional and brings its own closing key, so the request is complete
        // without it.
        if (extra != nullptr) {
            b->append(pool(kPoolExtra));
            b->append(sendableName(extra));
            b->append(pool(kPoolEnd));
        }
    }
    send(b, "login");
}

// A submission is built in three steps: beginScoreList, addScoreEntry once for each score, then
// requestSubmitScores. Without a buffer the later two do nothing.
void Netlore::beginScoreList() {
    pendingScores = newObject<StringBuffer>(128);
    if (pendingScores == nullptr) return;
    pendingScores->append(pool(kPoolSubmit));
    pendingScores->append(s_gameCode);
    pendingScores->append(pool(kPoolId));
    pendingScores->append(clientId);
}

// Writes one group for the score and one more for each extra, repeating board and count in each.
// Board 2, count 3, score 500 and extras {7, 9} give three groups: the score 500, extra number 1
// with value 7 and extra number 2 with value 9.
void Netlore::addScoreEntry(int32_t score, int32_t board, int32_t count, IntArray* extras) {
    StringBuffer* b = pendingScores;
    if (b == nullptr) return;
    b->append(pool(kPoolBoard));
    b->append(board);
    b->append(pool(kPoolCount));
    b->append(count);
    b->append(pool(kPoolScore));
    b->append(score);
    const int32_t n = isLive(extras) ? extras->m_length : 0;
    for (int32_t i = 0; i < n; ++i) {
        b->append(pool(kPoolBoard));
        b->append(board);
        b->append(pool(kPoolCount));
        b->append(count);
        b->append(pool(kPoolExtraNumber));
        // Extras are numbered from 1 in the request, though the array starts at 0.
        b->append(i + 1);
        b->append(pool(kPoolValue));
        b->append(extras->data()[i]);
    }
}

void Netlore::requestSubmitScores() {
    // With no list begun nothing changes, the status included.
    if (pendingScores == nullptr) return;
    cancel();
    // The closing key goes into the kept buffer, which is not dropped after sending. Call
    // beginScoreList before the next submission, or its entries would follow this one's end.
    pendingScores->append(pool(kPoolEnd));
    status = STATUS_PENDING;
    // Forgets the earlier rank, so that it cannot be taken for the result of this submission.
    lastRank = NO_VALUE;
    send(pendingScores, "score");
}

StringBuffer* Netlore::listRequest(int32_t firstKey, int32_t board, int32_t rows, int32_t second) {
    StringBuffer* b = newObject<StringBuffer>(96);
    if (b == nullptr) return nullptr;
    b->append(pool(firstKey));
    b->append(s_gameCode);
    b->append(pool(kPoolId));
    b->append(clientId);
    b->append(pool(kPoolRows));
    b->append(rows);
    b->append(pool(kPoolEnd));
    b->append(pool(kPoolSecond));
    b->append(second);
    b->append(pool(kPoolEnd));
    // A negative board leaves the board key out altogether. Board 0 is sent.
    if (board >= 0) {
        b->append(pool(kPoolListBoard));
        b->append(board);
        b->append(pool(kPoolEnd));
    }
    return b;
}

void Netlore::startListRequest(int32_t firstKey, int32_t board, int32_t rows, int32_t second, int32_t extras) {
    cancel();
    clearResults();
    // The parsers need both numbers later: extrasPerRow gives the width of a row, and rowsAsked
    // the most rows accepted. clearResults leaves them alone, so they last until the answer is
    // read.
    extrasPerRow = extras;
    rowsAsked = rows;
    status = STATUS_PENDING;
    send(listRequest(firstKey, board, rows, second), firstKey == kPoolTop ? "top list" : "near list");
}

void Netlore::requestTopList(int32_t board, int32_t rows, int32_t second, int32_t extras) {
    startListRequest(kPoolTop, board, rows, second, extras);
}

void Netlore::requestNearList(int32_t board, int32_t rows, int32_t second, int32_t extras) {
    startListRequest(kPoolNear, board, rows, second, extras);
}

// Earlier list results stay readable, as this request does not clear them.
void Netlore::requestType8(int32_t value) {
    cancel();
    status = STATUS_PENDING;
    StringBuffer* b = newObject<StringBuffer>(64);
    if (b != nullptr) {
        b->append(pool(kPoolSet));
        b->append(s_gameCode);
        b->append(pool(kPoolId));
        b->append(clientId);
        b->append(pool(kPoolValue));
        b->append(value);
        b->append(pool(kPoolEnd));
    }
    send(b, "set");
}

void Netlore::requestType9() {
    cancel();
    status = STATUS_PENDING;
    StringBuffer* b = newObject<StringBuffer>(64);
    if (b != nullptr) {
        b->append(pool(kPoolStatus));
        b->append(s_gameCode);
        b->append(pool(kPoolId));
        b->append(clientId);
        b->append(pool(kPoolEnd));
    }
    send(b, "status");
}

// ---- answers -------------------------------------------------------------------------

String* Netlore::answer() {
    // Null while the exchange runs, after it failed, or when no response is kept. The parse
    // methods then return with nothing changed, so they may be called repeatedly until the answer
    // is there.
    if (transport == nullptr || transport->isBusy() || transport->hasError()) return nullptr;
    return transport->getResponse();
}

namespace {

// The tag (unless skipped), the echoed type and the outcome keyword; an
// error answer's code becomes the status.
Outcome outcomeOf(Netlore& client, String* answer, int32_t type, bool checkTag) {
    if (checkTag && !same(Netlore::getField(answer, 0), pool(kPoolTag))) return Outcome::IGNORED;
    String* echoed = Netlore::getField(answer, 1);
    // An answer to another type of request is ignored, so it cannot alter this request's status.
    if (echoed == nullptr || Netlore::readNumber(echoed) != type) return Outcome::IGNORED;
    String* outcome = Netlore::getField(answer, 3);
    if (same(outcome, pool(kPoolError))) {
        String* code = Netlore::getField(answer, 4);
        // An error without a code is ignored too, and the status stays as it was.
        if (code == nullptr) return Outcome::IGNORED;
        client.status = Netlore::readNumber(code);
        return Outcome::ERROR;
    }
    if (same(outcome, pool(kPoolSuccess))) {
        client.status = 0;
        return Outcome::SUCCESS;
    }
    return Outcome::IGNORED;
}

}  // namespace

bool Netlore::checkAnswer(String* t, int32_t type, bool checkTag) {
    // False stands for both an error and an ignored answer. After an error the status holds the
    // answer's code.
    return outcomeOf(*this, t, type, checkTag) == Outcome::SUCCESS;
}

void Netlore::parseLoginResponse() {
    String* t = answer();
    if (t == nullptr) return;
    const Outcome outcome = outcomeOf(*this, t, RequestType::LOGIN, true);
    // The proposed name replaces the player's, but loggedIn is not set. The next requestLogin
    // sends the new name.
    if (outcome == Outcome::ERROR && status == kLoginNameProposed) {
        if (String* proposed = getField(t, 6)) playerName = newObject<String>(proposed);
    } else if (outcome == Outcome::SUCCESS) {
        if (String* name = getField(t, 5)) {
            playerName = newObject<String>(name);
            // Set only when the answer carries a name. Without one the status is 0, yet loggedIn
            // does not change.
            loggedIn = 1;
        }
    }
}

void Netlore::parseSubmitResponse() {
    String* t = answer();
    if (t == nullptr || !checkAnswer(t, RequestType::SUBMIT, true)) return;
    // The rank comes in one of two layouts: its key in field 4 and the number in field 5, or the
    // best key in field 4, the rank key in field 6 and the number in field 7. In any other case
    // lastRank stays NO_VALUE, as requestSubmitScores left it.
    if (same(getField(t, 4), pool(kPoolRank))) {
        if (String* rank = getField(t, 5)) lastRank = readNumber(rank);
    } else if (same(getField(t, 4), pool(kPoolBest)) && same(getField(t, 6), pool(kPoolRank))) {
        if (String* rank = getField(t, 7)) lastRank = readNumber(rank);
    }
}

void Netlore::refuse(const char* why) {
    DebugPrintf("Netlore: the answer is refused: %s", why);
    clearResults();
    // By now outcomeOf has set the status to 0, so this flag is what makes getStatus give
    // STATUS_FAILED.
    failed = true;
}

bool Netlore::readRows(String* t, int32_t first, int32_t rows) {
    rowCount = rows;
    // The row count follows from the answer's length, so this limit comes before the arrays are
    // allocated.
    if (rows > rowsAsked) {
        const std::string why = std::to_string(rows) + " rows where " + std::to_string(rowsAsked) + " were asked";
        refuse(why.c_str());
        return false;
    }
    if (rows <= 0) return true;
    const int32_t e = extrasPerRow > 0 ? extrasPerRow : 0;
    rowNames = newObjectArray(rows);
    rowRanks = newIntArray(rows);
    rowScores = newIntArray(rows);
    rowExtras = e > 0 ? newObjectArray(rows) : nullptr;
    if (rowNames == nullptr || rowRanks == nullptr || rowScores == nullptr || (e > 0 && rowExtras == nullptr)) {
        refuse("no room for its rows");
        return false;
    }
    for (int32_t r = 0; r < rows; ++r) {
        // A row takes e + 3 fields: rank, name, score, then the extras. With first = 5 and e = 2,
        // row 1 starts at 5 + 1 * 5 = 10, so its rank is field 10, its name 11, its score 12 and
        // its extras 13 and 14.
        const int32_t at = first + r * (e + 3);
        String* rank = getField(t, at);
        String* name = getField(t, at + 1);
        String* score = getField(t, at + 2);
        // A row cut short ends the reading without a refusal. The rows before it are kept, and
        // rowCount still holds the full number, so a getter may meet a row that was never filled.
        if (rank == nullptr || name == nullptr || score == nullptr) return true;
        rowRanks->data()[r] = readNumber(rank);
        rowNames->data()[r] = name;
        rowScores->data()[r] = readNumber(score);
        if (e == 0) continue;
        IntArray* values = newIntArray(e);
        if (values == nullptr) return true;
        rowExtras->data()[r] = values;
        for (int32_t k = 0; k < e; ++k) {
            String* v = getField(t, at + 3 + k);
            if (v == nullptr) return true;
            values->data()[k] = readNumber(v);
        }
    }
    return true;
}

void Netlore::parseTopListResponse() {
    String* t = answer();
    if (t == nullptr || !checkAnswer(t, RequestType::TOP_LIST, true)) return;
    // Only a successful answer gets this far, so an error or an ignored one clears nothing.
    clearResults();
    const int32_t e = extrasPerRow > 0 ? extrasPerRow : 0;
    String* kind = getField(t, 4);
    const int32_t s = separators(t);
    if (same(kind, pool(kPoolOwnBlock))) {
        String* rank = getField(t, 5);
        if (rank == nullptr) return;
        const int32_t own = readNumber(rank);
        // A negative rank means there is no own result, and the own fields stay NO_VALUE. The
        // block still takes up its fields, so the rows start at 8 + e either way.
        if (own >= 0) {
            ownRank = own;
            String* score = getField(t, 7);
            if (score == nullptr) return;
            ownScore = readNumber(score);
            if (e > 0) {
                ownExtras = newIntArray(e);
                for (int32_t k = 0; k < e && ownExtras != nullptr; ++k) {
                    String* v = getField(t, 8 + k);
                    if (v == nullptr) return;
                    ownExtras->data()[k] = readNumber(v);
                }
            }
        }
        // Two rows without extras after the own block give 13 separators: (13 - 7 - 0) / 3 = 2.
        // The division drops an incomplete last row.
        readRows(t, 8 + e, (s - 7 - e) / (e + 3));
    } else if (same(kind, pool(kPoolNoOwnBlock))) {
        // Without the own block the rows start at field 5. Two rows without extras give 10
        // separators: (10 - 4) / 3 = 2.
        readRows(t, 5, (s - 4) / (e + 3));
    }
}

void Netlore::parseNearListResponse() {
    String* t = answer();
    if (t == nullptr || !checkAnswer(t, RequestType::NEAR_LIST, true)) return;
    clearResults();
    const int32_t e = extrasPerRow > 0 ? extrasPerRow : 0;
    // This answer has no block keyword, so the rows start right after the outcome in field 3: 9
    // separators without extras give (9 - 3) / 3 = 2.
    readRows(t, 4, (separators(t) - 3) / (e + 3));
}

void Netlore::parseResponse8() {
    if (String* t = answer()) checkAnswer(t, RequestType::SET, true);
}

void Netlore::parseResponse9() {
    // The tag in field 0 is not checked for this answer; the echoed type and the outcome still
    // are.
    if (String* t = answer()) checkAnswer(t, RequestType::STATUS, false);
}

// ---- results ---------------------------------------------------------------------------

int32_t Netlore::getStatus() {
    // The order counts: a running exchange hides any earlier failure, and a failure hides the
    // status, which may still be pending or 0.
    if (transport != nullptr && transport->isBusy()) return STATUS_BUSY;
    if (failed || transport == nullptr || transport->hasError()) return STATUS_FAILED;
    return status;
}

String* Netlore::getRowName(int32_t i) {
    // Both limits are needed, because readRows sets rowCount before it makes the arrays. The
    // result can also be null for a row the answer did not fill.
    if (rowNames == nullptr || i < 0 || i >= rowCount || i >= rowNames->m_length) return nullptr;
    return static_cast<String*>(rowNames->data()[i]);
}

int32_t Netlore::getRowRank(int32_t i) {
    // A rank that is not there reads as -1, while getRowScore gives NO_VALUE.
    if (rowNames == nullptr || rowRanks == nullptr || i < 0 || i >= rowCount || i >= rowRanks->m_length) return -1;
    return rowRanks->data()[i];
}

int32_t Netlore::getRowScore(int32_t i) {
    if (rowNames == nullptr || rowScores == nullptr || i < 0 || i >= rowCount || i >= rowScores->m_length)
        return NO_VALUE;
    return rowScores->data()[i];
}

IntArray* Netlore::getRowExtras(int32_t i) {
    if (rowNames == nullptr || rowExtras == nullptr || i < 0 || i >= rowCount || i >= rowExtras->m_length)
        return nullptr;
    return static_cast<IntArray*>(rowExtras->data()[i]);
}

// Clears the lists and the own result only; status, lastRank and failed are kept. The row getters
// all test rowNames, so they report nothing from here on.
void Netlore::clearResults() {
    ownRank = ownScore = rowCount = NO_VALUE;
    rowNames = rowExtras = nullptr;
    rowRanks = rowScores = ownExtras = nullptr;
    java_lang_System::gc();
}

// Null becomes an empty string, so that requestLogin has a name to send.
void Netlore::setPlayerName(String* t) { playerName = newObject<String>(isLive(t) ? t : pool(kPoolEmpty)); }

void Netlore::setPlayerCode(String* t) { playerCode = newObject<String>(isLive(t) ? t : pool(kPoolEmpty)); }
