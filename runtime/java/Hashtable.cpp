/*
 * Maps keys to values in an array of buckets, each the head of a singly linked chain of entries
 * that keep their key's hash. Lookup, insertion and removal hash the key, pick a bucket from the
 * hash and the current array length, then walk that chain, all under the object's monitor.
 * Insertion grows the array once the count reaches the threshold, which relinks the existing
 * entries rather than copying them. Enumerators walk the array they were given from the last
 * bucket to the first, and toString steps two of them side by side.
 */
#include "runtime/java/Hashtable.h"

#include "runtime/Exceptions.h"
#include "runtime/Monitor.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

#include "log/DebugPrintf.h"

namespace {

bool raised() { return getPendingException() != nullptr; }

// The product is taken in 64 bits so that a large capacity cannot overflow. Division rounds down:
// 11 buckets give 8, and 1 bucket gives 0, so the first put into a one-bucket table already grows
// it to 3.
int32_t thresholdFor(int64_t capacity) { return int32_t(capacity * 75 / 100); }

java_util_HashtableEntry* bucketHead(ObjectArray* buckets, int32_t index) {
    return static_cast<java_util_HashtableEntry*>(buckets->data()[index]);
}

}  // namespace

java_util_Enumeration* enumerationOf(Object* object) {
    if (!isLive(object)) return nullptr;
    return static_cast<java_util_Enumeration*>(
        object->getInterface(ClassId::java_util_Enumeration));
}

// ---- java_util_Hashtable ---------------------------------------------------------------

java_util_Hashtable::java_util_Hashtable(int32_t capacity) : Object(kClassId) {
    if (capacity < 0) {
        throwNew(ClassId::java_lang_IllegalArgumentException);
        return;
    }
    // bucketOf divides by the array length, so a table must have at least one bucket.
    if (capacity == 0) capacity = 1;
    ObjectArray* buckets = newObjectArray(capacity);
    if (buckets == nullptr || buckets->data() == nullptr) {
        DebugPrintf("Hashtable %d: no room for the table", capacity);
        return;
    }
    table = buckets;
    threshold = thresholdFor(capacity);
}

// The table stays null after a negative capacity or a failed allocation in the constructor. Call
// this before bucketOf or find, which use the table unchecked.
bool java_util_Hashtable::hasTable() const {
    if (table != nullptr && table->data() != nullptr) return true;
    DebugPrintf("Hashtable: no table");
    reportRuntimeError();
    return false;
}

int32_t java_util_Hashtable::capacity() { return table != nullptr ? table->m_length : 0; }

// Clearing the sign bit keeps the index in 0 to length - 1 for negative hashes: -1 becomes
// 2147483647, which in 11 buckets lands in bucket 1. The result holds only until the table is
// replaced.
int32_t java_util_Hashtable::bucketOf(int32_t hash) const {
    return int32_t((uint32_t(hash) & 0x7FFFFFFFu) % uint32_t(table->m_length));
}

// The stored hash is compared first, so equals runs only on entries whose full hash matches, not
// on every entry sharing the bucket. Keys that are equal must therefore return equal hash codes.
java_util_HashtableEntry* java_util_Hashtable::find(Object* key, int32_t hash) {
    for (java_util_HashtableEntry* e = bucketHead(table, bucketOf(hash)); e != nullptr; e = e->next)
        if (e->hash == hash && e->key->equals(key)) return e;
    return nullptr;
}

int32_t java_util_Hashtable::size() { return count; }

bool java_util_Hashtable::isEmpty() { return count == 0; }

java_util_Hashtable_HashtableEnumerator* java_util_Hashtable::enumerator(bool keys) {
    SynchronizedScope sync(this);
    return newObject<java_util_Hashtable_HashtableEnumerator>(this, table, keys);
}

java_util_Hashtable_HashtableEnumerator* java_util_Hashtable::keys() { return enumerator(true); }

java_util_Hashtable_HashtableEnumerator* java_util_Hashtable::elements() { return enumerator(false); }

// Values are not hashed, so this scans every chain until a match, unlike containsKey, which visits
// one bucket.
bool java_util_Hashtable::contains(Object* value) {
    SynchronizedScope sync(this);
    if (value == nullptr) {
        throwNew(ClassId::java_lang_NullPointerException);
        return false;
    }
    if (!hasTable()) return false;
    for (int32_t i = table->m_length - 1; i >= 0; --i)
        for (java_util_HashtableEntry* e = bucketHead(table, i); e != nullptr; e = e->next)
            if (e->value->equals(value)) return true;
    return false;
}

bool java_util_Hashtable::containsKey(Object* key) {
    SynchronizedScope sync(this);
    if (key == nullptr) {
        throwNew(ClassId::java_lang_NullPointerException);
        return false;
    }
    if (!hasTable()) return false;
    return find(key, key->hashCode()) != nullptr;
}

Object* java_util_Hashtable::get(Object* key) {
    SynchronizedScope sync(this);
    if (key == nullptr) {
        throwNew(ClassId::java_lang_NullPointerException);
        return nullptr;
    }
    if (!hasTable()) return nullptr;
    java_util_HashtableEntry* e = find(key, key->hashCode());
    return e != nullptr ? e->value : nullptr;
}

// An equal key is replaced before the threshold is tested, so overwriting a value does not grow
// the table. With 11 buckets the ninth distinct key finds count 8 at threshold 8 and triggers the
// growth to 23. The next pass then looks the key up again, because another thread may have changed
// the map while the monitor was free.
Object* java_util_Hashtable::put(Object* key, Object* value) {
    for (;;) {
        SynchronizedScope sync(this);
        if (key == nullptr || value == nullptr) {
            throwNew(ClassId::java_lang_NullPointerException);
            return nullptr;
        }
        if (!hasTable()) return nullptr;
        int32_t hash = key->hashCode();
        if (java_util_HashtableEntry* e = find(key, hash)) {
            Object* old = e->value;
            e->value = value;
            return old;
        }
        if (count >= threshold) {
            int32_t before = capacity();
            rehash();
            // Leaves the monitor and runs again; a table that could not
            // grow takes the entry as it is.
            if (capacity() != before) continue;
        }
        java_util_HashtableEntry* e = newObject<java_util_HashtableEntry>(hash, key, value, nullptr);
        if (e == nullptr) {
            DebugPrintf("Hashtable put: no room for the entry");
            reportRuntimeError();
            return nullptr;
        }
        // The index is computed against the table now in place. The new entry becomes the chain's
        // head, and count rises only once it is linked, so a failed allocation leaves the map as
        // it was.
        int32_t index = bucketOf(hash);
        e->next = bucketHead(table, index);
        table->data()[index] = e;
        ++count;
        return nullptr;
    }
}

Object* java_util_Hashtable::remove(Object* key) {
    SynchronizedScope sync(this);
    if (key == nullptr) {
        throwNew(ClassId::java_lang_NullPointerException);
        return nullptr;
    }
    if (!hasTable()) return nullptr;
    int32_t hash = key->hashCode();
    int32_t index = bucketOf(hash);
    java_util_HashtableEntry* previous = nullptr;
    for (java_util_HashtableEntry* e = bucketHead(table, index); e != nullptr; e = e->next) {
        if (e->hash == hash && e->key->equals(key)) {
            // Without a previous entry the match is the chain's head, so the bucket itself must be
            // redirected. The removed entry keeps its own next link, which lets an enumerator
            // already standing on it carry on down the chain.
            if (previous != nullptr)
                previous->next = e->next;
            else
                table->data()[index] = e->next;
            --count;
            return e->value;
        }
        previous = e;
    }
    return nullptr;
}

// Drops the chains but keeps the array and threshold, so a table that has grown does not shrink.
void java_util_Hashtable::clear() {
    SynchronizedScope sync(this);
    if (!hasTable()) return;
    Object** buckets = table->data();
    for (int32_t i = table->m_length - 1; i >= 0; --i) buckets[i] = nullptr;
    count = 0;
}

void java_util_Hashtable::rehash() {
    if (!hasTable()) return;
    int32_t oldCapacity = table->m_length;
    // Computed in 64 bits so that doubling cannot wrap; a size beyond INT32_MAX is handled as a
    // failed allocation, with the old table and threshold left untouched.
    int64_t newCapacity = int64_t(oldCapacity) * 2 + 1;
    ObjectArray* newMap = newCapacity <= INT32_MAX ? newObjectArray(int32_t(newCapacity)) : nullptr;
    if (newMap == nullptr || newMap->data() == nullptr) {
        DebugPrintf("Hashtable rehash %lld: no room", static_cast<long long>(newCapacity));
        reportRuntimeError();
        return;
    }
    ObjectArray* oldMap = table;
    threshold = thresholdFor(newCapacity);
    // The new table must be in place before the loop, because bucketOf takes its divisor from it.
    // Going from 11 to 23 buckets also raises the threshold from 8 to 17.
    table = newMap;
    for (int32_t i = oldCapacity - 1; i >= 0; --i) {
        for (java_util_HashtableEntry* old = bucketHead(oldMap, i); old != nullptr;) {
            java_util_HashtableEntry* e = old;
            // The successor is read before e is relinked, since the assignment to e->next
            // overwrites the only way down the old chain.
            old = old->next;
            int32_t index = bucketOf(e->hash);
            e->next = bucketHead(newMap, index);
            newMap->data()[index] = e;
        }
    }
}

String* java_util_Hashtable::toString() {
    SynchronizedScope sync(this);
    int32_t last = size() - 1;
    StringBuffer* text = newObject<StringBuffer>(16);
    // Both enumerators start on the same array and advance together, so the key and value of one
    // turn come from the same entry. The monitor held here keeps other synchronised calls from
    // changing the chains meanwhile. An empty map has last = -1 and skips the loop.
    java_util_Hashtable_HashtableEnumerator* keyList = keys();
    java_util_Hashtable_HashtableEnumerator* valueList = elements();
    if (text == nullptr || keyList == nullptr || valueList == nullptr) {
        DebugPrintf("Hashtable toString: no room");
        return nullptr;
    }
    text->append(getStringConstant(267));
    for (int32_t i = 0; i <= last; ++i) {
        Object* key = keyList->nextElement();
        // A nextElement that raises returns null, so the exception is tested before the result is
        // used.
        if (raised()) return nullptr;
        Object* value = valueList->nextElement();
        if (raised()) return nullptr;
        text->append(key->toString());
        text->append(getStringConstant(61));
        text->append(value->toString());
        if (i < last) text->append(getStringConstant(268));
    }
    text->append(getStringConstant(269));
    return text->toString();
}

// ---- java_util_Hashtable_HashtableEnumerator ------------------------------------------

java_util_Hashtable_HashtableEnumerator::java_util_Hashtable_HashtableEnumerator(
    java_util_Hashtable* hashtable, ObjectArray* table, bool keys)
    : Object(kClassId),
      keys(keys),
      index(table != nullptr ? table->m_length : 0),
      table(table),
      hashtable(hashtable) {}

// The caller gets a void pointer and casts it straight back to java_util_Enumeration, so the
// conversion to that base must happen here; with two base classes its address can differ from that
// of the object.
void* java_util_Hashtable_HashtableEnumerator::getInterface(int32_t interfaceId) {
    if (interfaceId == ClassId::java_util_Enumeration)
        return static_cast<java_util_Enumeration*>(this);
    return nullptr;
}

// The entry found is kept until nextElement takes it, so repeated calls skip nothing. The index
// starts one past the last bucket and is lowered before each read.
bool java_util_Hashtable_HashtableEnumerator::hasMoreElements() {
    if (entry != nullptr) return true;
    while (index > 0) {
        --index;
        entry = bucketHead(table, index);
        if (entry != nullptr) return true;
    }
    return false;
}

// Looks for the next entry itself, so a caller need not ask hasMoreElements first. At a chain's
// end entry becomes null, and the next call moves on to a lower bucket.
Object* java_util_Hashtable_HashtableEnumerator::nextElement() {
    if (entry == nullptr && !hasMoreElements()) {
        throwNew(ClassId::java_util_NoSuchElementException, getStringConstant(270));
        return nullptr;
    }
    java_util_HashtableEntry* e = entry;
    entry = e->next;
    return keys ? e->key : e->value;
}
