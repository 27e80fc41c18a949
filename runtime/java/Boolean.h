// java_lang_Boolean: the two objects TRUE and FALSE made by the class
// initialiser.
#pragma once

#include <cstdint>

#include "runtime/Object.h"

class String;

class java_lang_Boolean : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_lang_Boolean;

    explicit java_lang_Boolean(bool value) : Object(kClassId), value(value ? 1 : 0) {}
    // A Boolean of the same value.
    bool equals(Object* other) override;
    // String-pool entry 327 for true, 328 for false.
    String* toString() override;
    int32_t hashCode() override { return value; }
    TV_NO_REFERENCE_FIELDS(java_lang_Boolean)

    bool booleanValue() const { return value != 0; }

    uint8_t value;  // 0 or 1
};

struct java_lang_BooleanStatics {
    java_lang_Boolean* s_TRUE;
    java_lang_Boolean* s_FALSE;
};
extern java_lang_BooleanStatics java_lang_Boolean_statics;

// The class initialiser, run by the start-up sequence: makes TRUE and FALSE.
void java_lang_Boolean_clinit();
