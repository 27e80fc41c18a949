// A runtime over a fresh device root in a temporary folder, with helpers for
// files, fixtures, Strings and pending exceptions.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "runtime/Exceptions.h"
#include "runtime/String.h"
#include "tests/platform/StoragePool.h"
#include "tests/runtime/RuntimeFixture.h"
#include "wince/wince.h"

// Gives a storage test its own folder on the host and a runtime started over it, then takes both
// down again. SetUp sets the device root before it starts the runtime; TearDown clears a leftover
// exception and stops the runtime before it deletes the files. The helpers reach the same files
// from the host side, turn runtime strings and arrays into C++ values a test can compare, and read
// or take the pending exception.
class StorageFixture : public RuntimeFixture {
protected:
    void SetUp() override {
        char tmpl[] = "/tmp/tv-storage-XXXXXX";
        // mkdtemp writes the folder's final name over the X's, so tmpl must be a writable array
        // and is read only afterwards.
        ASSERT_NE(::mkdtemp(tmpl), nullptr);
        base = tmpl;
        root = base / "device";
        ASSERT_TRUE(WinceSetDeviceRoot(root.c_str()));
        startRuntime(1 << 20, 4 << 20, storage_test::storagePool());
    }
    void TearDown() override {
        clearPendingException();
        stopRuntime();
        std::filesystem::remove_all(base);
    }

    std::filesystem::path appFolder() const { return root / "program files" / "tarnvale" / "quillmoor"; }

    static std::filesystem::path fixture(const std::string& name) {
        return std::filesystem::path(__FILE__).parent_path().parent_path() / "fixtures" / name;
    }
    void installArchive(const std::filesystem::path& source) {
        // copy_file makes no folders, so the program folder must exist by now; an archive already
        // there is replaced.
        std::filesystem::copy_file(source, appFolder() / "data.bar",
                                   std::filesystem::copy_options::overwrite_existing);
    }

    static std::string readHost(const std::filesystem::path& path) {
        // A file that cannot be opened gives an empty string, just as an empty file does.
        std::ifstream in(path, std::ios::binary);
        return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    }
    static void writeHost(const std::filesystem::path& path, const std::string& bytes) {
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }

    static String* str(const char* text) { return newStringFromCString(text); }
    static String* wide(const char16_t* text) { return newStringFromWide(text); }
    static std::u16string units(String* s) {
        // The length comes from the String, so zero units inside the text are kept.
        return s == nullptr ? std::u16string(u"(null)") : std::u16string(s->m_chars, size_t(s->length()));
    }
    static std::string bytes(ByteArray* a) {
        if (a == nullptr) return "(null)";
        return std::string(reinterpret_cast<const char*>(a->data()), size_t(a->m_length));
    }
    static ByteArray* byteArray(const std::string& text) {
        ByteArray* a = newByteArray(int32_t(text.size()));
        for (size_t i = 0; i < text.size(); ++i) a->data()[i] = int8_t(text[i]);
        return a;
    }

    // The class id of the pending exception (0 when none), which is cleared.
    static int takePending() {
        java_lang_Throwable* e = getPendingException();
        if (e == nullptr) return 0;
        clearPendingException();
        return e->m_classId;
    }
    static std::string pendingMessage() {
        // The exception stays pending, so ask for the message before takePending clears it. No
        // exception and an exception without a message both give an empty string.
        java_lang_Throwable* e = getPendingException();
        return e != nullptr && e->message != nullptr ? String::toCString(e->message) : std::string();
    }

    // Runs fn with standard output captured; answers the log.
    template <class Fn>
    static std::string logOf(Fn fn) {
        // Only one capture of standard output can be open at a time, so fn must not start its own.
        testing::internal::CaptureStdout();
        fn();
        return testing::internal::GetCapturedStdout();
    }

    std::filesystem::path base;
    std::filesystem::path root;
};
