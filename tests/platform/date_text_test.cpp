// Dates and times in the user's locale: the long date and the time with seconds.
#include <gtest/gtest.h>

#include <ctime>

#include "platform/date_text.h"

namespace {

TEST(DateText, LongDateAndTimeOfALocalMoment) {
    // 16 December 2026, 10:05:09 in local time, whatever the zone.
    std::tm local{};
    local.tm_year = 2026 - 1900;
    local.tm_mon = 11;
    local.tm_mday = 16;
    local.tm_hour = 10;
    local.tm_min = 5;
    local.tm_sec = 9;
    local.tm_isdst = -1;
    const std::int64_t seconds = std::mktime(&local);
    // The program speaks English and German; the tests run in either.
    const std::string date = ly::LongDateText(seconds);
    EXPECT_TRUE(date == "Wednesday, 16 December 2026" || date == "Wednesday, December 16, 2026" ||
                date == "Mittwoch, 16. Dezember 2026")
        << date;
    // With its seconds, without a zone.
    const std::string time = ly::TimeText(seconds);
    EXPECT_TRUE(time == "10:05:09" || time == "10:05:09 AM") << time;
}

}  // namespace
