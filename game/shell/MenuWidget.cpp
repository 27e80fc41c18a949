// Menu widgets.
#include "game/shell/cGame.h"
#include "log/DebugPrintf.h"

namespace {
constexpr int32_t kMenuSlots = 5;
constexpr int32_t kMenuWords = 16;
}  // namespace

void cGame::freeMenuWidget(int32_t slot) {
    IntArray* menu = s_menus != nullptr && slot >= 0 && slot < kMenuSlots && slot < s_menus->m_length
                         ? static_cast<IntArray*>(s_menus->data()[slot])
                         : nullptr;
    if (menu == nullptr || menu->m_length < kMenuWords) {
        DebugPrintf("cGame.freeMenuWidget: no menu slot %d", int(slot));
        return;
    }
    if (s_lastMenu != nullptr && s_lastMenu->m_length >= kMenuWords) {
        for (int32_t w = 0; w < kMenuWords; ++w) s_lastMenu->data()[w] = menu->data()[w];
    }
    for (int32_t w = 0; w < kMenuWords; ++w) menu->data()[w] = -1;
}
