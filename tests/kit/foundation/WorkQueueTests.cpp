#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <future>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "kit/foundation/MainQueue.h"
#include "kit/foundation/WorkQueue.h"

namespace kit {
namespace {

// Holds the threads that enter it until released.
class Gate {
public:
    void enter() {
        std::unique_lock lock(mutex_);
        ++inside_;
        changed_.notify_all();
        changed_.wait(lock, [this] { return open_; });
    }
    void waitForInside(unsigned count) {
        std::unique_lock lock(mutex_);
        changed_.wait(lock, [&] { return inside_ >= count; });
    }
    void open() {
        std::lock_guard lock(mutex_);
        open_ = true;
        changed_.notify_all();
    }

private:
    std::mutex mutex_;
    std::condition_variable changed_;
    unsigned inside_ = 0;
    bool open_ = false;
};

TEST(WorkQueue, ConcurrentPerformCallsEveryIterationOnceBeforeReturning) {
    for (const std::size_t n : {std::size_t(0), std::size_t(1), std::size_t(7), std::size_t(5000)}) {
        std::vector<std::atomic<int>> calls(n);
        WorkQueue::concurrentPerform(n, [&](std::size_t i) { calls[i].fetch_add(1); });
        for (std::size_t i = 0; i < n; ++i) EXPECT_EQ(calls[i].load(), 1) << "iteration " << i << " of " << n;
    }
}

TEST(WorkQueue, ConcurrentPerformFinishesWhileEveryPoolThreadIsBusy) {
    // Fill the pool with work that waits; the caller then runs the loop alone.
    const unsigned threads = std::max(std::thread::hardware_concurrency(), 1u);
    // Shared with the waiting work, which may still be leaving it after the test.
    auto gate = std::make_shared<Gate>();
    for (unsigned i = 0; i < threads; ++i) WorkQueue::background()->async([gate] { gate->enter(); });
    gate->waitForInside(threads);

    std::vector<int> done(100, 0);
    WorkQueue::concurrentPerform(done.size(), [&](std::size_t i) { done[i] = 1; });
    EXPECT_EQ(std::count(done.begin(), done.end(), 1), 100);

    // The helpers queued behind the busy threads later find nothing to do.
    gate->open();
    std::promise<void> drained;
    WorkQueue::background()->async([&drained] { drained.set_value(); });
    drained.get_future().wait();
}

TEST(WorkQueue, BackgroundWorkRunsOffTheCallingThreadAndCanPublishToTheMainQueue) {
    const std::thread::id caller = std::this_thread::get_id();
    std::promise<std::thread::id> ranOn;
    int published = 0;
    WorkQueue::background()->async([&] {
        // A loop inside background work, as a glow build runs one.
        std::atomic<int> rows{0};
        WorkQueue::concurrentPerform(64, [&](std::size_t) { rows.fetch_add(1); });
        const int result = rows.load();
        MainQueue::async([&published, result] { published = result; });
        ranOn.set_value(std::this_thread::get_id());
    });
    EXPECT_NE(ranOn.get_future().get(), caller);
    MainQueue::drain();
    EXPECT_EQ(published, 64);
}

TEST(WorkQueue, SerialBackgroundRunsOnePieceAtATimeInOrderOnOneThread) {
    constexpr int pieces = 50;
    // Shared with the work, which may still be unlocking it after the test.
    struct Log {
        std::mutex mutex;
        std::vector<int> order;
        std::vector<std::thread::id> threads;
        int running = 0;
        int mostAtOnce = 0;
        std::promise<void> finished;
    };
    auto log = std::make_shared<Log>();
    for (int i = 0; i < pieces; ++i) {
        WorkQueue::serialBackground()->async([log, i] {
            {
                std::lock_guard lock(log->mutex);
                log->mostAtOnce = std::max(log->mostAtOnce, ++log->running);
                log->order.push_back(i);
                log->threads.push_back(std::this_thread::get_id());
            }
            // Long enough for a second thread, were there one, to start the next piece.
            WorkQueue::concurrentPerform(256, [](std::size_t) { std::this_thread::yield(); });
            std::lock_guard lock(log->mutex);
            --log->running;
            if (i == pieces - 1) log->finished.set_value();
        });
    }
    log->finished.get_future().wait();
    std::lock_guard lock(log->mutex);
    EXPECT_EQ(log->mostAtOnce, 1);
    ASSERT_EQ(log->order.size(), std::size_t(pieces));
    for (int i = 0; i < pieces; ++i) EXPECT_EQ(log->order[std::size_t(i)], i);
    EXPECT_EQ(std::count(log->threads.begin(), log->threads.end(), log->threads.front()), pieces);
    EXPECT_NE(log->threads.front(), std::this_thread::get_id());
}

}  // namespace
}  // namespace kit
