/*
 * Works out a zone's offset in milliseconds, with daylight saving. A constructor stores a start
 * and an end rule, decodeRule checks each and reduces it to a mode, and getOffset places a date
 * against both through compareToRule. The month table, the zone list and the cached ids are
 * statics shared by the zones; the first constructor fills the table if it is still missing.
 */
#include "runtime/java/TimeZone.h"

#include "runtime/Exceptions.h"
#include "runtime/Monitor.h"
#include "runtime/StaticClass.h"
#include "runtime/String.h"

#include "log/DebugPrintf.h"

java_util_TimeZoneStatics java_util_TimeZone_statics;
TV_STATIC_RUN(ClassId::java_util_TimeZone, java_util_TimeZone_statics,
              &java_util_TimeZoneStatics::s_defaultZone);

java_util_TimeZoneImplStatics java_util_TimeZoneImpl_statics;
TV_STATIC_RUN(ClassId::java_util_TimeZoneImpl, java_util_TimeZoneImpl_statics,
              &java_util_TimeZoneImplStatics::s_ids, &java_util_TimeZoneImplStatics::s_monthLength,
              &java_util_TimeZoneImplStatics::s_zones);

namespace {

// Milliseconds in a day: 24 * 60 * 60 * 1000.
constexpr int32_t kDay = 86400000;

// java_lang_IllegalArgumentException: the pool entry followed by the value.
void raiseWithValue(int32_t entry, int64_t value) {
    StringBuffer* text = newObject<StringBuffer>(16);
    // Without room for the text the exception is still raised, only without a message.
    if (text == nullptr) {
        throwNew(ClassId::java_lang_IllegalArgumentException);
        return;
    }
    text->append(getStringConstant(entry));
    text->append(value);
    throwNew(ClassId::java_lang_IllegalArgumentException, text->toString());
}

// Length of a month counted from 0, with February as 28 days, so a leap day must come through the
// getOffset that is given a month length. Answers 0 for a month outside the table or when there is
// no table.
int32_t sharedMonthLength(int32_t month) {
    ByteArray* table = java_util_TimeZoneImpl_statics.s_monthLength;
    if (table == nullptr || table->data() == nullptr || month < 0 || month >= table->m_length)
        return 0;
    return table->data()[month];
}

// References to one rule's fields in the zone, so decodeRule serves start and end alike and its
// sign changes and mode land in the object.
struct Rule {
    int32_t& month;
    int32_t& day;
    int32_t& dayOfWeek;
    int32_t& time;
    int32_t& mode;
};

// Checks one rule and sets its mode; messages from firstEntry (month, time,
// day of week, n-th day, day of month). False when a check raised.
bool decodeRule(Rule r, int32_t firstEntry) {
    // Day 0 means there is no rule; its other fields are left unchecked, and useDaylight is false.
    if (r.day == 0) return true;
    if (r.month < 0 || r.month > 11) {
        raiseWithValue(firstEntry, r.month);
        return false;
    }
    // Exactly kDay is accepted, meaning the midnight that ends the day.
    if (r.time < 0 || r.time > kDay) {
        raiseWithValue(firstEntry + 1, r.time);
        return false;
    }
    // Negations in 64 bits, so the smallest int stays out of range.
    int64_t day = r.day;
    // The signs choose the mode. Mode 1 is a fixed day of the month, 2 the n-th weekday (counted
    // from the month's end when n is negative), 3 the first such weekday on or after a day, 4 the
    // last one on or before it. Modes 3 and 4 arrive with negative values that are stored back
    // positive, so a rule must be decoded only once: dayOfWeek -1 with day 8 is mode 3, but the
    // stored 1 and 8 would read as mode 2.
    if (r.dayOfWeek == 0) {
        r.mode = 1;
    } else {
        int64_t dayOfWeek = r.dayOfWeek;
        if (dayOfWeek > 0) {
            r.mode = 2;
        } else {
            dayOfWeek = -dayOfWeek;
            // Unsigned, because negating the smallest int is undefined in signed arithmetic. The
            // 64-bit copy becomes 2^31 and fails the test against 7.
            r.dayOfWeek = int32_t(uint32_t(0) - uint32_t(r.dayOfWeek));
            if (r.day > 0) {
                r.mode = 3;
            } else {
                day = -day;
                r.day = int32_t(uint32_t(0) - uint32_t(r.day));
                r.mode = 4;
            }
        }
        if (dayOfWeek > 7) {
            raiseWithValue(firstEntry + 2, dayOfWeek);
            return false;
        }
    }
    // In mode 2 day counts weeks, so its limit is 5 either way; the other modes compare it with
    // the month's length.
    if (r.mode == 2) {
        if (day < -5 || day > 5) {
            raiseWithValue(firstEntry + 3, day);
            return false;
        }
    } else if (day > sharedMonthLength(r.month)) {
        raiseWithValue(firstEntry + 4, day);
        return false;
    }
    return true;
}

}  // namespace

// ---- java_util_TimeZone ----------------------------------------------------------------

java_util_TimeZone* java_util_TimeZone::getDefault() {
    java_util_TimeZoneStatics& s = java_util_TimeZone_statics;
    // If the allocation fails nothing is kept, and the next call tries again.
    if (s.s_defaultZone == nullptr) s.s_defaultZone = newObject<java_util_TimeZoneImpl>();
    return s.s_defaultZone;
}

ObjectArray* java_util_TimeZone::getAvailableIDs() {
    java_util_TimeZone* zone = getDefault();
    if (zone == nullptr) return nullptr;
    // The cast relies on the default zone being a java_util_TimeZoneImpl, the type getDefault
    // creates.
    return static_cast<java_util_TimeZoneImpl*>(zone)->getIDs();
}

// ---- class initialiser -----------------------------------------------------------------

void java_util_TimeZoneImpl_clinit() {
    static constexpr int8_t kLengths[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    java_util_TimeZoneImplStatics& s = java_util_TimeZoneImpl_statics;
    ByteArray* lengths = newByteArray(12);
    if (lengths == nullptr || lengths->data() == nullptr) {
        DebugPrintf("TimeZoneImpl clinit: no room for the month table");
        return;
    }
    arrayFillByte(lengths, 12, kLengths);
    // Must be stored before the zones are made below: their constructor calls this function while
    // the table is null, and would recurse without end.
    s.s_monthLength = lengths;
    ObjectArray* zones = newObjectArray(2);
    if (zones == nullptr || zones->data() == nullptr) {
        DebugPrintf("TimeZoneImpl clinit: no room for the zones");
        return;
    }
    // Stored before it is filled, so the array is reachable from the statics while the zones are
    // allocated.
    s.s_zones = zones;
    const int32_t ids[2] = {249, 260};
    for (int32_t i = 0; i < 2; ++i) {
        Object* zone = newObject<java_util_TimeZoneImpl>(0, getStringConstant(ids[i]));
        zones->data()[i] = zone;
    }
}

// ---- java_util_TimeZoneImpl ------------------------------------------------------------

java_util_TimeZoneImpl::java_util_TimeZoneImpl() : java_util_TimeZone(kClassId) {
    // Covers a zone constructed before the initialiser has run.
    if (java_util_TimeZoneImpl_statics.s_monthLength == nullptr) java_util_TimeZoneImpl_clinit();
    monthLength = java_util_TimeZoneImpl_statics.s_monthLength;
}

java_util_TimeZoneImpl::java_util_TimeZoneImpl(int32_t rawOffset, String* ID)
    : java_util_TimeZoneImpl() {
    this->rawOffset = rawOffset;
    this->ID = ID;
    // One hour.
    dstSavings = 3600000;
}

java_util_TimeZoneImpl::java_util_TimeZoneImpl(int32_t rawOffset, String* ID, int32_t startMonth,
                                               int32_t startDay, int32_t startDayOfWeek,
                                               int32_t startTime, int32_t endMonth,
                                               int32_t endDay, int32_t endDayOfWeek,
                                               int32_t endTime, int32_t dstSavings)
    : java_util_TimeZoneImpl() {
    this->rawOffset = rawOffset;
    this->ID = ID;
    this->startMonth = startMonth;
    this->startDay = startDay;
    this->startDayOfWeek = startDayOfWeek;
    this->startTime = startTime;
    this->endMonth = endMonth;
    this->endDay = endDay;
    this->endDayOfWeek = endDayOfWeek;
    this->endTime = endTime;
    this->dstSavings = dstSavings;
    // An exception is already pending here; returning keeps the check below from raising a second
    // one.
    if (!decodeRules()) return;
    if (dstSavings <= 0)
        throwNew(ClassId::java_lang_IllegalArgumentException, getStringConstant(247));
}

// Daylight saving needs both rules, so each decode recomputes useDaylight from both days. Messages
// for the start rule are entries 250 to 254, for the end rule 255 to 259.
bool java_util_TimeZoneImpl::decodeStartRule() {
    useDaylight = startDay != 0 && endDay != 0;
    return decodeRule(Rule{startMonth, startDay, startDayOfWeek, startTime, startMode}, 250);
}

bool java_util_TimeZoneImpl::decodeEndRule() {
    useDaylight = startDay != 0 && endDay != 0;
    return decodeRule(Rule{endMonth, endDay, endDayOfWeek, endTime, endMode}, 255);
}

// The end rule is not looked at when the start rule has raised.
bool java_util_TimeZoneImpl::decodeRules() { return decodeStartRule() && decodeEndRule(); }

int32_t java_util_TimeZoneImpl::getOffset(int32_t era, int32_t year, int32_t month, int32_t day,
                                          int32_t dayOfWeek, int32_t millis) {
    // Checked here so that the message carries the bad month; the longer form raises without text.
    if (month < 0 || month > 11) {
        raiseWithValue(248, month);
        return 0;
    }
    return getOffset(era, year, month, day, dayOfWeek, millis, sharedMonthLength(month));
}

int32_t java_util_TimeZoneImpl::getOffset(int32_t era, int32_t year, int32_t month, int32_t day,
                                          int32_t dayOfWeek, int32_t millis,
                                          int32_t monthLength) {
    // Unlike a rule's time, millis must stay below kDay.
    if ((era != 0 && era != 1) || month < 0 || month > 11 || day < 1 || day > monthLength ||
        dayOfWeek < 1 || dayOfWeek > 7 || millis < 0 || millis >= kDay || monthLength < 28 ||
        monthLength > 31) {
        throwNew(ClassId::java_lang_IllegalArgumentException);
        return 0;
    }
    int32_t result = rawOffset;
    if (!useDaylight || year < startYear || era != 1) return result;

    // A start month after the end month means the daylight period runs across the new year.
    bool southern = startMonth > endMonth;
    int32_t startCompare = compareToRule(month, monthLength, day, dayOfWeek, millis, startMode,
                                         startMonth, startDayOfWeek, startDay, startTime);
    int32_t endCompare = 0;
    // The end rule is compared only where it can decide: in the north once the start has passed,
    // in the south while it has not. Otherwise endCompare stays 0 and the start alone settles the
    // result.
    if (southern != (startCompare >= 0)) {
        // The end rule is in daylight time: move the date on by the saving.
        int64_t endMillis = int64_t(millis) + dstSavings;
        int32_t endDayOfMonth = day;
        int32_t endDayOfWeekNow = dayOfWeek;
        int32_t endMonthNow = month;
        // Carries the overflow into the date: 23:30 plus one hour is 88200000, which becomes
        // 1800000 on the next day. Weekday 7 is followed by 1.
        while (endMillis >= kDay) {
            endMillis -= kDay;
            ++endDayOfMonth;
            endDayOfWeekNow = endDayOfWeekNow % 7 + 1;
            if (endDayOfMonth > monthLength) {
                endDayOfMonth = 1;
                // December becomes 12, which needs no wrap because it compares as later than a
                // checked rule month.
                ++endMonthNow;
            }
        }
        endCompare = compareToRule(endMonthNow, monthLength, endDayOfMonth, endDayOfWeekNow,
                                   endMillis, endMode, endMonth, endDayOfWeek, endDay, endTime);
    }
    // The start moment itself counts as daylight and the end moment does not. With start month 9
    // and end month 2, a date in month 11 or month 0 qualifies, so either condition is enough; in
    // the north both must hold.
    bool daylight = southern ? (startCompare >= 0 || endCompare < 0)
                             : (startCompare >= 0 && endCompare < 0);
    return daylight ? int32_t(int64_t(result) + dstSavings) : result;
}

// Answers -1, 0 or 1 for a date before, at or after the rule's moment. Different months settle it
// at once; otherwise the mode yields r, the day of this month on which the rule falls, and day and
// then time are compared. The rule's weekday is located from the date's own weekday, so no
// calendar is needed.
int32_t java_util_TimeZoneImpl::compareToRule(int32_t month, int32_t monthLength,
                                              int32_t dayOfMonth, int32_t dayOfWeek,
                                              int64_t millis, int32_t mode, int32_t ruleMonth,
                                              int32_t ruleDayOfWeek, int32_t ruleDay,
                                              int32_t ruleMillis) {
    if (month < ruleMonth) return -1;
    if (month > ruleMonth) return 1;
    // In 64 bits: rule values are checked but may still be extreme.
    const int64_t dom = dayOfMonth, dow = dayOfWeek, len = monthLength;
    const int64_t rdow = ruleDayOfWeek, rday = ruleDay;
    int64_t r = 0;
    switch (mode) {
        case 1:
            r = rday;
            break;
        case 2:
            // Take the 10th as weekday 4 in a 31-day month. The second weekday 1 gives 1 + 7 + 13
            // % 7 = 14; the last one, rday -1, gives 31 + 0 - 31 % 7 = 28.
            if (rday > 0)
                r = 1 + (rday - 1) * 7 + (7 + rdow - (dow - dom + 1)) % 7;
            else
                r = len + (rday + 1) * 7 - (7 + (dow + len - dom) - rdow) % 7;
            break;
        case 3:
            // On or after the 8th, same date: 8 + 48 % 7 = 14. The 49 is a multiple of 7 that
            // keeps the remainder's operand positive.
            r = rday + (49 + rdow - rday - dow + dom) % 7;
            break;
        case 4:
            // On or before the 8th: 8 - 50 % 7 = 7.
            r = rday - (49 - rdow + rday + dow - dom) % 7;
            break;
        default:
            break;
    }
    if (dom < r) return -1;
    if (dom > r) return 1;
    if (millis < ruleMillis) return -1;
    if (millis > ruleMillis) return 1;
    return 0;
}

ObjectArray* java_util_TimeZoneImpl::getIDs() {
    SynchronizedScope sync(this);
    java_util_TimeZoneImplStatics& s = java_util_TimeZoneImpl_statics;
    // Built once, after which callers share the same array, so a change made by one is seen by the
    // others.
    if (s.s_ids != nullptr) return s.s_ids;
    ObjectArray* zones = s.s_zones;
    // Without a zone list the result is an empty array, not null.
    int32_t n = zones != nullptr ? zones->m_length : 0;
    ObjectArray* ids = newObjectArray(n);
    if (ids == nullptr) {
        DebugPrintf("TimeZoneImpl getIDs: no room");
        return nullptr;
    }
    for (int32_t i = 0; i < n; ++i) {
        auto* zone = static_cast<java_util_TimeZoneImpl*>(zones->data()[i]);
        ids->data()[i] = zone != nullptr ? zone->ID : nullptr;
    }
    // Cached only when filled, so a failed allocation leaves the next call free to try again.
    s.s_ids = ids;
    return ids;
}
