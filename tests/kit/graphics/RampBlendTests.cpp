#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <vector>

#include "kit/graphics/RampBlend.h"

using kit::RampBlend;

namespace {

// A premultiplied pixel: channels no larger than its alpha.
std::uint32_t premultiplied(std::mt19937& random, bool opaque) {
    const std::uint32_t alpha = opaque ? 255 : random() % 256;
    std::uint32_t word = alpha << 24;
    for (int shift = 0; shift < 24; shift += 8) word |= (alpha ? random() % (alpha + 1) : 0) << shift;
    return word;
}

// Each channel times by / 255, rounded half up as the compositor rounds.
std::uint32_t scaled(std::uint32_t pixel, std::uint32_t by) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 32; shift += 8) {
        const std::uint32_t v = ((pixel >> shift) & 0xff) * by + 128;
        out |= ((v + (v >> 8)) >> 8) << shift;
    }
    return out;
}

// The ramp over one pixel as the compositor lays a gradient through a mask:
// the entry nearest the parameter at the pixel's centre, times the coverage,
// over what is there.
std::uint32_t expected(const RampBlend& ramp, std::uint32_t under, std::uint32_t cover, double t) {
    if (t < 0 && !ramp.extendBefore) return under;
    if (t > 1 && !ramp.extendAfter) return under;
    const double at = t < 0 ? 0 : t > 1 ? 1 : t;
    const std::uint32_t color = scaled(ramp.colors[int(at * (ramp.entries - 1) + 0.5)], cover);
    return color + scaled(under, 255 - (color >> 24));
}

}  // namespace

// Asked for, it also says where each row was covered, stretch by stretch: all
// it may have changed, each stretch from a covered pixel to a covered pixel,
// and no two so close that filling the gap would cost less than another.
TEST(RampBlendTest, BlendsEveryCoveredPixelAsTheCompositorWouldAndClearsTheCoverage) {
    struct Case {
        const char* name;
        bool opaqueRamp;
        bool extendBefore, extendAfter;
        // The parameter at the centre of the block's top-left pixel, and its
        // steps along a row and down a column.
        double left, tx, ty;
    };
    const Case cases[] = {
        {"opaque ramp inside its ends", true, true, true, 0.1, 0.01, 0.003},
        {"opaque ramp past both ends, extended", true, true, true, -0.4, 0.03, 0.002},
        {"past both ends, not extended", true, false, false, -0.4, 0.03, 0.002},
        {"extended before only", false, true, false, -0.4, 0.03, -0.001},
        {"extended after only", false, false, true, -0.4, 0.03, 0.001},
        {"translucent ramp down the columns", false, true, true, 1.2, -0.004, -0.06},
    };
    constexpr int width = 53, rows = 23, stride = width * 4 + 12, maskStride = width + 5;
    for (const Case& k : cases) {
        const bool askCovered = &k != &cases[0];
        std::mt19937 random(7);
        std::vector<std::uint32_t> colors(64);
        for (std::uint32_t& c : colors) c = premultiplied(random, k.opaqueRamp);
        RampBlend ramp;
        ramp.colors = colors.data();
        ramp.entries = int(colors.size());
        const int x = 17, y = -5;
        ramp.t0 = k.left - k.tx * (x + 0.5) - k.ty * (y + 0.5);
        ramp.tx = k.tx;
        ramp.ty = k.ty;
        ramp.extendBefore = k.extendBefore;
        ramp.extendAfter = k.extendAfter;

        // Rows with nothing to do, stretches of every length from one pixel
        // to the whole row, and coverage that is full, partial, zero in runs
        // long and short, and zero alone.
        std::vector<std::uint8_t> pixels(std::size_t(stride) * rows);
        std::vector<std::uint8_t> coverage(std::size_t(maskStride) * rows, 0);
        std::vector<int> first(rows), last(rows);
        for (int r = 0; r < rows; ++r) {
            auto* row = reinterpret_cast<std::uint32_t*>(pixels.data() + r * stride);
            for (int c = 0; c < width; ++c) row[c] = premultiplied(random, r % 3 != 0);
            first[r] = r % 7 == 3 ? width : int(random() % width);
            last[r] = r % 7 == 3 ? -1 : first[r] + int(random() % (width - first[r]));
            for (int c = first[r]; c <= last[r]; ++c) {
                const int kind = int(random() % 6);
                coverage[r * maskStride + c] = kind < 2 ? 0 : kind == 2 ? 255 : std::uint8_t(random() % 256);
            }
            // Now and then a row covered in one short burst, as a thin stroke
            // crosses it: long stretches of nothing on either side.
            if (r % 5 == 1 && first[r] <= last[r]) {
                const int at = first[r] + int(random() % (last[r] - first[r] + 1));
                for (int c = first[r]; c <= last[r]; ++c)
                    if (c < at || c > at + 5) coverage[r * maskStride + c] = 0;
            }
            // And now and then twice, where a curved stroke crosses the row
            // on its way out and back, the two bursts a gap apart that
            // grows with the row.
            if (r % 5 == 2) {
                first[r] = 0;
                last[r] = width - 1;
                const int gap = 2 + r;
                for (int c = 0; c < width; ++c)
                    coverage[r * maskStride + c] = c < 4 || (c >= 4 + gap && c < 8 + gap) ? 1 + c % 200 : 0;
            }
        }
        std::vector<std::uint8_t> want = pixels;
        std::vector<kit::DrawnPixels::Run> wantRuns;
        for (int r = 0; r < rows; ++r)
            for (int c = first[r]; c <= last[r]; ++c) {
                if (!coverage[r * maskStride + c]) continue;
                kit::DrawnPixels::Run* open =
                    wantRuns.empty() || wantRuns.back().row != r ? nullptr : &wantRuns.back();
                if (open && c - (open->to - 1) <= RampBlend::runGap)
                    open->to = c + 1;
                else
                    wantRuns.push_back({r, c, c + 1});
            }
        for (int r = 0; r < rows; ++r) {
            auto* row = reinterpret_cast<std::uint32_t*>(want.data() + r * stride);
            const double rowStart = ramp.t0 + k.tx * (x + 0.5) + k.ty * (y + r + 0.5);
            for (int c = first[r]; c <= last[r]; ++c)
                if (const std::uint32_t cover = coverage[r * maskStride + c])
                    row[c] = expected(ramp, row[c], cover, rowStart + k.tx * c);
        }

        RampBlend::Block block;
        block.pixels = pixels.data();
        block.pixelStride = stride;
        block.coverage = coverage.data();
        block.coverageStride = maskStride;
        block.x = x;
        block.y = y;
        block.rows = rows;
        block.first = first.data();
        block.last = last.data();
        // Every other case lets a row's last few pixels go four at a time,
        // past its last column: those pixels must come back as they were.
        if ((&k - cases) % 2) block.columns = width;
        std::vector<kit::DrawnPixels::Run> covered;
        if (askCovered) block.covered = &covered;
        ramp.blend(block);

        for (int r = 0; r < rows; ++r)
            for (int c = 0; c < width; ++c) {
                const auto* got = reinterpret_cast<const std::uint32_t*>(pixels.data() + r * stride);
                const auto* wanted = reinterpret_cast<const std::uint32_t*>(want.data() + r * stride);
                ASSERT_EQ(got[c], wanted[c]) << k.name << ": row " << r << ", column " << c;
            }
        for (std::uint8_t cover : coverage) ASSERT_EQ(cover, 0) << k.name;
        if (!askCovered) continue;
        ASSERT_EQ(covered.size(), wantRuns.size()) << k.name;
        for (std::size_t i = 0; i < covered.size(); ++i) {
            EXPECT_EQ(covered[i].row, wantRuns[i].row) << k.name << ": stretch " << i;
            EXPECT_EQ(covered[i].from, wantRuns[i].from) << k.name << ": stretch " << i;
            EXPECT_EQ(covered[i].to, wantRuns[i].to) << k.name << ": stretch " << i;
        }
    }
}

// A thin stroke leaves a row's stretch almost all uncovered: a lone covered
// pixel is found and blended wherever it lies in the stretch, from its first
// column to its last, and wherever the stretch starts.
TEST(RampBlendTest, ALoneCoveredPixelIsBlendedWhereverItLies) {
    constexpr int width = 70;
    std::vector<std::uint32_t> colors(16);
    std::mt19937 random(3);
    for (std::uint32_t& c : colors) c = premultiplied(random, true);
    RampBlend ramp;
    ramp.colors = colors.data();
    ramp.entries = int(colors.size());
    ramp.tx = 1.0 / width;
    ramp.extendBefore = ramp.extendAfter = true;
    for (const int start : {0, 1, 3, 6}) {
        for (int at = start; at < width; ++at) {
            std::vector<std::uint32_t> pixels(width, 0xff204060);
            std::vector<std::uint8_t> coverage(width, 0);
            coverage[at] = 200;
            const int first = start, last = width - 1;
            RampBlend::Block block;
            block.pixels = reinterpret_cast<std::uint8_t*>(pixels.data());
            block.pixelStride = width * 4;
            block.coverage = coverage.data();
            block.coverageStride = width;
            block.rows = 1;
            block.first = &first;
            block.last = &last;
            ramp.blend(block);
            for (int c = 0; c < width; ++c)
                ASSERT_EQ(pixels[c],
                          c == at ? expected(ramp, 0xff204060, 200, (c + 0.5) / width) : 0xff204060)
                    << "covered at " << at << " in a stretch from " << start << ", column " << c;
            ASSERT_EQ(coverage[at], 0) << "covered at " << at << " in a stretch from " << start;
        }
    }
}
