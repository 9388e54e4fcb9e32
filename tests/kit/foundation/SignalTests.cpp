/*
 * Exercises Signal and Published. connect returns a token that keeps its connection alive, and
 * send calls the live connections in the order they were made. The tests also cover connections
 * changed in the middle of a send, and a Published value that sends its signal on every assignment
 * before storing.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "kit/foundation/Signal.h"

namespace kit {

TEST(Signal, CallsItsConnectionsInOrderWhileTheirTokensLive) {
    Signal<int> signal;
    std::vector<std::string> calls;
    auto first = signal.connect([&](int v) { calls.push_back("first " + std::to_string(v)); });
    auto second = signal.connect([&](int v) { calls.push_back("second " + std::to_string(v)); });
    signal.send(1);
    first.reset();
    signal.send(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"first 1", "second 1", "second 2"}));
    EXPECT_EQ(signal.connectionCount(), 1u);
}

TEST(Signal, ConnectionsChangedDuringASendTakeEffectAsTheSendFinds) {
    Signal<> signal;
    std::vector<std::string> calls;
    Signal<>::Token late;
    Signal<>::Token second;
    auto first = signal.connect([&] {
        calls.push_back("first");
        second.reset();  // not called in this send
        if (!late) late = signal.connect([&] { calls.push_back("late"); });
    });
    second = signal.connect([&] { calls.push_back("second"); });
    // In the first send, first runs, drops second before second is reached, and connects late,
    // which is not called yet. In the second send, first runs again and then late runs, hence
    // first, first, late.
    signal.send();
    signal.send();
    EXPECT_EQ(calls, (std::vector<std::string>{"first", "first", "late"}));
}

TEST(Signal, ATokenMayOutliveItsSignal) {
    Signal<>::Token token;
    {
        Signal<> signal;
        token = signal.connect([] {});
    }
    // Resetting the token after its signal is gone must not crash.
    token.reset();
}

TEST(Published, AnnouncesEveryAssignmentBeforeTheValueChanges) {
    Signal<> willChange;
    Published<int> value(willChange, 1);
    std::vector<int> seen;
    // Reads value inside the handler, so seen records what value held just before each assignment.
    auto token = willChange.connect([&] { seen.push_back(value); });
    value = 2;
    value = 2;  // assigned, so announced, even unchanged
    EXPECT_EQ(seen, (std::vector<int>{1, 2}));
    EXPECT_EQ(value.get(), 2);
}

}  // namespace kit
