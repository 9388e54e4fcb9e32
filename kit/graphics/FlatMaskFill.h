// Coverage masks laid onto a background of one colour, for a shape stamped
// thousands of times a frame: the masks packed one after another in one
// block, so that a stamp reads a few neighbouring bytes, and each pixel
// written from a table of what a stamp leaves on that background, with
// nothing read from the target.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <vector>

#include "kit/foundation/Memory.h"
#include "kit/graphics/CoverageMask.h"

namespace kit {

class PackedMasks {
public:
    using Handle = std::uint32_t;
    // Packs a copy of `mask`; none for a mask wider than a packed row holds
    // or when the block is full.
    std::optional<Handle> add(const CoverageMask& mask);
    void clear() { bytes_.clear(); }
    // Room for `bytes` of masks, so that packing up to them never moves the block.
    void reserve(std::size_t bytes) { bytes_.reserve(bytes); }
    std::size_t byteCount() const { return bytes_.size(); }
    // The whole device pixels (y up) a stamp of `mask` moved by (dx, dy)
    // may change; null for a mask that covers nothing.
    Rect box(Handle mask, int dx, int dy) const;

private:
    friend class FlatMaskFill;
    // Each mask: its header, then a (first column, count) pair a row from
    // the top, then the rows' coverage one after another.
    struct Header {
        std::int32_t x;  // left edge
        std::int32_t y;  // top edge, y up
        std::uint16_t width;
        std::uint16_t height;
    };
    Header header(Handle mask) const;
    std::vector<std::uint8_t, LargeAllocator<std::uint8_t>> bytes_;
};

// Takes the context's target and clip when made, on the terms of MaskFill
// (it refuses where MaskFill would), and stamps in `ink` over `background`,
// both opaque; the context may fill in between in any colour.
class FlatMaskFill {
public:
    FlatMaskFill(Context& context, const Color& ink, const Color& background);
    FlatMaskFill(const FlatMaskFill&) = delete;
    FlatMaskFill& operator=(const FlatMaskFill&) = delete;

    bool isUsable() const { return usable_; }
    // Lays `mask` down moved by (dx, dy) device pixels, y up, where every
    // pixel of its box shows the background: the pixels MaskFill, and so a
    // fill of the moved path, would leave there. False (drawing nothing)
    // for a stamp that crosses the clip's edge.
    bool fill(const PackedMasks& masks, PackedMasks::Handle mask, int dx, int dy);
    // Paints the background over `box` (whole device pixels, y up) inside
    // the clip, as a fill of it would: whatever was stamped there is gone.
    void wipe(const Rect& box);
    // Brings `mask`'s bytes towards the processor ahead of its stamp.
    static void prefetch(const PackedMasks& masks, PackedMasks::Handle mask);

private:
    std::optional<MaskFill> target_;
    bool usable_ = false;
    std::uint32_t background_ = 0;
    // What a stamp of each coverage leaves on the background.
    std::array<std::uint32_t, 256> ramp_{};
};

}  // namespace kit
