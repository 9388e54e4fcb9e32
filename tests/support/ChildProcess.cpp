/*
 * Starts a child, either a program by exec or a forked copy running a function, and follows it by
 * its pid until it ends. The constructor builds argv and envp before fork and sends the chosen
 * streams into a close-on-exec pipe or /dev/null, leaving the parent with a nonblocking read end.
 * running, waitForExit, output and end all go through poll and drain, which append what the pipe
 * holds to text_ and reap the child without blocking. The destructor ends a child that still runs,
 * then closes the pipe.
 */
#include "tests/support/ChildProcess.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <thread>

extern char** environ;

namespace tindrel::testing {

namespace {

// Copies the test's environment, then for each change drops every entry of that name and appends
// the new value when there is one: {"TZ", nullopt} removes TZ, {"TZ", "UTC"} leaves a single
// "TZ=UTC". The "=" in the prefix keeps "TZ" from matching "TZX=1".
std::vector<std::string> environmentWith(const ChildProcess::Environment& changes) {
    std::vector<std::string> entries;
    for (char** entry = environ; *entry != nullptr; ++entry) entries.emplace_back(*entry);
    for (const auto& [name, value] : changes) {
        const std::string prefix = name + "=";
        std::erase_if(entries, [&](const std::string& entry) { return entry.starts_with(prefix); });
        if (value) entries.push_back(prefix + *value);
    }
    return entries;
}

// The pointers stay good only while `strings` lives unchanged; the closing nullptr ends the array
// as execvpe needs.
std::vector<char*> pointersTo(std::vector<std::string>& strings) {
    std::vector<char*> pointers;
    for (std::string& s : strings) pointers.push_back(s.data());
    pointers.push_back(nullptr);
    return pointers;
}

// In the child, before anything else: it ends with the test even when the
// test cannot end it (a crash), unless the test is already gone.
void endWithParent(pid_t parent) {
    prctl(PR_SET_PDEATHSIG, SIGTERM);
    // Checked after prctl, so a test that died before the request took hold is still seen.
    if (getppid() != parent) _exit(0);
}

}  // namespace

ChildProcess::ChildProcess(const std::vector<std::string>& command, const Options& options) {
    // pid_ stays -1: running() is false and waitForExit answers nothing.
    if (command.empty()) return;
    // Everything the child needs is made here: between fork and exec a
    // threaded test may only make system calls.
    std::vector<std::string> arguments = command;
    std::vector<std::string> environment = environmentWith(options.environment);
    const std::vector<char*> argv = pointersTo(arguments);
    const std::vector<char*> envp = pointersTo(environment);
    int pipeFds[2] = {-1, -1};
    int nowhere = -1;
    if (options.output == Output::none) {
        nowhere = open("/dev/null", O_WRONLY | O_CLOEXEC);
    } else if (pipe2(pipeFds, O_CLOEXEC) != 0) {
        // No pipe, no child.
        return;
    }
    const pid_t parent = getpid();
    pid_ = ::fork();
    if (pid_ == 0) {
        endWithParent(parent);
        const int sink = options.output == Output::none ? nowhere : pipeFds[1];
        if (options.output != Output::errors) dup2(sink, STDOUT_FILENO);
        dup2(sink, STDERR_FILENO);
        execvpe(argv[0], argv.data(), envp.data());
        // 127, as a shell reports a command it could not run.
        _exit(127);
    }
    if (nowhere >= 0) close(nowhere);
    // The parent's copy of the write end goes, so reads see end of file once the child has closed
    // its own.
    if (pipeFds[1] >= 0) close(pipeFds[1]);
    output_ = pipeFds[0];
    // Fork failed: no child to read from.
    if (pid_ < 0 && output_ >= 0) {
        close(output_);
        output_ = -1;
    }
    // Nonblocking, so drain stops when the pipe is empty instead of waiting on the child.
    if (output_ >= 0) fcntl(output_, F_SETFL, O_NONBLOCK);
}

ChildProcess ChildProcess::fork(const std::function<int()>& body) {
    ChildProcess child;
    const pid_t parent = getpid();
    child.pid_ = ::fork();
    if (child.pid_ == 0) {
        endWithParent(parent);
        // _exit leaves the test's static destructors and exit handlers to the test.
        _exit(body());
    }
    return child;
}

// The moved-from object keeps -1 for both, so its destructor neither ends the child nor closes the
// pipe.
ChildProcess::ChildProcess(ChildProcess&& other) noexcept
    : pid_(std::exchange(other.pid_, -1)),
      output_(std::exchange(other.output_, -1)),
      status_(other.status_),
      signal_(other.signal_),
      text_(std::move(other.text_)) {}

ChildProcess::~ChildProcess() {
    end();
    if (output_ >= 0) close(output_);
}

bool ChildProcess::running() {
    poll();
    // pid_ of -1 (no child made) counts as not running.
    return pid_ > 0 && !status_;
}

std::optional<int> ChildProcess::waitForExit(double seconds) {
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (running() && std::chrono::steady_clock::now() < deadline)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return status_;
}

std::string ChildProcess::output() {
    drain();
    return text_;
}

void ChildProcess::end() {
    if (!running()) return;
    kill(pid_, SIGTERM);
    if (waitForExit(2)) return;
    kill(pid_, SIGKILL);
    int status = 0;
    if (waitpid(pid_, &status, 0) == pid_) {
        // 128 + 9, so 137.
        status_ = 128 + SIGKILL;
        signal_ = SIGKILL;
    }
}

void ChildProcess::poll() {
    // Read as it goes, so that a child with much to say never stalls on a
    // full pipe.
    drain();
    // The status is taken once; later calls only drain.
    if (pid_ <= 0 || status_) return;
    int status = 0;
    if (waitpid(pid_, &status, WNOHANG) != pid_) return;
    if (WIFSIGNALED(status)) {
        signal_ = WTERMSIG(status);
        // SIGTERM (15) gives 143.
        status_ = 128 + signal_;
    } else {
        status_ = WEXITSTATUS(status);
    }
}

void ChildProcess::drain() {
    if (output_ < 0) return;
    char buffer[4096];
    ssize_t n;
    while ((n = read(output_, buffer, sizeof buffer)) > 0) text_.append(buffer, static_cast<size_t>(n));
}

}  // namespace tindrel::testing
