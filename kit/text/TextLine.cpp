/*
 * Builds a TextLine by decoding UTF-8 strictly into code points, choosing a font for each
 * character (the line's own, the previous fallback, or a fontconfig fallback), and grouping
 * neighbouring characters of one font into runs. Each run is shaped with HarfBuzz against the
 * whole text as context, and its glyphs are scaled from font units to points and laid along a
 * single pen, which gives the width. Ascent, descent and leading are the largest over every font
 * used. The outline path is composed lazily, once, in the shared `Outline`, which `path`,
 * `imageBounds` and `draw` all go through.
 */
#include "kit/text/TextLine.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <mutex>

#include "kit/text/FontFace.h"

namespace kit {

namespace {

constexpr char32_t kReplacementCharacter = 0xFFFD;

// Strict UTF-8: overlong forms, surrogates and values past U+10FFFF are
// invalid, and each invalid byte becomes one replacement character.
std::vector<std::uint32_t> decodeUtf8(const std::string& utf8) {
    std::vector<std::uint32_t> text;
    text.reserve(utf8.size());
    const auto* s = reinterpret_cast<const unsigned char*>(utf8.data());
    const std::size_t n = utf8.size();
    std::size_t i = 0;
    while (i < n) {
        unsigned char lead = s[i];
        // ASCII bytes stand for themselves.
        if (lead < 0x80) {
            text.push_back(lead);
            ++i;
            continue;
        }
        // Length stays 0 for a stray continuation byte or a lead of 0xF8 and above, so validation
        // below fails and one replacement character is emitted.
        int length = 0;
        char32_t c = 0;
        char32_t minimum = 0;
        if ((lead & 0xE0) == 0xC0) {
            length = 2;
            c = lead & 0x1F;
            minimum = 0x80;
        } else if ((lead & 0xF0) == 0xE0) {
            length = 3;
            c = lead & 0x0F;
            minimum = 0x800;
        } else if ((lead & 0xF8) == 0xF0) {
            length = 4;
            c = lead & 0x07;
            minimum = 0x10000;
        }
        // A sequence cut off by the end of the string is invalid; only its lead byte is consumed,
        // so the bytes after it are decoded on their own.
        bool valid = length > 0 && i + length <= n;
        for (int k = 1; valid && k < length; ++k) {
            if ((s[i + k] & 0xC0) != 0x80)
                valid = false;
            else
                c = (c << 6) | (s[i + k] & 0x3F);
        }
        // `minimum` rejects overlong forms: C0 80 decodes to 0, below 0x80, so C0 gives U+FFFD and
        // the lone 80 then gives a second one.
        valid = valid && c >= minimum && c <= 0x10FFFF && !(c >= 0xD800 && c <= 0xDFFF);
        if (valid) {
            text.push_back(c);
            i += length;
        } else {
            text.push_back(kReplacementCharacter);
            ++i;
        }
    }
    return text;
}

// Characters that draw nothing: HarfBuzz hides them, so no fallback font is
// looked for when the line's font lacks them.
bool isInvisible(char32_t c) {
    return c < 0x20 || (c >= 0x7F && c <= 0x9F) || c == 0xAD || c == 0x34F || c == 0x61C ||
           (c >= 0x180B && c <= 0x180F) || (c >= 0x200B && c <= 0x200F) || (c >= 0x202A && c <= 0x202E) ||
           (c >= 0x2060 && c <= 0x206F) || (c >= 0xFE00 && c <= 0xFE0F) || c == 0xFEFF ||
           (c >= 0xE0000 && c <= 0xE0FFF);
}

// A maximal span of consecutive characters, in logical order, that are drawn by the same entry of
// `fonts_`.
struct Run {
    std::size_t start = 0;
    std::size_t length = 0;
    std::uint16_t font = 0;
};

}  // namespace

struct TextLine::Outline {
    std::once_flag once;
    Path path;
};

TextLine::TextLine(const std::string& utf8, const Font& font, const Color& color,
                   const TextLineOptions& options)
    : fonts_{font},
      color_(color),
      colorFromContext_(options.colorFromContext),
      outline_(std::make_shared<Outline>()) {
    const std::vector<std::uint32_t> text = decodeUtf8(utf8);
    const auto& base = font.face();

    // Which font draws each character: the line's own where it can, else the
    // fallback the previous character used, else fontconfig's choice.
    std::vector<std::uint16_t> fontOf(text.size(), 0);
    // Reuses a fallback already in `fonts_`, so each face is listed once; fallbacks take the
    // line's size, and once 65535 fonts are listed the character stays with index 0.
    auto indexOf = [&](const std::shared_ptr<Font::Face>& face) -> std::uint16_t {
        for (std::size_t i = 0; i < fonts_.size(); ++i) {
            if (fonts_[i].face() == face) return static_cast<std::uint16_t>(i);
        }
        if (fonts_.size() >= std::numeric_limits<std::uint16_t>::max()) return 0;
        fonts_.push_back(Font(face, font.size()));
        return static_cast<std::uint16_t>(fonts_.size() - 1);
    };
    std::uint16_t previous = 0;
    for (std::size_t i = 0; i < text.size(); ++i) {
        char32_t c = text[i];
        std::uint16_t chosen = 0;
        // An inert line font (no HarfBuzz font) also keeps every character, so no fallback is
        // looked up for it.
        if (base->hasGlyph(c) || isInvisible(c) || !base->hb) {
            chosen = 0;
        } else if (previous != 0 && fonts_[previous].face()->hasGlyph(c)) {
            chosen = previous;
        } else if (auto fallback = text_detail::fallbackFace(*base, c)) {
            chosen = indexOf(fallback);
        }
        fontOf[i] = chosen;
        previous = chosen;
    }

    std::vector<Run> runs;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (runs.empty() || runs.back().font != fontOf[i]) runs.push_back({i, 0, fontOf[i]});
        ++runs.back().length;
    }

    // HarfBuzz takes int lengths, so text past INT_MAX characters is cut off, and runs starting
    // beyond it are skipped below.
    const int count = static_cast<int>(std::min<std::size_t>(text.size(), std::numeric_limits<int>::max()));
    hb_direction_t direction = HB_DIRECTION_LTR;
    if (!runs.empty()) {
        // The direction is guessed once from the whole text so that every run shapes the same way;
        // any guess other than right-to-left becomes left-to-right.
        hb_buffer_t* probe = hb_buffer_create();
        hb_buffer_add_utf32(probe, text.data(), count, 0, count);
        hb_buffer_guess_segment_properties(probe);
        if (hb_buffer_get_direction(probe) == HB_DIRECTION_RTL) direction = HB_DIRECTION_RTL;
        hb_buffer_destroy(probe);
    }
    // Runs shape in logical order; a right-to-left line shows the last first.
    if (direction == HB_DIRECTION_RTL) std::reverse(runs.begin(), runs.end());

    std::vector<hb_feature_t> features;
    if (options.tabularFigures) {
        // Applied across the whole buffer; fonts without "tnum" ignore it.
        features.push_back({HB_TAG('t', 'n', 'u', 'm'), 1, HB_FEATURE_GLOBAL_START, HB_FEATURE_GLOBAL_END});
    }
    // Non-finite tracking counts as zero so the width stays finite.
    const double tracking = std::isfinite(options.tracking) ? options.tracking : 0;

    double pen = 0;
    for (const Run& run : runs) {
        const Font& runFont = fonts_[run.font];
        const auto& face = runFont.face();
        // A run whose font has no HarfBuzz font adds no glyphs and no width.
        if (!face->hb || run.start >= static_cast<std::size_t>(count)) continue;
        hb_buffer_t* buffer = hb_buffer_create();
        // The whole text goes in as context, so shaping at run edges sees its
        // neighbours.
        hb_buffer_add_utf32(buffer, text.data(), count, static_cast<unsigned>(run.start),
                            static_cast<int>(run.length));
        // Set before guessing, so the guess fills in only script and language.
        hb_buffer_set_direction(buffer, direction);
        hb_buffer_guess_segment_properties(buffer);
        hb_shape(face->hb, buffer, features.data(), static_cast<unsigned>(features.size()));

        unsigned length = 0;
        const hb_glyph_info_t* infos = hb_buffer_get_glyph_infos(buffer, &length);
        const hb_glyph_position_t* positions = hb_buffer_get_glyph_positions(buffer, nullptr);
        // Converts font units to points: a 1000-unit em at 12 points gives 0.012, so a 500-unit
        // advance is 6 points.
        const double k = runFont.size() / face->unitsPerEm;
        for (unsigned j = 0; j < length; ++j) {
            Glyph glyph;
            glyph.id = infos[j].codepoint;
            glyph.font = run.font;
            glyph.position = {pen + positions[j].x_offset * k, positions[j].y_offset * k};
            glyph.advance = positions[j].x_advance * k;
            // Tracking spaces characters, not the marks or ligature parts
            // inside one.
            if (j + 1 == length || infos[j + 1].cluster != infos[j].cluster) glyph.advance += tracking;
            pen += glyph.advance;
            glyphs_.push_back(glyph);
        }
        hb_buffer_destroy(buffer);
    }
    // The sum of all advances, tracking after the last character included.
    width_ = pen;

    // Starts from zero, so a line whose fonts are all inert has zero ascent, descent and leading.
    for (const Font& f : fonts_) {
        ascent_ = std::max(ascent_, f.ascent());
        descent_ = std::max(descent_, f.descent());
        leading_ = std::max(leading_, f.leading());
    }
}

Rect TextLine::typographicBounds() const {
    // The box starts at -descent because y points up from the baseline.
    return Rect(0, -descent_, width_, ascent_ + descent_);
}

Rect TextLine::imageBounds() const {
    const Path& outline = path();
    if (outline.isEmpty()) return Rect();
    return outline.pathBoundingBox();
}

const Path& TextLine::path() const {
    // Returned when `outline_` is null, such as for a line that was moved from; never freed, so
    // the reference stays valid.
    static const Path* none = new Path;
    if (!outline_) return *none;
    // `call_once` lets concurrent callers compose the path once; the others wait and then read the
    // same path.
    std::call_once(outline_->once, [this] {
        Path& path = outline_->path;
        for (const Glyph& glyph : glyphs_) {
            const Font& f = fonts_[glyph.font];
            // Outlines come from the face's per-glyph cache in font units; they are scaled by the
            // same factor used at shaping and moved to the glyph's position in points.
            Path outline = f.face()->outline(glyph.id);
            if (outline.isEmpty()) continue;
            const double k = f.size() / f.face()->unitsPerEm;
            path.addPath(outline, AffineTransform::scaling(k, k).concat(
                                      AffineTransform::translation(glyph.position.x, glyph.position.y)));
        }
    });
    return outline_->path;
}

void TextLine::draw(Context& context, Point baseline) const {
    // A non-finite baseline draws nothing.
    if (!std::isfinite(baseline.x) || !std::isfinite(baseline.y)) return;
    const Path& outline = path();
    if (outline.isEmpty()) return;
    // Save and restore keep the fill colour and translation from reaching the caller's context.
    context.save();
    if (!colorFromContext_) context.setFillColor(color_);
    context.translate(baseline.x, baseline.y);
    context.fill(outline);
    context.restore();
}

}  // namespace kit
