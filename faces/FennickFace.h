// The Fennick clock: twelve small hour dots stand on the border cells of a
// grid that fills the view, the current hour's dot highlighted, and the inner
// cells hold a band of three short texts, the time or the date. At the top of
// every hour the highlight passes to the new hour's dot over half a second.
// The renderer draws with layers and takes its grid, its texts, its colours
// and the readout choice from here.
#pragma once

#include <array>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "faces/FaceContext.h"
#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"
#include "kit/foundation/Date.h"
#include "kit/geometry/Geometry.h"
#include "kit/graphics/Context.h"
#include "kit/text/Font.h"

namespace tindrel {

class FennickFace final : public ClockFace {
public:
    static constexpr std::string_view clockID = "fennick";
    static constexpr std::string_view displayName = "Fennick";
    // The hour handoff animates within a second.
    static constexpr FaceCadence cadence = FaceCadence::continuous;
    static constexpr bool fitsTheWrist = false;

    // What the band shows: hour, minutes and seconds, or day, month and year.
    enum class Readout { time, date };
    static constexpr std::array<Readout, 2> allReadouts{Readout::time, Readout::date};
    static std::string_view rawValue(Readout readout);
    // Exactly "time" or "date", case included; nothing for anything else.
    static std::optional<Readout> readoutFromRawValue(std::string_view rawValue);

    // Column 0 is the left column, row 0 the top row.
    struct Cell {
        int col = 0;
        int row = 0;
        friend bool operator==(const Cell&, const Cell&) = default;
    };

    // The lengths every cell, dot and text takes from a region.
    struct Measures {
        double unit;    // the short side over 15
        double margin;  // from the region's edges to the corner cells' centres
        double dot;     // the dots' diameter
    };
    static Measures measures(kit::Size region);

    struct Grid {
        int cols;
        int rows;
        std::map<int, Cell> hours;  // hour 1...12 to its cell
        std::array<Cell, 3> band;   // the band's cells in text order

        // Five columns by three rows, and three by five.
        static const Grid& landscape();
        static const Grid& portrait();
        // Portrait when narrower than tall; a square is landscape.
        static const Grid& fitting(kit::Size size);

        // The centre of a cell in a region of a y-up space.
        kit::Point centre(Cell cell, const kit::Rect& region) const;
    };

    // The three band texts; hours on a 12-hour dial, the year in two digits.
    static std::vector<std::string> band(Readout readout, kit::Date date, const kit::Calendar& calendar);

    // During the first half second of an hour: the hour (1...12) the
    // highlight leaves and how far it has gone, eased.
    struct Handoff {
        int from = 0;
        double progress = 0;
    };
    static std::optional<Handoff> handoff(kit::Date date, const kit::Calendar& calendar);

    // The palette; the background is the theme's own.
    static Theme::Color dotColor(Theme theme);
    static Theme::Color highlightColor(Theme theme);

    Readout readout = Readout::time;

    void draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
              const FaceContext& faceContext) override;

private:
    // Reused while the size stays the same.
    const kit::Font& bandFont(double size);
    std::optional<kit::Font> cachedBandFont_;
};

}  // namespace tindrel
