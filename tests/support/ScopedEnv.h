// Sets or clears an environment variable for one test and puts the old value
// back afterwards, so tests that read the environment stay independent.
#pragma once

#include <stdlib.h>
#include <time.h>

#include <optional>
#include <string>

namespace tindrel::testing {

class ScopedEnv {
public:
    ScopedEnv(std::string name, std::optional<std::string> value) : name_(std::move(name)) {
        if (const char* old = getenv(name_.c_str())) old_ = old;
        apply(value);
    }
    ~ScopedEnv() { apply(old_); }
    ScopedEnv(const ScopedEnv&) = delete;
    ScopedEnv& operator=(const ScopedEnv&) = delete;

    void set(const std::optional<std::string>& value) { apply(value); }

private:
    void apply(const std::optional<std::string>& value) {
        if (value) {
            setenv(name_.c_str(), value->c_str(), 1);
        } else {
            unsetenv(name_.c_str());
        }
        tzset();
    }

    std::string name_;
    std::optional<std::string> old_;
};

}  // namespace tindrel::testing
