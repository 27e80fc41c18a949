// javax_microedition_io_File: the one way the system reaches a file (the data
// archive, record-store index and record files), the Program Files and
// application folders, and the two native streams over a stream file.
//
// Paths are device paths ("\Program Files\Tarnvale\Quillmoor\data.bar"). A
// path is handed to the run-time library narrowed to 8-bit text; a path
// holding a unit of 0 or of 0x80 and above names no file (every open fails),
// so no two paths reach the same file through a lossy narrowing.
#pragma once

#include <cstdint>
#include <cstdio>
#include <string>

#include "runtime/Array.h"
#include "runtime/Object.h"
#include "runtime/java/InputStream.h"
#include "runtime/java/OutputStream.h"

class String;
class java_util_Vector;
class javax_microedition_rms_RecordStore;

// A stream file read through java_io_InputStream's operations. At the end of
// the file read(byte[],int,int) answers 0, read() -1. Raises nothing.
class NativeFileInputStream : public java_io_InputStream {
public:
    static constexpr uint16_t kClassId = ClassId::java_io_InputStream;

    // Takes the open stream file and measures its length.
    explicit NativeFileInputStream(FILE* file);
    // Slot 0: closes the file when still open.
    ~NativeFileInputStream() override;

    int32_t read(ByteArray* b, int32_t off, int32_t len) override;
    int32_t read(ByteArray* b) override;
    int32_t read() override;
    // For n above 0 seeks n bytes forward; answers n unchanged in every case.
    int64_t skip(int64_t n) override;
    // m_size minus the current position.
    int32_t available() override;
    void close() override;
    void mark(int32_t readLimit) override;
    void reset() override;
    bool markSupported() override { return true; }

    TV_NO_REFERENCE_FIELDS(NativeFileInputStream)

    FILE* m_file;
    int32_t m_mark = 0;
    int32_t m_size = 0;
};

// A stream file written through java_io_OutputStream's operations. Raises
// nothing; a short fwrite or a failed flush only marks the stream failed,
// which checked writers ask with failed().
class NativeFileOutputStream : public java_io_OutputStream {
public:
    static constexpr uint16_t kClassId = ClassId::java_io_OutputStream;

    explicit NativeFileOutputStream(FILE* file) : java_io_OutputStream(kClassId), m_file(file) {}
    // Slot 0: closes the file when still open.
    ~NativeFileOutputStream() override;

    void close() override;
    // Does nothing: buffered bytes reach the file at fclose.
    void flush() override {}
    void write(int32_t v) override;
    void write(ByteArray* b, int32_t off, int32_t len) override;
    void write(ByteArray* b) override;

    // Native side of checked writers: whether a write failed so far, and
    // fflush, fsync and fclose with every result checked (the stream is
    // closed afterwards either way). True when all the bytes are stored.
    bool failed() const { return m_failed; }
    bool commitAndClose();

    TV_NO_REFERENCE_FIELDS(NativeFileOutputStream)

    FILE* m_file;
    bool m_failed = false;
};

class javax_microedition_io_File : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::javax_microedition_io_File;
    static constexpr int32_t kAvailableSize = 2147483647;

    // path lower-cased (A to Z only); a null path stays null and names no file.
    explicit javax_microedition_io_File(String* path);
    TV_REFERENCE_FIELDS(javax_microedition_io_File, path)

    // ---- folders (each a new String, computed at every call) ----
    static String* getProgramFilesFolder();
    static String* getAppFolder();
    static String* getArchivePath();

    // ---- natives on a File's path ----
    // "rb"; null when the open fails.
    static NativeFileInputStream* openRead(javax_microedition_io_File* file);
    // "wb+" (an existing file is emptied); null when the open fails.
    static NativeFileOutputStream* openWrite(javax_microedition_io_File* file);
    static bool exists(javax_microedition_io_File* file);
    // "w" and fclose: an empty file, created or emptied.
    static bool create(javax_microedition_io_File* file);
    // The length in bytes; 0 for a file that cannot be opened.
    static int32_t size(javax_microedition_io_File* file);
    static int32_t getAvailableSize() { return kAvailableSize; }
    // Always a new, empty Vector: there is no folder listing.
    static java_util_Vector* list(javax_microedition_io_File* file);
    // While available is above 0, read(byte[]) into a 512-byte buffer,
    // collected in a ByteArrayOutputStream; stops at a read of 0 or less.
    // Null for a null stream; the stream stays open.
    static ByteArray* readAll(java_io_InputStream* in);
    static ByteArray* readWholeFile(javax_microedition_io_File* file);

    // ---- static methods taking a path ----
    static NativeFileInputStream* openForRead(String* path);
    static bool fileExists(String* path);
    static bool createFile(String* path);
    // The File of record id of the store (StorageFormat.h names it).
    static javax_microedition_io_File* forRecord(javax_microedition_rms_RecordStore* store, int32_t id);

    // The path as the run-time library receives it: false when the File has
    // no path or the path holds a unit of 0 or of 0x80 and above.
    static bool nativePath(javax_microedition_io_File* file, std::string& out);
    // A new File of the path, null when the object heap has no room.
    static javax_microedition_io_File* make(String* path);

    String* path = nullptr;
};
