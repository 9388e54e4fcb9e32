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
        widest = std::max(widest, std::ceil(std::isfinite(w) ? w : 0) + labelInset + trailingInset);
    }
    return emptyWidth + widest;
}

}  // namespace tindrel
