/*
 * Tests SimulatorState, a simulated clock anchored at a wall time and a monotonic time. Simulated
 * injects a monotonic clock the test moves and a fixed wall clock. It records every
 * objectWillChange announcement together with the state's values at that moment, which shows
 * whether observers hear before or after a change. The tests trace simulated time through pause,
 * speed, scrub, direct assignment and non-finite input.
 */
#include <gtest/gtest.h>

#include <limits>
#include <string>
#include <vector>

#include "kit/foundation/Date.h"
#include "rendering/SimulatorState.h"

using tindrel::SimulatorState;

namespace {

constexpr double kT = 1'800'000'000'000;  // wall time at creation, ms
constexpr double kM = 5'000;              // monotonic time at creation, ms

// A state on a monotonic clock the test moves, with a note of every
// announcement and of the speed and pause seen at that moment.
struct Simulated {
    double monotonic = kM;
    // Declared after monotonic so that it is built second; the lambda reads monotonic on every
    // call, so advance moves this state's clock.
    SimulatorState state{[this] { return monotonic; }, [] { return kT; }};
    struct Announcement {
        double speed;
        bool paused;
        std::string clockId;
        double simulated;
    };
    std::vector<Announcement> heard;
    // The token holds the connection for the Simulated's lifetime; the callback reads the state,
    // so the values recorded are those at announcement time.
    kit::Signal<>::Token token = state.objectWillChange.connect([this] {
        heard.push_back({state.speed, state.paused, state.clockId, state.simulatedNowMs()});
    });

    void advance(double ms) { monotonic += ms; }
};

}  // namespace

TEST(SimulatorState, StartsPausedAtItsCreation) {
    Simulated s;
    EXPECT_EQ(s.state.clockId.get(), "dunmere");
    EXPECT_TRUE(s.state.paused);
    EXPECT_EQ(s.state.speed, 1.0);
    // Paused from creation: a second of monotonic time leaves simulated time at kT, anchored at
    // kM.
    EXPECT_EQ(s.state.simulatedNowMs(), kT);
    s.advance(1000);
    EXPECT_EQ(s.state.simulatedNowMs(), kT);
    EXPECT_EQ(s.state.anchorMonotonicMs(), kM);

    // Without an injected wall clock it starts at the current time.
    const double before = kit::Date::now().milliseconds();
    // Only a monotonic clock is injected here, so the start is bracketed between two readings of
    // the real date.
    SimulatorState now([] { return 0.0; });
    EXPECT_GE(now.simulatedNowMs(), before);
    EXPECT_LE(now.simulatedNowMs(), kit::Date::now().milliseconds());
}

// Each step re-anchors, so time already passed keeps its old rate. Before "double", 1500 ms ran at
// speed 1, giving kT+1500; the next second at speed 2 adds 2000, giving kT+3500. After
// "backwards", 250 ms at speed 0 adds nothing, and one second at -1 subtracts 1000.
TEST(SimulatorState, TimeIsContinuousAcrossPauseSpeedAndScrub) {
    Simulated s;
    const struct {
        const char* step;
        double advance;  // monotonic ms before the step
        void (*apply)(SimulatorState&);
        double simulatedAfter;  // at the step, then one more second later
        double secondLater;
    } steps[] = {
        // The first second passed while paused.
        {"run", 1000, [](SimulatorState& st) { st.setPaused(false); }, kT, kT + 1000},
        {"double", 500, [](SimulatorState& st) { st.setSpeed(2); }, kT + 1500, kT + 3500},
        {"stand still", 0, [](SimulatorState& st) { st.setSpeed(0); }, kT + 3500, kT + 3500},
        {"backwards", 250, [](SimulatorState& st) { st.setSpeed(-1); }, kT + 3500, kT + 2500},
        {"pause", 0, [](SimulatorState& st) { st.setPaused(true); }, kT + 2500, kT + 2500},
        {"scrub while paused", 0, [](SimulatorState& st) { st.scrub(42'000); }, 42'000, 42'000},
        {"run backwards", 0, [](SimulatorState& st) { st.setPaused(false); }, 42'000, 41'000},
        {"scrub while running", 0, [](SimulatorState& st) { st.scrub(kT); }, kT, kT - 1000},
    };
    for (const auto& step : steps) {
        // The advance happens before the step, so the step must fold the elapsed time in at the
        // previous speed and pause.
        s.advance(step.advance);
        step.apply(s.state);
        EXPECT_EQ(s.state.simulatedNowMs(), step.simulatedAfter) << step.step;
        s.advance(1000);
        EXPECT_EQ(s.state.simulatedNowMs(), step.secondLater) << step.step;
    }
}

// Each setter announces exactly once, before storing, so every record holds the old value.
TEST(SimulatorState, ChangesAreAnnouncedBeforeTheyTakeEffect) {
    Simulated s;
    s.state.setPaused(false);
    ASSERT_EQ(s.heard.size(), 1u);
    EXPECT_TRUE(s.heard[0].paused) << "observers still see the old value";
    s.state.setSpeed(3);
    ASSERT_EQ(s.heard.size(), 2u);
    EXPECT_EQ(s.heard[1].speed, 1);
    s.state.clockId = "tarrowby";
    ASSERT_EQ(s.heard.size(), 3u);
    EXPECT_EQ(s.heard[2].clockId, "dunmere");
    EXPECT_EQ(s.state.clockId.get(), "tarrowby");
    s.state.scrub(1000);
    EXPECT_EQ(s.heard.size(), 4u) << "one announcement per scrub";

    // The current value again: neither a re-anchoring nor an announcement.
    s.advance(700);
    // 700 ms passed since the last change, yet repeating the current speed and pause keeps the
    // anchor.
    const double anchor = s.state.anchorEpochMs();
    s.state.setSpeed(3);
    s.state.setPaused(false);
    EXPECT_EQ(s.heard.size(), 4u);
    EXPECT_EQ(s.state.anchorEpochMs(), anchor);
}

// Assigning speed or paused directly still announces, but keeps the old anchor. The second already
// run is rescaled: 1000 × 3 gives kT+3000, and pausing shows the anchor kT.
TEST(SimulatorState, DirectAssignmentJumpsWithoutReanchoring) {
    Simulated s;
    s.state.setPaused(false);
    s.advance(1000);
    EXPECT_EQ(s.state.simulatedNowMs(), kT + 1000);
    s.state.speed = 3;
    EXPECT_EQ(s.state.simulatedNowMs(), kT + 3000) << "the whole second counts three times";
    s.state.paused = true;
    EXPECT_EQ(s.state.simulatedNowMs(), kT) << "back to the anchor";
    EXPECT_EQ(s.heard.size(), 3u);
}

// Non-finite input is dropped whole: no speed change, no jump and no announcement. After 1000 +
// 500 ms at speed 1, the state reads kT+1500.
TEST(SimulatorState, ScrubsAndSpeedsThatAreNotFiniteAreIgnored) {
    constexpr double nan = std::numeric_limits<double>::quiet_NaN();
    constexpr double inf = std::numeric_limits<double>::infinity();
    const struct {
        const char* what;
        void (*act)(SimulatorState&);
    } cases[] = {
        {"speed NaN", [](SimulatorState& s) { s.setSpeed(nan); }},
        {"speed infinite", [](SimulatorState& s) { s.setSpeed(inf); }},
        {"scrub to NaN", [](SimulatorState& s) { s.scrub(nan); }},
        {"scrub to infinity", [](SimulatorState& s) { s.scrub(inf); }},
        {"scrub to minus infinity", [](SimulatorState& s) { s.scrub(-inf); }},
    };
    for (const auto& c : cases) {
        Simulated s;
        s.state.setPaused(false);
        s.advance(1000);
        c.act(s.state);
        EXPECT_EQ(s.state.speed, 1) << c.what;
        EXPECT_EQ(s.state.simulatedNowMs(), kT + 1000) << c.what;
        EXPECT_EQ(s.heard.size(), 1u) << c.what << ": nothing announced";
        // The clock runs on from where it was.
        s.advance(500);
        EXPECT_EQ(s.state.simulatedNowMs(), kT + 1500) << c.what;
    }
}
