/*
 * Exercises font lookup, metrics and glyph outlines through the Font class, much of it against the
 * DejaVu faces expected to be installed, with a skip where an optional face is absent. Lookup
 * comes in three kinds: strict `named` returns an empty optional on any inexact name, `lenient`
 * always yields a font by substituting, and the system lookups choose by weight and pitch. Metrics
 * and outlines are checked to scale linearly with size from cached font units, and glyph lookups
 * to return 0 or empty paths on out-of-range input.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <string>
#include <vector>

#include "kit/foundation/Paths.h"
#include "kit/text/Font.h"
#include "kit/text/FontRegistry.h"
#include "kit/text/TextLine.h"

namespace {

using kit::Font;
using kit::Path;
using kit::PathElement;

// Records a failure when the face is absent but falls back to the system font, so the calling test
// goes on instead of dereferencing an empty optional.
Font dejaVuSans(double size) {
    auto font = Font::named("DejaVuSans", size);
    EXPECT_TRUE(font);
    return font ? *font : Font::system(size);
}

// A null PostScript name in a case means strict lookup must return nothing; matching is exact, so
// case, prefixes and aliases all fail.
TEST(FontLookup, StrictLookupReportsAbsenceAndMatchesNamesExactly) {
    struct Case {
        const char* name;
        const char* postScriptName;  // null: no such font
    } cases[] = {
        {"DejaVuSansMono-Bold", "DejaVuSansMono-Bold"},    // PostScript name
        {"DejaVu Sans Mono Bold", "DejaVuSansMono-Bold"},  // full name
        {"DejaVu Sans Mono", "DejaVuSansMono"},            // family: its regular face
        {"NoSuchFont-Bold", nullptr},
        {"DejaVu", nullptr},  // a prefix of a family is not the family
        {"dejavu sans mono", nullptr},
        {"sans-serif", nullptr},  // fontconfig's aliases are not fonts
        {"", nullptr},
    };
    for (const Case& c : cases) {
        auto font = Font::named(c.name, 12);
        if (!c.postScriptName) {
            // The streamed message is only evaluated when the expectation fails, that is when font
            // is non-empty, so the dereference never touches an empty optional.
            EXPECT_FALSE(font) << c.name << " gave " << font->postScriptName();
            continue;
        }
        ASSERT_TRUE(font) << c.name;
        EXPECT_EQ(font->postScriptName(), c.postScriptName) << c.name;
    }
}

TEST(FontLookup, LenientLookupAlwaysGivesAUsableFont) {
    // Names that match nothing, including an empty one and raw bytes, must still produce a face
    // with a glyph for 'A' and a positive ascent.
    for (const char* name : {"NoSuchFont-Bold", "HelveticaNeue", "", "\xff\xfe"}) {
        Font font = Font::lenient(name, 14);
        EXPECT_FALSE(font.postScriptName().empty()) << name;
        EXPECT_NE(font.glyph(U'A'), 0u) << name;
        EXPECT_GT(font.ascent(), 0) << name;
        EXPECT_EQ(font.size(), 14);
    }
    // A known name is not substituted.
    EXPECT_EQ(Font::lenient("DejaVuSansMono-Bold", 14), *Font::named("DejaVuSansMono-Bold", 14));
    // A weight in the unknown name carries over to the substitute.
    EXPECT_NE(Font::lenient("NoSuchFont-Bold", 14).face(), Font::lenient("NoSuchFont", 14).face());
}

// A bold request must pick a different face; the monospaced face is recognised by 'i' and 'M'
// having equal advances, which the proportional regular face must not have.
TEST(FontLookup, SystemFontsFollowWeightAndPitch) {
    Font regular = Font::system(13);
    Font bold = Font::system(13, kit::FontWeight::bold);
    EXPECT_NE(regular.face(), bold.face());
    EXPECT_GT(bold.advance(bold.glyph(U'M')), 0);

    Font mono = Font::monospacedSystem(13);
    EXPECT_EQ(mono.advance(mono.glyph(U'i')), mono.advance(mono.glyph(U'M')));
    EXPECT_NE(regular.advance(regular.glyph(U'i')), regular.advance(regular.glyph(U'M')));
}

TEST(FontLookup, HelveticaNeueIsSetInAHelveticaMetricFaceWhereOneIsInstalled) {
    // Collects the metric-compatible families actually installed; lenient lookups of the Neue
    // names are then expected to land in one of them.
    std::vector<std::string> twins;
    for (const char* family : {"Helvetica", "Nimbus Sans", "TeX Gyre Heros", "Liberation Sans", "Arimo"}) {
        if (auto font = Font::named(family, 12)) twins.push_back(font->familyName());
    }
    if (twins.empty())
        GTEST_SKIP() << "no Helvetica-metric face installed (fonts-urw-base35 has Nimbus Sans)";
    struct Case {
        const char* name;
        bool bold;
    } cases[] = {
        {"HelveticaNeue", false},  // PostScript names, as the clocks ask
        {"HelveticaNeue-Bold", true},
        {"Helvetica Neue", false},  // the family
        {"HelveticaNeue-Medium", false},
    };
    for (const Case& c : cases) {
        const Font font = Font::lenient(c.name, 14);
        EXPECT_NE(std::find(twins.begin(), twins.end(), font.familyName()), twins.end())
            << c.name << " gave " << font.fullName();
        // Boldness is judged by "Bold" in the PostScript name, so the Medium request must come out
        // without it.
        EXPECT_EQ(font.postScriptName().find("Bold") != std::string::npos, c.bold) << c.name;
        // Stores the chosen full name in the test report so the substitution made on a given
        // machine can be seen.
        RecordProperty(c.name, font.fullName());
    }
    // An unknown family without twins still gets the default sans, not one of them.
    EXPECT_EQ(Font::lenient("NoSuchFont", 14).face(), Font::system(14).face());
}

TEST(FontLookup, MonospacedDigitFontSetsAllDigitsInOneWidth) {
    for (kit::FontWeight weight :
         {kit::FontWeight::regular, kit::FontWeight::medium, kit::FontWeight::bold}) {
        const Font font = Font::monospacedDigitSystem(20, weight);
        ASSERT_TRUE(font.hasEqualWidthDigits()) << font.fullName();
        // As laid out, kerning included: every two-digit number is as wide.
        const double width = kit::TextLine("00", font, kit::Color::black()).width();
        EXPECT_GT(width, 0);
        for (int n = 1; n < 100; ++n) {
            // Builds the two digits of n, e.g. n = 7 gives "07" and n = 42 gives "42".
            const std::string text{char('0' + n / 10), char('0' + n % 10)};
            EXPECT_DOUBLE_EQ(kit::TextLine(text, font, kit::Color::black()).width(), width)
                << text << " in " << font.fullName();
        }
    }
}

TEST(FontMetrics, EqualWidthDigitsAreMeasuredOnTheGlyphs) {
    // A shipped face whose figures are proportional: its 1 is narrow.
    const auto proportional = kit::resourcePath("fonts/SchibstedGrotesk-Regular.ttf");
    ASSERT_TRUE(proportional);
    // The result is ignored because a registration earlier in the same process makes a repeat
    // return false.
    kit::FontRegistry::registerFile(*proportional);
    struct Case {
        Font font;
        bool equal;
    } cases[] = {
        {*Font::named("DejaVuSansMono", 12), true},
        {*Font::named("DejaVuSans-Bold", 12), true},  // proportional letters, tabular figures
        {*Font::named("SchibstedGrotesk-Regular", 12), false},
        {Font(nullptr, 12), false},  // no glyphs at all
    };
    for (const Case& c : cases) EXPECT_EQ(c.font.hasEqualWidthDigits(), c.equal) << c.font.fullName();
}

// Resizing and a second strict lookup both reuse the same face object rather than loading another.
TEST(FontLookup, CopiesAndResizedFontsShareTheFace) {
    Font font = dejaVuSans(10);
    Font bigger = font.withSize(30);
    EXPECT_EQ(bigger.face(), font.face());
    EXPECT_EQ(bigger.size(), 30);
    EXPECT_EQ(Font::named("DejaVuSans", 10)->face(), font.face());
}

TEST(FontLookup, UnusableSizesMeanTwelvePoints) {
    // Zero, negative, NaN and infinite sizes all fall back to 12, both when a font is made and
    // when it is resized.
    for (double size : {0.0, -4.0, std::nan(""), std::numeric_limits<double>::infinity()}) {
        EXPECT_EQ(dejaVuSans(size).size(), 12) << size;
        EXPECT_EQ(dejaVuSans(10).withSize(size).size(), 12) << size;
    }
}

TEST(FontMetrics, AreFractionalAndScaleWithSize) {
    Font font = dejaVuSans(10);
    // DejaVu Sans: 2048 units per em, hhea ascender 1901 and descender -483.
    EXPECT_EQ(font.unitsPerEm(), 2048);
    // At 10 points this is about 9.28; descent is reported positive, about 2.36, though the table
    // stores it negative.
    EXPECT_DOUBLE_EQ(font.ascent(), 1901.0 / 2048 * 10);
    EXPECT_DOUBLE_EQ(font.descent(), 483.0 / 2048 * 10);
    EXPECT_GE(font.leading(), 0);
    EXPECT_GT(font.capHeight(), font.xHeight());

    Font doubled = font.withSize(20);
    EXPECT_DOUBLE_EQ(doubled.ascent(), 2 * font.ascent());
    EXPECT_DOUBLE_EQ(doubled.descent(), 2 * font.descent());
    EXPECT_DOUBLE_EQ(doubled.capHeight(), 2 * font.capHeight());
    std::uint32_t m = font.glyph(U'M');
    EXPECT_DOUBLE_EQ(doubled.advance(m), 2 * font.advance(m));
    // A fractional advance shows the metrics are not snapped to whole pixels.
    EXPECT_NE(font.advance(m), std::round(font.advance(m)));  // unhinted
}

TEST(FontMetrics, CapAndXHeightMatchTheOutlines) {
    Font font = dejaVuSans(100);
    // At 100 points the reported heights must lie within half a point of the tops of the 'H' and
    // 'x' outlines.
    EXPECT_NEAR(font.capHeight(), font.glyphPath(font.glyph(U'H')).boundingBox().maxY(), 0.5);
    EXPECT_NEAR(font.xHeight(), font.glyphPath(font.glyph(U'x')).boundingBox().maxY(), 0.5);
}

TEST(FontGlyphs, MissingCharactersAndGlyphsGiveNothing) {
    Font font = dejaVuSans(12);
    EXPECT_NE(font.glyph(U'A'), 0u);
    EXPECT_NE(font.glyph(U'A'), font.glyph(U'B'));
    // A code point the font lacks, one past the Unicode range and the largest 32-bit value all map
    // to glyph 0.
    for (char32_t c : {char32_t(0xF0000), char32_t(0x110000), char32_t(0xFFFFFFFF)}) {
        EXPECT_EQ(font.glyph(c), 0u) << std::hex << static_cast<std::uint32_t>(c);
    }
    // Glyph ids beyond the font's glyph count give a zero advance and an empty path instead of
    // failing.
    for (std::uint32_t bogus : {100000u, 0xFFFFFFFFu}) {
        EXPECT_EQ(font.advance(bogus), 0) << bogus;
        EXPECT_TRUE(font.glyphPath(bogus).isEmpty()) << bogus;
    }
    EXPECT_TRUE(font.glyphPath(font.glyph(U' ')).isEmpty());
}

TEST(FontGlyphs, OutlinesSitOnTheBaselineInsideTheAdvance) {
    Font font = dejaVuSans(50);
    for (char32_t c : {U'l', U'I', U'H'}) {
        std::uint32_t glyph = font.glyph(c);
        Path path = font.glyphPath(glyph);
        ASSERT_FALSE(path.isEmpty());
        kit::Rect box = path.boundingBox();
        EXPECT_GE(box.minX(), 0);
        EXPECT_LE(box.maxX(), font.advance(glyph));
        EXPECT_NEAR(box.minY(), 0, 1e-9);  // y-up: standing on the baseline
        // The wide 30 % tolerance lets 'l' rise above the cap height while still requiring these
        // glyphs to reach roughly that high.
        EXPECT_NEAR(box.maxY(), font.capHeight(), 0.3 * font.capHeight());
        EXPECT_EQ(path.elements().front().type, PathElement::Type::moveTo);
        EXPECT_EQ(path.elements().back().type, PathElement::Type::close);
    }
    // Scaling is exact: the cache holds font units.
    std::uint32_t l = font.glyph(U'l');
    // Doubling the size from 50 to 100 must equal scaling the outline by exactly 2, which holds
    // because outlines are kept in font units and scaled per request.
    EXPECT_EQ(font.withSize(100).glyphPath(l),
              font.glyphPath(l).transformed(kit::AffineTransform::scaling(2, 2)));
}

TEST(FontGlyphs, OutlinesKeepTheirCurveKinds) {
    auto count = [](const Path& path, PathElement::Type type) {
        int n = 0;
        // Adding the bool counts 1 for each element of the asked type.
        for (const auto& e : path.elements()) n += e.type == type;
        return n;
    };
    // TrueType outlines are quadratic.
    Font sans = dejaVuSans(20);
    Path o = sans.glyphPath(sans.glyph(U'O'));
    EXPECT_GT(count(o, PathElement::Type::quadTo), 0);
    EXPECT_EQ(count(o, PathElement::Type::curveTo), 0);
    EXPECT_EQ(count(o, PathElement::Type::moveTo), 2);  // outer and inner contour
    EXPECT_EQ(count(o, PathElement::Type::close), 2);
    // Half the advance at height 0.2 lies in the bottom stroke of 'O', while half the cap height
    // lies in its counter, which must test as outside.
    EXPECT_TRUE(o.contains({sans.advance(sans.glyph(U'O')) / 2, 0.2}));
    EXPECT_FALSE(o.contains({sans.advance(sans.glyph(U'O')) / 2, sans.capHeight() / 2}));

    // CFF outlines are cubic (an OpenType font that is usually installed).
    auto cff = Font::named("NimbusSans-Regular", 20);
    // Skipping only here keeps the TrueType checks above in force on machines without this face.
    if (!cff) GTEST_SKIP() << "no CFF font installed";
    Path c = cff->glyphPath(cff->glyph(U'O'));
    EXPECT_GT(count(c, PathElement::Type::curveTo), 0);
    EXPECT_EQ(count(c, PathElement::Type::quadTo), 0);
}

}  // namespace
