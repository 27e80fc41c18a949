/*
 * Runs the larger stack operations of translated methods: arithmetic, tests, slot shuffles, array
 * access, type checks and throwing. An operation that takes operands first asks has() whether
 * enough entries exist, so a short stack is reported once and left as it was instead of being half
 * popped. Operands come off in reverse push order, and results go back through the tagged pushes,
 * which keep the value and tag tops moving together. Array and class work is passed on to runtime
 * functions.
 */
#include "runtime/OperandStack.h"

#include "runtime/Array.h"
#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

#include "log/DebugPrintf.h"

void OperandStack::overflow() {
    DebugPrintf("OperandStack overflow");
    reportRuntimeError();
}

void OperandStack::underflow() {
    DebugPrintf("OperandStack underflow");
    reportRuntimeError();
}

// A negative count is reported as underflow too, so callers may pass an unchecked n. has(0) holds
// even on an empty stack.
bool OperandStack::has(int32_t entries) const {
    if (entries >= 0 && depth() >= entries) return true;
    underflow();
    return false;
}

void OperandStack::pushStringConstant(int32_t index) { pushRef(getStringConstant(index)); }

void OperandStack::pushNew(int32_t classId) { pushRef(newInstance(classId)); }

int64_t OperandStack::peek(int32_t n) const {
    if (n < 0) {
        underflow();
        return 0;
    }
    if (!has(n + 1)) return 0;
    Value value = valueAt(n);
    // The tag decides how the slot is read: a reference must keep all 64 bits, since narrowing it
    // to 32 would cut the pointer.
    if (tagAt(n) == kReference) return int64_t(value);  // references are whole 8-byte slots
    if (tagAt(n) != kWide) return int64_t(int32_t(value));
    // The high half of a long is pushed last, so its low half sits one entry deeper. With high 5
    // at n and low 7 at n + 1 the answer is 5 << 32 | 7. If nothing lies below, the low half
    // counts as 0.
    uint64_t low = n + 1 < depth() ? uint32_t(valueAt(n + 1)) : 0;
    return int64_t(uint64_t(uint32_t(value)) << 32 | low);
}

// Drops n entries and pushes one, so the depth changes by 1 - n; with n = 0 it is a plain push.
void OperandStack::replaceWithRef(Object* reference, int32_t n) {
    if (!has(n)) return;
    m_valueTop -= n;
    m_tagTop -= n;
    pushRef(reference);
}

void OperandStack::replaceWithInt(int32_t value, int32_t n) {
    if (!has(n)) return;
    m_valueTop -= n;
    m_tagTop -= n;
    pushInt(value);
}

void OperandStack::idiv() {
    if (!has(2)) return;
    // The divisor was pushed last and comes off first: pushing 7 then 2 computes 7 / 2.
    int32_t divisor = popInt();
    int32_t dividend = popInt();
    pushInt(javaDiv(dividend, divisor));
}

void OperandStack::irem() {
    if (!has(2)) return;
    int32_t divisor = popInt();
    int32_t dividend = popInt();
    pushInt(javaRem(dividend, divisor));
}

void OperandStack::iand() {
    if (!has(2)) return;
    int32_t b = popInt();
    int32_t a = popInt();
    pushInt(a & b);
}

bool OperandStack::popCompareNotEqual() {
    if (!has(2)) return false;
    // Whole slots are compared, which suits references and ints alike, because pushInt
    // sign-extends and equal ints therefore fill equal slots.
    Value b = pop();
    Value a = pop();
    return a != b;
}

bool OperandStack::popTest() {
    if (!has(1)) return false;
    return pop() != 0;
}

bool OperandStack::popTestWithNullCheck() {
    if (!has(2)) return false;
    // The reference checked is the entry under the top. Both entries are popped whatever the check
    // finds, so the depth always falls by two.
    nullCheck(reinterpret_cast<Object*>(uintptr_t(valueAt(1))));
    Value top = pop();
    pop();
    return top != 0;
}

// Hands back the top entry after null-checking the one beneath it. With fewer than two entries,
// out keeps its old value.
void OperandStack::popRefChecked(Value& out) {
    if (!has(2)) return;
    nullCheck(reinterpret_cast<Object*>(uintptr_t(valueAt(1))));
    out = pop();
    pop();
}

void OperandStack::popRefCheckedCopy(Value& out) { popRefChecked(out); }

void OperandStack::dup2() {
    if (!has(2)) return;
    Value b = valueAt(0), a = valueAt(1);
    uint8_t tb = tagAt(0), ta = tagAt(1);
    push(a, ta);
    push(b, tb);
}

// Turns a b c (c on top) into b c a b c, a net growth of two slots.
void OperandStack::dup2X1() {
    if (!has(3)) return;
    // All three values and tags are copied out before the tops move, because the pushes below
    // overwrite those same slots.
    Value c = valueAt(0), b = valueAt(1), a = valueAt(2);
    uint8_t tc = tagAt(0), tb = tagAt(1), ta = tagAt(2);
    m_valueTop -= 3;
    m_tagTop -= 3;
    push(b, tb);
    push(c, tc);
    push(a, ta);
    push(b, tb);
    push(c, tc);
}

namespace {

Array* asArray(OperandStack::Value v) { return reinterpret_cast<Array*>(uintptr_t(v)); }

}  // namespace

// References are 8-byte elements here: an object array takes the whole slot.
void OperandStack::storeIntElement() {
    if (!has(3)) return;
    // The tag must be read before pop() lowers the tag top, or it would belong to the index.
    bool reference = tagAt(0) == kReference;
    Value value = pop();
    int32_t index = popInt();
    Array* array = asArray(pop());
    if (!nullCheck(array)) return;
    if (array->m_classId == ClassId::ObjectArray) {
        // A null reference carries the primitive tag and value 0, so zero is let through as null
        // and only a non-zero untagged value is refused.
        if (!reference && value != 0) {  // a number is no reference
            DebugPrintf("check cast");
            reportRuntimeError();
            return;
        }
        arrayStoreRef(static_cast<ObjectArray*>(array), index,
                      reinterpret_cast<Object*>(uintptr_t(value)));
    } else {
        arrayStoreInt(array, index, int32_t(value));
    }
}

void OperandStack::storeCharElement() {
    if (!has(3)) return;
    int32_t value = popInt();
    int32_t index = popInt();
    arrayStoreShort(asArray(pop()), index, value);
}

void OperandStack::loadRefElement() {
    if (!has(2)) return;
    int32_t index = popInt();
    Array* array = asArray(pop());
    pushRef(arrayLoadRef(static_cast<ObjectArray*>(array), index));
}

void OperandStack::loadIntElement() {
    if (!has(2)) return;
    int32_t index = popInt();
    pushInt(arrayLoadInt(asArray(pop()), index));
}

void OperandStack::loadShortElement() {
    if (!has(2)) return;
    int32_t index = popInt();
    pushInt(arrayLoadShort(asArray(pop()), index));
}

void OperandStack::loadByteElement() {
    if (!has(2)) return;
    int32_t index = popInt();
    pushInt(arrayLoadByte(asArray(pop()), index));
}

void OperandStack::loadCharElement() {
    if (!has(2)) return;
    int32_t index = popInt();
    pushInt(arrayLoadChar(asArray(pop()), index));
}

void OperandStack::arrayLength() {
    if (!has(1)) return;
    Array* array = asArray(pop());
    // A null array still pushes 0, so one entry is replaced by one entry on either path.
    pushInt(nullCheck(array) ? array->m_length : 0);
}

void OperandStack::instanceOf(int32_t classId) {
    if (!has(1)) return;
    pushInt(::instanceOf(popRef(), classId) ? 1 : 0);
}

void OperandStack::checkCast(int32_t classId) {
    if (!has(1)) return;
    // The reference is read in place, not popped: a cast leaves the operand on the stack, and null
    // passes for every class.
    Object* reference = reinterpret_cast<Object*>(uintptr_t(valueAt(0)));
    if (reference != nullptr && !::instanceOf(reference, classId)) {
        DebugPrintf("check cast");
        reportRuntimeError();
    }
}

void OperandStack::multiANewArray(const char* descriptor, int32_t dimensions) {
    // The upper limit matches the size of the lengths buffer below, and has() is asked only once
    // the count is in range.
    if (dimensions < 1 || dimensions > 255 || !has(dimensions)) {
        DebugPrintf("multiANewArray dimensions=%d", dimensions);
        reportRuntimeError();
        return;
    }
    int32_t lengths[255];
    // The last dimension is on top, so the array is filled from its end: pushing 3 then 4 gives
    // lengths {3, 4}.
    for (int32_t i = dimensions - 1; i >= 0; --i) lengths[i] = popInt();
    pushRef(newMultiArray(descriptor, dimensions, lengths));
}

void OperandStack::athrow() {
    if (!has(1)) return;
    Object* throwable = popRef();
    if (!nullCheck(throwable)) return;
    // The downcast below is valid only for a Throwable, so any other object is reported and never
    // becomes the pending exception.
    if (!::instanceOf(throwable, ClassId::java_lang_Throwable)) {
        DebugPrintf("check cast");
        reportRuntimeError();
        return;
    }
    setPendingException(static_cast<java_lang_Throwable*>(throwable));
}

void OperandStack::dump() const {
    DebugPrintf("OperandStack dump:");
    // Walks from the top down and prints the top as -1, the next as -2. Only non-null references
    // are asked for a class record; the rest show "?".
    for (int32_t n = 0; n < depth(); ++n) {
        Value value = valueAt(n);
        const char* name = "?";
        if (tagAt(n) == kReference && value != 0) {
            Class* record = getClassRecord(reinterpret_cast<Object*>(uintptr_t(value)));
            if (record != nullptr && record->m_name != nullptr) name = record->m_name;
        }
        // A reference is shown whole; every other slot holds 32 bits.
        unsigned long shown = tagAt(n) == kReference ? static_cast<unsigned long>(value)
                                                     : static_cast<unsigned long>(uint32_t(value));
        DebugPrintf("\t%d value=0x%lx class=%s", -1 - n, shown, name);
    }
}
