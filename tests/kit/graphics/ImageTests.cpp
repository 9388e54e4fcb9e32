/*
 * These tests exercise Image: building one from premultiplied BGRA bytes, reading unpremultiplied
 * pixels with rows counted from the top, snapshots of a BitmapContext, PNG saving and loading
 * through temporary files, pixels that outlive their bitmap, images made on another thread, and
 * images filled in place by withPixels. Bad sizes, strides or data give the empty image, which
 * reads as clear everywhere and cannot be saved.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "kit/graphics/BitmapContext.h"

using namespace kit;

namespace {

// Uses TMPDIR when it is set and non-empty, otherwise /tmp; the process id in the name keeps test
// runs at the same time from using each other's files.
std::string tempPath(const char* name) {
    const char* dir = std::getenv("TMPDIR");
    return std::string(dir && *dir ? dir : "/tmp") + "/kit-graphics-" + std::to_string(::getpid()) + "-" +
           name;
}

}  // namespace

TEST(Image, PixelsAreReadUnpremultipliedFromTheTopRow) {
    // 2 x 2 with a padded stride: top row opaque red, half-alpha green; bottom
    // row clear, opaque white.
    std::vector<uint8_t> data(2 * 12, 0xee);
    const uint8_t top[8] = {0, 0, 255, 255, 0, 128, 0, 128};
    const uint8_t bottom[8] = {0, 0, 0, 0, 255, 255, 255, 255};
    std::copy(top, top + 8, data.begin());
    std::copy(bottom, bottom + 8, data.begin() + 12);
    // The stride is 12 bytes where 2 pixels need only 8, so the 0xee padding at the end of each
    // row must be skipped when reading.
    const Image image = Image::fromPremultipliedBGRA(2, 2, data.data(), 12);

    ASSERT_EQ(image.width(), 2);
    ASSERT_EQ(image.height(), 2);
    EXPECT_EQ(image.pixel(0, 0), Color::sRGB(1, 0, 0));
    const Color green = image.pixel(1, 0);
    EXPECT_NEAR(green.green, 1, 1e-9);
    EXPECT_NEAR(green.alpha, 128 / 255.0, 1e-9);
    EXPECT_EQ(image.pixel(0, 1), Color::clear());
    EXPECT_EQ(image.pixel(1, 1), Color::white());
    // Coordinates outside the image read as clear rather than failing.
    EXPECT_EQ(image.pixel(2, 0), Color::clear());
    EXPECT_EQ(image.pixel(-1, 0), Color::clear());

    // Copies share the pixels.
    const Image copy = image;
    EXPECT_EQ(copy.impl(), image.impl());

    struct Bad {
        int w, h, stride;
        const uint8_t* data;
    };
    // The cases are zero width, negative height, a stride of 7 (less than the 8 bytes a row needs)
    // and null data; each must give the empty image.
    for (const Bad& b : {Bad{0, 2, 12, data.data()}, Bad{2, -1, 12, data.data()}, Bad{2, 2, 7, data.data()},
                         Bad{2, 2, 12, nullptr}}) {
        const Image empty = Image::fromPremultipliedBGRA(b.w, b.h, b.data, b.stride);
        EXPECT_TRUE(empty.isEmpty());
        EXPECT_EQ(empty.pixel(0, 0), Color::clear());
        EXPECT_FALSE(empty.savePNG(tempPath("never.png")));
    }
}

TEST(Image, SnapshotsAndPNGRoundTrip) {
    BitmapContext c({4, 3});
    c.setFillColor(Color::sRGB(0, 0, 1, 0.6));
    c.fillRect(Rect(0, 0, 2, 1));  // bottom-left corner
    const Image snapshot = c.makeImage();
    c.fillRect(Rect(0, 0, 4, 3));  // later drawing leaves the snapshot alone

    ASSERT_EQ(snapshot.width(), 4);
    ASSERT_EQ(snapshot.height(), 3);
    // Row 2, counted from the top, is the bottom row, where the fill at y 0 landed; the tolerance
    // allows one 8-bit step of rounding.
    EXPECT_NEAR(snapshot.pixel(1, 2).alpha, 0.6, 1.0 / 255);
    EXPECT_NEAR(snapshot.pixel(1, 2).blue, 1, 1.0 / 255);
    EXPECT_EQ(snapshot.pixel(3, 0), Color::clear());
    // A new snapshot reflects the later drawing, matching what the context reads now.
    EXPECT_EQ(c.makeImage().pixel(3, 0), c.pixel(3, 0));

    const std::string path = tempPath("roundtrip.png");
    ASSERT_TRUE(snapshot.savePNG(path));
    const auto loaded = Image::loadPNG(path);
    std::remove(path.c_str());
    ASSERT_TRUE(loaded.has_value());
    ASSERT_EQ(loaded->width(), 4);
    ASSERT_EQ(loaded->height(), 3);
    for (int y = 0; y < 3; ++y)
        for (int x = 0; x < 4; ++x) {
            const Color a = loaded->pixel(x, y), b = snapshot.pixel(x, y);
            EXPECT_NEAR(a.alpha, b.alpha, 1.0 / 255) << x << "," << y;
            // Blue is divided by alpha when it is read, which magnifies rounding, so it gets twice
            // the tolerance that alpha gets.
            EXPECT_NEAR(a.blue, b.blue, 2.0 / 255) << x << "," << y;
        }

    EXPECT_FALSE(Image::loadPNG(tempPath("missing.png")).has_value());
    const std::string junk = tempPath("junk.png");
    if (FILE* f = std::fopen(junk.c_str(), "w")) {
        std::fputs("not a png", f);
        std::fclose(f);
    }
    // A missing file and a file that is not a PNG both give no image rather than an empty one.
    EXPECT_FALSE(Image::loadPNG(junk).has_value());
    std::remove(junk.c_str());

    // A context of zero size yields the empty image.
    EXPECT_TRUE(BitmapContext({0, 0}).makeImage().isEmpty());
}

TEST(Image, ASharedImageOfAScreenSizedBitmapOutlivesTheBitmap) {
    // A bitmap of a whole screen keeps its pixels in memory of its own: they
    // start clear and stay for as long as an image shares them.
    std::optional<Image> shared;
    {
        auto screen = std::make_unique<BitmapContext>(Size{1920, 1080});
        ASSERT_EQ(screen->pixelWidth(), 1920);
        EXPECT_EQ(screen->pixel(1919, 1079), Color::clear());
        screen->setFillColor(Color::sRGB(1, 0, 0));
        // This fill is at the bottom right, which is the last row and column in the image's
        // top-down coordinates.
        screen->fillRect(Rect(1910, 0, 10, 10));  // bottom-right corner
        // The image is taken inside the scope, so the reads after the scope show the pixels
        // surviving the bitmap's destruction.
        shared = screen->makeSharedImage();
    }
    ASSERT_EQ(shared->width(), 1920);
    EXPECT_EQ(shared->pixel(1919, 1079), Color::sRGB(1, 0, 0));
    EXPECT_EQ(shared->pixel(0, 0), Color::clear());
}

TEST(Image, CanBeMadeOnAnotherThread) {
    // A face builds its glow image off the main thread and draws it here.
    Image made;
    std::thread worker([&made] {
        std::vector<uint32_t> pixels(64 * 64, 0x80800000);  // half-alpha red, premultiplied
        made = Image::fromPremultipliedBGRA(64, 64, reinterpret_cast<const uint8_t*>(pixels.data()), 64 * 4);
    });
    // Joining before use ensures the worker has finished writing the image.
    worker.join();
    BitmapContext c({8, 8});
    // The 64 by 64 image is uniform, so scaling it down to 8 by 8 gives the same colour however it
    // is sampled.
    c.drawImage(made, Rect(0, 0, 8, 8));
    EXPECT_NEAR(c.pixel(4, 4).red, 1, 2.0 / 255);
    EXPECT_NEAR(c.pixel(4, 4).alpha, 128.0 / 255, 1.0 / 255);
}

TEST(Image, WithPixelsWritesRowsInPlaceFromTheTop) {
    // Rows from the top, one 0xAARRGGBB word each, premultiplied.
    const Image image = Image::withPixels(3, 2, [](uint32_t* pixels, size_t stride) {
        // The stride is counted in 32-bit pixels, not bytes, and is at least the width; the second
        // row starts at pixels[stride].
        ASSERT_GE(stride, 3u);
        for (int x = 0; x < 3; ++x) {
            pixels[x] = 0xffff0000;           // opaque red
            pixels[stride + x] = 0x80008000;  // half-alpha green
        }
    });
    ASSERT_EQ(image.width(), 3);
    ASSERT_EQ(image.height(), 2);
    EXPECT_EQ(image.pixel(2, 0), Color::sRGB(1, 0, 0));
    EXPECT_NEAR(image.pixel(0, 1).green, 1, 1.0 / 255);
    EXPECT_NEAR(image.pixel(0, 1).alpha, 128.0 / 255, 1.0 / 255);

    // Pixels not written stay transparent.
    EXPECT_EQ(Image::withPixels(2, 2, [](uint32_t*, size_t) {}).pixel(1, 1), Color::clear());
}

TEST(Image, WithPixelsGivesTheEmptyImageForSidesNoBitmapCanHave) {
    // These sides are zero, negative or one past maximumSide; for each, the callback must never
    // run and the result must be empty.
    for (const auto& [w, h] : {std::pair{0, 5}, {5, 0}, {-1, 5}, {Image::maximumSide + 1, 1}}) {
        bool called = false;
        const Image image = Image::withPixels(w, h, [&](uint32_t*, size_t) { called = true; });
        EXPECT_TRUE(image.isEmpty()) << w << "x" << h;
        EXPECT_FALSE(called) << w << "x" << h;
    }
}
