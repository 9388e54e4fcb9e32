/*
 * Checks TarrowbyBlock's text form, two minute-of-day numbers joined by a dash, which parse
 * accepts and stored writes back. Duration wraps over midnight and counts equal ends as the whole
 * day.
 */
#include <gtest/gtest.h>

#include "faces/TarrowbyBlock.h"

using tindrel::TarrowbyBlock;

// 1320-360 lasts 1440 − 1320 + 360 = 480 minutes, and 1439-0 lasts 1.
TEST(TarrowbyBlock, ParsesWhatItStores) {
    const struct {
        const char* text;
        TarrowbyBlock block;
        int duration;
    } cases[] = {
        {"540-1020", {540, 1020}, 480}, {"1320-360", {1320, 360}, 480}, {"0-0", {0, 0}, 1440},
        {"+5-10", {5, 10}, 5},          {"0-1439", {0, 1439}, 1439},    {"1439-0", {1439, 0}, 1},
        {"1020-540", {1020, 540}, 960},
    };
    for (const auto& c : cases) {
        const auto parsed = TarrowbyBlock::parse(std::string(c.text));
        ASSERT_TRUE(parsed) << c.text;
        EXPECT_EQ(*parsed, c.block) << c.text;
        EXPECT_EQ(parsed->duration(), c.duration) << c.text;
        EXPECT_EQ(TarrowbyBlock::parse(parsed->stored()), parsed) << c.text;
    }
    EXPECT_EQ(TarrowbyBlock::defaultBlock.stored(), "540-1020");
}

// Only one leading plus on the start is tolerated; spaces, minutes of 1440 or more, clock notation
// and numbers too long to fit are all rejected.
TEST(TarrowbyBlock, RejectsEverythingElse) {
    EXPECT_FALSE(TarrowbyBlock::parse(std::nullopt));
    for (const char* text : {"", "540", "540-", "-540", "540--1020", "540-1020-1", "540 - 1020", "540-1440",
                             "9:00-17:00", "a-b", "-1-5", "5-+", "++5-10", "540-1020 ", "99999999999-1"})
        EXPECT_FALSE(TarrowbyBlock::parse(std::string(text))) << '"' << text << '"';
}
