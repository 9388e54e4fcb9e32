/*
 * Lays out and paints the twelve-column board. geometry turns the uncovered area into a gap, a
 * column width and a corner radius, and blockRect places each block from those. fills gives every
 * block a level from the twelve-hour progress. draw then paints the full blocks as one path, fills
 * each fading block on its own at partial alpha, and finally draws every block's border with an
 * even-odd fill. The helpers are static and hold no state, so each frame needs only the date and
 * the face context.
 */
#include "faces/OstrevelFace.h"

#include <algorithm>
#include <cmath>

#include "faces/Theme.h"

namespace tindrel {

namespace {

constexpr double kGapShare = 0.008;   // of the short side, in whole units
constexpr double kCornerShare = 0.3;  // of the gap
constexpr double kCycle = 43200;      // seconds in twelve hours

}  // namespace

OstrevelFace::Geometry OstrevelFace::geometry(const kit::Rect& rect, const FaceContext& context) {
    const double W = rect.width(), H = rect.height();
    const double shortSide = std::min(W, H);
    const double u = context.unit(shortSide * ClockLayout::visibleFraction);
    Geometry g;
    // std::round halves away from zero.
    g.gap = std::max(std::round(shortSide / u * kGapShare), 1.0) * u;
    // Twelve columns leave eleven gaps between them and one gap at each side, so thirteen gaps
    // come off the width. On a very narrow rect this reaches zero or below, and draw checks for
    // that before painting.
    g.columnWidth = (W - 2 * g.gap - (columnCount - 1) * g.gap) / columnCount;
    g.innerHeight = H - 2 * g.gap;
    g.cornerRadius = kCornerShare * g.gap;
    g.lineWidth = std::max(u, context.hairline);
    return g;
}

kit::Rect OstrevelFace::blockRect(const Geometry& g, const kit::Rect& area, int column, int block) {
    const double x = area.minX() + g.gap + column * (g.columnWidth + g.gap);
    // Column t holds t + 1 blocks with t gaps between them, so each block gets an equal share of
    // what the gaps leave. Column 0 is a single block of the full inner height.
    const double height = (g.innerHeight - column * g.gap) / (column + 1);
    const double y = area.minY() + g.gap + block * (height + g.gap);
    return {x, y, g.columnWidth, height};
}

kit::Path OstrevelFace::blockShape(const kit::Rect& rect, double cornerRadius) {
    if (!(cornerRadius > 0)) return kit::Path::rect(rect);
    return kit::Path::roundedRect(rect, cornerRadius, cornerRadius);
}

int OstrevelFace::filledCount(int column, const TwelveHourProgress& progress) {
    const int n = column + 1;
    if (column < progress.hour12) return n;
    if (column > progress.hour12) return 0;
    // Only whole blocks of the current hour's column count: column 3 at fraction 0.6 fills floor(4
    // x 0.6) = 2 of its 4 blocks.
    return static_cast<int>(std::floor(n * progress.fraction));
}

std::vector<std::vector<double>> OstrevelFace::fills(kit::Date date, bool wristDown,
                                                     const kit::Calendar& calendar) {
    const TwelveHourProgress progress = TwelveHourProgress::at(date, wristDown, calendar);
    // Seconds into the twelve-hour cycle, compared below with each block's due time.
    const double T = progress.minutes * 60 + progress.hour12 * 3600.0;

    std::vector<std::vector<double>> levels(columnCount);
    for (int t = 0; t < columnCount; ++t) {
        const int n = t + 1;
        const int c = filledCount(t, progress);
        levels[t].resize(n);
        for (int i = 0; i < n; ++i) {
            double level = i < c ? 1 : 0;
            // With the wrist down every block is simply full or empty, with no fades.
            if (!wristDown) {
                // Block i of column t falls due after i + 1 equal shares of that column's hour.
                // For example, block 0 of column 2 is due at 1200 + 7200 = 8400 s.
                const double due = (i + 1) * 3600.0 / n + t * 3600.0;
                if (i < c) {
                    const double e = T - due;
                    // Only the first 0.3 s after the due time eases in. The clamp keeps the ease
                    // input from going below 0 for a block counted as filled slightly before its
                    // due time.
                    if (e < fadeDuration) level = ThemeFade::ease(std::max(e, 0.0) / fadeDuration);
                } else if (due < kCycle && T < fadeDuration) {
                    // The finished cycle's blocks leave together; the last
                    // block of the last column is never counted, so never fades.
                    level = 1 - ThemeFade::ease(T / fadeDuration);
                }
            }
            levels[t][i] = level;
        }
    }
    return levels;
}

void OstrevelFace::draw(kit::Context& context, kit::Size size, double, kit::Date date,
                        const FaceContext& faceContext) {
    const kit::Color background = faceContext.blend([](Theme t) { return t.background(); }).cgColor();
    context.setShouldAntialias(true);
    context.setFillColor(background);
    context.fillRect({0, 0, size.width, size.height});

    if (!ClockLayout::isDrawable(size)) return;
    const kit::Rect area = faceContext.uncoveredRect(kit::Rect(0, 0, size.width, size.height));
    const Geometry g = geometry(area, faceContext);
    // When thirteen gaps take the whole width there is no room for columns, so only the background
    // shows.
    if (!(g.columnWidth > 0)) return;

    const kit::Color ink = faceContext.blend([](Theme t) { return t.foreground(); }).cgColor();
    const auto levels = fills(date, faceContext.isLuminanceReduced, kit::Calendar::current());

    kit::Path solid;
    kit::Path outline;
    for (int t = 0; t < columnCount; ++t) {
        for (int i = 0; i <= t; ++i) {
            const kit::Rect r = blockRect(g, area, t, i);
            // When the gaps take the whole inner height, the column's blocks have no height and
            // are skipped.
            if (!(r.size.height > 0)) continue;
            const kit::Path shape = blockShape(r, std::min({r.width() / 2, r.height() / 2, g.cornerRadius}));
            const double level = levels[t][i];
            // Full blocks gather in one path that is filled once at the end. A fading block is
            // filled on its own, with its level as alpha.
            if (level >= 1) {
                solid.addPath(shape);
            } else if (level > 0) {
                context.setFillColor(ink.withAlpha(level));
                context.fill(shape);
            }
            outline.addPath(shape);
            const kit::Rect inset = r.insetBy(g.lineWidth, g.lineWidth);
            // Skipped when the line width eats the whole block. The outline then holds only the
            // outer shape, which even-odd fills solid.
            if (!inset.isNull() && inset.size.width > 0 && inset.size.height > 0) {
                // With a hairline thicker than the corner, this radius goes
                // negative: the inner edge is then a plain rectangle.
                outline.addPath(blockShape(
                    inset, std::min({inset.width() / 2, inset.height() / 2, g.cornerRadius - g.lineWidth})));
            }
        }
    }
    context.setFillColor(ink);
    context.fill(solid);
    // Even-odd leaves a border one line wide around every block.
    context.fill(outline, kit::FillRule::evenOdd);
}

}  // namespace tindrel
