#include "rendering/renderers/TarrowbyRenderer.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <numbers>

#include "faces/Accent.h"
#include "faces/FaceContext.h"
#include "faces/TarrowbyFace.h"
#include "kit/foundation/Calendar.h"
#include "kit/layers/Transaction.h"
#include "rendering/AnalogClockMath.h"
#include "rendering/AnalogDial.h"

namespace tindrel {

namespace {

constexpr double kPi = std::numbers::pi;
constexpr int kMinutesPerDay = 1440;
// A mark fully cleared in setup mode keeps an invertible transform.
constexpr double kSetupMinScale = 0.0001;

// A non-negative remainder of minutes in a day.
double wrapDay(double minutes) {
    const double r = std::fmod(minutes, kMinutesPerDay);
    return r < 0 ? r + kMinutesPerDay : r;
}

}  // namespace

TarrowbyRenderer::TarrowbyRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : TarrowbyRenderer(std::move(timeProvider), TarrowbyBlock::current()) {}

TarrowbyRenderer::TarrowbyRenderer(std::shared_ptr<TimeProvider> timeProvider, TarrowbyBlock block)
    : DisplayLinkView(std::move(timeProvider)),
      block(block),
      clockLayer_(kit::Layer::make()),
      penLayer_(kit::ShapeLayer::make()),
      hands_(AnalogDial::stationHands) {
    recomputeBlockGeometry();

    // Drawing order: marks, pen, hands, hub.
    layer()->addSublayer(clockLayer_);
    for (auto& mark : markerLayers_) {
        mark = kit::Layer::make();
        clockLayer_->addSublayer(mark);
    }
    penLayer_->setFillColor(std::nullopt);
    penLayer_->setStrokeColor(Accent::red());
    penLayer_->setLineCap(kit::LineCap::round);
    penLayer_->setLineJoin(kit::LineJoin::round);
    penLayer_->setOpacity(0);
    penLayer_->setMasksToBounds(false);
    clockLayer_->addSublayer(penLayer_);
    hands_.addTo(*clockLayer_);

    applyTheme(currentTheme());
}

void TarrowbyRenderer::recomputeBlockGeometry() {
    const TarrowbyFace::Arc arc = TarrowbyFace::arc(block);
    gapStartTick_ = arc.first;
    gapTickCount_ = arc.count;
    penPathDayKey_.clear();
    if (penSize_ > 0) rebuildPenPath();
}

// --- layout ----------------------------------------------------------------------------

void TarrowbyRenderer::layout() {
    DisplayLinkView::layout();
    kit::Transaction::withoutActions([&] {
        const kit::Rect b = bounds();
        const double fp = ClockLayout::footprint(b, AnalogDial::stationInset);
        clockLayer_->setFrame(kit::Rect((b.width() - fp) / 2, (b.height() - fp) / 2, fp, fp));

        for (int i = 0; i < markCount; ++i) {
            const AnalogDial::MinuteMark m = AnalogDial::minuteMark(i, fp);
            kit::Layer& mark = *markerLayers_[i];
            mark.setBounds(kit::Rect(0, 0, m.length, m.thickness));
            // Pinned at its outer end, so a fading mark shrinks toward the rim.
            mark.setAnchorPoint({1, 0.5});
            mark.setPosition(m.outerEnd);
            mark.setCornerRadius(0);
            // Turned here to point from the rim to the centre, at the width the
            // last tick gave it, so no frame shows it as a flat bar.
            markerRotations_[i] = kPi / 2 - m.angle;
            applyMarkScale(i, markerScales_[i]);
        }

        hands_.layout(fp);

        penLayer_->setFrame(clockLayer_->bounds());
        penLayer_->setLineWidth(TarrowbyFace::penLineWidth(fp, 1, 0));
        if (penSize_ != fp) {
            penSize_ = fp;
            rebuildPenPath();
        }
    });
}

void TarrowbyRenderer::rebuildPenPath() {
    if (penDayKey_.empty() || penSize_ <= 0) return;
    if (penPoints_.empty() || penPathDayKey_ != penDayKey_) {
        generatePen(penDayKey_);
        penPathDayKey_ = penDayKey_;
    }
    if (penPoints_.size() < 2) return;
    // The whole line goes into the path; the stroke end decides how much shows.
    const double s = penSize_;
    kit::Path path;
    path.moveTo({penPoints_[0].x * s + s / 2, s / 2 - penPoints_[0].y * s});
    for (std::size_t i = 1; i < penPoints_.size(); ++i)
        path.lineTo({penPoints_[i].x * s + s / 2, s / 2 - penPoints_[i].y * s});
    penLayer_->setPath(path);
}

void TarrowbyRenderer::generatePen(const std::string& seedKey) {
    const int start = ((block.startMin % kMinutesPerDay) + kMinutesPerDay) % kMinutesPerDay;
    TarrowbyFace::PenWithLengths pen = TarrowbyFace::generatePenWithLengths(seedKey, start, block.duration());
    penPoints_.clear();
    penPoints_.reserve(pen.pen.points.size());
    for (const auto& point : pen.pen.points) penPoints_.push_back({point.x, point.y});
    penParam_ = std::move(pen.pen.params);
    penLength_ = std::move(pen.lengths);
}

// The share of the line's length up to the last point reached at progress u;
// the line grows point by point, never between two.
double TarrowbyRenderer::strokeEnd(double u) const {
    const std::size_t n = penParam_.size();
    if (n < 2 || u <= penParam_.front()) return 0;
    if (u >= penParam_.back()) return 1;
    const std::optional<std::size_t> last = TarrowbyFace::lastPoint(u, penParam_);
    return last ? penLength_[*last] : 0;
}

// --- tick ------------------------------------------------------------------------------

void TarrowbyRenderer::tick(kit::Date date) {
    const kit::Calendar calendar = kit::Calendar::current();
    const kit::DateComponents c = calendar.components(date);
    const double minuteOfDay = 60.0 * c.hour + c.minute + c.second / 60.0 + c.nanosecond / 6e10;

    // A new day lays a new line, at midnight even in the middle of a block.
    const std::string key = TarrowbyFace::dayKey(c);
    if (key != penDayKey_) {
        penDayKey_ = key;
        rebuildPenPath();
    }

    const double intoBlock = wrapDay(minuteOfDay - block.startMin);
    const double duration = block.duration();
    const bool inside = setupMode || intoBlock < duration;

    // The first tick shows the end state at once; later changes animate.
    const double now = mediaNow();
    if (!blockActive_ || *blockActive_ != inside) {
        transitionSettled_ = !blockActive_.has_value();
        transitionStart_ = now;
        blockActive_ = inside;
    }

    kit::Transaction::withoutActions([&] {
        hands_.turn(AnalogClockMath::handDegrees(date, calendar));

        if (setupMode) {
            tickSetup(now);
            return;
        }
        const double elapsed =
            transitionSettled_ ? std::numeric_limits<double>::infinity() : now - transitionStart_;
        bool allSettled = true;
        tickMarks(elapsed, inside, allSettled);
        tickPen(elapsed, inside, intoBlock / duration, allSettled);
    });
}

void TarrowbyRenderer::applyMarkScale(int i, double scale) {
    markerScales_[i] = scale;
    markerLayers_[i]->setTransform(
        kit::AffineTransform::scaling(scale, 1).concat(kit::AffineTransform::rotation(markerRotations_[i])));
}

void TarrowbyRenderer::tickMarks(double elapsed, bool inside, bool& allSettled) {
    for (int j = 0; j < markCount; ++j) {
        kit::Layer& mark = *markerLayers_[j];
        // k = 0 is the mark at the block's start; the arc clears and returns in that order.
        const int k = (j - gapStartTick_ + markCount) % markCount;
        if (k >= gapTickCount_) {
            mark.setOpacity(1);
            applyMarkScale(j, 1);
            continue;
        }
        const double x = (elapsed - TarrowbyFace::markStagger * k) / TarrowbyFace::markFade;
        double p = 1;
        if (x < 1) {
            allSettled = false;
            p = TarrowbyFace::Ease::value(x);
        }
        const double visibility = inside ? 1 - p : p;
        mark.setOpacity(visibility);
        applyMarkScale(j, visibility);
    }
}

void TarrowbyRenderer::tickPen(double elapsed, bool inside, double progress, bool allSettled) {
    const double q = elapsed / TarrowbyFace::penFade;
    if (inside) {
        penLayer_->setStrokeEnd(strokeEnd(std::clamp(progress, 0.0, 1.0)));
        penLayer_->setOpacity(q < 0 ? 0 : q < 1 ? q : 1);
    } else {
        // The line keeps its last length while it fades.
        penLayer_->setOpacity(1 - std::clamp(q, 0.0, 1.0));
    }
    // The pen fades in or out even when the arc has no marks to wait for (a
    // block under six minutes), so it settles only once its own fade is over.
    if (q >= 1 && allSettled) transitionSettled_ = true;
}

void TarrowbyRenderer::tickSetup(double now) {
    const double last = setupLastTick_;
    setupLastTick_ = now;
    const bool first = last == 0;
    const double step = std::clamp(now - last, 0.0, TarrowbyFace::maxStep) / TarrowbyFace::markFade;
    for (int i = 0; i < markCount; ++i) {
        const bool onArc = (i - gapStartTick_ + markCount) % markCount < gapTickCount_;
        const double target = onArc || setupClearTicks.contains(i) ? 1 : 0;
        const double next = first ? target : TarrowbyFace::approach(setupMarkerProgress_[i], target, step);
        setupMarkerProgress_[i] = next;
        const double p = TarrowbyFace::Ease::value(next);
        kit::Layer& mark = *markerLayers_[i];
        mark.setOpacity(1 - p);
        applyMarkScale(i, std::max(1 - p, kSetupMinScale));
    }
    // The pen is hidden while the block is being edited.
    penLayer_->setOpacity(0);
}

// --- theme -----------------------------------------------------------------------------

void TarrowbyRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    applyTheme(theme);
}

void TarrowbyRenderer::applyTheme(Theme theme) {
    const kit::Color ink = theme.foreground().cgColor();
    withThemeFade([&] {
        for (const auto& mark : markerLayers_) mark->setBackgroundColor(ink);
        hands_.applyTheme(theme);
        penLayer_->setStrokeColor(Accent::red());
    });
}

}  // namespace tindrel
