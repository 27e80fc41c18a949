// java_util_Hashtable: the map from keys to values, synchronised on its own
// monitor; a table of buckets, each a chain of java_util_HashtableEntry
// objects, enumerated by java_util_Hashtable_HashtableEnumerator through the
// java_util_Enumeration interface.
//
// Errors are pending exceptions: a member that raises returns at once with
// null, false or 0. A null key (get, containsKey, put, remove) and a null
// value (put, contains) raise java_lang_NullPointerException.
#pragma once

#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Object.h"

class String;

// The interface: one table word, no data. Slot 0 hasMoreElements, slot 1
// nextElement.
class java_util_Enumeration {
public:
    virtual bool hasMoreElements() = 0;
    virtual Object* nextElement() = 0;

protected:
    ~java_util_Enumeration() = default;
};

// The Enumeration word of an object (getInterface (57)), or null.
java_util_Enumeration* enumerationOf(Object* object);

class java_util_HashtableEntry : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_util_HashtableEntry;

    java_util_HashtableEntry(int32_t hash, Object* key, Object* value,
                             java_util_HashtableEntry* next)
        : Object(kClassId), hash(hash), key(key), value(value), next(next) {}
    TV_REFERENCE_FIELDS(java_util_HashtableEntry, key, value, next)

    int32_t hash;
    Object* key;
    Object* value;
    java_util_HashtableEntry* next;
};

// A registry class with the entry's fields; nothing creates one.
class java_util_Hashtable_Entry : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_util_Hashtable_Entry;

    java_util_Hashtable_Entry() : Object(kClassId) {}
    TV_REFERENCE_FIELDS(java_util_Hashtable_Entry, key, value, next)

    int32_t hash = 0;
    Object* key = nullptr;
    Object* value = nullptr;
    java_util_Hashtable_Entry* next = nullptr;
};

class java_util_Hashtable_HashtableEnumerator;

class java_util_Hashtable : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_util_Hashtable;

    // Capacity 0 becomes 1; threshold = capacity x 75 / 100. A negative
    // capacity raises java_lang_IllegalArgumentException (no message) and
    // leaves the Hashtable without a table.
    explicit java_util_Hashtable(int32_t capacity);
    // 11 buckets, threshold 8.
    java_util_Hashtable() : java_util_Hashtable(11) {}

    // Slot 3: "{" key "=" value ", " ... "}" from pool entries 267, 61, 268
    // and 269, in enumeration order.
    String* toString() override;
    // Slots 6 to 9.
    virtual int32_t size();
    virtual bool isEmpty();
    // Some entry's value equals value.
    virtual bool contains(Object* value);
    virtual void clear();

    java_util_Hashtable_HashtableEnumerator* keys();
    java_util_Hashtable_HashtableEnumerator* elements();
    bool containsKey(Object* key);
    Object* get(Object* key);
    // Answers the old value of an equal key, else null.
    Object* put(Object* key, Object* value);
    Object* remove(Object* key);
    // Grows to 2n + 1 buckets, moving each chain's entries to the heads of
    // their new buckets.
    void rehash();

    int32_t capacity();

    TV_REFERENCE_FIELDS(java_util_Hashtable, table)

    ObjectArray* table = nullptr;
    int32_t count = 0;
    int32_t threshold = 0;

private:
    java_util_Hashtable_HashtableEnumerator* enumerator(bool keys);
    // The bucket of a hash in the current table.
    int32_t bucketOf(int32_t hash) const;
    // The entry with an equal key, or null.
    java_util_HashtableEntry* find(Object* key, int32_t hash);
    // False (logged) while the Hashtable has no table.
    bool hasTable() const;
};

// Yields the keys (or values) bucket by bucket from the highest index down,
// each chain from its head. Keeps the bucket array it was made with and
// takes no lock.
class java_util_Hashtable_HashtableEnumerator : public Object, public java_util_Enumeration {
public:
    static constexpr uint16_t kClassId = ClassId::java_util_Hashtable_HashtableEnumerator;

    java_util_Hashtable_HashtableEnumerator(java_util_Hashtable* hashtable, ObjectArray* table,
                                            bool keys);
    // Slot 5: the Enumeration word for id 57, else null.
    void* getInterface(int32_t interfaceId) override;

    bool hasMoreElements() override;
    // Past the last one: java_util_NoSuchElementException, pool entry 270.
    Object* nextElement() override;

    TV_REFERENCE_FIELDS(java_util_Hashtable_HashtableEnumerator, table, entry,
                        hashtable)

    bool keys;
    int32_t index;
    ObjectArray* table;
    java_util_HashtableEntry* entry = nullptr;
    java_util_Hashtable* hashtable;
};
