// The data archive "data.bar" and the resources read from it. The archive's
// format and how names match: StorageFormat.h.
#pragma once

#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Object.h"
#include "runtime/java/InputStream.h"

class String;
class javax_microedition_io_File;

// One index entry as loadArchiveIndex reads it.
struct ArchiveEntry {
    String* name;
    int32_t offset;
    int32_t size;
};

// The stream over one archived resource. At its end read() answers -1 while
// read(byte[],int,int) raises java_io_EOFException, so readFully over a
// resource that ends early ends with that exception.
class javax_microedition_io_ResourceInputStream : public java_io_InputStream {
public:
    static constexpr uint16_t kClassId = ClassId::javax_microedition_io_ResourceInputStream;

    // in: the archive stream, already at the resource's first byte.
    javax_microedition_io_ResourceInputStream(java_io_InputStream* in, int32_t size)
        : java_io_InputStream(kClassId), in(in), size(size) {}

    // Nothing left: java_io_EOFException, 0. Otherwise at most len bytes,
    // never past the resource's end; an archive that ends before the
    // resource does (the file stream answers 0) raises java_io_EOFException.
    int32_t read(ByteArray* b, int32_t off, int32_t len) override;
    int32_t read(ByteArray* b) override;
    // -1 when nothing is left.
    int32_t read() override;
    // Cut to what is left; a count of 0 or less moves nothing and answers 0.
    int64_t skip(int64_t n) override;
    int32_t available() override { return size - pos; }
    void close() override;
    // Passed to the file stream; reset also brings pos back to the mark.
    void mark(int32_t readLimit) override;
    void reset() override;
    bool markSupported() override;

    // The stream of the named resource, or null (no such entry, or the
    // archive cannot be opened).
    static javax_microedition_io_ResourceInputStream* open(String* name);
    // Fills the index statics once per runtime; a missing or unreadable
    // archive leaves an empty index and a log line naming the file.
    static void loadArchiveIndex();
    // The first entry that the name (without a leading "/") matches; false
    // when none does.
    static bool findEntry(String* name, ArchiveEntry& entry);

    TV_REFERENCE_FIELDS(javax_microedition_io_ResourceInputStream, in)

    java_io_InputStream* in = nullptr;
    int32_t size = 0;
    int32_t pos = 0;
    int32_t markPos = 0;
};

struct javax_microedition_io_ResourceInputStreamStatics {
    javax_microedition_io_File* s_archivePath;
    ObjectArray* s_entryNames;  // Strings, index order
    IntArray* s_entryOffsets;
    IntArray* s_entrySizes;
};
extern javax_microedition_io_ResourceInputStreamStatics javax_microedition_io_ResourceInputStream_statics;

// Resources do not belong to a class: only the name is taken.
struct java_lang_Class {
    // A name ending in ".bar" that names an existing file is read from that
    // file; anything else is looked up in the archive. Null when not found.
    static java_io_InputStream* getResourceAsStream(String* name);
};

// Makes start-up's string-pool load read through getResourceAsStream.
// Done when this file is linked in; the start-up code may call it again.
void installResourceOpener();
