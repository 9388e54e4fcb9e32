#include <gtest/gtest.h>

#include <algorithm>
#include <string>

#include "RendererFixture.h"
#include "faces/FaceContext.h"
#include "faces/LumbrookFace.h"
#include "faces/VelmarchFace.h"
#include "kit/graphics/BitmapContext.h"
#include "rendering/ClockBundleRegistry.h"
#include "tests/support/WithoutFonts.h"

using namespace tindrel;
using tindrel::testing::FixedClocks;
using tindrel::testing::kFrame;
using tindrel::testing::runWithoutFonts;
using tindrel::testing::WithoutFontsRun;

namespace {

// Device pixels of a picture, in its columns before `columns`, that differ
// from its first pixel, the ground.
int inkedPixels(const kit::Image& picture, int columns = 1 << 30) {
    int inked = 0;
    const kit::Color ground = picture.pixel(0, 0);
    for (int y = 0; y < picture.height(); ++y)
        for (int x = 0; x < std::min(columns, picture.width()); ++x)
            inked += !(picture.pixel(x, y) == ground);
    return inked;
}

kit::Image clockPicture(const std::string& clockID, kit::Size size) {
    FixedClocks clocks;
    auto view = ClockBundleRegistry::makeView(clockID, clocks.provider(FixedClocks::utc(10, 8, 42)));
    auto host = kit::ManualViewHost::make(size, 1);
    host->setContentView(view);
    host->fire(kFrame);
    view->displayIfNeeded();
    const kit::Image picture = host->snapshot(kit::RenderMode::model());
    host->setContentView(nullptr);
    return picture;
}

template <class Face>
kit::Image facePicture(kit::Size size) {
    Face face;
    kit::BitmapContext bitmap(size, 1);
    face.draw(bitmap, size, 1, FixedClocks::utc(10, 8, 42),
              FaceContext(Theme(Theme::day), false, FaceContext::Sizing::proportional, 0, std::nullopt));
    return bitmap.makeImage();
}

// Numerals in rings on a 400 x 300 picture ink more than this many pixels.
constexpr int kRingsOfNumerals = 500;

}  // namespace

// With a fontconfig configuration that lists no font, the program says so
// once on standard error, and the clocks whose text asks the system for a
// font draw it in the fonts shipped with them: Lumbrook's rings of numerals,
// Velmarch's labels and readout beside its plot. The fonts are looked up in
// a forked copy of the test that has not yet read fontconfig's configuration.
TEST(NoFonts, SaidOnceAndTheShippedFontsStandIn) {
    const WithoutFontsRun run = runWithoutFonts(
        [] {
            int failed = 0;
            const kit::Size size{400, 300};
            if (inkedPixels(clockPicture("lumbrook", size)) < kRingsOfNumerals) failed |= 1;
            if (inkedPixels(facePicture<LumbrookFace>(size)) < kRingsOfNumerals) failed |= 2;
            // Left of the plot, by the labels' offset, lie the minute labels.
            const double unit = 0.8 * std::min(size.width, size.height) / 640;
            const auto labels = [&](double unit) {
                return int(VelmarchFace::plot(size, unit).square.minX() - 10 * unit);
            };
            if (inkedPixels(clockPicture("velmarch", size), labels(1)) == 0) failed |= 4;
            if (inkedPixels(facePicture<VelmarchFace>(size), labels(unit)) == 0) failed |= 8;
            // Every clock, and the message still said once.
            for (const std::string& id : ClockBundleRegistry::registeredClockIDs())
                (void)clockPicture(id, {160, 120});
            return failed;
        },
        120);
    EXPECT_EQ(run.status, 0);
    const std::string& said = run.said;
    EXPECT_EQ(said.find("fontconfig found no fonts"), said.rfind("fontconfig found no fonts")) << said;
    EXPECT_NE(said.find("fontconfig found no fonts"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}
