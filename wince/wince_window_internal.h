// Shared between the window layer's files: the device screen and device state.
#pragma once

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

bool ddrawAvailable();
// Changes whenever the device loses its surfaces (turned, powered on after a suspend).
uint32_t surfaceEpoch();

}  // namespace wince_window_detail
