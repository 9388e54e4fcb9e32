/*
 * Packs coverage masks into one growing byte block and stamps them onto a background of one colour
 * through a lookup table. PackedMasks::add appends a header, a byte pair per row and the coverage
 * bytes, and returns the offset where they start as the handle; header() and box() read that
 * layout back. FlatMaskFill wraps a MaskFill made in the ink. It builds its table by stamping
 * coverages 0 to 255 onto a one-row strip of the background, so each stamp writes table entries
 * straight into the target without reading it. A static Ramp keeps the last table, so a later fill
 * with the same ink and background skips the strip.
 */
#include "kit/graphics/FlatMaskFill.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numeric>

#include "kit/graphics/BitmapContext.h"

namespace kit {

namespace {

// A packed row keeps its first column and its count in a byte each.
constexpr int kWidestRow = 255;
// Handles are 32-bit offsets into the block.
constexpr std::size_t kLargestBlock = std::size_t(1) << 31;

// The last table built, with the ink and background it came from; made stays false until a build
// succeeds, so a failed build is tried again by the next constructor.
struct Ramp {
    Color fill;
    Color background;
    std::array<std::uint32_t, 256> pixels{};
    bool made = false;
};

}  // namespace

// Example: a mask 10 wide and 3 rows high with 20 coverage bytes takes 12 + 6 + 20 = 38 bytes, and
// its handle is the block's size before them.
std::optional<PackedMasks::Handle> PackedMasks::add(const CoverageMask& mask) {
    // A row's first column and count only fit in a byte each while the width is at most 255.
    if (mask.width_ > kWidestRow) return std::nullopt;
    const std::size_t size = sizeof(Header) + 2 * mask.rows_.size() + mask.coverage_.size();
    // Keeping the whole block under 2^31 bytes keeps every handle within the 32-bit Handle.
    if (bytes_.size() + size > kLargestBlock) return std::nullopt;
    const Handle handle = Handle(bytes_.size());
    bytes_.resize(bytes_.size() + size);
    // The pointer is taken after the resize, which may move the block.
    std::uint8_t* at = bytes_.data() + handle;
    const Header header{mask.x_, mask.y_, std::uint16_t(mask.width_), std::uint16_t(mask.height_)};
    std::memcpy(at, &header, sizeof header);
    at += sizeof header;
    for (const CoverageMask::Row& row : mask.rows_) {
        *at++ = std::uint8_t(row.from);
        *at++ = std::uint8_t(row.count);
    }
    // A mask that covers nothing has no coverage bytes to copy.
    if (!mask.coverage_.empty()) std::memcpy(at, mask.coverage_.data(), mask.coverage_.size());
    return handle;
}

// Copied out with memcpy because handles advance by sizes that may be odd, so the header need not
// be aligned.
PackedMasks::Header PackedMasks::header(Handle mask) const {
    Header h;
    std::memcpy(&h, bytes_.data() + mask, sizeof h);
    return h;
}

Rect PackedMasks::box(Handle mask, int dx, int dy) const {
    const Header h = header(mask);
    if (h.width == 0 || h.height == 0) return Rect::null();
    // The header's y is the top edge with y up, so the box starts height below it: y 10, height 4
    // and dy 2 give rows 8 up to 12.
    return Rect(double(h.x) + dx, double(h.y) - h.height + dy, h.width, h.height);
}

FlatMaskFill::FlatMaskFill(Context& context, const Color& ink, const Color& background) {
    // Made in the ink, which MaskFill takes the context's fill colour for.
    const Color kept = context.fillColor();
    // MaskFill takes the fill colour when it is made, so the ink is set only around its making,
    // and the context gets its own colour back.
    context.setFillColor(ink);
    target_.emplace(context);
    context.setFillColor(kept);
    if (!target_->isUsable() || !(background.alpha == 1)) return;
    // The table is what MaskFill leaves on a strip of the background, one
    // pixel a coverage: the same blend, and the same pixels, by making.
    static Ramp ramp;
    // Rebuilt only when the ink or background differs from the last build.
    if (!ramp.made || !(ramp.fill == ink) || !(ramp.background == background)) {
        BitmapContext strip(Size{256, 1}, 1);
        strip.setFillColor(background);
        strip.fillRect(Rect(0, 0, 256, 1));
        strip.setFillColor(ink);
        CoverageMask coverage;
        coverage.width_ = 256;
        coverage.height_ = 1;
        // A top edge at y 1 with height 1 puts the mask on the strip's only row, and coverage c
        // lands in column c.
        coverage.y_ = 1;
        coverage.rows_ = {{0, 256}};
        coverage.coverage_.resize(256);
        std::iota(coverage.coverage_.begin(), coverage.coverage_.end(), std::uint8_t(0));
        MaskFill stamp(strip);
        // If the strip refuses the stamp, for one an ink that is not opaque, the constructor
        // returns with usable_ still false.
        if (!stamp.isUsable() || !stamp.fill(coverage, 0, 0)) return;
        // Column c of the strip's row now holds the pixel that coverage c leaves on the
        // background.
        std::memcpy(ramp.pixels.data(), stamp.data_, sizeof ramp.pixels);
        ramp.fill = ink;
        ramp.background = background;
        ramp.made = true;
    }
    ramp_ = ramp.pixels;
    // Coverage 0 leaves the background as it was, so entry 0 is the background pixel as stored.
    background_ = ramp_[0];
    usable_ = true;
}

bool FlatMaskFill::fill(const PackedMasks& masks, PackedMasks::Handle mask, int dx, int dy) {
    if (!usable_) return false;
    const PackedMasks::Header h = masks.header(mask);
    if (h.width == 0 || h.height == 0) return true;
    const MaskFill& t = *target_;
    // Kept in long long so that adding the offsets cannot overflow int; for example flip_ 100, y
    // 10 and dy 5 give top row 85.
    const long long left = (long long)t.originX_ + h.x + dx, top = (long long)t.flip_ - h.y - dy;
    bool inside = false;
    // The whole box must fit inside a single clip box; a stamp straddling two adjoining boxes is
    // refused.
    for (const MaskFill::Box& box : t.clip_)
        if (box.x0 <= left && left + h.width <= box.x1 && box.y0 <= top && top + h.height <= box.y1) {
            inside = true;
            break;
        }
    if (!inside) return false;
    const std::uint8_t* rows = masks.bytes_.data() + mask + sizeof h;
    const std::uint8_t* coverage = rows + 2 * h.height;
    std::uint8_t* line = t.data_ + top * t.stride_;
    for (int row = 0; row < h.height; ++row, line += t.stride_) {
        const int from = rows[2 * row], count = rows[2 * row + 1];
        auto* dst = reinterpret_cast<std::uint32_t*>(line) + left + from;
        // Each pixel is replaced from the table, not blended, which matches a fill only where the
        // box showed the background.
        for (int x = 0; x < count; ++x) dst[x] = ramp_[coverage[x]];
        coverage += count;
    }
    target_->wrote_ = true;
    return true;
}

// Rounds the box's edges to the nearest pixel, turns them into target rows counted from the top,
// and fills its overlap with each clip box with the background pixel.
void FlatMaskFill::wipe(const Rect& box) {
    if (!usable_ || box.isNull() || box.isEmpty()) return;
    const MaskFill& t = *target_;
    // Rows count down from the target's top.
    const long long left = t.originX_ + std::llround(box.minX()),
                    right = t.originX_ + std::llround(box.maxX());
    const long long top = t.flip_ - std::llround(box.maxY()), bottom = t.flip_ - std::llround(box.minY());
    for (const MaskFill::Box& clip : t.clip_) {
        const long long c0 = std::max<long long>(left, clip.x0), c1 = std::min<long long>(right, clip.x1);
        const long long r0 = std::max<long long>(top, clip.y0), r1 = std::min<long long>(bottom, clip.y1);
        // An empty row range needs no test here, because the row loop below does not run.
        if (c0 >= c1) continue;
        for (long long row = r0; row < r1; ++row) {
            auto* dst = reinterpret_cast<std::uint32_t*>(t.data_ + row * t.stride_);
            std::fill(dst + c0, dst + c1, background_);
            target_->wrote_ = true;
        }
    }
}

void FlatMaskFill::prefetch(const PackedMasks& masks, PackedMasks::Handle mask) {
    // A needle's mask spans two or three cache lines.
    for (std::size_t line = 0; line < 2 && mask + 64 * line < masks.bytes_.size(); ++line)
        __builtin_prefetch(masks.bytes_.data() + mask + 64 * line);
}

}  // namespace kit
