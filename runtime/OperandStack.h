// The operand stack of a translated method: tagged 8-byte value slots in the
// method's own frame, so the conservative stack scan sees every reference.
//
// Tags: 0 a primitive (or a null reference), 1 a non-null reference, 2 each
// of the two slots of a long or double (low 32 bits in the lower slot).
#pragma once

#include <cstdint>

#include "runtime/Object.h"

class OperandStack {
public:
    using Value = uint64_t;
    static constexpr uint8_t kPrimitive = 0;
    static constexpr uint8_t kReference = 1;
    static constexpr uint8_t kWide = 2;

    OperandStack() = default;
    // Over capacity value slots and as many tag bytes, all in the caller's frame.
    OperandStack(Value* values, uint8_t* tags, int32_t capacity) { init(values, tags, capacity); }

    void init(Value* values, uint8_t* tags, int32_t capacity) {
        m_values = m_valueTop = values;
        m_tags = m_tagTop = tags;
        m_capacity = capacity;
    }

    int32_t depth() const { return int32_t(m_valueTop - m_values); }
    uint8_t tagAt(int32_t n) const { return m_tagTop[-1 - n]; }     // n below the top
    Value valueAt(int32_t n) const { return m_valueTop[-1 - n]; }

    // ---- the inline pushes and pops of translated code ----
    void pushInt(int32_t value) { push(Value(int64_t(value)), kPrimitive); }
    void pushRef(Object* reference) {
        push(Value(reinterpret_cast<uintptr_t>(reference)),
             reference != nullptr ? kReference : kPrimitive);
    }
    void pushLong(int64_t value) {
        push(Value(uint32_t(uint64_t(value))), kWide);
        push(Value(uint32_t(uint64_t(value) >> 32)), kWide);
    }
    int32_t popInt() { return int32_t(pop()); }
    Object* popRef() { return reinterpret_cast<Object*>(uintptr_t(pop())); }
    int64_t popLong() {
        uint64_t high = uint32_t(pop());
        uint64_t low = uint32_t(pop());
        return int64_t(high << 32 | low);
    }

    // ---- operations ----
    void pushStringConstant(int32_t index);
    void pushNew(int32_t classId);
    // Entry n below the top: a tag-2 entry is the high half of a 64-bit
    // value, a reference its whole slot, anything else its 32-bit value
    // sign-extended.
    int64_t peek(int32_t n) const;
    void replaceWithRef(Object* reference, int32_t n);
    void replaceWithInt(int32_t value, int32_t n);
    void idiv();
    void irem();
    void iand();
    bool popCompareNotEqual();
    bool popTest();
    bool popTestWithNullCheck();
    void popRefChecked(Value& out);
    void popRefCheckedCopy(Value& out);
    void dup2();
    void dup2X1();
    void storeIntElement();
    void storeCharElement();
    void loadRefElement();
    void loadIntElement();
    void loadShortElement();
    void loadByteElement();
    void loadCharElement();
    void arrayLength();
    void instanceOf(int32_t classId);
    void checkCast(int32_t classId);
    void multiANewArray(const char* descriptor, int32_t dimensions);
    void athrow();
    void dump() const;

    Value* m_values = nullptr;
    Value* m_valueTop = nullptr;
    uint8_t* m_tagTop = nullptr;
    uint8_t* m_tags = nullptr;
    int32_t m_capacity = 0;

private:
    void push(Value value, uint8_t tag) {
        if (depth() >= m_capacity) {
            overflow();
            return;
        }
        *m_valueTop++ = value;
        *m_tagTop++ = tag;
    }
    Value pop() {
        if (depth() <= 0) {
            underflow();
            return 0;
        }
        --m_tagTop;
        return *--m_valueTop;
    }
    bool has(int32_t entries) const;
    static void overflow();
    static void underflow();
};

// The value and tag area of one operand stack, for the method's frame.
template <int N>
struct OperandStackStorage {
    OperandStack::Value values[N] = {};
    uint8_t tags[N] = {};
    OperandStack stack() { return OperandStack(values, tags, N); }
};
