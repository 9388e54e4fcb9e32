// Shared scaffolding for renderer tests: a UTC calendar, a time provider that
// answers a chosen wall-clock moment at a chosen media time, an injected media
// clock the test moves by hand, and a renderer shown in a manual host; clock
// options come from a scratch store.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <ctime>
#include <memory>
#include <string>

#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"
#include "kit/foundation/MediaTime.h"
#include "kit/graphics/Context.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/TimeProvider.h"
#include "tests/rendering/ScratchOptions.h"
#include "tests/support/UtcTime.h"

namespace tindrel::testing {

// One display frame, as the hosts drive them.
constexpr double kFrame = kit::ViewHost::frameInterval;
// Media time of a first frame well clear of the zero that a renderer's fade
// clock starts from, as on a running machine.
constexpr double kRunningStart = 100;

// The theme turning to night at 18:00 in a renderer first shown at
// 17:59:59.75: seconds after that first frame, and the fade's progress, a
// smoothstep over half a second from the frame that reads 18:00; the last
// frame long after it has settled.
struct ThemeFadeFrame {
    double after, progress;
};
inline constexpr ThemeFadeFrame kThemeFade[] = {
    {0.25, 0},       {0.25 + 0.125, 0.15625}, {0.25 + 0.25, 0.5}, {0.25 + 0.375, 0.84375},
    {0.25 + 0.5, 1}, {0.25 + 2, 1},
};

// The grey channel of the day's `grey` that far on its way to the night's.
inline double fadedGrey(Theme::Color (Theme::*grey)() const, double progress) {
    const double day = (Theme(Theme::day).*grey)().red, night = (Theme(Theme::night).*grey)().red;
    return day + progress * (night - day);
}

class FixedClocks {
public:
    FixedClocks() {
        setenv("TZ", "UTC", 1);
        tzset();
        kit::MediaTime::setClock([this] { return media; });
        kit::MediaTime::setBootClock([this] { return media; });
    }
    ~FixedClocks() {
        kit::MediaTime::setClock(nullptr);
        kit::MediaTime::setBootClock(nullptr);
    }
    FixedClocks(const FixedClocks&) = delete;
    FixedClocks& operator=(const FixedClocks&) = delete;

    static kit::Date utc(int hour, int minute, int second, int nanosecond = 0) {
        return at(hour, minute, second, nanosecond);
    }

    // Wall time `at` corresponds to media time `mediaAt`.
    std::shared_ptr<TimeProvider> provider(kit::Date at, double mediaAt = 0) {
        const double ms = at.milliseconds();
        return std::make_shared<TimeProvider>([ms] { return ms; }, [mediaAt] { return mediaAt; });
    }

    double media = 0;
};

// A renderer that counts its draw() calls.
template <class Renderer>
class DrawCounting : public Renderer {
public:
    using Renderer::Renderer;
    void draw(kit::Context& context, const kit::Rect& dirty) override {
        ++draws;
        Renderer::draw(context, dirty);
    }
    int draws = 0;
};

// A renderer in a manual host whose first frame, at media time `start`, shows
// the wall-clock moment `at`.
template <class Renderer>
struct Shown {
    FixedClocks clocks;
    std::shared_ptr<Renderer> renderer;
    std::shared_ptr<kit::ManualViewHost> host;
    double start;

    Shown(kit::Date at, kit::Size size, double scale = 1.0, double start = 0) : start(start) {
        clocks.media = start;
        renderer = std::make_shared<Renderer>(clocks.provider(at, start));
        host = kit::ManualViewHost::make(size, scale);
        host->setContentView(renderer);
        frameAfter(0);
    }

    // One display frame `seconds` after the first, laid out and drawn as a
    // host would.
    void frameAfter(double seconds) {
        clocks.media = start + seconds;
        host->fire(clocks.media);
        renderer->displayIfNeeded();
    }

    // The model values of the host's layers, drawn.
    kit::Image picture() const { return host->snapshot(kit::RenderMode::model()); }

    // The picture after the renderer is redrawn whole at the same moment.
    kit::Image redrawnWhole() {
        renderer->setNeedsDisplay();
        renderer->displayIfNeeded();
        return picture();
    }
};

// The same, first shown at a running machine's media time.
template <class Renderer>
struct ShownRunning : Shown<Renderer> {
    ShownRunning(kit::Date at, kit::Size size, double scale = 1.0)
        : Shown<Renderer>(at, size, scale, kRunningStart) {}
};

// The largest difference of any colour channel between two pictures of one
// size, as a fraction of full scale (one 8-bit level is 1/255).
inline double largestChannelDifference(const kit::Image& a, const kit::Image& b) {
    double largest = 0;
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x) {
            const kit::Color p = a.pixel(x, y), q = b.pixel(x, y);
            largest = std::max({largest, std::fabs(p.red - q.red), std::fabs(p.green - q.green),
                                std::fabs(p.blue - q.blue)});
        }
    return largest;
}

// Where two pictures first differ, as "x,y" (or "size" when their sizes do),
// and "" where every pixel is the same.
inline std::string firstDifferingPixel(const kit::Image& a, const kit::Image& b) {
    if (a.width() != b.width() || a.height() != b.height()) return "size";
    for (int y = 0; y < a.height(); ++y)
        for (int x = 0; x < a.width(); ++x)
            if (!(a.pixel(x, y) == b.pixel(x, y))) return std::to_string(x) + "," + std::to_string(y);
    return "";
}

}  // namespace tindrel::testing
