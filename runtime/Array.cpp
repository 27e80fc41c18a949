/*
 * Creates the runtime's arrays and gives checked access to their elements. An array is an object
 * whose element data is a separate native buffer, and the address of its m_data field is
 * registered with that buffer as the owner. The buffer can move during an allocation, so code here
 * reads m_data again after creating anything. Access by array pointer first checks the array and
 * its element width, then the index, and only then touches memory. Multi-dimensional arrays are
 * built recursively from the same one-level constructors.
 */
#include "runtime/Array.h"

#include <algorithm>
#include <cstring>

#include "runtime/Exceptions.h"
#include "runtime/MemoryManager.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

#include "log/DebugPrintf.h"

namespace {

// The product is taken in size_t, so a large length times 8 doesn't overflow 32 bits. A length of
// 0 gets no buffer, which is why an empty array has a null m_data.
void* allocData(int32_t length, int32_t elementSize) {
    if (length <= 0 || elementSize <= 0) return nullptr;
    return allocNativeBuffer(size_t(length) * size_t(elementSize));
}

void reportOutOfBounds() {
    DebugPrintf("ArrayIndexOutOfBounds");
    reportRuntimeError();
}

void reportWrongArray() {
    DebugPrintf("check cast");
    reportRuntimeError();
}

// The array is usable for elements of type T: live, and of a class whose
// elements are T (references only in an ObjectArray).
template <class T>
bool arrayOf(const Array* array, bool references) {
    if (!nullCheck(array)) return false;
    // Width alone can't tell a reference from a 64-bit integer where both take 8 bytes, so the
    // class id is tested as well. Arrays of equal width do pass for each other: a byte operation
    // accepts a BoolArray and a ByteArray, an int operation also a FloatArray.
    bool isObjectArray = array->m_classId == ClassId::ObjectArray;
    if (isObjectArray != references || array->elementSize() != int32_t(sizeof(T))) {
        reportWrongArray();
        return false;
    }
    return true;
}

// Element index of the array's data, or null after a report when the index
// lies outside the array.
template <class T>
T* element(const Array* array, int32_t index) {
    // The null test covers an array whose length is positive but which got no buffer; it is
    // reported like a bad index.
    if (index < 0 || index >= array->m_length || array->m_data == nullptr) {
        reportOutOfBounds();
        return nullptr;
    }
    return static_cast<T*>(array->m_data) + index;
}

template <class T>
void store(Array* array, int32_t index, T value, bool references = false) {
    if (!arrayOf<T>(array, references)) return;
    if (T* e = element<T>(array, index)) *e = value;
}

// A failed check yields T{}, that is 0 or null, so a caller can't tell it from a stored zero.
template <class T>
T load(Array* array, int32_t index, bool references = false) {
    if (!arrayOf<T>(array, references)) return T{};
    const T* e = element<T>(array, index);
    return e != nullptr ? *e : T{};
}

template <class T, class V>
void fillFrom(Array* array, int32_t count, const V* values) {
    // These cases return before values is looked at, so a null source with a count of 0 is
    // accepted without a report.
    if (!arrayOf<T>(array, false) || array->m_data == nullptr || count <= 0) return;
    if (values == nullptr) {
        DebugPrintf("NullPointer");
        reportRuntimeError();
        return;
    }
    // With a count of 5 and a length of 3, the first three values are written and the rest ignored
    // without a report.
    int32_t n = std::min(count, array->m_length);
    T* data = static_cast<T*>(array->m_data);
    for (int32_t i = 0; i < n; ++i) data[i] = T(values[i]);
}

// A one-level array of the kind a descriptor's element character names.
Array* newArrayOfKind(char kind, int32_t length) {
    switch (kind) {
        case 'B': return newByteArray(length);
        case 'C': return newCharArray(length);
        case 'D': return newDoubleArray(length);
        case 'F': return newFloatArray(length);
        case 'I': return newIntArray(length);
        case 'J': return newLong64Array(length);
        case 'S': return newShortArray(length);
        case 'Z': return newBoolArray(length);
        // Both '[' and a class descriptor's 'L' end up here, since nested arrays and objects are
        // alike stored as references.
        default: return newObjectArray(length);
    }
}

}  // namespace

// ---- construction -----------------------------------------------------------

Array::Array(uint16_t classId, int32_t length, int32_t elementSize)
    : Object(classId), m_length(length) {
    // The negative length stays in m_length with m_data null, so every later index fails the
    // bounds check.
    if (length < 0) {
        DebugPrintf("length of array should be >= 0");
        reportRuntimeError();
        return;
    }
    // The element size comes in as a parameter because the derived class's elementSize() can't be
    // called while the base is still being constructed.
    m_data = allocData(length, elementSize);
    registerArrayData(this, &m_data);
}

Array::~Array() { destroyArrayData(this); }

// Only allocates: the caller must store the result in the array's field and then pass that field
// to registerArrayData.
void* allocArrayData(Array* array) {
    if (!nullCheck(array)) return nullptr;
    return allocData(array->m_length, array->elementSize());
}

void registerArrayData(Array* array, void** field) {
    if (field != nullptr && *field != nullptr) registerNativeBufferOwner(array, *field, field);
}

void destroyArrayData(Array* array) {
    if (array == nullptr) return;
    if (array->m_data != nullptr) freeNativeBuffer(array->m_data);
    // Clearing the pointer makes a second call harmless, for instance when the destructor follows
    // an explicit destroy.
    array->m_data = nullptr;
}

ObjectArray* newObjectArray(int32_t length) { return newObject<ObjectArray>(length); }
BoolArray* newBoolArray(int32_t length) { return newObject<BoolArray>(length); }
ByteArray* newByteArray(int32_t length) { return newObject<ByteArray>(length); }
CharArray* newCharArray(int32_t length) { return newObject<CharArray>(length); }
ShortArray* newShortArray(int32_t length) { return newObject<ShortArray>(length); }
IntArray* newIntArray(int32_t length) { return newObject<IntArray>(length); }
Long64Array* newLong64Array(int32_t length) { return newObject<Long64Array>(length); }
FloatArray* newFloatArray(int32_t length) { return newObject<FloatArray>(length); }
DoubleArray* newDoubleArray(int32_t length) { return newObject<DoubleArray>(length); }

String* CharArray::toString() {
    // The characters 'a', 'b', 0, 'c' give n = 2. A count stays valid if the buffer moves, where a
    // pointer would not.
    int32_t n = 0;
    if (m_data != nullptr)
        while (n < m_length && data()[n] != 0) ++n;
    String* s = newObject<String>();
    // The data is read only now: making the String may have moved it.
    if (s != nullptr && n > 0) s->initChars(data(), 0, n);
    return s;
}

// ---- element access -----------------------------------------------------------

template <class E, uint16_t Id>
E TypedArray<E, Id>::get(int32_t i) const {
    const E* e = element<E>(this, i);
    return e != nullptr ? *e : E{};
}

template <class E, uint16_t Id>
void TypedArray<E, Id>::set(int32_t i, E value) {
    if (E* e = element<E>(this, i)) *e = value;
}

// The bodies of get and set are in this source file, so each element type needs an instantiation
// here for other sources to link against.
template class TypedArray<Object*, ClassId::ObjectArray>;
template class TypedArray<int8_t, ClassId::BoolArray>;
template class TypedArray<int8_t, ClassId::ByteArray>;
template class TypedArray<char16_t, ClassId::CharArray>;
template class TypedArray<int16_t, ClassId::ShortArray>;
template class TypedArray<int32_t, ClassId::IntArray>;
template class TypedArray<int64_t, ClassId::Long64Array>;
template class TypedArray<float, ClassId::FloatArray>;
template class TypedArray<double, ClassId::DoubleArray>;

void arrayStoreInt(Array* array, int32_t index, int32_t value) {
    store<int32_t>(array, index, value);
}
int32_t arrayLoadInt(Array* array, int32_t index) { return load<int32_t>(array, index); }

void arrayStoreRef(ObjectArray* array, int32_t index, Object* value) {
    store<Object*>(array, index, value, true);
}
Object* arrayLoadRef(ObjectArray* array, int32_t index) {
    return load<Object*>(array, index, true);
}

void arrayStoreByte(Array* array, int32_t index, int32_t value) {
    // Keeps the low 8 bits: storing 200 loads back as -56.
    store<int8_t>(array, index, int8_t(value));
}
int32_t arrayLoadByte(Array* array, int32_t index) { return load<int8_t>(array, index); }

void arrayStoreShort(Array* array, int32_t index, int32_t value) {
    // One store serves ShortArray and CharArray, both 2 bytes wide. The loads differ: the bits of
    // 65535 come back as -1 from arrayLoadShort and as 65535 from arrayLoadChar.
    store<uint16_t>(array, index, uint16_t(value));
}
int32_t arrayLoadShort(Array* array, int32_t index) {
    return int16_t(load<uint16_t>(array, index));
}
int32_t arrayLoadChar(Array* array, int32_t index) { return load<uint16_t>(array, index); }

void arrayStoreLong(Array* array, int32_t index, int32_t low, int32_t high) {
    // The low half goes through uint32_t so that its sign doesn't spread into the high half: high
    // 1 and low -1 give 0x1FFFFFFFF.
    store<int64_t>(array, index, int64_t((uint64_t(uint32_t(high)) << 32) | uint32_t(low)));
}
int64_t arrayLoadLong(Array* array, int32_t index) { return load<int64_t>(array, index); }

void arrayFillInt(Array* array, int32_t count, const int32_t* values) {
    fillFrom<int32_t>(array, count, values);
}
void arrayFillByte(Array* array, int32_t count, const int8_t* values) {
    fillFrom<int8_t>(array, count, values);
}
void arrayFillChar(Array* array, int32_t count, const uint16_t* values) {
    fillFrom<uint16_t>(array, count, values);
}

// ---- multi-dimensional arrays ---------------------------------------------------

Array* newMultiArray(const char* descriptor, int32_t dimensions, const int32_t* lengths) {
    // Counts the leading brackets. Fewer dimensions than levels is allowed: "[[I" with one
    // dimension gives an ObjectArray whose elements are left null.
    int32_t levels = 0;
    while (descriptor != nullptr && descriptor[levels] == '[') ++levels;
    if (levels == 0 || dimensions < 1 || dimensions > levels || lengths == nullptr) {
        DebugPrintf("newMultiArray %s dimensions=%d", descriptor ? descriptor : "(null)",
                    dimensions);
        reportRuntimeError();
        return nullptr;
    }
    // For "[[I" with lengths 2 and 3, descriptor[1] is '[', giving an ObjectArray of 2; the fill
    // then gets "[I", one remaining dimension and the length 3.
    Array* array = newArrayOfKind(descriptor[1], lengths[0]);
    if (array != nullptr && array->m_classId == ClassId::ObjectArray)
        fillMultiArray(static_cast<ObjectArray*>(array), descriptor + 1, dimensions - 1,
                       lengths + 1);
    return array;
}

void fillMultiArray(ObjectArray* array, const char* descriptor, int32_t remaining,
                    const int32_t* lengths) {
    // With no dimension remaining, lengths may point past its last entry, so this return must come
    // before any read of it.
    if (!nullCheck(array) || array->m_length < 1 || remaining < 1) return;
    // Only an array descriptor names a further level.
    if (descriptor == nullptr || descriptor[0] != '[') return;
    for (int32_t i = 0; i < array->m_length; ++i) {
        Array* element;
        if (remaining == 1) {
            element = newArrayOfKind(descriptor[1], lengths[0]);
        } else {
            ObjectArray* inner = newObjectArray(lengths[0]);
            // Each level drops one bracket, one dimension and one length. If inner is null, the
            // element is stored as null and the loop goes on.
            if (inner != nullptr) fillMultiArray(inner, descriptor + 1, remaining - 1, lengths + 1);
            element = inner;
        }
        // Read the data pointer after the allocations, which may move it.
        if (array->m_data != nullptr) array->data()[i] = element;
    }
}
