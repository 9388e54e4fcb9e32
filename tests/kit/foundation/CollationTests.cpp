#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "ScopedEnv.h"
#include "kit/foundation/Collation.h"

using kit::Collation;
using kit::test::ScopedEnv;

TEST(Collation, IgnoresCaseButNotLettersOrAccents) {
    const struct {
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        {"Alpha", "alpha", 0},      {"alpha", "beta", -1},   {"Beta", "alpha", 1},        {"a", "B", -1},
        {"resume", "résumé", -1},   {"RÉSUMÉ", "résumé", 0}, {"Tarrowby", "tarrowby", 0}, {"", "a", -1},
        {"clock 2", "clock 10", 1},
    };
    for (const auto& c : cases) {
        const int order = Collation::compareIgnoringCase(c.a, c.b, "en_US");
        EXPECT_EQ((order > 0) - (order < 0), c.order) << c.a << " / " << c.b;
    }
}

TEST(Collation, FollowsTheLocalesAlphabet) {
    // Swedish puts ö after z; German sorts it with o.
    EXPECT_GT(Collation::compareIgnoringCase("öl", "zebra", "sv_SE"), 0);
    EXPECT_LT(Collation::compareIgnoringCase("öl", "zebra", "de_DE"), 0);
    // The C locale sorts by the root order, not by code points.
    EXPECT_LT(Collation::compareIgnoringCase("apple", "Banana", "en_US_POSIX"), 0);
}

TEST(Collation, ReadsTheCollationLocaleFromTheEnvironment) {
    ScopedEnv all("LC_ALL", std::nullopt);
    ScopedEnv collate("LC_COLLATE", "sv_SE.UTF-8");
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    EXPECT_EQ(Collation::currentLocaleID(), "sv_SE");
}

TEST(Collation, AStableSortKeepsEqualTitlesInTheirOrder) {
    std::vector<std::string> titles{"beta", "Alpha", "alpha"};
    std::stable_sort(titles.begin(), titles.end(), [](const std::string& a, const std::string& b) {
        return Collation::compareIgnoringCase(a, b, "en_US") < 0;
    });
    EXPECT_EQ(titles, (std::vector<std::string>{"Alpha", "alpha", "beta"}));
}

TEST(Collation, TextThatIsNotUTF8ComparesByItsBytes) {
    EXPECT_LT(Collation::compareIgnoringCase("a\xff", "b", "en_US"), 0);
    EXPECT_LT(Collation::compareIgnoringCase("B", "a\xfe", "en_US"), 0) << "by bytes, upper case first";
    EXPECT_EQ(Collation::compareIgnoringCase("\xff", "\xff", "en_US"), 0);
}
