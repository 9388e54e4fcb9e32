// The rules behind the settings sheet's controls, apart from the widgets: the
// choices a sheet starts from, the mode segments, the interval, how the option
// rows of a clock fit the right-hand column, the Tarrowby readout, the tile's
// height and the palettes of the light and dark styles.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include "faces/TarrowbyBlock.h"
#include "kit/geometry/Geometry.h"
#include "kit/graphics/Color.h"

namespace tindrel {

struct ConfigureState {
    // The sheet's three choices, saved by Done.
    std::string selectedID;
    // "single", "cycle" or "random"; a saved value other than these stays as it is.
    std::string mode;
    int intervalMinutes = 5;

    friend bool operator==(const ConfigureState&, const ConfigureState&) = default;

    static constexpr int shortestInterval = 1;
    static constexpr int longestInterval = 30;
    static constexpr int modeCount = 3;
    static constexpr const char* modeValues[modeCount] = {"single", "cycle", "random"};
    static constexpr const char* modeLabels[modeCount] = {"Single", "Cycle", "Random"};

    // The choices a sheet offering `offered` (in catalogue order) starts
    // from: the saved clock while it is offered, else the first offered, else
    // the saver's fallback among `pool`, else none; the saved mode while there
    // are clocks to cycle through, else "single"; the interval held to 1...30.
    static ConfigureState initial(const std::vector<std::string>& offered, const std::string& savedMode,
                                  long long savedInterval, const std::optional<std::string>& savedSelection,
                                  const std::vector<std::string>& pool);
    static int clampInterval(long long minutes);
    // "5 min".
    static std::string intervalText(int minutes);
    // The segment showing a mode: 0 for "single" and for anything unknown.
    static int modeSegment(const std::string& mode);
    // The mode of a segment; nothing for an index that is no segment (none selected).
    static std::optional<std::string> modeForSegment(int segment);

    // --- the right-hand column -----------------------------------------------------------
    static constexpr double rootWidth = 660;
    static constexpr double margin = 20;
    static constexpr double listInset = 8;
    static constexpr double minimumPreviewHeight = 150;
    // The column right of a list of `listWidth` in a root view `rootWidth` wide.
    static double columnWidth(double listWidth, double rootWidth = ConfigureState::rootWidth);
    // The tile as wide as the column, in the aspect of the screen (16:10 when
    // there is none), at least 150 high.
    static double previewHeight(double columnWidth, std::optional<kit::Size> screen);

    // How a clock's option rows fit a column `available` wide: one row with
    // the first `captionsShown` captions (captions are dropped from the right
    // end first), or one row per option with every caption.
    struct OptionRows {
        int captionsShown = 0;
        bool oneRow = true;
        friend bool operator==(const OptionRows&, const OptionRows&) = default;
    };
    static constexpr double optionSpacing = 16;
    static constexpr double captionSpacing = 8;
    static OptionRows fitOptionRows(double available, const std::vector<double>& controlWidths,
                                    const std::vector<double>& captionWidths);

    // What the sheet says before anything is saved of a settings file it
    // could not read: that saving `saved` ("the new settings", "options")
    // keeps it aside as `keptAs`, or, for a folder, which nothing moves,
    // that they cannot be saved until the user moves it away.
    static std::string unreadableNotice(const std::string& file, const std::string& reason, bool isFolder,
                                        const std::string& keptAs, const std::string& saved);

    // "09:00 to 17:00", or in the 12-hour style of the locale.
    static std::string tarrowbyReadout(const TarrowbyBlock& block, bool uses24Hour);

    // The note about several displays, shown only when there are two or more.
    static constexpr const char* displaysNote =
        "The screen saver runs tindrel on each display, all with these settings.";
    static bool showsDisplaysNote(int monitorCount) { return monitorCount >= 2; }

    struct Palette {
        kit::Color background;
        kit::Color text;
    };
    static Palette palette(bool dark);
    // Whether a theme whose windows have this background is a dark theme:
    // its relative luminance is below the middle.
    static bool isDarkBackground(const kit::Color& background);
};

}  // namespace tindrel
