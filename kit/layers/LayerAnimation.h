// Internal to kit/layers: the implicit animations a layer carries, the
// completion bookkeeping of transactions and the process-wide registry that
// advances them. Nothing outside the room includes this header.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "kit/graphics/Color.h"
#include "kit/graphics/Image.h"
#include "kit/layers/TimingFunction.h"

namespace kit {

class Layer;
enum class LayerProperty;

namespace detail {

// Clamped into 0...1; NaN gives 0. Fractions of animations and strokes.
inline double unitInterval(double v) {
    return v > 0 ? (v < 1 ? v : 1) : 0;
}

// The completion of one transaction: runs once the animations it made are gone
// and the transaction has been committed.
struct CompletionGroup {
    std::function<void()> completion;
    int pending = 0;
    bool committed = false;
};

// Held by an animation for each transaction group waiting on it; letting go
// (the animation ends, is replaced, or its layer dies) counts it off.
class CompletionToken {
public:
    explicit CompletionToken(std::shared_ptr<CompletionGroup> group);
    CompletionToken(CompletionToken&& other) noexcept : group_(std::move(other.group_)) {}
    CompletionToken& operator=(CompletionToken&& other) noexcept;
    CompletionToken(const CompletionToken&) = delete;
    CompletionToken& operator=(const CompletionToken&) = delete;
    ~CompletionToken() { release(); }

private:
    void release();
    std::shared_ptr<CompletionGroup> group_;
};

struct WeightedImage {
    Image image;
    double weight = 0;
};

struct LayerAnimation {
    explicit LayerAnimation(LayerProperty p) : property(p) {}

    LayerProperty property;
    double begin = 0;
    double duration = 0;
    TimingFunction timing;
    Color fromColor, toColor;
    double fromValue = 0, toValue = 0;
    // Contents fade from whatever blend was on screen to one image (or none).
    std::vector<WeightedImage> fromContents;
    std::optional<Image> toContents;
    std::vector<CompletionToken> tokens;

    bool isActiveAt(double time) const { return time < begin + duration; }
    // Eased fraction of the change at `time`.
    double progressAt(double time) const { return timing.valueAt((time - begin) / duration); }
};

struct LayerAnimations {
    std::vector<LayerAnimation> list;
    bool registered = false;
};

// --- process-wide registry (LayerTree.cpp) -----------------------------------
// Counts one change and returns the new count, a stamp no other change shares.
std::uint64_t bumpGeneration();
void registerAnimatedLayer(std::weak_ptr<Layer> layer);
// A group whose count reached zero after its commit; fired at the next drain.
void queueCompletion(std::shared_ptr<CompletionGroup> group);
void fireQueuedCompletions();

// --- transaction state (Transaction.cpp) --------------------------------------
struct ImplicitAnimation {
    double duration = 0;
    TimingFunction timing;
};
// The animation a change made now should get, or nothing when it applies at once.
std::optional<ImplicitAnimation> implicitAnimation();
// One token for every open transaction that has a completion.
std::vector<CompletionToken> completionTokensForNewAnimation();

}  // namespace detail
}  // namespace kit
