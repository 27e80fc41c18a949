// An Ogg file in memory, read through the decoders' stream callbacks.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstring>

struct OggMemory {
    const uint8_t* data;
    size_t size;
    // Stays between 0 and size: read takes whole items from what is left, and seek refuses a
    // target outside that range. The unsigned subtraction in read relies on it.
    size_t at;

    static size_t read(void* out, size_t size, size_t count, void* s) {
        auto* m = static_cast<OggMemory*>(s);
        // Only whole items are handed out: with 10 bytes left, items of 4 and a count of 5, this
        // gives 2 and moves 8 bytes. An item size of zero would divide by zero, so it yields 0.
        const size_t items = size == 0 ? 0 : std::min(count, (m->size - m->at) / size);
        std::memcpy(out, m->data + m->at, items * size);
        m->at += items * size;
        return items;
    }

    // Offset is the decoder's own 64-bit type.
    template <class Offset>
    static int seek(void* s, Offset offset, int whence) {
        auto* m = static_cast<OggMemory*>(s);
        const int64_t base = whence == SEEK_SET ? 0 : whence == SEEK_CUR ? int64_t(m->at) : int64_t(m->size);
        // The end itself is a valid position; a refused seek leaves the position as it was.
        if (base + int64_t(offset) < 0 || base + int64_t(offset) > int64_t(m->size)) return -1;
        m->at = size_t(base + int64_t(offset));
        return 0;
    }

    static long tell(void* s) { return long(static_cast<OggMemory*>(s)->at); }
};
