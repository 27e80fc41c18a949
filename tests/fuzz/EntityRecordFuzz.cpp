// libFuzzer target: the entity-record reader on any bytes never reads past
// the entry, moves only by whole records and stops at the first bad one.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "game/journey/EntityRecord.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // A copy of exactly the entry's size, so that the sanitizer sees any read past it.
    std::vector<uint8_t> entry(data, data + size);
    size_t pos = 0;
    while (pos < entry.size()) {
        entityrecord::Record r;
        const size_t before = pos;
        const entityrecord::Read result = entityrecord::readRecord(entry.data(), entry.size(), pos, r);
        if (result != entityrecord::Read::OK) {
            if (pos != before) std::abort();
            break;
        }
        if (pos != before + entityrecord::recordLength(r.kind) || pos > entry.size()) std::abort();
        if (r.kind < 0 || r.kind >= entityrecord::kKindCount) std::abort();
    }
    return 0;
}
