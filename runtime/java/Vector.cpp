/*
 * Keeps references in a growable array and builds a last-in-first-out stack on it. The elements
 * fill the first elementCount slots of elementData, and a removal clears the slots it frees.
 * Adding to full storage goes through grow, which puts a larger array in place. Members that
 * change the Vector hold its monitor and call one another while holding it, so the monitor must
 * let its owner in again. A failure is left as a pending exception, so the code returns by itself
 * after raising and looks at the pending exception after calls that may raise.
 */
#include "runtime/java/Vector.h"

#include "runtime/Exceptions.h"
#include "runtime/Monitor.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/System.h"

#include "log/DebugPrintf.h"

namespace {

bool raised() { return getPendingException() != nullptr; }

}  // namespace

// ---- construction ------------------------------------------------------------------

java_util_Vector::java_util_Vector(uint16_t classId, int32_t initialCapacity,
                                   int32_t capacityIncrement)
    : Object(classId) {
    if (initialCapacity < 0) {
        throwNew(ClassId::java_lang_IllegalArgumentException, getStringConstant(246));
        return;
    }
    ObjectArray* storage = newObjectArray(initialCapacity);
    if (storage == nullptr) DebugPrintf("Vector %d: no room for the storage", initialCapacity);
    elementData = storage;
    this->capacityIncrement = capacityIncrement;
}

namespace {
// Called while the constructor delegates, before its body, so the null check has to be here; a
// null source gives size 0 and an empty Vector with the exception pending.
int32_t sizeOfSource(java_util_Vector* source) {
    if (!nullCheck(source)) return 0;
    return source->size();
}
}  // namespace

java_util_Vector::java_util_Vector(java_util_Vector* source)
    : java_util_Vector(kClassId, sizeOfSource(source), 0) {
    // The capacity is the source's size as read at the start. Should the source shrink meanwhile,
    // elementAt raises and the copy stops there.
    int32_t n = isLive(source) ? capacity() : 0;
    for (int32_t i = 0; i < n; ++i) {
        Object* element = source->elementAt(i);
        if (raised()) return;
        addElement(element);
        if (raised()) return;
    }
}

// ---- helpers -------------------------------------------------------------------------

Object** java_util_Vector::slots() const {
    return elementData != nullptr ? elementData->data() : nullptr;
}

bool java_util_Vector::matches(Object* elem, Object* stored) {
    if (elem == nullptr) return stored == nullptr;
    return elem->equals(stored);
}

bool java_util_Vector::grow(int32_t minimum) {
    int64_t old = capacity();
    // 64 bits keep the doubling from overflowing before the cap below. With capacity 10 and
    // minimum 11, increment 3 gives 13 and increment 0 gives 20; capacity 0 doubles to 0, so the
    // minimum decides.
    int64_t wanted = capacityIncrement > 0 ? old + capacityIncrement : old * 2;
    if (wanted < minimum) wanted = minimum;
    if (wanted > INT32_MAX) wanted = INT32_MAX;
    ObjectArray* grown = newObjectArray(int32_t(wanted));
    if (grown == nullptr || (wanted > 0 && grown->data() == nullptr)) {
        DebugPrintf("Vector grow %d: no room", int32_t(wanted));
        reportRuntimeError();
        return false;
    }
    java_lang_System::arraycopy(elementData, 0, grown, 0, elementCount);
    elementData = grown;
    return true;
}

// ---- unsynchronised members --------------------------------------------------------

int32_t java_util_Vector::size() { return elementCount; }

bool java_util_Vector::isEmpty() { return elementCount == 0; }

bool java_util_Vector::contains(Object* elem) { return indexOf(elem, 0) >= 0; }

int32_t java_util_Vector::capacity() { return elementData != nullptr ? elementData->m_length : 0; }

int32_t java_util_Vector::indexOf(Object* elem) { return indexOf(elem, 0); }

// On an empty Vector start is -1, which passes the range check and finds nothing.
int32_t java_util_Vector::lastIndexOf(Object* elem) { return lastIndexOf(elem, elementCount - 1); }

Object* java_util_Vector::get(int32_t index) { return elementAt(index); }

// ---- synchronised members ----------------------------------------------------------

void java_util_Vector::copyInto(ObjectArray* dst) {
    SynchronizedScope sync(this);
    if (!nullCheck(dst)) return;
    if (dst->m_length < elementCount) {
        throwArrayIndexOutOfBounds(elementCount - 1);
        return;
    }
    Object** from = slots();
    Object** to = dst->data();
    for (int32_t i = elementCount - 1; i >= 0; --i) to[i] = from[i];
}

void java_util_Vector::trimToSize() {
    SynchronizedScope sync(this);
    if (elementCount >= capacity()) return;
    ObjectArray* trimmed = newObjectArray(elementCount);
    // Without room the old storage simply stays, with its elements and its spare capacity; this
    // failure is logged, not raised here.
    if (trimmed == nullptr || (elementCount > 0 && trimmed->data() == nullptr)) {
        DebugPrintf("Vector trimToSize %d: no room", elementCount);
        return;
    }
    java_lang_System::arraycopy(elementData, 0, trimmed, 0, elementCount);
    elementData = trimmed;
}

void java_util_Vector::ensureCapacity(int32_t minimum) {
    SynchronizedScope sync(this);
    if (minimum > capacity()) grow(minimum);
}

void java_util_Vector::setSize(int32_t newSize) {
    SynchronizedScope sync(this);
    if (newSize < 0) {
        throwArrayIndexOutOfBounds(newSize);
        return;
    }
    if (newSize > elementCount && newSize > capacity() && !grow(newSize)) return;
    Object** s = slots();
    // Works when shrinking: from 5 to 3 it clears elements 3 and 4, so that a later growth shows
    // nulls there. When growing it has nothing to do.
    for (int32_t i = newSize; i < elementCount; ++i) s[i] = nullptr;
    elementCount = newSize;
}

int32_t java_util_Vector::indexOf(Object* elem, int32_t start) {
    SynchronizedScope sync(this);
    // A start past the end is no error and answers -1; a negative one raises.
    if (start < 0) {
        throwArrayIndexOutOfBounds(start);
        return -1;
    }
    // equals may be the caller's own code: the storage is read afresh each step.
    for (int32_t i = start; i < elementCount; ++i)
        if (matches(elem, slots()[i])) return i;
    return -1;
}

int32_t java_util_Vector::lastIndexOf(Object* elem, int32_t start) {
    SynchronizedScope sync(this);
    // The reverse of indexOf: a negative start answers -1, one past the end raises, and so does 0
    // on an empty Vector.
    if (start >= elementCount) {
        throwNew(ClassId::java_lang_IndexOutOfBoundsException, String::valueOf(start));
        return -1;
    }
    for (int32_t i = start; i >= 0; --i)
        if (matches(elem, slots()[i])) return i;
    return -1;
}

Object* java_util_Vector::elementAt(int32_t index) {
    SynchronizedScope sync(this);
    if (index < 0 || index >= elementCount) {
        throwArrayIndexOutOfBounds(index);
        return nullptr;
    }
    return slots()[index];
}

Object* java_util_Vector::firstElement() {
    SynchronizedScope sync(this);
    return elementCount == 0 ? nullptr : slots()[0];
}

Object* java_util_Vector::lastElement() {
    SynchronizedScope sync(this);
    return elementCount == 0 ? nullptr : slots()[elementCount - 1];
}

void java_util_Vector::setElementAt(Object* obj, int32_t index) {
    SynchronizedScope sync(this);
    if (index < 0 || index >= elementCount) {
        throwArrayIndexOutOfBounds(index);
        return;
    }
    slots()[index] = obj;
}

void java_util_Vector::removeElementAt(int32_t index) {
    SynchronizedScope sync(this);
    if (index < 0 || index >= elementCount) {
        throwArrayIndexOutOfBounds(index);
        return;
    }
    // Closes the gap: with 5 elements and index 1, elements 2 to 4 move to 1 to 3. For the last
    // index the length is 0.
    java_lang_System::arraycopy(elementData, index + 1, elementData, index,
                                elementCount - index - 1);
    // The last slot still holds a second copy of a reference, or the removed element itself; left
    // there, it would keep the object alive.
    slots()[--elementCount] = nullptr;
}

void java_util_Vector::insertElementAt(Object* obj, int32_t index) {
    SynchronizedScope sync(this);
    if (index < 0 || index > elementCount) {
        throwArrayIndexOutOfBounds(index);
        return;
    }
    if (elementCount == capacity() && !grow(elementCount + 1)) return;
    // With 4 elements and index 1, elements 1 to 3 move to 2 to 4. The move writes one slot past
    // the old end, so the room check must come first.
    java_lang_System::arraycopy(elementData, index, elementData, index + 1, elementCount - index);
    slots()[index] = obj;
    ++elementCount;
}

void java_util_Vector::addElement(Object* obj) {
    SynchronizedScope sync(this);
    if (elementCount == capacity() && !grow(elementCount + 1)) return;
    slots()[elementCount++] = obj;
}

bool java_util_Vector::removeElement(Object* obj) {
    SynchronizedScope sync(this);
    // The monitor is held over search and removal, so the index still fits. The first equal
    // element goes, later ones stay.
    int32_t i = indexOf(obj, 0);
    if (i < 0) return false;
    removeElementAt(i);
    return true;
}

void java_util_Vector::removeAllElements() {
    SynchronizedScope sync(this);
    Object** s = slots();
    for (int32_t i = 0; i < elementCount; ++i) s[i] = nullptr;
    elementCount = 0;
}

void java_util_Vector::add(Object* obj) {
    SynchronizedScope sync(this);
    addElement(obj);
}

void java_util_Vector::set(int32_t index, Object* obj) {
    SynchronizedScope sync(this);
    setElementAt(obj, index);
}

bool java_util_Vector::remove(Object* obj) {
    SynchronizedScope sync(this);
    return removeElement(obj);
}

// ---- java_util_Stack -----------------------------------------------------------------

Object* java_util_Stack::push(Object* item) {
    addElement(item);
    return item;
}

Object* java_util_Stack::peek() {
    int32_t n;
    {
        SynchronizedScope sync(this);
        n = size();
        if (n == 0) {
            throwNew(ClassId::java_util_EmptyStackException);
            return nullptr;
        }
    }
    return elementAt(n - 1);
}

Object* java_util_Stack::pop() {
    SynchronizedScope sync(this);
    // The monitor covers this look and the removal, so the element answered is the one removed.
    Object* top = peek();
    // A null on top is a valid element, so the pending exception, not the null, tells of an empty
    // stack.
    if (raised()) return nullptr;
    removeElementAt(size() - 1);
    return top;
}

bool java_util_Stack::empty() { return size() == 0; }

int32_t java_util_Stack::search(Object* obj) {
    SynchronizedScope sync(this);
    int32_t i = lastIndexOf(obj, elementCount - 1);
    // Counts from the top: with 3 items, index 2 gives 1 and index 0 gives 3. The search ran
    // downwards, so of equal items the one nearest the top counts.
    return i >= 0 ? size() - i : -1;
}
