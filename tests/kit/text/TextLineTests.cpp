/*
 * Checks TextLine, which shapes a UTF-8 string with a Font into positioned glyphs, against the
 * font's own metrics. Cases cover kerning, tracking, tabular figures, replacement of invalid
 * bytes, right-to-left order and per-glyph fallback fonts. The composed path is compared with the
 * glyph outlines, and drawing into a BitmapContext is checked for orientation, colour source and
 * state left behind.
 */
#include <gtest/gtest.h>

#include "kit/graphics/BitmapContext.h"
#include "kit/text/TextLine.h"

namespace {

using kit::Font;
using kit::TextLine;

// Dereferences unchecked, so these tests require the DejaVu Sans face to be installed.
Font dejaVuSans(double size) {
    return *Font::named("DejaVuSans", size);
}

// Glyph advances include any kerning or tracking the shaper applied, so their sum should equal the
// line width.
double sumOfAdvances(const TextLine& line) {
    double sum = 0;
    for (const auto& g : line.glyphs()) sum += g.advance;
    return sum;
}

TEST(TextLine, MeasuresWithTheFontsTypographicMetrics) {
    Font font = dejaVuSans(24);
    TextLine line("HHH", font, kit::Color::black());
    ASSERT_EQ(line.glyphs().size(), 3u);
    std::uint32_t h = font.glyph(U'H');
    EXPECT_DOUBLE_EQ(line.width(), 3 * font.advance(h));
    EXPECT_DOUBLE_EQ(line.glyphs()[2].position.x, 2 * font.advance(h));
    EXPECT_EQ(line.ascent(), font.ascent());
    EXPECT_EQ(line.descent(), font.descent());
    EXPECT_EQ(line.leading(), font.leading());
    // Bounds start at minus the descent and are ascent plus descent high, so an empty line keeps
    // the same vertical extent at zero width.
    EXPECT_EQ(line.typographicBounds(),
              kit::Rect(0, -font.descent(), line.width(), font.ascent() + font.descent()));

    TextLine empty("", font, kit::Color::black());
    EXPECT_EQ(empty.width(), 0);
    EXPECT_TRUE(empty.glyphs().empty());
    EXPECT_EQ(empty.typographicBounds(), kit::Rect(0, -font.descent(), 0, font.ascent() + font.descent()));
    EXPECT_TRUE(empty.path().isEmpty());
    EXPECT_EQ(empty.imageBounds(), kit::Rect());
}

TEST(TextLine, ShapesWithKerningAndTracking) {
    Font font = dejaVuSans(40);
    TextLine kerned("AV", font, kit::Color::black());
    EXPECT_DOUBLE_EQ(kerned.width(), sumOfAdvances(kerned));
    // A kerned "AV" is narrower than its two raw advances laid side by side.
    EXPECT_LT(kerned.width(), font.advance(font.glyph(U'A')) + font.advance(font.glyph(U'V')));

    TextLine plain("12:30", font, kit::Color::black());
    TextLine tracked("12:30", font, kit::Color::black(), {.tracking = 1.5});
    // Tracking is added after each of the 5 glyphs, the last included: 5 × 1.5 = 7.5 extra, and
    // the second glyph moves right by one step of 1.5.
    EXPECT_DOUBLE_EQ(tracked.width(), plain.width() + 5 * 1.5);
    EXPECT_DOUBLE_EQ(tracked.width(), sumOfAdvances(tracked));
    EXPECT_DOUBLE_EQ(tracked.glyphs()[1].position.x, plain.glyphs()[1].position.x + 1.5);
}

TEST(TextLine, TabularFiguresKeepDigitsTheSameWidth) {
    Font font = dejaVuSans(30);
    kit::TextLineOptions tabular;
    tabular.tabularFigures = true;
    TextLine one("1", font, kit::Color::black(), tabular);
    TextLine eight("8", font, kit::Color::black(), tabular);
    ASSERT_EQ(one.glyphs().size(), 1u);
    // The digit keeps the glyph the character map gives; only the advances are made equal.
    EXPECT_EQ(one.glyphs()[0].id, font.glyph(U'1'));
    EXPECT_DOUBLE_EQ(one.width(), eight.width());
    EXPECT_DOUBLE_EQ(TextLine("10:58", font, kit::Color::black(), tabular).width(),
                     TextLine("11:11", font, kit::Color::black(), tabular).width());
}

TEST(TextLine, InvalidUtf8BecomesReplacementCharacters) {
    Font font = dejaVuSans(12);
    const std::uint32_t r = font.glyph(U'\uFFFD');
    const std::uint32_t a = font.glyph(U'A');
    ASSERT_NE(r, 0u);
    // Each ill-formed byte becomes its own replacement glyph, so a bad sequence of n bytes gives n
    // replacements. The stray-continuation case is split into two literals because a hex escape
    // would otherwise swallow the following 'A', itself a hex digit.
    struct Case {
        std::string text;
        std::vector<std::uint32_t> glyphs;
    } cases[] = {
        {"\xff", {r}},
        {"\xc0\xaf", {r, r}},                // overlong '/'
        {"\xed\xa0\x80", {r, r, r}},         // a surrogate
        {"\xf4\x90\x80\x80", {r, r, r, r}},  // past U+10FFFF
        {"A\xe2\x82", {a, r, r}},            // cut short
        {"\x80"
         "A",
         {r, a}},  // stray continuation byte
    };
    for (const Case& c : cases) {
        TextLine line(c.text, font, kit::Color::black());
        std::vector<std::uint32_t> ids;
        for (const auto& g : line.glyphs()) ids.push_back(g.id);
        EXPECT_EQ(ids, c.glyphs) << testing::PrintToString(c.text);
    }
}

TEST(TextLine, RightToLeftTextRunsFromTheRight) {
    Font font = dejaVuSans(20);
    TextLine line("\u05D0\u05D1", font, kit::Color::black());  // alef, bet
    ASSERT_EQ(line.glyphs().size(), 2u);
    // Glyphs are stored in visual order: bet comes first at the left, alef after it further right.
    EXPECT_EQ(line.glyphs()[0].id, font.glyph(U'\u05D1'));
    EXPECT_EQ(line.glyphs()[1].id, font.glyph(U'\u05D0'));
    EXPECT_GT(line.glyphs()[1].position.x, line.glyphs()[0].position.x);
}

TEST(TextLine, CharactersTheFontLacksComeFromAFallbackFont) {
    // A Latin-only font (usually installed) and a Hebrew letter that DejaVu has.
    auto latin = Font::named("NimbusSans-Regular", 20);
    // Skips both when the face is missing and when it unexpectedly has the Hebrew letter, since
    // either would make the fallback untestable.
    if (!latin || latin->glyph(U'\u05D0') != 0) GTEST_SKIP() << "no Latin-only font installed";
    TextLine line("A\u05D0A", *latin, kit::Color::black());
    ASSERT_EQ(line.glyphs().size(), 3u);
    ASSERT_EQ(line.fonts().size(), 2u);
    // The requested font is always index 0 in fonts(); each glyph's font field indexes into that
    // list.
    EXPECT_EQ(line.fonts()[0], *latin);
    EXPECT_EQ(line.glyphs()[0].font, 0);
    EXPECT_EQ(line.glyphs()[1].font, 1);
    EXPECT_EQ(line.glyphs()[2].font, 0);
    const Font& fallback = line.fonts()[1];
    EXPECT_EQ(line.glyphs()[1].id, fallback.glyph(U'\u05D0'));
    EXPECT_EQ(fallback.size(), 20);
    // The line's ascent covers the tallest of the fonts it uses.
    EXPECT_GE(line.ascent(), std::max(latin->ascent(), fallback.ascent()));
    EXPECT_FALSE(line.path().isEmpty());
}

TEST(TextLine, PathPlacesEveryGlyph) {
    Font font = dejaVuSans(30);
    TextLine line("Hl", font, kit::Color::black());
    kit::Path expected = font.glyphPath(font.glyph(U'H'));
    // The expected path is 'H' at the origin plus 'l' moved to the x the layout gave it.
    expected.addPath(font.glyphPath(font.glyph(U'l')),
                     kit::AffineTransform::translation(line.glyphs()[1].position.x, 0));
    kit::Rect box = line.imageBounds();
    EXPECT_NEAR(box.minX(), expected.pathBoundingBox().minX(), 1e-9);
    EXPECT_NEAR(box.maxX(), expected.pathBoundingBox().maxX(), 1e-9);
    EXPECT_NEAR(box.minY(), 0, 1e-9);
    EXPECT_LE(box.maxY(), line.ascent());
    EXPECT_EQ(line.path().elements().size(), expected.elements().size());

    // Copies share the composed outline.
    TextLine copy = line;
    // Address equality shows the copy holds the same path object, not an equal one.
    EXPECT_EQ(&copy.path(), &line.path());
}

// Rows of the bitmap (counted from the top) that hold any ink.
std::pair<int, int> inkedRows(const kit::BitmapContext& bitmap) {
    // Scans each row until its first inked pixel; both values stay -1 when nothing is drawn.
    int top = -1, bottom = -1;
    for (int y = 0; y < bitmap.pixelHeight(); ++y) {
        for (int x = 0; x < bitmap.pixelWidth(); ++x) {
            if (bitmap.pixel(x, y).alpha > 0.5) {
                if (top < 0) top = y;
                bottom = y;
                break;
            }
        }
    }
    return {top, bottom};
}

TEST(TextLineDrawing, InkStandsUprightAboveTheBaseline) {
    Font font = dejaVuSans(40);
    kit::BitmapContext bitmap({120, 60}, 1);
    TextLine line("Hl", font, kit::Color::sRGB(0, 0, 1));
    // Baseline at y-up 15 in a 60-pixel-high bitmap of scale 1, so the baseline lies between rows
    // 44 and 45 from the top.
    line.draw(bitmap, {10, 15});
    auto [top, bottom] = inkedRows(bitmap);
    ASSERT_GE(top, 0) << "nothing drawn";
    // y-up: the baseline at y 15 is row 45 from the top; the caps reach up
    // to 15 + cap height.
    EXPECT_EQ(bottom, 44);
    EXPECT_NEAR(top, 60 - (15 + font.capHeight()), 1.5);
    // 'l' is taller than 'H' and stands on the right: upright, not mirrored.
    double stem = 10 + line.glyphs()[1].position.x + font.glyphPath(font.glyph(U'l')).boundingBox().midX();
    // The x is truncated to a pixel column; top + 1 is inside the 'l' but above the 'H', since 'l'
    // is taller.
    kit::Color ink = bitmap.pixel(static_cast<int>(stem), top + 1);
    EXPECT_GT(ink.alpha, 0.5);
    EXPECT_NEAR(ink.blue, 1, 0.02);
    EXPECT_NEAR(ink.red, 0, 0.02);
}

TEST(TextLineDrawing, CanTakeTheContextsFillColour) {
    Font font = dejaVuSans(40);
    kit::BitmapContext bitmap({60, 60}, 1);
    bitmap.setFillColor(kit::Color::sRGB(1, 0, 0));
    kit::TextLineOptions options;
    options.colorFromContext = true;
    TextLine("l", font, kit::Color::sRGB(0, 0, 1), options).draw(bitmap, {10, 10});
    TextLine("l", font, kit::Color::sRGB(0, 0, 1)).draw(bitmap, {30, 10});
    auto inkAt = [&](double x) {
        // Row 40 from the top is y-up 20, inside the stem of an 'l' whose baseline is at 10.
        double stem = x + font.glyphPath(font.glyph(U'l')).boundingBox().midX();
        return bitmap.pixel(static_cast<int>(stem), 60 - 20);
    };
    EXPECT_NEAR(inkAt(10).red, 1, 0.02);
    EXPECT_NEAR(inkAt(30).blue, 1, 0.02);
    // Drawing leaves the context's state alone.
    bitmap.fillRect({0, 0, 5, 5});
    EXPECT_NEAR(bitmap.pixel(2, 57).red, 1, 0.02);
}

}  // namespace
