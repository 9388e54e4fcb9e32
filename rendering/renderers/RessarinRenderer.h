// The Ressarin clock: a grid of needles turned by three magnets that ride the
// tips of invisible hour, minute and second hands. Each needle points along
// the magnets' summed pull; around each magnet the needles clear away and the
// hand's value is printed. Drawn in the same light greys by day and by night.
#pragma once

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/foundation/Date.h"
#include "kit/graphics/FlatMaskFill.h"
#include "kit/text/Font.h"
#include "kit/text/TextLine.h"
#include "rendering/ClockBundle.h"
#include "rendering/DisplayLinkView.h"

namespace tindrel {

class RessarinRenderer : public DisplayLinkView {
public:
    explicit RessarinRenderer(std::shared_ptr<TimeProvider> timeProvider);

    void layout() override;
    void tick(kit::Date date) override;
    void themeDidChange(Theme theme) override;
    bool isOpaque() const override { return true; }
    bool wantsDraw() const override { return true; }
    void draw(kit::Context& context, const kit::Rect& dirty) override;

    // One needle: its grid point (view points, y up) and what the last draw
    // made of it.
    struct Particle {
        double x = 0;
        double y = 0;
        double angle = 0;  // radians, counter-clockwise from +x
        bool hidden = false;
    };

    struct Magnet {
        double x = 0;
        double y = 0;
        double strength = 0;
        double polarity = 0;  // +1 pushes needles away, -1 pulls them in
        double clearRadius = 0;
    };

    // The hour, minute and second magnets of a view of `size` at `date`.
    static std::array<Magnet, 3> magnets(kit::Size size, kit::Date date);
    // What is printed at each magnet: "12", "1" ... "11", then two-digit
    // minute and second.
    static std::array<std::string, 3> labels(kit::Date date);
    // The direction the magnets' pull gives a needle at `p`; 0 with no pull.
    static double needleAngle(kit::Point p, const std::array<Magnet, 3>& magnets);
    static bool isCleared(kit::Point p, const std::array<Magnet, 3>& magnets);
    // Both at once.
    struct NeedleField {
        double angle;
        bool cleared;
    };
    static NeedleField needleField(kit::Point p, const std::array<Magnet, 3>& magnets);

    // What only tests and snapshots read.
    struct Testing {
        const std::vector<Particle>& particles;
        const kit::Size& lastGridSize;
        const kit::Date& currentDate;
        // Bytes held for the grid, what each needle's last drawing left and
        // the needle masks made so far.
        std::size_t stateBytes;
    };
    Testing testing() const { return {particles_, lastGridSize_, currentDate_, stateBytes()}; }

private:
    void regenerateParticlesIfNeeded();
    std::size_t stateBytes() const;
    const kit::Font& labelFont(int index);

    std::vector<Particle> particles_;
    kit::Date currentDate_;
    kit::Size lastGridSize_{0, 0};
    // Looked up on first draw and kept: the same fallbacks, without a font
    // search every frame.
    std::array<std::optional<kit::Font>, 3> labelFonts_;
    // The label at magnet `index` reading `text`. Kept, and set again only
    // when its text changes: every frame finds where the labels ink, then
    // draws them, and they read the same for a second.
    const kit::TextLine& labelLine(int index, const std::string& text);
    std::array<std::optional<kit::TextLine>, 3> labelLines_;
    std::array<std::string, 3> labelTexts_;

    // Where a frame can change the picture when there is no last picture to
    // hold it against: around the needles and the labels' last and present
    // ink, on whole device pixels. The margin that never changes is neither
    // drawn again nor compared.
    kit::Rect inkArea();
    // Asks for a redraw of what the moment just ticked changes: the squares
    // of the needles that land on other pixels, and the labels where they
    // were and are with the needles under them.
    void damageWhatChanges();
    // Whether the next draw finds the last picture in place, on the pixel
    // grid and for the grid of needles its ink was taken on.
    bool keepsLastPicture() const;
    kit::Rect lastLabels_ = kit::Rect::null();

    // What the last draw left of each needle: its corners on the 1/256 device
    // pixel grid that Cairo fills paths on. A needle whose corners land there
    // again comes out in the same pixels, so a frame drawn over the last
    // picture leaves it be, background and all; most needles far from the
    // magnets keep their corners from one frame to the next. A corner too
    // near a rounding boundary to tell which way Cairo takes it still lands
    // the same way for the same path: such a needle (undecided) is known by
    // its angle alone, under the transform the frame is drawn with.
    struct NeedleInk {
        enum class State { unknown, hidden, shown, undecided };
        State state = State::unknown;
        std::array<long long, 6> corners{};
        double angle = 0;  // undecided only
        friend bool operator==(const NeedleInk&, const NeedleInk&) = default;
    };
    static NeedleInk needleInk(const kit::AffineTransform& ctm, const std::array<kit::Point, 3>& corners);
    std::vector<NeedleInk> needleInk_;
    // Where each needle's last stamp changed pixels (device pixels, y up;
    // null for none): a needle that moves has the background put back there
    // alone rather than over all of its square. Unknown for a needle drawn
    // any other way.
    struct Footprint {
        kit::Rect box = kit::Rect::null();
        bool known = false;
    };
    std::vector<Footprint> footprints_;
    // The transform those corners were taken under.
    kit::AffineTransform inkTransform_;
    // Each label's last ink on whole device pixels (lastLabels_ is their union).
    std::array<kit::Rect, 3> lastLabelRects_{kit::Rect::null(), kit::Rect::null(), kit::Rect::null()};
    // Each needle's square on whole pixels, where every turn of it inks,
    // for the grid, size and transform they were found for.
    const std::vector<kit::Rect>& needleSquares(const kit::AffineTransform& ctm);
    std::vector<kit::Rect> squares_;
    kit::AffineTransform squaresTransform_;
    kit::Size squaresSize_{0, 0};
    double squaresScale_ = 0;

    // Each needle's coverage, taken once per way its corners can lie about a
    // whole pixel and stamped wherever a needle lies so again. Found by the
    // corners' offsets from the tip's pixel, packed into two words, in one
    // open table: a frame looks up a mask for most needles, and a search
    // that follows a chain of nodes spread over the heap cost more than the
    // stamps.
    struct MaskKey {
        std::uint64_t low = 0;
        std::uint64_t high = 0;
        friend bool operator==(const MaskKey&, const MaskKey&) = default;
    };
    struct MaskSlot {
        MaskKey key;
        std::uint32_t mask = 0;  // the mask's handle plus one; 0: free
    };
    struct StampedNeedle {
        std::optional<kit::PackedMasks::Handle> mask;  // none: no mask for these corners
        int dx;
        int dy;
    };
    StampedNeedle needleMask(const NeedleInk& ink);
    std::vector<MaskSlot> maskSlots_;
    // A needle a frame draws, and how.
    struct Triangle {
        std::array<kit::Point, 3> corners;
        NeedleInk ink;
        std::size_t needle = 0;
        // Where the background goes first (device pixels); null for nowhere.
        kit::Rect clear = kit::Rect::null();
        StampedNeedle stamp{std::nullopt, 0, 0};
    };
    // Needle `index` as the angle and clearance it holds make it, its
    // corners taken under `ctm`.
    Triangle needleTriangle(std::size_t index, const kit::AffineTransform& ctm) const;
    // Kept from frame to frame for its room alone.
    std::vector<Triangle> triangles_;

    // What a frame at the present moment changes against the last picture,
    // found once by the tick that asks for it and drawn by the draw after.
    struct Plan {
        bool valid = false;
        kit::Date date;
        kit::AffineTransform ctm;
        // The draw it follows: any other draw leaves other ink behind.
        std::uint64_t afterDraw = 0;
        // The needles whose corners are not where the last draw left them
        // (or were left unknown), in grid order.
        std::vector<Triangle> moved;
        // Whether the labels must be painted again, with what lies under them.
        bool labelsChange = true;
        std::array<std::string, 3> texts;
        std::array<kit::Point, 3> origins;
        // Each label's ink on whole device pixels; null for none.
        std::array<kit::Rect, 3> labelRects{kit::Rect::null(), kit::Rect::null(), kit::Rect::null()};
    };
    // Sets every needle's angle and clearance for the present moment and
    // finds what changed; `ctm` is the transform the frame is drawn under.
    void planFrame(const kit::AffineTransform& ctm);
    Plan plan_;
    // Kept from tick to tick for its room alone.
    std::vector<kit::Rect> damage_;
    std::uint64_t draws_ = 0;
    // The spacing the grid was laid at, in points.
    double gridSpacing_ = 0;
    // Whether needle squares of that spacing keep apart at `scale`: only
    // then does redrawing one needle's square leave its neighbours be.
    bool squaresApart(double scale) const;
    // The bounds and scale the last picture was drawn for.
    kit::Rect drawnBounds_ = kit::Rect::null();
    double drawnScale_ = 0;
    // What the labels of the last picture read and where they stood.
    std::array<std::string, 3> drawnTexts_;
    std::array<kit::Point, 3> drawnOrigins_;
    bool labelsDrawn_ = false;
    // Packed together, so that a stamp reads its mask from a few cache lines
    // rather than from three blocks spread over the heap.
    kit::PackedMasks masks_;
    std::size_t maskCount_ = 0;
};

using RessarinBundle = RendererBundle<"ressarin", RessarinRenderer>;

}  // namespace tindrel
