// Every text of the demo's text tables laid out with the engine's own
// measure, in the demo fonts, at the width of the box its screen lays it out
// in: each must fit inside the panel it is drawn on. The texts are read
// from data/texts, so a text a screen adds later is measured too: by its
// screen's panel when its ids are listed below, else at least within the
// screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <filesystem>
#include <string>
#include <vector>

#include "engine/ASprite.h"
#include "game/journey/CinematicShow.h"
#include "game/shell/UILayout.h"
#include "game/shell/cGame.h"
#include "runtime/Encodings.h"
#include "tests/game/shell/CanvasStaticsFixture.h"
#include "tests/support/DataFiles.h"
#include "tools/databuild/FontSource.h"
#include "tools/databuild/TextPackWriter.h"

namespace {

using G = cGame;

// A text drawn on one panel: wrapped at wrapWidth (the text box's width, or
// 0 for a single line drawn as it is) and in upper case when its screen
// shows it so; no line may be wider than fitWidth nor the text higher than
// fitHeight.
struct Panel {
    const char* what;
    int first, last;  // text ids
    int font;
    int wrapWidth, fitWidth, fitHeight;
    bool upper = false;
};

// The menu panel (frame 124, 280 wide) and its buttons hold their texts
// inside their gold rims.
constexpr int kMenuPanelInside = 256;
constexpr int kMenuRowInside = 210;  // a row's label between its arrows
constexpr int kMargin = 20;

std::vector<Panel> panels() {
    const int w = G::s_screenWidth, h = G::s_screenHeight;
    const int guideHeight = 2 * (UIGAME::s_pageCounterY - h / 2) - 2 * kMargin;
    return {
        {"main menu item", 2059, 2069, 0, 0, kMenuRowInside, h, true},
        {"minigame name", 2070, 2079, 0, 0, kMenuRowInside, h, true},
        {"minigame description", 2080, 2089, 0, 280, kMenuPanelInside, 3 * 17},
        {"minigame level", 2090, 2108, 0, 0, kMenuRowInside, h, true},
        {"pause menu or option item", 2115, 2121, 0, 0, kMenuRowInside, h, true},
        {"start choice", 2124, 2126, 0, 0, kMenuRowInside, h, true},
        {"new-game description", 2127, 2130, 0, 280, kMenuPanelInside, 4 * 17},
        {"prompt", 2133, 2133, 0, 0, w - 2 * kMargin, h},
        {"question", 2175, 2180, 0, 280, kMenuPanelInside, 5 * 17},
        {"guide page", 2184, 2203, 0, UIGAME::s_pageTextWidth, UIGAME::s_pageTextWidth, guideHeight},
        {"cinematic show page", CinematicShow::FIRST_TEXT, 2224, 0, w, w - 2 * kMargin, CinematicShow::BOTTOM_BAR},
        {"loading tip", 2249, 2289, 0, 450, 450, 5 * 17},
        {"conversation speech or description", 5900, 5900, 0, UIDIALOG::s_textWidth, UIDIALOG::s_textWidth, h},
        {"answer description", 5906, 5909, 0, UIDIALOG::s_textWidth, UIDIALOG::s_textWidth, 120},
    };
}

class DemoTextFitTest : public CanvasStaticsFixture {
protected:
    void SetUp() override { startRuntime(8 << 20, 32 << 20, pool()); }

    // The demo fonts as the game loads them, in G::s_fonts.
    static void loadDemoFonts() {
        const databuild::FontSet set = databuild::readFontSource("fonts/fonts.txt", data_files::kProjectData);
        const auto entries = databuild::fontPackEntries(set);
        G::s_fonts = newObjectArray(G::FONT_COUNT);
        ShortArray* map = newShortArray(int32_t(set.charMap.size()));
        for (size_t i = 0; i < set.charMap.size(); ++i) map->data()[i] = int16_t(set.charMap[i]);
        G::s_fontCharMap = map;
        for (int32_t f = 0; f < G::FONT_COUNT; ++f) {
            const auto& bytes = entries[size_t(1 + f)];
            ByteArray* data = newByteArray(int32_t(bytes.size()));
            std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(data->data()));
            auto* font = newObject<ASprite>();
            G::s_fonts->data()[f] = font;
            font->load(data, 0, 0xFFFFFF, false);
            font->setCharMap(map);
        }
        static_cast<ASprite*>(G::s_fonts->data()[2])->lineSpacing = 2;
    }
    static ASprite* font(int f) { return static_cast<ASprite*>(G::s_fonts->data()[f]); }

    // The text as a screen shows it: a leading '%' and its codes expanded
    // (a party name for %0 to %5, the version for %v), upper case on menus.
    static std::u16string shown(const std::string& utf8, bool upper) {
        std::u16string text;
        for (size_t i = 0; i < utf8.size();) {
            char16_t unit = 0;
            const int32_t used = decodeUtf8Char(reinterpret_cast<const uint8_t*>(utf8.data() + i),
                                                int32_t(utf8.size() - i), &unit);
            i += size_t(std::max(used, 1));
            text += unit;
        }
        if (!text.empty() && text[0] == u'%') {
            std::u16string expanded;
            for (size_t i = 1; i < text.size(); ++i) {
                if (text[i] != u'%' || i + 1 >= text.size()) {
                    if (text[i] != u'%') expanded += text[i];
                    continue;
                }
                const char16_t code = text[++i];
                if (code == u'v') expanded += u"1.0.0";
                else if (code >= u'0' && code <= u'5') expanded += u"Wenna";
            }
            text = expanded;
        }
        if (upper)
            for (char16_t& c : text)
                if (c < 0x80) c = char16_t(std::toupper(c));
        return text;
    }

    // Lines and the widest of them, laid out at width (0: one line as it is).
    static void layOut(int f, const std::u16string& text, int width, int& lines, int& widest) {
        String* s = newStringFromWide(text.c_str());
        ShortArray* table = font(f)->wrapText(s, width > 0 ? width : 0x7FFF);
        lines = table->data()[0];
        widest = 0;
        for (int i = 0; i < lines; ++i) widest = std::max<int>(widest, table->data()[1 + 3 * i + 1]);
    }
};

TEST_F(DemoTextFitTest, EveryDemoTextFitsThePanelItIsDrawnOn) {
    start();
    loadDemoFonts();
    const std::vector<Panel> known = panels();
    const int w = G::s_screenWidth, h = G::s_screenHeight;
    const Panel anywhere{"text of a screen", 0, 0, 0, w - 2 * kMargin, w - 2 * kMargin, h};
    int measured = 0;
    for (int table = 1; table <= 4; ++table) {
        const std::string file = "texts/table" + std::to_string(table) + ".txt";
        const auto source = data_files::readText(data_files::kProjectData / file);
        const databuild::TextTable texts = databuild::parseTextSource(source, file, table);
        for (const auto& [index, utf8] : texts.texts) {
            const int id = table << 11 | index;
            const auto at = std::find_if(known.begin(), known.end(),
                                         [&](const Panel& p) { return id >= p.first && id <= p.last; });
            const Panel& panel = at != known.end() ? *at : anywhere;
            const ASprite* f = font(panel.font);
            const int pitch = f->lineHeight + f->lineSpacing;
            int lines = 0, widest = 0;
            layOut(panel.font, shown(utf8, panel.upper), panel.wrapWidth, lines, widest);
            ++measured;
            EXPECT_LE(widest, panel.fitWidth) << panel.what << " " << id << " runs past its panel: " << utf8;
            EXPECT_LE(lines * pitch - f->lineSpacing, panel.fitHeight)
                << panel.what << " " << id << " is " << lines << " lines, more than its panel holds: " << utf8;
        }
    }
    EXPECT_GT(measured, 0);
}

}  // namespace
