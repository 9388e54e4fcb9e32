#include <gtest/gtest.h>

#include <cmath>

#include "kit/foundation/Collation.h"
#include "screensaver/ClockListLayout.h"

using namespace tindrel;

TEST(ClockListLayout, ItemsTakeTheCatalogueTitleOrTheIdentifier) {
    const auto items =
        ClockListLayout::items({"quorlet", "nameless", "tarrowby"},
                               {{"quorlet", "Quorlet"}, {"tarrowby", "Tarrowby"}, {"other", "Other"}});
    EXPECT_EQ(items, (std::vector<ClockListItem>{
                         {"quorlet", "Quorlet"}, {"nameless", "nameless"}, {"tarrowby", "Tarrowby"}}));
}

TEST(ClockListLayout, SortsByTitleAsPeopleDoKeepingEqualTitlesInOrder) {
    const struct {
        std::vector<std::string> titles;
        std::vector<std::string> sorted;
    } cases[] = {
        {{"beta", "Alpha", "alpha"}, {"Alpha", "alpha", "beta"}},
        {{"alpha", "Alpha", "beta"}, {"alpha", "Alpha", "beta"}},
        {{"Zeta", "émile", "Eve", "apple"}, {"apple", "émile", "Eve", "Zeta"}},
        {{}, {}},
    };
    for (const auto& c : cases) {
        std::vector<ClockListItem> items;
        for (std::size_t i = 0; i < c.titles.size(); ++i)
            items.push_back({"id" + std::to_string(i), c.titles[i]});
        std::vector<std::string> titles;
        // The user's collation, in a fixed locale.
        const kit::Collation collation("en_US", kit::Collation::Case::ignored,
                                       kit::Collation::Digits::asText);
        const auto english = [&](const std::string& a, const std::string& b) {
            return collation.compare(a, b);
        };
        for (const auto& item : ClockListLayout::sorted(items, english)) titles.push_back(item.title);
        EXPECT_EQ(titles, c.sorted);
    }
    // And in the user's own locale, whichever it is.
    const auto sorted = ClockListLayout::sorted({{"b", "beta"}, {"A", "Alpha"}, {"a", "alpha"}});
    EXPECT_EQ(sorted, (std::vector<ClockListItem>{{"A", "Alpha"}, {"a", "alpha"}, {"b", "beta"}}));
}

TEST(ClockListLayout, TheColumnFitsTheWidestTitle) {
    const auto width = [](const std::string& title) { return title.size() * 7.3; };
    const struct {
        std::vector<std::string> titles;
        double column;
    } cases[] = {
        {{}, 12},
        {{"Quorlet"}, 12 + std::ceil(7 * 7.3) + 24},
        {{"Ab", "Tarrowby", "Fennick"}, 12 + std::ceil(8 * 7.3) + 24},
        {{""}, 12 + 24},
    };
    for (const auto& c : cases) {
        std::vector<ClockListItem> items;
        for (const auto& title : c.titles) items.push_back({title, title});
        EXPECT_EQ(ClockListLayout::columnWidth(items, width), c.column) << c.titles.size();
    }
}
