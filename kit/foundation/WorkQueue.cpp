#include "kit/foundation/WorkQueue.h"

#include <algorithm>
#include <atomic>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <utility>

namespace kit {

namespace {

// Threads that wait for work and run it in the order it came. Made once and
// never destroyed: its threads outlive every static that could be torn down
// under them at exit.
class ThreadPool final : public WorkQueue {
public:
    explicit ThreadPool(unsigned threadCount) : threadCount_(std::max(threadCount, 1u)) {
        for (unsigned i = 0; i < threadCount_; ++i) std::thread([this] { run(); }).detach();
    }

    void async(std::function<void()> work) override {
        {
            std::lock_guard lock(mutex_);
            queue_.push_back(std::move(work));
        }
        ready_.notify_one();
    }

    unsigned threadCount() const { return threadCount_; }

private:
    // noexcept: an exception escaping the work stops the program here.
    void run() noexcept {
        for (;;) {
            std::function<void()> work;
            {
                std::unique_lock lock(mutex_);
                ready_.wait(lock, [this] { return !queue_.empty(); });
                work = std::move(queue_.front());
                queue_.pop_front();
            }
            if (work) work();
        }
    }

    const unsigned threadCount_;
    std::mutex mutex_;
    std::condition_variable ready_;
    std::deque<std::function<void()>> queue_;
};

ThreadPool& pool() {
    static ThreadPool* shared = new ThreadPool(std::thread::hardware_concurrency());
    return *shared;
}

// One concurrentPerform: helpers that start after the loop is over find no
// iteration left and never touch `body`, which may be gone by then.
struct Loop {
    std::size_t iterations = 0;
    const std::function<void(std::size_t)>* body = nullptr;
    std::atomic<std::size_t> next{0};
    std::atomic<std::size_t> finished{0};
    std::mutex mutex;
    std::condition_variable allFinished;

    void work() {
        for (;;) {
            const std::size_t i = next.fetch_add(1);
            if (i >= iterations) return;
            (*body)(i);
            if (finished.fetch_add(1) + 1 == iterations) {
                // Under the lock, so the waiter cannot miss the wake-up
                // between testing the count and going to sleep.
                std::lock_guard lock(mutex);
                allFinished.notify_all();
            }
        }
    }
};

}  // namespace

const std::shared_ptr<WorkQueue>& WorkQueue::background() {
    // Aliases the pool without owning it: the pool is never destroyed.
    static const std::shared_ptr<WorkQueue>* shared =
        new std::shared_ptr<WorkQueue>(&pool(), [](WorkQueue*) {});
    return *shared;
}

const std::shared_ptr<WorkQueue>& WorkQueue::serialBackground() {
    // Never destroyed, like the pool: its thread runs on past exit's teardown.
    static const std::shared_ptr<WorkQueue>* shared =
        new std::shared_ptr<WorkQueue>(new ThreadPool(1), [](WorkQueue*) {});
    return *shared;
}

void WorkQueue::concurrentPerform(std::size_t iterations, const std::function<void(std::size_t)>& body) {
    if (iterations == 0) return;
    auto loop = std::make_shared<Loop>();
    loop->iterations = iterations;
    loop->body = &body;
    const std::size_t helpers = std::min<std::size_t>(pool().threadCount(), iterations - 1);
    for (std::size_t i = 0; i < helpers; ++i) pool().async([loop] { loop->work(); });
    loop->work();
    std::unique_lock lock(loop->mutex);
    loop->allFinished.wait(lock, [&] { return loop->finished.load() == iterations; });
}

}  // namespace kit
