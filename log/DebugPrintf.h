// The debug log: every runtime and platform log line goes through DebugPrintf.
#pragma once

// Formats into 1024 bytes (cut at 1023 characters) and writes the text with a
// newline to standard output.
void DebugPrintf(const char* format, ...) __attribute__((format(printf, 1, 2)));
