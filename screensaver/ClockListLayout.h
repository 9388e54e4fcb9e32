// What the settings sheet's clock list offers and how wide it is: one item
// per clock of the saver's list, titled as the catalogue titles it, sorted by
// title as people sort (case aside), in a column that fits the longest title.
#pragma once

#include <cstddef>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

namespace tindrel {

struct ClockListItem {
    std::string id;
    // The clock's catalogue title, or its identifier when it has none.
    std::string title;
    friend bool operator==(const ClockListItem&, const ClockListItem&) = default;
};

struct ClockListLayout {
    ClockListLayout() = delete;

    static constexpr double fontSize = 13;
    static constexpr double rowHeight = 26;
    static constexpr double rowSpacing = 1;
    static constexpr double labelInset = 12;
    // Between a row and the right edge of the column, where the scroller goes.
    static constexpr double trailingInset = 12;
    static constexpr double bottomInset = 8;
    static constexpr double emptyWidth = 12;

    // Negative, zero or positive as one title sorts before, with or after another.
    using Compare = std::function<int(const std::string&, const std::string&)>;
    using Measure = std::function<double(const std::string&)>;

    static std::vector<ClockListItem> items(const std::vector<std::string>& ids,
                                            const std::map<std::string, std::string>& titles);
    // By title in the user's collation, ignoring case; equal titles keep
    // their order.
    static std::vector<ClockListItem> sorted(std::vector<ClockListItem> items);
    static std::vector<ClockListItem> sorted(std::vector<ClockListItem> items, const Compare& compare);
    // 12 for no items, else 12 + the widest of (title width rounded up + 24),
    // titles measured in the list's 13-point font.
    static double columnWidth(const std::vector<ClockListItem>& items, const Measure& titleWidth);

    // The keys that move the selection, as in every list.
    enum class Step { previous, next, first, last };
    // The row a key selects among `count` rows when `current` is selected:
    // the edges hold, and with nothing selected the first key selects an end
    // (Up the last row, every other key the first). Nothing when there are no rows.
    static std::optional<std::size_t> step(std::optional<std::size_t> current, std::size_t count, Step step);
};

}  // namespace tindrel
