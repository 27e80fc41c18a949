// The promotion module: pages read from the promotion data resource
// (PromotionFormat.h), one per promoted item, browsed with keys or the pen;
// the chosen item's link is opened in the system browser by a worker thread
// of the module's own, because opening asks the user first and blocks.
//
// Its share that the shell reads and writes (the pen fields, availability,
// the visited flag) is game/shell/Pomarq.h; the shell reaches the rest
// through the hooks that registerPromotion() sets (PromotionScreen.h).
//
// Threads: the game thread runs everything but hitTest (the start-up
// thread's pen handlers, under the canvas's input lock, which the game
// thread holds over its message pass) and run (the worker). The worker and
// the game thread hand the link over under s_linkLock.
#pragma once

#include <atomic>
#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Thread.h"

class String;
class javax_microedition_lcdui_Command;
class javax_microedition_lcdui_Displayable;
class javax_microedition_lcdui_Graphics;
class javax_microedition_lcdui_Image;
class javax_microedition_midlet_MIDlet;

struct PomarqModuleStatics {
    // ---- the data resource (PomarqData.cpp) ----
    int32_t s_chunkCount;       // offsets in the table (chunks + 1), 0 while closed
    IntArray* s_chunkOffsets;
    int32_t s_resourceSize;
    int32_t s_readPos;
    ObjectArray* s_texts;       // String per text slot, null for an absent text
    ByteArray* s_glyphs;        // R bytes per character 0 to the highest
    int32_t s_glyphExtra;       // 0 four-byte records, 2 six-byte records
    int32_t s_lineHeight;
    int32_t s_charSpacing;
    ObjectArray* s_fontImages;  // 3: as stored, blue, red
    ObjectArray* s_sharedImages;
    ObjectArray* s_itemImages;
    ObjectArray* s_listIcons;   // per name list: Image per name
    javax_microedition_lcdui_Image* s_languageImage;
    javax_microedition_lcdui_Image* s_baseLinkImage;
    ObjectArray* s_languages;   // Strings
    ObjectArray* s_listNames;   // 3 String arrays
    String* s_label;
    String* s_dataKind;
    bool s_altStyle;
    int32_t s_entryCount;
    // Sizes of the shared images and the list icons kept for the pen's hit
    // test, which runs on the start-up thread.
    int32_t s_sharedWidth[14];
    int32_t s_sharedHeight[14];
    int32_t s_firstIconWidth[3];

    // ---- items and links (PomarqItems.cpp) ----
    int32_t s_itemCount;
    ObjectArray* s_itemLinks;
    BoolArray* s_itemEnabled;
    IntArray* s_itemKind;
    ObjectArray* s_listLinks;      // per list: String per valid link, packed
    ObjectArray* s_listNameIndex;  // per list: IntArray, the name of each packed link
    ObjectArray* s_listTextIds;    // per list: IntArray, a text id per name (-1 none)
    IntArray* s_listLength;        // per list: valid links
    String* s_linkTemplate;
    bool s_tracking;
    String* s_baseLink;
    String* s_notice;
    int32_t s_linkCounter;
    int32_t s_enabledCount;
    int32_t s_altStage;
    int32_t s_closeStage;
    int32_t s_keyedItem;
    int32_t s_listItem;            // list item 0; list item 1 follows it
    int32_t s_baseLinkItem;
    int32_t s_altItem;
    int32_t s_textBase;            // b: titles 0 to b + 1, fixed texts from b + 2
    int32_t s_firstNameId[2];      // text id of name 0 of lists 0 and 1
    int32_t s_lastNameId[2];

    // ---- states and the worker (PomarqModule.cpp) ----
    int32_t s_state;
    int32_t s_page;
    int32_t s_stateBeforePause;
    int32_t s_loadStage;
    int32_t s_loadStageEnd;
    std::atomic<bool> s_running;
    String* s_pendingLink;
    String* s_openingLink;
    Object* s_linkLock;
    std::atomic<int32_t> s_linkResult;  // LinkResult
    java_lang_Thread* s_worker;
    javax_microedition_midlet_MIDlet* s_midlet;
    javax_microedition_lcdui_Displayable* s_display;
    Object* s_owner;
    bool s_commandMode;
    Object* s_listener;
    javax_microedition_lcdui_Command* s_okCommand;
    javax_microedition_lcdui_Command* s_backCommand;
    int32_t s_language;
    String* s_loadingLabel;
    int32_t s_listCategory;
    int32_t s_listSize;
    int32_t s_listVisibleRows;
    int32_t s_listFirstRow;
    int32_t s_pageTitleText;
    int32_t s_selectText;
    bool s_pageHasLink;
    bool s_movedLeft;
    bool s_movedRight;
    bool s_visitKnown;
    int32_t s_width, s_height, s_halfWidth, s_halfHeight, s_topMargin, s_middleY, s_lowerY;

    // ---- drawing (PomarqDrawing.cpp) ----
    int32_t s_fontColour;
    bool s_measureOnly;
    IntArray* s_lineWidths;
    int32_t s_textWidth;
    int32_t s_textHeight;
    ShortArray* s_lineBreaks;
    IntArray* s_selectBox;         // width, height, x, y
    int32_t s_listX, s_listWidth, s_listTop, s_listRowHeight, s_upArrowY, s_downArrowY;
    int32_t s_arrowFrames;
    bool s_badgeShown;
    int64_t s_badgeTime;
    int32_t s_leftMargin, s_rightMargin;
    int32_t s_selectBoxColour;
};
extern PomarqModuleStatics PomarqModule_statics;

class PomarqModule : public Object, public java_lang_Runnable {
public:
    static constexpr uint16_t kClassId = ClassId::Pomarq;
    PomarqModule() : Object(kClassId) {}
    TV_NO_REFERENCE_FIELDS(PomarqModule)
    // The Runnable word for id 46.
    void* getInterface(int32_t interfaceId) override;
    // The worker: takes each link handed over and opens it, until the
    // module stops running.
    void run() override;

    struct State {
        static constexpr int32_t LOADING = 0;
        static constexpr int32_t BROWSING = 1;
        static constexpr int32_t LEAVING = 4;
        static constexpr int32_t PAUSED = 5;
        static constexpr int32_t OPENING_LINK = 6;
    };
    struct Action {
        static constexpr int32_t NONE = 0;
        static constexpr int32_t UP = 21;
        static constexpr int32_t LEFT = 23;
        static constexpr int32_t RIGHT = 24;
        static constexpr int32_t SELECT = 25;
        static constexpr int32_t BACK = 26;
        static constexpr int32_t TAP_SELECT = 27;
        static constexpr int32_t DOWN = 32;
    };
    // What the worker made of the link handed over.
    struct LinkResult {
        static constexpr int32_t NONE = 0;
        static constexpr int32_t OPENED = 1;    // the user agreed; the game is ending
        static constexpr int32_t DECLINED = 2;  // the user said no: browsing again
    };
    static constexpr int32_t ITEM_KIND_ENTRY = 4;
    static constexpr int32_t MAX_LINE_ENDS = 10;
    static constexpr int32_t LINE_BREAK_WORDS = 50;
    static constexpr int32_t MAX_LINK_LENGTH = 255;

    // The class initialiser: the statics' start values.
    static void clinit();

    // ---- the data resource (PomarqData.cpp) ----
    // Reads the chunk table; false (logged) for a resource that is missing,
    // unreadable or whose table is damaged.
    static bool openDataFile();
    static void closeDataFile();
    // Chunk k's bytes; null when it is absent or cannot be read.
    static ByteArray* readChunk(int32_t k);
    // One element at s_readPos, which moves past it; a read past the chunk
    // answers -1 or null and marks the resource damaged.
    static int32_t readShort(ByteArray* chunk);
    static ByteArray* readBytes(ByteArray* chunk);
    static javax_microedition_lcdui_Image* readImage(ByteArray* chunk);
    static ObjectArray* readStringArray(ByteArray* chunk);
    // Patches palette entry paletteIndex of the PNG in data[offset, offset +
    // length) and decodes it; when the palette cannot be found inside the
    // range the PNG is decoded as it is.
    static javax_microedition_lcdui_Image* recolorPng(ByteArray* data, int32_t offset, int32_t length,
                                                       int32_t paletteIndex, int32_t rgb);
    // One loading stage (-1, 0, 1, ...).
    static void loadPage(int32_t stage);
    // Text slot id, or the empty text.
    static String* getText(int32_t id);
    // The selected language's code, or null.
    static String* languageCode();
    // Field f (0 x, 1 y, 2 width, 3 height) of character c; 0 beyond the font.
    static int32_t glyphField(int32_t c, int32_t f);
    // Logs the fault and makes the promotion unavailable for the rest of the run.
    static void markDamaged(const char* what);

    // ---- items and links (PomarqItems.cpp) ----
    static void loadResource();
    static bool isValidValue(String* value, int32_t flags);
    static String* lookupValue(String* list, String* key, String* linkTemplate);
    static void setItemLink(int32_t item, String* key, int32_t flags, int32_t propertyEntry, String* linkTemplate);
    static void loadCategory(int32_t list, ObjectArray* names, int32_t item, int32_t lastTextId, int32_t propertyEntry);
    static void assignTextIds(ObjectArray* entryKeys);
    static int32_t countNewEntries();
    static int32_t firstEnabledItem();
    static int32_t pageStageOfItem(int32_t item);
    // The link with the selected language's code after the language marker
    // (two characters replaced, or fewer where the link ends), or appended.
    static String* withLanguage(String* link);
    // http or https, 1 to 255 visible ASCII characters, no leading '-'.
    static bool isOpenableLink(String* link);

    // ---- states, keys, pen, the worker, the visited flag (PomarqModule.cpp) ----
    static void initialize(javax_microedition_midlet_MIDlet* midlet, javax_microedition_lcdui_Displayable* display,
                           int32_t width, int32_t height, Object* owner);
    static void enter(String* label, int32_t language);
    static void start(String* label, int32_t language);
    static bool handleAction(int32_t action);
    static int32_t hitTest(int32_t x, int32_t y);
    static void openPendingLink();
    // Whether the worker has done with the link handed over (or has stopped).
    static bool linkSettled() { return s_linkResult.load() != LinkResult::NONE || !s_running.load(); }
    // Called while a link is being opened; the program sets it with the
    // counted clock (--frame-ms), so that the worker's answer comes within
    // the frame that waits for it and scripted runs repeat exactly. Unset,
    // nothing waits.
    static inline void (*s_settleHook)() = nullptr;
    static void commandAction(javax_microedition_lcdui_Command* c, javax_microedition_lcdui_Displayable* d);
    static void selectPage();
    static void releasePages(bool all);
    static void markVisited();
    static bool wasVisited();
    // Stops a worker still running from an earlier visit and waits for its end.
    static void stopWorker();
    static bool isItemEnabled(int32_t item);
    static int32_t rowIconWidth(int32_t list);

    // ---- drawing (PomarqDrawing.cpp) ----
    static void paint(javax_microedition_lcdui_Graphics* g);
    static void paintPage(javax_microedition_lcdui_Graphics* g);
    static void paintListPage(javax_microedition_lcdui_Graphics* g);
    static void layoutSelectBox();
    static void drawSelectBox(javax_microedition_lcdui_Graphics* g);
    static void paintSoftKeys(javax_microedition_lcdui_Graphics* g);
    static void drawText(String* text, javax_microedition_lcdui_Graphics* g, int32_t x, int32_t y, int32_t anchor);
    static void drawTextId(int32_t id, javax_microedition_lcdui_Graphics* g, int32_t x, int32_t y, int32_t anchor);
    static void wrapText(String* text, int32_t width, bool signs);
    static String* wrapToLines(String* text, int32_t width, int32_t maxLines, bool signs);
    static String* insertBreakSigns(String* text, int32_t width);
    static String* stripBreakSigns(String* text);
    static void prepareTexts();
    static void prepareNotice();
    static void drawProgressBar(javax_microedition_lcdui_Graphics* g, int32_t y, int32_t width, int32_t value,
                                int32_t total);
    static void drawArrow(javax_microedition_lcdui_Graphics* g, int32_t x, int32_t y, int32_t size, int32_t colour,
                          bool vertical, bool flipped);
    static void fillHorizontalGradient(javax_microedition_lcdui_Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h,
                                       int32_t fromRgb, int32_t toRgb, bool mirrored);
    static void setClipClamped(javax_microedition_lcdui_Graphics* g, int32_t x, int32_t y, int32_t w, int32_t h);
    static bool drawNewBadge(javax_microedition_lcdui_Graphics* g, javax_microedition_lcdui_Image* badge, int32_t x,
                             int32_t y, int32_t anchor);
    // Glyph width of c plus the spacing (what a character advances).
    static int32_t advanceOf(int32_t c);
    static javax_microedition_lcdui_Image* sharedImage(int32_t n);
    static javax_microedition_lcdui_Image* itemImage(int32_t item);

    static inline int32_t& s_chunkCount = PomarqModule_statics.s_chunkCount;
    static inline IntArray*& s_chunkOffsets = PomarqModule_statics.s_chunkOffsets;
    static inline int32_t& s_resourceSize = PomarqModule_statics.s_resourceSize;
    static inline int32_t& s_readPos = PomarqModule_statics.s_readPos;
    static inline ObjectArray*& s_texts = PomarqModule_statics.s_texts;
    static inline ByteArray*& s_glyphs = PomarqModule_statics.s_glyphs;
    static inline int32_t& s_glyphExtra = PomarqModule_statics.s_glyphExtra;
    static inline int32_t& s_lineHeight = PomarqModule_statics.s_lineHeight;
    static inline int32_t& s_charSpacing = PomarqModule_statics.s_charSpacing;
    static inline ObjectArray*& s_fontImages = PomarqModule_statics.s_fontImages;
    static inline ObjectArray*& s_sharedImages = PomarqModule_statics.s_sharedImages;
    static inline ObjectArray*& s_itemImages = PomarqModule_statics.s_itemImages;
    static inline ObjectArray*& s_listIcons = PomarqModule_statics.s_listIcons;
    static inline javax_microedition_lcdui_Image*& s_languageImage = PomarqModule_statics.s_languageImage;
    static inline javax_microedition_lcdui_Image*& s_baseLinkImage = PomarqModule_statics.s_baseLinkImage;
    static inline ObjectArray*& s_languages = PomarqModule_statics.s_languages;
    static inline ObjectArray*& s_listNames = PomarqModule_statics.s_listNames;
    static inline String*& s_label = PomarqModule_statics.s_label;
    static inline String*& s_dataKind = PomarqModule_statics.s_dataKind;
    static inline bool& s_altStyle = PomarqModule_statics.s_altStyle;
    static inline int32_t& s_entryCount = PomarqModule_statics.s_entryCount;

    static inline int32_t& s_itemCount = PomarqModule_statics.s_itemCount;
    static inline ObjectArray*& s_itemLinks = PomarqModule_statics.s_itemLinks;
    static inline BoolArray*& s_itemEnabled = PomarqModule_statics.s_itemEnabled;
    static inline IntArray*& s_itemKind = PomarqModule_statics.s_itemKind;
    static inline ObjectArray*& s_listLinks = PomarqModule_statics.s_listLinks;
    static inline ObjectArray*& s_listNameIndex = PomarqModule_statics.s_listNameIndex;
    static inline ObjectArray*& s_listTextIds = PomarqModule_statics.s_listTextIds;
    static inline IntArray*& s_listLength = PomarqModule_statics.s_listLength;
    static inline String*& s_linkTemplate = PomarqModule_statics.s_linkTemplate;
    static inline bool& s_tracking = PomarqModule_statics.s_tracking;
    static inline String*& s_baseLink = PomarqModule_statics.s_baseLink;
    static inline String*& s_notice = PomarqModule_statics.s_notice;
    static inline int32_t& s_linkCounter = PomarqModule_statics.s_linkCounter;
    static inline int32_t& s_enabledCount = PomarqModule_statics.s_enabledCount;
    static inline int32_t& s_altStage = PomarqModule_statics.s_altStage;
    static inline int32_t& s_closeStage = PomarqModule_statics.s_closeStage;
    static inline int32_t& s_keyedItem = PomarqModule_statics.s_keyedItem;
    static inline int32_t& s_listItem = PomarqModule_statics.s_listItem;
    static inline int32_t& s_baseLinkItem = PomarqModule_statics.s_baseLinkItem;
    static inline int32_t& s_altItem = PomarqModule_statics.s_altItem;
    static inline int32_t& s_textBase = PomarqModule_statics.s_textBase;

    static inline int32_t& s_state = PomarqModule_statics.s_state;
    static inline int32_t& s_page = PomarqModule_statics.s_page;
    static inline int32_t& s_stateBeforePause = PomarqModule_statics.s_stateBeforePause;
    static inline int32_t& s_loadStage = PomarqModule_statics.s_loadStage;
    static inline int32_t& s_loadStageEnd = PomarqModule_statics.s_loadStageEnd;
    static inline std::atomic<bool>& s_running = PomarqModule_statics.s_running;
    static inline String*& s_pendingLink = PomarqModule_statics.s_pendingLink;
    static inline String*& s_openingLink = PomarqModule_statics.s_openingLink;
    static inline Object*& s_linkLock = PomarqModule_statics.s_linkLock;
    static inline std::atomic<int32_t>& s_linkResult = PomarqModule_statics.s_linkResult;
    static inline java_lang_Thread*& s_worker = PomarqModule_statics.s_worker;
    static inline javax_microedition_midlet_MIDlet*& s_midlet = PomarqModule_statics.s_midlet;
    static inline javax_microedition_lcdui_Displayable*& s_display = PomarqModule_statics.s_display;
    static inline Object*& s_owner = PomarqModule_statics.s_owner;
    static inline bool& s_commandMode = PomarqModule_statics.s_commandMode;
    static inline Object*& s_listener = PomarqModule_statics.s_listener;
    static inline javax_microedition_lcdui_Command*& s_okCommand = PomarqModule_statics.s_okCommand;
    static inline javax_microedition_lcdui_Command*& s_backCommand = PomarqModule_statics.s_backCommand;
    static inline int32_t& s_language = PomarqModule_statics.s_language;
    static inline String*& s_loadingLabel = PomarqModule_statics.s_loadingLabel;
    static inline int32_t& s_listCategory = PomarqModule_statics.s_listCategory;
    static inline int32_t& s_listSize = PomarqModule_statics.s_listSize;
    static inline int32_t& s_listVisibleRows = PomarqModule_statics.s_listVisibleRows;
    static inline int32_t& s_listFirstRow = PomarqModule_statics.s_listFirstRow;
    static inline int32_t& s_pageTitleText = PomarqModule_statics.s_pageTitleText;
    static inline int32_t& s_selectText = PomarqModule_statics.s_selectText;
    static inline bool& s_pageHasLink = PomarqModule_statics.s_pageHasLink;
    static inline bool& s_movedLeft = PomarqModule_statics.s_movedLeft;
    static inline bool& s_movedRight = PomarqModule_statics.s_movedRight;
    static inline bool& s_visitKnown = PomarqModule_statics.s_visitKnown;
    static inline int32_t& s_width = PomarqModule_statics.s_width;
    static inline int32_t& s_height = PomarqModule_statics.s_height;
    static inline int32_t& s_halfWidth = PomarqModule_statics.s_halfWidth;
    static inline int32_t& s_halfHeight = PomarqModule_statics.s_halfHeight;
    static inline int32_t& s_topMargin = PomarqModule_statics.s_topMargin;
    static inline int32_t& s_middleY = PomarqModule_statics.s_middleY;
    static inline int32_t& s_lowerY = PomarqModule_statics.s_lowerY;

    static inline int32_t& s_fontColour = PomarqModule_statics.s_fontColour;
    static inline bool& s_measureOnly = PomarqModule_statics.s_measureOnly;
    static inline IntArray*& s_lineWidths = PomarqModule_statics.s_lineWidths;
    static inline int32_t& s_textWidth = PomarqModule_statics.s_textWidth;
    static inline int32_t& s_textHeight = PomarqModule_statics.s_textHeight;
    static inline ShortArray*& s_lineBreaks = PomarqModule_statics.s_lineBreaks;
    static inline IntArray*& s_selectBox = PomarqModule_statics.s_selectBox;
    static inline int32_t& s_listX = PomarqModule_statics.s_listX;
    static inline int32_t& s_listWidth = PomarqModule_statics.s_listWidth;
    static inline int32_t& s_listTop = PomarqModule_statics.s_listTop;
    static inline int32_t& s_listRowHeight = PomarqModule_statics.s_listRowHeight;
    static inline int32_t& s_upArrowY = PomarqModule_statics.s_upArrowY;
    static inline int32_t& s_downArrowY = PomarqModule_statics.s_downArrowY;
    static inline int32_t& s_arrowFrames = PomarqModule_statics.s_arrowFrames;
    static inline bool& s_badgeShown = PomarqModule_statics.s_badgeShown;
    static inline int64_t& s_badgeTime = PomarqModule_statics.s_badgeTime;
    static inline int32_t& s_leftMargin = PomarqModule_statics.s_leftMargin;
    static inline int32_t& s_rightMargin = PomarqModule_statics.s_rightMargin;
    static inline int32_t& s_selectBoxColour = PomarqModule_statics.s_selectBoxColour;
};
