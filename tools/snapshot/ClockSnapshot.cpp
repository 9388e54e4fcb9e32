#include "tools/snapshot/ClockSnapshot.h"

#include <algorithm>
#include <cstdio>

#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"
#include "kit/foundation/MediaTime.h"
#include "rendering/ClockBundleRegistry.h"

namespace tindrel {

namespace {

constexpr double kFrame = kit::ViewHost::frameInterval;
// Media time of the first forced frame: far from zero, as on a running machine.
constexpr double kStartMedia = 1000.0;

}  // namespace

std::unique_ptr<OffscreenClock> OffscreenClock::make(const SnapshotRequest& request) {
    std::unique_ptr<OffscreenClock> clock(new OffscreenClock());
    OffscreenClock* self = clock.get();
    self->media_ = kStartMedia;
    kit::MediaTime::setClock([self] { return self->media_; });
    kit::MediaTime::setBootClock([self] { return self->media_; });

    const int frames = std::max(1, request.frames);
    // Anchored so that the last forced frame lands exactly on the requested moment.
    const double lastFrame = kStartMedia + (frames - 1) * kFrame;
    const double wallMs = request.date.milliseconds();
    auto timeProvider =
        std::make_shared<TimeProvider>([wallMs] { return wallMs; }, [lastFrame] { return lastFrame; }, false,
                                       [self] { return self->media_; });
    self->view_ = ClockBundleRegistry::makeView(request.clockID, timeProvider);
    if (!self->view_) return nullptr;

    self->host_ = kit::ManualViewHost::make(request.size, request.scale);
    // The host gives the view its size and backing scale; its display link is
    // never fired: frames are forced, as the screen saver's previews do.
    self->host_->setContentView(self->view_);
    self->view_->primeTheme(
        ThemeProvider::theme(kit::Calendar::current().hour(timeProvider->wallTime(lastFrame))));
    self->view_->layoutIfNeeded();
    self->view_->tickIfStale(0);
    for (int i = 1; i < frames; ++i) self->step();
    return clock;
}

OffscreenClock::~OffscreenClock() {
    if (host_) host_->setContentView(nullptr);
    view_.reset();
    host_.reset();
    kit::MediaTime::setClock(nullptr);
    kit::MediaTime::setBootClock(nullptr);
}

void OffscreenClock::step() {
    media_ += kFrame;
    view_->tickIfStale(0);
}

kit::Image OffscreenClock::snapshot(const kit::RenderMode& mode) const {
    return host_->snapshot(mode);
}

std::optional<kit::Image> snapshotClock(const SnapshotRequest& request) {
    const auto clock = OffscreenClock::make(request);
    if (!clock) return std::nullopt;
    return clock->snapshot(kit::RenderMode::model());
}

std::optional<kit::Date> parseLocalTime(const std::string& text) {
    int year, month, day, hour, minute, second, consumed = 0;
    if (std::sscanf(text.c_str(), "%4d-%2d-%2dT%2d:%2d:%2d%n", &year, &month, &day, &hour, &minute, &second,
                    &consumed) != 6 ||
        consumed != 19)
        return std::nullopt;
    int nanosecond = 0;
    if (text.size() > 19) {
        if (text[19] != '.' || text.size() == 20 || text.size() > 29) return std::nullopt;
        int scale = 100'000'000;
        for (size_t i = 20; i < text.size(); ++i, scale /= 10) {
            if (text[i] < '0' || text[i] > '9') return std::nullopt;
            nanosecond += (text[i] - '0') * scale;
        }
    }
    if (month < 1 || month > 12 || day < 1 || day > 31 || hour > 23 || minute > 59 || second > 60)
        return std::nullopt;
    return kit::Calendar::current().date({.year = year,
                                          .month = month,
                                          .day = day,
                                          .hour = hour,
                                          .minute = minute,
                                          .second = second,
                                          .nanosecond = nanosecond});
}

}  // namespace tindrel
