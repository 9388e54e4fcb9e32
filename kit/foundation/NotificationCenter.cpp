#include "kit/foundation/NotificationCenter.h"

#include <atomic>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace kit {

namespace detail {

struct NotificationObserver {
    std::function<void()> handler;
    const void* sender = nullptr;
    // Atomic, because a token may be dropped while a post is reading the flag, and neither holds
    // the lock.
    std::atomic<bool> active{true};
};

struct NotificationCenterState {
    std::mutex mutex;
    std::map<std::string, std::vector<std::shared_ptr<NotificationObserver>>> observers;

    // Matches by pointer identity. A name whose list becomes empty is erased, so the map holds
    // only names that someone is observing.
    void remove(const std::string& name, const NotificationObserver* observer) {
        std::lock_guard lock(mutex);
        auto found = observers.find(name);
        if (found == observers.end()) return;
        auto& list = found->second;
        std::erase_if(list, [&](const auto& entry) { return entry.get() == observer; });
        if (list.empty()) observers.erase(found);
    }
};

}  // namespace detail

using detail::NotificationCenterState;
using Observer = detail::NotificationObserver;

namespace {

// What a token owns: dropping it unregisters, if the center is still there.
struct Registration {
    std::weak_ptr<NotificationCenterState> center;
    std::string name;
    std::shared_ptr<Observer> observer;

    Registration() = default;
    Registration(const Registration&) = delete;
    Registration& operator=(const Registration&) = delete;
    ~Registration() {
        // Cleared before removal, so a post that already holds this observer in its snapshot skips
        // it.
        observer->active.store(false);
        // When the center is gone the lock fails and there is nothing to remove.
        if (auto state = center.lock()) state->remove(name, observer.get());
    }
};

}  // namespace

NotificationCenter& NotificationCenter::shared() {
    // Never destroyed, so tokens held in statics can still unregister at exit.
    static NotificationCenter* center = new NotificationCenter;
    return *center;
}

NotificationCenter::NotificationCenter() : state_(std::make_shared<NotificationCenterState>()) {}

NotificationCenter::~NotificationCenter() = default;

NotificationCenter::Token NotificationCenter::observe(const std::string& name,
                                                      std::function<void()> handler) {
    return observe(name, nullptr, std::move(handler));
}

NotificationCenter::Token NotificationCenter::observe(const std::string& name, const void* sender,
                                                      std::function<void()> handler) {
    auto observer = std::make_shared<Observer>();
    observer->handler = std::move(handler);
    observer->sender = sender;
    {
        std::lock_guard lock(state_->mutex);
        state_->observers[name].push_back(observer);
    }
    // Returned as a shared_ptr<void>; that pointer keeps the Registration's own deleter, so
    // dropping the last copy still runs ~Registration.
    auto registration = std::make_shared<Registration>();
    registration->center = state_;
    registration->name = name;
    registration->observer = std::move(observer);
    return registration;
}

void NotificationCenter::post(const std::string& name) {
    post(name, nullptr);
}

void NotificationCenter::post(const std::string& name, const void* sender) {
    // Handlers run without the lock, on a snapshot, so they may observe,
    // drop tokens or post again.
    std::vector<std::shared_ptr<Observer>> snapshot;
    {
        std::lock_guard lock(state_->mutex);
        auto found = state_->observers.find(name);
        if (found == state_->observers.end()) return;
        // Copies shared pointers, which keep every observer alive for the whole post even if its
        // token is dropped meanwhile.
        snapshot = found->second;
    }
    for (const auto& observer : snapshot) {
        // A post with a null sender reaches only the observers with no sender; an observer with a
        // sender hears that sender alone.
        if (observer->sender != nullptr && observer->sender != sender) continue;
        if (observer->active.load() && observer->handler) observer->handler();
    }
}

}  // namespace kit
