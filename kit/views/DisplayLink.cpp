#include "kit/views/DisplayLink.h"

#include <cmath>

#include "kit/views/ViewHost.h"

namespace kit {

DisplayLink::DisplayLink(Callback callback, std::weak_ptr<ViewHost> host)
    : callback_(std::move(callback)), host_(std::move(host)) {}

std::shared_ptr<DisplayLink> DisplayLink::make(Callback callback, std::weak_ptr<ViewHost> host) {
    const bool valid = static_cast<bool>(callback);
    std::shared_ptr<DisplayLink> link(new DisplayLink(std::move(callback), std::move(host)));
    link->valid_ = valid;
    return link;
}

DisplayLink::~DisplayLink() = default;

void DisplayLink::invalidate() {
    if (!valid_) return;
    valid_ = false;
    // A callback that invalidates its own link must not be destroyed while it runs.
    if (!firing_) callback_ = nullptr;
    if (const auto host = host_.lock()) host->displayLinksDidChange();
}

void DisplayLink::setNextFireTime(double time) {
    // A time that is not a number says nothing: every frame, rather than none.
    if (std::isnan(time)) time = -std::numeric_limits<double>::infinity();
    const bool earlier = !(time >= nextFireTime_);
    nextFireTime_ = time;
    // While the link fires, the host asks afterwards; between frames it may
    // be asleep past the new time.
    if (earlier && valid_ && !firing_)
        if (const auto host = host_.lock()) host->displayLinksDidChange();
}

void DisplayLink::fire(double timestamp, double targetTimestamp) {
    if (!valid_) return;
    timestamp_ = timestamp;
    targetTimestamp_ = targetTimestamp;
    nextFireTime_ = -std::numeric_limits<double>::infinity();
    firing_ = true;
    callback_(*this);
    firing_ = false;
    if (!valid_) callback_ = nullptr;
}

}  // namespace kit
