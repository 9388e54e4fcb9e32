#include "rendering/DisplayLinkView.h"

#include "kit/foundation/Calendar.h"
#include "kit/foundation/MediaTime.h"
#include "kit/layers/Transaction.h"

namespace tindrel {

namespace {

void setSublayerScale(const kit::Layer& layer, double scale) {
    for (const auto& sublayer : layer.sublayers()) {
        sublayer->setContentsScale(scale);
        setSublayerScale(*sublayer, scale);
    }
}

void removeAnimationsOfTree(kit::Layer& layer) {
    layer.removeAllAnimations();
    for (const auto& sublayer : layer.sublayers()) removeAnimationsOfTree(*sublayer);
}

}  // namespace

DisplayLinkView::DisplayLinkView(std::shared_ptr<TimeProvider> timeProvider)
    : timeProvider_(std::move(timeProvider)) {}

DisplayLinkView::~DisplayLinkView() {
    if (displayLink_) displayLink_->invalidate();
}

const kit::TimingFunction& DisplayLinkView::themeFadeTiming() {
    static const kit::TimingFunction timing(0.25, 0.1, 0.25, 1.0);
    return timing;
}

double DisplayLinkView::mediaNow() const {
    return mediaTimeOverride.value_or(kit::MediaTime::now());
}

void DisplayLinkView::tick(kit::Date) {}

void DisplayLinkView::themeDidChange(Theme theme) {
    withThemeFade([&] { layer()->setBackgroundColor(theme.background().cgColor()); });
}

void DisplayLinkView::withThemeFade(const std::function<void()>& body) {
    kit::Transaction::animate(themeFadeDuration, themeFadeTiming(), body);
}

void DisplayLinkView::backingScaleDidChange(double scale) {
    setSublayerScale(*layer(), scale);
}

void DisplayLinkView::primeTheme(Theme theme) {
    currentTheme_ = theme;
    deliverTheme(theme);
}

void DisplayLinkView::deliverTheme(Theme theme) {
    if (themeDelivered_) {
        themeDidChange(theme);
        return;
    }
    themeDelivered_ = true;
    // The clock's first look, shown from its first frame: a fade now would
    // start from no colour at all (black on a screen saver's window, and
    // through a window's transparent background), so the renderer's fades
    // apply at once here, and those its initializer began (from no colour)
    // are ended with them.
    kit::Transaction::withoutActions([&] { themeDidChange(theme); });
    removeAnimationsOfTree(*layer());
}

void DisplayLinkView::viewDidMoveToWindow() {
    View::viewDidMoveToWindow();
    const std::shared_ptr<kit::ViewHost> host = window();
    if (!host || linkWindow_.lock() != host) {
        if (displayLink_) displayLink_->invalidate();
        displayLink_.reset();
    }
    if (!host) return;
    const kit::Date date = timeProvider_->wallTime(kit::MediaTime::now());
    currentTheme_ = ThemeProvider::theme(kit::Calendar::current().hour(date));
    // Always, so a renderer gets its first styling here even when the theme
    // did not change.
    deliverTheme(currentTheme_);
    startDisplayLink();
}

void DisplayLinkView::viewDidChangeBackingProperties() {
    View::viewDidChangeBackingProperties();
    backingScaleDidChange(backingScaleFactor());
}

void DisplayLinkView::startDisplayLink() {
    if (displayLink_) return;
    std::weak_ptr<View> weakSelf = weak_from_this();
    linkWindow_ = window();
    displayLink_ = displayLink([weakSelf](kit::DisplayLink& link) {
        const auto self = std::static_pointer_cast<DisplayLinkView>(weakSelf.lock());
        if (!self) return;
        self->lastDisplayLinkTickAt_ = kit::MediaTime::now();
        self->performTick(link.targetTimestamp());
    });
}

void DisplayLinkView::performTick(double t) {
    const kit::Date date = timeProvider_->wallTime(t);
    // Read afresh every frame so a change of time zone applies at once.
    const Theme theme = ThemeProvider::theme(kit::Calendar::current().hour(date));
    if (theme != currentTheme_) {
        currentTheme_ = theme;
        deliverTheme(theme);
    }
    tick(date);
}

void DisplayLinkView::tickIfStale(double staleThreshold) {
    const double now = kit::MediaTime::now();
    if (now - lastDisplayLinkTickAt_ > staleThreshold) performTick(now);
}

}  // namespace tindrel
