#include <gtest/gtest.h>

#include "ScopedEnv.h"
#include "kit/foundation/Collation.h"

namespace kit {

TEST(Collation, LettersWithoutCaseAndDigitsByValue) {
    const Collation root("root");
    const struct {
        const char* a;
        const char* b;
    } ascending[] = {
        {"apple", "Banana"}, {"Face 9", "face 10"}, {"a", "A"}, {"Quorlet", "Skellan"}, {"", "a"}, {"é", "f"},
    };
    for (const auto& c : ascending) {
        EXPECT_LT(root.compare(c.a, c.b), 0) << c.a << " < " << c.b;
        EXPECT_GT(root.compare(c.b, c.a), 0) << c.b << " > " << c.a;
        EXPECT_TRUE(root(c.a, c.b));
    }
    EXPECT_EQ(root.compare("Tarrowby", "Tarrowby"), 0);
}

TEST(Collation, TheLocaleDecides) {
    // Swedish sorts ä after z; the root collation with a.
    EXPECT_LT(Collation("root").compare("ä", "b"), 0);
    EXPECT_GT(Collation("sv_SE").compare("ä", "z"), 0);
}

TEST(Collation, TheCurrentLocaleComesFromTheEnvironment) {
    test::ScopedEnv all("LC_ALL", "sv_SE.UTF-8");
    EXPECT_EQ(Collation::currentLocaleID(), "sv_SE");
    all.set("C.UTF-8");
    EXPECT_EQ(Collation::currentLocaleID(), "root") << "the C locale prefers no order";
}

}  // namespace kit
