// java_lang_Thread and the java_lang_Runnable interface: the layout and the
// members the thread table and the collector need.
#pragma once

#include <cstdint>

#include "runtime/Object.h"

// The interface: one table word, no data.
class java_lang_Runnable {
public:
    virtual void run() = 0;

protected:
    ~java_lang_Runnable() = default;
};

// Fields after the header: the Runnable word, priority, target (the only
// reference field). Not collectable while its thread is registered (class id
// exactly 51).
class java_lang_Thread : public Object, public java_lang_Runnable {
public:
    static constexpr uint16_t kClassId = ClassId::java_lang_Thread;
    static constexpr int32_t kDefaultPriority = 5;

    explicit java_lang_Thread(Object* target = nullptr) : java_lang_Thread(kClassId, target) {}
    // For the thread subclasses, which carry their own class id.
    java_lang_Thread(uint16_t classId, Object* target)
        : Object(classId), priority(kDefaultPriority), target(target) {}

    // Slot 5 (getRunnableInterface): the Runnable word for id 46, else null.
    void* getInterface(int32_t interfaceId) override;
    // Runnable slot 0: the target's run method when a target is set.
    void run() override;

    TV_REFERENCE_FIELDS(java_lang_Thread, &self->target)

    int32_t priority;
    Object* target;
};

// The Runnable word of an object, or null (getInterface (46)).
java_lang_Runnable* runnableOf(Object* object);
