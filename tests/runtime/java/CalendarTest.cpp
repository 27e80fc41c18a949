// Calendar and Date: fields from millis and millis from fields against the
// JDK's GregorianCalendar in UTC (golden file), the rules where the class
// departs from it (HOUR 12 at midnight, set cutting to field widths, the
// shared instance), a zone with daylight time, the text forms, and Dates
// that keep their own time.
#include <ctime>

#include "runtime/StaticClass.h"
#include "runtime/java/Calendar.h"
#include "runtime/java/TimeZone.h"
#include "tests/golden/GoldenFile.h"
#include "tests/runtime/CollectorTestSupport.h"
#include "tests/runtime/java/UtilTestSupport.h"

using namespace util_test;
using C = java_util_Calendar;

namespace {

// Gives tests a static slot for an object they go on using while allocating more.
// DatesKeepTheirOwnTime parks its first Date here and DaylightTimeMovesTheFields its zone.
struct CalendarTestStatics {
    Object* s_held;
};
CalendarTestStatics g_calendarTest;
TV_STATIC_RUN(ClassId::test(1), g_calendarTest, &CalendarTestStatics::s_held);

class CalendarTest : public UtilFixture {};

constexpr int64_t kHour = 3600000;

// Golden columns arrive as text. std::stoll throws on a column that does not start with a number,
// so a damaged line ends the test instead of being read as 0.
int64_t num(const std::string& s) { return int64_t(std::stoll(s)); }

// YEAR MONTH DATE HOUR_OF_DAY MINUTE SECOND MILLISECOND into the Calendar.
void setFields(C* c, int32_t year, int32_t month, int32_t date, int32_t hour, int32_t minute,
               int32_t second, int32_t millisecond) {
    // Months count from 0 here, so 1 is February. All seven fields are written, which leaves
    // nothing over from the time the Calendar held before. The millis are worked out later, when a
    // caller asks for them.
    c->set(C::YEAR, year);
    c->set(C::MONTH, month);
    c->set(C::DATE, date);
    c->set(C::HOUR_OF_DAY, hour);
    c->set(C::MINUTE, minute);
    c->set(C::SECOND, second);
    c->set(C::MILLISECOND, millisecond);
}

// The day of week first: asking it may rewrite the other fields.
std::string fieldsOf(C* c) {
    // This needs a statement of its own: C++ leaves the order in which the snprintf arguments are
    // evaluated open, so a call among them could run after some fields had already been read.
    int32_t dayOfWeek = c->get(C::DAY_OF_WEEK);
    char text[96];
    // MONTH is raised by one for the text, so January prints as 01 although the field holds 0.
    std::snprintf(text, sizeof text, "%d-%02d-%02d %02d:%02d:%02d.%03d dow %d", c->get(C::YEAR),
                  c->get(C::MONTH) + 1, c->get(C::DATE), c->get(C::HOUR_OF_DAY), c->get(C::MINUTE),
                  c->get(C::SECOND), c->get(C::MILLISECOND), dayOfWeek);
    return text;
}

TEST_F(CalendarTest, AgreesWithTheJdkInUtc) {
    std::vector<golden::Line> lines = golden::read("calendar.txt");
    // ASSERT stops the test here, so a missing file gives one clear message before any line is
    // converted.
    ASSERT_GT(lines.size(), 1500u) << "golden file missing";
    // One Calendar serves every line, so each conversion also has to replace whatever the line
    // before it left behind.
    C* c = C::getInstance();
    int fields = 0, millis = 0;
    for (const golden::Line& g : lines) {
        if (g[0] == "fields") {
            c->setTimeInMillis(num(g[1]));
            // The order matches the golden columns: which[i] is compared with g[2 + i], so
            // DAY_OF_WEEK is read from g[5]. HOUR is left out because its midnight value differs
            // from the JDK's and has its own test below.
            const int32_t which[9] = {C::YEAR, C::MONTH, C::DATE, C::DAY_OF_WEEK, C::HOUR_OF_DAY,
                                      C::AM_PM, C::MINUTE, C::SECOND, C::MILLISECOND};
            for (int i = 0; i < 9; ++i)
                EXPECT_EQ(c->get(which[i]), num(g[2 + i])) << g.where() << " field " << which[i];
            ++fields;
        } else if (g[0] == "millis") {
            setFields(c, int32_t(num(g[1])), int32_t(num(g[2])), int32_t(num(g[3])), int32_t(num(g[4])),
                      int32_t(num(g[5])), int32_t(num(g[6])), int32_t(num(g[7])));
            EXPECT_EQ(c->getTimeInMillis(), num(g[8])) << g.where();
            ++millis;
        } else {
            ADD_FAILURE() << "unknown case at " << g.where();
        }
        // Checked per line, so that an exception raised by a conversion is reported with the
        // golden line that caused it.
        EXPECT_EQ(takePending(), "") << g.where();
    }
    // The two counts make sure both directions were exercised; a file holding one kind of line
    // could pass the size check above.
    EXPECT_GT(fields, 1000);
    EXPECT_GT(millis, 500);
}

// ---- where the Calendar departs from the JDK ------------------------------------------

TEST_F(CalendarTest, HourCountsOneToTwelve) {
    struct Case {
        int64_t ms;
        int32_t hour, amPm;
    };
    // HOUR is the hour of day modulo 12 with 0 shown as 12. The last millisecond before 01:00
    // still gives 12 with AM_PM 0, and 13:00 gives 1 with AM_PM 1.
    const Case cases[] = {{0, 12, 0},          {kHour - 1, 12, 0},     {kHour, 1, 0},
                          {11 * kHour, 11, 0}, {12 * kHour, 12, 1},    {13 * kHour, 1, 1},
                          {23 * kHour, 11, 1}, {24 * kHour - 1, 11, 1}};
    C* c = C::getInstance();
    for (const Case& k : cases) {
        c->setTimeInMillis(k.ms);
        EXPECT_EQ(c->get(C::HOUR), k.hour) << k.ms;
        EXPECT_EQ(c->get(C::AM_PM), k.amPm) << k.ms;
    }
}

TEST_F(CalendarTest, HourAndAmPmCombineInEitherOrder) {
    struct Step {
        int32_t field, value;
    };
    struct Case {
        std::vector<Step> steps;
        int32_t hourOfDay;
    };
    // HOUR and AM_PM form a pair that takes effect once both are set: 5 with PM is 5 + 12 = 17, 12
    // with AM is 0, 12 with PM stays 12. HOUR without AM_PM counts as the hour of day, so 7 gives
    // 7. HOUR_OF_DAY drops a half that is still waiting, so the PM after 5 and 3 changes nothing.
    // A completed pair is used up, which is why the final AM leaves 17 standing.
    const Case cases[] = {
        {{{C::HOUR, 5}, {C::AM_PM, C::PM}}, 17},
        {{{C::AM_PM, C::PM}, {C::HOUR, 5}}, 17},
        {{{C::AM_PM, C::AM}, {C::HOUR, 12}}, 0},
        {{{C::HOUR, 12}, {C::AM_PM, C::AM}}, 0},
        {{{C::HOUR, 12}, {C::AM_PM, C::PM}}, 12},
        {{{C::AM_PM, C::PM}, {C::HOUR, 12}}, 12},
        {{{C::HOUR, 7}}, 7},
        {{{C::HOUR, 30}}, 12},
        {{{C::HOUR_OF_DAY, 25}}, 1},
        {{{C::HOUR, 5}, {C::HOUR_OF_DAY, 3}, {C::AM_PM, C::PM}}, 3},
        {{{C::AM_PM, C::PM}, {C::HOUR_OF_DAY, 3}, {C::HOUR, 4}}, 4},
        {{{C::HOUR, 5}, {C::AM_PM, C::PM}, {C::AM_PM, C::AM}}, 17},
    };
    for (const Case& k : cases) {
        // A new Calendar for each case, since a half pair left waiting by one case would join the
        // first step of the next.
        C* c = newObject<C>();
        testing::Message trace;
        for (const Step& s : k.steps) {
            c->set(s.field, s.value);
            trace << s.field << "=" << s.value << " ";
        }
        EXPECT_EQ(c->get(C::HOUR_OF_DAY), k.hourOfDay) << trace;
    }
}

TEST_F(CalendarTest, SetCutsValuesToTheirFieldWidths) {
    struct Case {
        int32_t field, value, field2, expected;
    };
    // Each value keeps the low bits its field has room for: four for MONTH (17 becomes 1), five
    // for DATE (33 becomes 1), six for MINUTE and SECOND (70 becomes 6, 64 becomes 0), ten for
    // MILLISECOND (1025 becomes 1). YEAR is signed with 23 bits, so -44 survives, while 4194304 +
    // 5 wraps round to -4194304 + 5.
    const Case cases[] = {
        {C::MONTH, 17, C::MONTH, 1},         {C::DATE, 33, C::DATE, 1},
        {C::MINUTE, 70, C::MINUTE, 6},       {C::SECOND, 64, C::SECOND, 0},
        {C::MILLISECOND, 1025, C::MILLISECOND, 1}, {C::YEAR, -44, C::YEAR, -44},
        {C::YEAR, (1 << 22) + 5, C::YEAR, -(1 << 22) + 5},
    };
    for (const Case& k : cases) {
        C* c = newObject<C>();
        c->set(k.field, k.value);
        EXPECT_EQ(c->get(k.field2), k.expected) << k.field << "=" << k.value;
        // Cutting is silent: neither set nor the read back raises for these values.
        EXPECT_EQ(takePending(), "");
    }
}

TEST_F(CalendarTest, OutOfRangeFieldsCarryOrRaise) {
    C* c = newObject<C>();
    // 29 February passes the zone's table (29 days) and is 1 March.
    setFields(c, 2001, 1, 29, 0, 0, 0, 0);
    // This is 1 March 2001 00:00 UTC, one day past 28 February, because the days are simply added
    // up from the start of the month.
    EXPECT_EQ(c->getTimeInMillis(), 983404800000LL);
    EXPECT_EQ(c->get(C::DATE), 29) << "the time is brought up without rewriting the fields";
    // 1 March 2001 is a Thursday, and days count from Sunday as 1. The order of these checks
    // matters, as DATE has to be read once before this call and once after it.
    EXPECT_EQ(c->get(C::DAY_OF_WEEK), 5);
    EXPECT_EQ(c->get(C::MONTH), 2) << "asking the day of week rewrites them";
    EXPECT_EQ(c->get(C::DATE), 1);
    // MINUTE 60 carries into the next hour.
    setFields(c, 2001, 1, 28, 10, 60, 0, 0);
    // 60 fits the six bits of MINUTE, so set keeps it and the sum carries: 28 February 10:60 is
    // 11:00, eleven hours after that day's midnight.
    EXPECT_EQ(c->getTimeInMillis(), 983318400000LL + 11 * kHour);

    struct Case {
        const char* what;
        int32_t month, date;
        const char* message;
    };
    // Dates are checked against a month table that gives February 29 days in every year, so 30 is
    // refused even though 29 passed above. Months 12 to 15 fit the four bits of the field, get
    // through set and are refused when the time is worked out; their message names the month,
    // while a bad date raises with an empty one.
    const Case cases[] = {{"30 February", 1, 30, ""},
                          {"DATE 0", 3, 0, ""},
                          {"31 April", 3, 31, ""},
                          {"MONTH 12", 12, 1, "Illegal month 12"},
                          {"MONTH 15", 15, 1, "Illegal month 15"}};
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        // Starts each case from a valid, known time, which replaces the bad fields of the case
        // before and gives the value that must remain after the failure.
        c->setTimeInMillis(123456789);
        c->set(C::MONTH, k.month);
        c->set(C::DATE, k.date);
        // The failed call still returns, with 0 as its answer, so a caller has to look at the
        // pending exception and not at the number.
        EXPECT_EQ(c->getTimeInMillis(), 0);
        Raised r = takeRaised();
        EXPECT_EQ(r.classId, ClassId::java_lang_IllegalArgumentException);
        EXPECT_EQ(r.message, k.message);
        EXPECT_EQ(c->time, 123456789) << "the time stays";
        // With the flag still false, the next call that needs the time tries the same fields and
        // raises again. Each exception is taken before the next call, so every check sees its own.
        EXPECT_FALSE(c->isTimeSet);
        // Every member that needs the time raises as well.
        EXPECT_EQ(c->get(C::DAY_OF_WEEK), 0);
        EXPECT_EQ(takeRaised().classId, ClassId::java_lang_IllegalArgumentException);
        EXPECT_EQ(c->getTime(), nullptr);
        EXPECT_EQ(takeRaised().classId, ClassId::java_lang_IllegalArgumentException);
        EXPECT_FALSE(c->equals(newObject<C>()));
        EXPECT_EQ(takeRaised().classId, ClassId::java_lang_IllegalArgumentException);
    }
}

TEST_F(CalendarTest, UnsupportedFieldsRaise) {
    C* c = newObject<C>();
    c->setTimeInMillis(0);
    // DAY_OF_WEEK is in the list because it can be read but not set; the other numbers are refused
    // both ways, -1 included.
    for (int32_t field : {0, 3, 4, 6, C::DAY_OF_WEEK, 8, 15, -1}) {
        if (field != C::DAY_OF_WEEK) {
            EXPECT_EQ(c->get(field), 0) << field;
            Raised r = takeRaised();
            EXPECT_EQ(r.classId, ClassId::java_lang_ArrayIndexOutOfBoundsException) << field;
            EXPECT_EQ(r.message, "");
        }
        c->set(field, 3);
        Raised r = takeRaised();
        EXPECT_EQ(r.classId, ClassId::java_lang_ArrayIndexOutOfBoundsException) << field;
        // A refused set is not without effect: the field is rejected after the time has been
        // marked as unset, so the Calendar does not go back to its earlier state.
        EXPECT_FALSE(c->isTimeSet) << "set clears the time first";
        EXPECT_EQ(c->dayOfWeek, 0);
        // Makes the time valid again; otherwise the isTimeSet check of the next field would pass
        // on what this one left behind.
        c->setTimeInMillis(0);
    }
}

TEST_F(CalendarTest, EdgeDatesFromTheTable) {
    C* c = C::getInstance();
    c->setTimeInMillis(0);
    EXPECT_EQ(fieldsOf(c), "1970-01-01 00:00:00.000 dow 5");
    // Times before 1970 have to round down: -1 belongs to the last millisecond of the day before,
    // not to day 0.
    c->setTimeInMillis(-1);
    EXPECT_EQ(fieldsOf(c), "1969-12-31 23:59:59.999 dow 4");
    c->setTimeInMillis(C::kGregorianCutover);
    EXPECT_EQ(fieldsOf(c), "1582-10-15 00:00:00.000 dow 6");
    // One millisecond before the cutover the date drops from 15 to 4 October, while the weekday
    // moves back by one, from Friday to Thursday. The skipped dates do not break the week.
    c->setTimeInMillis(C::kGregorianCutover - 1);
    EXPECT_EQ(fieldsOf(c), "1582-10-04 23:59:59.999 dow 5");
    // 2000 is divisible by 400 and so a leap year, unlike other century years of the Gregorian
    // calendar.
    setFields(c, 2000, 1, 29, 0, 0, 0, 0);
    EXPECT_EQ(c->getTimeInMillis(), 951782400000LL);
    EXPECT_EQ(c->get(C::DAY_OF_WEEK), 3);
}

// ---- the shared instance, construction and Dates ----------------------------------------

TEST_F(CalendarTest, GetInstanceSharesOneCalendar) {
    C* first = C::getInstance();
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(C::getInstance(), first);
    auto* gmt = static_cast<java_util_TimeZone*>(java_util_TimeZoneImpl_statics.s_zones->data()[0]);
    // Asking with a zone makes no second Calendar; it puts the zone into the shared one. Code that
    // keeps the pointer has to expect both zone and time to change under it.
    EXPECT_EQ(C::getInstance(gmt), first);
    EXPECT_EQ(first->getTimeZone(), gmt) << "the first caller sees the new zone";
    EXPECT_EQ(java_util_Calendar_statics.s_instance, first);
}

// Kept out of line so that the pointers it handles live in a frame that is gone before the
// collection. One left on the stack could keep an object alive and hide a static that is not
// registered.
__attribute__((noinline)) void makeEveryStatic() {
    C* c = C::getInstance();
    c->setTimeInMillis(0);
    java_util_CalendarImpl::toString(c);
    java_util_TimeZone::getAvailableIDs();
}

TEST_F(CalendarTest, StaticsSurviveCollections) {
    makeEveryStatic();
    // Overwrites what the finished call left on the stack, so it has to come between that call and
    // the first collection.
    collector_test::scrubStack();
    ASSERT_TRUE(collector_test::collectNow(om()));
    ASSERT_TRUE(collector_test::collectNow(om()));
    C* c = C::getInstance();
    EXPECT_EQ(c->m_classId, ClassId::java_util_Calendar);
    EXPECT_EQ(c->getTimeZone()->m_classId, ClassId::java_util_TimeZoneImpl);
    // The days before December in a leap year: 334 + 1. Reading real contents shows that the
    // arrays themselves survived, not just the pointers to them.
    EXPECT_EQ(java_util_Calendar_statics.s_leapMonthStartDays->data()[11], 335);
    EXPECT_EQ(narrow(java_util_CalendarImpl::toString(c)), "Thu Jan 01 00:00:00 1970");
    ObjectArray* ids = java_util_TimeZone::getAvailableIDs();
    EXPECT_EQ(narrow(static_cast<String*>(ids->data()[1])), "UTC");
    EXPECT_EQ(java_util_TimeZoneImpl_statics.s_monthLength->data()[1], 29);
}

TEST_F(CalendarTest, NewCalendarStartsFromTheWallClock) {
    // The clock is read in whole seconds on both sides of the construction, so the new time must
    // lie between the two even if a second passes meanwhile.
    int64_t before = int64_t(std::time(nullptr)) * 1000;
    C* c = newObject<C>();
    int64_t after = int64_t(std::time(nullptr)) * 1000;
    EXPECT_GE(c->getTimeInMillis(), before);
    EXPECT_LE(c->getTimeInMillis(), after);
    EXPECT_EQ(c->getTimeInMillis() % 1000, 0);
    EXPECT_EQ(c->getTimeZone(), java_util_TimeZone::getDefault());
    // -1 means that no half of the HOUR and AM_PM pair is waiting. 0 could not serve, since it is
    // the value of AM.
    EXPECT_EQ(c->pendingHour, -1);
    EXPECT_EQ(c->pendingAmPm, -1);
    // Days of a common year before each month: March starts after 31 + 28 = 59. The leap table
    // checked below has 60 in that place.
    const int32_t starts[12] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334};
    IntArray* table = java_util_Calendar_statics.s_monthStartDays;
    ASSERT_NE(table, nullptr);
    EXPECT_EQ(std::vector<int32_t>(table->data(), table->data() + 12),
              std::vector<int32_t>(starts, starts + 12));
    EXPECT_EQ(java_util_Calendar_statics.s_leapMonthStartDays->data()[2], 60);
}

TEST_F(CalendarTest, GetTimeAnswersTheSameDate) {
    C* c = C::getInstance();
    c->setTimeInMillis(1000);
    java_util_Date* d = c->getTime();
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->getTime(), 1000);
    c->setTimeInMillis(5000);
    // The Calendar hands out one Date and updates it, so the pointer got at 1000 now reads 5000.
    // Whoever wants to keep a time has to copy the millis.
    EXPECT_EQ(c->getTime(), d);
    EXPECT_EQ(d->getTime(), 5000);
}

TEST_F(CalendarTest, DatesKeepTheirOwnTime) {
    auto* first = newObject<java_util_Date>(int64_t(1000));
    g_calendarTest.s_held = first;
    // 365 days are 31536000000 ms, too many for 32 bits, hence the int64_t in the product. As 1970
    // has 365 days, this is 1 January 1971.
    auto* second = newObject<java_util_Date>(int64_t(86400000) * 365);
    EXPECT_EQ(first->getTime(), 1000);
    EXPECT_EQ(second->getTime(), int64_t(86400000) * 365);
    // Dates share the one Calendar, yet making the second must not disturb the first, so each
    // reads back its own millis above.
    EXPECT_EQ(first->calendar, C::getInstance());
    EXPECT_TRUE(first->equals(newObject<java_util_Date>(int64_t(1000))));
    EXPECT_FALSE(first->equals(second));
    EXPECT_FALSE(first->equals(C::getInstance()));
    EXPECT_EQ(narrow(first->toString()), "Thu Jan 01 00:00:01 1970");
    EXPECT_EQ(narrow(second->toString()), "Fri Jan 01 00:00:00 1971");
    first->setTime(2000);
    EXPECT_EQ(first->getTime(), 2000);
    EXPECT_EQ(C::getInstance()->getTimeInMillis(), 2000) << "setting a Date sets the shared Calendar";
}

TEST_F(CalendarTest, NewDateTakesTheWallClock) {
    int64_t before = int64_t(std::time(nullptr)) * 1000;
    auto* d = newObject<java_util_Date>();
    int64_t after = int64_t(std::time(nullptr)) * 1000;
    EXPECT_GE(d->getTime(), before);
    EXPECT_LE(d->getTime(), after);
}

TEST_F(CalendarTest, DateHashCodeFoldsTheTwoWords) {
    // The hash is the low word xor the high word: 2 and 1 give 3, the two all-ones words of -1
    // cancel to 0, and 7 with a zero high word stays 7.
    EXPECT_EQ(newObject<java_util_Date>((int64_t(1) << 32) + 2)->hashCode(), 3);
    EXPECT_EQ(newObject<java_util_Date>(int64_t(-1))->hashCode(), 0);
    EXPECT_EQ(newObject<java_util_Date>(int64_t(7))->hashCode(), 7);
}

TEST_F(CalendarTest, EqualsBeforeAndAfterCompareTimeAndZone) {
    C* a = newObject<C>();
    C* b = newObject<C>();
    a->setTimeInMillis(500);
    b->setTimeInMillis(500);
    EXPECT_TRUE(a->equals(b));
    EXPECT_TRUE(a->equals(a));
    EXPECT_FALSE(a->before(b));
    EXPECT_FALSE(a->after(b));
    b->setTimeInMillis(501);
    EXPECT_FALSE(a->equals(b));
    EXPECT_TRUE(a->before(b));
    EXPECT_TRUE(b->after(a));
    // 900 is later than 500, yet the answer is false because the argument is a Date and not a
    // Calendar.
    EXPECT_FALSE(a->before(newObject<java_util_Date>(int64_t(900))));
    EXPECT_FALSE(a->equals(nullptr));
    b->setTimeInMillis(500);
    b->setTimeZone(newObject<java_util_TimeZoneImpl>());
    EXPECT_FALSE(a->equals(b)) << "zones compare by identity";
}

// ---- a zone with daylight time ------------------------------------------------------------

TEST_F(CalendarTest, DaylightTimeMovesTheFields) {
    // Last Sunday of March 02:00 to last Sunday of October 03:00, one hour ahead of UTC.
    auto* zone = newObject<java_util_TimeZoneImpl>(int32_t(kHour), newStringFromCString("CET"), 2, -1, 1,
                                                   int32_t(2 * kHour), 9, -1, 1, int32_t(3 * kHour),
                                                   int32_t(kHour));
    // In the constructor call months count from 0, so 2 is March and 9 is October, and -1 with day
    // 1 picks the last Sunday. The start hour is in standard time and the end hour in daylight
    // time.
    g_calendarTest.s_held = zone;
    C* c = newObject<C>();
    c->setTimeZone(zone);
    const int64_t july1 = 993945600000LL;  // 1 July 2001 00:00 UTC
    struct Case {
        int64_t ms;
        const char* fields;
        int32_t offset;
    };
    // In July both hours apply: 12:00 UTC reads 14:00, and 22:30 UTC is already 00:30 on the next
    // day. In March one millisecond leads from 01:59:59.999 to 03:00, so no time reads 02:30 that
    // day.
    const Case cases[] = {
        {july1 + 12 * kHour, "2001-07-01 14:00:00.000 dow 1", int32_t(2 * kHour)},
        {july1 + 22 * kHour + 1800000, "2001-07-02 00:30:00.000 dow 2", int32_t(2 * kHour)},
        {978307200000LL, "2001-01-01 01:00:00.000 dow 2", int32_t(kHour)},
        // 25 March 2001 01:00 UTC: 02:00 standard time, daylight time starts.
        {985482000000LL - 1, "2001-03-25 01:59:59.999 dow 1", int32_t(kHour)},
        {985482000000LL, "2001-03-25 03:00:00.000 dow 1", int32_t(2 * kHour)},
    };
    for (const Case& k : cases) {
        c->setTimeInMillis(k.ms);
        EXPECT_EQ(fieldsOf(c), k.fields) << k.ms;
        EXPECT_EQ(c->getZoneOffset(), k.offset) << k.ms;
        // The fields are read as arguments, before the first set changes anything. The way back
        // works because no case lies in the October hour that occurs twice, where two times share
        // the same fields.
        setFields(c, c->get(C::YEAR), c->get(C::MONTH), c->get(C::DATE), c->get(C::HOUR_OF_DAY),
                  c->get(C::MINUTE), c->get(C::SECOND), c->get(C::MILLISECOND));
        EXPECT_EQ(c->getTimeInMillis(), k.ms) << "the fields give the time back";
    }
}

// ---- text forms ----------------------------------------------------------------------------

TEST_F(CalendarTest, TextForms) {
    C* c = C::getInstance();
    struct Case {
        int64_t ms;
        // 249 is a marker compared in the loop, not an index: it selects the first entry of
        // s_zones, whose ID then appears before the year.
        int32_t zoneEntry;  // 0: the default zone (no ID)
        const char* text;
        const char* fields;
    };
    // Years from 0 up are padded to four digits, negative ones are printed as they are. Year 0
    // exists, so the millisecond before it falls in year -1.
    const Case cases[] = {
        {0, 0, "Thu Jan 01 00:00:00 1970", "1970 01 01 00 00 00 +0000"},
        {951825845000LL, 0, "Tue Feb 29 12:04:05 2000", "2000 02 29 12 04 05 +0000"},
        {0, 249, "Thu Jan 01 00:00:00 GMT 1970", "1970 01 01 00 00 00 +0000"},
        {-62009539200000LL, 0, "Thu Jan 01 00:00:00 0005", "0005 01 01 00 00 00 +0000"},
        {-62167392000000LL, 0, "Thu Jan 01 00:00:00 0000", "0000 01 01 00 00 00 +0000"},
        {-62167392000000LL - 1, 0, "Wed Dec 31 23:59:59 -1", "-1 12 31 23 59 59 +0000"},
        {-63524304000000LL, 0, "Sun Jan 01 00:00:00 -43", "-43 01 01 00 00 00 +0000"},
    };
    ObjectArray* zones = java_util_TimeZoneImpl_statics.s_zones;
    for (const Case& k : cases) {
        SCOPED_TRACE(k.ms);
        c->setTimeZone(k.zoneEntry == 249 ? static_cast<java_util_TimeZone*>(zones->data()[0])
                                          : java_util_TimeZone::getDefault());
        c->setTimeInMillis(k.ms);
        EXPECT_EQ(narrow(java_util_CalendarImpl::toString(c)), k.text);
        EXPECT_EQ(narrow(java_util_CalendarImpl::toFieldString(c)), k.fields);
    }
    EXPECT_EQ(narrow(java_util_CalendarImpl::toString(nullptr)), "null");
    EXPECT_EQ(narrow(java_util_CalendarImpl::toFieldString(nullptr)), "null");
    // The length is tested first, so that a table of another size is not read at index 11.
    EXPECT_EQ(narrow(java_util_CalendarImpl_statics.s_monthNames->m_length == 12
                         ? static_cast<String*>(java_util_CalendarImpl_statics.s_monthNames->data()[11])
                         : nullptr),
              "Dec");

    // The offset is -5 h 30 min in milliseconds. A time of +19800000 cancels it, which gives local
    // midnight on 1 January and the offset text -0530.
    auto* india = newObject<java_util_TimeZoneImpl>(-19800000, newStringFromCString("X"));
    c->setTimeZone(india);
    c->setTimeInMillis(19800000);
    EXPECT_EQ(narrow(java_util_CalendarImpl::toFieldString(c)), "1970 01 01 00 00 00 -0530");
    EXPECT_EQ(narrow(java_util_CalendarImpl::toString(c)), "Thu Jan 01 00:00:00 X 1970");
    auto* date = newObject<java_util_Date>();
    // A Date builds its text through its Calendar, so without one it answers the same word as the
    // static forms do for null.
    date->calendar = nullptr;
    EXPECT_EQ(narrow(date->toString()), "null");
}

}  // namespace
