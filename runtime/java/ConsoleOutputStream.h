// java_io_ConsoleOutputStream: the stream under System.out and System.err,
// which accepts every write and discards it. It has no state, so any
// thread may use it.
#pragma once

#include <cstdint>

#include "runtime/java/OutputStream.h"

class java_io_ConsoleOutputStream : public java_io_OutputStream {
public:
    static constexpr uint16_t kClassId = ClassId::java_io_ConsoleOutputStream;

    java_io_ConsoleOutputStream() : java_io_OutputStream(kClassId) {}

    void close() override {}
    void flush() override {}
    void write(int32_t) override {}
    void write(ByteArray*, int32_t, int32_t) override {}
    void write(ByteArray*) override {}

    TV_NO_REFERENCE_FIELDS(java_io_ConsoleOutputStream)
};
