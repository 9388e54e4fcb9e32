// Background work that waits until the test runs it, on the test's thread, so
// that a test decides when work meant for another thread is done.
#pragma once

#include <functional>
#include <utility>
#include <vector>

#include "kit/foundation/WorkQueue.h"

namespace tindrel::testing {

class HeldQueue : public kit::WorkQueue {
public:
    void async(std::function<void()> work) override { held.push_back(std::move(work)); }
    // Runs what is held now; work that it hands on waits for the next run.
    void runAll() {
        std::vector<std::function<void()>> now;
        now.swap(held);
        for (auto& work : now) work();
    }

    std::vector<std::function<void()>> held;
};

}  // namespace tindrel::testing
