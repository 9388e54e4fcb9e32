/*
 * Keeps the process-wide registry: a change counter, weak references to layers that carry
 * animations, and the completion groups that are due. A CompletionToken adds one to its group's
 * pending count when made and takes one off when released. When a release brings a committed group
 * to zero, the group is queued. advance() prunes ended animations from each registered layer and
 * drops dead layers and layers left with no animations. It bumps the counter once if anything was
 * removed, then drains the queue.
 */
#include "kit/layers/LayerTree.h"

#include <algorithm>

#include "kit/layers/Layer.h"
#include "kit/layers/LayerAnimation.h"

namespace kit {

namespace {

struct Registry {
    std::uint64_t generation = 0;
    std::vector<std::weak_ptr<Layer>> animated;
    std::vector<std::shared_ptr<detail::CompletionGroup>> due;
};

// Never destroyed, so layers released during static destruction find it.
Registry& registry() {
    // Allocated on the heap and never deleted, so the registry outlives every static destructor.
    static auto* r = new Registry();
    return *r;
}

}  // namespace

namespace detail {

CompletionToken::CompletionToken(std::shared_ptr<CompletionGroup> group) : group_(std::move(group)) {
    if (group_) ++group_->pending;
}

CompletionToken& CompletionToken::operator=(CompletionToken&& other) noexcept {
    if (this != &other) {
        release();
        group_ = std::move(other.group_);
    }
    return *this;
}

void CompletionToken::release() {
    if (!group_) return;
    // A group that reaches zero before its commit is not queued here. Moving group_ out leaves it
    // null, so the reset below has nothing left to do.
    if (--group_->pending == 0 && group_->committed) queueCompletion(std::move(group_));
    group_.reset();
}

std::uint64_t bumpGeneration() {
    return ++registry().generation;
}

void registerAnimatedLayer(std::weak_ptr<Layer> layer) {
    registry().animated.push_back(std::move(layer));
}

void queueCompletion(std::shared_ptr<CompletionGroup> group) {
    registry().due.push_back(std::move(group));
}

void fireQueuedCompletions() {
    auto& due = registry().due;
    while (!due.empty()) {
        // A completion may start new transactions that queue more.
        auto ready = std::move(due);
        due.clear();
        for (auto& group : ready)
            if (group->completion) {
                // The completion is cleared before it is called. A group that was queued twice
                // therefore runs its completion only once.
                auto completion = std::move(group->completion);
                group->completion = nullptr;
                completion();
            }
    }
}

}  // namespace detail

std::uint64_t LayerTree::generation() {
    return registry().generation;
}

void LayerTree::advance(double time) {
    auto& animated = registry().animated;
    bool removed = false;
    // Completions only run below, so the list is stable while pruning.
    auto end = std::remove_if(animated.begin(), animated.end(), [&](const std::weak_ptr<Layer>& weak) {
        const auto layer = weak.lock();
        if (!layer) return true;
        if (layer->pruneAnimations(time)) removed = true;
        if (layer->hasAnimations()) return false;
        // Marks the layer as no longer held in this list, since it is dropped from the list just
        // below.
        if (layer->animations_) layer->animations_->registered = false;
        return true;
    });
    animated.erase(end, animated.end());
    // The counter is bumped once per advance, however many animations ended.
    if (removed) detail::bumpGeneration();
    detail::fireQueuedCompletions();
}

bool LayerTree::isAnimating() {
    for (const auto& weak : registry().animated)
        if (const auto layer = weak.lock(); layer && layer->hasAnimations()) return true;
    return false;
}

}  // namespace kit
