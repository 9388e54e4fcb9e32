/*
 * Tests MainQueue and Timer. Work passed to MainQueue::async from any thread runs only when the
 * main thread drains the queue, in posting order, including work queued during the drain. A Timer
 * repeats on the GLib main loop until it is invalidated or destroyed, even from its own callback.
 * Its interval is clamped to whole milliseconds the loop can count. LoopRun drives the timer tests
 * and gives up after ten seconds.
 */
#include <glib.h>
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

#include "kit/foundation/MainQueue.h"

namespace kit {
namespace {

// Runs the default main loop until `done` quits it; a generous deadline
// keeps a broken timer from hanging the test run.
class LoopRun {
public:
    // The loop runs the default context (nullptr), the one g_timeout_add sources attach to.
    LoopRun() : loop_(g_main_loop_new(nullptr, FALSE)) {}
    ~LoopRun() { g_main_loop_unref(loop_); }
    void done() { g_main_loop_quit(loop_); }
    bool run() {
        bool timedOut = false;
        struct Deadline {
            GMainLoop* loop;
            bool* timedOut;
        } deadline{loop_, &timedOut};
        const guint guard = g_timeout_add_seconds(
            10,
            [](gpointer data) -> gboolean {
                auto* d = static_cast<Deadline*>(data);
                *d->timedOut = true;
                g_main_loop_quit(d->loop);
                return G_SOURCE_REMOVE;
            },
            &deadline);
        g_main_loop_run(loop_);
        // A guard that fired has already returned G_SOURCE_REMOVE, so removing it again is needed
        // only when done() ended the loop.
        if (!timedOut) g_source_remove(guard);
        return !timedOut;
    }

private:
    GMainLoop* loop_;
};

TEST(MainQueue, WorkFromAnotherThreadRunsOnDrainInOrder) {
    std::vector<int> order;
    std::thread::id ranOn;
    std::thread worker([&] {
        for (int i = 0; i < 5; ++i) {
            MainQueue::async([&, i] {
                order.push_back(i);
                ranOn = std::this_thread::get_id();
            });
        }
    });
    // Joining before draining means all five jobs are queued and none has run, since only this
    // thread drains.
    worker.join();
    EXPECT_TRUE(order.empty()) << "nothing runs before the main loop does";
    MainQueue::drain();
    EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
    // The jobs ran on the draining thread, not the worker that queued them.
    EXPECT_EQ(ranOn, std::this_thread::get_id());
}

TEST(MainQueue, AsyncNeverRunsInlineAndDrainRunsFollowUps) {
    bool first = false, followUp = false;
    MainQueue::async([&] {
        first = true;
        // Queued while the drain runs; the checks below require drain() to run it too before
        // returning.
        MainQueue::async([&] { followUp = true; });
    });
    EXPECT_FALSE(first);
    MainQueue::drain();
    EXPECT_TRUE(first);
    EXPECT_TRUE(followUp);
    MainQueue::async(nullptr);  // empty work is ignored
    MainQueue::drain();
}

TEST(Timer, FiresRepeatedlyUntilItInvalidatesItself) {
    LoopRun loop;
    int fired = 0;
    std::unique_ptr<Timer> timer;
    timer = std::make_unique<Timer>(0.005, [&] {
        if (++fired == 3) {
            // Invalidating inside the callback stops later firings; done() only asks the loop to
            // quit once this callback returns.
            timer->invalidate();
            loop.done();
        }
    });
    ASSERT_TRUE(loop.run());
    EXPECT_EQ(fired, 3);
    EXPECT_FALSE(timer->isValid());

    MainQueue::drain();  // anything still pending must not fire it again
    EXPECT_EQ(fired, 3);
}

TEST(Timer, ACallbackMayDestroyItsTimer) {
    LoopRun loop;
    int fired = 0;
    std::unique_ptr<Timer> doomed;
    doomed = std::make_unique<Timer>(0.001, [&] {
        ++fired;
        // Destroying the timer inside its own callback must be tolerated; fired staying at 1 shows
        // it never fired again.
        doomed.reset();
    });
    // Twenty milliseconds gives the 1 ms timer room to fire repeatedly had it survived.
    Timer watcher(0.02, [&] { loop.done(); });
    ASSERT_TRUE(loop.run());
    EXPECT_EQ(fired, 1);
    EXPECT_EQ(doomed, nullptr);
}

TEST(Timer, InvalidatedOrDestroyedTimersNeverFire) {
    LoopRun loop;
    int fired = 0;
    Timer stopped(0.001, [&] { ++fired; });
    EXPECT_TRUE(stopped.isValid());
    stopped.invalidate();
    stopped.invalidate();  // twice is fine
    EXPECT_FALSE(stopped.isValid());
    {
        // Leaves scope at once, so destruction alone must cancel it.
        Timer dropped(0.001, [&] { ++fired; });
    }
    Timer watcher(0.02, [&] { loop.done(); });
    ASSERT_TRUE(loop.run());
    EXPECT_EQ(fired, 0);
}

TEST(Timer, IntervalsAreClampedToWhatTheLoopCanCount) {
    struct Case {
        double seconds;
        unsigned milliseconds;
    };
    const double nan = std::numeric_limits<double>::quiet_NaN();
    const double inf = std::numeric_limits<double>::infinity();
    // Seconds become whole milliseconds, at least 1 for tiny, zero, negative or NaN input, and
    // saturate at UINT_MAX; 4294967.295 s is exactly UINT_MAX ms.
    const Case cases[] = {
        {1.5, 1500},
        {0.0016, 2},
        {0.0004, 1},
        {0, 1},
        {-5, 1},
        {nan, 1},
        {1e12, UINT_MAX},
        {inf, UINT_MAX},
        {4294967.295, UINT_MAX},
        {4294967.294, 4294967294u},
    };
    for (const auto& c : cases) EXPECT_EQ(Timer::clampedMilliseconds(c.seconds), c.milliseconds) << c.seconds;

    Timer huge(1e12, nullptr);
    // interval() reports the clamped value in seconds, so 1e12 reads back as UINT_MAX / 1000 and
    // -1 as 0.001.
    EXPECT_DOUBLE_EQ(huge.interval(), UINT_MAX / 1000.0);
    Timer tiny(-1, nullptr);
    EXPECT_DOUBLE_EQ(tiny.interval(), 0.001);
}

}  // namespace
}  // namespace kit
