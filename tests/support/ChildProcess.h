// A process a test starts: a program, or a forked copy of the test running a
// function. The test reads its standard error (or both its streams) back
// through a pipe; the process is ended by its id when the test is done with
// it, and by the system should the test die first.
#pragma once

#include <sys/types.h>

#include <functional>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tindrel::testing {

class ChildProcess {
public:
    // Variables set, or removed (no value), in the child's environment; the
    // rest is the test's own.
    using Environment = std::vector<std::pair<std::string, std::optional<std::string>>>;
    // What output() reads: its standard error (its standard output stays the
    // test's), both streams, or neither (both are thrown away).
    enum class Output { errors, all, none };
    struct Options {
        Environment environment = {};
        Output output = Output::errors;
    };

    // Runs command[0], looked up on PATH unless it names a path, with the
    // rest as its arguments.
    ChildProcess(const std::vector<std::string>& command, const Options& options);
    explicit ChildProcess(const std::vector<std::string>& command) : ChildProcess(command, Options()) {}
    // Runs `body` in a forked copy of the test; what it returns is the exit
    // code.
    static ChildProcess fork(const std::function<int()>& body);
    ~ChildProcess();
    ChildProcess(ChildProcess&& other) noexcept;
    ChildProcess& operator=(ChildProcess&&) = delete;
    ChildProcess(const ChildProcess&) = delete;
    ChildProcess& operator=(const ChildProcess&) = delete;

    pid_t pid() const { return pid_; }
    bool running();
    // Once it has ended, within `seconds`: its exit code, or 128 and the
    // number of the signal that ended it, as a shell tells them.
    std::optional<int> waitForExit(double seconds);
    // The signal that ended it; 0 while it runs or once it has exited.
    int endingSignal() const { return signal_; }
    // All it has written so far to the streams the test reads.
    std::string output();
    // Asks it to end (SIGTERM), gives it a moment, then kills it; a
    // display server removes its lock that way.
    void end();

private:
    ChildProcess() = default;
    void poll();
    void drain();

    pid_t pid_ = -1;
    int output_ = -1;
    std::optional<int> status_;
    int signal_ = 0;
    std::string text_;
};

}  // namespace tindrel::testing
