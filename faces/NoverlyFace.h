// The Noverly clock: a plain disc on which a small white point travels along
// the path of an hour hand, in a soft glow whose colour follows the time of
// day. The glow is a bitmap computed pixel by pixel; the face keeps the last
// one under a key and builds the next on a background queue, then asks its
// host to redraw. The only face that works off the main thread.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "faces/FaceContext.h"
#include "kit/foundation/Date.h"
#include "kit/foundation/WorkQueue.h"
#include "kit/geometry/Geometry.h"
#include "kit/graphics/Context.h"
#include "kit/graphics/Image.h"

namespace tindrel {

class NoverlyFace final : public ClockFace {
public:
    static constexpr std::string_view clockID = "noverly";
    static constexpr std::string_view displayName = "Noverly";
    static constexpr FaceCadence cadence = FaceCadence::perSecond;

    // The two Gaussian lobes that brighten the glow toward white around the
    // point; sigma in face units.
    struct HaloLobe {
        double amplitude;
        double sigma;
    };
    static constexpr std::array<HaloLobe, 2> haloLobes{{{0.253, 12.0}, {0.044, 21.5}}};

    // Components out of 255.
    struct RGB {
        double r = 0;
        double g = 0;
        double b = 0;
    };

    // Everything a glow image depends on. Positions and sizes are device
    // pixels in the disc's square, measured from its left and top edges.
    struct GradientKey {
        int r = 0;
        int g = 0;
        int b = 0;
        int cx = 0;
        int cy = 0;
        int px = 0;        // side of the square
        int scalePct = 1;  // device pixels per face unit, times 100; at least 1
        bool isNight = false;
        friend bool operator==(const GradientKey&, const GradientKey&) = default;
    };

    // Fills a buffer with dither bytes: real random bytes from the kernel
    // unless replaced (a replacement that leaves zeros makes the glow exact).
    using NoiseFill = std::function<void(std::span<std::uint8_t>)>;
    static NoiseFill noiseFill;
    static void randomNoiseFill(std::span<std::uint8_t> buffer);

    NoverlyFace();
    ~NoverlyFace() override;
    NoverlyFace(const NoverlyFace&) = delete;
    NoverlyFace& operator=(const NoverlyFace&) = delete;

    // Called on the main queue after a background build stored a new glow.
    std::function<void()> onNeedsDisplay;
    // Where background builds run: the process's serial background thread,
    // which keeps every glow in one allocator arena, unless replaced (tests
    // hold the work and run it when they choose).
    std::shared_ptr<kit::WorkQueue> backgroundQueue;

    void draw(kit::Context& context, kit::Size size, double scale, kit::Date date,
              const FaceContext& faceContext) override;

    // --- the arithmetic, shared by drawing and tests ---------------------------------
    static RGB timeOfDayColor(int hours, int minutes);
    // On the hour hand's path at 0.92 of the radius, y up.
    static kit::Point pointerPosition(kit::Date date, kit::Point centre, double radius);
    // The glow a frame of `size` points at `scale` wants.
    static GradientKey keyFor(kit::Size size, double scale, kit::Date date, const FaceContext& context);
    // What a frame paints, to the precision the drawing keeps: two frames
    // with equal pictures put the same pixels on screen.
    struct Picture {
        GradientKey glow;
        // The point's centre in steps of 1/256 device pixel, the finest
        // position the kit's rasteriser tells apart.
        long long pointX = 0;
        long long pointY = 0;
        friend bool operator==(const Picture&, const Picture&) = default;
    };
    static Picture picture(kit::Size size, double scale, kit::Date date, const FaceContext& context);
    // The white point's square: all a frame changes while the glow stays.
    static kit::Rect pointRect(kit::Size size, kit::Date date, const FaceContext& context);
    // Red, green and blue out of 255 for each whole radius in pixels from the
    // point, before dithering.
    static std::vector<std::array<double, 3>> radiusTable(const GradientKey& key);
    // One glow image, or nothing when the key has no pixels or `noise` holds
    // fewer than one byte per pixel. Touches no face, so any thread may call it.
    static std::optional<kit::Image> makeGradientImage(const GradientKey& key,
                                                       std::span<const std::uint8_t> noise);

    // --- the cache, for tests ---------------------------------------------------------
    const std::optional<kit::Image>& gradientImage() const { return gradientImage_; }
    const std::optional<GradientKey>& gradientKey() const { return gradientKey_; }
    const std::optional<GradientKey>& pendingGradientKey() const { return pendingGradientKey_; }

private:
    using Noise = std::shared_ptr<const std::vector<std::uint8_t>>;

    void ensureGradientImage(const GradientKey& key);
    void buildNow(const GradientKey& key);
    void buildInBackground(const GradientKey& key);
    void backgroundBuildDidFinish(const GradientKey& key, std::optional<kit::Image> image);
    Noise noiseBuffer(int pxSize);

    std::optional<kit::Image> gradientImage_;
    std::optional<GradientKey> gradientKey_;
    std::optional<GradientKey> pendingGradientKey_;
    // Never changed once made: a background build shares it with the face.
    Noise noiseBytes_;
    int noisePxSize_ = 0;
    // Dropped with the face, so a build that finishes later leaves it alone.
    std::shared_ptr<int> alive_ = std::make_shared<int>(0);
};

}  // namespace tindrel
