#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <optional>
#include <string>

#include "kit/foundation/Paths.h"
#include "kit/text/Font.h"
#include "kit/text/FontRegistry.h"
#include "tests/support/WithoutFonts.h"

using kit::Font;
using kit::FontWeight;
using tindrel::testing::runWithoutFonts;
using tindrel::testing::WithoutFontsRun;

// With a fontconfig configuration that lists no font, the lenient and system
// lookups find nothing but the files the program registered: before any,
// text has no glyphs; after, the registered face nearest to what was asked
// for stands in, of one pitch for the monospaced font. That there are no
// fonts is said once on standard error, however many lookups learn it. The
// lookups run in a forked copy of the test that has not yet read fontconfig's
// configuration.
TEST(NoFonts, RegisteredFacesStandInAndItIsSaidOnce) {
    const WithoutFontsRun run = runWithoutFonts(
        [] {
            int failed = 0;
            if (Font::system(12).glyph(U'0') != 0 || Font::monospacedSystem(12).glyph(U'0') != 0) failed |= 1;
            if (Font::named("DejaVuSans", 12)) failed |= 2;
            for (const char* file : {"CommitMono-500.otf", "InstrumentSansCond75-Bold.ttf",
                                     "SchibstedGrotesk-Regular.ttf", "SchibstedGrotesk-SemiBold.ttf"}) {
                const std::optional<std::string> path = kit::resourcePath(std::string("fonts/") + file);
                if (!path || !kit::FontRegistry::registerFile(*path)) failed |= 4;
            }
            const struct {
                Font font;
                const char* postScriptName;
            } cases[] = {
                {Font::monospacedSystem(12), "CommitMono-500Regular"},
                {Font::monospacedSystem(12, FontWeight::bold), "CommitMono-500Regular"},
                {Font::system(12), "SchibstedGrotesk-Regular"},
                {Font::system(12, FontWeight::semibold), "SchibstedGrotesk-SemiBold"},
                {Font::system(12, FontWeight::bold), "InstrumentSansCond75-Bold"},
                {Font::lenient("HelveticaNeue", 12), "SchibstedGrotesk-Regular"},
                {Font::lenient("HelveticaNeue-Bold", 12), "InstrumentSansCond75-Bold"},
                {Font::lenient("NoSuchFont", 12), "SchibstedGrotesk-Regular"},
            };
            for (const auto& c : cases) {
                if (c.font.postScriptName() != c.postScriptName) {
                    fprintf(stderr, "got %s for %s\n", c.font.postScriptName().c_str(), c.postScriptName);
                    failed |= 8;
                }
            }
            return failed;
        },
        60);
    EXPECT_EQ(run.status, 0);
    const std::string& said = run.said;
    EXPECT_NE(said.find(": fontconfig found no fonts"), std::string::npos) << said;
    EXPECT_EQ(std::count(said.begin(), said.end(), '\n'), 1) << said;
}
