/*
 * Builds the clock list's rows from identifiers and catalogue titles, orders them by title, sizes
 * the column to the widest title and moves the selection by key. Every function is static and
 * stateless: items produces the rows that sorted orders and columnWidth measures, while step needs
 * only the row count.
 */
#include "screensaver/ClockListLayout.h"

#include <algorithm>
#include <cmath>

#include "kit/foundation/Collation.h"

namespace tindrel {

std::vector<ClockListItem> ClockListLayout::items(const std::vector<std::string>& ids,
                                                  const std::map<std::string, std::string>& titles) {
    std::vector<ClockListItem> result;
    result.reserve(ids.size());
    for (const std::string& id : ids) {
        const auto title = titles.find(id);
        // A missing title falls back to the identifier, so each id yields exactly one row,
        // duplicates included.
        result.push_back({id, title == titles.end() ? id : title->second});
    }
    return result;
}

std::vector<ClockListItem> ClockListLayout::sorted(std::vector<ClockListItem> items) {
    const kit::Collation collation(kit::Collation::Case::ignored, kit::Collation::Digits::asText);
    return sorted(std::move(items),
                  [&](const std::string& a, const std::string& b) { return collation.compare(a, b); });
}

std::vector<ClockListItem> ClockListLayout::sorted(std::vector<ClockListItem> items, const Compare& compare) {
    // stable_sort keeps equal titles in input order; two clocks both titled "Dial" stay as items
    // gave them.
    std::stable_sort(items.begin(), items.end(), [&](const ClockListItem& a, const ClockListItem& b) {
        return compare(a.title, b.title) < 0;
    });
    return items;
}

double ClockListLayout::columnWidth(const std::vector<ClockListItem>& items, const Measure& titleWidth) {
    if (items.empty()) return emptyWidth;
    double widest = 0;
    for (const ClockListItem& item : items) {
        const double w = titleWidth(item.title);
        // A non-finite measure counts as 0; a title 80.3 wide gives ceil 81 + 12 + 12 = 105, so
        // the column is 12 + 105 = 117.
        widest = std::max(widest, std::ceil(std::isfinite(w) ? w : 0) + labelInset + trailingInset);
    }
    return emptyWidth + widest;
}

std::optional<std::size_t> ClockListLayout::step(std::optional<std::size_t> current, std::size_t count,
                                                 Step step) {
    if (count == 0) return std::nullopt;
    const std::size_t last = count - 1;
    // An out-of-range selection, as after the list shrank, is treated as none, so the key selects
    // an end.
    if (current && *current > last) current.reset();
    switch (step) {
        case Step::first:
            return 0;
        case Step::last:
            return last;
        case Step::previous:
            if (!current) return last;
            // Edges hold: previous from row 0 stays 0, and next from the last row stays last.
            return *current == 0 ? 0 : *current - 1;
        case Step::next:
            if (!current) return 0;
            return std::min(*current + 1, last);
    }
    return current;
}

}  // namespace tindrel
