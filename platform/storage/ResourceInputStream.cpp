/*
 * Serves named resources out of one data archive, each as a bounded window over a file stream of
 * its own. A request enters through getResourceAsStream, passes to open and then findEntry, which
 * loads the index on first use. The index lives in shared statics as three parallel arrays, where
 * one position gives an entry's name, offset and size. The offset places a freshly opened archive
 * stream, and the size then limits every read through pos, which has to stay in step with that
 * stream.
 */
#include "platform/storage/ResourceInputStream.h"

#include <string>

#include "platform/storage/File.h"
#include "log/DebugPrintf.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/DataInputStream.h"

javax_microedition_io_ResourceInputStreamStatics javax_microedition_io_ResourceInputStream_statics;
TV_STATIC_RUN(ClassId::javax_microedition_io_ResourceInputStream,
              javax_microedition_io_ResourceInputStream_statics,
              &javax_microedition_io_ResourceInputStreamStatics::s_archivePath,
              &javax_microedition_io_ResourceInputStreamStatics::s_entryNames,
              &javax_microedition_io_ResourceInputStreamStatics::s_entryOffsets,
              &javax_microedition_io_ResourceInputStreamStatics::s_entrySizes);

namespace {

auto& S = javax_microedition_io_ResourceInputStream_statics;

// Clears a pending java_lang_Exception (the loaders drop those); true when
// one was dropped. Errors stay pending.
bool dropPendingException() {
    java_lang_Throwable* e = getPendingException();
    // False also covers a pending throwable that is no java_lang_Exception, so it does not mean
    // that nothing is pending.
    if (e == nullptr || !instanceOf(e, ClassId::java_lang_Exception)) return false;
    clearPendingException();
    return true;
}

// Only A to Z are folded: 'Q' becomes 'q', while an accented capital stays as it is and has to
// match exactly.
char16_t foldAscii(char16_t c) { return (c >= u'A' && c <= u'Z') ? char16_t(c - u'A' + u'a') : c; }

std::string describe(javax_microedition_io_File* file) {
    return isLive(file) && isLive(file->path) ? String::toCString(file->path) : std::string("(no path)");
}

// An empty index: every lookup answers null.
void setEmptyIndex() {
    S.s_entryNames = newObjectArray(0);
    S.s_entryOffsets = newIntArray(0);
    S.s_entrySizes = newIntArray(0);
}

java_io_InputStream* openResourceByName(const char* name) {
    // A string that could not be made ends here as null, before getResourceAsStream puts it
    // through nullCheck.
    String* s = newStringFromCString(name);
    return s != nullptr ? java_lang_Class::getResourceAsStream(s) : nullptr;
}

struct OpenerRegistrar {
    OpenerRegistrar() { installResourceOpener(); }
} g_openerRegistrar;

}  // namespace

void installResourceOpener() { setResourceOpener(&openResourceByName); }

// ---- the index ------------------------------------------------------------------------

void javax_microedition_io_ResourceInputStream::loadArchiveIndex() {
    javax_microedition_io_File* archive = javax_microedition_io_File::make(javax_microedition_io_File::getArchivePath());
    S.s_archivePath = archive;  // before anything is read: a failed load is not tried again
    // Set before the archive is opened, so each early return below leaves an index in which
    // findEntry finds nothing.
    setEmptyIndex();
    if (archive == nullptr) return;

    NativeFileInputStream* file = javax_microedition_io_File::openRead(archive);
    if (file == nullptr) {
        DebugPrintf("javax_microedition_io_ResourceInputStream::loadArchiveIndex: cannot open %s",
                    describe(archive).c_str());
        return;
    }
    java_io_DataInputStream* in = newObject<java_io_DataInputStream>(file);
    // Without the wrapper there is no in to close, so the file stream is closed directly; the
    // later exits close in.
    if (in == nullptr) {
        file->close();
        return;
    }
    // The count is signed: the bytes FF FF read as -1 and are refused below, before any array is
    // sized from it.
    const int16_t count = in->readShort();
    if (dropPendingException() || count < 0) {
        DebugPrintf("javax_microedition_io_ResourceInputStream::loadArchiveIndex: %s has no valid entry count",
                    describe(archive).c_str());
        in->close();
        return;
    }
    ObjectArray* names = newObjectArray(count);
    IntArray* offsets = newIntArray(count);
    IntArray* sizes = newIntArray(count);
    if (names == nullptr || offsets == nullptr || sizes == nullptr) {
        in->close();
        return;
    }
    // Published only when all three arrays exist, so a position valid in one is valid in the
    // others. Slots not yet filled hold a null name.
    S.s_entryNames = names;
    S.s_entryOffsets = offsets;
    S.s_entrySizes = sizes;
    for (int32_t i = 0; i < count; ++i) {
        // An entry is kept only when it was read whole.
        String* name = in->readUTF();
        // Once a read has failed nothing more is read for this entry; the 0 is a filler that is
        // dropped with it.
        const int32_t offset = getPendingException() == nullptr ? in->readInt() : 0;
        const int32_t size = getPendingException() == nullptr ? in->readInt() : 0;
        if (dropPendingException() || name == nullptr) {
            DebugPrintf("javax_microedition_io_ResourceInputStream::loadArchiveIndex: index of %s ends after %d of %d entries",
                        describe(archive).c_str(), i, int(count));
            // Entries read so far stay usable. If entry 5 of 8 fails, positions 0 to 4 can be
            // found and 5 to 7 keep null names.
            break;
        }
        names->data()[i] = name;
        offsets->data()[i] = offset;
        sizes->data()[i] = size;
    }
    in->close();
    // The index is already filled, so an exception from closing must not reach the code that asked
    // for a resource.
    dropPendingException();
}

bool javax_microedition_io_ResourceInputStream::findEntry(String* name, ArchiveEntry& entry) {
    if (!isLive(name)) return false;
    // A null archive path is the mark that the index has not been loaded.
    if (S.s_archivePath == nullptr) loadArchiveIndex();
    ObjectArray* names = S.s_entryNames;
    if (names == nullptr || S.s_entryOffsets == nullptr || S.s_entrySizes == nullptr) return false;
    if (names->m_length == 0) return false;
    // For "/Logo.png" skip is 1 and length 8, so the stored "logo.png" is compared from its first
    // character with the name's second. Only one slash is dropped.
    const int32_t skip = (name->length() > 0 && name->m_chars[0] == u'/') ? 1 : 0;
    const int32_t length = name->length() - skip;
    for (int32_t i = 0; i < names->m_length; ++i) {
        String* candidate = static_cast<String*>(names->data()[i]);
        // A null name is a slot the loader never filled. Comparing lengths first keeps the
        // character loop inside both strings.
        if (candidate == nullptr || candidate->length() != length) continue;
        bool same = true;
        for (int32_t k = 0; k < length && same; ++k)
            same = foldAscii(candidate->m_chars[k]) == foldAscii(name->m_chars[k + skip]);
        if (!same) continue;
        // The archive's own spelling is handed back, not the caller's.
        entry.name = candidate;
        entry.offset = S.s_entryOffsets->data()[i];
        entry.size = S.s_entrySizes->data()[i];
        return true;
    }
    return false;
}

javax_microedition_io_ResourceInputStream* javax_microedition_io_ResourceInputStream::open(String* name) {
    ArchiveEntry entry{};
    if (!findEntry(name, entry)) return nullptr;
    if (entry.offset < 0 || entry.size < 0) {
        DebugPrintf("javax_microedition_io_ResourceInputStream::open: damaged entry %s",
                    String::toCString(entry.name).c_str());
        return nullptr;
    }
    // Every resource gets its own stream and position.
    NativeFileInputStream* file = javax_microedition_io_File::openRead(S.s_archivePath);
    if (file == nullptr) {
        DebugPrintf("javax_microedition_io_ResourceInputStream::open: cannot open %s",
                    describe(S.s_archivePath).c_str());
        return nullptr;
    }
    // The new stream stands at the archive's start, so skipping the absolute offset brings it to
    // the resource's first byte.
    file->skip(entry.offset);
    if (getPendingException() != nullptr) return nullptr;
    javax_microedition_io_ResourceInputStream* s =
        newObject<javax_microedition_io_ResourceInputStream>(file, entry.size);
    // No resource stream exists to close the file later, so it is closed here.
    if (s == nullptr) file->close();
    return s;
}

// ---- the stream -----------------------------------------------------------------------

int32_t javax_microedition_io_ResourceInputStream::read(ByteArray* b, int32_t off, int32_t len) {
    // With size 10, pos 9 still passes and pos 10 raises; an empty resource raises on the first
    // call.
    if (pos + 1 > size) {
        throwNew(ClassId::java_io_EOFException);
        return 0;
    }
    // With size 10 and pos 7, a request for 8 bytes is cut to 3, which keeps the next resource's
    // bytes out of the buffer.
    if (len > size - pos) len = size - pos;
    if (len < 1 || !isLive(in)) return 0;
    const int32_t n = in->read(b, off, len);
    if (getPendingException() != nullptr) return 0;
    if (n <= 0) {
        // The archive ends inside the resource.
        throwNew(ClassId::java_io_EOFException);
        return 0;
    }
    // Advanced by what was delivered, not by len, so after a short read the next call goes on at
    // the right byte.
    pos += n;
    return n;
}

int32_t javax_microedition_io_ResourceInputStream::read(ByteArray* b) {
    if (!nullCheck(b)) return 0;
    return read(b, 0, b->m_length);
}

int32_t javax_microedition_io_ResourceInputStream::read() {
    // A stream whose in is not live also answers -1, just like the end.
    if (pos + 1 > size || !isLive(in)) return -1;
    pos += 1;
    return in->read();
}

int64_t javax_microedition_io_ResourceInputStream::skip(int64_t n) {
    if (n <= 0 || !isLive(in)) return 0;
    // With size 100 and pos 90, a skip of 50 becomes 10.
    if (int64_t(pos) + n > size) n = size - pos;
    const int64_t done = in->skip(n);
    // pos follows what the file stream really moved. The cast fits because n was cut to size -
    // pos, an int32_t.
    if (done > 0) pos += int32_t(done);
    return done;
}

void javax_microedition_io_ResourceInputStream::close() {
    if (isLive(in)) in->close();
}

void javax_microedition_io_ResourceInputStream::mark(int32_t readLimit) {
    if (!isLive(in)) return;
    in->mark(readLimit);
    // pos counts from the resource's start and in from the archive's, so both keep a mark. At
    // offset 1200 and pos 30 the file stream stands at 1230.
    markPos = pos;
}

void javax_microedition_io_ResourceInputStream::reset() {
    if (!isLive(in)) return;
    in->reset();
    // Without this the size limit would still count from the position before the reset.
    pos = markPos;
}

bool javax_microedition_io_ResourceInputStream::markSupported() { return isLive(in) && in->markSupported(); }

// ---- java_lang_Class ------------------------------------------------------------------

java_io_InputStream* java_lang_Class::getResourceAsStream(String* name) {
    if (!nullCheck(name)) return nullptr;
    static const char16_t kBar[] = u".bar";
    const int32_t n = name->length();
    // Keeps n - 4 + i from going negative for short names. The comparison is exact, so "X.BAR"
    // goes to the archive lookup.
    bool isBar = n >= 4;
    for (int32_t i = 0; isBar && i < 4; ++i) isBar = name->m_chars[n - 4 + i] == kBar[i];
    if (isBar) {
        javax_microedition_io_File* file = javax_microedition_io_File::make(name);
        // Once the file exists, the result of openRead is final, even null; a missing file falls
        // through to the archive.
        if (file != nullptr && javax_microedition_io_File::exists(file))
            return javax_microedition_io_File::openRead(file);
    }
    return javax_microedition_io_ResourceInputStream::open(name);
}
