/*
 * Runs the Fennick clock as a layer tree: the constructor builds twelve dot layers and three text
 * slots, layout sizes and places them on the face's grid, and tick rewrites them. Tick compares
 * the hour, minute and second against the last ones it showed and touches layers only on a change
 * or when the readout has gone stale. The palette is shared between the constructor, tick, theme
 * changes and applyPalette, and the highlighted dot follows curHour12_. An activation observer
 * rereads the stored readout and forces the next tick to rewrite the texts.
 */
#include "rendering/renderers/FennickRenderer.h"

#include <cctype>
#include <cmath>
#include <optional>
#include <string>

#include "faces/BundledFonts.h"
#include "kit/foundation/Calendar.h"
#include "kit/layers/Transaction.h"
#include "kit/text/Font.h"

namespace tindrel {

namespace {

// The digits' cap height is this share of a dot's diameter.
constexpr double kCapShareOfDot = 0.75;
// A slot is this many font sizes wide: room for two digits and more.
constexpr double kSlotWidthInSizes = 3;
constexpr double kMeasuringSize = 100;

// The shipped monospaced font, else the system font with its digits, medium.
kit::Font slotFont(double size) {
    // The bundled font is tried first; the system font is the fallback when it can't be loaded by
    // name.
    if (auto font = kit::Font::named(BundledFonts::PostScriptName::commitMono500, size)) return *font;
    return kit::Font::monospacedDigitSystem(size, kit::FontWeight::medium);
}

FennickFace::Readout storedReadout() {
    const std::string value = ClockOptions::value(FennickBundle::readoutOption(), FennickBundle::clockID);
    // Only the exact value "date" picks the date, so an empty or unknown stored value falls back
    // to the time.
    return value == "date" ? FennickFace::Readout::date : FennickFace::Readout::time;
}

}  // namespace

const ClockOption& FennickOptions::readoutOption() {
    // Built once on first call; each choice's label is its raw value with the first letter
    // capitalised, so "date" shows as "Date".
    static const ClockOption option = [] {
        ClockOption o{"readout", "Readout", {}, "time"};
        for (const FennickFace::Readout readout : FennickFace::allReadouts) {
            std::string value(FennickFace::rawValue(readout));
            std::string label = value;
            label[0] = char(std::toupper(static_cast<unsigned char>(label[0])));
            o.choices.push_back({value, label});
        }
        return o;
    }();
    return option;
}

// --- construction ----------------------------------------------------------------

FennickRenderer::FennickRenderer(std::shared_ptr<TimeProvider> timeProvider)
    : DisplayLinkView(std::move(timeProvider)),
      slotLayers_{kit::TextLayer::make(), kit::TextLayer::make(), kit::TextLayer::make()} {
    for (const auto& slot : slotLayers_) slot->setAlignment(kit::TextAlignment::center);
    readout_ = storedReadout();
    BundledFonts::registerAll();

    // The dots are added before the slots, so the text slots draw above them.
    for (int hour = 1; hour <= 12; ++hour) {
        auto point = kit::Layer::make();
        layer()->addSublayer(point);
        points_.emplace(hour, point);
    }
    for (const auto& slot : slotLayers_) layer()->addSublayer(slot);

    const Palette& colors = palette(currentTheme());
    withThemeFade([&] { applyPalette(colors); });

    // The token goes with this view, and with it the handler.
    activation_ = kit::NotificationCenter::shared().observe(kit::kApplicationDidBecomeActive,
                                                            [this] { rereadReadout(); });
}

const FennickRenderer::Palette& FennickRenderer::palette(Theme theme) {
    // Both palettes are built once and shared. Any theme other than night gets the day palette,
    // and the highlighted dot and the text share one colour.
    static const auto make = [](Theme t) {
        return Palette{t.background().cgColor(), FennickFace::dotColor(t).cgColor(),
                       FennickFace::highlightColor(t).cgColor(), FennickFace::highlightColor(t).cgColor()};
    };
    static const Palette day = make(Theme::day);
    static const Palette night = make(Theme::night);
    return theme == Theme::night ? night : day;
}

void FennickRenderer::rereadReadout() {
    const FennickFace::Readout readout = storedReadout();
    if (readout == readout_) return;
    readout_ = readout;
    // Marking the band stale makes the next tick rewrite the texts even if the second has not
    // changed.
    bandIsStale_ = true;
    // Shown at the next frame, not at the next second.
    setNeedsTick();
}

// --- layout ----------------------------------------------------------------------

void FennickRenderer::layout() {
    DisplayLinkView::layout();
    const double w = bounds().width(), h = bounds().height();
    // A zero, negative or NaN size fails these tests and leaves the layers where they were.
    if (!(w > 0) || !(h > 0)) return;
    const kit::Rect region{0, 0, w, h};
    const double d = FennickFace::measures(region.size).dot;
    const FennickFace::Grid& grid = FennickFace::Grid::fitting(region.size);

    const kit::Font measuring = slotFont(kMeasuringSize);
    // The font is sized so its cap height is 0.75 of a dot: with d = 40 and a cap height of 0.7 of
    // the size, s = 30 / 0.7 ≈ 42.9, giving a cap height of 30.
    const double s = kCapShareOfDot * d / (measuring.capHeight() / measuring.size());
    const kit::Font font = slotFont(s);
    const double ascender = font.ascent(), cap = font.capHeight();
    // For that size, a slot is ceil(3 × 42.9) = 129 points wide.
    const double slotWidth = std::ceil(kSlotWidthInSizes * s);

    kit::Transaction::withoutActions([&] {
        for (const auto& [hour, cell] : grid.hours) {
            const auto found = points_.find(hour);
            // A grid hour without a dot, outside 1 to 12, is skipped.
            if (found == points_.end()) continue;
            kit::Layer& point = *found->second;
            point.setBounds({0, 0, d, d});
            point.setCornerRadius(d / 2);
            point.setPosition(grid.centre(cell, region));
        }
        for (std::size_t i = 0; i < slotLayers_.size(); ++i) {
            kit::TextLayer& slot = *slotLayers_[i];
            const kit::Point c = grid.centre(grid.band[i], region);
            slot.setFont(font);
            slot.setFontSize(s);
            // The frame's top at c.y - cap/2 + ascender puts the baseline at
            // c.y - cap/2: capital-height digits centre on the cell.
            slot.setFrame({c.x - slotWidth / 2, c.y - cap / 2 - s, slotWidth, ascender + s});
        }
    });
}

// --- tick ------------------------------------------------------------------------

void FennickRenderer::tick(kit::Date date) {
    const kit::DateComponents c = kit::Calendar::current().components(date);
    // Maps the 24-hour clock to 1 to 12: hour 0 gives 12, hour 13 gives 1 and hour 12 stays 12.
    const int h12 = (c.hour + 11) % 12 + 1;
    if (!bandIsStale_ && h12 == curHour12_ && c.minute == curMinute_ && c.second == curSecond_) return;

    // The first tick always repaints the dots, since curHour12_ starts at -1.
    if (h12 != curHour12_) {
        const Palette& colors = palette(currentTheme());
        withThemeFade([&] {
            for (const auto& [hour, point] : points_)
                point->setBackgroundColor(hour == h12 ? colors.currentTile : colors.tile);
        });
    }
    const std::vector<std::string> texts = FennickFace::band(readout_, date, kit::Calendar::current());
    kit::Transaction::withoutActions([&] {
        // Only as many slots as there are texts are written; extra texts are dropped, and
        // unmatched slots keep their old string.
        for (std::size_t i = 0; i < slotLayers_.size() && i < texts.size(); ++i)
            slotLayers_[i]->setString(texts[i]);
    });

    curHour12_ = h12;
    curMinute_ = c.minute;
    curSecond_ = c.second;
    bandIsStale_ = false;
}

std::optional<kit::Date> FennickRenderer::nextChangeTime(kit::Date date) const {
    const kit::DateComponents c = kit::Calendar::current().components(date);
    // Rounds up to the next whole second: at 0.25 s past a second the next change is 0.75 s later.
    return date.adding(1 - c.nanosecond / 1e9);
}

// --- theme -----------------------------------------------------------------------

void FennickRenderer::themeDidChange(Theme theme) {
    DisplayLinkView::themeDidChange(theme);
    const Palette& colors = palette(theme);
    withThemeFade([&] { applyPalette(colors); });
}

void FennickRenderer::applyPalette(const Palette& colors) {
    layer()->setBackgroundColor(colors.background);
    // Before the first tick curHour12_ is -1, so no dot is highlighted.
    for (const auto& [hour, point] : points_)
        point->setBackgroundColor(hour == curHour12_ ? colors.currentTile : colors.tile);
    for (const auto& slot : slotLayers_) slot->setForegroundColor(colors.text);
}

}  // namespace tindrel
