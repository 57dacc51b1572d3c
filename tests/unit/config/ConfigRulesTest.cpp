#include <gtest/gtest.h>

#include "config/ConfigRules.h"
#include "fakes/ConfigFakes.h"
#include "shared/AutomationError.h"

namespace velmora::config {
namespace {

TEST(SpeedAndInterval, TableBothWays) {
    const int32_t intervals[] = {2000, 1800, 1600, 1400, 1200, 1000, 800, 600, 400, 200};
    for (int32_t speed = 1; speed <= 10; ++speed) {
        EXPECT_EQ(SpeedToInterval(speed), intervals[speed - 1]) << speed;
        EXPECT_EQ(IntervalToSpeed(intervals[speed - 1]), speed) << speed;
    }
}

TEST(SpeedAndInterval, OutsideTheTable) {
    for (int32_t speed : {0, 11, -3, 1000}) EXPECT_EQ(SpeedToInterval(speed), 1000) << speed;
    for (int32_t interval : {1500, 0, -200, 2200, 100}) EXPECT_EQ(IntervalToSpeed(interval), 6) << interval;
}

TEST(SecondsAndMilliseconds, ShownAsSeconds) {
    const std::pair<int32_t, const char*> cases[] = {{5000, "5"},     {2500, "2.5"}, {1, "0.001"},  {0, "0"},
                                                     {-1500, "-1.5"}, {30000, "30"}, {1230, "1.23"}};
    for (const auto& [ms, text] : cases) EXPECT_EQ(MillisecondsToSecondsText(ms), text) << ms;
}

TEST(SecondsAndMilliseconds, TypedSecondsRoundHalfToEven) {
    EXPECT_EQ(SecondsTextToMilliseconds("2.5"), 2000);
    EXPECT_EQ(SecondsTextToMilliseconds("3.5"), 4000);
    EXPECT_EQ(SecondsTextToMilliseconds("30"), 30000);
    EXPECT_THROW(SecondsTextToMilliseconds("five"), AutomationError);
    EXPECT_THROW(SecondsTextToMilliseconds(""), AutomationError);
    EXPECT_THROW(SecondsTextToMilliseconds("3000000"), AutomationError);  // beyond 32 bits once in ms
}

TEST(SiteOfAddress, CutsAtFirstSlashAfterScheme) {
    const std::pair<const char*, const char*> cases[] = {
        {"http://ads.example.com/pop/up.html", "http://ads.example.com"},
        {"http://ads.example.com", "http://ads.example.com"},
        {"http://x/", "http://x"},
        {"http:/", "http:/"},
        {"", ""},
        {"ftp://a/b", "ftp://a"},
        {"abcdefg/h", "abcdefg"},  // a "/" at the eighth character counts
    };
    for (const auto& [address, site] : cases) EXPECT_EQ(SiteOfAddress(address), site) << address;
}

TEST(ListContains, IgnoresLetterCase) {
    fakes::FakeListBox list;
    list.items = {"http://a.example", "HTTP://B.example"};
    EXPECT_TRUE(ListContains(list, "http://b.EXAMPLE"));
    EXPECT_FALSE(ListContains(list, "http://c.example"));
}

}  // namespace
}  // namespace velmora::config
