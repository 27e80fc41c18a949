// The screens' side of the engine's text boxes: reveal and paging input.
#include <cstdint>

#include "game/shell/cGame.h"

namespace {

using TB = cGame::TextBox;

constexpr int32_t kRevealStep = 2;  // characters per update
constexpr int32_t kModeElement = 1;
constexpr int32_t kSpeechMode = 0;

bool filled(const Array* a) { return a != nullptr && a->m_data != nullptr; }

// A speech conversation shows its texts whole. Without a conversation
// table there is no conversation, so the reveal runs.
bool isSpeech() {
    const IntArray* c = cGame::s_conversation;
    return filled(c) && c->m_length > kModeElement && c->data()[kModeElement] == kSpeechMode;
}

}  // namespace

int32_t cGame::updateTextBox(int32_t slot) {
    if (slot < 0 || slot >= TEXT_BOX_COUNT || !filled(s_textBoxes) || !filled(s_textBoxTexts) ||
        slot >= s_textBoxes->m_length || s_textBoxTexts->data()[slot] == nullptr)
        return TEXT_BOX_IDLE;
    auto* record = static_cast<IntArray*>(s_textBoxes->data()[slot]);
    if (!filled(record) || record->m_length < TEXT_BOX_WORDS) return TEXT_BOX_IDLE;
    int32_t* w = record->data();

    if (w[TB::REVEALED] != -1) {
        if (isSpeech())
            w[TB::REVEALED] = w[TB::LENGTH];
        else if (w[TB::REVEALED] <= INT32_MAX - kRevealStep)
            w[TB::REVEALED] += kRevealStep;
    }

    if (!isKeyReleased(GameKey::FIRE) && !s_pointerReleased) return TEXT_BOX_IDLE;

    if (w[TB::REVEALED] != -1 && w[TB::REVEALED] < w[TB::LENGTH]) {
        w[TB::REVEALED] = w[TB::LENGTH];
        return TEXT_BOX_IDLE;
    }
    const auto* lines = filled(s_textBoxLines) && slot < s_textBoxLines->m_length
                            ? static_cast<ShortArray*>(s_textBoxLines->data()[slot])
                            : nullptr;
    const int32_t lineCount = filled(lines) && lines->m_length > 0 ? lines->data()[0] : 0;
    // A box lower than one line still turns a line per page.
    const int32_t pageLines = w[TB::PAGE_LINES] > 0 ? w[TB::PAGE_LINES] : 1;
    if (w[TB::FIRST_LINE] + pageLines >= lineCount) return TEXT_BOX_CONFIRMED;
    if (w[TB::REVEALED] != -1) w[TB::REVEALED] = 0;
    w[TB::FIRST_LINE] += pageLines;
    return TEXT_BOX_PAGE_TURNED;
}
