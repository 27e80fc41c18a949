// A runtime over a fresh device root (as the storage tests make it) whose
// string pool holds what the pack and text readers read: the text encoding
// (entry 18) and the part suffix (entry 243). Archives are written with the
// data builder's writers.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "engine/GameEngine.h"
#include "engine/PackFormat.h"
#include "runtime/java/ByteArrayInputStream.h"
#include "tests/platform/StorageFixture.h"
#include "tools/databuild/ArchiveWriter.h"
#include "tools/databuild/PackWriter.h"

class EngineFixture : public StorageFixture {
protected:
    using Resources = std::vector<std::pair<std::string, std::vector<uint8_t>>>;

    void SetUp() override {
        StorageFixture::SetUp();
        setPoolEntry(packformat::kPoolTextEncoding, "UTF-8");
        setPoolEntry(packformat::kPoolPartSuffix, "_");
    }

    void setPoolEntry(int32_t index, const char* text) {
        String* s = str(text);
        s->m_collectable = 0;
        app->m_staticClass->m_stringPool->data()[index] = s;
    }

    // The pack's part files as resources: name, then name_1, name_2, ...
    static void addPack(Resources& resources, const std::string& name, std::vector<std::vector<uint8_t>> files) {
        for (size_t k = 0; k < files.size(); ++k) {
            resources.emplace_back(k == 0 ? name : name + "_" + std::to_string(k), std::move(files[k]));
        }
    }

    // Writes data.bar with the resources, in order.
    void installResources(const Resources& resources) {
        databuild::ArchiveWriter archive;
        for (const auto& [name, bytes] : resources) archive.add(name, bytes);
        const std::vector<uint8_t> file = archive.build();
        writeHost(appFolder() / "data.bar", std::string(file.begin(), file.end()));
    }

    static std::vector<uint8_t> bytesOf(ByteArray* a) {
        if (a == nullptr) return {};
        const uint8_t* p = reinterpret_cast<const uint8_t*>(a->data());
        return std::vector<uint8_t>(p, p + a->m_length);
    }
    // A typed array as text: its kind and values, lists in brackets, "null"
    // for a missing array ("[int[1,2],null]").
    static std::string describe(Array* a) {
        if (a == nullptr) return "null";
        std::string out;
        const int32_t n = a->m_length;
        if (a->m_classId == ClassId::ObjectArray) {
            out = "[";
            for (int32_t i = 0; i < n; ++i) {
                out += (i ? "," : "") + describe(static_cast<Array*>(static_cast<ObjectArray*>(a)->data()[i]));
            }
            return out + "]";
        }
        out = a->m_classId == ClassId::ByteArray ? "byte[" : a->m_classId == ClassId::ShortArray ? "short[" : "int[";
        for (int32_t i = 0; i < n; ++i) {
            const int32_t v = a->m_classId == ClassId::ByteArray    ? static_cast<ByteArray*>(a)->data()[i]
                              : a->m_classId == ClassId::ShortArray ? static_cast<ShortArray*>(a)->data()[i]
                                                                    : static_cast<IntArray*>(a)->data()[i];
            out += (i ? "," : "") + std::to_string(v);
        }
        return out + "]";
    }
    static java_io_ByteArrayInputStream* streamOf(const std::vector<uint8_t>& bytes) {
        ByteArray* a = newByteArray(int32_t(bytes.size()));
        for (size_t i = 0; i < bytes.size(); ++i) a->data()[i] = int8_t(bytes[i]);
        return newObject<java_io_ByteArrayInputStream>(a);
    }
};
