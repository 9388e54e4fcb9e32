// The Tarrowby clock's time block: a span of the day from a start to an end
// minute (over midnight when the end is earlier), stored as "start-end".
#pragma once

#include <optional>
#include <string>

#include "kit/foundation/Files.h"

namespace tindrel {

struct TarrowbyBlock {
    int startMin = 540;
    int endMin = 1020;

    // 09:00 to 17:00.
    static const TarrowbyBlock defaultBlock;
    static constexpr const char* optionKey = "block";

    // "540-1020": decimal, no padding, sign or spaces.
    std::string stored() const;
    // Two whole numbers in 0...1439 joined by one "-"; nothing otherwise.
    static std::optional<TarrowbyBlock> parse(const std::optional<std::string>& text);
    // 1...1440 minutes; equal ends are the whole day, never an empty block.
    int duration() const;

    // The stored block of clock "tarrowby" (the host's store first, then the
    // options file), or the default.
    static TarrowbyBlock current();
    // Stores the block through the options, as any option is written; says
    // why when it could not be kept.
    kit::SaveResult save() const;

    friend bool operator==(const TarrowbyBlock&, const TarrowbyBlock&) = default;
};

}  // namespace tindrel
