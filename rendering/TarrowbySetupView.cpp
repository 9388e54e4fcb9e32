/*
 * Lets the user edit a TarrowbyBlock on a clock dial. A setup-mode TarrowbyRenderer fills the
 * view. An overlay above it draws the block as a red arc with a disc at each end and time pills
 * inside the ring. Pressing on a disc starts a drag that turns the block in snapped minutes,
 * reports each move through onBlockChanged and saves on release. A click well outside the dial
 * asks for dismissal on the main queue. Layout and every block change recompute the tick marks the
 * renderer clears under the discs. Views come from make(), since build() needs shared_from_this.
 */
#include "rendering/TarrowbySetupView.h"

#include <algorithm>
#include <cmath>
#include <numbers>

#include "faces/Accent.h"
#include "faces/FaceContext.h"
#include "faces/HourFormat.h"
#include "kit/foundation/MainQueue.h"
#include "kit/graphics/Context.h"
#include "kit/text/Font.h"
#include "kit/text/TextLine.h"
#include "rendering/AnalogDial.h"

namespace tindrel {

namespace {

using Geometry = TarrowbyBlockGeometry;

constexpr double kHalfPi = std::numbers::pi / 2;

// Each size is a share of the dial's footprint with a floor for small dials: a 400-point footprint
// gives a reach of 16, raised to 22.
constexpr double kReachShare = 0.04, kMinReach = 22;
constexpr double kDiscShare = 0.011, kMinDisc = 6;
constexpr double kArcShare = 0.0025, kMinArcWidth = 1.5;
constexpr double kFontShare = 0.026, kMinFontSize = 11;
constexpr double kPillHeightShare = 0.034, kMinPillHeight = 16;
// Text inset of a pill on both sides, and its clearance from the disc.
constexpr double kPillPadding = 16;
constexpr double kPillClearance = 7;
constexpr double kPillAlpha = 0.92;

}  // namespace

// The arc, the discs and the pills, above the dial and transparent to the mouse.
class TarrowbySetupView::Overlay final : public kit::View {
public:
    // Weak, because the setup view owns the overlay through overlay_; a strong reference back
    // would form a cycle.
    explicit Overlay(std::weak_ptr<TarrowbySetupView> host) : host_(std::move(host)) {}

    bool wantsDraw() const override { return true; }
    std::shared_ptr<kit::View> hitTest(kit::Point) override { return nullptr; }

    void draw(kit::Context& context, const kit::Rect&) override {
        const auto host = host_.lock();
        // Nothing is drawn once the host is gone, or while the width is zero or NaN.
        if (!host || !(bounds().size.width > 0)) return;
        const Dial d = dial(bounds());
        const TarrowbyBlock& block = host->block();
        const double a0 = Geometry::angle(block.startMin);
        // The end angle comes from the start plus the sweep, the same way pills() derives it.
        const double a1 = a0 + Geometry::sweep(block);

        context.save();
        context.setStrokeColor(Accent::red());
        context.setLineWidth(std::max(kArcShare * d.footprint, kMinArcWidth));
        context.setLineCap(kit::LineCap::round);
        kit::Path arc;
        // Clock angles run clockwise from twelve; the context's from +x, counter-clockwise.
        arc.addArc(d.centre, d.ring, kHalfPi - a0, kHalfPi - a1, true);
        context.stroke(arc);
        context.setFillColor(Accent::red());
        for (const double a : {a0, a1}) {
            // A disc of radius d.disc sits at each end of the arc.
            const kit::Point p = Geometry::point(a, d.ring, d.centre);
            context.fillEllipse(kit::Rect(p.x - d.disc, p.y - d.disc, 2 * d.disc, 2 * d.disc));
        }
        // The pills use the renderer's current theme, so they match the dial beneath them.
        drawPills(context, d, block, host->renderer()->currentTheme());
        context.restore();
    }

private:
    // In the theme of the dial below, so they turn with it at 06:00 and 18:00.
    static void drawPills(kit::Context& context, const Dial& d, const TarrowbyBlock& block, Theme theme) {
        const kit::Font font =
            kit::Font::system(std::max(kFontShare * d.footprint, kMinFontSize), kit::FontWeight::medium);
        const kit::Color ink = theme.foreground().cgColor();
        const bool uses24 = HourFormat::uses24Hour();
        // The 12- or 24-hour format is read again on every draw.
        const kit::TextLine start(HourFormat::string(block.startMin, uses24), font, ink);
        const kit::TextLine end(HourFormat::string(block.endMin, uses24), font, ink);
        const double height = std::max(kPillHeightShare * d.footprint, kMinPillHeight);
        const std::array<Pill, 2> placed = pills(d, block, start.width(), end.width(), height);
        const kit::TextLine* lines[] = {&start, &end};
        // Both backgrounds are filled before any text is drawn, so one pill's background never
        // covers the other pill's label.
        context.setFillColor(theme.background().cgColor().withAlpha(kPillAlpha));
        for (int i = 0; i < 2; ++i) {
            const Pill& pill = placed[i];
            const kit::Rect r(pill.centre.x - pill.size.width / 2, pill.centre.y - pill.size.height / 2,
                              pill.size.width, pill.size.height);
            context.fill(kit::Path::roundedRect(r, height / 2, height / 2));
        }
        for (int i = 0; i < 2; ++i) {
            const kit::TextLine& line = *lines[i];
            const kit::Point c = placed[i].centre;
            // Shifts the line by half of ascent minus descent, so the glyphs sit centred on the
            // pill's centre.
            line.draw(context, {c.x - line.width() / 2, c.y - (line.ascent() - line.descent()) / 2});
        }
    }

    std::weak_ptr<TarrowbySetupView> host_;
};

namespace {

// The dial with a hook on its theme, so the pills can turn with it.
class SetupDial final : public TarrowbyRenderer {
public:
    using TarrowbyRenderer::TarrowbyRenderer;
    // Set by build() to redraw the overlay.
    std::function<void()> onThemeChange;
    void themeDidChange(Theme theme) override {
        TarrowbyRenderer::themeDidChange(theme);
        // Called after the base has restyled, so the pills redraw in the new theme.
        if (onThemeChange) onThemeChange();
    }
};

}  // namespace

std::shared_ptr<TarrowbySetupView> TarrowbySetupView::make(std::shared_ptr<TimeProvider> timeProvider) {
    // The Private tag limits construction to make(). build() runs once the shared_ptr exists,
    // because it needs shared_from_this.
    auto view = std::make_shared<TarrowbySetupView>(Private(), std::move(timeProvider));
    view->build();
    return view;
}

TarrowbySetupView::TarrowbySetupView(Private, std::shared_ptr<TimeProvider> timeProvider)
    : block_(TarrowbyBlock::current()) {
    auto dial = std::make_shared<SetupDial>(std::move(timeProvider), block_);
    renderer_ = dial;
    // Setup mode has to be set on the renderer before it is added as a subview.
    renderer_->setupMode = true;
}

void TarrowbySetupView::build() {
    // While the bounds are still empty this gives no marks; layout() fills them in later.
    renderer_->setupClearTicks = clearTicks();
    renderer_->setAutoresizingMask(kit::Autoresizing::flexibleWidth | kit::Autoresizing::flexibleHeight);
    addSubview(renderer_);
    overlay_ = std::make_shared<Overlay>(std::static_pointer_cast<TarrowbySetupView>(shared_from_this()));
    overlay_->setAutoresizingMask(kit::Autoresizing::flexibleWidth | kit::Autoresizing::flexibleHeight);
    addSubview(overlay_);
    std::weak_ptr<Overlay> overlay = overlay_;
    // The static_cast holds because the constructor always makes renderer_ a SetupDial. The
    // overlay is captured weakly so the dial does not keep it alive.
    static_cast<SetupDial&>(*renderer_).onThemeChange = [overlay] {
        if (const auto o = overlay.lock()) o->setNeedsDisplay();
    };
}

// --- the block -----------------------------------------------------------------------------

void TarrowbySetupView::setBlock(const TarrowbyBlock& block) {
    block_ = block;
    blockDidChange();
}

void TarrowbySetupView::blockDidChange() {
    renderer_->block = block_;
    // The renderer's block geometry is rebuilt before the cleared marks are computed again for the
    // new block.
    renderer_->recomputeBlockGeometry();
    renderer_->setupClearTicks = clearTicks();
    if (overlay_) overlay_->setNeedsDisplay();
}

std::set<int> TarrowbySetupView::clearTicks() const {
    // Negated, so that a NaN width also gives no marks.
    if (!(bounds().size.width > 0)) return {};
    const Dial d = dial();
    return Geometry::marksUnderHandles(block_, d.disc, d.ring);
}

// --- geometry --------------------------------------------------------------------------------

TarrowbySetupView::Dial TarrowbySetupView::dial(const kit::Rect& bounds) {
    Dial d;
    d.footprint = ClockLayout::footprint(bounds, AnalogDial::stationInset);
    d.centre = bounds.center();
    // The ring radius is a fixed share of the footprint, while reach and disc have floors, as with
    // the constants above.
    d.ring = Geometry::ringFraction * d.footprint;
    d.reach = std::max(kReachShare * d.footprint, kMinReach);
    d.disc = std::max(kDiscShare * d.footprint, kMinDisc);
    return d;
}

std::array<TarrowbySetupView::Pill, 2> TarrowbySetupView::pills(const Dial& d, const TarrowbyBlock& block,
                                                                double startTextWidth, double endTextWidth,
                                                                double height) {
    const double a0 = Geometry::angle(block.startMin);
    const double a1 = a0 + Geometry::sweep(block);
    std::array<Pill, 2> result;
    const struct {
        double angle, textWidth, direction;
    } ends[] = {{a0, startTextWidth, -1}, {a1, endTextWidth, 1}};
    for (int i = 0; i < 2; ++i) {
        const double sn = std::sin(ends[i].angle), cs = std::cos(ends[i].angle);
        Pill& pill = result[i];
        pill.size = {ends[i].textWidth + kPillPadding, height};
        // Inside the ring, clear of the disc.
        const double q = d.ring - (pill.size.width * std::abs(sn) / 2 + height * std::abs(cs) / 2 + d.disc +
                                   kPillClearance);
        pill.centre = {d.centre.x + sn * q, d.centre.y + cs * q};
        // The tangent is perpendicular to the radial direction (sn, cs), with its sign set by
        // direction.
        pill.tangent = {ends[i].direction * cs, -ends[i].direction * sn};
    }
    // Stops once the pills are apart horizontally by their half-widths plus pillGap, or vertically
    // by the height plus pillGap. After maxPillPushes rounds they are left wherever they are.
    for (int round = 0; round < maxPillPushes; ++round) {
        const double dx = std::abs(result[0].centre.x - result[1].centre.x);
        const double dy = std::abs(result[0].centre.y - result[1].centre.y);
        if (dx >= (result[0].size.width + result[1].size.width) / 2 + pillGap || dy >= height + pillGap)
            break;
        for (Pill& pill : result) {
            pill.centre.x += pillPushStep * pill.tangent.x;
            pill.centre.y += pillPushStep * pill.tangent.y;
        }
    }
    return result;
}

// --- layout and the mouse -----------------------------------------------------------------

void TarrowbySetupView::layout() {
    View::layout();
    renderer_->setFrame(bounds());
    overlay_->setFrame(bounds());
    // The cleared marks depend on the disc and ring sizes, which change with the bounds.
    renderer_->setupClearTicks = clearTicks();
    overlay_->setNeedsDisplay();
}

void TarrowbySetupView::mouseDown(const kit::MouseEvent& event) {
    const Dial d = dial();
    const kit::Point p = event.location;
    const std::optional<Geometry::Grip> grip =
        Geometry::grip(p, block_, d.centre, d.ring, d.reach, Geometry::Tie::start);
    if (!grip) {
        // Clicks on the dial's face do nothing; only clearly outside it closes.
        if (std::hypot(p.x - d.centre.x, p.y - d.centre.y) > d.footprint / 2 + d.reach) requestDismiss();
        return;
    }
    // Records the grip, the starting pointer angle and a winding that begins from the current
    // block.
    drag_ = Drag{*grip, Geometry::angle(p, d.centre), Geometry::Drag(block_)};
}

void TarrowbySetupView::mouseDragged(const kit::MouseEvent& event) {
    if (!drag_) return;
    const double angle = Geometry::angle(event.location, dial().centre);
    const double minutes = Geometry::minutesTurned(drag_->lastAngle, angle);
    // The pointer's angle is followed even where a disc stops at a limit, so
    // motion made beyond it is not caught up later.
    drag_->lastAngle = angle;
    // The block is replaced only when the winding reports that the turn, snapped to snapMinutes,
    // changed it.
    if (drag_->winding.turn(drag_->grip, minutes, snapMinutes)) setBlock(drag_->winding.block);
    // Reported on every drag event, whether or not the block changed.
    if (onBlockChanged) onBlockChanged(block_);
}

void TarrowbySetupView::mouseUp(const kit::MouseEvent&) {
    if (!drag_) return;
    drag_.reset();
    // Saved only on release; any failure is kept in saveFailure_.
    saveFailure_ = block_.save().failure;
    if (onBlockChanged) onBlockChanged(block_);
}

void TarrowbySetupView::requestDismiss() {
    std::weak_ptr<kit::View> weakSelf = weak_from_this();
    // Deferred to the main queue so the handler runs after mouseDown has returned. The weak
    // capture means a view released in the meantime is skipped.
    kit::MainQueue::async([weakSelf] {
        const auto self = std::static_pointer_cast<TarrowbySetupView>(weakSelf.lock());
        if (self && self->onDismissRequest) self->onDismissRequest();
    });
}

}  // namespace tindrel
