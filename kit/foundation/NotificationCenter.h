// In-process notifications by name, delivered synchronously on the posting
// (main) thread. Observers are removed by dropping their token.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kit {

class NotificationCenter {
public:
    using Token = std::shared_ptr<void>;
    static NotificationCenter& shared();

    // The observer runs until the returned token is destroyed.
    [[nodiscard]] Token observe(const std::string& name, std::function<void()> handler);
    void post(const std::string& name);
};

// Posted when the user's locale or its time settings change.
inline constexpr const char* kLocaleDidChange = "kit.localeDidChange";
// Posted when the application becomes active.
inline constexpr const char* kApplicationDidBecomeActive = "kit.applicationDidBecomeActive";

}  // namespace kit
