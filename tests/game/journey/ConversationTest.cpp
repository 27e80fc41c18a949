// The conversation screen over a recorded game screen: speech paging and the
// report to a waiting script, answer choices (masked answers, cancelling,
// descriptions, cinematics, a choice without a list) and the name entry.
#include <gtest/gtest.h>

#include "tests/game/journey/ConversationFixture.h"

namespace {

// Drives the conversation screen frame by frame with released keys, typed characters and pointer
// releases, then checks what it leaves in the shared static state of cGame and C. The screen tests
// call setConversation before pushConversation, step with runFrame and give the screen a few empty
// frames to finish closing. A hook in s_onMessage watches the messages in between, standing for a
// script that waits on the closed flag. The editing test needs no screen: it feeds input straight
// to C::updateTextEntry.
constexpr int32_t kSpeech = 2064;

class ConversationTest : public ConversationFixture {
protected:
    void SetUp() override {
        ConversationFixture::SetUp();
        cGame::createSoftKeyPlayers();
    }
    // Brings the static screen state back between the cases of one test, since SetUp runs once per
    // test and not once per case. Freeing each menu slot makes a later count of free slots start
    // from MENU_SLOTS.
    static void resetScreens() {
        cGame::createMessageRing();
        cGame::initScreens();
        cGame::resetPointer();
        for (int32_t s = 0; s < cGame::MENU_SLOTS; ++s) cGame::freeMenuWidget(s);
        Cinematics::s_scriptFlags = 0;
        // The hook captures locals of the running case by reference, so it must be gone before the
        // next case begins.
        s_onMessage = nullptr;
    }
    // Reads one word of the record that outlives a freed menu, which is where the answer is found
    // once the screen has closed.
    static int32_t lastMenu(int32_t w) { return cGame::s_lastMenu->data()[w]; }
    // Gives the raw words of a text box, indexed by cGame::TextBox. The slot must hold a box,
    // because the array is used without a null check.
    static int32_t* textBox(int32_t slot) { return static_cast<IntArray*>(cGame::s_textBoxes->data()[slot])->data(); }
};

// Each FIRE turns a page; the one on the last page closes the screen. The
// game screen below (where a waiting script runs) sees SCREEN_CLOSED only
// once the conversation has been destroyed.
TEST_F(ConversationTest, SpeechPagesThenReportsItsCloseOnlyOnceDestroyed) {
    std::string speech;
    // Twenty short lines make the speech long enough to need several pages.
    for (int i = 0; i < 20; ++i) speech += "line " + std::to_string(i) + "\n";
    databuild::TextTable texts{1, {}};
    // The low eleven bits pick the entry: 2064 & 2047 = 16. The rest, 2064 / 2048 = 1, equals the
    // number given to the table.
    texts.texts[kSpeech & 2047] = speech;
    ASSERT_EQ(cGame::readTextPack(streamOf(databuild::writeTextPack(texts))), 1);
    setConversation({kSpeech, C::Mode::TEXT, -1, 1});

    int32_t slot = -1;
    int32_t reportsWhileOpen = 0;
    // Installed before the push so that messages sent during it are seen too. It captures slot by
    // reference and therefore reads the real number as soon as the push has returned.
    s_onMessage = [&](int32_t msg) {
        if (cGame::messageWord(msg, Message::code) == MessageCode::UPDATE && screenClosedFlag() && open(slot))
            ++reportsWhileOpen;
    };
    slot = pushConversation();
    ASSERT_TRUE(open(slot));
    ASSERT_EQ(subState(slot), 1);
    const int32_t widget = cGame::screenWord(slot, Screen::widget);
    const int32_t* box = textBox(widget);
    const int32_t lines = static_cast<ShortArray*>(cGame::s_textBoxLines->data()[widget])->data()[0];
    // Rounds up so that a partly filled last page counts: 20 lines at 6 a page would give (20 + 5)
    // / 6 = 4.
    const int32_t pages = (lines + box[cGame::TextBox::PAGE_LINES] - 1) / box[cGame::TextBox::PAGE_LINES];
    ASSERT_GE(pages, 3);

    int32_t presses = 0;
    // The limit of 40 ends the loop if the screen stays open; the page count compared below then
    // shows the failure.
    while (open(slot) && presses < 40) {
        EXPECT_FALSE(screenClosedFlag()) << "after " << presses << " presses";
        runFrame({Key::FIRE});
        ++presses;
        // Two frames without a key give a close time to complete before open(slot) is asked again.
        // A screen still closing would cost another press and upset the comparison with the pages.
        runFrame();
        runFrame();
    }
    EXPECT_EQ(presses, pages);
    EXPECT_TRUE(screenClosedFlag());
    EXPECT_EQ(reportsWhileOpen, 0);
    EXPECT_EQ(cGame::s_topScreen, 0);
    EXPECT_EQ(C::s_portraitPlayer, nullptr);
}

// The game screen below stands for a script waiting on SCREEN_CLOSED: in
// each of its updates where the flag is up, the answer it would read must
// be this conversation's, never the older menu's left in the record.
TEST_F(ConversationTest, ChoiceAnswersByKeys) {
    // Bit n of the mask enables answer n, and a rightKey of -1 means that the right soft key has
    // no text.
    struct Case {
        const char* name;
        int32_t mask, rightKey;
        std::vector<int32_t> keys;  // one released key a frame
        bool closed;
        int32_t answer;             // selected in the last-menu record once closed
    };
    // In the first case 0xFFFF & ~4 clears bit 2, so the highlight goes from 0 to 1 and then past
    // 2 to 3, which FIRE confirms. Cancelling is recorded as answer -1.
    const Case cases[] = {
        {"down skips a disabled answer", 0xFFFF & ~4, -1, {Key::DOWN, Key::DOWN, Key::FIRE}, true, 3},
        {"the left soft key confirms", 0xFFFF, -1, {Key::DOWN, Key::SOFT_LEFT}, true, 1},
        {"the right key without its text does nothing", 0xFFFF, -1, {Key::DOWN, Key::SOFT_RIGHT}, false, 0},
        {"the right key with its text cancels", 0xFFFF, 2050, {Key::DOWN, Key::SOFT_RIGHT}, true, -1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        resetScreens();
        cGame::createMenuWidget(0, kTwoAnswers, 2, 0, 0, 100, 100, 40, 0, 1, 2, 0xFFFF, 0);
        cGame::freeMenuWidget(0);  // an older answer: list 6, answer 1
        int32_t slot = -1, resumes = 0, staleResumes = 0;
        s_onMessage = [&](int32_t msg) {
            if (cGame::messageWord(msg, Message::code) != MessageCode::UPDATE || !screenClosedFlag()) return;
            ++resumes;
            // The list is compared as well as the answer, because the older menu also left answer
            // 1, the very answer expected when the left soft key confirms.
            if (open(slot) || lastMenu(W::list) != kAnswers || lastMenu(W::selected) != c.answer) ++staleResumes;
        };
        C::s_choiceMask = c.mask;
        C::s_conversationRightKey = c.rightKey;
        setConversation({kAnswers, C::Mode::CHOICE, -1});
        slot = pushConversation();
        ASSERT_EQ(freeMenuSlots(), cGame::MENU_SLOTS - 1);
        for (int32_t key : c.keys) {
            // The empty frame after each key keeps two DOWNs in a row apart as two releases.
            runFrame({key});
            runFrame();
        }
        for (int i = 0; i < 3; ++i) runFrame();
        EXPECT_EQ(!open(slot), c.closed);
        EXPECT_EQ(screenClosedFlag(), c.closed);
        // Without this check a hook that was not reached at all would also give zero stale
        // resumes.
        EXPECT_EQ(resumes > 0, c.closed);
        EXPECT_EQ(staleResumes, 0);
        // A case that stays open has no answer yet, so its answer column is just a filler.
        if (!c.closed) continue;
        EXPECT_EQ(lastMenu(W::list), kAnswers);
        EXPECT_EQ(lastMenu(W::selected), c.answer);
        EXPECT_EQ(freeMenuSlots(), cGame::MENU_SLOTS);
    }
}

// Answer 0 and 2 have descriptions and cinematics, answer 1 neither.
TEST_F(ConversationTest, DescriptionsAndCinematicsFollowTheHighlight) {
    loadCinematics();
    const int32_t cinematics[] = {1, -1, 2};
    const int32_t descriptions[] = {2070, -1, 2071};
    for (int32_t a = 0; a < 3; ++a) {
        choice(a)[C::CHOICE_CINEMATIC] = cinematics[a];
        choice(a)[C::CHOICE_DESCRIPTION] = descriptions[a];
    }
    setConversation({kAnswers, C::Mode::CHOICE, -1});
    const int32_t slot = pushConversation();
    const int32_t box = cGame::screenWord(slot, Screen::widget);
    ASSERT_GE(box, 0);
    EXPECT_EQ(C::s_chancePanelY, 50);
    EXPECT_EQ(textBox(box)[cGame::TextBox::TEXT_ID], 2070);
    EXPECT_EQ(cGame::s_cinematic, 1) << "answer 0's cinematic starts with the list";

    struct Step {
        int32_t key, selected, panel4Target, descriptionShown, cinematic;
    };
    // Answer 1 has no description: the panel is sent away to -170 while the text box keeps the
    // text of the answer left behind. So 2070 is still there after the first DOWN, and 2071 after
    // the first UP.
    const Step steps[] = {
        {Key::DOWN, 1, -170, 2070, -1},
        {Key::DOWN, 2, 0, 2071, 2},
        {Key::UP, 1, -170, 2071, -1},
        {Key::UP, 0, 0, 2070, 1},
    };
    for (const Step& s : steps) {
        SCOPED_TRACE("to answer " + std::to_string(s.selected));
        // Ends the running cinematic first, so that the value read below comes from this step and
        // -1 shows that answer 1 started none.
        Cinematics::endCinematic();
        runFrame({s.key});
        EXPECT_EQ(cGame::menuRecord(cGame::screenWord(slot, Screen::widget2))[W::selected], s.selected);
        EXPECT_EQ(panelTarget(C::DESCRIPTION_PANEL), s.panel4Target);
        EXPECT_EQ(textBox(box)[cGame::TextBox::TEXT_ID], s.descriptionShown);
        EXPECT_EQ(cGame::s_cinematic, s.cinematic);
    }

    runFrame({Key::FIRE});
    for (int i = 0; i < 3; ++i) runFrame();
    EXPECT_FALSE(open(slot));
    EXPECT_EQ(C::s_chancePanelY, 0);
    EXPECT_EQ(static_cast<String*>(cGame::s_textBoxTexts->data()[box]), nullptr) << "the description box is freed";
    EXPECT_EQ(panelTarget(C::CHANCE_PANEL), 100);
}

// A choice without an answer list holds no menu slot, and an older menu's
// answer does not stand as its answer.
TEST_F(ConversationTest, AChoiceWithoutAListLeavesNoMenuAndNoStaleAnswer) {
    cGame::createMenuWidget(0, kTwoAnswers, 2, 0, 0, 100, 100, 40, 0, 1, 2, 0xFFFF, 0);
    cGame::freeMenuWidget(0);
    // Makes sure that the record really holds an old answer; otherwise the -1 expected at the end
    // would prove little.
    ASSERT_EQ(lastMenu(W::selected), 1);

    setConversation({-1, C::Mode::CHOICE, -1});
    const int32_t slot = pushConversation();
    EXPECT_EQ(freeMenuSlots(), cGame::MENU_SLOTS);
    EXPECT_EQ(cGame::screenWord(slot, Screen::widget2), -1);
    runFrame({Key::FIRE});
    for (int i = 0; i < 3; ++i) runFrame();
    EXPECT_FALSE(open(slot));
    EXPECT_TRUE(screenClosedFlag());
    // With no menu to free, closing must still overwrite both words of the record.
    EXPECT_EQ(lastMenu(W::list), -1);
    EXPECT_EQ(lastMenu(W::selected), -1);
    EXPECT_EQ(freeMenuSlots(), cGame::MENU_SLOTS);
}

// Inputs of one update each: "t:C" typed character, "r:<key>" a released
// game key, "k:C" a release on the on-screen key, "." nothing.
TEST_F(ConversationTest, NameEntryEditing) {
    // nameAfter includes a letter still pending, and lastResult is the result of the last update
    // alone.
    struct Case {
        const char* name;
        const char* start;
        std::vector<std::string> inputs;
        const char* nameAfter;
        int32_t lastResult;
    };
    const std::map<std::string, int32_t> keys = {
        {"POUND", Key::POUND}, {"LEFT", Key::SOFT_LEFT}, {"RIGHT", Key::SOFT_RIGHT}};
    // For the keyboard cases, C released in update 1 is committed by update 5, so a D arriving
    // then is appended. A D in update 4 still finds C pending and takes its place.
    const Case cases[] = {
        {"a typed letter commits at the next update", "AB", {"t:C", "t:D"}, "ABCD", C::ENTRY_TYPED},
        {"a held letter key enters its letter again", "AB", {"t:C", "t:C", "t:C"}, "ABCCC", C::ENTRY_TYPED},
        {"a keyboard letter commits four updates later", "AB", {"k:C", ".", ".", ".", "k:D"}, "ABCD", C::ENTRY_TYPED},
        {"before that the next keyboard letter replaces it", "AB", {"k:C", ".", ".", "k:D"}, "ABD", C::ENTRY_TYPED},
        {"backspace removes the last letter", "ABC", {"r:RIGHT"}, "AB", C::ENTRY_DELETED},
        {"the typed backspace too", "ABC", {"t:\b"}, "AB", C::ENTRY_DELETED},
        {"backspace removes a pending letter", "AB", {"t:C", "r:RIGHT"}, "AB", C::ENTRY_DELETED},
        {"pound at the first position does nothing", "", {"r:POUND"}, "", C::ENTRY_IDLE},
        {"pound later puts a space", "AB", {"r:POUND", ".", "t:C"}, "AB C", C::ENTRY_TYPED},
        {"spaces at the end are trimmed on confirming", "AB", {"r:POUND", ".", "r:POUND", ".", "r:LEFT"}, "AB",
         C::ENTRY_CONFIRMED},
        {"an empty name is refused", "", {"r:LEFT"}, "", C::ENTRY_IDLE},
        {"a name of blanks is refused", " ", {"r:LEFT"}, " ", C::ENTRY_IDLE},
        {"a name emptied by backspace is refused", "A", {"r:RIGHT", "r:LEFT"}, "", C::ENTRY_IDLE},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        C::initTextEntry(newStringFromCString(c.start), C::ENTRY_LENGTH);
        int32_t result = -1;
        for (const std::string& in : c.inputs) {
            // Clears all three input sources, so each input lasts exactly one update.
            releaseKeys({});
            cGame::s_typedChar = -1;
            cGame::clearPointerRelease();
            // rfind limited to position 0 tests whether the string starts with the prefix.
            if (in.rfind("t:", 0) == 0) {
                cGame::s_typedChar = in[2];
            } else if (in.rfind("r:", 0) == 0) {
                releaseKeys({keys.at(in.substr(2))});
            } else if (in.rfind("k:", 0) == 0) {
                const int32_t i = in[2] - 'A';
                // The letters lie in rows of seven, 55 px apart both ways. C is index 2, at (265,
                // 65); K is index 10, column 3 of row 1, at (320, 120).
                releasePointer(155 + 55 * (i % 7), 65 + 55 * (i / 7));
            }
            result = C::updateTextEntry(C::ENTRY_LENGTH);
        }
        cGame::s_typedChar = -1;
        releaseKeys({});
        EXPECT_EQ(String::toCString(C::s_textEntryString), c.nameAfter);
        EXPECT_EQ(result, c.lastResult);
    }
}

// On the screen: an empty name shows no soft keys and cannot close the
// screen; a typed name shows both and closes it with the name kept.
TEST_F(ConversationTest, NameEntryScreenConfirmsOnlyANamedMember) {
    cGame::s_partyNames = newObjectArray(5);
    cGame::s_partyNames->data()[1] = newStringFromCString("");
    setConversation({14, C::Mode::NAME_ENTRY, -1});
    const int32_t slot = pushConversation();
    runFrame();
    EXPECT_EQ(cGame::s_softKeyLeft, cGame::SOFT_KEY_NONE);
    EXPECT_EQ(cGame::s_softKeyRight, cGame::SOFT_KEY_NONE);
    runFrame({Key::SOFT_LEFT});
    runFrame();
    EXPECT_TRUE(open(slot));

    cGame::s_typedChar = 'W';
    runFrame();
    // Taken back after one frame, because a character left standing would be entered again in the
    // next update.
    cGame::s_typedChar = -1;
    runFrame();
    EXPECT_EQ(cGame::s_softKeyLeft, cGame::SOFT_KEY_ICON);
    EXPECT_EQ(cGame::s_softKeyRight, cGame::SOFT_KEY_ICON);
    runFrame({Key::SOFT_LEFT});
    for (int i = 0; i < 3; ++i) runFrame();
    EXPECT_FALSE(open(slot));
    EXPECT_TRUE(screenClosedFlag());
    EXPECT_EQ(String::toCString(C::s_textEntryString), "W");
}

}  // namespace
