// A writer caught halfway: another process that takes a file's lock and is
// then stopped (as by SIGSTOP) while it holds it. Continued and ended when the
// test is done with it.
#pragma once

#include <signal.h>

#include <chrono>
#include <string>
#include <thread>

#include "kit/foundation/FileLock.h"
#include "tests/support/ChildProcess.h"

namespace tindrel::testing {

class StoppedLockHolder {
public:
    explicit StoppedLockHolder(const std::string& file)
        : process_(ChildProcess::fork([file] {
              const kit::FileLock lock(file, 30);
              ::raise(SIGSTOP);
              return lock.isHeld() ? 0 : 1;
          })) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (!(holding_ = kit::FileLock(file, 0).isBusy()) && std::chrono::steady_clock::now() < deadline)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    ~StoppedLockHolder() {
        ::kill(process_.pid(), SIGCONT);
        process_.end();
    }
    StoppedLockHolder(const StoppedLockHolder&) = delete;
    StoppedLockHolder& operator=(const StoppedLockHolder&) = delete;

    // The lock is held by the stopped process.
    bool isHolding() const { return holding_; }

private:
    ChildProcess process_;
    bool holding_ = false;
};

}  // namespace tindrel::testing
