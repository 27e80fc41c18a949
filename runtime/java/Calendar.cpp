/*
 * Converts between a time in milliseconds since 1970 and local calendar fields, and formats the
 * result. A calendar holds both forms, and each can be stale: set changes the packed fields and
 * clears isTimeSet and dayOfWeek, getTimeInMillis then works out the time through computeTime, and
 * computeFields goes the other way. A Date keeps its own milliseconds but works through the one
 * shared calendar, so creating, setting or printing a Date moves that calendar. Zone lookups can
 * leave an exception pending, which is tested before their results are used.
 */
#include "runtime/java/Calendar.h"

#include <algorithm>
#include <climits>

#include "runtime/ClassRegistry.h"
#include "runtime/Exceptions.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"
#include "runtime/java/System.h"
#include "runtime/java/TimeZone.h"

#include "log/DebugPrintf.h"

java_util_CalendarStatics java_util_Calendar_statics;
TV_STATIC_RUN(ClassId::java_util_Calendar, java_util_Calendar_statics,
              &java_util_CalendarStatics::s_instance, &java_util_CalendarStatics::s_monthStartDays,
              &java_util_CalendarStatics::s_leapMonthStartDays);

java_util_CalendarImplStatics java_util_CalendarImpl_statics;
TV_STATIC_RUN(ClassId::java_util_CalendarImpl, java_util_CalendarImpl_statics,
              &java_util_CalendarImplStatics::s_dayNames,
              &java_util_CalendarImplStatics::s_monthNames);

namespace {

// A 12-hour clock hour (12 is noon or midnight) and AM/PM as hour of day.
int32_t hourOfDay(int32_t hour, int32_t amPm) {
    // 3 PM gives 15, 12 PM stays 12 and 12 AM gives 0. A value other than PM counts as AM.
    if (amPm == java_util_Calendar::PM) return hour == 12 ? 12 : hour + 12;
    return hour == 12 ? 0 : hour;
}

constexpr int32_t kMonthStart[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
constexpr int32_t kLeapMonthStart[12] = {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335};
constexpr int64_t kDay = java_util_Calendar::kDayMillis;

// A pending exception does not unwind the C++ stack: the call that raised it returns normally, so
// callers have to ask here before they go on.
bool raised() { return getPendingException() != nullptr; }

// For a positive d the result is 0 to d - 1 even when n is negative: -1 modulo a day is 86399999,
// the last millisecond of the day before.
int64_t floorMod(int64_t n, int64_t d) { return n - java_util_Calendar::floorDivide(n, d) * d; }

// a + b, pinned to the 64-bit range when it overflows.
int64_t pinnedSum(int64_t a, int64_t b) {
    int64_t sum;
    if (!__builtin_add_overflow(a, b, &sum)) return sum;
    // Only two operands of the same sign can overflow, so the sign of a alone tells which end was
    // passed.
    return a > 0 ? INT64_MAX : INT64_MIN;
}

IntArray* makeDayTable(const int32_t (&days)[12]) {
    IntArray* table = newIntArray(12);
    if (table != nullptr) arrayFillInt(table, 12, days);
    return table;
}

void makeDayTables() {
    java_util_CalendarStatics& s = java_util_Calendar_statics;
    // Tested one by one, so a table whose allocation failed is tried again by the next calendar
    // constructed.
    if (s.s_monthStartDays == nullptr) s.s_monthStartDays = makeDayTable(kMonthStart);
    if (s.s_leapMonthStartDays == nullptr) s.s_leapMonthStartDays = makeDayTable(kLeapMonthStart);
}

// Days before a month (0 to 11) from the day tables.
int32_t monthStart(bool leap, int32_t month) {
    const java_util_CalendarStatics& s = java_util_Calendar_statics;
    IntArray* table = leap ? s.s_leapMonthStartDays : s.s_monthStartDays;
    // Falls back on the constants while a table is missing, so date arithmetic does not depend on
    // the allocation. The month is used as an index unchecked and must be 0 to 11.
    if (table != nullptr && table->data() != nullptr) return table->data()[month];
    return leap ? kLeapMonthStart[month] : kMonthStart[month];
}

// Month counts from 0, date from 1 and dayOfWeek from 1 for Sunday to 7 for Saturday. Year 0 comes
// directly before year 1.
struct CivilDate {
    int64_t year;
    int32_t month;
    int32_t date;
    int32_t dayOfWeek;
};

// The date of local milliseconds: Gregorian from the cut-over, Julian before.
CivilDate civilDateOf(int64_t ms) {
    using C = java_util_Calendar;
    int64_t days = C::floorDivide(ms, kDay);
    int64_t year;
    int64_t dayOfYear;
    bool leap;
    int64_t w;
    if (ms >= C::kGregorianCutover) {
        // g counts days from 1 January of year 1, and whole 400, 100, 4 and 1 year spans are taken
        // off in turn. For 1 January 1970 g is 719162: the quotients are 4, 3, 17 and 1 with 0
        // left over, so 1969 full years have passed and the date is day 0 of 1970.
        int64_t g = days + 719162;
        int64_t q400 = C::floorDivide(g, 146097);
        int64_t r = g - q400 * 146097;
        int64_t q100 = r / 36524;
        r %= 36524;
        int64_t q4 = r / 1461;
        r %= 1461;
        int64_t q1 = r / 365;
        r %= 365;
        year = 400 * q400 + 100 * q100 + 4 * q4 + q1;
        // A quotient of 4 occurs only on the last day of a leap year that closes its span. For 31
        // December 2000 q100 is 4 and the sum is already 2000, so the year is not raised and the
        // day is 365.
        if (q100 == 4 || q1 == 4) {
            dayOfYear = 365;
        } else {
            dayOfYear = r;
            ++year;
        }
        leap = year % 4 == 0 && (year % 100 != 0 || year % 400 == 0);
        w = (g + 1) % 7;
    } else {
        int64_t j = days + 719164;
        // Each Julian 4-year span has 1461 days, and floor division keeps years before 1 in order.
        // With days at -719164, j is 0 and the year is 4 * 366 / 1461 = 1, day 0.
        year = C::floorDivide(4 * (days + 719530), 1461);
        dayOfYear = j - 365 * (year - 1) - C::floorDivide(year - 1, 4);
        leap = year % 4 == 0;
        w = (j - 1) % 7;
    }
    // Treats February as if it had 30 days, which makes the month a plain division. 1 March of a
    // common year is day 59: with 2 added, (12 * 61 + 6) / 367 = 2, which is March, while the bare
    // 59 would give 1.
    int64_t correction = dayOfYear >= (leap ? 60 : 59) ? (leap ? 1 : 2) : 0;
    int32_t month = int32_t(C::floorDivide(12 * (dayOfYear + correction) + 6, 367));
    int32_t date = int32_t(dayOfYear - monthStart(leap, month) + 1);
    // The remainder w is negative for days far enough back; -1 stands for Saturday and becomes 7.
    return {year, month, date, int32_t(w < 0 ? w + 8 : w + 1)};
}

void appendTwoDigits(StringBuffer* text, int32_t value) {
    if (value < 10) text->append(char16_t('0'));
    text->append(value);
}

// A value from 0 to 999 gets leading zeros up to four digits; others are
// written as they are.
String* fourDigits(int32_t value) {
    StringBuffer* text = newObject<StringBuffer>(8);
    if (text == nullptr) return nullptr;
    if (value >= 0 && value <= 999) {
        text->append(char16_t('0'));
        if (value < 100) text->append(char16_t('0'));
        if (value < 10) text->append(char16_t('0'));
    }
    text->append(value);
    return text->toString();
}

ObjectArray* makeNameTable(int32_t firstEntry, int32_t count) {
    ObjectArray* names = newObjectArray(count);
    if (names == nullptr || names->data() == nullptr) return nullptr;
    for (int32_t i = 0; i < count; ++i) names->data()[i] = getStringConstant(firstEntry + i);
    return names;
}

void makeNameTables() {
    java_util_CalendarImplStatics& s = java_util_CalendarImpl_statics;
    if (s.s_dayNames == nullptr) s.s_dayNames = makeNameTable(284, 7);
    if (s.s_monthNames == nullptr) s.s_monthNames = makeNameTable(272, 12);
}

String* nameAt(ObjectArray* names, int32_t index) {
    // The packed month has four bits and can hold 12 to 15, past the end of the month names, so
    // the index is checked here.
    if (names == nullptr || names->data() == nullptr || index < 0 || index >= names->m_length)
        return nullptr;
    return static_cast<String*>(names->data()[index]);
}

}  // namespace

// ---- java_util_Calendar: construction and the shared instance ----------------------------

java_util_Calendar::java_util_Calendar() : Object(kClassId) {
    makeDayTables();
    // The zone and the time have to be in place before computeFields, which reads both.
    zone = java_util_TimeZone::getDefault();
    time = java_lang_System::wallClockMillis();
    isTimeSet = true;
    dayOfWeek = 0;
    computeFields();
}

java_util_Calendar* java_util_Calendar::getInstance() {
    java_util_CalendarStatics& s = java_util_Calendar_statics;
    // Made on first use and then handed to every caller, so one caller's time, fields and zone are
    // seen by the next.
    if (s.s_instance == nullptr) s.s_instance = newObject<java_util_Calendar>();
    return s.s_instance;
}

java_util_Calendar* java_util_Calendar::getInstance(java_util_TimeZone* zone) {
    java_util_Calendar* c = getInstance();
    if (c != nullptr) c->setTimeZone(zone);
    return c;
}

// ---- arithmetic ----------------------------------------------------------------------

int64_t java_util_Calendar::floorDivide(int64_t numerator, int64_t denominator) {
    int64_t q = numerator / denominator;
    // C++ division rounds towards zero, so an inexact quotient of operands with unlike signs is
    // lowered by one: -1 / 86400000 is 0 and becomes -1.
    if ((numerator % denominator != 0) && ((numerator < 0) != (denominator < 0))) --q;
    return q;
}

int64_t java_util_Calendar::julianDayToMillis(int64_t julianDay) {
    return (julianDay - kEpochJulianDay) * kDay;
}

int32_t java_util_Calendar::dayOfWeekOf(int64_t julianDay) {
    // Day 2440588, 1 January 1970, leaves 4 and gives 5, a Thursday.
    int64_t r = (julianDay + 1) % 7;
    return int32_t(r < 0 ? r + 8 : r + 1);
}

void java_util_Calendar::fieldsFromMillis(int64_t localMillis) {
    CivilDate d = civilDateOf(localMillis);
    // Date in bits 0 to 4, month in bits 5 to 8, year from bit 9 up, so 1 January 1970 is 1970 *
    // 512 + 1 = 1008641. The year is shifted as unsigned because it may be negative.
    packedDate = int32_t(uint32_t(d.year) << 9) | (d.month << 5) | d.date;
    dayOfWeek = d.dayOfWeek;
}

int64_t java_util_Calendar::julianDayOf(bool gregorian, int32_t year) {
    int64_t y = year;
    int32_t month = (packedDate >> 5) & 15;
    // set stores any month from 0 to 15, so 12 to 15 run on into the next year: month 13 of 2001
    // is February 2002.
    if (month >= 12) {
        y += month / 12;
        month %= 12;
    }
    bool leap = y % 4 == 0;
    // The day number just before 1 January of year y by the Julian rule; the Gregorian branch
    // takes out the century leap days. For 1 January 1970 this is 2440600, corrected by 4 - 19 + 2
    // to 2440587, and the date 1 makes it 2440588.
    int64_t d = 365 * (y - 1) + floorDivide(y - 1, 4) + 1721423;
    if (gregorian) {
        leap = leap && (y % 100 != 0 || y % 400 == 0);
        d += floorDivide(y - 1, 400) - floorDivide(y - 1, 100) + 2;
    }
    // The date is added without a check against the month's length: 31 April becomes 1 May, and
    // date 0 the last day of the month before.
    return d + monthStart(leap, month) + (packedDate & 31);
}

bool java_util_Calendar::zoneUsable() {
    if (isLive(zone)) return true;
    DebugPrintf("Calendar: no zone");
    reportRuntimeError();
    return false;
}

void java_util_Calendar::computeFields() {
    if (!zoneUsable()) return;
    int32_t raw = zone->getRawOffset();
    int64_t local = pinnedSum(time, raw);
    // The fields are first set in standard time, because the zone needs a date and a time of day
    // to tell its offset. The get calls below read the packed values directly and do not start
    // another computation.
    fieldsFromMillis(local);
    int64_t inDay = local - (local / kDay) * kDay;
    // The remainder of a negative time is negative, so a day is added to count from midnight.
    if (inDay < 0) inDay += kDay;
    int32_t offset = zone->getOffset(1, get(YEAR), get(MONTH), get(DATE), dayOfWeek, int32_t(inDay));
    if (raised()) return;
    int64_t dst = int64_t(offset) - raw;
    inDay += dst;
    // Daylight saving can push the time past midnight, and then the date is worked out again.
    // 23:30 plus one hour is 88200000 ms, which becomes 00:30 on the next day.
    if (inDay >= kDay) {
        inDay -= kDay;
        fieldsFromMillis(pinnedSum(local, dst));
    }
    int32_t hour = int32_t(inDay / 3600000);
    int32_t minute = int32_t(inDay / 60000 % 60);
    int32_t second = int32_t(inDay / 1000 % 60);
    int32_t millisecond = int32_t(inDay % 1000);
    // Milliseconds in bits 0 to 9, seconds from bit 10, minutes from bit 16 and the hour from bit
    // 22; get and set rely on the same layout.
    packedTime = int32_t(uint32_t(hour) << 22) | (minute << 16) | (second << 10) | millisecond;
}

void java_util_Calendar::computeTime() {
    if (!zoneUsable()) return;
    int32_t year = get(YEAR);
    bool gregorian = year >= 1582;
    int64_t d = julianDayOf(gregorian, year);
    int64_t midnight = julianDayToMillis(d);
    // The year alone does not settle the calendar in 1582. 4 October 1582 counted as Gregorian
    // falls before the cut-over, so it is counted again as Julian, which lands 10 days later.
    if (gregorian != (midnight >= kGregorianCutover) && d != -106749550580LL) {
        d = julianDayOf(!gregorian, year);
        midnight = julianDayToMillis(d);
    }
    int64_t hour = (packedTime >> 22) & 31;
    // The 64-bit hour carries the whole sum into 64 bits. Minutes and seconds of 60 to 63, which
    // their six bits can hold, simply carry over: 10:61 is 11:01.
    int64_t local = midnight + ((hour * 60 + get(MINUTE)) * 60 + get(SECOND)) * 1000 + get(MILLISECOND);
    int32_t raw = zone->getRawOffset();
    int32_t offset = zone->getOffset(1, year, get(MONTH), get(DATE), dayOfWeekOf(d),
                                     int32_t(floorMod(local, kDay)));
    if (raised()) return;
    int64_t dst = int64_t(offset) - raw;
    // Takes off the whole zone offset, since dst + raw is offset: 12:00 with one hour of each is
    // 10:00 UTC.
    time = local - dst - raw;
}

// ---- time and zone ---------------------------------------------------------------------

int64_t java_util_Calendar::getTimeInMillis() {
    if (!isTimeSet) {
        computeTime();
        // isTimeSet stays false here, so the next call tries again. The 0 is no valid time, and
        // callers have to test for the exception.
        if (raised()) return 0;
        isTimeSet = true;
    }
    return time;
}

void java_util_Calendar::setTimeInMillis(int64_t ms) {
    time = ms;
    isTimeSet = true;
    dayOfWeek = 0;
    computeFields();
}

java_util_Date* java_util_Calendar::getTime() {
    int64_t ms = getTimeInMillis();
    if (raised()) return nullptr;
    // One Date is kept and updated in place, so a Date from an earlier call changes along with
    // this one.
    if (cachedDate == nullptr) {
        cachedDate = newObject<java_util_Date>(ms);
    } else {
        cachedDate->setTime(ms);
    }
    return cachedDate;
}

void java_util_Calendar::setTime(java_util_Date* date) {
    if (!nullCheck(date)) return;
    setTimeInMillis(date->getTime());
}

java_util_TimeZone* java_util_Calendar::getTimeZone() { return zone; }

void java_util_Calendar::setTimeZone(java_util_TimeZone* newZone) {
    if (!nullCheck(newZone)) return;
    zone = newZone;
    // Fields changed by set but not yet turned into a time are read in the new zone, as zone has
    // already been replaced: 12:00 stays 12:00. With a time already set, the instant is kept and
    // the fields move instead.
    if (!isTimeSet) {
        getTimeInMillis();
        if (raised()) return;
    }
    computeFields();
}

bool java_util_Calendar::bringFieldsUp() {
    // A dayOfWeek of 0 marks fields changed since they were last computed. The time is taken from
    // them first and the fields are then rebuilt from it, which also normalises them: a set 31
    // April reads as 1 May afterwards.
    if (dayOfWeek != 0) return true;
    getTimeInMillis();
    if (raised()) return false;
    computeFields();
    return !raised();
}

int32_t java_util_Calendar::getZoneOffset() {
    if (!bringFieldsUp() || !zoneUsable()) return 0;
    int32_t raw = zone->getRawOffset();
    // Follows the same steps as computeFields, with standard local time for the lookup, but leaves
    // the packed fields alone.
    int64_t local = pinnedSum(time, raw);
    CivilDate d = civilDateOf(local);
    return zone->getOffset(1, int32_t(d.year), d.month, d.date, d.dayOfWeek,
                           int32_t(floorMod(local, kDay)));
}

// ---- fields ----------------------------------------------------------------------------

int32_t java_util_Calendar::get(int32_t field) {
    // Only DAY_OF_WEEK brings stale fields up to date. The others return what is packed, so a date
    // set to 31 in April still reads 31 until something recomputes the fields.
    switch (field) {
        case YEAR:
            return packedDate >> 9;
        case MONTH:
            return (packedDate >> 5) & 15;
        case DATE:
            return packedDate & 31;
        case DAY_OF_WEEK:
            if (!bringFieldsUp()) return 0;
            return dayOfWeek;
        case AM_PM:
            return get(HOUR_OF_DAY) >= 12 ? PM : AM;
        case HOUR: {
            int32_t hour = get(HOUR_OF_DAY) % 12;
            return hour == 0 ? 12 : hour;
        }
        case HOUR_OF_DAY:
            return packedTime >> 22;
        case MINUTE:
            return (packedTime >> 16) & 63;
        case SECOND:
            return (packedTime >> 10) & 63;
        case MILLISECOND:
            return packedTime & 1023;
        default:
            throwNew(ClassId::java_lang_ArrayIndexOutOfBoundsException);
            return 0;
    }
}

void java_util_Calendar::setHourOfDay(int32_t hour) {
    packedTime = (packedTime & 0x3FFFFF) | int32_t(uint32_t(hour) << 22);
}

void java_util_Calendar::set(int32_t field, int32_t value) {
    // Cleared before the field is looked at, so the time is worked out again even after an unknown
    // field number.
    isTimeSet = false;
    dayOfWeek = 0;
    switch (field) {
        case YEAR:
            packedDate = (packedDate & 0x1FF) | int32_t(uint32_t(value) << 9);
            break;
        case MONTH:
            // Only the low bits are kept, here and for the date, minute, second and millisecond,
            // so a large value cannot spill into its neighbours.
            packedDate = (packedDate & ~(15 << 5)) | ((value & 15) << 5);
            break;
        case DATE:
            packedDate = (packedDate & ~31) | (value & 31);
            break;
        case HOUR_OF_DAY:
            // A full hour of day settles both halves of the 12-hour clock, so a waiting HOUR or
            // AM_PM is forgotten.
            setHourOfDay(value % 24);
            pendingHour = -1;
            pendingAmPm = -1;
            break;
        case HOUR: {
            int32_t hour = std::min(value, 12);
            // HOUR and AM_PM may be set in either order: the first waits in its pending field,
            // where -1 means none, and the second combines the two. HOUR 3 stores 3 for now, and a
            // following PM turns it into 15.
            if (pendingAmPm == -1) {
                setHourOfDay(hour);
                pendingHour = hour;
                break;
            }
            setHourOfDay(hourOfDay(hour, pendingAmPm));
            pendingHour = -1;
            pendingAmPm = -1;
            break;
        }
        case AM_PM: {
            if (pendingHour == -1) {
                // Without a waiting hour the packed hour does not change yet; the next HOUR uses
                // this half of the day.
                pendingAmPm = value;
                break;
            }
            setHourOfDay(hourOfDay(pendingHour, value));
            pendingHour = -1;
            pendingAmPm = -1;
            break;
        }
        case MINUTE:
            packedTime = (packedTime & ~(63 << 16)) | ((value & 63) << 16);
            break;
        case SECOND:
            packedTime = (packedTime & ~(63 << 10)) | ((value & 63) << 10);
            break;
        case MILLISECOND:
            packedTime = (packedTime & ~1023) | (value & 1023);
            break;
        default:
            throwNew(ClassId::java_lang_ArrayIndexOutOfBoundsException);
            break;
    }
}

// ---- comparison ------------------------------------------------------------------------

bool java_util_Calendar::equals(Object* obj) {
    if (obj == this) return true;
    if (!instanceOf(obj, kClassId)) return false;
    auto* other = static_cast<java_util_Calendar*>(obj);
    int64_t mine = getTimeInMillis();
    if (raised()) return false;
    int64_t theirs = other->getTimeInMillis();
    if (raised()) return false;
    // The zones have to match too, so two calendars at the same instant in different zones are
    // unequal although neither is before or after the other.
    return mine == theirs && isLive(zone) && zone->equals(other->zone);
}

bool java_util_Calendar::before(Object* obj) {
    if (!instanceOf(obj, kClassId)) return false;
    int64_t mine = getTimeInMillis();
    if (raised()) return false;
    int64_t theirs = static_cast<java_util_Calendar*>(obj)->getTimeInMillis();
    return !raised() && mine < theirs;
}

bool java_util_Calendar::after(Object* obj) {
    if (!instanceOf(obj, kClassId)) return false;
    int64_t mine = getTimeInMillis();
    if (raised()) return false;
    int64_t theirs = static_cast<java_util_Calendar*>(obj)->getTimeInMillis();
    return !raised() && mine > theirs;
}

// ---- java_util_CalendarImpl ------------------------------------------------------------

String* java_util_CalendarImpl::toString(java_util_Calendar* c) {
    if (c == nullptr) return getStringConstant(271);
    makeNameTables();
    // Brings the fields up to date first.
    int32_t dayOfWeek = c->get(DAY_OF_WEEK);
    if (raised()) return nullptr;
    String* id = isLive(c->zone) ? c->zone->getID() : nullptr;
    if (id == nullptr) id = getStringConstant(14);
    int32_t idLength = id != nullptr ? id->length() : 0;
    String* year = fourDigits(c->get(YEAR));
    StringBuffer* text =
        newObject<StringBuffer>(idLength + (year != nullptr ? year->length() : 0) + 25);
    if (text == nullptr) return nullptr;
    const java_util_CalendarImplStatics& s = java_util_CalendarImpl_statics;
    text->append(nameAt(s.s_dayNames, dayOfWeek - 1));
    text->append(char16_t(' '));
    text->append(nameAt(s.s_monthNames, c->get(MONTH)));
    text->append(char16_t(' '));
    appendTwoDigits(text, c->get(DATE));
    text->append(char16_t(' '));
    appendTwoDigits(text, c->get(HOUR_OF_DAY));
    text->append(char16_t(':'));
    appendTwoDigits(text, c->get(MINUTE));
    text->append(char16_t(':'));
    appendTwoDigits(text, c->get(SECOND));
    text->append(char16_t(' '));
    // An empty zone name is left out together with its space, so no double space appears before
    // the year.
    if (idLength > 0) {
        text->append(id);
        text->append(char16_t(' '));
    }
    text->append(year);
    return text->toString();
}

String* java_util_CalendarImpl::toFieldString(java_util_Calendar* c) {
    if (c == nullptr) return getStringConstant(291);
    makeNameTables();
    // No day of the week is asked for here, so the fields are printed as they are packed, even
    // when set has changed them.
    String* year = fourDigits(c->get(YEAR));
    StringBuffer* text = newObject<StringBuffer>((year != nullptr ? year->length() : 0) + 25);
    if (text == nullptr) return nullptr;
    text->append(year);
    text->append(char16_t(' '));
    // Months are stored from 0, so 1 is added for display.
    for (int32_t value : {c->get(MONTH) + 1, c->get(DATE), c->get(HOUR_OF_DAY), c->get(MINUTE),
                          c->get(SECOND)}) {
        appendTwoDigits(text, value);
        text->append(char16_t(' '));
    }
    // The raw offset only, without daylight saving. The sign is written separately and the digits
    // come from the magnitude: -12600000 ms is -210 minutes and prints as -0330.
    int32_t minutes = isLive(c->zone) ? c->zone->getRawOffset() / 60000 : 0;
    text->append(char16_t(minutes < 0 ? '-' : '+'));
    int32_t magnitude = minutes < 0 ? -minutes : minutes;
    appendTwoDigits(text, magnitude / 60);
    appendTwoDigits(text, magnitude % 60);
    return text->toString();
}

// ---- java_util_Date --------------------------------------------------------------------

java_util_Date::java_util_Date() : java_util_Date(java_lang_System::wallClockMillis()) {}

java_util_Date::java_util_Date(int64_t ms) : Object(kClassId) {
    calendar = java_util_Calendar::getInstance();
    if (calendar != nullptr) calendar->setTimeInMillis(ms);
    // The Date keeps its own copy, so getTime stays right after others have moved the shared
    // calendar.
    millis = ms;
}

int64_t java_util_Date::getTime() { return millis; }

void java_util_Date::setTime(int64_t ms) {
    if (calendar != nullptr) calendar->setTimeInMillis(ms);
    millis = ms;
}

bool java_util_Date::equals(Object* obj) {
    return instanceOf(obj, kClassId) && static_cast<java_util_Date*>(obj)->getTime() == getTime();
}

int32_t java_util_Date::hashCode() {
    uint64_t t = uint64_t(getTime());
    // Folds both halves together, so times that differ only in the upper 32 bits get different
    // hashes.
    return int32_t(uint32_t(t >> 32) ^ uint32_t(t));
}

String* java_util_Date::toString() {
    // Another user may have moved the shared calendar since, so it is set to this Date again
    // before printing.
    if (calendar != nullptr) calendar->setTimeInMillis(millis);
    return java_util_CalendarImpl::toString(calendar);
}
