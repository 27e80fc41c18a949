// java_util_TimeZone, the abstract time zone, and java_util_TimeZoneImpl, its
// one implementation: a fixed offset from UTC, optionally with a yearly
// daylight period between a start rule and an end rule.
//
// Rule modes: 1 the exact day of the month; 2 the n-th given weekday of the
// month (1 to 5 from the start, -1 to -5 from the end); 3 the first given
// weekday on or after the day; 4 the last given weekday on or before the day.
// Errors are pending java_lang_IllegalArgumentExceptions.
#pragma once

#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Object.h"

class String;

class java_util_TimeZone : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_util_TimeZone;

    // Slot 6: the offset in ms at a local standard date and time.
    virtual int32_t getOffset(int32_t era, int32_t year, int32_t month, int32_t day,
                              int32_t dayOfWeek, int32_t millis) = 0;
    // Slots 7 to 9.
    virtual int32_t getRawOffset() = 0;
    virtual bool useDaylightTime() = 0;
    virtual String* getID() = 0;

    // The default zone (offset 0, no daylight time, no ID), made on the first call.
    static java_util_TimeZone* getDefault();
    // The IDs of the known zones, the same array on every call.
    static ObjectArray* getAvailableIDs();

protected:
    explicit java_util_TimeZone(uint16_t classId) : Object(classId) {}
};

class java_util_TimeZoneImpl : public java_util_TimeZone {
public:
    static constexpr uint16_t kClassId = ClassId::java_util_TimeZoneImpl;

    // Runs the class initialiser when needed; no ID, offset 0, no daylight time.
    java_util_TimeZoneImpl();
    // The same with an offset and an ID; dstSavings 3600000.
    java_util_TimeZoneImpl(int32_t rawOffset, String* ID);
    // A zone with rules; the first failing check raises and ends the
    // constructor (messages: pool entries 250 to 254 for the start rule,
    // 255 to 259 for the end rule, 247 for dstSavings <= 0).
    java_util_TimeZoneImpl(int32_t rawOffset, String* ID, int32_t startMonth, int32_t startDay,
                           int32_t startDayOfWeek, int32_t startTime, int32_t endMonth,
                           int32_t endDay, int32_t endDayOfWeek, int32_t endTime,
                           int32_t dstSavings);

    // Slot 6. A month outside 0 to 11 raises with pool entry 248 and the
    // month; otherwise the 7-argument form with the month's length from the
    // shared table (February 29).
    int32_t getOffset(int32_t era, int32_t year, int32_t month, int32_t day, int32_t dayOfWeek,
                      int32_t millis) override;
    int32_t getRawOffset() override { return rawOffset; }
    bool useDaylightTime() override { return useDaylight; }
    String* getID() override { return ID; }

    // Any argument out of range raises without a message.
    int32_t getOffset(int32_t era, int32_t year, int32_t month, int32_t day, int32_t dayOfWeek,
                      int32_t millis, int32_t monthLength);
    // The IDs of the known zones, filled on the first call under this zone's monitor.
    ObjectArray* getIDs();

    // Check a rule and set its mode; false when a check raised.
    bool decodeStartRule();
    bool decodeEndRule();
    bool decodeRules();

    // -1, 0 or 1: the date before, at or after the rule's moment.
    static int32_t compareToRule(int32_t month, int32_t monthLength, int32_t dayOfMonth,
                                 int32_t dayOfWeek, int64_t millis, int32_t mode,
                                 int32_t ruleMonth, int32_t ruleDayOfWeek, int32_t ruleDay,
                                 int32_t ruleMillis);

    TV_REFERENCE_FIELDS(java_util_TimeZoneImpl, ID, monthLength)

    String* ID = nullptr;
    bool isCustom = false;
    int32_t startMonth = 0;
    int32_t startDay = 0;
    int32_t startDayOfWeek = 0;
    int32_t startTime = 0;
    int32_t endMonth = 0;
    int32_t endDay = 0;
    int32_t endDayOfWeek = 0;
    int32_t endTime = 0;
    int32_t startYear = 0;
    int32_t rawOffset = 0;
    bool useDaylight = false;
    ByteArray* monthLength = nullptr;
    int32_t startMode = 0;
    int32_t endMode = 0;
    int32_t dstSavings = 0;
};

struct java_util_TimeZoneStatics {
    java_util_TimeZone* s_defaultZone;
};
extern java_util_TimeZoneStatics java_util_TimeZone_statics;

struct java_util_TimeZoneImplStatics {
    ObjectArray* s_ids;
    ByteArray* s_monthLength;  // 31, 29, 31, 30, ...: February always 29
    ObjectArray* s_zones;      // the two known zones (IDs: pool entries 249 and 260)
};
extern java_util_TimeZoneImplStatics java_util_TimeZoneImpl_statics;

// The class initialiser: the month table, then the two zones.
void java_util_TimeZoneImpl_clinit();
