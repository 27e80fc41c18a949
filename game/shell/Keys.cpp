// Key input: the key maps, the live states and the frame's snapshot.
//
// The platform thread writes s_keysLive and s_typedChar under the input lock;
// the frame copies the live states into s_keys once (updateKeyStates) and
// every query reads s_keys.
#include <cstdint>
#include <iterator>

#include "game/shell/cGame.h"
#include "runtime/java/Hashtable.h"
#include "runtime/java/Integer.h"

namespace {

// Key code to game key; the MIDP game actions are a second map.
constexpr int32_t kKeyMap[][2] = {{48, 6}, {49, 7}, {50, 1}, {51, 9},  {52, 3},  {53, 5},  {54, 4},
                                  {55, 13}, {56, 2}, {57, 15}, {35, 17}, {42, 16}, {-6, 18}, {-7, 19}};
constexpr int32_t kActionMap[][2] = {{-5, 5}, {-1, 1}, {-2, 2}, {-3, 3}, {-4, 4}};

constexpr int32_t kHeldMax = 126;
constexpr int32_t kFirstSoftKey = cGame::GameKey::SOFT_LEFT;

bool isTypedChar(int32_t code) { return (code >= 'A' && code <= 'Z') || (code >= '0' && code <= '9') || code == 8; }
bool isKey(int32_t key) { return key >= 0 && key < cGame::KEY_COUNT; }

// The first KEY_COUNT entries of a key array (null when it is missing or short).
int8_t* keyStates(ByteArray* a) { return a != nullptr && a->m_length >= cGame::KEY_COUNT ? a->data() : nullptr; }

int32_t stateOf(int32_t key) {
    const int8_t* keys = keyStates(cGame::s_keys);
    return keys != nullptr && isKey(key) ? keys[key] : 0;
}

void fill(java_util_Hashtable* map, const int32_t (*pairs)[2], int32_t n) {
    for (int32_t i = 0; i < n && map != nullptr; ++i) {
        java_lang_Integer* code = newObject<java_lang_Integer>(pairs[i][0]);
        java_lang_Integer* key = newObject<java_lang_Integer>(pairs[i][1]);
        if (code != nullptr && key != nullptr) map->put(code, key);
    }
}

int32_t lookUp(java_util_Hashtable* map, java_lang_Integer* code) {
    if (map == nullptr) return 0;
    auto* key = static_cast<java_lang_Integer*>(map->get(code));
    return key != nullptr && isKey(key->value) ? key->value : 0;
}

}  // namespace

void cGame::createKeyMaps() {
    s_keyMapActions = newObject<java_util_Hashtable>();
    s_keyMap = newObject<java_util_Hashtable>();
}

void cGame::initKeyMaps() {
    createKeyMaps();
    fill(s_keyMap, kKeyMap, int32_t(std::size(kKeyMap)));
    fill(s_keyMapActions, kActionMap, int32_t(std::size(kActionMap)));
}

int32_t cGame::mapKeyCode(int32_t keyCode) {
    if (s_keyMap == nullptr && s_keyMapActions == nullptr) return 0;
    java_lang_Integer* code = newObject<java_lang_Integer>(keyCode);
    if (code == nullptr) return 0;
    const int32_t key = lookUp(s_keyMap, code);
    return key != 0 ? key : lookUp(s_keyMapActions, code);
}

void cGame::keyPressed(int32_t keyCode) { pressKey(keyCode); }
void cGame::keyReleased(int32_t keyCode) { releaseKey(keyCode); }

void cGame::pressKey(int32_t keyCode) {
    const int32_t key = mapKeyCode(keyCode);  // the maps never change: no lock needed
    lockInput();
    if (isTypedChar(keyCode)) s_typedChar = keyCode;
    // Up, or released but not yet seen: pressed. A held key stays as it is.
    if (int8_t* live = keyStates(s_keysLive); live != nullptr && live[key] < 1) live[key] = 1;
    unlockInput();
}

void cGame::releaseKey(int32_t keyCode) {
    const int32_t key = mapKeyCode(keyCode);
    lockInput();
    if (isTypedChar(keyCode)) s_typedChar = -1;
    if (int8_t* live = keyStates(s_keysLive); live != nullptr && live[key] > 0) live[key] = int8_t(-live[key]);
    unlockInput();
}

void cGame::updateKeyStates() {
    int8_t* keys = keyStates(s_keys);
    int8_t* live = keyStates(s_keysLive);
    if (keys == nullptr || live == nullptr) return;
    for (int32_t k = 0; k < KEY_COUNT; ++k) {
        keys[k] = live[k];
        if (live[k] < 0) {
            live[k] = 0;  // the release has been seen
        } else if (live[k] >= 1 && live[k] < kHeldMax) {
            ++live[k];
            // Soft keys read as released in the frame after their press.
            if (k >= kFirstSoftKey) live[k] = int8_t(-live[k]);
        }
    }
}

void cGame::clearKeys() {
    int8_t* keys = keyStates(s_keys);
    int8_t* live = keyStates(s_keysLive);
    if (keys == nullptr || live == nullptr) return;
    for (int32_t k = 0; k < KEY_COUNT; ++k) keys[k] = live[k] = 0;
}

bool cGame::isKeyPressed(int32_t key) { return stateOf(key) == 1; }
bool cGame::isKeyHeld(int32_t key) { return stateOf(key) > 0; }
bool cGame::isKeyReleased(int32_t key) { return stateOf(key) < 0; }

int32_t cGame::getReleasedKey() {
    for (int32_t k = KEY_COUNT - 1; k >= 0; --k) {
        if (stateOf(k) < 0) return k;
    }
    return -1;
}

void cGame::sizeChanged(int32_t width, int32_t height) {
    s_screenWidth = width;
    s_screenHeight = height;
}
