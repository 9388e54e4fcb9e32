// Work away from the main thread: a queue that runs each piece of work on a
// thread of its own pool, and a loop whose iterations the pool's threads share
// with the caller. Results go back to the main thread through MainQueue::async.
// Everything here may be called from any thread.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>

namespace kit {

class WorkQueue {
public:
    virtual ~WorkQueue() = default;
    // Runs `work` later on one of the queue's threads, never before `async`
    // returns. Pieces of work may run at the same time.
    virtual void async(std::function<void()> work) = 0;

    // The process's pool for work someone waits to see: one thread per core,
    // started on first use and kept for the life of the process.
    static const std::shared_ptr<WorkQueue>& background();
    // The process's one thread for large results built one after another,
    // in the order they came. Its allocations come from one arena of the
    // allocator, where each result freed is taken up by the next, rather than
    // from the arena of whichever pool thread ran it, which keeps them freed
    // but held.
    static const std::shared_ptr<WorkQueue>& serialBackground();

    // Calls body(0) ... body(iterations - 1), spread over the calling thread
    // and the background pool, and returns once every call has returned. The
    // calls run in no set order and at the same time. The caller takes part,
    // so this finishes even while every pool thread is busy (or is the caller).
    static void concurrentPerform(std::size_t iterations, const std::function<void(std::size_t)>& body);
};

}  // namespace kit
