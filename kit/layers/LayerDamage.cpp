#include "kit/layers/LayerDamage.h"

#include <algorithm>
#include <cmath>
#include <unordered_map>
#include <vector>

#include "kit/layers/Layer.h"

namespace kit {

namespace {

// Whole pixels that antialiasing may touch around an edge.
constexpr int kAntialiasMargin = 1;

bool isFinite(const Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// Adds the pixels that `extent` (layer space) covers under `ctm`, inside
// `clip`. A turned extent is cut along its longer side first, so that a thin
// hand at an angle covers a strip of small boxes rather than one large one.
void addCovered(const Rect& extent, const AffineTransform& ctm, int pixelHeight, const PixelRect& clip,
                std::vector<PixelRect>& out) {
    if (extent.isEmpty() || !isFinite(extent)) return;
    const Rect e = extent.standardized();
    int pieces = 1;
    bool alongX = true;
    if (ctm.b != 0 || ctm.c != 0) {
        const double xSide = std::hypot(ctm.a, ctm.b) * e.width();
        const double ySide = std::hypot(ctm.c, ctm.d) * e.height();
        alongX = xSide >= ySide;
        const double pieceLength = 2 * std::max(std::min(xSide, ySide), 2.0);
        const double wanted = std::ceil(std::max(xSide, ySide) / pieceLength);
        if (std::isfinite(wanted))
            pieces = static_cast<int>(std::clamp(wanted, 1.0, double(LayerDamage::maxPieces)));
    }
    for (int i = 0; i < pieces; ++i) {
        const Rect piece =
            alongX ? Rect(e.minX() + e.width() * i / pieces, e.minY(), e.width() / pieces, e.height())
                   : Rect(e.minX(), e.minY() + e.height() * i / pieces, e.width(), e.height() / pieces);
        const PixelRect p =
            PixelRect::covering(ctm.applyToRect(piece), pixelHeight, kAntialiasMargin).intersection(clip);
        if (!p.isEmpty()) out.push_back(p);
    }
}

}  // namespace

struct LayerDamage::State {
    // What a layer was drawn with in the last frame that drew it.
    struct Record {
        std::uint64_t revision = 0;
        // The superlayer and the revision of its sublayer order.
        const Layer* superlayer = nullptr;
        std::uint64_t order = 0;
        std::uint64_t contentsUpdate = 0;
        AffineTransform ctm;
        double alpha = 0;
        PixelRect clip;
        bool animated = false;
        std::uint64_t frame = 0;
        std::vector<PixelRect> pixels;
    };

    std::unordered_map<const Layer*, Record> records;
    std::uint64_t frame = 0;
    int pixelHeight = 0;
    RenderMode mode;
    PixelRegion damage;
    std::vector<PixelRect> covered;
    std::vector<PixelRect> shapes;

    void damageAll(const std::vector<PixelRect>& pixels) {
        for (const PixelRect& p : pixels) damage.add(p);
    }

    // Walks as Layer::renderTree draws: the same layers are left out.
    void visit(const Layer& layer, const AffineTransform& parentCTM, bool applyGeometry, double parentAlpha,
               const PixelRect& clip, bool moved, const Layer* superlayer, std::uint64_t order) {
        if (layer.hidden_) return;
        double alpha = mode.isPresented() ? layer.presentedOpacity(mode.time) : layer.opacity_;
        if (!(alpha > 0)) return;
        if (alpha > 1) alpha = 1;
        if (!isFinite(layer.bounds_)) return;
        AffineTransform ctm = parentCTM;
        if (applyGeometry) {
            const AffineTransform local = layer.parentFromLayer();
            ctm = local.concat(parentCTM);
            if (!local.isInvertible() || !ctm.isInvertible()) return;
        }

        const auto background = layer.colorFor(LayerProperty::backgroundColor, layer.backgroundColor_, mode);
        const bool drawsBackground = background && background->alpha > 0;
        const bool drawsContents = layer.hasVisibleContents(mode);
        const auto border = layer.colorFor(LayerProperty::borderColor, layer.borderColor_, mode);
        const bool drawsBorder =
            layer.borderWidth_ > 0 && std::isfinite(layer.borderWidth_) && border && border->alpha > 0;
        const int parts =
            int(drawsBackground) + int(drawsContents) + int(drawsBorder) + layer.contentPartCount(mode);
        if (parts == 0 && layer.sublayers_.empty()) return;

        const Rect bounds = layer.bounds_.standardized();
        const Rect extent =
            layer.extentOf(mode, drawsBackground || drawsContents || drawsBorder, layer.contentExtent(mode));
        covered.clear();
        addCovered(extent, ctm, pixelHeight, clip, covered);

        const double cumulativeAlpha = parentAlpha * alpha;
        const bool animated = layer.hasAnimations();
        auto [it, isNew] = records.try_emplace(&layer);
        Record& record = it->second;
        // A layer new to the tree, or moved among its siblings, changes what
        // is drawn over what wherever its whole subtree lies.
        moved = moved || isNew || record.superlayer != superlayer || record.order != order;
        const bool changed = moved || record.revision != layer.revision_ || !(record.ctm == ctm) ||
                             record.alpha != cumulativeAlpha || !(record.clip == clip) || record.animated ||
                             animated;
        if (changed) {
            damageAll(record.pixels);
            damageAll(covered);
        } else if (record.contentsUpdate != layer.contentsUpdate_) {
            damageContentsUpdate(layer, record, ctm, bounds, clip);
        }
        if (record.contentsUpdate != layer.contentsUpdate_) {
            // Taken: from now on the layer gathers what changes after this frame.
            layer.contentsDamage_.clear();
            layer.contentsDamageSince_ = layer.contentsUpdate_;
        }
        record.revision = layer.revision_;
        record.superlayer = superlayer;
        record.order = order;
        record.contentsUpdate = layer.contentsUpdate_;
        record.ctm = ctm;
        record.alpha = cumulativeAlpha;
        record.clip = clip;
        record.animated = animated;
        record.frame = frame;
        // Upright rects and images only: a background without rounded
        // corners and the contents, upright on the surface.
        const bool boxes = ctm.b == 0 && ctm.c == 0 && !(drawsBackground && layer.cornerRadius_ > 0) &&
                           !drawsBorder && layer.contentPartCount(mode) == 0;
        if (!boxes) shapes.insert(shapes.end(), covered.begin(), covered.end());
        record.pixels.swap(covered);

        PixelRect inner = clip;
        if (layer.masksToBounds_)
            inner = clip.intersection(
                PixelRect::covering(ctm.applyToRect(bounds), pixelHeight, kAntialiasMargin));
        for (const auto& sublayer : layer.sublayers_)
            visit(*sublayer, ctm, true, cumulativeAlpha, inner, moved, &layer, layer.sublayersRevision_);
    }

    // Whether each pixel of the contents lands on one whole device pixel, as
    // a view's picture does on the surface it was drawn for: then a changed
    // image pixel changes that device pixel alone, with no filtering to
    // spread it.
    static bool copiesPixelForPixel(const Layer& layer, const AffineTransform& ctm) {
        const Image& image = *layer.contents_;
        const Rect r = layer.contentsRect(image);
        const auto whole = [](double v) { return std::fabs(v - std::round(v)) < 1e-9; };
        const auto one = [](double v) { return std::fabs(v - 1) < 1e-9; };
        return ctm.b == 0 && ctm.c == 0 && one(ctm.a * r.width() / image.width()) &&
               one(ctm.d * r.height() / image.height()) && whole(ctm.a * r.minX() + ctm.tx) &&
               whole(ctm.d * r.minY() + ctm.ty);
    }

    // Only part of the contents was redrawn: that part, widened by what image
    // filtering spreads (nothing, pixel for pixel), unless this record missed
    // updates the layer no longer knows the parts of.
    void damageContentsUpdate(const Layer& layer, const Record& record, const AffineTransform& ctm,
                              const Rect& bounds, const PixelRect& clip) {
        if (record.contentsUpdate < layer.contentsDamageSince_ || !layer.contents_ ||
            layer.contents_->isEmpty()) {
            damageAll(record.pixels);
            return;
        }
        // Device pixels per image pixel: how far one changed image pixel reaches.
        const double reach =
            std::sqrt(std::fabs(ctm.determinant())) * bounds.width() / layer.contents_->width();
        const int margin =
            copiesPixelForPixel(layer, ctm)
                ? 0
                : kAntialiasMargin + 1 + static_cast<int>(std::ceil(std::isfinite(reach) ? reach : 0));
        for (const Rect& changed : layer.contentsDamage_) {
            const Rect part = changed.intersection(bounds);
            if (part.isNull()) continue;
            damage.add(PixelRect::covering(ctm.applyToRect(part), pixelHeight, margin).intersection(clip));
        }
    }
};

LayerDamage::LayerDamage() : state_(std::make_unique<State>()) {}
LayerDamage::~LayerDamage() = default;

PixelRegion LayerDamage::collect(const Layer& root, const AffineTransform& deviceFromRoot,
                                 const RenderMode& mode, int pixelWidth, int pixelHeight) {
    State& s = *state_;
    ++s.frame;
    s.pixelHeight = pixelHeight;
    s.mode = mode;
    s.damage.clear();
    s.shapes.clear();
    const PixelRect surface{0, 0, std::max(0, pixelWidth), std::max(0, pixelHeight)};
    if (deviceFromRoot.isInvertible()) s.visit(root, deviceFromRoot, false, 1, surface, false, nullptr, 0);
    for (auto it = s.records.begin(); it != s.records.end();) {
        if (it->second.frame == s.frame) {
            ++it;
            continue;
        }
        s.damageAll(it->second.pixels);
        it = s.records.erase(it);
    }
    s.damage.clipTo(surface);
    return s.damage;
}

const std::vector<PixelRect>& LayerDamage::shapes() const {
    return state_->shapes;
}

void LayerDamage::reset() {
    state_->records.clear();
}

}  // namespace kit
