// Clocks whose pictures change only at known moments let their display links
// sleep until then: they lose no change against the same clock ticked on
// every frame, and a host that sleeps as they ask wakes about once a second,
// and at the display's pace while a fade runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <memory>
#include <optional>
#include <string>

#include "RendererFixture.h"
#include "kit/graphics/CairoContext.h"
#include "kit/layers/LayerTree.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/ClockBundleRegistry.h"
#include "rendering/renderers/SkellanRenderer.h"
#include "tests/rendering/ScratchOptions.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;
using tindrel::testing::kFrame;
using tindrel::testing::kRunningStart;

namespace {

// The clocks that say when they next change.
const char* const kSleepers[] = {"skellan", "fennick", "caddrel", "ostrevel"};

bool samePixels(const kit::Image& a, const kit::Image& b) {
    if (a.width() != b.width() || a.height() != b.height()) return false;
    cairo_surface_t* sa = kit::cairoSurfaceOf(a);
    cairo_surface_t* sb = kit::cairoSurfaceOf(b);
    const std::uint8_t* pa = cairo_image_surface_get_data(sa);
    const std::uint8_t* pb = cairo_image_surface_get_data(sb);
    for (int y = 0; y < a.height(); ++y)
        if (std::memcmp(pa + y * cairo_image_surface_get_stride(sa),
                        pb + y * cairo_image_surface_get_stride(sb),
                        static_cast<std::size_t>(a.width()) * 4) != 0)
            return false;
    return true;
}

// Frames as a host that sleeps while its links allow shows them, from media
// time `from` until `to`: how many it woke for. Like a host on GLib's main
// loop, which sleeps in whole milliseconds, its frames show on the first
// millisecond at or after the time the links asked for.
int sleepingHostWakes(kit::ManualViewHost& host, FixedClocks& clocks, double from, double to) {
    const auto asked = [&] { return std::ceil(host.nextFrameTime() * 1000) / 1000; };
    int wakes = 0;
    for (double t = std::max(from, asked()); t < to; t = std::max(t + kFrame, asked())) {
        clocks.media = t;
        host.fire(t);
        ++wakes;
    }
    return wakes;
}

}  // namespace

TEST(IdleFrames, EachClockSaysWhenItsPictureNextChanges) {
    tindrel::testing::ScratchOptions options;
    const struct {
        const char* clock;
        kit::Date at;
        double seconds;  // to the next change
    } cases[] = {
        {"skellan", FixedClocks::utc(10, 8, 41, 250'000'000), 0.75},
        {"skellan", FixedClocks::utc(10, 8, 41), 1},
        {"fennick", FixedClocks::utc(10, 8, 41, 875'000'000), 0.125},
        // The tenths of a minute, rounded half up, turn 3 s past every sixth
        // second; the circles turn on the hour.
        {"caddrel", FixedClocks::utc(12, 0, 0), 3},
        {"caddrel", FixedClocks::utc(12, 0, 3), 6},
        {"caddrel", FixedClocks::utc(12, 0, 8, 500'000'000), 0.5},
        {"caddrel", FixedClocks::utc(12, 59, 58), 2},
        // The column of hour i fills a block every (i + 1)th of the hour (the
        // column of hour 0 never in it); every column turns on the hour.
        {"ostrevel", FixedClocks::utc(0, 10, 0), 3000},
        {"ostrevel", FixedClocks::utc(5, 30, 0), 600},
        {"ostrevel", FixedClocks::utc(5, 35, 0), 300},
        {"ostrevel", FixedClocks::utc(6, 0, 0), 3600.0 / 7},
        {"ostrevel", FixedClocks::utc(11, 59, 59), 1},
    };
    for (const auto& c : cases) {
        FixedClocks clocks;
        clocks.media = kRunningStart;
        const auto view = ClockBundleRegistry::makeView(c.clock, clocks.provider(c.at, kRunningStart));
        ASSERT_TRUE(view) << c.clock;
        const std::optional<kit::Date> next = view->nextChangeTime(c.at);
        ASSERT_TRUE(next) << c.clock;
        EXPECT_NEAR(next->secondsSince1970 - c.at.secondsSince1970, c.seconds, 1e-6)
            << c.clock << " at " << c.at.secondsSince1970;
    }
}

TEST(IdleFrames, ClocksThatSleepShowEveryFrameAsTheyWouldTickedOnEveryFrame) {
    tindrel::testing::ScratchOptions options;
    // Half a second or so before a change of some of them: a second, a
    // tenth of a minute, a block of the sixth hour, noon, nightfall.
    const kit::Date moments[] = {
        FixedClocks::utc(10, 8, 41, 500'000'000),  FixedClocks::utc(12, 0, 8, 500'000'000),
        FixedClocks::utc(5, 39, 59, 500'000'000),  FixedClocks::utc(11, 59, 59, 500'000'000),
        FixedClocks::utc(17, 59, 59, 250'000'000),
    };
    constexpr int kFrames = 90;
    for (const char* id : kSleepers)
        for (const kit::Date at : moments) {
            FixedClocks clocks;
            clocks.media = kRunningStart;
            // One in a window whose host fires its link when due; one whose
            // link never fires, ticked on every frame instead.
            const auto sleeping = ClockBundleRegistry::makeView(id, clocks.provider(at, kRunningStart));
            const auto ticked = ClockBundleRegistry::makeView(id, clocks.provider(at, kRunningStart));
            auto sleepingHost = kit::ManualViewHost::make({160, 120}, 1.0);
            auto tickedHost = kit::ManualViewHost::make({160, 120}, 1.0);
            sleepingHost->setContentView(sleeping);
            tickedHost->setContentView(ticked);
            int sleptThrough = 0;
            for (int i = 0; i < kFrames; ++i) {
                clocks.media = kRunningStart + i * kFrame;
                sleptThrough += sleepingHost->nextFrameTime() > clocks.media;
                sleepingHost->fire(clocks.media);
                ticked->tickIfStale(0);
                ASSERT_TRUE(samePixels(sleepingHost->snapshot(kit::RenderMode::model()),
                                       tickedHost->snapshot(kit::RenderMode::model())))
                    << id << " from " << at.secondsSince1970 << ", frame " << i;
            }
            // Fades of layers keep the pace, a second of them at most here.
            EXPECT_GT(sleptThrough, kFrames / 4) << id << " from " << at.secondsSince1970;
            sleepingHost->setContentView(nullptr);
            tickedHost->setContentView(nullptr);
            // Fades of this run must not reach the next.
            kit::LayerTree::advance(1e12);
        }
}

TEST(IdleFrames, SkellanWakesItsHostOnceASecondAndOnEveryFrameWhileItsGreysFade) {
    {
        tindrel::testing::ShownRunning<SkellanRenderer> shown(FixedClocks::utc(12, 0, 0, 500'000'000),
                                                              {200, 200});
        // One on each of the next ten seconds.
        EXPECT_EQ(sleepingHostWakes(*shown.host, shown.clocks, kRunningStart + kFrame, kRunningStart + 10.5),
                  10);
    }
    {
        // Night falls half a second in.
        tindrel::testing::ShownRunning<SkellanRenderer> shown(FixedClocks::utc(17, 59, 59, 500'000'000),
                                                              {200, 200});
        const double night = kRunningStart + 0.5;
        EXPECT_EQ(sleepingHostWakes(*shown.host, shown.clocks, kRunningStart + kFrame, night), 0);
        const int fading = sleepingHostWakes(*shown.host, shown.clocks, night, night + 0.5);
        EXPECT_GE(fading, 29);  // the display's pace
        // The fade's last frame, then the next second.
        EXPECT_LE(sleepingHostWakes(*shown.host, shown.clocks, night + 0.5, night + 1.5), 3);
        kit::LayerTree::advance(1e12);
    }
}
