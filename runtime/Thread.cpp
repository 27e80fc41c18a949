#include "runtime/Thread.h"

void* java_lang_Thread::getInterface(int32_t interfaceId) {
    if (interfaceId == ClassId::java_lang_Runnable) return static_cast<java_lang_Runnable*>(this);
    return nullptr;
}

void java_lang_Thread::run() {
    if (target == nullptr) return;
    if (java_lang_Runnable* r = runnableOf(target)) r->run();
}

java_lang_Runnable* runnableOf(Object* object) {
    if (!isLive(object)) return nullptr;
    return static_cast<java_lang_Runnable*>(object->getInterface(ClassId::java_lang_Runnable));
}
