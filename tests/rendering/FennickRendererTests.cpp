/*
 * Tests for the Fennick renderer: where its twelve hour dots and three text slots land at several
 * view sizes, and what the pixels show. They also check when a tick rewrites the texts or the
 * dots, how the lit dot fades at the hour, and how the readout choice is read from the options
 * file or from ClockOptions::backing and read again on activation. They cover theme colours, a
 * zero-sized view and the bundle's registration. Each test gets its own scratch home and options
 * file from the fixture, and reads the renderer's layers through renderer->testing().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "RendererFixture.h"
#include "faces/FennickFace.h"
#include "kit/foundation/Files.h"
#include "kit/foundation/NotificationCenter.h"
#include "kit/layers/Transaction.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/ClockBundleRegistry.h"
#include "rendering/ClockOptions.h"
#include "rendering/renderers/FennickRenderer.h"
#include "tests/support/ScratchHome.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;

namespace {

using Shown = tindrel::testing::Shown<FennickRenderer>;

// The options file in a scratch folder of the test's own, and a fresh home.
class FennickRendererTest : public ::testing::Test {
protected:
    // Rewrites the whole options file as one JSON object holding only fennick.readout, so any
    // earlier content is replaced.
    void storeReadout(const std::string& value) {
        options.store(R"({"fennick":{"readout":")" + value + R"("}})");
    }
    // Slot strings in slot order, so a time reads as hour, minute, second.
    static std::vector<std::string> texts(const FennickRenderer& renderer) {
        std::vector<std::string> out;
        for (const auto& slot : renderer.testing().slotLayers) out.push_back(slot->string());
        return out;
    }

    // Both scratch members live exactly as long as one test, so no stored option leaks into the
    // next.
    tindrel::testing::ScratchHome home;
    tindrel::testing::ScratchOptions options;
};

}  // namespace

TEST_F(FennickRendererTest, OneThousandByEightHundredPlacesDotsAndSlotsAsDesigned) {
    Shown shown(FixedClocks::utc(10, 8, 42), {1000, 800});
    const auto& points = shown.renderer->testing().points;
    // One dot for each hour 1 to 12, keyed by hour.
    ASSERT_EQ(points.size(), 12u);
    // Traced: 800 / 15 = 53.33, twice that is 106.67, and over 7 that is 15.238, which the next
    // line pins to 15.24.
    const double d = 2 * (800.0 / 15) / 7;
    EXPECT_NEAR(d, 15.24, 0.005);
    for (const auto& [hour, point] : points) {
        EXPECT_NEAR(point->bounds().width(), d, 1e-9) << hour;
        EXPECT_NEAR(point->bounds().height(), d, 1e-9) << hour;
        // A corner radius of half the side makes every square dot a circle.
        EXPECT_NEAR(point->cornerRadius(), d / 2, 1e-9) << hour;
    }
    const struct {
        int hour;
        double x, y;
    } dots[] = {{12, 500, 720}, {9, 80, 400}, {3, 920, 400}, {6, 500, 80}, {10, 80, 720}, {4, 920, 80}};
    for (const auto& c : dots) {
        EXPECT_NEAR(points.at(c.hour)->position().x, c.x, 1e-9) << c.hour;
        EXPECT_NEAR(points.at(c.hour)->position().y, c.y, 1e-9) << c.hour;
    }

    // The slots stand on the middle row; their baselines sit half a cap
    // height below the cell centre, so capital digits centre on it.
    const auto& slots = shown.renderer->testing().slotLayers;
    // Slot centres are 210 apart around the view's centre at 500.
    const double xs[] = {290, 500, 710};
    for (int i = 0; i < 3; ++i) {
        const kit::Rect frame = slots[i]->frame();
        const kit::Font& font = slots[i]->effectiveFont();
        EXPECT_NEAR(frame.minX() + frame.width() / 2, xs[i], 1e-9) << i;
        // With y growing upwards, a slot's baseline lies one ascent below its frame's maxY.
        EXPECT_NEAR(frame.maxY() - font.ascent(), 400 - font.capHeight() / 2, 1e-9) << i;
        // Cap height is three quarters of a dot: 0.75 × 15.238 ≈ 11.43.
        EXPECT_NEAR(font.capHeight(), 0.75 * d, 1e-6) << i;
        EXPECT_EQ(frame.width(), std::ceil(3 * font.size())) << i;
        EXPECT_EQ(font.postScriptName(), "CommitMono-500Regular");
    }

    // In pixels: the minutes' ink is centred on (500, 400).
    const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
    // Bounding box of dark pixels in a 100 × 60 window around the centre; bottom and right take
    // row + 1 and x + 1, so the box is half-open.
    double top = 1e9, bottom = -1e9, left = 1e9, right = -1e9;
    for (int row = 370; row < 430; ++row)
        for (int x = 450; x < 550; ++x)
            if (image.pixel(x, row).red < 0.5) {
                top = std::min(top, double(row));
                bottom = std::max(bottom, double(row + 1));
                left = std::min(left, double(x));
                right = std::max(right, double(x + 1));
            }
    // Fails here if no dark pixel was found, since top would still be 1e9.
    ASSERT_LT(top, bottom);
    EXPECT_NEAR((top + bottom) / 2, 400, 1.0);
    EXPECT_NEAR((left + right) / 2, 500, 1.5);
    // The hour has no leading zero, while minutes and seconds are two digits.
    EXPECT_EQ(texts(*shown.renderer), (std::vector<std::string>{"10", "08", "42"}));
}

TEST_F(FennickRendererTest, TallViewsUseThePortraitGridAndSquaresTheLandscape) {
    const struct {
        kit::Size size;
        int hour;
        double x, y;
        std::vector<double> slotYs;
    } cases[] = {
        // 600 x 1000: unit 40, margin 60; three columns, five rows.
        {{600, 1000}, 12, 300, 940, {720, 500, 280}},
        {{600, 1000}, 3, 540, 500, {720, 500, 280}},
        {{600, 1000}, 7, 60, 60, {720, 500, 280}},
        // 900 x 900: landscape, unit 60, margin 90.
        {{900, 900}, 12, 450, 810, {450, 450, 450}},
        {{900, 900}, 9, 90, 450, {450, 450, 450}},
    };
    // A 600 × 1000 view stacks the slots down the middle column (720, 500, 280, 220 apart). The
    // square 900 × 900 view counts as landscape and keeps all three on y = 450.
    for (const auto& c : cases) {
        Shown shown(FixedClocks::utc(10, 8, 42), c.size);
        const auto& point = shown.renderer->testing().points.at(c.hour);
        EXPECT_NEAR(point->position().x, c.x, 1e-9) << c.size.width << " " << c.hour;
        EXPECT_NEAR(point->position().y, c.y, 1e-9) << c.size.width << " " << c.hour;
        for (int i = 0; i < 3; ++i) {
            const auto& slot = shown.renderer->testing().slotLayers[i];
            const double baseline = slot->frame().maxY() - slot->effectiveFont().ascent();
            EXPECT_NEAR(baseline + slot->effectiveFont().capHeight() / 2, c.slotYs[i], 1e-9)
                << c.size.width << " slot " << i;
        }
    }
}

TEST_F(FennickRendererTest, ATickWithinTheSameSecondChangesNothing) {
    // The clock starts 0.1 s into second 42. frameAfter offsets are measured from that start: 0.5
    // and 0.85 reach 42.6 and 42.95, and 0.95 reaches 43.05.
    Shown shown(FixedClocks::utc(10, 8, 42, 100'000'000), {1000, 800});
    EXPECT_EQ(texts(*shown.renderer), (std::vector<std::string>{"10", "08", "42"}));
    EXPECT_EQ(shown.renderer->testing().curHour12, 10);

    // Marks the layers, so a rewrite would show.
    kit::Transaction::withoutActions([&] {
        shown.renderer->testing().slotLayers[2]->setString("mark");
        shown.renderer->testing().points.at(10)->setBackgroundColor(kit::Color::clear());
    });
    shown.frameAfter(0.5);
    shown.frameAfter(0.85);
    EXPECT_EQ(shown.renderer->testing().slotLayers[2]->string(), "mark");
    EXPECT_EQ(shown.renderer->testing().points.at(10)->backgroundColor(), kit::Color::clear());

    // The next second rewrites the texts; the hour's highlight stays as it was.
    shown.frameAfter(0.95);
    EXPECT_EQ(texts(*shown.renderer), (std::vector<std::string>{"10", "08", "43"}));
    // A new second rewrites only the texts; the dots are repainted only when the hour changes.
    EXPECT_EQ(shown.renderer->testing().points.at(10)->backgroundColor(), kit::Color::clear());
}

TEST_F(FennickRendererTest, AtTheHourTheHighlightFadesToTheNewDot) {
    // Starts half a second before 13:00, with hour 12 lit.
    Shown shown(FixedClocks::utc(12, 59, 59, 500'000'000), {1000, 800}, 1.0, 100);
    const kit::Color tile = FennickFace::dotColor(Theme::day).cgColor();
    const kit::Color current = FennickFace::highlightColor(Theme::day).cgColor();
    const auto& points = shown.renderer->testing().points;
    EXPECT_EQ(points.at(12)->backgroundColor(), current);
    EXPECT_EQ(points.at(1)->backgroundColor(), tile);

    shown.frameAfter(0.5);  // 13:00:00
    EXPECT_EQ(points.at(1)->backgroundColor(), current);
    EXPECT_EQ(points.at(12)->backgroundColor(), tile);
    // 13:00 shows "1", so the hour readout is on a 12-hour dial.
    EXPECT_EQ(texts(*shown.renderer), (std::vector<std::string>{"1", "00", "00"}));
    const double p = DisplayLinkView::themeFadeTiming().valueAt(0.5);
    // A quarter second after the frame, the fade is at timing value p. Red runs from tile to
    // highlight on the new dot and back on the old one, and no animation remains at +0.5 s.
    const double mid = shown.clocks.media + 0.25;
    const auto one = points.at(1)->presentedColor(kit::LayerProperty::backgroundColor, mid);
    const auto twelve = points.at(12)->presentedColor(kit::LayerProperty::backgroundColor, mid);
    ASSERT_TRUE(one && twelve);
    EXPECT_NEAR(one->red, tile.red + (current.red - tile.red) * p, 1e-6);
    EXPECT_NEAR(twelve->red, current.red + (tile.red - current.red) * p, 1e-6);
    EXPECT_FALSE(points.at(1)->isAnimating(kit::LayerProperty::backgroundColor, shown.clocks.media + 0.5));
}

TEST_F(FennickRendererTest, StoredReadoutPicksTimeOrDate) {
    const struct {
        std::optional<std::string> file, backing;
        FennickFace::Readout readout;
        std::vector<std::string> texts;
    } cases[] = {
        {"date", std::nullopt, FennickFace::Readout::date, {"16", "12", "26"}},
        {"Date", std::nullopt, FennickFace::Readout::time, {"10", "08", "42"}},
        {"nonsense", std::nullopt, FennickFace::Readout::time, {"10", "08", "42"}},
        {std::nullopt, std::nullopt, FennickFace::Readout::time, {"10", "08", "42"}},
        // The screen saver's own store comes first, and a value not among the choices is the default.
        {"time", "date", FennickFace::Readout::date, {"16", "12", "26"}},
        {"date", "Date", FennickFace::Readout::time, {"10", "08", "42"}},
    };
    for (const auto& c : cases) {
        // Each case starts with no options file and no backing, so the previous case cannot carry
        // over.
        std::filesystem::remove(options.file());
        if (c.file) storeReadout(*c.file);
        // The backing is static and shared, so it is cleared before each case.
        ClockOptions::backing.reset();
        if (c.backing) {
            auto backing = std::make_shared<tindrel::testing::MemoryBacking>();
            backing->values["fennick.readout"] = *c.backing;
            ClockOptions::backing = backing;
        }
        Shown shown(FixedClocks::utc(10, 8, 42), {1000, 800});
        EXPECT_EQ(shown.renderer->testing().readout, c.readout)
            << c.file.value_or("-") << c.backing.value_or("-");
        EXPECT_EQ(texts(*shown.renderer), c.texts) << c.file.value_or("-") << c.backing.value_or("-");
    }
}

TEST_F(FennickRendererTest, TheReadoutIsReadAgainWhenTheApplicationBecomesActive) {
    storeReadout("time");
    Shown shown(FixedClocks::utc(10, 8, 42, 100'000'000), {1000, 800});
    EXPECT_EQ(texts(*shown.renderer), (std::vector<std::string>{"10", "08", "42"}));

    // A change alone is not seen, not even at the next second.
    storeReadout("date");
    // At 43.1 s the seconds advance, but the readout stays as first read.
    shown.frameAfter(1);
    EXPECT_EQ(shown.renderer->testing().readout, FennickFace::Readout::time);
    EXPECT_EQ(texts(*shown.renderer), (std::vector<std::string>{"10", "08", "43"}));

    // Activation reads it; the next tick rewrites the texts within the same second.
    kit::NotificationCenter::shared().post(kit::kApplicationDidBecomeActive);
    EXPECT_EQ(shown.renderer->testing().readout, FennickFace::Readout::date);
    // 43.3 s is still the same second, yet the texts are rewritten because the readout changed.
    shown.frameAfter(1.2);
    EXPECT_EQ(texts(*shown.renderer), (std::vector<std::string>{"16", "12", "26"}));

    // An activation that finds the same value leaves the texts to the clock.
    kit::Transaction::withoutActions([&] { shown.renderer->testing().slotLayers[0]->setString("mark"); });
    kit::NotificationCenter::shared().post(kit::kApplicationDidBecomeActive);
    shown.frameAfter(1.4);
    EXPECT_EQ(shown.renderer->testing().slotLayers[0]->string(), "mark");

    // A renderer that is gone hears nothing.
    shown.host->setContentView(nullptr);
    shown.renderer.reset();
    kit::NotificationCenter::shared().post(kit::kApplicationDidBecomeActive);
}

TEST_F(FennickRendererTest, ThemePaintsEveryLayer) {
    FixedClocks clocks;
    // Made without a host, so no tick has run.
    auto renderer = std::make_shared<FennickRenderer>(clocks.provider(FixedClocks::utc(22, 0, 0)));
    renderer->primeTheme(Theme::night);
    EXPECT_EQ(renderer->layer()->backgroundColor(), Theme(Theme::night).background().cgColor());
    for (const auto& [hour, point] : renderer->testing().points)
        EXPECT_EQ(point->backgroundColor(), FennickFace::dotColor(Theme::night).cgColor()) << hour;
    for (const auto& slot : renderer->testing().slotLayers)
        EXPECT_EQ(slot->foregroundColor(), FennickFace::highlightColor(Theme::night).cgColor());

    // The night palette's numbers.
    EXPECT_EQ(FennickFace::dotColor(Theme::night).cgColor(),
              kit::Color::sRGB(29 / 255.0, 31 / 255.0, 36 / 255.0));
    EXPECT_EQ(FennickFace::highlightColor(Theme::night).cgColor(), kit::Color::grey(252 / 255.0));
    EXPECT_EQ(FennickFace::dotColor(Theme::day).cgColor(), kit::Color::white());
    EXPECT_EQ(FennickFace::highlightColor(Theme::day).cgColor(),
              kit::Color::sRGB(10 / 255.0, 10 / 255.0, 11 / 255.0));

    // Shown at night, the current hour's dot is lit in the night's colour.
    Shown shown(FixedClocks::utc(22, 8, 42), {1000, 800});
    EXPECT_EQ(shown.renderer->testing().points.at(10)->backgroundColor(),
              FennickFace::highlightColor(Theme::night).cgColor());
    const kit::Image image = shown.host->snapshot(kit::RenderMode::model());
    // (30, 30) lies in the 80-unit margin, clear of every dot, so it shows the view's background.
    EXPECT_NEAR(image.pixel(30, 30).red * 255, 10, 0.5);
    // (80, 400) is the centre of the 9 o'clock dot, whose blue channel is the night dot's 36.
    EXPECT_NEAR(image.pixel(80, 400).blue * 255, 36, 0.5) << "the dot of 9";
}

TEST_F(FennickRendererTest, ZeroSizedViewPlacesNothing) {
    // With no size, layouts must leave every dot and slot at empty bounds and the origin.
    Shown shown(FixedClocks::utc(10, 8, 42), {0, 0});
    for (const auto& [hour, point] : shown.renderer->testing().points) {
        EXPECT_EQ(point->bounds(), kit::Rect()) << hour;
        EXPECT_EQ(point->position(), kit::Point()) << hour;
    }
    for (const auto& slot : shown.renderer->testing().slotLayers) EXPECT_EQ(slot->frame(), kit::Rect());
}

TEST_F(FennickRendererTest, BundleOffersTheReadoutOption) {
    // One choice list with id, label, two values and the default "time".
    const ClockOption expected{"readout", "Readout", {{"time", "Time"}, {"date", "Date"}}, "time"};
    EXPECT_EQ(FennickBundle::readoutOption(), expected);
    EXPECT_EQ(ClockBundleRegistry::options("fennick"), std::vector<ClockOption>{expected});
    FixedClocks clocks;
    const auto view = ClockBundleRegistry::makeView("fennick", clocks.provider(FixedClocks::utc(12, 0, 0)));
    // The registry builds a FennickRenderer for the "fennick" id.
    EXPECT_TRUE(std::dynamic_pointer_cast<FennickRenderer>(view));
    EXPECT_EQ(std::string(FennickBundle::clockID), "fennick");
}
