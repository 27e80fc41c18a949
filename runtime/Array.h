// The nine array classes: header, signed length, element data in the
// relocatable array heap (owner: the m_data field).
#pragma once

#include <cstdint>

#include "runtime/Object.h"

class OperandStack;

class Array : public Object {
public:
    // Takes and clears length x elementSize bytes of data for a length above 0.
    Array(uint16_t classId, int32_t length, int32_t elementSize);
    // Slot 0: frees the element data.
    ~Array() override;
    // Slot 6: the element size in bytes.
    virtual int32_t elementSize() const = 0;

    int32_t m_length;
    void* m_data = nullptr;

    TV_NO_REFERENCE_FIELDS(Array)
};

template <class E, uint16_t Id>
class TypedArray : public Array {
public:
    static constexpr uint16_t kClassId = Id;
    explicit TypedArray(int32_t length) : Array(Id, length, int32_t(sizeof(E))) {}
    int32_t elementSize() const override { return int32_t(sizeof(E)); }
    E* data() const { return static_cast<E*>(m_data); }
    // Bounds-checked element access for native code (a report and a neutral
    // value outside the array).
    E get(int32_t i) const;
    void set(int32_t i, E value);
    TV_NO_REFERENCE_FIELDS(TypedArray)
};

// Elements are references (8 bytes here). The ignored element-type argument
// of the constructor is dropped.
class ObjectArray : public TypedArray<Object*, ClassId::ObjectArray> {
public:
    using TypedArray::TypedArray;
    TV_NO_REFERENCE_FIELDS(ObjectArray)
};
using BoolArray = TypedArray<int8_t, ClassId::BoolArray>;
using ByteArray = TypedArray<int8_t, ClassId::ByteArray>;
using ShortArray = TypedArray<int16_t, ClassId::ShortArray>;
using IntArray = TypedArray<int32_t, ClassId::IntArray>;
using Long64Array = TypedArray<int64_t, ClassId::Long64Array>;
using FloatArray = TypedArray<float, ClassId::FloatArray>;
using DoubleArray = TypedArray<double, ClassId::DoubleArray>;

class CharArray : public TypedArray<char16_t, ClassId::CharArray> {
public:
    using TypedArray::TypedArray;
    // Slot 3: a String of the characters up to the first 0.
    String* toString() override;
    TV_NO_REFERENCE_FIELDS(CharArray)
};

ObjectArray* newObjectArray(int32_t length);
BoolArray* newBoolArray(int32_t length);
ByteArray* newByteArray(int32_t length);
CharArray* newCharArray(int32_t length);
ShortArray* newShortArray(int32_t length);
IntArray* newIntArray(int32_t length);
Long64Array* newLong64Array(int32_t length);
FloatArray* newFloatArray(int32_t length);
DoubleArray* newDoubleArray(int32_t length);

// The two halves of the data allocation, for code that builds an array itself.
void* allocArrayData(Array* array);
void registerArrayData(Array* array, void** field);
void destroyArrayData(Array* array);

// Element operations with the reference check, a check that the array holds
// elements of the operation's width (references only in an ObjectArray) and
// a bounds check; each failure is reported and the store skipped or the load
// answers 0.
void arrayStoreInt(Array* array, int32_t index, int32_t value);
int32_t arrayLoadInt(Array* array, int32_t index);
void arrayStoreRef(ObjectArray* array, int32_t index, Object* value);
Object* arrayLoadRef(ObjectArray* array, int32_t index);
void arrayStoreByte(Array* array, int32_t index, int32_t value);
int32_t arrayLoadByte(Array* array, int32_t index);
void arrayStoreShort(Array* array, int32_t index, int32_t value);
int32_t arrayLoadShort(Array* array, int32_t index);
int32_t arrayLoadChar(Array* array, int32_t index);
void arrayStoreLong(Array* array, int32_t index, int32_t low, int32_t high);
int64_t arrayLoadLong(Array* array, int32_t index);
// Array initialisers: count values into elements 0, 1, ... (cut to the length).
void arrayFillInt(Array* array, int32_t count, const int32_t* values);
void arrayFillByte(Array* array, int32_t count, const int8_t* values);
void arrayFillChar(Array* array, int32_t count, const uint16_t* values);

// Multi-dimensional arrays ("[[I" with lengths 2 and 3: an ObjectArray of
// two IntArrays of three). lengths[0] is the outermost dimension.
Array* newMultiArray(const char* descriptor, int32_t dimensions, const int32_t* lengths);
void fillMultiArray(ObjectArray* array, const char* descriptor, int32_t remaining,
                    const int32_t* lengths);
