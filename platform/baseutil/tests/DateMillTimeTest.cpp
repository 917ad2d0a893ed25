/*
 * Checks the conversion of epoch milliseconds against a table of fixed moments, and the reading of
 * the current clock against broad bounds. The fixture switches the process to UTC before each test
 * and afterwards restores the zone setting it found, including the case where none was set.
 */
#include "platform/baseutil/DateMillTime.h"

#include <cstdlib>
#include <ctime>
#include <gtest/gtest.h>
#include <string>

namespace {

// The tests read the moments in UTC, whatever the machine's zone.
class DateMillTimeTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        const char* zone = std::getenv("TZ");
        m_hadZone = zone != nullptr;
        // Copied before setenv runs, because that call may invalidate the text getenv points to.
        if (zone)
            m_zone = zone;
        setenv("TZ", "UTC", 1);
        tzset();
    }
    void TearDown() override
    {
        if (m_hadZone)
            setenv("TZ", m_zone.c_str(), 1);
        else
            unsetenv("TZ");
        tzset();
    }

private:
    bool m_hadZone = false;
    std::string m_zone;
};

TEST_F(DateMillTimeTest, MomentsGiveTheirDateAndTimeWithMilliseconds)
{
    struct Case
    {
        std::int64_t ms;
        int date;
        int time;
    };
    const Case cases[] = {
        {0, 19700101, 0},
        {1735689599999, 20241231, 235959999},   // the last millisecond of a year
        {1735689600000, 20250101, 0},
        {1709164800123, 20240229, 123},         // a leap day
        {1709211845007, 20240229, 130405007},
        {-1, 19691231, 235959999},              // before 1970: its own second, not the next one
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.ms);
        // No case expects -1, so an output the call leaves unwritten fails the comparison.
        int date = -1;
        int time = -1;
        TZ_DateMillTimeOf(c.ms, date, time);
        EXPECT_EQ(date, c.date);
        EXPECT_EQ(time, c.time);
    }
}

TEST_F(DateMillTimeTest, NowIsAPlausibleDateAndTime)
{
    int date = 0;
    int time = -1;
    TZ_GetDateMillTime(date, time);
    EXPECT_GT(date, 20200101);
    EXPECT_LT(date, 21000101);
    EXPECT_GE(time, 0);
    EXPECT_LT(time % 1000, 1000);
    // The time reads hhmmssmmm: 130405007 divided by 1000 ends in second 05, by 100000 in minute
    // 04, and by 10000000 leaves hour 13.
    EXPECT_LT(time / 1000 % 100, 60);
    EXPECT_LT(time / 100000 % 100, 60);
    EXPECT_LT(time / 10000000, 24);
}

} // namespace
