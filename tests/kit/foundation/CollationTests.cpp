/*
 * Checks kit::Collation, which orders UTF-8 strings by a locale's rules. Options choose whether
 * letter case is ignored or only breaks ties, and whether digit runs compare as text or by value.
 * compare returns a signed int, and the object also serves as a less-than predicate for sorting.
 * The process's locale is taken from LC_ALL, LC_COLLATE and LANG.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "kit/foundation/Collation.h"
#include "tests/support/ScopedEnv.h"

using kit::Collation;
using tindrel::testing::ScopedEnv;

namespace {

// Reduces compare's result to -1, 0 or 1, because only its sign is checked.
int sign(int order) {
    return (order > 0) - (order < 0);
}

}  // namespace

TEST(Collation, CaseAndDigitsAsTheListAsks) {
    using Case = Collation::Case;
    using Digits = Collation::Digits;
    // As text, "clock 2" follows "clock 10", since '2' sorts after '1'; by value, 9 precedes 10.
    // When case breaks ties, lower precedes upper ("a" before "A"), but case never outweighs
    // letters ("apple" before "Banana"). Accents rank below base letters, so "é" comes before "f".
    const struct {
        Case letterCase;
        Digits digits;
        const char* a;
        const char* b;
        int order;
    } cases[] = {
        // Case ignored, digits as text: the clock list.
        {Case::ignored, Digits::asText, "Alpha", "alpha", 0},
        {Case::ignored, Digits::asText, "alpha", "beta", -1},
        {Case::ignored, Digits::asText, "Beta", "alpha", 1},
        {Case::ignored, Digits::asText, "a", "B", -1},
        {Case::ignored, Digits::asText, "resume", "résumé", -1},
        {Case::ignored, Digits::asText, "RÉSUMÉ", "résumé", 0},
        {Case::ignored, Digits::asText, "", "a", -1},
        {Case::ignored, Digits::asText, "clock 2", "clock 10", 1},
        // Case breaking ties, digits by value: the face registry.
        {Case::breaksTies, Digits::byValue, "apple", "Banana", -1},
        {Case::breaksTies, Digits::byValue, "Face 9", "face 10", -1},
        {Case::breaksTies, Digits::byValue, "a", "A", -1},
        {Case::breaksTies, Digits::byValue, "é", "f", -1},
        {Case::breaksTies, Digits::byValue, "Tarrowby", "Tarrowby", 0},
    };
    for (const auto& c : cases) {
        const Collation collation("en_US", c.letterCase, c.digits);
        EXPECT_EQ(sign(collation.compare(c.a, c.b)), c.order) << c.a << " / " << c.b;
        // Each pair is also checked reversed, so the order must be antisymmetric.
        EXPECT_EQ(sign(collation.compare(c.b, c.a)), -c.order) << c.b << " / " << c.a;
    }
}

TEST(Collation, FollowsTheLocalesAlphabet) {
    // Swedish puts ä and ö after z; German and the root order sort them with a and o.
    EXPECT_GT(Collation("sv_SE").compare("öl", "zebra"), 0);
    EXPECT_LT(Collation("de_DE").compare("öl", "zebra"), 0);
    EXPECT_LT(Collation("root").compare("ä", "b"), 0);
    // The C locale sorts by the root order, not by code points.
    EXPECT_LT(Collation("en_US_POSIX").compare("apple", "Banana"), 0);
}

TEST(Collation, TheCurrentLocaleComesFromTheEnvironment) {
    ScopedEnv all("LC_ALL", std::nullopt);
    ScopedEnv collate("LC_COLLATE", "sv_SE.UTF-8");
    ScopedEnv lang("LANG", "de_DE.UTF-8");
    // With LC_ALL unset, LC_COLLATE wins over LANG, and the encoding suffix is dropped from the
    // ID.
    EXPECT_EQ(Collation::currentLocaleID(), "sv_SE");
    all.set("C.UTF-8");
    // LC_ALL overrides LC_COLLATE, and a C locale maps to root.
    EXPECT_EQ(Collation::currentLocaleID(), "root") << "the C locale prefers no order";
}

TEST(Collation, AStableSortKeepsEqualTitlesInTheirOrder) {
    std::vector<std::string> titles{"beta", "Alpha", "alpha"};
    const Collation collation("en_US", Collation::Case::ignored);
    std::stable_sort(titles.begin(), titles.end(),
                     [&](const std::string& a, const std::string& b) { return collation(a, b); });
    EXPECT_EQ(titles, (std::vector<std::string>{"Alpha", "alpha", "beta"}));
}

// Invalid UTF-8 falls back to byte order, where 'B' (0x42) is below 'a' (0x61), even with case
// ignored.
TEST(Collation, TextThatIsNotUTF8ComparesByItsBytes) {
    const Collation collation("en_US", Collation::Case::ignored);
    EXPECT_LT(collation.compare("a\xff", "b"), 0);
    EXPECT_LT(collation.compare("B", "a\xfe"), 0) << "by bytes, upper case first";
    EXPECT_EQ(collation.compare("\xff", "\xff"), 0);
}
