/*
 * Makes the two shared Boolean objects when the class initialiser runs, and gives a Boolean its
 * comparison and its text; both statics start out null.
 */
#include "runtime/java/Boolean.h"

#include "runtime/ClassRegistry.h"
#include "runtime/StaticClass.h"

java_lang_BooleanStatics java_lang_Boolean_statics;
TV_STATIC_RUN(ClassId::java_lang_Boolean, java_lang_Boolean_statics,
              &java_lang_BooleanStatics::s_TRUE, &java_lang_BooleanStatics::s_FALSE);

bool java_lang_Boolean::equals(Object* other) {
    // The values are compared, not the addresses, so a separately made Boolean equals the shared
    // one of the same value.
    return instanceOf(other, kClassId) && static_cast<java_lang_Boolean*>(other)->value == value;
}

String* java_lang_Boolean::toString() { return getStringConstant(value != 0 ? 327 : 328); }

void java_lang_Boolean_clinit() {
    java_lang_Boolean_statics.s_TRUE = newObject<java_lang_Boolean>(true);
    java_lang_Boolean_statics.s_FALSE = newObject<java_lang_Boolean>(false);
}
TV_CLASS_INITIALISER(ClassId::java_lang_Boolean, java_lang_Boolean_clinit);
