// A program of the engine with a test MIDlet and canvas that draws one test
// screen from the data archive: the three fonts in three palettes, a wrapped
// text box with escapes, and the logo's animation played by an animation
// player. Frames advance by a fixed 66 ms, so a frame number always shows the
// same picture. Takes the host options (--root, --headless, --script ...).
#include <cstdint>

#include "engine/ASprite.h"
#include "engine/GameEngine.h"
#include "engine/TNLibPlayer.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "platform/lcdui/Lcdui.h"
#include "platform/shell/Application.h"
#include "platform/shell/HostOptions.h"
#include "platform/shell/MIDlet.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/Thread.h"

namespace {

using E = cGameEngine;
using Graphics = javax_microedition_lcdui_Graphics;
using Image = javax_microedition_lcdui_Image;

constexpr int32_t kWidth = 640;
constexpr int32_t kHeight = 480;
constexpr int32_t kFrameMs = 66;
constexpr int32_t kTopLeft = 20;
constexpr int32_t kRotate90 = 5;
// The light panel under the text box, below the font lines.
constexpr int32_t kPanelX = 10;
constexpr int32_t kPanelY = 244;
constexpr int32_t kPanelWidth = 224;
constexpr int32_t kPanelColour = 0xD8CCA8;
constexpr int32_t kDarkPalette = 2;  // the back buffer turned onto the portrait screen

const char16_t* const kFontLines[3] = {
    u"Small: Brannock ferry, 12 crowns \u00B7 \u00C5sa's caf\u00E9",
    u"Body: Wren & Odell (1849) \u2014 \u00D8rsted",
    u"Titles: Tarn Isle \u00C6gir",
};

const char16_t* const kBoxText =
    u"The ferry to \\1Tarn Isle\\2 leaves at dawn. \\^Bring a lantern\\^: the fog on the moor "
    u"hides the cairns, and old Odell says the path forks twice before the bridge.\n"
    u"Ask for \\3Wren\\2 at the inn.";

class ScreenCanvas : public javax_microedition_lcdui_Canvas, public java_lang_Runnable {
public:
    static constexpr uint16_t kClassId = ClassId::test(5);
    ScreenCanvas() : javax_microedition_lcdui_Canvas(kClassId) {}
    TV_REFERENCE_FIELDS(ScreenCanvas, m_backBuffer, m_player)

    void* getInterface(int32_t interfaceId) override {
        if (interfaceId == ClassId::java_lang_Runnable) return static_cast<java_lang_Runnable*>(this);
        return nullptr;
    }

    void paint(Graphics* screen) override {
        if (m_backBuffer == nullptr) return;
        Graphics* g = m_backBuffer->getGraphics();
        E::s_graphics = g;
        g->setColor(0x1C2A3A);
        g->fillRect(0, 0, kWidth, kHeight);

        int32_t y = 8;
        for (int32_t font = 0; font < 3; ++font) {
            ASprite* f = static_cast<ASprite*>(E::s_fonts->data()[font]);
            for (int32_t palette = 0; palette < 3; ++palette) {
                String* line = newStringFromWide(kFontLines[font]);
                if (palette == kDarkPalette) {
                    // The dark palette is made for light panels.
                    f->measureText(line, nullptr);
                    g->setColor(kPanelColour);
                    g->fillRect(6, y - 1, ASprite::s_textWidth + 8, f->lineHeight + 2);
                }
                E::drawFontString(font, palette, line, 10, y, kTopLeft);
                y += f->lineHeight + f->lineSpacing + 2;
            }
        }

        g->setColor(kPanelColour);
        g->fillRect(kPanelX, kPanelY, kPanelWidth, kHeight - 10 - kPanelY);
        E::paintTextBox(0, kDarkPalette, 0, 0, kTopLeft);

        m_player->update(kFrameMs);
        m_player->render();

        screen->drawRegion(m_backBuffer, 0, 0, kWidth, kHeight, kRotate90, 0, 0, kTopLeft);
        ++m_frames;
    }

    void run() override {
        E::s_screenWidth = kWidth;
        E::s_screenHeight = kHeight;
        E::initSpriteTable();
        E::initTextBoxes();
        E::loadFonts();
        E::requestSprite(0, 1, 128, 1);
        E::processSpriteRequests();
        m_backBuffer = Image::createImage(kWidth, kHeight);
        m_player = newObject<TNLibPlayer>(E::spriteAt(0), 430, 330);
        m_player->setAnim(0, 1);
        // A box of as many lines as the text needs, its top 8 pixels into the panel.
        E::layoutTextBox(0, newStringFromWide(kBoxText), kPanelX + kPanelWidth / 2, 0, kPanelWidth - 16, -1, 1,
                         kDarkPalette, false);
        IntArray* box = static_cast<IntArray*>(E::s_textBoxes->data()[0]);
        box->data()[2] = kPanelY + 8 + box->data()[4] / 2;
        while (__atomic_load_n(&m_state, __ATOMIC_ACQUIRE) >= 0) {
            repaint(this);
            serviceRepaints(this);
            java_lang_Thread::sleep(kFrameMs);
        }
        ApplicationImpl::getInstance()->requestExit();
    }

    int32_t m_state = 0;
    int32_t m_frames = 0;
    Image* m_backBuffer = nullptr;
    TNLibPlayer* m_player = nullptr;
};

class ScreenMidlet : public javax_microedition_midlet_MIDlet {
public:
    static constexpr uint16_t kClassId = ClassId::test(4);
    ScreenMidlet() : javax_microedition_midlet_MIDlet(kClassId) {}
    TV_REFERENCE_FIELDS(ScreenMidlet, properties, m_canvas)

    void startApp() override {
        if (m_canvas != nullptr) return;
        m_canvas = newObject<ScreenCanvas>();
        javax_microedition_lcdui_Display::setCurrent(javax_microedition_lcdui_Display::getDisplay(this), m_canvas);
        newObject<java_lang_Thread>(m_canvas)->start();
    }
    void pauseApp() override {}
    void destroyApp(bool) override {
        if (m_canvas != nullptr) __atomic_store_n(&m_canvas->m_state, -1, __ATOMIC_RELEASE);
    }

    ScreenCanvas* m_canvas = nullptr;
};

javax_microedition_midlet_MIDlet* makeMidlet() { return newObject<ScreenMidlet>(); }

}  // namespace

int main(int argc, char** argv) { return runHostProgram(argc, argv, makeMidlet); }
