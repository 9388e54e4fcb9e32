// An offscreen context that keeps its drawing as shapes rather than pixels:
// an SVG document of size x scale units, with a y-up user space in points as
// a BitmapContext has. What has no shape (images, groups drawn through
// transparency layers) is kept as embedded pictures.
#pragma once

#include <memory>
#include <string>

#include "kit/graphics/Context.h"

namespace kit {

class VectorContext : public Context {
public:
    explicit VectorContext(Size points, double scale = 1.0);

    // The document so far, as UTF-8 SVG; the context draws nothing after it.
    std::string finish();

private:
    VectorContext(Size points, double scale, std::shared_ptr<std::string> document);
    std::shared_ptr<std::string> document_;
};

}  // namespace kit
