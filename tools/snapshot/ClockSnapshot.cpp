/*
 * Drives one clock view off screen to a chosen moment and takes its picture, and reads that moment
 * from text. OffscreenClock::make injects a media clock that returns the object's own media_
 * field, builds the view and host, forces a first frame, then steps until the last frame falls on
 * the requested moment. The destructor removes the injected clock again. snapshotClock and
 * vectorSnapshotClock each build a fresh OffscreenClock per call and drop it once the picture is
 * taken. parseDateTime checks the text's shape and that the date exists, and parseLocalTime adds a
 * round trip through the current calendar.
 */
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
    // Both clocks read media_ through self, so the view sees time move only when step changes it.
    // The destructor clears them again, on the early return below as well.
    kit::MediaTime::setClock([self] { return self->media_; });
    kit::MediaTime::setBootClock([self] { return self->media_; });

    // Zero or negative frame counts are raised to one. With frames = 3, lastFrame is kStartMedia
    // plus two frame intervals, which media_ reaches after the two steps below.
    const int frames = std::max(1, request.frames);
    // Anchored so that the last forced frame lands exactly on the requested moment.
    const double lastFrame = kStartMedia + (frames - 1) * kFrame;
    const double wallMs = request.date.milliseconds();
    // Fixes the requested wall time and the last frame's media time as constants, so the view's
    // wall time at lastFrame is the requested moment.
    auto timeProvider =
        std::make_shared<TimeProvider>([wallMs] { return wallMs; }, [lastFrame] { return lastFrame; });
    self->view_ = ClockBundleRegistry::makeView(request.clockID, timeProvider);
    // An unknown clock ID gives no view. Returning null destroys clock, and its destructor still
    // clears the injected clocks.
    if (!self->view_) return nullptr;

    self->host_ = kit::ManualViewHost::make(request.size, request.scale);
    // The host gives the view its size and backing scale; its display link is
    // never fired: frames are forced, as the screen saver's previews do.
    self->host_->setContentView(self->view_);
    // The theme is chosen from the local hour of the requested moment, before layout, so the first
    // forced frame is already drawn in it.
    self->view_->primeTheme(
        ThemeProvider::theme(kit::Calendar::current().hour(timeProvider->wallTime(lastFrame))));
    self->view_->layoutIfNeeded();
    // Forces the first frame at kStartMedia. Each step then adds one interval before forcing the
    // next.
    self->view_->tickIfStale(0);
    for (int i = 1; i < frames; ++i) self->step();
    return clock;
}

OffscreenClock::~OffscreenClock() {
    // Detaches the view from the host before both are released. It then removes the clocks, whose
    // lambdas point at this object.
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

std::optional<std::string> vectorSnapshotClock(const SnapshotRequest& request) {
    const auto clock = OffscreenClock::make(request);
    if (!clock) return std::nullopt;
    return clock->host().vectorSnapshot(kit::RenderMode::model());
}

std::optional<kit::DateComponents> parseDateTime(const std::string& text) {
    // Where each field starts and how many digits it has.
    constexpr struct {
        std::size_t at, digits;
    } kFields[] = {{0, 4}, {5, 2}, {8, 2}, {11, 2}, {14, 2}, {17, 2}};
    constexpr std::size_t kWhole = 19;
    constexpr std::size_t kMostDecimals = 9;
    // Text shorter than 19 characters, or with a separator out of place, is refused before any
    // digit is read, so the fixed indexes below stay inside the text.
    if (text.size() < kWhole || text[4] != '-' || text[7] != '-' || text[10] != 'T' || text[13] != ':' ||
        text[16] != ':')
        return std::nullopt;
    const auto isDigit = [](char c) { return c >= '0' && c <= '9'; };
    int values[std::size(kFields)] = {};
    // Each field is built digit by digit into values: "2026-12-16" gives 2026, 12 and 16.
    for (std::size_t f = 0; f < std::size(kFields); ++f)
        for (std::size_t i = kFields[f].at; i < kFields[f].at + kFields[f].digits; ++i) {
            if (!isDigit(text[i])) return std::nullopt;
            values[f] = values[f] * 10 + (text[i] - '0');
        }
    int nanosecond = 0;
    if (text.size() > kWhole) {
        // A tail must be a dot followed by one to nine digits. A bare trailing dot is refused, and
        // so are ten decimals.
        if (text[kWhole] != '.' || text.size() == kWhole + 1 || text.size() > kWhole + 1 + kMostDecimals)
            return std::nullopt;
        int scale = 100'000'000;
        // scale starts at a tenth of a second in nanoseconds and drops tenfold per digit: ".25"
        // gives 2·100000000 + 5·10000000 = 250000000.
        for (std::size_t i = kWhole + 1; i < text.size(); ++i, scale /= 10) {
            if (!isDigit(text[i])) return std::nullopt;
            nanosecond += (text[i] - '0') * scale;
        }
    }
    const auto [year, month, day, hour, minute, second] = values;
    // The Gregorian leap rule: 2024 and 2000 are leap years and 2100 is not, so 2100-02-29 is
    // refused.
    const bool leap = (year % 4 == 0 && year % 100 != 0) || year % 400 == 0;
    constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // The month is checked before it indexes kDays.
    if (month < 1 || month > 12) return std::nullopt;
    const int days = kDays[month - 1] + (month == 2 && leap ? 1 : 0);
    // Fields are read from digits only and cannot be negative, so hours, minutes and seconds need
    // only upper bounds.
    if (day < 1 || day > days || hour > 23 || minute > 59 || second > 59) return std::nullopt;
    return kit::DateComponents{.year = year,
                               .month = month,
                               .day = day,
                               .hour = hour,
                               .minute = minute,
                               .second = second,
                               .nanosecond = nanosecond};
}

std::optional<kit::Date> parseLocalTime(const std::string& text) {
    const auto components = parseDateTime(text);
    if (!components) return std::nullopt;
    const kit::Calendar calendar = kit::Calendar::current();
    const kit::Date date = calendar.date(*components);
    // The calendar moves a skipped wall time past the change; that is not the
    // moment asked for.
    const kit::DateComponents back = calendar.components(date);
    // A difference in day, hour or minute means the calendar moved the wall time. The moment is
    // refused rather than drawn at another time.
    if (back.day != components->day || back.hour != components->hour || back.minute != components->minute)
        return std::nullopt;
    return date;
}

}  // namespace tindrel
