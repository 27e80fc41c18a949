// java_util_Calendar, java_util_CalendarImpl (the text forms) and
// java_util_Date.
//
// The Calendar converts between a point in time (ms since 1 January 1970
// UTC) and fields packed into two words, in a time zone: Gregorian from
// 15 October 1582, Julian before; years count astronomically (no era). The
// whole system shares one Calendar (getInstance). HOUR answers 1 to 12 (12
// at midnight and noon); set accepts YEAR, MONTH, DATE, AM_PM, HOUR,
// HOUR_OF_DAY, MINUTE, SECOND and MILLISECOND and cuts each value to its
// packed width. Errors are pending exceptions. No member takes a lock.
//
// A Date keeps its own time: it still sets the shared Calendar when it is
// made or set, but reads its time from itself.
#pragma once

#include <cstdint>

#include "runtime/Array.h"
#include "runtime/Object.h"

class String;
class java_util_Date;
class java_util_TimeZone;

class java_util_Calendar : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_util_Calendar;

    static constexpr int32_t YEAR = 1;
    static constexpr int32_t MONTH = 2;
    static constexpr int32_t DATE = 5;
    static constexpr int32_t DAY_OF_MONTH = 5;
    static constexpr int32_t DAY_OF_WEEK = 7;
    static constexpr int32_t AM_PM = 9;
    static constexpr int32_t HOUR = 10;
    static constexpr int32_t HOUR_OF_DAY = 11;
    static constexpr int32_t MINUTE = 12;
    static constexpr int32_t SECOND = 13;
    static constexpr int32_t MILLISECOND = 14;
    static constexpr int32_t JANUARY = 0, FEBRUARY = 1, MARCH = 2, APRIL = 3, MAY = 4, JUNE = 5,
                             JULY = 6, AUGUST = 7, SEPTEMBER = 8, OCTOBER = 9, NOVEMBER = 10,
                             DECEMBER = 11;
    static constexpr int32_t SUNDAY = 1, MONDAY = 2, TUESDAY = 3, WEDNESDAY = 4, THURSDAY = 5,
                             FRIDAY = 6, SATURDAY = 7;
    static constexpr int32_t AM = 0, PM = 1;

    static constexpr int64_t kDayMillis = 86400000;
    static constexpr int64_t kEpochJulianDay = 2440588;
    // 15 October 1582 (Gregorian) 00:00 UTC.
    static constexpr int64_t kGregorianCutover = -12219292800000LL;

    // The default zone, the wall clock, the fields from it; makes the day
    // tables on first use.
    java_util_Calendar();

    // Slot 1: another Calendar with the same time and an equal zone.
    bool equals(Object* obj) override;
    // Slot 6: YEAR, MONTH, DATE and dayOfWeek from local milliseconds.
    virtual void fieldsFromMillis(int64_t localMillis);
    // Slot 7: the Julian day number of the date fields in either calendar.
    virtual int64_t julianDayOf(bool gregorian, int32_t year);

    // The shared Calendar, made on the first call.
    static java_util_Calendar* getInstance();
    // The shared Calendar with its zone set.
    static java_util_Calendar* getInstance(java_util_TimeZone* zone);

    int64_t getTimeInMillis();
    void setTimeInMillis(int64_t ms);
    // The same Date object on every call, set to the current time.
    java_util_Date* getTime();
    void setTime(java_util_Date* date);
    java_util_TimeZone* getTimeZone();
    void setTimeZone(java_util_TimeZone* zone);
    // The zone's raw plus daylight offset at the time.
    int32_t getZoneOffset();
    // Another field number raises java_lang_ArrayIndexOutOfBoundsException.
    int32_t get(int32_t field);
    void set(int32_t field, int32_t value);
    bool before(Object* obj);
    bool after(Object* obj);

    // The fields from the time, in the zone.
    void computeFields();
    // The time from the fields; the zone's checks may raise, and then the
    // time stays as it was.
    void computeTime();

    static int64_t julianDayToMillis(int64_t julianDay);
    // 1 = Sunday.
    static int32_t dayOfWeekOf(int64_t julianDay);
    // Quotient rounded toward minus infinity.
    static int64_t floorDivide(int64_t numerator, int64_t denominator);

    TV_REFERENCE_FIELDS(java_util_Calendar, zone, cachedDate)

    // Bits 0-9 MILLISECOND, 10-15 SECOND, 16-21 MINUTE, 22-31 HOUR_OF_DAY.
    int32_t packedTime = 0;
    // Bits 0-4 DATE, 5-8 MONTH, 9-31 YEAR.
    int32_t packedDate = 0;
    int32_t dayOfWeek = 0;  // 0 until computed
    int64_t time = 0;
    bool isTimeSet = false;
    java_util_TimeZone* zone = nullptr;
    java_util_Date* cachedDate = nullptr;
    int32_t pendingHour = -1;
    int32_t pendingAmPm = -1;

private:
    void setHourOfDay(int32_t hour);
    // Both the time and the fields current (computing the time when stale).
    bool bringFieldsUp();
    bool zoneUsable();
};

// The text conversions. Nothing creates an instance.
class java_util_CalendarImpl : public java_util_Calendar {
public:
    static constexpr uint16_t kClassId = ClassId::java_util_CalendarImpl;

    java_util_CalendarImpl() = delete;

    // "Thu Jan 01 00:00:00 <ID> 1970" from the pool's day and month names;
    // the ID and its space only when the ID has characters. Null: pool entry 271.
    static String* toString(java_util_Calendar* c);
    // "1970 01 01 00 00 00 +0000"; null: pool entry 291.
    static String* toFieldString(java_util_Calendar* c);
};

class java_util_Date : public Object {
public:
    static constexpr uint16_t kClassId = ClassId::java_util_Date;

    // The wall clock.
    java_util_Date();
    explicit java_util_Date(int64_t ms);

    // Slot 1: a Date with the same time.
    bool equals(Object* obj) override;
    // Slot 3: the shared Calendar's text form at this Date's time.
    String* toString() override;
    // Slot 4: high word XOR low word of the time.
    int32_t hashCode() override;

    int64_t getTime();
    void setTime(int64_t ms);

    TV_REFERENCE_FIELDS(java_util_Date, calendar)

    java_util_Calendar* calendar = nullptr;
    int64_t millis = 0;
};

struct java_util_CalendarStatics {
    java_util_Calendar* s_instance;
    IntArray* s_monthStartDays;      // days before each month, ordinary year
    IntArray* s_leapMonthStartDays;  // the same in a leap year
};
extern java_util_CalendarStatics java_util_Calendar_statics;

struct java_util_CalendarImplStatics {
    ObjectArray* s_dayNames;    // pool entries 284 to 290 (index DAY_OF_WEEK - 1)
    ObjectArray* s_monthNames;  // pool entries 272 to 283 (index MONTH)
};
extern java_util_CalendarImplStatics java_util_CalendarImpl_statics;
