#include "kit/graphics/CoverageMask.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "kit/graphics/CairoContext.h"
#include "kit/graphics/ContextImpl.h"

namespace kit {

namespace {

// Larger masks are not worth keeping; they cover nothing instead.
constexpr double kLargestSide = 4096;

bool whole(double v) {
    return std::isfinite(v) && v == std::floor(v) && std::fabs(v) < 1 << 30;
}

// Cairo's own blend of an opaque pixel over `dst` at coverage `a`, two
// channels at a time, with the rounding of its span fills (a half of 127,
// where pixman's is 128).
std::uint32_t mul8x2(std::uint32_t v, std::uint32_t a) {
    const std::uint32_t t = (v & 0x00ff00ff) * a + 0x007f007f;
    return ((t + ((t >> 8) & 0x00ff00ff)) >> 8) & 0x00ff00ff;
}
std::uint32_t add8x2(std::uint32_t a, std::uint32_t b) {
    const std::uint32_t t = a + b;
    return (t | (0x01000100 - ((t >> 8) & 0x00ff00ff))) & 0x00ff00ff;
}
std::uint32_t lerp(std::uint32_t src, std::uint32_t a, std::uint32_t dst) {
    const std::uint32_t na = 255 - a;
    return add8x2(mul8x2(src, a), mul8x2(dst, na)) | add8x2(mul8x2(src >> 8, a), mul8x2(dst >> 8, na)) << 8;
}

// One bitmap that every mask is filled in, grown as needed and kept clear
// between masks: making a mask costs little more than its fill. Masks are
// made on the main thread.
struct Scratch {
    cairo_surface_t* surface = nullptr;
    std::unique_ptr<Context> context;
    int width = 0;
    int height = 0;
    ~Scratch() {
        context.reset();
        if (surface) cairo_surface_destroy(surface);
    }
};

Scratch& scratch(int width, int height) {
    static Scratch s;
    if (width > s.width || height > s.height) {
        s.context.reset();
        if (s.surface) cairo_surface_destroy(s.surface);
        s.width = std::max({s.width, width, 64});
        s.height = std::max({s.height, height, 64});
        s.surface = cairo_image_surface_create(CAIRO_FORMAT_A8, s.width, s.height);
        if (cairo_surface_status(s.surface) != CAIRO_STATUS_SUCCESS) {
            cairo_surface_destroy(s.surface);
            s.surface = nullptr;
            s.width = s.height = 0;
            return s;
        }
        cairo_t* cr = cairo_create(s.surface);
        s.context = makeCairoContext(cr, Size{double(s.width), double(s.height)}, 1.0);
        cairo_destroy(cr);
    }
    return s;
}

}  // namespace

CoverageMask CoverageMask::ofDevicePath(const Path& path) {
    CoverageMask mask;
    if (path.isEmpty()) return mask;
    const Rect box = path.boundingBox();
    if (box.isNull() || !std::isfinite(box.minX()) || !std::isfinite(box.maxX()) ||
        !std::isfinite(box.minY()) || !std::isfinite(box.maxY()) || box.width() > kLargestSide ||
        box.height() > kLargestSide)
        return mask;
    // A pixel of room on every side for the antialiasing.
    const int x0 = int(std::floor(box.minX())) - 1, y0 = int(std::floor(box.minY())) - 1;
    const int w = int(std::ceil(box.maxX())) + 1 - x0, h = int(std::ceil(box.maxY())) + 1 - y0;
    Scratch& s = scratch(w, h);
    if (!s.context) return mask;
    // Filled by a context, so that the path reaches Cairo as every fill's
    // does; the mask's pixels are the scratch's bottom-left w x h.
    s.context->save();
    s.context->translate(-x0, -y0);
    s.context->fill(path);
    s.context->restore();
    cairo_surface_flush(s.surface);
    unsigned char* data = cairo_image_surface_get_data(s.surface);
    const int stride = cairo_image_surface_get_stride(s.surface), first = s.height - h;
    // Kept to the pixels it covers at all, row by row: the fewer bytes, the
    // faster a stamp.
    int top = h, bottom = 0;
    std::vector<CoverageMask::Row> rows(h, CoverageMask::Row{0, 0});
    int left = w, right = 0;
    for (int row = 0; row < h; ++row) {
        const unsigned char* line = data + (first + row) * stride;
        int from = 0, to = w;
        while (from < w && !line[from]) ++from;
        if (from == w) continue;
        while (!line[to - 1]) --to;
        rows[row] = {std::uint16_t(from), std::uint16_t(to - from)};
        top = std::min(top, row), bottom = row + 1;
        left = std::min(left, from), right = std::max(right, to);
    }
    if (top < bottom) {
        mask.x_ = x0 + left;
        mask.y_ = y0 + h - top;
        mask.width_ = right - left;
        mask.height_ = bottom - top;
        mask.rows_.assign(rows.begin() + top, rows.begin() + bottom);
        std::size_t bytes = 0;
        for (const CoverageMask::Row& r : mask.rows_) bytes += std::size_t(r.count);
        mask.coverage_.reserve(bytes);
        for (int row = top; row < bottom; ++row) {
            CoverageMask::Row& r = mask.rows_[std::size_t(row - top)];
            const unsigned char* line = data + (first + row) * stride;
            if (r.count == 0) continue;
            mask.coverage_.insert(mask.coverage_.end(), line + r.from, line + r.from + r.count);
            r.from = std::uint16_t(r.from - left);
        }
    }
    for (int row = 0; row < h; ++row) std::memset(data + (first + row) * stride, 0, w);
    cairo_surface_mark_dirty(s.surface);
    return mask;
}

MaskFill::MaskFill(Context& context) : context_(context) {
    Context::Impl& d = context.impl();
    // Its pixels are written past the context's own drawing.
    if (d.drawn) d.drawnComplete = false;
    const GraphicsState& s = d.state;
    if (s.singular || !s.antialias || s.blend != BlendMode::normal || !(s.alpha == 1) || !(s.fill.alpha == 1))
        return;
    cairo_surface_t* target = cairo_get_group_target(d.cr);
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return;
    if (cairo_image_surface_get_format(target) != CAIRO_FORMAT_ARGB32) return;
    double sx = 0, sy = 0, ox = 0, oy = 0;
    cairo_surface_get_device_scale(target, &sx, &sy);
    cairo_surface_get_device_offset(target, &ox, &oy);
    const AffineTransform& t = d.deviceToCairo;
    if (!(sx == 1 && sy == 1 && t.a == 1 && t.b == 0 && t.c == 0 && t.d == -1) || !whole(t.tx + ox) ||
        !whole(t.ty + oy))
        return;

    // The clip in the target's pixels, whole-pixel rectangles only.
    cairo_save(d.cr);
    cairo_identity_matrix(d.cr);
    cairo_rectangle_list_t* list = cairo_copy_clip_rectangle_list(d.cr);
    cairo_restore(d.cr);
    const int width = cairo_image_surface_get_width(target), height = cairo_image_surface_get_height(target);
    bool usable = list->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; usable && i < list->num_rectangles; ++i) {
        const cairo_rectangle_t& r = list->rectangles[i];
        const double x0 = r.x + ox, y0 = r.y + oy, x1 = x0 + r.width, y1 = y0 + r.height;
        if (!whole(x0) || !whole(y0) || !whole(x1) || !whole(y1)) {
            usable = false;
            break;
        }
        const Box box{std::max(int(x0), 0), std::max(int(y0), 0), std::min(int(x1), width),
                      std::min(int(y1), height)};
        if (box.x0 < box.x1 && box.y0 < box.y1) clip_.push_back(box);
    }
    cairo_rectangle_list_destroy(list);
    if (!usable) {
        clip_.clear();
        return;
    }

    // The fill colour as Cairo writes it where a fill covers a pixel whole.
    cairo_surface_t* one = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 1, 1);
    cairo_t* cr = cairo_create(one);
    cairo_set_source_rgba(cr, s.fill.red, s.fill.green, s.fill.blue, 1);
    cairo_rectangle(cr, 0, 0, 1, 1);
    cairo_fill(cr);
    cairo_destroy(cr);
    cairo_surface_flush(one);
    std::memcpy(&pixel_, cairo_image_surface_get_data(one), sizeof pixel_);
    cairo_surface_destroy(one);

    cairo_surface_flush(target);
    data_ = cairo_image_surface_get_data(target);
    stride_ = cairo_image_surface_get_stride(target);
    width_ = width;
    height_ = height;
    originX_ = int(t.tx + ox);
    flip_ = int(t.ty + oy);
}

MaskFill::~MaskFill() {
    if (wrote_) cairo_surface_mark_dirty(cairo_get_group_target(context_.impl().cr));
}

bool MaskFill::fill(const CoverageMask& mask, int dx, int dy) {
    if (!data_) return false;
    if (mask.isEmpty()) return true;
    const long long left = (long long)originX_ + mask.x_ + dx, top = (long long)flip_ - mask.y_ - dy;
    const Box* inside = nullptr;
    for (const Box& box : clip_)
        if (box.x0 <= left && left + mask.width_ <= box.x1 && box.y0 <= top && top + mask.height_ <= box.y1) {
            inside = &box;
            break;
        }
    if (!inside) return false;
    const std::uint8_t* coverage = mask.coverage_.data();
    for (int row = 0; row < mask.height_; ++row) {
        const CoverageMask::Row& r = mask.rows_[std::size_t(row)];
        auto* dst = reinterpret_cast<std::uint32_t*>(data_ + (top + row) * stride_) + left + r.from;
        for (int x = 0; x < r.count; ++x, ++coverage) {
            const std::uint32_t a = *coverage;
            if (a == 255)
                dst[x] = pixel_;
            else if (a != 0)
                dst[x] = lerp(pixel_, a, dst[x]);
        }
    }
    wrote_ = true;
    return true;
}

bool MaskFill::fillRect(const Rect& rect) {
    if (!data_) return false;
    if (rect.isNull() || rect.isEmpty()) return true;
    const AffineTransform t = context_.ctm();
    if (t.b != 0 || t.c != 0) return false;
    const Point a = t.apply({rect.minX(), rect.minY()}), b = t.apply({rect.maxX(), rect.maxY()});
    const double x0 = std::min(a.x, b.x), x1 = std::max(a.x, b.x);
    const double y0 = std::min(a.y, b.y), y1 = std::max(a.y, b.y);
    if (!whole(x0) || !whole(x1) || !whole(y0) || !whole(y1)) return false;
    // Rows count down from the target's top.
    const long long left = originX_ + (long long)x0, right = originX_ + (long long)x1;
    const long long top = flip_ - (long long)y1, bottom = flip_ - (long long)y0;
    for (const Box& box : clip_) {
        const long long c0 = std::max<long long>(left, box.x0), c1 = std::min<long long>(right, box.x1);
        const long long r0 = std::max<long long>(top, box.y0), r1 = std::min<long long>(bottom, box.y1);
        if (c0 >= c1) continue;
        // Each row of a narrow rect is a line of its own, seldom still in
        // the cache: all of them are asked for before the first is written.
        for (long long row = r0; row < r1; ++row) {
            __builtin_prefetch(data_ + row * stride_ + c0 * 4, 1);
            __builtin_prefetch(data_ + row * stride_ + (c1 - 1) * 4, 1);
        }
        for (long long row = r0; row < r1; ++row) {
            auto* dst = reinterpret_cast<std::uint32_t*>(data_ + row * stride_);
            std::fill(dst + c0, dst + c1, pixel_);
            wrote_ = true;
        }
    }
    return true;
}

void fillRectsOnPixels(Context& context, const std::vector<Rect>& rects) {
    std::vector<Rect> refused;
    {
        MaskFill fill(context);
        for (const Rect& r : rects)
            if (!fill.fillRect(r)) refused.push_back(r);
    }
    if (refused.empty()) return;
    context.beginPath();
    for (const Rect& r : refused) context.addRect(r);
    context.fillPath(FillRule::winding);
}

bool MaskFill::fill(const DrawnPixels& pixels) {
    if (!data_ || pixels.width != width_ || pixels.height != height_) return false;
    // Runs mostly lie a row apart, each a line of its own seldom still in
    // the cache: the memory of runs further on is asked for ahead.
    constexpr std::size_t ahead = 8;
    const std::vector<DrawnPixels::Run>& runs = pixels.runs;
    for (std::size_t i = 0; i < runs.size(); ++i) {
        const DrawnPixels::Run& run = runs[i];
        if (i + ahead < runs.size()) {
            const DrawnPixels::Run& next = runs[i + ahead];
            __builtin_prefetch(data_ + std::ptrdiff_t(next.row) * stride_ + std::ptrdiff_t(next.from) * 4, 1);
        }
        for (const Box& box : clip_) {
            if (run.row < box.y0 || run.row >= box.y1) continue;
            const int from = std::max(run.from, box.x0), to = std::min(run.to, box.x1);
            if (from >= to) continue;
            auto* dst = reinterpret_cast<std::uint32_t*>(data_ + std::ptrdiff_t(run.row) * stride_);
            std::fill(dst + from, dst + to, pixel_);
            wrote_ = true;
        }
    }
    return true;
}

bool fillDrawnPixels(Context& context, const DrawnPixels& pixels) {
    MaskFill fill(context);
    return fill.fill(pixels);
}

}  // namespace kit
