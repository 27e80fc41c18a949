// TimeZone: offsets in the four rule modes and in southern zones against the
// JDK's SimpleTimeZone (golden file), the known and default zones, and the
// argument and rule checks with their messages.
#include <map>

#include "runtime/StaticClass.h"
#include "runtime/java/TimeZone.h"
#include "tests/golden/GoldenFile.h"
#include "tests/runtime/java/UtilTestSupport.h"

using namespace util_test;

namespace {

// A static reference to the zone under test, registered below under a test class id.
// OffsetsAgreeWithTheJdk stores each zone here for as long as the offset lines that follow use it.
struct TimeZoneTestStatics {
    Object* s_zone;
};
TimeZoneTestStatics g_timeZoneTest;
TV_STATIC_RUN(ClassId::test(1), g_timeZoneTest, &TimeZoneTestStatics::s_zone);

class TimeZoneTest : public UtilFixture {};

// One hour in milliseconds, 60 * 60 * 1000, the unit of the offsets, rule times and savings passed
// to a zone.
constexpr int32_t kHour = 3600000;

// Reads a decimal field of the golden file. std::stol throws on text that does not start with a
// number, so a malformed line stops the test instead of counting as 0.
int32_t num(const std::string& s) { return int32_t(std::stol(s)); }

TEST_F(TimeZoneTest, OffsetsAgreeWithTheJdk) {
    std::vector<golden::Line> lines = golden::read("timezone.txt");
    // The lower limit also catches a file that was cut short, which would otherwise pass with few
    // comparisons.
    ASSERT_GT(lines.size(), 5000u) << "golden file missing";
    std::map<std::string, int> offsets;
    java_util_TimeZoneImpl* zone = nullptr;
    std::string name;
    for (const golden::Line& g : lines) {
        // A zone line sets the zone for the offset lines after it. Its fields are the name, raw
        // offset, start rule (month, day, day of week, time), end rule in the same order, saving,
        // and the expected daylight flag in g[12].
        if (g[0] == "zone") {
            name = g[1];
            zone = newObject<java_util_TimeZoneImpl>(num(g[2]), newStringFromCString(name.c_str()),
                                                     num(g[3]), num(g[4]), num(g[5]), num(g[6]),
                                                     num(g[7]), num(g[8]), num(g[9]), num(g[10]),
                                                     num(g[11]));
            // Replaces the previous zone, which the loop no longer needs once a new zone line has
            // been read.
            g_timeZoneTest.s_zone = zone;
            EXPECT_EQ(takePending(), "") << g.where();
            EXPECT_EQ(int(zone->useDaylightTime()), num(g[12])) << g.where();
            EXPECT_EQ(zone->getRawOffset(), num(g[2])) << g.where();
            continue;
        }
        ASSERT_EQ(g[0], "offset") << g.where();
        // The lines depend on their order, so an offset line that names a zone other than the
        // current one stops the test rather than being checked against the wrong rules.
        ASSERT_EQ(g[1], name) << g.where();
        // Fields 2 to 7 are era, year, month, day, day of week and milliseconds of the day, and
        // field 8 is the expected offset.
        int32_t got = zone->getOffset(num(g[2]), num(g[3]), num(g[4]), num(g[5]), num(g[6]), num(g[7]));
        EXPECT_EQ(takePending(), "") << g.where();
        EXPECT_EQ(got, num(g[8])) << g.where() << " " << name << " " << g[3] << "-" << g[4] << "-"
                                  << g[5] << " at " << g[7];
        ++offsets[name];
    }
    // The map gains a name only when an offset line is compared, so a zone line without offset
    // lines would leave the count below 8.
    EXPECT_EQ(offsets.size(), 8u) << "every zone of the file was checked";
}

TEST_F(TimeZoneTest, ExampleZoneChangesAtItsRules) {
    // Last Sunday of March from 02:00 to last Sunday of October until 03:00.
    auto* zone = newObject<java_util_TimeZoneImpl>(kHour, nullptr, 2, -1, 1, 2 * kHour, 9, -1, 1,
                                                   3 * kHour, kHour);
    // Months count from 0 and days of the week from Sunday as 1, so this is Friday 15 June 2001:
    // one hour of raw offset plus one of saving. The January date below gets the raw offset alone.
    EXPECT_EQ(zone->getOffset(1, 2001, 5, 15, 6, 0), 2 * kHour);
    EXPECT_EQ(zone->getOffset(1, 2001, 0, 15, 2, 0), kHour);
    // 28 October 2001 was the last Sunday of October.
    EXPECT_EQ(zone->getOffset(1, 2001, 9, 28, 1, 2 * kHour - 1), 2 * kHour);
    // The rule's end time of 03:00 is daylight time, but the argument is milliseconds of the day
    // in standard time. The change therefore falls at 3 h - 1 h = 2 h, and one millisecond earlier
    // still counts as daylight time.
    EXPECT_EQ(zone->getOffset(1, 2001, 9, 28, 1, 2 * kHour), kHour);
    // Day -1 with a positive day of week, the last such weekday of the month, decodes to mode 2
    // for both rules.
    EXPECT_EQ(zone->startMode, 2);
    EXPECT_EQ(zone->endMode, 2);
}

TEST_F(TimeZoneTest, DefaultZoneHasNoIdAndNoDaylightTime) {
    java_util_TimeZone* zone = java_util_TimeZone::getDefault();
    ASSERT_NE(zone, nullptr);
    // A second call returns the same object, so callers share one default zone.
    EXPECT_EQ(java_util_TimeZone::getDefault(), zone);
    EXPECT_EQ(zone->m_classId, ClassId::java_util_TimeZoneImpl);
    EXPECT_EQ(zone->getID(), nullptr);
    EXPECT_EQ(zone->getRawOffset(), 0);
    EXPECT_FALSE(zone->useDaylightTime());
    // A June date, where a zone with northern daylight rules would add its saving.
    EXPECT_EQ(zone->getOffset(1, 2000, 5, 15, 5, 0), 0);
}

TEST_F(TimeZoneTest, KnownZonesAndTheirIds) {
    ObjectArray* ids = java_util_TimeZone::getAvailableIDs();
    ASSERT_NE(ids, nullptr);
    ASSERT_EQ(ids->m_length, 2);
    EXPECT_EQ(narrow(static_cast<String*>(ids->data()[0])), "GMT");
    EXPECT_EQ(narrow(static_cast<String*>(ids->data()[1])), "UTC");
    // Both calls return the same array rather than a copy, so a caller that wrote to it would
    // change what the next caller reads.
    EXPECT_EQ(java_util_TimeZone::getAvailableIDs(), ids);

    const java_util_TimeZoneImplStatics& s = java_util_TimeZoneImpl_statics;
    ASSERT_NE(s.s_monthLength, nullptr);
    // February has 29 days in this table whatever the year. That is why
    // GetOffsetChecksItsArguments expects 29 February 2001 to be accepted and 30 February to be
    // refused.
    const int8_t lengths[12] = {31, 29, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    EXPECT_EQ(std::vector<int8_t>(s.s_monthLength->data(), s.s_monthLength->data() + 12),
              std::vector<int8_t>(lengths, lengths + 12));
    for (int i = 0; i < 2; ++i) {
        auto* zone = static_cast<java_util_TimeZoneImpl*>(s.s_zones->data()[i]);
        EXPECT_EQ(zone->getRawOffset(), 0);
        EXPECT_FALSE(zone->useDaylightTime());
        // The known zones refer to the one static table; they hold no copies of their own.
        EXPECT_EQ(zone->monthLength, s.s_monthLength);
        // The saving is set to an hour even though these zones have no daylight time, so a nonzero
        // dstSavings does not mean that daylight time is in use.
        EXPECT_EQ(zone->dstSavings, kHour);
    }
}

TEST_F(TimeZoneTest, GetOffsetChecksItsArguments) {
    struct Case {
        const char* what;
        int32_t era, year, month, day, dayOfWeek, millis;
        // An empty text differs from null here: it expects the exception with an empty message.
        // The two month rows expect a text that includes the rejected number.
        const char* message;  // null: no exception
    };
    // The rows sit on the edges of the ranges: months 0 to 11, days of the week 1 to 7, and
    // milliseconds 0 to 86399999, since 24 * 3600000 = 86400000 already belongs to the next day.
    const Case cases[] = {
        {"month 12", 1, 2000, 12, 1, 1, 0, "Illegal month 12"},
        {"month -1", 1, 2000, -1, 1, 1, 0, "Illegal month -1"},
        {"30 February", 1, 2000, 1, 30, 1, 0, ""},
        {"29 February of any year", 1, 2001, 1, 29, 5, 0, nullptr},
        {"day 0", 1, 2000, 0, 0, 1, 0, ""},
        {"31 April", 1, 2000, 3, 31, 1, 0, ""},
        {"era 2", 2, 2000, 0, 1, 1, 0, ""},
        {"era 0 is fine", 0, 44, 0, 1, 1, 0, nullptr},
        {"day of week 0", 1, 2000, 0, 1, 0, 0, ""},
        {"day of week 8", 1, 2000, 0, 1, 8, 0, ""},
        {"negative millis", 1, 2000, 0, 1, 1, -1, ""},
        {"a whole day", 1, 2000, 0, 1, 1, 86400000, ""},
        {"the last millisecond", 1, 2000, 0, 1, 1, 86399999, nullptr},
    };
    // The default zone has no daylight time, so the arguments are checked even where no rule
    // depends on them.
    auto* zone = static_cast<java_util_TimeZoneImpl*>(java_util_TimeZone::getDefault());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        zone->getOffset(c.era, c.year, c.month, c.day, c.dayOfWeek, c.millis);
        // Taken after every call, so that an exception from one case is not mistaken for the
        // result of the next.
        Raised r = takeRaised();
        if (c.message == nullptr) {
            EXPECT_EQ(r.classId, 0);
        } else {
            EXPECT_EQ(r.classId, ClassId::java_lang_IllegalArgumentException);
            EXPECT_EQ(r.message, c.message);
        }
    }
    // The overload that is given the month's length refuses the values just outside 28 to 31.
    for (int32_t monthLength : {27, 32}) {
        zone->getOffset(1, 2000, 0, 1, 1, 0, monthLength);
        EXPECT_EQ(takeRaised().classId, ClassId::java_lang_IllegalArgumentException) << monthLength;
    }
}

TEST_F(TimeZoneTest, RulesDecodeIntoModes) {
    struct Case {
        int32_t startDay, startDayOfWeek;
        int32_t mode, day, dayOfWeek;
    };
    // The signs choose the mode. Day of week 0 is a fixed day (1), a positive one the nth weekday,
    // counted from the end for a negative day (2). A negative day of week means on or after the
    // day (3), or on or before it if the day is negative too (4). The signs are dropped in modes 3
    // and 4: -31, -7 becomes 31, 7.
    const Case cases[] = {
        {5, 0, 1, 5, 0},    {2, 1, 2, 2, 1},     {-1, 7, 2, -1, 7},
        {8, -1, 3, 8, 1},   {-31, -7, 4, 31, 7},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.startDay << " " << c.startDayOfWeek);
        // Start and end get the same day and day of week, so both rules must decode to the same
        // mode.
        auto* zone = newObject<java_util_TimeZoneImpl>(0, nullptr, 2, c.startDay, c.startDayOfWeek,
                                                       0, 9, c.startDay, c.startDayOfWeek, 0, kHour);
        ASSERT_EQ(takePending(), "");
        EXPECT_EQ(zone->startMode, c.mode);
        EXPECT_EQ(zone->startDay, c.day);
        EXPECT_EQ(zone->startDayOfWeek, c.dayOfWeek);
        EXPECT_EQ(zone->endMode, c.mode);
        EXPECT_EQ(zone->endDay, c.day);
        EXPECT_TRUE(zone->useDaylightTime());
    }
    // An end day of 0 means there is no end rule. The constructor accepts this without an
    // exception, and daylight time stays off although the start rule is complete.
    auto* none = newObject<java_util_TimeZoneImpl>(0, nullptr, 2, 1, 1, 0, 9, 0, 1, 0, kHour);
    EXPECT_EQ(takePending(), "");
    EXPECT_FALSE(none->useDaylightTime());
    EXPECT_EQ(none->getOffset(1, 2000, 5, 1, 5, 0), 0);
}

TEST_F(TimeZoneTest, BadRulesRaiseAtTheFirstFailingCheck) {
    struct Case {
        const char* what;
        int32_t sm, sd, sdw, st, em, ed, edw, et, dst;
        const char* message;
        // Mode 0 means that the rule had not been decoded when the check failed, so these two
        // values show how far the constructor got.
        int32_t startMode, endMode;  // as left by the constructor
    };
    const int32_t h = kHour;
    // Month and time are checked before the rule is decoded, day of week and day after it. Hence
    // day of week -8 leaves mode 3 and is reported as 8, its sign already dropped. The row with
    // month -1 and time -5 breaks two rules and reports the month, which is checked first. The
    // saving comes last, after both rules are decoded.
    const Case cases[] = {
        {"start month 12", 12, 1, 0, 0, 9, 1, 0, 0, h, "Illegal start month 12", 0, 0},
        {"start month -1", -1, 1, 0, -5, 9, 1, 0, 0, h, "Illegal start month -1", 0, 0},
        {"start time -1", 2, 1, 0, -1, 9, 1, 0, 0, h, "Illegal start time -1", 0, 0},
        {"start time past a day", 2, 1, 0, 86400001, 9, 1, 0, 0, h, "Illegal start time 86400001", 0, 0},
        {"start day of week 8", 2, 1, 8, 0, 9, 1, 0, 0, h, "Illegal start day of week 8", 2, 0},
        {"start day of week -8", 2, 1, -8, 0, 9, 1, 0, 0, h, "Illegal start day of week 8", 3, 0},
        {"start week 6", 2, 6, 1, 0, 9, 1, 0, 0, h, "Illegal start day of week in month 6", 2, 0},
        {"start week -6", 2, -6, 1, 0, 9, 1, 0, 0, h, "Illegal start day of week in month -6", 2, 0},
        {"start day 32", 0, 32, 0, 0, 9, 1, 0, 0, h, "Illegal start day 32", 1, 0},
        {"start 30 February", 1, 30, 0, 0, 9, 1, 0, 0, h, "Illegal start day 30", 1, 0},
        {"start on or before 32", 0, -32, -1, 0, 9, 1, 0, 0, h, "Illegal start day 32", 4, 0},
        {"end month 12", 2, 1, 0, 0, 12, 1, 0, 0, h, "Illegal end month 12", 1, 0},
        {"end time", 2, 1, 0, 0, 9, 1, 0, -2, h, "Illegal end time -2", 1, 0},
        {"end day of week", 2, 1, 0, 0, 9, 1, 9, 0, h, "Illegal end day of week 9", 1, 2},
        {"end week", 2, 1, 0, 0, 9, 7, 1, 0, h, "Illegal end day of week in month 7", 1, 2},
        {"end day", 2, 1, 0, 0, 3, 31, 0, 0, h, "Illegal end day 31", 1, 1},
        {"saving 0", 2, 1, 0, 0, 9, 1, 0, 0, 0, "Illegal daylight saving value", 1, 1},
        {"saving -1", 2, 1, 0, 0, 9, 1, 0, 0, -1, "Illegal daylight saving value", 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // The exception is left pending and the object is still returned, so its fields can be
        // read after the failure.
        auto* zone = newObject<java_util_TimeZoneImpl>(0, nullptr, c.sm, c.sd, c.sdw, c.st, c.em, c.ed,
                                                       c.edw, c.et, c.dst);
        Raised r = takeRaised();
        EXPECT_EQ(r.classId, ClassId::java_lang_IllegalArgumentException);
        EXPECT_EQ(r.message, c.message);
        EXPECT_EQ(zone->startMode, c.startMode);
        EXPECT_EQ(zone->endMode, c.endMode) << "no check after the failing one";
    }
}

}  // namespace
