// Groups layer changes the way the renderers expect: changes made
// inside an explicit transaction that has a duration (and actions enabled)
// animate implicitly; everything else applies at once. Transactions nest, and
// a nested one inherits every setting it does not make itself.
#pragma once

#include <functional>
#include <utility>

#include "kit/layers/TimingFunction.h"

namespace kit {

class Transaction {
public:
    static void begin();
    // Closes the innermost transaction; a commit without a begin does nothing.
    static void commit();
    // Whether an explicit transaction is open.
    static bool isOpen();

    // The settings of the innermost open transaction (or inherited from the
    // enclosing ones). Setting outside any transaction does nothing (but a
    // completion set there runs at once).
    static void setDisableActions(bool disable);
    static bool disableActions();  // default false
    static void setAnimationDuration(double seconds);
    static double animationDuration();  // default 0.25
    static void setTimingFunction(const TimingFunction& timing);
    static TimingFunction timingFunction();  // default TimingFunction::defaultTiming()
    // Called once every animation made by this transaction from now on has
    // ended or been replaced; at commit when it made none.
    static void setCompletion(std::function<void()> completion);

    // begin() on construction, commit() on destruction.
    class Scope {
    public:
        Scope() { begin(); }
        Scope(double duration, const TimingFunction& timing) {
            begin();
            setAnimationDuration(duration);
            setTimingFunction(timing);
        }
        ~Scope() { commit(); }
        Scope(const Scope&) = delete;
        Scope& operator=(const Scope&) = delete;
    };

    // Runs `body` in its own transaction with actions disabled: its changes
    // apply at once and do not disturb animations already running.
    template <class Body>
    static void withoutActions(Body&& body) {
        Scope scope;
        setDisableActions(true);
        std::forward<Body>(body)();
    }

    // Runs `body` in its own transaction of the given duration and timing.
    template <class Body>
    static void animate(double duration, const TimingFunction& timing, Body&& body,
                        std::function<void()> completion = {}) {
        Scope scope(duration, timing);
        if (completion) setCompletion(std::move(completion));
        std::forward<Body>(body)();
    }
};

}  // namespace kit
