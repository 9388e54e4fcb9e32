#include "kit/graphics/RampBlend.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace kit {

namespace {

// Rows ahead whose pixels are asked for before they are blended: a stroke's
// rows lie a whole bitmap row apart, further than the processor looks ahead
// by itself, and each would otherwise wait for memory.
constexpr int kRowsAhead = 4;
// A ramp's parameter steps no larger than this stay finite at any pixel.
constexpr double kFinite = 1e100;

// Every byte of a premultiplied pixel times by / 255, rounded as Cairo's
// compositor rounds: by 255 leaves the pixel as it is, by 0 gives 0.
std::uint32_t scaledWord(std::uint32_t pixel, std::uint32_t by) {
    std::uint32_t rb = (pixel & 0x00ff00ff) * by + 0x00800080;
    rb = ((rb + ((rb >> 8) & 0x00ff00ff)) >> 8) & 0x00ff00ff;
    std::uint32_t ag = ((pixel >> 8) & 0x00ff00ff) * by + 0x00800080;
    ag = (ag + ((ag >> 8) & 0x00ff00ff)) & 0xff00ff00;
    return rb | ag;
}

// One row of a block: its pixels, its coverage and the ramp's parameter at
// the centre of its first pixel.
struct Row {
    std::uint32_t* pixels;
    std::uint8_t* coverage;
    double start;
};

// One pixel, without a branch: a pixel that the ramp does not reach, or that
// nothing covers, is blended at coverage 0, which leaves it as it is.
inline void blendOne(const RampBlend& ramp, const Row& row, int c) {
    const double t = row.start + ramp.tx * c;
    const bool reached = (t >= 0 && t <= 1) || (t < 0 && ramp.extendBefore) || (t > 1 && ramp.extendAfter);
    const double at = t > 0 ? (t < 1 ? t : 1) : 0;
    const std::uint32_t cover = reached ? row.coverage[c] : 0;
    const std::uint32_t color = scaledWord(ramp.colors[int(at * (ramp.entries - 1) + 0.5)], cover);
    row.pixels[c] = color + scaledWord(row.pixels[c], 255 - (color >> 24));
}

#if defined(__SSE2__)

// Bytes of four pixels, widened to 16 bits two pixels at a time, times their
// pixel's factor / 255 with the rounding of scaledWord(), narrowed again.
__m128i scaledFour(__m128i pixels, __m128i lowFactors, __m128i highFactors) {
    const __m128i zero = _mm_setzero_si128(), half = _mm_set1_epi16(0x80);
    const auto scaled = [&](__m128i wide, __m128i by) {
        const __m128i v = _mm_add_epi16(_mm_mullo_epi16(wide, by), half);
        return _mm_srli_epi16(_mm_add_epi16(v, _mm_srli_epi16(v, 8)), 8);
    };
    return _mm_packus_epi16(scaled(_mm_unpacklo_epi8(pixels, zero), lowFactors),
                            scaled(_mm_unpackhi_epi8(pixels, zero), highFactors));
}

// Four pixels from column c: the same sums as blendOne(), four at a time.
// `reachedEverywhere`: the ramp reaches every pixel, both its ends going on
// and the parameter finite, so that no pixel needs asking.
template <bool reachedEverywhere>
inline void blendFour(const RampBlend& ramp, const Row& row, int c, __m128i beforeMask, __m128i afterMask) {
    const __m128d step = _mm_set1_pd(ramp.tx), start = _mm_set1_pd(row.start);
    const __m128d t01 = _mm_add_pd(start, _mm_mul_pd(step, _mm_set_pd(c + 1, c)));
    const __m128d t23 = _mm_add_pd(start, _mm_mul_pd(step, _mm_set_pd(c + 3, c + 2)));
    const __m128d zero = _mm_setzero_pd(), one = _mm_set1_pd(1);
    // Each comparison as one 32-bit lane a pixel.
    const auto lanes = [](__m128d low, __m128d high) {
        return _mm_castps_si128(
            _mm_shuffle_ps(_mm_castpd_ps(low), _mm_castpd_ps(high), _MM_SHUFFLE(2, 0, 2, 0)));
    };
    __m128i reached = _mm_set1_epi32(-1);
    if constexpr (!reachedEverywhere) {
        const __m128i inside = _mm_and_si128(lanes(_mm_cmpge_pd(t01, zero), _mm_cmpge_pd(t23, zero)),
                                             lanes(_mm_cmple_pd(t01, one), _mm_cmple_pd(t23, one)));
        reached = _mm_or_si128(
            inside,
            _mm_or_si128(_mm_and_si128(lanes(_mm_cmplt_pd(t01, zero), _mm_cmplt_pd(t23, zero)), beforeMask),
                         _mm_and_si128(lanes(_mm_cmpgt_pd(t01, one), _mm_cmpgt_pd(t23, one)), afterMask)));
    }
    // The parameter held to 0...1 (an unordered one to 0), then the entry.
    const __m128d top = _mm_set1_pd(ramp.entries - 1), half = _mm_set1_pd(0.5);
    const auto entry = [&](__m128d t) {
        return _mm_cvttpd_epi32(_mm_add_pd(_mm_mul_pd(_mm_min_pd(_mm_max_pd(t, zero), one), top), half));
    };
    alignas(16) int index[4];
    _mm_storeu_si128(reinterpret_cast<__m128i*>(index), _mm_unpacklo_epi64(entry(t01), entry(t23)));
    const __m128i colors = _mm_set_epi32(int(ramp.colors[index[3]]), int(ramp.colors[index[2]]),
                                         int(ramp.colors[index[1]]), int(ramp.colors[index[0]]));

    std::uint32_t coverBytes;
    std::memcpy(&coverBytes, row.coverage + c, sizeof coverBytes);
    const __m128i covers = _mm_and_si128(
        _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(int(coverBytes)), _mm_setzero_si128()),
                           _mm_setzero_si128()),
        reached);
    // Each pixel's factor in all four of its 16-bit lanes.
    const __m128i pairs = _mm_packs_epi32(covers, covers);
    const __m128i doubled = _mm_unpacklo_epi16(pairs, pairs);
    const __m128i color =
        scaledFour(colors, _mm_unpacklo_epi32(doubled, doubled), _mm_unpackhi_epi32(doubled, doubled));

    // 255 less the blended colour's alpha, in every lane of its pixel.
    const __m128i zero8 = _mm_setzero_si128(), full = _mm_set1_epi16(255);
    const __m128i lowAlpha =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_unpacklo_epi8(color, zero8), _MM_SHUFFLE(3, 3, 3, 3)),
                            _MM_SHUFFLE(3, 3, 3, 3));
    const __m128i highAlpha =
        _mm_shufflehi_epi16(_mm_shufflelo_epi16(_mm_unpackhi_epi8(color, zero8), _MM_SHUFFLE(3, 3, 3, 3)),
                            _MM_SHUFFLE(3, 3, 3, 3));
    __m128i* at = reinterpret_cast<__m128i*>(row.pixels + c);
    const __m128i under =
        scaledFour(_mm_loadu_si128(at), _mm_sub_epi16(full, lowAlpha), _mm_sub_epi16(full, highAlpha));
    // Added as whole words, as blendOne() adds them.
    _mm_storeu_si128(at, _mm_add_epi32(color, under));
}

#endif

}  // namespace

void RampBlend::blend(const Block& block) const {
    if (!colors || entries < 2) return;
#if defined(__SSE2__)
    const __m128i beforeMask = _mm_set1_epi32(extendBefore ? -1 : 0);
    const __m128i afterMask = _mm_set1_epi32(extendAfter ? -1 : 0);
    const bool everywhere = extendBefore && extendAfter && std::abs(t0) < kFinite && std::abs(tx) < kFinite &&
                            std::abs(ty) < kFinite;
#endif
    for (int r = 0; r < block.rows; ++r) {
        if (const int ahead = r + kRowsAhead; ahead < block.rows && block.first[ahead] <= block.last[ahead]) {
            const std::uint8_t* pixels = block.pixels + std::ptrdiff_t(ahead) * block.pixelStride;
            __builtin_prefetch(pixels + std::ptrdiff_t(block.first[ahead]) * 4, 1);
            __builtin_prefetch(pixels + std::ptrdiff_t(block.last[ahead]) * 4, 1);
        }
        const int first = block.first[r], last = block.last[r];
        // The stretch of covered pixels being gathered, none while from > to.
        int runFrom = 0, runTo = -1;
        const auto covered = [&](int from, int to) {
            if (runFrom <= runTo && from - runTo > runGap) {
                block.covered->push_back({r, runFrom, runTo + 1});
                runFrom = from;
            } else if (runFrom > runTo) {
                runFrom = from;
            }
            runTo = to;
        };
        if (first <= last) {
            const Row row{
                reinterpret_cast<std::uint32_t*>(block.pixels + std::ptrdiff_t(r) * block.pixelStride),
                block.coverage + std::ptrdiff_t(r) * block.coverageStride,
                t0 + tx * (block.x + 0.5) + ty * (block.y + r + 0.5)};
            int c = first;
#if defined(__SSE2__)
            // Most of a row's stretch is uncovered: sixteen pixels at a time
            // it is skipped, and four at a time skipped or blended whole.
            const int reachable = std::max(last + 1, std::min(block.columns, last + 4));
            for (; c + 4 <= reachable; c += 4) {
                if (c + 16 <= last + 1) {
                    const __m128i sixteen =
                        _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.coverage + c));
                    if (_mm_movemask_epi8(_mm_cmpeq_epi8(sixteen, _mm_setzero_si128())) == 0xffff) {
                        c += 12;
                        continue;
                    }
                }
                std::uint32_t four;
                std::memcpy(&four, row.coverage + c, sizeof four);
                if (!four) continue;
                // Little-endian: the lowest byte is the leftmost column.
                if (block.covered) covered(c + __builtin_ctz(four) / 8, c + 3 - __builtin_clz(four) / 8);
                if (everywhere)
                    blendFour<true>(*this, row, c, beforeMask, afterMask);
                else
                    blendFour<false>(*this, row, c, beforeMask, afterMask);
                std::memset(row.coverage + c, 0, sizeof four);
            }
#endif
            for (; c <= last; ++c) {
                if (!row.coverage[c]) continue;
                if (block.covered) covered(c, c);
                blendOne(*this, row, c);
                row.coverage[c] = 0;
            }
        }
        if (runFrom <= runTo) block.covered->push_back({r, runFrom, runTo + 1});
    }
}

}  // namespace kit
