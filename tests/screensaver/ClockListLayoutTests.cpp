/*
 * Checks the pure helpers behind the saver's clock list: building items from ids and a title
 * catalogue, sorting by a collation, sizing the title column, and moving the selection with key
 * steps. Each test calls one static function with a table of cases and shares no state with the
 * others.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>

#include "kit/foundation/Collation.h"
#include "screensaver/ClockListLayout.h"

using namespace tindrel;

TEST(ClockListLayout, ItemsTakeTheCatalogueTitleOrTheIdentifier) {
    // Ids keep their given order. An id missing from the catalogue uses itself as its title, and
    // catalogue entries for ids not asked for are ignored.
    const auto items =
        ClockListLayout::items({"quorlet", "nameless", "tarrowby"},
                               {{"quorlet", "Quorlet"}, {"tarrowby", "Tarrowby"}, {"other", "Other"}});
    EXPECT_EQ(items, (std::vector<ClockListItem>{
                         {"quorlet", "Quorlet"}, {"nameless", "nameless"}, {"tarrowby", "Tarrowby"}}));
}

// The sort must be stable. "Alpha" and "alpha" are equal when case is ignored, so they keep their
// input order, as the first two cases show. Accents are ignored too, so "émile" falls between
// "apple" and "Eve".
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
    // A width of 7.3 per character makes "Tarrowby" 58.4, ceiled to 59, for a column of 12 + 59 +
    // 24 = 95. No items give 12 alone, but one empty title gives 36.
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

TEST(ClockListLayout, KeysMoveTheSelectionAndHoldAtTheEnds) {
    using Step = ClockListLayout::Step;
    const std::optional<std::size_t> none;
    const struct {
        std::optional<std::size_t> current;
        std::size_t count;
        Step step;
        std::optional<std::size_t> selected;
    } cases[] = {
        {1, 4, Step::next, 2},       {3, 4, Step::next, 3},      // the last row holds
        {1, 4, Step::previous, 0},   {0, 4, Step::previous, 0},  // the first row holds
        {2, 4, Step::first, 0},      {1, 4, Step::last, 3},
        {none, 4, Step::next, 0},    {none, 4, Step::previous, 3},  // nothing selected: an end
        {none, 4, Step::first, 0},   {none, 4, Step::last, 3},
        {7, 4, Step::next, 0},                                  // a selection no row has
        {none, 0, Step::next, none}, {0, 0, Step::last, none},  // no rows, nothing to select
        {0, 1, Step::next, 0},
    };
    for (const auto& c : cases)
        EXPECT_EQ(ClockListLayout::step(c.current, c.count, c.step), c.selected)
            << c.current.value_or(99) << " of " << c.count << ", step " << static_cast<int>(c.step);
}
