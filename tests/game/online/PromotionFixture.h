// The promotion module over a runtime with the shell's tables, a string
// pool holding the promotion's entries (the demo data's values) and a data
// archive holding a promotion resource made by the data builder's writer and
// the application properties that carry its links.
//
// The sample resource: languages "en" and "de"; entries e0 .. e(n-1); name
// list 0 {N0a, N0b, Last0}, list 1 {N1a, Last1}, list 2 {X}; text slot k of
// language l reads "<l> <k>"; a font of 8 x 13 cells for characters 0 to
// 127 (the blank's cell is empty); images of distinct sizes, each one
// colour.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "game/online/PomarqModule.h"
#include "game/online/PromotionFormat.h"
#include "game/online/PromotionScreen.h"
#include "game/shell/Pomarq.h"
#include "platform/lcdui/Graphics.h"
#include "platform/lcdui/Image.h"
#include "platform/lcdui/Lcdui.h"
#include "tests/game/shell/ShellFixture.h"
#include "tests/support/IdleMidlet.h"
#include "tools/databuild/JadWriter.h"
#include "tools/databuild/PromotionSource.h"
#include "wince/wince_shell.h"

namespace promo_fixture {

constexpr int kCellWidth = 8;
constexpr int kCellHeight = 13;
constexpr uint32_t kHighest = 127;

// A palette PNG of w x h pixels of one colour.
inline std::vector<uint8_t> picture(int w, int h, uint32_t rgb = 0x336699) {
    return databuild::writePalettePng(w, h, {0xFFFF00FFu, 0xFF000000u | rgb},
                                      std::vector<uint8_t>(size_t(w) * size_t(h), 1));
}

// Sizes of the shared images: what the pen's hit test and the drawing use.
constexpr int kSharedSize[14][2] = {{4, 4},   {4, 4},   {4, 4},   {4, 4},   {30, 50}, {30, 50}, {30, 50},
                                    {30, 50}, {20, 20}, {20, 20}, {200, 40}, {24, 24}, {60, 40}, {60, 40}};

// The font: cells of kCellWidth x kCellHeight, 16 a row, inked but the blank.
inline void addFont(databuild::PromotionData& d, uint32_t highest = kHighest, int cellHeight = kCellHeight) {
    const int rows = int(highest) / 16 + 1;
    std::vector<uint8_t> ink(size_t(16 * kCellWidth) * size_t(rows * cellHeight), 1);
    d.glyphs.clear();
    for (uint32_t c = 0; c <= highest; ++c) {
        const uint32_t x = (c % 16) * kCellWidth, y = (c / 16) * uint32_t(cellHeight);
        d.glyphs.push_back({c, x, y, uint32_t(kCellWidth), uint32_t(cellHeight)});
        if (c == promoformat::kBlank) {
            for (uint32_t yy = y; yy < y + uint32_t(cellHeight); ++yy)
                for (uint32_t xx = x; xx < x + kCellWidth; ++xx) ink[yy * 16 * kCellWidth + xx] = 0;
        }
    }
    d.highest = highest;
    d.fontImage = databuild::writePalettePng(16 * kCellWidth, rows * cellHeight, {0xFFFF00FFu, 0xFFFFFFFFu}, ink);
}

inline databuild::PromotionData sample(int entries = 2, bool alternate = false) {
    databuild::PromotionData d;
    d.label = "sample";
    d.alternate = alternate;
    d.languages = {"en", "de"};
    for (int i = 0; i < entries; ++i) {
        d.keys.push_back("e" + std::to_string(i));
        d.entryImages.push_back(picture(100 + i, 60));
    }
    d.names[0] = {"N0a", "N0b", "Last0"};
    d.names[1] = {"N1a", "Last1"};
    d.names[2] = {"X"};
    d.texts.resize(2);
    for (size_t l = 0; l < 2; ++l) {
        for (uint32_t k = 0; k < 40; ++k) d.texts[l][k] = d.languages[l] + " " + std::to_string(k);
    }
    addFont(d);
    for (const auto& s : kSharedSize) d.shared.push_back(picture(s[0], s[1]));
    d.keyedImages = {picture(160, 50), picture(30, 20), picture(31, 20)};
    d.listIcons[0] = {picture(24, 24), picture(24, 24)};
    d.listIcons[1] = {picture(24, 24)};
    d.baseImages = {picture(200, 100), picture(50, 50)};
    if (alternate) d.alternateImage = picture(120, 80);
    return d;
}

inline std::vector<databuild::JadProperty> sampleProperties() {
    return {{"Tarnvale-Promo-Template", "http://h/{id}"},
            {"Tarnvale-Promo-Entries", "e0=a;e1=b;e2=c;e3=d"},
            {"Tarnvale-Promo-Base", "http://h/"},
            {"Tarnvale-Promo-Notice", "Notice"},
            {"Tarnvale-Promo-Links", "more=m;base=on;Last0=x;Last1=y"},
            {"Tarnvale-Promo-List0", "N0a=p;N0b=q"},
            {"Tarnvale-Promo-List1", "N1a=r"}};
}

}  // namespace promo_fixture

class PromotionFixture : public ShellFixture {
protected:
    using P = PomarqModule;
    using State = PomarqModule::State;
    using Action = PomarqModule::Action;
    using Graphics = javax_microedition_lcdui_Graphics;
    using Image = javax_microedition_lcdui_Image;

    void SetUp() override {
        ShellFixture::SetUp();
        // The promotion's string-pool entries with the demo data's values.
        const std::vector<std::pair<int32_t, const char*>> pool = {
            {24, "|"},          {48, "/promo.bin"},   {58, "NONE"},       {59, "NULL"},
            {60, "0"},          {61, "="},            {62, ";"},          {63, "base"},
            {64, "{id}"},       {66, "&n="},          {67, "&n=base"},    {68, "Tarnvale-Promo-Links"},
            {70, "HOME"},       {73, "G6"},           {76, "Tarnvale-Promo-Template"},
            {77, "&t=1"},       {78, "Tarnvale-Promo-Entries"},           {79, "Tarnvale-Promo-Base"},
            {80, "Tarnvale-Promo-Notice"},            {81, "more"},       {83, "Tarnvale-Promo-List0"},
            {84, "Tarnvale-Promo-List1"},             {85, "&n=home"},    {91, "\n"},
            {92, "en"},         {93, "en-US"},        {94, "&lang="},     {95, "tvpromo"},
            {109, "zh"},        {217, "Loading..."}};
        for (const auto& [index, text] : pool) setPoolEntry(index, text);
        P::clinit();
        Pomarq::s_listLayout = false;
        Pomarq::s_currentItem = 0;
        Pomarq::s_wasVisited = false;
        Pomarq::s_action = 0;
        WinceSetMessageBoxAnswer(IDNO);
    }

    void TearDown() override {
        // The worker must not outlive the runtime.
        P::stopWorker();
        WinceSetMessageBoxPresenter(nullptr);
        WinceSetMessageBoxAnswer(IDNO);
        Pomarq::s_initializeHook = nullptr;
        Pomarq::s_countNewEntriesHook = nullptr;
        Pomarq::s_drawNewBadgeHook = nullptr;
        cGame::s_runState = -1;
        ShellFixture::TearDown();
    }

    // The archive: the resource (none when empty) and the properties.
    void install(const std::vector<uint8_t>& promotion,
                 const std::vector<databuild::JadProperty>& properties = promo_fixture::sampleProperties()) {
        Resources resources;
        if (!promotion.empty()) resources.emplace_back("promo.bin", promotion);
        resources.emplace_back("app.jad", databuild::writeJad(properties));
        installResources(resources);
    }
    void install(const databuild::PromotionData& data) { install(databuild::writePromotion(data)); }

    // The main menu's set-up: a MIDlet reading the properties, 640 x 480.
    void initialize(Object* owner = nullptr) {
        midlet = newObject<IdleMIDlet>();
        display = newObject<javax_microedition_lcdui_Displayable>();
        P::initialize(midlet, display, 640, 480, owner);
    }

    // Updates until the module leaves LOADING (at most `limit` updates);
    // answers how many it took.
    static int loadAll(int limit = 64) {
        int n = 0;
        while (P::s_state == State::LOADING && n < limit && Pomarq::s_isAvailable) {
            P::handleAction(Action::NONE);
            ++n;
        }
        return n;
    }
    // enter, then the whole loading.
    static void enterAndLoad(int32_t language = 0) {
        P::enter(newStringFromCString("Loading..."), language);
        loadAll();
    }

    // Waits (bounded) until the condition holds; the worker runs on its own thread.
    // The condition is asked until it first holds.
    static bool eventually(const std::function<bool()>& condition) {
        for (int i = 0; i < 5000; ++i) {
            if (condition()) return true;
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        return false;
    }

    static std::string text(String* s) { return s == nullptr ? "(null)" : String::toCString(s); }
    static std::string link(int32_t item) {
        return text(P::s_itemLinks != nullptr && item < P::s_itemLinks->m_length
                        ? static_cast<String*>(P::s_itemLinks->data()[item])
                        : nullptr);
    }

    IdleMIDlet* midlet = nullptr;
    javax_microedition_lcdui_Displayable* display = nullptr;
};
