/*
 * Turns values into bytes for the wrapped stream. Text goes from print through the base's
 * write(byte[]) to the ranged write here and then to out, while single characters go through
 * write(int). After a call into out, stopped() clears an IOException, so callers find nothing
 * pending and carry on.
 */
#include "runtime/java/PrintStream.h"

#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

namespace {

// After a call into the wrapped stream: a pending IOException is dropped.
// Answers whether the operation must stop (any exception was pending).
bool stopped() {
    java_lang_Throwable* pending = getPendingException();
    if (pending == nullptr) return false;
    if (instanceOf(pending, ClassId::java_io_IOException)) clearPendingException();
    return true;
}

}  // namespace

void java_io_PrintStream::close() {
    if (!nullCheck(out)) return;
    out->close();
    stopped();
}

void java_io_PrintStream::flush() {
    if (!nullCheck(out)) return;
    out->flush();
    stopped();
}

void java_io_PrintStream::write(int32_t b) {
    if (!nullCheck(out)) return;
    out->write(b);
    stopped();
}

void java_io_PrintStream::write(ByteArray* b, int32_t off, int32_t len) {
    if (!nullCheck(out)) return;
    out->write(b, off, len);
    stopped();
}

void java_io_PrintStream::print(String* s) {
    ByteArray* bytes;
    if (s == nullptr) {
        bytes = newByteArray(4);
        if (bytes != nullptr && bytes->data() != nullptr) {
            const char text[] = "null";
            for (int i = 0; i < 4; ++i) bytes->data()[i] = int8_t(text[i]);
        }
    } else {
        bytes = s->getBytes();
    }
    // Without an array the test ends early and a pending exception stays; otherwise stopped() also
    // drops an IOException left by the conversion.
    if (bytes == nullptr || stopped()) return;
    write(bytes);
}

void java_io_PrintStream::print(Object* o) {
    if (o == nullptr) {
        // The cast selects the String form, which spells out "null".
        print(static_cast<String*>(nullptr));
        return;
    }
    if (!nullCheck(o)) return;
    String* text = o->toString();
    if (stopped()) return;
    print(text);
}

// The unit is passed on whole: 0x0141 reaches out as 0x0141, and cutting it to 0x41 is the wrapped
// stream's part of the contract.
void java_io_PrintStream::print(char16_t c) { write(int32_t(c)); }

void java_io_PrintStream::print(CharArray* s) {
    if (!nullCheck(s)) return;
    for (int32_t i = 0; i < s->m_length; ++i) {
        write(int32_t(s->data()[i]));
        // write(int) has already dropped an IOException, so only other exceptions end the loop;
        // after an I/O failure the remaining units are still tried.
        if (getPendingException() != nullptr) return;
    }
}

void java_io_PrintStream::print(bool b) { print(getStringConstant(b ? 327 : 328)); }

void java_io_PrintStream::print(int32_t i) { print(String::valueOf(i)); }

void java_io_PrintStream::print(int64_t l) { print(String::valueOf(l)); }

void java_io_PrintStream::println() { write(int32_t(10)); }

void java_io_PrintStream::println(String* s) {
    print(s);
    println();
}

void java_io_PrintStream::println(Object* o) {
    print(o);
    println();
}

void java_io_PrintStream::println(char16_t c) {
    print(c);
    println();
}

void java_io_PrintStream::println(bool b) {
    print(b);
    println();
}

void java_io_PrintStream::println(int32_t i) {
    print(i);
    println();
}
