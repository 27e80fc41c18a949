// The online state machine and ScreenType::ONLINE's handler (see OnlineScreen.h).
//
// Taps are consumed where they act: a page that shows after a wait drops the
// taps made while waiting, an arrow tap turns the page and nothing more, and
// every update but the name entry's (whose field takes its taps in the
// paint) ends by dropping the pending release. A board's best score is
// recorded only once the server has accepted it.
#include "game/online/OnlineScreen.h"

#include "engine/ASprite.h"
#include "game/online/Netlore.h"
#include "game/shell/TvaleQLMR.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"
#include "platform/lcdui/Graphics.h"
#include "runtime/Array.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

OnlineScreenStatics OnlineScreen_statics;
TV_STATIC_RUN(ClassId::cGame, OnlineScreen_statics, &OnlineScreenStatics::s_netlore,
              &OnlineScreenStatics::s_onlineScores, &OnlineScreenStatics::s_submitted);

namespace {

using G = cGame;
using S = OnlineState;
using Step = OnlineStep;
using O = OnlineScreen;
using Key = cGame::GameKey;
using MessageCode = cGame::MessageCode;
using Screen = cGame::Screen;
using Type = cGame::ScreenType;

constexpr int32_t kPoolEmpty = 14;
constexpr int32_t kBackAnim = 120;
constexpr int32_t kPanelFrame = 125;  // interface sprite
constexpr int32_t kAllPalettes = 1;
// Login results that mean a new name is needed. updateLogin compares the three elements by index,
// so another code added here also needs its own comparison there.
constexpr int32_t kLoginNeedsNameAndCode[] = {2, 3, 25};
// The server answered with a name of its own, which updateLogin puts into the entry buffer for the
// player to accept or change.
constexpr int32_t kLoginNameProposed = 5;
// Bounds the LIST cursor to 0..9 and also turns it into the value sent by REQUEST_8, so both uses
// change together.
constexpr int32_t kListRows = 10;  // of the LIST state
constexpr int32_t kNoValue = Netlore::NO_VALUE;

// Both accessors return references into cGame's statics. Assigning through them changes the state
// without the step reset and input clearing that setOnlineState adds.
int32_t& state() { return G::s_onlineState; }
int32_t& step() { return G::s_onlineSubState; }

String* empty() { return getStringConstant(kPoolEmpty); }

bool softRight() { return G::isSoftKeyTapped(2) || G::isKeyReleased(Key::SOFT_RIGHT); }
bool softLeft() { return G::isSoftKeyTapped(1) || G::isKeyReleased(Key::SOFT_LEFT); }
// Asks for no particular zone, so updateList and updateConnect test the arrows or soft keys before
// this one.
bool confirmed() { return G::isTapReleased() || G::isKeyReleased(Key::FIRE); }

// The keys, both zone lists and the pending release.
void clearInput() {
    G::clearKeys();
    G::resetTouchZones();
    G::clearPointerRelease();
}

// The result of the request under way: -1 while it runs.
void await(void (Netlore::*parse)()) {
    Netlore* client = O::s_netlore;
    // Without a client no answer can arrive, so the wait ends at once as a transport failure and
    // the RESULT step picks the message page.
    if (client == nullptr) {
        G::s_onlineResult = Netlore::STATUS_FAILED;
        step() = Step::RESULT;
        return;
    }
    // The optional hook runs before the parse, so what it does to the client is already visible to
    // the parse in this same update.
    if (O::s_settleHook != nullptr) O::s_settleHook(client);
    (client->*parse)();
    // The status is copied out before cleanup, because the RESULT step judges s_onlineResult in a
    // later update. While the status is still busy the step stays at WAIT, and the next update
    // calls the same parser again.
    G::s_onlineResult = client->getStatus();
    if (G::s_onlineResult != Netlore::STATUS_BUSY) {
        client->cleanup();
        step() = Step::RESULT;
    }
}

void show() {
    step() = Step::SHOW;
    G::clearPointerRelease();  // taps made while waiting
}

// -2: the transport-failure page; 0 (or -100 where it counts): the page.
void commonResult(bool pendingShows) {
    // The two message pages differ in what they offer: MESSAGE can go back to the failed state,
    // MESSAGE_LEAVE can only leave. Any code not accepted here, including a pending one when
    // pendingShows is false, takes the second.
    const int32_t r = G::s_onlineResult;
    if (r == Netlore::STATUS_FAILED) O::setOnlineState(S::MESSAGE);
    else if (r == 0 || (pendingShows && r == Netlore::STATUS_PENDING)) show();
    else O::setOnlineState(S::MESSAGE_LEAVE);
}

// A missing array or a board out of range reads as 0, so any positive final score beats it.
int32_t score(int32_t board) {
    IntArray* s = O::s_onlineScores;
    return s != nullptr && board >= 0 && board < s->m_length ? s->data()[board] : 0;
}

// A null array or a board out of range is ignored, so callers need no check after a failed
// allocation.
void setScore(IntArray* a, int32_t board, int32_t value) {
    if (a != nullptr && board >= 0 && board < a->m_length) a->data()[board] = value;
}

// The cursor over `rows` rows: a row under the pointer takes it, then UP or
// DOWN moves it without wrapping. True when a row was confirmed.
bool moveCursor(int32_t rows) {
    int32_t& cursor = O::s_onlineCursor;
    // The row is taken before the confirm test below, so a tap on a row confirms that row and not
    // the one the cursor stood on.
    if (G::s_zoneHitA >= 0 && G::s_zoneHitA < rows) cursor = G::s_zoneHitA;
    // UP and DOWN come before the tap and FIRE: in an update where one of them was released,
    // nothing is confirmed, even if the cursor was already at its end.
    if (G::isKeyReleased(Key::UP)) {
        if (cursor >= 1) --cursor;
    } else if (G::isKeyReleased(Key::DOWN)) {
        if (cursor < rows - 1) ++cursor;
    } else if (G::s_zoneTapped || G::isKeyReleased(Key::FIRE)) {
        return true;
    }
    return false;
}

// ---- the states --------------------------------------------------------------------------

void updateMenu() {
    // Rows 0 and 1 go through a choice page whose refusal returns to the menu. Any later row
    // leaves, whatever the row count is.
    if (!moveCursor(G::s_onlineMenuCount)) return;
    switch (O::s_onlineCursor) {
        case 0: O::openOnlineChoice(S::SUBMIT_SCORES, S::MENU); break;
        case 1: O::openOnlineChoice(S::TOP_LIST, S::MENU); break;
        default: O::setOnlineState(S::LEAVE); break;
    }
}

void updateChoice() {
    // After a resume the cursor goes back to row 1, the refusing answer. It is set before
    // moveCursor, so a pointer on row 0 still wins in the same update.
    if (G::s_resumed) O::s_onlineCursor = 1;
    if (moveCursor(2)) O::setOnlineState(O::s_onlineCursor == 0 ? O::s_onlineChoiceYes : O::s_onlineChoiceNo);
}

// Name and code are replaced together, so the next login does not pair a new name with the old
// code.
void forgetIdentity() {
    if (Netlore* client = O::s_netlore) {
        client->setPlayerName(empty());
        client->setPlayerCode(empty());
    }
}

// The login advances one step per update, from SEND through WAIT and RESULT to SHOW. RESULT may
// instead leave for a message page or the name entry, and those transitions reset the step to
// SEND.
void updateLogin() {
    Netlore* client = O::s_netlore;
    switch (step()) {
        case Step::SEND: {
            // The code entered after a refused login goes with the name.
            String* code = client != nullptr ? client->playerCode : nullptr;
            // A missing or zero-length code is sent as null, so the request is made with the name
            // alone.
            if (client != nullptr) client->requestLogin(isLive(code) && code->length() > 0 ? code : nullptr);
            step() = Step::WAIT;
            break;
        }
        case Step::WAIT:
            if (softRight()) {
                if (client != nullptr) client->cancel();
                forgetIdentity();
                O::setOnlineState(S::LEAVE);
                return;
            }
            await(&Netlore::parseLoginResponse);
            break;
        case Step::RESULT: {
            const int32_t r = G::s_onlineResult;
            if (r == 0) {
                show();
            } else if (r == Netlore::STATUS_FAILED) {
                // This transition records LOGIN as the previous state, which lets the message
                // page's right soft key send the login again.
                O::setOnlineState(S::MESSAGE);
            } else if (r == kLoginNeedsNameAndCode[0] || r == kLoginNeedsNameAndCode[1] ||
                       r == kLoginNeedsNameAndCode[2]) {
                forgetIdentity();
                G::s_nameEntryKey = -1;
                O::setOnlineState(S::NAME_ENTRY);
            } else if (r == kLoginNameProposed) {
                String* proposed = client != nullptr ? client->getPlayerName() : nullptr;
                if (!isLive(proposed)) proposed = empty();
                // A name longer than NAME_LENGTH is cut to fit the entry field, and a shorter one
                // is copied into a new String, so the buffer does not share the client's object.
                G::s_nameEntryBuffer = proposed->length() > O::NAME_LENGTH ? proposed->substring(0, O::NAME_LENGTH)
                                                                           : newObject<String>(proposed);
                // Must follow the copy above, which reads the proposed name from the client.
                if (client != nullptr) client->setPlayerName(empty());
                G::s_nameEntryKey = 0;
                O::setOnlineState(S::NAME_ENTRY_NAME);
            } else {
                O::setOnlineState(S::MESSAGE_LEAVE);
            }
            break;
        }
        case Step::SHOW:
            if (!confirmed()) break;
            // A login that came from the prompt ends here. Otherwise the own scores are fetched
            // next, starting at board 0 because updateOwnRank counts upwards from there.
            if (G::s_onlineFromPrompt) {
                O::setOnlineState(S::LEAVE);
            } else {
                O::s_onlineBoard = 0;
                O::openOnlineChoice(S::OWN_RANK, S::LEAVE);
            }
            break;
        default:
            break;
    }
}

void submittedScoresAccepted() {
    IntArray* sent = O::s_submitted;
    // A zero in s_submitted marks a board that was not sent. With title 0, a final score of 500
    // and bests of 900 on board 0 and 300 on board 1, only board 1 was sent, so only its best
    // becomes 500.
    for (int32_t b = 0; sent != nullptr && b < sent->m_length; ++b) {
        if (sent->data()[b] != 0) setScore(O::s_onlineScores, b, sent->data()[b]);
    }
    G::s_onlineResultPending = false;
}

void updateSubmit() {
    Netlore* client = O::s_netlore;
    // An if rather than a case: once the request is sent, control runs on into the switch below
    // and polls the answer in the same update.
    if (step() == Step::SEND) {
        const int32_t finalScore = G::gameStateWord(G::GameState::FINAL_SCORE);
        const int32_t title = G::gameStateWord(G::GameState::END_TITLE);
        O::s_submitted = newIntArray(O::BOARDS);
        // Outcome 2 means there was nothing to submit. The page is shown without a request, and
        // the pending flag is dropped so that updateOwnRank goes on to the menu.
        if (finalScore == 0 || client == nullptr) {
            O::s_submitOutcome = 2;
            G::s_onlineResultPending = false;
            show();
            return;
        }
        // Outcome 1, no improvement, stands until an entry is added below and turns it into 0.
        O::s_submitOutcome = 1;
        client->beginScoreList();
        IntArray* extras = newIntArray(1);
        // The step is still SEND here, so the next update starts the submission over.
        if (extras == nullptr) return;
        extras->data()[0] = title;
        // Board 0 carries the title, the title's own board carries 0.
        if (finalScore > score(0)) {
            client->addScoreEntry(finalScore, 0, 1, extras);
            setScore(O::s_submitted, 0, finalScore);
            O::s_submitOutcome = 0;
        }
        // Title t has board t + 1, since board 0 is shared by all titles: title 2 goes to board 3.
        // An equal score is not sent, and a title outside the range adds no entry here.
        for (int32_t t = 0; t < O::TITLES; ++t) {
            extras->data()[0] = 0;
            if (title == t && finalScore > score(t + 1)) {
                client->addScoreEntry(finalScore, t + 1, 1, extras);
                setScore(O::s_submitted, t + 1, finalScore);
                O::s_submitOutcome = 0;
            }
        }
        // No board was beaten, so no request goes out and the page reports outcome 1.
        if (O::s_submitOutcome != 0) {
            G::s_onlineResultPending = false;
            show();
            return;
        }
        client->requestSubmitScores();
        step() = Step::WAIT;
    }
    switch (step()) {
        case Step::WAIT:
            // The page shows the back key: it cancels, as on every other wait.
            if (softRight()) {
                if (client != nullptr) client->cancel();
                O::setOnlineState(S::LEAVE);
                return;
            }
            await(&Netlore::parseSubmitResponse);
            break;
        case Step::RESULT:
            // Bests are recorded before the page is shown. After a failure they and the pending
            // flag stay as they were, so a retry from the message page makes the same comparisons
            // and sends the same entries.
            if (G::s_onlineResult == 0) submittedScoresAccepted();
            commonResult(false);
            break;
        case Step::SHOW:
            if (confirmed()) O::setOnlineState(S::MENU);
            break;
        default:
            break;
    }
}

// Fetches the player's score for one board after another. SHOW waits for no input here: it stores
// the score and re-enters the state for the next board, which sends a new request.
void updateOwnRank() {
    Netlore* client = O::s_netlore;
    switch (step()) {
        case Step::SEND:
            if (client != nullptr) client->requestTopList(O::s_onlineBoard, 1, 1, 1);
            step() = Step::WAIT;
            break;
        case Step::WAIT:
            if (softRight()) {
                if (client != nullptr) client->cancel();
                O::setOnlineState(S::LEAVE);
                return;
            }
            await(&Netlore::parseTopListResponse);
            break;
        case Step::RESULT:
            commonResult(false);
            break;
        case Step::SHOW:
            setScore(O::s_onlineScores, O::s_onlineBoard, client != nullptr ? client->getOwnScore() : kNoValue);
            if (O::s_onlineBoard < O::BOARDS - 1) {
                ++O::s_onlineBoard;
                O::setOnlineState(S::OWN_RANK);
            } else {
                O::s_onlineBoard = 0;
                // Submission comes only after the last board, because updateSubmit decides what to
                // send by comparing with the bests gathered here.
                O::setOnlineState(G::s_onlineResultPending ? S::SUBMIT_SCORES : S::MENU);
            }
            break;
        default:
            break;
    }
}

// Serves both lists; kind selects the request, the parser and whether a pending status may show
// the page.
void updateList(int32_t kind) {
    Netlore* client = O::s_netlore;
    const bool top = kind == S::TOP_LIST;
    switch (step()) {
        case Step::SEND:
            if (client != nullptr) {
                if (top) client->requestTopList(O::s_onlineBoard, O::TOP_ROWS, 1, 1);
                else client->requestNearList(O::s_onlineBoard, O::NEAR_ROWS, 1, 1);
            }
            step() = Step::WAIT;
            break;
        case Step::WAIT:
            if (softRight()) {
                if (client != nullptr) client->cancel();
                O::setOnlineState(S::MENU);
                return;
            }
            await(top ? &Netlore::parseTopListResponse : &Netlore::parseNearListResponse);
            break;
        case Step::RESULT:
            // The near list also shows its page on STATUS_PENDING, while the top list treats that
            // status as a refusal.
            commonResult(!top);
            break;
        case Step::SHOW: {
            // A touched zone takes precedence over a released key. Zone ids are compared with the
            // key values, so the arrow zones must use the same numbers as the direction keys.
            const int32_t key = G::s_zoneId != 0 ? G::s_zoneId : G::getReleasedKey();
            if (key >= Key::UP && key <= Key::RIGHT) {
                // Without a client the count is -1, so the page-down test below fails and the page
                // stays put.
                const int32_t rows = client != nullptr ? client->getRowCount() : -1;
                bool boardChanged = false;
                if (key == Key::LEFT) {
                    if (O::s_onlineBoard >= 1) {
                        --O::s_onlineBoard;
                        // The page belongs to the old board's rows, so a new board starts at its
                        // first page.
                        O::s_onlinePage = 0;
                        boardChanged = true;
                    }
                } else if (key == Key::RIGHT) {
                    if (O::s_onlineBoard < O::BOARDS - 1) {
                        ++O::s_onlineBoard;
                        O::s_onlinePage = 0;
                        boardChanged = true;
                    }
                } else if (key == Key::UP) {
                    if (O::s_onlinePage > 0) --O::s_onlinePage;
                } else if ((O::s_onlinePage + 1) * G::s_onlineRowsPerPage < rows) {
                    ++O::s_onlinePage;
                }
                G::clearPointerRelease();  // the arrow's tap has acted
                // Another board needs another request, so the player is asked first; accepting
                // re-enters the same list from SEND. At the first or last board nothing changed
                // and no question appears.
                if (boardChanged) O::openOnlineChoice(kind, S::MENU);
            } else if (softRight()) {
                if (client != nullptr) client->cancel();
                O::setOnlineState(S::MENU);
            } else if (confirmed()) {
                // Confirming offers the other list for the same board, so the two pages alternate.
                O::openOnlineChoice(top ? S::NEAR_LIST : S::TOP_LIST, S::MENU);
                O::s_onlinePage = 0;
            }
            break;
        }
        default:
            break;
    }
}

void updateMessage() {
    if (softLeft() || G::isKeyReleased(Key::FIRE)) O::setOnlineState(S::LEAVE);
    else if (softRight()) O::setOnlineState(G::s_onlinePrevState);  // the failed request again, from SEND
}

// Unlike updateMessage there is no way back to the request: the right soft key does nothing here.
void updateMessageLeave() {
    if (softLeft() || G::isKeyReleased(Key::FIRE)) O::setOnlineState(S::LEAVE);
}

// The states nothing enters: the connect page, the ten-row list and the two
// status requests.
void updateConnect() {
    if (G::isKeyReleased(Key::LEFT)) O::s_onlineCursor = 0;
    else if (G::isKeyReleased(Key::RIGHT)) O::s_onlineCursor = 1;
    if (softRight()) {
        if (O::s_netlore != nullptr) O::s_netlore->cancel();
        O::setOnlineState(S::LEAVE);
    } else if (confirmed()) {
        if (O::s_onlineCursor != 0) {
            O::setOnlineState(S::LEAVE);
            return;
        }
        if (O::s_netlore == nullptr) O::s_netlore = newObject<Netlore>(TvaleQLMR_statics.s_instance);
        // A client that is already logged in skips the login. If none could be created, LOGIN is
        // still entered and ends on the message page through await.
        O::setOnlineState(O::s_netlore != nullptr && O::s_netlore->isLoggedIn() ? S::MENU : S::LOGIN);
    }
}

void updateListState() {
    if (G::isKeyReleased(Key::UP)) {
        if (O::s_onlineCursor > 0) --O::s_onlineCursor;
    } else if (G::isKeyReleased(Key::DOWN)) {
        if (O::s_onlineCursor < kListRows - 1) ++O::s_onlineCursor;
    } else if (G::isKeyReleased(Key::FIRE)) {
        // The cursor survives this transition, since setOnlineState resets it only for MENU, and
        // updateStatusRequest reads it.
        O::setOnlineState(S::REQUEST_8);
    }
}

void updateStatusRequest(bool set) {
    Netlore* client = O::s_netlore;
    switch (step()) {
        case Step::SEND:
            if (client != nullptr) {
                // The list counts down: row 0 sends 10 and row 9 sends 1.
                if (set) client->requestType8(kListRows - O::s_onlineCursor);
                else client->requestType9();
            }
            step() = Step::WAIT;
            break;
        case Step::WAIT:
            if (softRight()) {
                if (client != nullptr) client->cancel();
                O::setOnlineState(S::MENU);
                return;
            }
            await(set ? &Netlore::parseResponse8 : &Netlore::parseResponse9);
            break;
        case Step::RESULT:
            commonResult(false);
            break;
        case Step::SHOW:
            if (G::isKeyReleased(Key::FIRE)) O::setOnlineState(S::MENU);
            break;
        default:
            break;
    }
}

bool isNameEntry() { return state() == S::NAME_ENTRY || state() == S::NAME_ENTRY_NAME; }

// ---- the screen ---------------------------------------------------------------------------

void createScreen() {
    for (int32_t slot : {O::SPRITE_MENU_BACKGROUND, O::SPRITE_PARCHMENT, O::SPRITE_CREST})
        G::requestSprite(slot, G::SPRITE_REQ_LOAD, 0, kAllPalettes);
    // Creation blocks here until no sprite is loading, so the paint finds the three requested
    // sprites already processed.
    do {
        G::processSpriteRequests();
    } while (G::s_spriteLoading != -1);
    O::s_onlineBoard = 0;
    O::s_onlinePage = 0;
    O::s_onlineScores = newIntArray(O::BOARDS);
    // The local table needs only the saved results; the online state is left untouched and
    // updateScreen does not run the state machine.
    if (G::s_localScoresOnly) {
        G::readSave();
        G::saveLoadSection(G::SaveSection::RESULTS, G::SaveSection::LOAD);
        return;
    }
    G::s_onlinePrevState = state();
    state() = S::START;
    step() = Step::SEND;
    clearInput();
}

void openMainMenu() {
    const int32_t slot = G::allocScreen(Type::MAIN_MENU);
    // With no free slot the screen stays open. An online LEAVE state persists, so the next update
    // tries again.
    if (slot < 0) {
        DebugPrintf("cGame.handleOnlineScreen: no slot for the main menu");
        return;
    }
    G::postMessage(MessageCode::OPEN, slot, -1);
}

void updateScreen(int32_t msg, int32_t slot) {
    int32_t& repaint = G::screenWord(slot, Screen::repaint);
    // When input belongs to another screen, the state machine stands still and a running request
    // is not polled. A child that repaints fully forces this screen to repaint as well, since it
    // lies beneath.
    if (!G::isInputFor(msg)) {
        const int32_t child = G::screenWord(slot, Screen::child);
        if (child >= 0 && G::screenWord(child, Screen::repaint) == G::REPAINT_ALL) repaint = G::REPAINT_ALL;
        return;
    }
    if (G::s_localScoresOnly) {
        if (softRight()) openMainMenu();
        G::clearPointerRelease();
    } else {
        O::updateOnline();
        // LEAVE may also come from the name entry's paint (its cancel).
        if (state() == S::LEAVE) openMainMenu();
        // Tested after updateOnline, so a name entry reached in this very update already keeps its
        // pointer release for the paint.
        if (isNameEntry()) O::handleNameEntryKeys();
        else G::clearPointerRelease();
    }
    repaint = G::REPAINT_ALL;
}

void paintScreen(int32_t slot) {
    int32_t& repaint = G::screenWord(slot, Screen::repaint);
    javax_microedition_lcdui_Graphics* g = G::s_graphics;
    // Returning early leaves the repaint request standing, so a missing graphics object does not
    // lose it.
    if (repaint != G::REPAINT_ALL || g == nullptr) return;
    g->setColor(0);
    G::fillRect(g, 0, 0, G::s_screenWidth, G::s_screenHeight);
    const bool table = state() == S::TOP_LIST || state() == S::NEAR_LIST;
    ASprite* parchment = G::spriteAt(O::SPRITE_PARCHMENT);
    if (G::s_localScoresOnly || table) {
        // The menu background alone: the board covers the crest and would
        // cut the footer line in half.
        if (ASprite* background = G::spriteAt(O::SPRITE_MENU_BACKGROUND)) {
            background->paintFrame(g, 0, G::s_screenWidth / 2, 0, 0, 0, 0);
            background->paintFrame(g, 1, G::s_screenWidth / 2, G::s_screenHeight / 2, 0, 0, 0);
        }
        if (parchment != nullptr) {
            parchment->paintFrame(g, 0, G::s_screenWidth / 2, G::s_screenHeight / 2, 0, 0, 0);
            parchment->paintFrame(g, 1, G::s_screenWidth / 2, G::s_screenHeight / 2, 0, 0, 0);
        }
    } else {
        G::drawMenuFrame();
        // The name entry's keyboard is wider than the panel: it stands on the background.
        ASprite* ui = G::spriteAt(G::SPRITE_UI);
        if (ui != nullptr && !isNameEntry()) ui->paintFrame(g, kPanelFrame, UIMENU::s_panelX, UIMENU::s_panelY, 0, 0, 0);
    }
    if (G::s_localScoresOnly) {
        O::paintLocalHighScores(g);
        G::drawSoftKeys(0);
    } else {
        O::paintOnline(g);
        // Uses the value taken before the paint, since paintOnline may change the state; the soft
        // keys thus match the background already drawn.
        if (table) G::drawSoftKeys(0);
    }
    repaint = 0;
}

}  // namespace

// Both the move to LEAVE and DESTROY come here, so the ids are reset to -1 to keep the second call
// from freeing the same boxes again.
void OnlineScreen::freeTextBoxes() {
    G::freeTextBox(s_onlineTextBox);
    G::freeTextBox(s_onlineTextBox2);
    s_onlineTextBox = -1;
    s_onlineTextBox2 = -1;
}

void OnlineScreen::clinit() {
    s_onlineTextBox = -1;
    s_onlineTextBox2 = -1;
    s_typedSeen = -1;
}

// Entering a state, even the current one, starts it at SEND, which is how updateOwnRank moves to
// its next board and the message page retries. Clearing the input keeps the key or tap that caused
// the change from acting again in the new state.
void OnlineScreen::setOnlineState(int32_t next) {
    G::s_onlinePrevState = state();
    state() = next;
    if (next == S::MENU) s_onlineCursor = 0;
    step() = Step::SEND;
    clearInput();
    if (next == S::LEAVE) freeTextBoxes();
}

void OnlineScreen::openOnlineChoice(int32_t yesState, int32_t noState) {
    G::s_onlinePrevState = state();
    state() = S::CHOICE;
    // The cursor starts on the refusing answer, so a hasty FIRE does not send a request.
    s_onlineCursor = 1;
    s_onlineChoiceYes = yesState;
    s_onlineChoiceNo = noState;
    step() = Step::SEND;
    clearInput();
}

// Runs one handler per update, so a state set by a handler first acts in the next one. LEAVE and
// the name entry states have no case here; updateScreen deals with them.
void OnlineScreen::updateOnline() {
    switch (state()) {
        case S::START:
            // An existing client is reused, because DESTROY cancels its exchange but keeps the
            // object for the next opening.
            if (s_netlore == nullptr) s_netlore = newObject<Netlore>(TvaleQLMR_statics.s_instance);
            break;
        case S::CONNECT: updateConnect(); break;
        case S::MENU: updateMenu(); break;
        case S::CHOICE: updateChoice(); break;
        case S::LOGIN: updateLogin(); break;
        case S::SUBMIT_SCORES: updateSubmit(); break;
        case S::OWN_RANK: updateOwnRank(); break;
        case S::TOP_LIST:
        case S::NEAR_LIST: updateList(state()); break;
        case S::REQUEST_8: updateStatusRequest(true); break;
        case S::REQUEST_9: updateStatusRequest(false); break;
        case S::LIST: updateListState(); break;
        case S::MESSAGE: updateMessage(); break;
        case S::MESSAGE_LEAVE: updateMessageLeave(); break;
        default: break;
    }
}

void OnlineScreen::handleOnlineScreen(int32_t msg) {
    const int32_t slot = G::messageWord(msg, G::Message::target);
    switch (G::messageWord(msg, G::Message::code)) {
        case MessageCode::CREATE:
            createScreen();
            break;
        case MessageCode::ACTIVATE:
            G::setSoftKeys(G::SOFT_KEY_NONE, kBackAnim);
            G::clearKeys();
            G::screenWord(slot, Screen::repaint) = G::REPAINT_ALL;
            break;
        case MessageCode::UPDATE:
            updateScreen(msg, slot);
            break;
        case MessageCode::PAINT:
            paintScreen(slot);
            break;
        case MessageCode::DEACTIVATE:
            G::clearKeys();
            break;
        case MessageCode::DESTROY:
            // An exchange under way is given up: its worker ends on its own.
            if (s_netlore != nullptr) s_netlore->cancel();
            // Drops the unsent result with the screen, so the next visit's updateOwnRank does not
            // go on to submit it.
            G::s_onlineResultPending = false;
            if (!G::s_localScoresOnly) O::freeTextBoxes();
            break;
        default:
            break;
    }
}
