#include "kit/views/ViewHost.h"

#include <algorithm>

#include "kit/graphics/Context.h"
#include "kit/views/View.h"

namespace kit {

ViewHost::ViewHost() = default;

ViewHost::~ViewHost() {
    // The views hear that they left the window; window() is already null.
    if (contentView_) contentView_->moveToWindow({});
}

void ViewHost::setContentView(const std::shared_ptr<View>& view) {
    if (view == contentView_) return;
    if (const std::shared_ptr<View> old = std::move(contentView_)) {
        contentView_.reset();
        old->moveToWindow({});
    }
    if (!view) return;
    view->removeFromSuperview();
    contentView_ = view;
    const Size size = contentSize();
    view->setFrame(Rect(0, 0, size.width, size.height));
    view->moveToWindow(weak_from_this());
    contentNeedsDisplay();
}

std::shared_ptr<View> ViewHost::firstResponder() const {
    auto view = firstResponder_.lock();
    if (view && view->window().get() == this) return view;
    return nullptr;
}

bool ViewHost::makeFirstResponder(const std::shared_ptr<View>& view) {
    if (!view || view->window().get() != this || !view->acceptsFirstResponder()) return false;
    firstResponder_ = view;
    return true;
}

void ViewHost::contentSizeDidChange() {
    if (contentView_) {
        const Size size = contentSize();
        contentView_->setFrame(Rect(0, 0, size.width, size.height));
    }
    contentNeedsDisplay();
}

void ViewHost::forEachView(void (View::*hook)()) {
    if (!contentView_) return;
    std::vector<std::shared_ptr<View>> views;
    contentView_->collectSubtree(views);
    for (const auto& view : views)
        if (view->window().get() == this) ((*view).*hook)();
}

void ViewHost::backingScaleFactorDidChange() {
    forEachView(&View::viewDidChangeBackingProperties);
    contentNeedsDisplay();
}

void ViewHost::visibilityDidChange() {
    forEachView(&View::windowVisibilityDidChange);
}

void ViewHost::displayLinksDidChange() {}

void ViewHost::contentNeedsDisplay() {}

// --- display links -------------------------------------------------------------

std::shared_ptr<DisplayLink> ViewHost::makeDisplayLink(DisplayLink::Callback callback) {
    auto link = DisplayLink::make(std::move(callback), weak_from_this());
    links_.erase(std::remove_if(links_.begin(), links_.end(), [](const auto& l) { return l.expired(); }),
                 links_.end());
    links_.push_back(link);
    displayLinksDidChange();
    return link;
}

bool ViewHost::hasDisplayLinks() const {
    return std::any_of(links_.begin(), links_.end(), [](const auto& weak) {
        const auto link = weak.lock();
        return link && link->isValid();
    });
}

void ViewHost::fireDisplayLinks(double timestamp, double targetTimestamp) {
    // Callbacks may make or drop links; fire the ones present now.
    std::vector<std::shared_ptr<DisplayLink>> live;
    live.reserve(links_.size());
    for (const auto& weak : links_)
        if (auto link = weak.lock(); link && link->isValid()) live.push_back(std::move(link));
    links_.erase(std::remove_if(links_.begin(), links_.end(),
                                [](const auto& weak) {
                                    const auto link = weak.lock();
                                    return !link || !link->isValid();
                                }),
                 links_.end());
    for (const auto& link : live) link->fire(timestamp, targetTimestamp);
}

// --- events --------------------------------------------------------------------

void ViewHost::sendMouseEvent(MouseEventType type, MouseEvent event) {
    if (!contentView_) return;
    std::shared_ptr<View> target;
    if (type == MouseEventType::dragged || type == MouseEventType::up) {
        target = mouseTarget_.lock();
        if (target && target->window().get() != this) target.reset();
    }
    if (!target && type != MouseEventType::up && type != MouseEventType::dragged)
        target = contentView_->hitTest(event.locationInWindow);
    if (type == MouseEventType::down) {
        mouseTarget_ = target;
        if (target) makeFirstResponder(target);
    }
    if (type == MouseEventType::up) mouseTarget_.reset();
    if (!target) return;

    event.location = target->convertFrom(event.locationInWindow, nullptr);
    switch (type) {
        case MouseEventType::down:
            target->mouseDown(event);
            break;
        case MouseEventType::dragged:
            target->mouseDragged(event);
            break;
        case MouseEventType::up:
            target->mouseUp(event);
            break;
        case MouseEventType::moved:
            target->mouseMoved(event);
            break;
    }
}

void ViewHost::sendKeyEvent(KeyEventType type, const KeyEvent& event) {
    std::shared_ptr<View> target = firstResponder();
    if (!target) target = contentView_;
    if (!target) return;
    if (type == KeyEventType::down)
        target->keyDown(event);
    else
        target->keyUp(event);
}

// --- drawing -------------------------------------------------------------------

void ViewHost::drawContent(Context& context, const RenderMode& mode) {
    if (!contentView_) return;
    const std::shared_ptr<View> root = contentView_;
    root->displayIfNeeded();
    const Layer& layer = *root->layer();
    const AffineTransform placement = layer.parentFromLayer();
    if (!placement.isInvertible()) return;
    context.save();
    context.concat(placement);
    render(layer, context, mode);
    context.restore();
}

}  // namespace kit
