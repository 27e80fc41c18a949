// The conversation screen (ScreenType::CONVERSATION): a speech read page by
// page beside the speaker's portrait, a list of answers with descriptions,
// cinematics and icon rows, or the editing of a party member's name with
// keys or the on-screen keyboard. A script fills cGame::s_conversation and
// cGame::s_choices, pushes the screen and waits for ScriptFlag::SCREEN_CLOSED;
// the answer is then in cGame::s_lastMenu, the name in s_textEntryString.
// Game thread only.
#pragma once

#include <cstdint>

#include "game/shell/cGame.h"
#include "runtime/Array.h"

class String;
class TNLibPlayer;

struct ConversationStatics {
    int32_t s_choiceMask = 0xFFFF;        // item mask of the answer list
    int32_t s_conversationLeftKey = -1;   // soft-key text ids, -1 the defaults
    int32_t s_conversationRightKey = -1;  // not -1: the right key cancels a choice
    int32_t s_speaker;
    int32_t s_portraitAnim;
    TNLibPlayer* s_portraitPlayer;        // null: no portrait
    ByteArray* s_textEntry;               // byte[7], 0 for empty
    int32_t s_textEntryCursor;
    int32_t s_textEntryTimer;             // updates until a typed letter is committed
    String* s_textEntryString;
    int32_t s_pressedKey;
    int32_t s_chancePanelY;               // 50 while answer 0's description shows from the start
    ObjectArray* s_richTextIcons;         // TNLibPlayer[18]: six groups of background, icon, badge
    int32_t s_richTextIconCount;
};
extern ConversationStatics Conversation_statics;

class Conversation {
public:
    struct Mode {
        static constexpr int32_t TEXT = 0;
        static constexpr int32_t CHOICE = 1;
        static constexpr int32_t NAME_ENTRY = 2;
    };
    // Elements of cGame::s_conversation and words of a cGame::s_choices record.
    static constexpr int32_t CONVERSATION_WORDS = 5;
    static constexpr int32_t CHOICE_WORDS = 8;
    static constexpr int32_t ICON_SLOTS = 6;       // words 0 to 5
    static constexpr int32_t CHOICE_CINEMATIC = 6;
    static constexpr int32_t CHOICE_DESCRIPTION = 7;
    static constexpr int32_t ENTRY_LENGTH = 7;
    // updateTextEntry results.
    static constexpr int32_t ENTRY_IDLE = 0;
    static constexpr int32_t ENTRY_TYPED = 1;
    static constexpr int32_t ENTRY_CONFIRMED = 2;
    static constexpr int32_t ENTRY_DELETED = 3;
    // The HUD panels the screen slides, and HUD player 18, the continue arrow.
    static constexpr int32_t DIALOGUE_PANEL = 3;
    static constexpr int32_t DESCRIPTION_PANEL = 4;
    static constexpr int32_t CHANCE_PANEL = 8;
    static constexpr int32_t CONTINUE_PLAYER = 18;

    static void handleConversation(int32_t msg);
    // Every element of s_conversation -1; words 0-4 of each answer 0, 5-7 -1.
    static void clearConversation();
    // The entry holds the text's low bytes (at most ENTRY_LENGTH), the cursor
    // on its end (at most maxLength - 1).
    static void initTextEntry(String* text, int32_t maxLength);
    // One update of the name entry; an ENTRY_* result. A name that is empty
    // after its blanks is not confirmed.
    static int32_t updateTextEntry(int32_t maxLength);

    // The answer list of a choice (AnswerList.cpp), moved by (dx, dy); with
    // showHighlight the selected row is lit and carries the icon groups.
    // Adds the rows as list-A zones 0.. and, for more than one answer, the
    // arrows as list-B zones 0 (up) and 1 (down).
    static void paintRichText(int32_t menuSlot, int32_t dx, int32_t dy, bool showHighlight);
    // Sets up, advances and draws the icon groups of the answer on line y.
    static void updateRichTextIcons(int32_t answer, int32_t x, int32_t y);

    // The answer's record of s_choices; null outside the table.
    static int32_t* choice(int32_t answer);

    static inline int32_t& s_choiceMask = Conversation_statics.s_choiceMask;
    static inline int32_t& s_conversationLeftKey = Conversation_statics.s_conversationLeftKey;
    static inline int32_t& s_conversationRightKey = Conversation_statics.s_conversationRightKey;
    static inline int32_t& s_speaker = Conversation_statics.s_speaker;
    static inline int32_t& s_portraitAnim = Conversation_statics.s_portraitAnim;
    static inline TNLibPlayer*& s_portraitPlayer = Conversation_statics.s_portraitPlayer;
    static inline ByteArray*& s_textEntry = Conversation_statics.s_textEntry;
    static inline int32_t& s_textEntryCursor = Conversation_statics.s_textEntryCursor;
    static inline int32_t& s_textEntryTimer = Conversation_statics.s_textEntryTimer;
    static inline String*& s_textEntryString = Conversation_statics.s_textEntryString;
    static inline int32_t& s_pressedKey = Conversation_statics.s_pressedKey;
    static inline int32_t& s_chancePanelY = Conversation_statics.s_chancePanelY;
    static inline ObjectArray*& s_richTextIcons = Conversation_statics.s_richTextIcons;
    static inline int32_t& s_richTextIconCount = Conversation_statics.s_richTextIconCount;
};
