// Helpers of the class-library tests (streams, System, start-up, Timer): a
// runtime whose string pool holds the library's texts, pending-exception
// names, and streams that misbehave on purpose.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/java/InputStream.h"
#include "runtime/java/OutputStream.h"
#include "tests/runtime/RuntimeFixture.h"

namespace library_test {

// The default test pool with the entries the library reads.
inline std::vector<std::string> libraryPool() {
    std::vector<std::string> pool(330);
    for (size_t i = 0; i < pool.size(); ++i) pool[i] = "pool" + std::to_string(i);
    pool[14] = "";
    pool[261] = "Negative delay.";
    pool[262] = "Non-positive period.";
    pool[263] = "Illegal execution time.";
    pool[264] = "Timer already cancelled.";
    pool[265] = "Task already scheduled or cancelled";
    pool[319] = "microedition.platform";
    pool[320] = "Tarnvale";
    pool[327] = "true";
    pool[328] = "false";
    return pool;
}

class LibraryFixture : public RuntimeFixture {
protected:
    void SetUp() override { startRuntime(1 << 20, 2 << 20, libraryPool()); }
};

// The simple name of the pending exception ("EOFException"), cleared; ""
// when none is pending.
inline std::string takePending() {
    java_lang_Throwable* pending = getPendingException();
    if (pending == nullptr) return "";
    std::string name = classRegistryName(pending->m_classId);
    clearPendingException();
    size_t cut = name.rfind('_');
    return cut == std::string::npos ? name : name.substr(cut + 1);
}

// Serves bytes one at a time like a file stream: at its end read(b, off,
// len) answers 0, not -1. Counts its calls; after kCallLimit it answers -1
// so a caller that spins on 0 ends and the test sees the count.
class ZeroAtEndStream : public java_io_InputStream {
public:
    static constexpr uint16_t kClassId = ClassId::java_io_InputStream;
    static constexpr int kCallLimit = 1000;
    explicit ZeroAtEndStream(std::vector<uint8_t> data)
        : java_io_InputStream(kClassId), data(std::move(data)) {}
    using java_io_InputStream::read;
    int32_t read(ByteArray* b, int32_t off, int32_t len) override {
        if (++calls > kCallLimit) return -1;
        if (len == 0 || pos >= data.size()) return 0;
        b->data()[off] = int8_t(data[pos++]);
        return 1;
    }
    int32_t read() override {
        if (++calls > kCallLimit) return -1;
        return pos < data.size() ? data[pos++] : -1;
    }
    TV_NO_REFERENCE_FIELDS(ZeroAtEndStream)

    std::vector<uint8_t> data;
    size_t pos = 0;
    int calls = 0;
};

// An input stream with only read(): the base class supplies the rest. The
// byte at failAt raises the exception of class failClass instead.
class FailingInputStream : public java_io_InputStream {
public:
    static constexpr uint16_t kClassId = ClassId::java_io_InputStream;
    FailingInputStream(std::vector<uint8_t> data, size_t failAt, uint16_t failClass)
        : java_io_InputStream(kClassId), data(std::move(data)), failAt(failAt), failClass(failClass) {}
    using java_io_InputStream::read;
    int32_t read() override {
        ++calls;
        if (pos == failAt) {
            throwNew(failClass);
            return -1;
        }
        return pos < data.size() ? data[pos++] : -1;
    }
    TV_NO_REFERENCE_FIELDS(FailingInputStream)

    std::vector<uint8_t> data;
    size_t pos = 0;
    size_t failAt;
    uint16_t failClass;
    int calls = 0;
};

// Counts the calls of each output slot; the write(int) numbered failAt
// (from 1) raises the exception of class failClass instead of keeping it.
class CountingOutputStream : public java_io_OutputStream {
public:
    static constexpr uint16_t kClassId = ClassId::java_io_OutputStream;
    explicit CountingOutputStream(int failAt = 0, uint16_t failClass = ClassId::java_io_IOException)
        : java_io_OutputStream(kClassId), failAt(failAt), failClass(failClass) {}
    void write(int32_t b) override {
        if (++byteCalls == failAt) {
            throwNew(failClass);
            return;
        }
        bytes.push_back(uint8_t(b));
    }
    void write(ByteArray* b, int32_t off, int32_t len) override {
        ++regionCalls;
        for (int32_t i = 0; i < len; ++i) bytes.push_back(uint8_t(b->data()[off + i]));
    }
    void flush() override { ++flushCalls; }
    void close() override { ++closeCalls; }
    TV_NO_REFERENCE_FIELDS(CountingOutputStream)

    std::vector<uint8_t> bytes;
    int byteCalls = 0;
    int regionCalls = 0;
    int flushCalls = 0;
    int closeCalls = 0;
    int failAt;
    uint16_t failClass;
};

}  // namespace library_test
