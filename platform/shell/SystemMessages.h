// The nine system messages, chosen once at start by the user-interface
// language: slot 6 is shown while the orientation is wrong, slot 8 asked
// before a link is opened.
#pragma once

#include <cstdint>

class SystemMessages {
public:
    static constexpr int kCount = 9;
    static constexpr int kWaitMessage = 6;
    static constexpr int kConnectQuestion = 8;

    // Fills the slots for a primary language identifier (German 7, Spanish
    // 10, French 12, Portuguese 22, Czech 5; any other gets English).
    static void init(int primaryLanguage);
    // The slot's text; "NULL" for an index outside 0 to 8 or an empty slot.
    static const char16_t* get(int index);
};

// The question before a link is opened: system message 8, or its English
// text while the table is not filled.
const char16_t* linkQuestionText();
