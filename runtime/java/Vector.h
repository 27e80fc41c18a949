// java_util_Vector, the growable array of references synchronised on its own
// monitor, and java_util_Stack, its last-in-first-out subclass.
//
// Errors are pending exceptions: a member that raises returns at once with 0,
// false or null. Element equality is the argument's equals with the stored
// element; a null argument matches null elements only.
#pragma once

#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Object.h"

class java_util_Vector : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_util_Vector;

    // Storage of that capacity; a negative capacity raises
    // java_lang_IllegalArgumentException (pool entry 246) and leaves the
    // Vector without storage. An increment of 0 or less means doubling.
    java_util_Vector(int32_t initialCapacity, int32_t capacityIncrement)
        : java_util_Vector(kClassId, initialCapacity, capacityIncrement) {}
    explicit java_util_Vector(int32_t initialCapacity) : java_util_Vector(initialCapacity, 0) {}
    java_util_Vector() : java_util_Vector(10, 0) {}
    // Capacity = the source's size, then its elements in index order.
    explicit java_util_Vector(java_util_Vector* source);

    // Slots 6 to 9.
    virtual int32_t size();
    virtual bool isEmpty();
    virtual bool contains(Object* elem);
    virtual void removeAllElements();

    // dst[i] = element i, from the last index down; a shorter dst raises
    // java_lang_ArrayIndexOutOfBoundsException and copies nothing.
    void copyInto(ObjectArray* dst);
    void trimToSize();
    void ensureCapacity(int32_t minimum);
    void setSize(int32_t newSize);
    int32_t capacity();
    int32_t indexOf(Object* elem);
    int32_t indexOf(Object* elem, int32_t start);
    int32_t lastIndexOf(Object* elem);
    // start >= count raises java_lang_IndexOutOfBoundsException (start in decimal).
    int32_t lastIndexOf(Object* elem, int32_t start);
    Object* elementAt(int32_t index);
    // Null on an empty Vector.
    Object* firstElement();
    Object* lastElement();
    void setElementAt(Object* obj, int32_t index);
    void removeElementAt(int32_t index);
    // index = size appends.
    void insertElementAt(Object* obj, int32_t index);
    void addElement(Object* obj);
    bool removeElement(Object* obj);
    void add(Object* obj);
    Object* get(int32_t index);
    void set(int32_t index, Object* obj);
    bool remove(Object* obj);

    TV_REFERENCE_FIELDS(java_util_Vector, elementData)

    ObjectArray* elementData = nullptr;
    int32_t elementCount = 0;
    int32_t capacityIncrement = 0;

protected:
    java_util_Vector(uint16_t classId, int32_t initialCapacity, int32_t capacityIncrement);

private:
    // Grows the storage to at least minimum elements: old + increment, or
    // old x 2, or minimum when that is more. False (logged) when there is no
    // room; the Vector is then unchanged.
    bool grow(int32_t minimum);
    // The storage's elements; null while there are none.
    Object** slots() const;
    // The argument's equals with the element; null matches null only.
    static bool matches(Object* elem, Object* stored);
};

class java_util_Stack : public java_util_Vector {
public:
    static constexpr uint16_t kClassId = ClassId::java_util_Stack;

    java_util_Stack() : java_util_Vector(kClassId, 10, 0) {}

    Object* push(Object* item);
    // Empty: java_util_EmptyStackException (no message), nothing removed.
    Object* peek();
    Object* pop();
    bool empty();
    // 1 for the top element, -1 when absent.
    int32_t search(Object* obj);

    TV_REFERENCE_FIELDS(java_util_Stack, elementData)
};
