// A small in-process signal: callbacks connected to one object, called in
// order by send() on the sending (main) thread. A connection lasts as long as
// its token; a value that announces its changes holds one as Published.
#pragma once

#include <functional>
#include <memory>
#include <utility>
#include <vector>

namespace kit {

template <class... Args>
class Signal {
public:
    using Token = std::shared_ptr<void>;

    Signal() = default;
    Signal(const Signal&) = delete;
    Signal& operator=(const Signal&) = delete;

    // The callback runs until the returned token is destroyed. A token may
    // outlive its signal; dropping it then does nothing.
    [[nodiscard]] Token connect(std::function<void(Args...)> callback) {
        auto slot = std::make_shared<Slot>(Slot{std::move(callback), true});
        slots_->push_back(slot);
        return std::make_shared<Connection>(slots_, std::move(slot));
    }

    // Calls the callbacks connected when the send starts, in the order they
    // connected. One disconnected by an earlier callback of the same send is
    // not called; one connected during the send first hears the next.
    void send(Args... args) const {
        const Slots snapshot = *slots_;
        for (const auto& slot : snapshot) {
            if (slot->connected) slot->call(args...);
        }
    }

    std::size_t connectionCount() const { return slots_->size(); }

private:
    struct Slot {
        std::function<void(Args...)> call;
        bool connected;
    };
    using Slots = std::vector<std::shared_ptr<Slot>>;

    // What a token owns: dropping it disconnects, if the signal is still there.
    struct Connection {
        std::weak_ptr<Slots> list;
        std::shared_ptr<Slot> slot;

        Connection(std::weak_ptr<Slots> list, std::shared_ptr<Slot> slot)
            : list(std::move(list)), slot(std::move(slot)) {}
        Connection(const Connection&) = delete;
        Connection& operator=(const Connection&) = delete;
        ~Connection() {
            slot->connected = false;
            if (auto slots = list.lock()) std::erase(*slots, slot);
        }
    };

    std::shared_ptr<Slots> slots_ = std::make_shared<Slots>();
};

// A value whose every assignment is announced through its owner's signal
// before the value changes, so that observers can still read the old one.
template <class T>
class Published {
public:
    Published(const Signal<>& willChange, T initial) : willChange_(willChange), value_(std::move(initial)) {}
    Published(const Published&) = delete;

    Published& operator=(T value) {
        willChange_.send();
        value_ = std::move(value);
        return *this;
    }
    const T& get() const { return value_; }
    operator const T&() const { return value_; }

private:
    const Signal<>& willChange_;
    T value_;
};

}  // namespace kit
