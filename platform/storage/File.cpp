/*
 * Gives the Java-style program its files on top of C streams. A File object holds just a
 * lower-cased path; each operation turns it into a plain ASCII string, opens the file and either
 * finishes at once or hands the FILE to a stream object, which then owns it. Failures here show as
 * null, false, 0 or a remembered flag, so callers must test results. Output is known to be
 * complete only after commitAndClose returns true. Record files of a store take their names from
 * the same path type.
 */
#include "platform/storage/File.h"

#include <cerrno>
#include <climits>
#include <initializer_list>

#include "platform/storage/RecordStore.h"
#include "platform/storage/StorageFormat.h"

#include "runtime/Exceptions.h"
#include "runtime/String.h"
#include "runtime/StaticClass.h"
#include "runtime/java/ByteArrayOutputStream.h"
#include "runtime/java/Vector.h"
#include "wince/wince.h"

namespace {

constexpr int32_t kReadAllBuffer = 512;

// The Program Files folder followed by the given (ASCII) tails, as a new String.
String* folderString(std::initializer_list<const char*> tails) {
    WCHAR buffer[MAX_PATH + 64] = {};
    if (!SHGetSpecialFolderPath(nullptr, buffer, CSIDL_PROGRAM_FILES, FALSE)) buffer[0] = 0;
    std::u16string text(buffer);
    for (const char* tail : tails)
        for (const char* c = tail; *c != 0; ++c) text.push_back(char16_t(uint8_t(*c)));
    return newStringFromWide(text.c_str());
}

// Null means either an unusable path or a failed open; the caller closes the result or passes it
// on.
FILE* openFile(javax_microedition_io_File* file, const char* mode) {
    std::string path;
    if (!javax_microedition_io_File::nativePath(file, path)) return nullptr;
    return ce::fopen(path.c_str(), mode);
}

}  // namespace

// ---- NativeFileInputStream -------------------------------------------------------------

NativeFileInputStream::NativeFileInputStream(FILE* file) : java_io_InputStream(kClassId), m_file(file) {
    // Measures the file once by seeking to its end, then rewinds for the first read. available
    // relies on this size, so growth after opening is not seen there.
    if (m_file != nullptr && std::fseek(m_file, 0, SEEK_END) == 0) {
        const long end = std::ftell(m_file);
        m_size = end < 0 ? 0 : end > INT_MAX ? INT_MAX : int32_t(end);
        std::fseek(m_file, 0, SEEK_SET);
    }
}

// A stream destroyed while still open releases its FILE here. close clears m_file, so an earlier
// explicit close does no harm.
NativeFileInputStream::~NativeFileInputStream() { close(); }

// Returns the number of bytes read, and 0 rather than -1 at the end of the file; readAll stops on
// that 0.
int32_t NativeFileInputStream::read(ByteArray* b, int32_t off, int32_t len) {
    if (len < 1) return 0;
    if (!checkByteRegion("NativeFileInputStream::read", b, off, len) || len < 1) return 0;
    if (m_file == nullptr) return 0;
    return int32_t(std::fread(b->data() + off, 1, size_t(len), m_file));
}

int32_t NativeFileInputStream::read(ByteArray* b) {
    if (!nullCheck(b)) return 0;
    return read(b, 0, b->m_length);
}

// fgetc yields 0 to 255 for a byte, so the byte 0xFF arrives as 255 and stays distinct from the -1
// for the end.
int32_t NativeFileInputStream::read() {
    if (m_file == nullptr) return -1;
    const int c = std::fgetc(m_file);
    return c == EOF ? -1 : c;
}

// Returns n as given, not the distance moved, and the position may pass the end of the file.
int64_t NativeFileInputStream::skip(int64_t n) {
    if (n > 0 && m_file != nullptr) std::fseek(m_file, long(n), SEEK_CUR);
    return n;
}

int32_t NativeFileInputStream::available() {
    if (m_file == nullptr) return 0;
    const long pos = std::ftell(m_file);
    // Can be negative after a skip past the end: size 100 and position 120 give -20. Callers
    // should therefore test for more than 0, as readAll does.
    return pos < 0 ? 0 : int32_t(int64_t(m_size) - pos);
}

void NativeFileInputStream::close() {
    if (m_file == nullptr) return;
    std::fclose(m_file);
    m_file = nullptr;
}

// The argument is ignored, so a mark never expires; reset seeks back to the position kept here.
void NativeFileInputStream::mark(int32_t) {
    if (m_file == nullptr) return;
    const long pos = std::ftell(m_file);
    m_mark = pos < 0 ? 0 : pos > INT_MAX ? INT_MAX : int32_t(pos);
}

void NativeFileInputStream::reset() {
    if (m_file != nullptr) std::fseek(m_file, m_mark, SEEK_SET);
}

// ---- NativeFileOutputStream ------------------------------------------------------------

NativeFileOutputStream::~NativeFileOutputStream() { close(); }

void NativeFileOutputStream::close() {
    if (m_file == nullptr) return;
    // Buffered bytes may reach the disk only now, so a failing close means lost data and counts as
    // a failed write.
    if (std::fclose(m_file) != 0) m_failed = true;
    m_file = nullptr;
}

void NativeFileOutputStream::write(int32_t v) {
    if (m_file == nullptr) {
        m_failed = true;
        return;
    }
    // Only the low eight bits are written: 0x141 stores 0x41.
    const unsigned char byte = static_cast<unsigned char>(v);
    if (std::fwrite(&byte, 1, 1, m_file) != 1) m_failed = true;
}

void NativeFileOutputStream::write(ByteArray* b, int32_t off, int32_t len) {
    if (len < 1) return;
    if (!checkByteRegion("NativeFileOutputStream::write", b, off, len)) {
        m_failed = true;
        return;
    }
    if (len < 1) return;
    // A short write counts as failed. m_failed is never cleared here, so one bad write makes the
    // later commit fail, even if the writes after it succeed.
    if (m_file == nullptr || std::fwrite(b->data() + off, 1, size_t(len), m_file) != size_t(len)) m_failed = true;
}

void NativeFileOutputStream::write(ByteArray* b) {
    if (!nullCheck(b)) {
        m_failed = true;
        return;
    }
    write(b, 0, b->m_length);
}

// Returns true only if each write, the flush, the commit and the close succeeded. A stream that is
// already closed gives false, so call this instead of close when the result matters.
bool NativeFileOutputStream::commitAndClose() {
    if (m_file == nullptr) return false;
    bool ok = !m_failed;
    // The flush must come before _commit: it moves the C buffer to the system, and _commit then
    // forces the system's copy to disk.
    if (std::fflush(m_file) != 0) ok = false;
    if (ok && _commit(_fileno(m_file)) != 0) ok = false;
    // Closes even after a failure, so the handle is never left open.
    if (std::fclose(m_file) != 0) ok = false;
    m_file = nullptr;
    if (!ok) m_failed = true;
    return ok;
}

// ---- javax_microedition_io_File -----------------------------------------------------------

javax_microedition_io_File::javax_microedition_io_File(String* path) : Object(kClassId) {
    // Paths that differ only in case become equal. A dead or null argument leaves the path null,
    // which nativePath later refuses.
    this->path = isLive(path) ? path->toLowerCase() : nullptr;
}

javax_microedition_io_File* javax_microedition_io_File::make(String* path) {
    return newObject<javax_microedition_io_File>(path);
}

// Accepts only the units 1 to 0x7F. A zero would cut the C string short, and anything higher has
// no single-byte form here. After false, out may hold the part already converted and must not be
// used.
bool javax_microedition_io_File::nativePath(javax_microedition_io_File* file, std::string& out) {
    out.clear();
    if (!isLive(file) || !isLive(file->path)) return false;
    String* p = file->path;
    const int32_t n = p->length();
    out.reserve(size_t(n));
    for (int32_t i = 0; i < n; ++i) {
        const char16_t unit = p->m_chars[i];
        if (unit == 0 || unit >= 0x80) return false;
        out.push_back(char(unit));
    }
    return true;
}

String* javax_microedition_io_File::getProgramFilesFolder() { return folderString({}); }
String* javax_microedition_io_File::getAppFolder() { return folderString({storageformat::kAppFolderTail}); }
String* javax_microedition_io_File::getArchivePath() {
    return folderString({storageformat::kAppFolderTail, "\\", storageformat::kArchiveName});
}

NativeFileInputStream* javax_microedition_io_File::openRead(javax_microedition_io_File* file) {
    FILE* f = openFile(file, "rb");
    if (f == nullptr) return nullptr;
    NativeFileInputStream* s = newObject<NativeFileInputStream>(f);
    // The stream takes ownership only if it was created; otherwise the FILE would have no owner
    // and is closed here.
    if (s == nullptr) std::fclose(f);
    return s;
}

NativeFileOutputStream* javax_microedition_io_File::openWrite(javax_microedition_io_File* file) {
    // This mode empties an existing file at once, so the old content is gone before the first
    // write.
    FILE* f = openFile(file, "wb+");
    if (f == nullptr) return nullptr;
    NativeFileOutputStream* s = newObject<NativeFileOutputStream>(f);
    if (s == nullptr) std::fclose(f);
    return s;
}

// Tests by opening for reading, so a file that cannot be opened counts as absent.
bool javax_microedition_io_File::exists(javax_microedition_io_File* file) {
    FILE* f = openFile(file, "rb");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

bool javax_microedition_io_File::create(javax_microedition_io_File* file) {
    // An existing file is emptied, so check with exists first if its content matters.
    FILE* f = openFile(file, "w");
    if (f == nullptr) return false;
    std::fclose(f);
    return true;
}

// Gives 0 for an empty file and also for one that cannot be opened.
int32_t javax_microedition_io_File::size(javax_microedition_io_File* file) {
    FILE* f = openFile(file, "rb");
    if (f == nullptr) return 0;
    long end = -1;
    if (std::fseek(f, 0, SEEK_END) == 0) end = std::ftell(f);
    std::fclose(f);
    return end < 0 ? 0 : end > INT_MAX ? INT_MAX : int32_t(end);
}

java_util_Vector* javax_microedition_io_File::list(javax_microedition_io_File*) {
    return newObject<java_util_Vector>();
}

// Copies the stream in blocks: 1200 bytes arrive as 512, 512 and 176. A null result means a dead
// stream, no memory or a pending exception, while an empty stream does not count as a failure. The
// stream is left open.
ByteArray* javax_microedition_io_File::readAll(java_io_InputStream* in) {
    if (!isLive(in)) return nullptr;
    java_io_ByteArrayOutputStream* out = newObject<java_io_ByteArrayOutputStream>();
    ByteArray* buffer = newByteArray(kReadAllBuffer);
    if (out == nullptr || buffer == nullptr) return nullptr;
    while (in->available() > 0) {
        const int32_t n = in->read(buffer);
        if (getPendingException() != nullptr) return nullptr;
        // Ends the loop if the stream reports bytes but delivers none; otherwise it would spin
        // forever.
        if (n <= 0) break;
        out->write(buffer, 0, n);
        if (getPendingException() != nullptr) return nullptr;
    }
    return out->toByteArray();
}

ByteArray* javax_microedition_io_File::readWholeFile(javax_microedition_io_File* file) {
    NativeFileInputStream* in = openRead(file);
    if (in == nullptr) return nullptr;
    return readAll(in);
}

NativeFileInputStream* javax_microedition_io_File::openForRead(String* path) {
    javax_microedition_io_File* file = make(path);
    return file != nullptr ? openRead(file) : nullptr;
}

bool javax_microedition_io_File::fileExists(String* path) {
    javax_microedition_io_File* file = make(path);
    return file != nullptr && exists(file);
}

bool javax_microedition_io_File::createFile(String* path) {
    javax_microedition_io_File* file = make(path);
    return file != nullptr && create(file);
}

// Joins the store's path, the separator, the decimal id and the extension, and make lower-cases
// the result. Each concat runs only if the one before gave a string, so a failed allocation ends
// in null and not in a shortened name.
javax_microedition_io_File* javax_microedition_io_File::forRecord(javax_microedition_rms_RecordStore* store,
                                                                  int32_t id) {
    if (!isLive(store) || !isLive(store->path)) return nullptr;
    String* separator = getStringConstant(storageformat::kPoolRecordSeparator);
    String* number = String::valueOf(id);
    String* extension = getStringConstant(storageformat::kPoolStoreExtension);
    if (!isLive(separator) || !isLive(number) || !isLive(extension)) return nullptr;
    String* name = store->path->concat(separator);
    if (name != nullptr) name = name->concat(number);
    if (name != nullptr) name = name->concat(extension);
    return name != nullptr ? make(name) : nullptr;
}
