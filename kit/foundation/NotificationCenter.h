// In-process notifications by name, delivered synchronously on the posting
// (main) thread. Observers are removed by dropping their token.
#pragma once

#include <functional>
#include <memory>
#include <string>

namespace kit {

namespace detail {
struct NotificationCenterState;
}

class NotificationCenter {
public:
    using Token = std::shared_ptr<void>;
    static NotificationCenter& shared();

    // A private center (tests, or a component that wants its own channel).
    NotificationCenter();
    ~NotificationCenter();
    NotificationCenter(const NotificationCenter&) = delete;
    NotificationCenter& operator=(const NotificationCenter&) = delete;

    // The observer runs until the returned token is destroyed. A token may
    // outlive its center; dropping it then does nothing.
    [[nodiscard]] Token observe(const std::string& name, std::function<void()> handler);
    // The same for the posts of one sender only; a null sender hears them all.
    [[nodiscard]] Token observe(const std::string& name, const void* sender, std::function<void()> handler);
    // Calls the observers registered when the post starts, in the order they
    // registered. One that is removed by an earlier handler of the same post
    // is not called; one added during the post first hears the next post.
    void post(const std::string& name);
    // A post on behalf of `sender`: heard by its own observers and by those of every sender.
    void post(const std::string& name, const void* sender);

private:
    std::shared_ptr<detail::NotificationCenterState> state_;
};

// Posted when the user's locale or its time settings change.
inline constexpr const char* kLocaleDidChange = "kit.localeDidChange";
// Posted when the application becomes active.
inline constexpr const char* kApplicationDidBecomeActive = "kit.applicationDidBecomeActive";

}  // namespace kit
