/*
 * Checks how the saver picks its clock. fallbackID takes the first eligible id in list order, or
 * none for an empty list. SaverConfigModel enables modes only when at least two clocks are
 * offered. It shows the interval only for the exact modes "cycle" and "random". resolvedSelection
 * keeps a saved id only if it is offered verbatim, and otherwise falls back to the first offered
 * clock.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "rendering/SaverClockPool.h"

using tindrel::SaverClockPool;
using tindrel::SaverConfigModel;
using Ids = std::vector<std::string>;
using Choice = std::optional<std::string>;

TEST(SaverClockPool, FallbackIsTheFirstInListOrder) {
    struct Case {
        Ids eligible;
        Choice expected;
    } cases[] = {
        {{}, std::nullopt},
        {{"b", "a"}, "b"},
        {{"quorlet"}, "quorlet"},
    };
    // List order decides, not sorting: {"b", "a"} yields "b".
    for (const Case& c : cases) EXPECT_EQ(SaverClockPool::fallbackID(c.eligible), c.expected);
}

// The mode must match exactly, so "Cycle", "cycle " and "" hide the interval even when there is a
// choice.
TEST(SaverConfigModel, ModesAndIntervalNeedAChoiceOfClocks) {
    struct Case {
        Ids offered;
        std::string mode;
        bool modesEnabled;
        bool intervalVisible;
    } cases[] = {
        {{}, "cycle", false, false},        {{"a"}, "cycle", false, false},
        {{"a"}, "random", false, false},    {{"a", "b"}, "cycle", true, true},
        {{"a", "b"}, "random", true, true}, {{"a", "b"}, "single", true, false},
        {{"a", "b"}, "Cycle", true, false}, {{"a", "b"}, "cycle ", true, false},
        {{"a", "b"}, "", true, false},      {{"a", "b", "c"}, "random", true, true},
    };
    for (const Case& c : cases) {
        const SaverConfigModel model{c.offered};
        // The offered count and the mode label which case failed.
        EXPECT_EQ(model.modesEnabled(), c.modesEnabled) << c.offered.size() << " " << c.mode;
        EXPECT_EQ(model.intervalVisible(c.mode), c.intervalVisible) << c.offered.size() << " " << c.mode;
    }
}

TEST(SaverConfigModel, ResolvedSelectionKeepsAnOfferedClock) {
    struct Case {
        const char* name;
        Ids offered;
        Choice saved;
        Choice expected;
    } cases[] = {
        {"still offered", {"a", "b", "c"}, "c", "c"},
        {"no longer offered", {"a", "b"}, "gone", "a"},
        {"nothing saved", {"b", "a"}, std::nullopt, "b"},
        {"case differs", {"a", "b"}, "B", "a"},
        {"empty saved text", {"a", "b"}, "", "a"},
        {"empty pool, saved", {}, "a", std::nullopt},
        {"empty pool, nothing saved", {}, std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // A saved "B" among "a" and "b" falls back to "a", so matching is case-sensitive; an empty
        // pool gives no selection even when an id was saved.
        EXPECT_EQ(SaverConfigModel{c.offered}.resolvedSelection(c.saved), c.expected) << c.name;
    }
}
