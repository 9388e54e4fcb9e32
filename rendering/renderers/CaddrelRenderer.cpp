/*
 * Drives twelve pairs of shape layers, an outline and a fill, from the twelve-hour progress of a
 * date. layout() places the circles from the face geometry, forgets every cached state and redraws
 * at once. tick() refreshes the circles, and refreshCircles() sets a pie's path only when that
 * circle's state changes or, for the current hour, when the rounded tenths of a minute change.
 * nextChangeTime() gives the moment that next happens.
 */
#include "rendering/renderers/CaddrelRenderer.h"

#include <algorithm>
#include <cmath>

#include "faces/CaddrelFace.h"
#include "faces/FaceContext.h"
#include "faces/TwelveHourProgress.h"
#include "kit/foundation/Calendar.h"
#include "kit/layers/Transaction.h"

namespace tindrel {

namespace {

constexpr double kBorderWidth = 1;
constexpr double kSecondsPerHour = 3600;

// The face's geometry in points: a unit of one point, a line of one point.
FaceContext pointSizing() {
    return FaceContext(Theme::day, false, FaceContext::Sizing::fixedPoints, 0, std::nullopt);
}

}  // namespace

CaddrelRenderer::CaddrelRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)), clockLayer_(kit::Layer::make()) {
    layer()->addSublayer(clockLayer_);
    for (CirclePair& pair : circles_) {
        pair.border = kit::ShapeLayer::make();
        pair.border->setFillColor(std::nullopt);
        pair.border->setLineWidth(kBorderWidth);
        pair.pie = kit::ShapeLayer::make();
        pair.pie->setStrokeColor(std::nullopt);
        pair.pie->setLineWidth(0);
        clockLayer_->addSublayer(pair.border);
        clockLayer_->addSublayer(pair.pie);
    }
    // Coloured once here from the current theme; themeDidChange() repeats the same step on each
    // change.
    const kit::Color ink = currentTheme().foreground().cgColor();
    withThemeFade([&] {
        for (const CirclePair& pair : circles_) {
            pair.border->setStrokeColor(ink);
            pair.pie->setFillColor(ink);
        }
    });
}

void CaddrelRenderer::layout() {
    DisplayLinkView::layout();
    const kit::Rect b = bounds();
    const CaddrelFace::Geometry g =
        CaddrelFace::geometry(kit::Rect(0, 0, b.width(), b.height()), pointSizing());
    circleDiameter_ = g.diameter;
    const double d = g.diameter;
    // One path in each layer's own coordinates serves every border, since the frames differ only
    // in x, by the pitch.
    const kit::Path circle = kit::Path::ellipse(kit::Rect(0, 0, d, d));
    kit::Transaction::withoutActions([&] {
        for (int i = 0; i < circleCount; ++i) {
            const kit::Rect frame(g.x0 + i * g.pitch, g.y0, d, d);
            circles_[i].border->setFrame(frame);
            circles_[i].pie->setFrame(frame);
            circles_[i].border->setPath(circle);
        }
        // Every pie is rebuilt at once for the new size.
        lastStates_.fill(std::nullopt);
        lastAngles_.fill(std::nullopt);
        // Drawn from the time now, not the last tick, so the resized pies appear without waiting
        // for a frame.
        refreshCircles(timeProvider()->wallTime(mediaNow()));
    });
}

void CaddrelRenderer::tick(kit::Date date) {
    kit::Transaction::withoutActions([&] { refreshCircles(date); });
}

std::optional<kit::Date> CaddrelRenderer::nextChangeTime(kit::Date date) const {
    const double seconds = TwelveHourProgress::at(date, false, kit::Calendar::current()).minutes * 60;
    // Tenths of a minute rounded half up turn 3 s past every sixth second.
    const double next = std::min(std::floor((seconds + 3) / 6) * 6 + 3, kSecondsPerHour);
    return date.adding(next - seconds);
}

void CaddrelRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    const kit::Color ink = theme.foreground().cgColor();
    withThemeFade([&] {
        for (const CirclePair& pair : circles_) {
            pair.border->setStrokeColor(ink);
            pair.pie->setFillColor(ink);
        }
    });
}

void CaddrelRenderer::refreshCircles(kit::Date date) {
    const TwelveHourProgress p = TwelveHourProgress::at(date, false, kit::Calendar::current());
    // Halves away from zero; about every six seconds.
    const long tenths = std::lround(10 * p.minutes);
    const double d = circleDiameter_;
    for (int i = 0; i < circleCount; ++i) {
        kit::ShapeLayer& pie = *circles_[i].pie;
        // Circles before the current hour are full discs, the current one holds a wedge, and those
        // after it are empty. For example, at hour12 = 4, circles 0–3 are full, circle 4 is
        // partial and circles 5–11 are empty.
        if (i < p.hour12) {
            if (lastStates_[i] != CircleState::filled) {
                pie.setPath(kit::Path::ellipse(kit::Rect(0, 0, d, d)));
                lastStates_[i] = CircleState::filled;
                lastAngles_[i] = std::nullopt;
            }
        } else if (i == p.hour12) {
            if (lastStates_[i] != CircleState::partial) {
                // Entering the partial state forgets the last tenths, so the wedge below is drawn
                // on this first frame even if a stale value matched.
                lastStates_[i] = CircleState::partial;
                lastAngles_[i] = std::nullopt;
            }
            // Comparing rounded tenths rather than exact fractions keeps the path from being
            // rebuilt on every frame.
            if (lastAngles_[i] != tenths) {
                // The wedge takes the exact fraction of this moment.
                pie.setPath(CaddrelFace::pie(d, p.fraction));
                lastAngles_[i] = tenths;
            }
        } else if (lastStates_[i] != CircleState::empty) {
            // A zero-sized rect leaves the pie showing nothing while its border stays.
            pie.setPath(kit::Path::rect(kit::Rect(0, 0, 0, 0)));
            lastStates_[i] = CircleState::empty;
            lastAngles_[i] = std::nullopt;
        }
    }
}

}  // namespace tindrel
