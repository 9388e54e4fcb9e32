/*
 * Holds a process-wide stack with one frame per open begin, each carrying optional settings so
 * that an unset value falls through to the enclosing frames and then to a fixed default. commit
 * pops the innermost frame and marks its completion group committed, queueing it at once when no
 * animation is pending on it. Queued completions fire only when the outermost frame closes. Layers
 * read implicitAnimation to decide whether a change animates and how.
 * completionTokensForNewAnimation then gives each new animation one token per open frame that has
 * a group, so every enclosing completion waits for it.
 */
#include "kit/layers/Transaction.h"

#include <cmath>
#include <optional>
#include <vector>

#include "kit/layers/LayerAnimation.h"

namespace kit {

namespace {

struct Frame {
    std::optional<bool> disableActions;
    std::optional<double> duration;
    std::optional<TimingFunction> timing;
    std::shared_ptr<detail::CompletionGroup> group;
};

// Never destroyed: layers that outlive static destruction may still ask.
std::vector<Frame>& stack() {
    // Allocated once and never freed, so the stack stays usable during static destruction.
    static auto* frames = new std::vector<Frame>();
    return *frames;
}

template <class T>
std::optional<T> lookup(std::optional<T> Frame::*field) {
    const auto& frames = stack();
    // Walks from the innermost frame outward, returning the first frame that set the field.
    for (auto it = frames.rbegin(); it != frames.rend(); ++it)
        if ((*it).*field) return (*it).*field;
    return std::nullopt;
}

}  // namespace

void Transaction::begin() {
    auto& frames = stack();
    if (frames.capacity() == 0) frames.reserve(8);
    frames.emplace_back();
}

void Transaction::commit() {
    auto& frames = stack();
    if (frames.empty()) return;
    // The group is taken out before the frame is popped, so it outlives the frame it belonged to.
    std::shared_ptr<detail::CompletionGroup> group = std::move(frames.back().group);
    frames.pop_back();
    if (group) {
        group->committed = true;
        // When animations are still pending on the group it is not queued here.
        if (group->pending == 0) detail::queueCompletion(std::move(group));
    }
    // Completions are held back until the outermost transaction closes, so nested commits fire
    // nothing.
    if (frames.empty()) detail::fireQueuedCompletions();
}

bool Transaction::isOpen() {
    return !stack().empty();
}

void Transaction::setDisableActions(bool disable) {
    if (!stack().empty()) stack().back().disableActions = disable;
}

bool Transaction::disableActions() {
    return lookup(&Frame::disableActions).value_or(false);
}

void Transaction::setAnimationDuration(double seconds) {
    if (!stack().empty()) stack().back().duration = seconds;
}

double Transaction::animationDuration() {
    return lookup(&Frame::duration).value_or(0.25);
}

void Transaction::setTimingFunction(const TimingFunction& timing) {
    if (!stack().empty()) stack().back().timing = timing;
}

TimingFunction Transaction::timingFunction() {
    return lookup(&Frame::timing).value_or(TimingFunction::defaultTiming());
}

void Transaction::setCompletion(std::function<void()> completion) {
    if (stack().empty()) {
        // Nothing animates outside a transaction, so there is nothing to wait for.
        if (completion) completion();
        return;
    }
    auto& group = stack().back().group;
    // The group is created on first use. A later call replaces the completion, and animations
    // created before the group existed carry no token for it.
    if (!group) group = std::make_shared<detail::CompletionGroup>();
    group->completion = std::move(completion);
}

namespace detail {

std::optional<ImplicitAnimation> implicitAnimation() {
    // Changes outside an explicit transaction never animate.
    if (stack().empty() || Transaction::disableActions()) return std::nullopt;
    const double duration = Transaction::animationDuration();
    // A duration of zero, a negative one, NaN or infinity yields no animation, so the change
    // applies at once.
    if (!(duration > 0) || !std::isfinite(duration)) return std::nullopt;
    return ImplicitAnimation{duration, Transaction::timingFunction()};
}

std::vector<CompletionToken> completionTokensForNewAnimation() {
    std::vector<CompletionToken> tokens;
    // Tokens are collected from the outermost frame inward, one per frame that has a group.
    for (const Frame& frame : stack())
        if (frame.group) tokens.emplace_back(frame.group);
    return tokens;
}

}  // namespace detail
}  // namespace kit
