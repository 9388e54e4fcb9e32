/*
 * Writes, reads and measures a Tarrowby block. stored() and parse() round-trip any ends in
 * 0...1439, and duration() folds any pair of ends into one day.
 */
#include "faces/TarrowbyBlock.h"

#include <charconv>

namespace tindrel {

const TarrowbyBlock TarrowbyBlock::defaultBlock{540, 1020};

std::string TarrowbyBlock::stored() const {
    return std::to_string(startMin) + "-" + std::to_string(endMin);
}

namespace {

// A whole decimal number: ASCII digits with an optional leading "+".
std::optional<int> parseMinute(std::string_view piece) {
    // from_chars takes a leading minus but not a plus, so the plus is stripped here and the digit
    // check keeps a minus out.
    if (!piece.empty() && piece.front() == '+') piece.remove_prefix(1);
    if (piece.empty()) return std::nullopt;
    for (char c : piece)
        if (c < '0' || c > '9') return std::nullopt;
    int value = 0;
    const auto [end, error] = std::from_chars(piece.data(), piece.data() + piece.size(), value);
    if (error != std::errc() || end != piece.data() + piece.size()) return std::nullopt;
    if (value < 0 || value > 1439) return std::nullopt;
    return value;
}

}  // namespace

std::optional<TarrowbyBlock> TarrowbyBlock::parse(const std::optional<std::string>& text) {
    if (!text) return std::nullopt;
    const std::string_view s = *text;
    const size_t dash = s.find('-');
    // Exactly one dash: "540" and "1-2-3" are both rejected.
    if (dash == std::string_view::npos || s.find('-', dash + 1) != std::string_view::npos)
        return std::nullopt;
    const std::optional<int> start = parseMinute(s.substr(0, dash));
    const std::optional<int> end = parseMinute(s.substr(dash + 1));
    if (!start || !end) return std::nullopt;
    return TarrowbyBlock{*start, *end};
}

int TarrowbyBlock::duration() const {
    // The double remainder keeps ends out of order positive: start 1380, end 60 gives (-1320 %
    // 1440) + 1440 = 120.
    const int d = ((endMin - startMin) % 1440 + 1440) % 1440;
    return d == 0 ? 1440 : d;
}

}  // namespace tindrel
