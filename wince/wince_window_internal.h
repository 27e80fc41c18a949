// Shared between the window layer's files: the device screen and device state.
#pragma once

#include <cstddef>
#include <cstdint>
#include <mutex>

#include "wince/wince_window.h"

namespace wince_window_detail {

constexpr int kScreenWidth = 480;
constexpr int kScreenHeight = 640;
constexpr int kScreenPitch = kScreenWidth * 2;

// The device screen, RGB565 top-down with kScreenPitch; written under screenLock().
uint16_t* deviceScreen();
std::mutex& screenLock();
// Hands the device screen to the view; the caller holds screenLock().
void publishScreenLocked();
// Before the screen may change outside a hand-over: the view keeps its own
// copy of the frame last handed over. The caller holds screenLock().
void keepHandedOverFrameLocked();

// The view of a frame, 0x00RRGGBB words with rows outPitch words apart:
// turned back (view pixel (x, y) is device pixel (479 - y, x)), or as it is
// when portrait (wince_window_turn.cpp).
void turnFrame(const uint16_t* frame, bool portrait, uint32_t* out, ptrdiff_t outPitch);

bool ddrawAvailable();
// Changes whenever the device loses its surfaces (turned, powered on after a suspend).
uint32_t surfaceEpoch();

}  // namespace wince_window_detail
