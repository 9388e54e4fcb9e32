#include "rendering/DisplayLinkView.h"

#include <algorithm>
#include <limits>

#include "kit/foundation/Calendar.h"
#include "kit/foundation/MediaTime.h"
#include "kit/layers/Transaction.h"
#include "kit/views/ViewHost.h"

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

// Dates of these years are doubles good to a quarter of a microsecond, and
// calendars give whole nanoseconds: a link wakes this much (seconds) before
// a change, so that the frame that shows at the change is not skipped for a
// rounding. A frame that shows a change so little ahead of it is rare, and
// only makes the change a frame late.
constexpr double kWakeTolerance = 1e-6;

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

std::optional<kit::Date> DisplayLinkView::nextChangeTime(kit::Date) const {
    return std::nullopt;
}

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
        self->needsTick_ = false;
        const double t = link.targetTimestamp();
        const kit::Date date = self->performTick(t);
        if (!self->needsTick_) link.setNextFireTime(self->sleepsUntil(t, date));
    });
}

kit::Date DisplayLinkView::performTick(double t) {
    const kit::Date date = timeProvider_->wallTime(t);
    // Read afresh every frame so a change of time zone applies at once.
    const Theme theme = ThemeProvider::theme(kit::Calendar::current().hour(date));
    if (theme != currentTheme_) {
        currentTheme_ = theme;
        deliverTheme(theme);
    }
    tick(date);
    return date;
}

double DisplayLinkView::sleepsUntil(double t, kit::Date date) const {
    const std::optional<kit::Date> change = nextChangeTime(date);
    if (!change) return -std::numeric_limits<double>::infinity();
    double until = std::min(change->secondsSince1970, date.secondsSince1970 + longestSleep);
    // The theme turns on the first frame of the hour that has the other one.
    const kit::DateComponents c = kit::Calendar::current().components(date);
    const double intoHour = c.minute * 60.0 + c.second + c.nanosecond / 1e9;
    const Theme now = ThemeProvider::theme(c.hour);
    for (int hours = 1; hours <= 24; ++hours)
        if (ThemeProvider::theme((c.hour + hours) % 24) != now) {
            until = std::min(until, date.secondsSince1970 + hours * 3600.0 - intoHour);
            break;
        }
    // The frame that shows `until` is the first whose date reaches it.
    return t + (until - date.secondsSince1970) - kWakeTolerance;
}

void DisplayLinkView::setNeedsTick() {
    needsTick_ = true;
    if (displayLink_) displayLink_->setNextFireTime(-std::numeric_limits<double>::infinity());
}

void DisplayLinkView::tickIfStale(double staleThreshold) {
    const double now = kit::MediaTime::now();
    double silentSince = lastDisplayLinkTickAt_;
    // Called a frame ahead of the frame it was told to sleep until.
    if (displayLink_ && displayLink_->isValid())
        silentSince = std::max(silentSince, displayLink_->nextFireTime() - kit::ViewHost::frameInterval);
    if (now - silentSince > staleThreshold) performTick(now);
}

}  // namespace tindrel
