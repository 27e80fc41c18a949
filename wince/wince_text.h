// Text conversions the layer needs at its host boundaries.
#pragma once

#include <cstddef>
#include <string>

// UTF-16 to UTF-8; a lone surrogate becomes U+FFFD.
std::string WinceUtf8(const char16_t* text, size_t length);
