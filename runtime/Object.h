// The common header of every managed object, and how objects are created.
//
// Every game and library object lives in the object heap, is entered in the
// object manager's table by allocObject and is freed only by the collector.
// Rules every managed class follows:
//  - derive (first, non-virtually) from Object; interfaces are extra bases
//    that carry no data and do not derive from Object;
//  - a reference field holds the object's start (an Object*-compatible
//    pointer), never an interface sub-object pointer;
//  - list its reference fields, own and inherited, with TV_REFERENCE_FIELDS
//    (or TV_NO_REFERENCE_FIELDS): newObject registers them for the class id
//    before the constructor runs, so a collection inside the constructor
//    already follows them; one class id has one list, and the constructor
//    gives the object the id it was created for;
//  - native members never hold the only reference to a managed object
//    (native code that holds one registers a root or a RootHandle,
//    runtime/Roots.h);
//  - the destructor neither allocates nor blocks.
//
// Object header: a table pointer, then m_classId (16 bits; ClassId::kFreed
// once the collector has destroyed the object), m_collectable (0 keeps the
// object whatever reaches it: registered threads, the string pool) and
// m_gcMark (low four bits: the collector's; a collection marks with 0x02
// and its sweep clears the low bits of what stays, so the initialiser's 1
// counts as unmarked; the rest is free).
//
// Lock order: ObjectManager::m_gcLock, then RuntimeProcess::m_threadLock,
// then the park lock (runtime/WorldStopState.h). The thread table's, the
// monitor table's, the object table's, the heaps' and the roots' locks are
// held only briefly: never across a wait, and a thread holding one of them
// never waits for another of them.
//
// Safe regions (runtime/SafeRegion.h): every blocking wait of a registered
// thread is one. Inside it the thread touches no managed object and holds
// no lock the collector takes; a thread that obtains a runtime lock while
// another thread stops the world lets it go, waits for the restart and
// tries again, so no thread waits for a collection while holding a lock.
#pragma once

#include <cstddef>
#include <cstdint>
#include <new>
#include <span>
#include <type_traits>
#include <utility>

#include "runtime/ClassId.h"

class String;

class Object {
public:
    // The header initialiser: class id, collectable flag (0 for exactly
    // java_lang_Thread) and the mark set.
    explicit Object(uint16_t classId)
        : m_classId(classId),
          m_collectable(classId == ClassId::java_lang_Thread ? 0 : 1),
          m_gcMark(1) {}

    // Slot 0: run by the collector before the memory is freed.
    virtual ~Object();
    // Slot 1: identity.
    virtual bool equals(Object* other);
    // Slot 2: unsupported; reports and answers null.
    virtual Object* clone();
    // Slot 3: "Object_id=%d @0x%x".
    virtual String* toString();
    // Slot 4: the object's address.
    virtual int32_t hashCode();
    // Slot 5: the interface sub-object for an interface class id, or null.
    virtual void* getInterface(int32_t interfaceId);

    // The monitor's wait set (runtime/Monitor.cpp); the caller holds the
    // object's monitor. A timeout of 0 waits for a notify; count -1 wakes all.
    static void wait(Object* object, int64_t timeout);
    static void notify(Object* object, int32_t count);
    static void notifyAll(Object* object);

    uint16_t m_classId;
    uint8_t m_collectable;
    uint8_t m_gcMark;  // low four bits: the mark

    Object(const Object&) = delete;
    Object& operator=(const Object&) = delete;
};

// True when the reference is usable: not null and not a freed object.
inline bool isLive(const Object* o) { return o != nullptr && o->m_classId != ClassId::kFreed; }

// Reports "NullPointer" for a null or freed reference; answers whether the
// reference is usable. Callers yield a neutral result when it is not.
bool nullCheck(const Object* o);

// ---- allocation -----------------------------------------------------------

// kind 0: zero-filled memory from the object heap, entered in the object
// table; null when the heap is exhausted after a forced collection. Any other
// kind: zero-filled untracked memory from the array heap, else the system.
void* allocObject(size_t size, int kind);
// Frees a block into whichever heap holds it, else to the system allocator.
void freeObject(void* address);

// The distances of a class's reference fields from the object's start.
using ReferenceFieldOffsets = std::span<const int32_t>;

// Records the list for the class id when it has none yet (the first call
// wins). Answers whether the id's list is now this one: false for another
// list, for reference fields under id 0 (shared by plain objects of several
// layouts) and for an id without a record.
bool registerReferenceFields(uint16_t classId, ReferenceFieldOffsets offsets);

// Ends the process with a log line: the program itself broke a rule the
// collector relies on, and going on would free live objects.
[[noreturn]] void objectModelFault(const char* format, ...) __attribute__((format(printf, 1, 2)));

namespace detail {
template <class Field>
constexpr int32_t referenceFieldOffset(size_t offset) {
    static_assert(std::is_pointer_v<Field>, "a reference field holds a pointer");
    return int32_t(offset);
}
}  // namespace detail

// The offsets come from the type (offsetof), never from an object, so they
// are known before the first object is constructed.
#define TV_REFERENCE_FIELD_OFFSET(Cls, field) \
    ::detail::referenceFieldOffset<decltype(Cls::field)>(offsetof(Cls, field))
#define TV_PARENS ()
#define TV_EXPAND(...) TV_EXPAND3(TV_EXPAND3(TV_EXPAND3(TV_EXPAND3(__VA_ARGS__))))
#define TV_EXPAND3(...) TV_EXPAND2(TV_EXPAND2(TV_EXPAND2(TV_EXPAND2(__VA_ARGS__))))
#define TV_EXPAND2(...) TV_EXPAND1(TV_EXPAND1(TV_EXPAND1(TV_EXPAND1(__VA_ARGS__))))
#define TV_EXPAND1(...) __VA_ARGS__
#define TV_FIELD_OFFSETS(Cls, ...) __VA_OPT__(TV_EXPAND(TV_FIELD_OFFSETS_STEP(Cls, __VA_ARGS__)))
#define TV_FIELD_OFFSETS_STEP(Cls, field, ...) \
    TV_REFERENCE_FIELD_OFFSET(Cls, field)      \
    __VA_OPT__(, TV_FIELD_OFFSETS_AGAIN TV_PARENS(Cls, __VA_ARGS__))
#define TV_FIELD_OFFSETS_AGAIN() TV_FIELD_OFFSETS_STEP

// TV_REFERENCE_FIELDS(Cls, field, ...) names the reference fields of Cls's
// instances, own and inherited.
#define TV_REFERENCE_FIELDS(Cls, ...)                                                  \
    using ReferenceFieldsOf = Cls;                                                     \
    static ReferenceFieldOffsets referenceFieldOffsets() {                             \
        static constexpr int32_t offsets[] = {TV_FIELD_OFFSETS(Cls, __VA_ARGS__)};     \
        return offsets;                                                                \
    }

#define TV_NO_REFERENCE_FIELDS(Cls)                                                    \
    using ReferenceFieldsOf = Cls;                                                     \
    static ReferenceFieldOffsets referenceFieldOffsets() { return {}; }

namespace detail {
// Fails at once unless the id's registered list is the type's.
void checkReferenceFields(uint16_t classId, ReferenceFieldOffsets offsets);
// Ends the process: the constructor gave the object another id.
[[noreturn]] void constructedClassMismatch(const Object* object, uint16_t classId);

template <class T>
T* constructIn(void* mem, uint16_t classId, auto&&... args) {
    static_assert(std::is_same_v<typename T::ReferenceFieldsOf, T>,
                  "every managed class lists its reference fields");
    if (mem == nullptr) return nullptr;
    checkReferenceFields(classId, T::referenceFieldOffsets());
    T* object = ::new (mem) T(std::forward<decltype(args)>(args)...);
    if (object->m_classId != classId) constructedClassMismatch(object, classId);
    return object;
}
}  // namespace detail

// A new-site: allocObject, the reference-field registration, the constructor.
// Null (and no constructor) when the object heap has no room. For classes
// with one class id, T::kClassId: a class that declares none shares its
// parent's id and must then share its list too; a constructor that gives the
// object another id ends the process.
template <class T, class... Args>
T* newObject(Args&&... args) {
    return detail::constructIn<T>(allocObject(sizeof(T), 0), T::kClassId,
                                  std::forward<Args>(args)...);
}

// The same for classes whose one C++ type serves several class ids (the
// exception classes): the constructor's first argument is the class id.
template <class T, class... Args>
T* newObjectOfClass(uint16_t classId, Args&&... args) {
    return detail::constructIn<T>(allocObject(sizeof(T), 0), classId, classId,
                                  std::forward<Args>(args)...);
}

// A plain Object with a given class id (interfaces and classes that add
// nothing to Object).
class PlainObject : public Object {
public:
    explicit PlainObject(uint16_t classId) : Object(classId) {}
    TV_NO_REFERENCE_FIELDS(PlainObject)
};
