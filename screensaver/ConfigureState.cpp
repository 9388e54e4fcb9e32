/*
 * Pure helpers behind the settings sheet: the starting choices from saved values, interval
 * clamping and text, mode and segment mapping, the right-hand column's width and tile height,
 * fitting a clock's option rows, the notice for an unreadable settings file, the Tarrowby readout
 * and the two palettes. None keeps state; each maps its arguments straight to a result.
 */
#include "screensaver/ConfigureState.h"

#include <algorithm>
#include <cmath>

#include "faces/HourFormat.h"
#include "rendering/SaverClockPool.h"

namespace tindrel {

namespace {

// Height over width of a 16:10 screen, used when no usable screen size is given.
constexpr double kDefaultAspect = 10.0 / 16;

}  // namespace

ConfigureState ConfigureState::initial(const std::vector<std::string>& offered, const std::string& savedMode,
                                       long long savedInterval,
                                       const std::optional<std::string>& savedSelection,
                                       const std::vector<std::string>& pool) {
    const SaverConfigModel model{offered};
    ConfigureState state;
    // The model resolves the saved selection against the offered clocks; when that gives nothing,
    // the pool's fallback is used, and an empty identifier when there is none either.
    state.selectedID =
        model.resolvedSelection(savedSelection).value_or(SaverClockPool::fallbackID(pool).value_or(""));
    // Without modes the saved mode is ignored for "single"; otherwise even an unknown saved text
    // is kept as it is.
    state.mode = model.modesEnabled() ? savedMode : modeValues[0];
    state.intervalMinutes = clampInterval(savedInterval);
    return state;
}

int ConfigureState::clampInterval(long long minutes) {
    // Clamped as long long before narrowing, so huge saved values give 30 instead of overflowing
    // int; 0 gives 1 and 45 gives 30.
    return static_cast<int>(std::clamp<long long>(minutes, shortestInterval, longestInterval));
}

std::string ConfigureState::intervalText(int minutes) {
    return std::to_string(minutes) + " min";
}

int ConfigureState::modeSegment(const std::string& mode) {
    // Unknown modes fall through to segment 0.
    for (int i = 0; i < modeCount; ++i)
        if (mode == modeValues[i]) return i;
    return 0;
}

std::optional<std::string> ConfigureState::modeForSegment(int segment) {
    if (segment < 0 || segment >= modeCount) return std::nullopt;
    return modeValues[segment];
}

double ConfigureState::columnWidth(double listWidth, double rootWidth) {
    // A list 200 wide in the 660 root gives 660 - (200 + 8 + 20) - 20 = 412.
    return rootWidth - (listWidth + listInset + margin) - margin;
}

double ConfigureState::previewHeight(double columnWidth, std::optional<kit::Size> screen) {
    double aspect = kDefaultAspect;
    // A non-positive or non-finite width, or a non-finite or non-positive height, keeps 16:10; a
    // 1440 by 900 screen gives 0.625, so a 412 column is 257.5 high, while a 200 column gives 125,
    // raised to 150.
    if (screen && screen->width > 0 && std::isfinite(screen->width) && std::isfinite(screen->height))
        aspect = screen->height > 0 ? screen->height / screen->width : kDefaultAspect;
    return std::max(minimumPreviewHeight, columnWidth * aspect);
}

ConfigureState::OptionRows ConfigureState::fitOptionRows(double available,
                                                         const std::vector<double>& controlWidths,
                                                         const std::vector<double>& captionWidths) {
    // Controls or captions beyond the shorter list are ignored.
    const int count = static_cast<int>(std::min(controlWidths.size(), captionWidths.size()));
    const auto lineWidth = [&](int captionsShown) {
        double width = std::max(0, count - 1) * optionSpacing;
        for (int i = 0; i < count; ++i) width += controlWidths[i];
        for (int i = 0; i < captionsShown; ++i) width += captionWidths[i] + captionSpacing;
        return width;
    };
    int shown = 0;
    // Tries the most captions first, dropping from the right: controls 100 and 80 with captions 40
    // and 30 need 16 + 180 + 48 + 38 = 282; in 250 that fails, while one caption needs 244 and
    // fits.
    for (int k = count; k >= 1; --k)
        if (lineWidth(k) <= available) {
            shown = k;
            break;
        }
    // When no caption fits, the captionless line is tried; if even that is too wide, each option
    // gets its own row with every caption.
    if (lineWidth(shown) <= available) return {shown, true};
    return {count, false};
}

std::string ConfigureState::unreadableNotice(const std::string& file, const std::string& reason,
                                             bool isFolder, const std::string& keptAs,
                                             const std::string& saved) {
    // A folder is not kept aside, so its notice names neither reason nor keptAs.
    if (isFolder) return file + " is a folder: " + saved + " cannot be saved until it is moved away.";
    return file + " could not be read (" + reason + "). It is kept as " + keptAs + " when " + saved +
           " are saved.";
}

std::string ConfigureState::tarrowbyReadout(const TarrowbyBlock& block, bool uses24Hour) {
    return HourFormat::string(block.startMin, uses24Hour) + " to " +
           HourFormat::string(block.endMin, uses24Hour);
}

ConfigureState::Palette ConfigureState::palette(bool dark) {
    if (dark) return {kit::Color::sRGB(0.13, 0.13, 0.14), kit::Color::grey(0.96)};
    return {kit::Color::grey(241.0 / 255), kit::Color::grey(26.0 / 255)};
}

bool ConfigureState::isDarkBackground(const kit::Color& background) {
    // Rec. 709 weights on the sRGB values: enough to tell a dark theme from a light one.
    return 0.2126 * background.red + 0.7152 * background.green + 0.0722 * background.blue < 0.5;
}

}  // namespace tindrel
