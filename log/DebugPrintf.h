// The debug log, a leaf every layer may use: every log line goes through
// DebugPrintf.
#pragma once

// Formats into 1024 bytes (cut at 1023 characters) and writes the text with a
// newline to standard output.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
