/*
 * Runs a clock renderer off screen and shows its snapshots in an image layer inside a rounded,
 * bordered tile, with a hidden focus ring and a transparent hover pill above it. show builds the
 * renderer and its OffscreenPreview when the clock changes, and layout refits the preview. A timer
 * at tickPeriod runs only while the window is visible, ticking the preview and taking snapshots.
 * Layer changes skip implicit animations except the pill's opacity fade, and each visible change
 * calls setNeedsDisplay so the window redraws.
 */
#include "screensaver/LivePreviewView.h"

#include <algorithm>
#include <cmath>

#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"
#include "kit/layers/Transaction.h"
#include "rendering/DisplayLinkView.h"

namespace tindrel {

namespace {

const kit::Color kBorder = kit::Color::grey(0.5, 0.28);
// A dark, slightly translucent chip, as a heads-up display is.
const kit::Color kPillFill = kit::Color::sRGB(0.12, 0.12, 0.13, 0.82);
const kit::Color kPillBorder = kit::Color::grey(1, 0.12);

}  // namespace

kit::Rect LivePreviewView::pillFrame(kit::Size tile, kit::Size label) {
    // Width is the label plus 32, capped so 12 points stay free on each side and never below 0. A
    // 300-wide tile and a 52 by 15.5 label give width min(276, 84) = 84, height 16 + 14 = 30, and
    // x = floor(216 / 2) = 108.
    const double width = std::min(std::max(0.0, tile.width - 2 * pillMargin), label.width + pillExtraWidth);
    const double height = std::ceil(label.height) + pillExtraHeight;
    return {std::floor((tile.width - width) / 2), std::floor((tile.height - height) / 2), width, height};
}

std::shared_ptr<LivePreviewView> LivePreviewView::make(MakeRenderer makeRenderer) {
    // Private keeps construction inside make, which runs build once on the new view.
    auto view = std::make_shared<LivePreviewView>(Private(), std::move(makeRenderer));
    view->build();
    return view;
}

LivePreviewView::LivePreviewView(Private, MakeRenderer makeRenderer)
    : makeRenderer_(std::move(makeRenderer)),
      imageLayer_(kit::Layer::make()),
      hoverPill_(kit::Layer::make()),
      hoverPillLabel_(kit::TextLayer::make()),
      focusRing_(kit::Layer::make()) {}

LivePreviewView::~LivePreviewView() = default;

void LivePreviewView::build() {
    // Set up without implicit animations, so the tile starts in its final state; the pill starts
    // hidden at opacity 0 so the first entry fades it in.
    kit::Transaction::withoutActions([&] {
        kit::Layer& tile = *layer();
        tile.setCornerRadius(cornerRadius);
        tile.setMasksToBounds(true);
        tile.setBorderWidth(1);
        tile.setBorderColor(kBorder);
        imageLayer_->setContentsGravity(kit::ContentsGravity::resizeAspect);
        imageLayer_->setMasksToBounds(true);
        tile.addSublayer(imageLayer_);

        focusRing_->setCornerRadius(cornerRadius);
        focusRing_->setBorderWidth(focusRingWidth);
        focusRing_->setHidden(true);
        tile.addSublayer(focusRing_);

        hoverPill_->setBackgroundColor(kPillFill);
        hoverPill_->setBorderWidth(1);
        hoverPill_->setBorderColor(kPillBorder);
        hoverPill_->setMasksToBounds(true);
        hoverPill_->setOpacity(0);
        hoverPill_->setHidden(true);
        hoverPillLabel_->setString(pillText);
        hoverPillLabel_->setFont(kit::Font::system(pillFontSize, kit::FontWeight::semibold));
        hoverPillLabel_->setFontSize(pillFontSize);
        hoverPillLabel_->setForegroundColor(kit::Color::white());
        hoverPillLabel_->setAlignment(kit::TextAlignment::center);
        hoverPill_->addSublayer(hoverPillLabel_);
        tile.addSublayer(hoverPill_);
    });
}

// --- the clock -----------------------------------------------------------------------------

void LivePreviewView::show(const std::string& clockID) {
    // A renderer is built only for a different clock or after currentID was cleared; the same
    // clock just takes a new snapshot.
    if (!currentID || *currentID != clockID) {
        currentID = clockID;
        // Both are dropped first, so a failed build keeps nothing of the previous clock.
        preview_.reset();
        renderer_.reset();
        std::shared_ptr<kit::View> built = makeRenderer_ ? makeRenderer_(clockID) : nullptr;
        // Only a DisplayLinkView is kept; any other view, or null, counts as no renderer.
        if (std::dynamic_pointer_cast<DisplayLinkView>(built)) renderer_ = std::move(built);
        if (renderer_) {
            preview_ = std::make_unique<OffscreenPreview>(renderer_);
            preview_->fit(bounds().size, backingScaleFactor());
            // Primed with the theme for the current hour before the first tick.
            preview_->primeTheme(ThemeProvider::theme(kit::Calendar::current().hour(kit::Date::now())));
            // The first picture shows the time, not the dial as it was built.
            preview_->tick();
        } else {
            // Not the previous clock's picture under another clock's name.
            kit::Transaction::withoutActions([&] { imageLayer_->setContents(std::nullopt); });
            setNeedsDisplay();
        }
    }
    renderSnapshot();
}

void LivePreviewView::renderSnapshot() {
    if (!preview_) return;
    const kit::Size size = bounds().size;
    // The negated tests also reject NaN sizes, so an empty or unset tile takes no snapshot.
    if (!(size.width > 0) || !(size.height > 0)) return;
    // The window draws when asked: a new picture is news to it.
    if (preview_->show(*imageLayer_, size, backingScaleFactor())) setNeedsDisplay();
}

void LivePreviewView::layout() {
    View::layout();
    kit::Transaction::withoutActions([&] {
        imageLayer_->setFrame(bounds());
        focusRing_->setFrame(bounds());
    });
    // The preview is refitted to the new size and scale, and the pill is recentred.
    if (preview_) preview_->fit(bounds().size, backingScaleFactor());
    positionHoverPill();
}

// --- ticking ---------------------------------------------------------------------------------

void LivePreviewView::viewDidMoveToWindow() {
    View::viewDidMoveToWindow();
    updateTicking();
}

void LivePreviewView::windowVisibilityDidChange() {
    View::windowVisibilityDidChange();
    updateTicking();
}

void LivePreviewView::updateTicking() {
    const auto host = window();
    // Without a visible window the timer is dropped, which stops ticking.
    if (!host || !host->isVisible()) {
        timer_.reset();
        return;
    }
    // An existing timer is kept, so repeated notifications never stack timers.
    if (timer_) return;
    std::weak_ptr<kit::View> weakSelf = weak_from_this();
    // The timer holds the view weakly so it does not keep the tile alive, and it skips ticks while
    // no clock is shown.
    timer_ = std::make_unique<kit::Timer>(tickPeriod, [weakSelf] {
        const auto self = std::static_pointer_cast<LivePreviewView>(weakSelf.lock());
        if (!self || !self->preview_) return;
        self->preview_->tick();
        self->renderSnapshot();
    });
}

// --- the pointer -------------------------------------------------------------------------------

void LivePreviewView::mouseDown(const kit::MouseEvent&) {
    if (onActivate) onActivate();
}

void LivePreviewView::mouseEntered() {
    setHoverPillVisible(true);
}

void LivePreviewView::mouseExited() {
    setHoverPillVisible(false);
}

void LivePreviewView::setHoverPillVisible(bool visible) {
    // The fade's completion checks pillWanted_, so an exit quickly followed by an entry does not
    // hide a pill that is fading back in.
    pillWanted_ = visible;
    positionHoverPill();
    // Unhidden before the fade in; hiding waits until a fade out has finished.
    if (visible) kit::Transaction::withoutActions([&] { hoverPill_->setHidden(false); });
    std::weak_ptr<kit::View> weakSelf = weak_from_this();
    kit::Transaction::animate(
        hoverFade, kit::TimingFunction::defaultTiming(), [&] { hoverPill_->setOpacity(visible ? 1 : 0); },
        [weakSelf] {
            // Only when no later entry asked for the pill again.
            const auto self = std::static_pointer_cast<LivePreviewView>(weakSelf.lock());
            if (self && !self->pillWanted_)
                kit::Transaction::withoutActions([&] { self->hoverPill_->setHidden(true); });
        });
    // The window keeps drawing while the fade runs.
    setNeedsDisplay();
}

void LivePreviewView::setFocusRing(const std::optional<kit::Color>& colour) {
    // Returns early when nothing would change: the same visibility and, for a shown ring, the same
    // colour.
    if (focusRing_->isHidden() == !colour && (!colour || focusRing_->borderColor() == colour)) return;
    kit::Transaction::withoutActions([&] {
        if (colour) focusRing_->setBorderColor(*colour);
        focusRing_->setHidden(!colour);
    });
    setNeedsDisplay();
}

void LivePreviewView::positionHoverPill() {
    // The pill's radius is half its height for round ends, and the label is centred vertically on
    // whole points.
    const kit::Size label = hoverPillLabel_->preferredSize();
    const kit::Rect frame = pillFrame(bounds().size, label);
    kit::Transaction::withoutActions([&] {
        hoverPill_->setFrame(frame);
        hoverPill_->setCornerRadius(frame.size.height / 2);
        hoverPillLabel_->setFrame(
            kit::Rect(0, std::floor((frame.size.height - label.height) / 2), frame.size.width, label.height));
    });
}

}  // namespace tindrel
