// The class registry: one record per class id, type tests and class names.
#pragma once

#include <cstdint>

#include "runtime/Object.h"

// One record per class id, laid out like an object of class Class (id 1).
// The records are never allocated, tracked or collected.
class Class : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::Class;
    Class() : Object(0) { Object::m_collectable = 0; Object::m_gcMark = 0; }
    TV_NO_REFERENCE_FIELDS(Class)

    const char* m_name = nullptr;        // registry name, NUL-terminated 8-bit text
    int32_t m_classId = 0;
    int32_t m_parentId = 0;              // ClassId::kFreed for Object
    int32_t* m_refFieldOffsets = nullptr;  // distances of the reference fields; null until first construction
    int32_t m_refFieldCount = 0;

    // Class.forName: "." becomes "_"; the first record whose name the text equals or begins.
    static Class* forName(String* name);
    // A new String of the registry name.
    static String* getName(Class* record);
    static bool isInstance(Class* record, Object* object);
};

// The record of an object's class (by its class id); null for a freed object.
Class* getClassRecord(Object* object);
Class* findClassById(int32_t classId);
bool isSubclassOf(Class* a, Class* b);
bool instanceOf(Object* object, int32_t classId);
// Allocates an object of a class with its header and no constructor; null
// for ids it has no case for (and for 1 and 4 to 12).
Object* newInstance(int32_t classId);

// The read-only registry tables.
const char* classRegistryName(int32_t classId);
uint32_t classRegistryParent(int32_t classId);
