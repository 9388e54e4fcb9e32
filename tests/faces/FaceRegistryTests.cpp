/*
 * Checks the face registry against a table of the library's twelve faces, listed in the registry's
 * order with each face's identifier, display name, cadence and wrist fit. all() must return one
 * shared list in that order with no repeated identifier, wrist() must keep only the faces that
 * fit, lookup must match identifiers exactly, and the name sorts must ignore case and read numbers
 * by value. Every listed factory is run: its face must be its own class, paint the background at a
 * corner of a usual canvas, and on zero, negative, huge, infinite, NaN or tiny canvases keep its
 * ink on the canvas and leave the context usable.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <optional>
#include <ostream>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "FaceFixture.h"
#include "faces/FaceRegistry.h"
#include "faces/TarrowbyFace.h"
#include "tests/support/TypeName.h"

using namespace tindrel;

namespace {

// The library's faces in its order, as each declares itself: identifier,
// name, cadence and whether it fits the wrist.
constexpr auto kSecond = FaceCadence::perSecond;
// Short aliases used only by the rows of the table below.
constexpr auto kFrame = FaceCadence::continuous;
// One expected row: `id` is the key the registry finds a face by; `name` is its display name and
// also gives the expected class, tindrel::<name>Face.
struct LibraryFace {
    std::string_view id, name;
    FaceCadence cadence;
    bool wrist;
};
// The order of the rows is part of what is tested, since the order walk only searches forward; the
// nine rows with `wrist` true must match the expected list in
// WristKeepsTheFacesThatFitInTheirOrder.
const LibraryFace kLibrary[] = {
    {"quorlet", "Quorlet", kFrame, true},   {"velmarch", "Velmarch", kSecond, false},
    {"ostrevel", "Ostrevel", kFrame, true}, {"pallowin", "Pallowin", kFrame, true},
    {"caddrel", "Caddrel", kSecond, true},  {"ambertoll", "Ambertoll", kFrame, true},
    {"noverly", "Noverly", kSecond, true},  {"lumbrook", "Lumbrook", kFrame, false},
    {"fennick", "Fennick", kFrame, false},  {"skellan", "Skellan", kSecond, true},
    {"tarrowby", "Tarrowby", kFrame, true}, {"yarrowet", "Yarrowet", kFrame, true},
};

// Keeps the registry's order, so two lists compare element by element with EXPECT_EQ.
std::vector<std::string_view> ids(const std::vector<FaceType>& types) {
    std::vector<std::string_view> result;
    for (const FaceType& t : types) result.push_back(t.clockID);
    return result;
}

// Found by argument-dependent lookup, so gtest prints a row as its identifier alone rather than as
// raw bytes.
void PrintTo(const LibraryFace& face, std::ostream* os) {
    *os << face.id;
}

// One case per face of the library, named after it.
class LibraryFaceTest : public ::testing::TestWithParam<LibraryFace> {};

// Suffixes each instantiated case with the face's display name, so a failure names the face; gtest
// needs these suffixes unique and made of letters or digits, which the table's names are.
std::string faceName(const ::testing::TestParamInfo<LibraryFace>& info) {
    return std::string(info.param.name);
}

// Draws nothing; the template argument only makes each instantiation a distinct class, so the sort
// test can build entries whose factories make different types.
template <class Face>
struct Named final : ClockFace {
    void draw(kit::Context&, kit::Size, double, kit::Date, const FaceContext&) override {}
};

// Uses the same string as identifier and display name, with a fixed cadence and wrist fit, so
// entries differ only in name and factory.
FaceType named(std::string_view name, std::unique_ptr<ClockFace> (*make)()) {
    return {name, name, FaceCadence::perSecond, true, make};
}

}  // namespace

TEST(FaceRegistry, AllFollowsTheLibrarysOrderOnce) {
    const std::vector<FaceType>& all = FaceRegistry::all();
    EXPECT_EQ(&all, &FaceRegistry::all()) << "built once";
    ASSERT_EQ(all.size(), std::size(kLibrary));
    std::size_t next = 0;
    for (const FaceType& type : all) {
        const auto* const end = std::end(kLibrary);
        // Searching from `next` makes order matter: after quorlet matches at index 0, next is 1;
        // if the registry listed ostrevel before velmarch, next would become 3 and velmarch would
        // not be found in the rows left.
        const auto* const found = std::find_if(std::begin(kLibrary) + next, end,
                                               [&](const auto& e) { return e.id == type.clockID; });
        ASSERT_NE(found, end) << type.clockID << " is unknown or out of order";
        EXPECT_EQ(type.fitsTheWrist, found->wrist) << type.clockID;
        next = static_cast<std::size_t>(found - std::begin(kLibrary)) + 1;
    }
    const std::vector<std::string_view> listed = ids(all);
    // The set shrinks below the list's size if any identifier appears twice.
    const std::set<std::string_view> unique(listed.begin(), listed.end());
    EXPECT_EQ(unique.size(), all.size());
}

// Each face is listed as it declares itself, and made as its own class.
TEST_P(LibraryFaceTest, IsListedAsItDeclaresItself) {
    const LibraryFace& expected = GetParam();
    // FaceRegistry::face answers with an empty optional for an unknown identifier, so the ASSERT
    // stops the case before any dereference.
    const std::optional<FaceType> type = FaceRegistry::face(expected.id);
    ASSERT_TRUE(type);
    EXPECT_EQ(type->displayName, expected.name);
    EXPECT_EQ(type->cadence, expected.cadence);
    EXPECT_EQ(type->fitsTheWrist, expected.wrist);
    const std::unique_ptr<ClockFace> face = type->make();
    ASSERT_TRUE(face);
    // The made face's dynamic type must carry the display name, for example tindrel::QuorletFace.
    EXPECT_EQ(tindrel::testing::typeName(*face), "tindrel::" + std::string(expected.name) + "Face");
}

INSTANTIATE_TEST_SUITE_P(FaceRegistry, LibraryFaceTest, ::testing::ValuesIn(kLibrary), faceName);

TEST(FaceRegistry, WristKeepsTheFacesThatFitInTheirOrder) {
    // The table's order with velmarch, lumbrook and fennick dropped, the three rows whose wrist
    // flag is false.
    const std::vector<std::string_view> expected{"quorlet", "ostrevel", "pallowin", "caddrel", "ambertoll",
                                                 "noverly", "skellan",  "tarrowby", "yarrowet"};
    EXPECT_EQ(ids(FaceRegistry::wrist()), expected);
}

TEST(FaceRegistry, FaceIsFoundByItsExactIdentifier) {
    // The registry's entry must equal the type built straight from the class's own declaration,
    // and its factory must make that class.
    const std::optional<FaceType> tarrowby = FaceRegistry::face("tarrowby");
    ASSERT_TRUE(tarrowby);
    EXPECT_EQ(*tarrowby, FaceType::of<TarrowbyFace>());
    EXPECT_TRUE(dynamic_cast<TarrowbyFace*>(tarrowby->make().get()));
    // Lookup is exact: another case, a trailing space, the empty string or an unknown identifier
    // all find nothing; every listed type is then found again by its own identifier.
    for (const char* id : {"TARROWBY", "Tarrowby", "", "dunmere", "tarrowby "})
        EXPECT_FALSE(FaceRegistry::face(id)) << '"' << id << '"';
    for (const FaceType& type : FaceRegistry::all()) EXPECT_EQ(FaceRegistry::face(type.clockID), type);
}

TEST(FaceRegistry, ByNameSortsEveryFaceByItsDisplayName) {
    // byName must hold the same faces as all(), in any order, and be strictly increasing by plain
    // byte comparison of std::string; that is enough here because every library name is a
    // capitalised word without digits, and strictness also rules out two equal display names.
    const std::vector<FaceType> sorted = FaceRegistry::byName();
    EXPECT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), FaceRegistry::all().begin(),
                                    FaceRegistry::all().end()));
    for (std::size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LT(std::string(sorted[i - 1].displayName), std::string(sorted[i].displayName));
}

// sortedByName ignores case ("apple" first, "Face 9" next to "face 10") and reads runs of digits
// as numbers, so "Face 9" precedes "face 10" although '1' sorts before '9' byte by byte. The sort
// is stable: the two "Same" entries, given different factories, keep their input order.
// Captureless lambdas convert to the function pointers named() takes.
TEST(FaceRegistry, NamesSortWithoutCaseNumbersByValueAndTiesInTheirOrder) {
    const auto a = [] { return std::unique_ptr<ClockFace>(std::make_unique<Named<int>>()); };
    const auto b = [] { return std::unique_ptr<ClockFace>(std::make_unique<Named<long>>()); };
    const auto c = [] { return std::unique_ptr<ClockFace>(std::make_unique<Named<char>>()); };
    const auto d = [] { return std::unique_ptr<ClockFace>(std::make_unique<Named<short>>()); };
    // Ties: the two "Same" types keep the order they were given in.
    const FaceType same1 = named("Same", a);
    const FaceType same2 = named("Same", b);
    const std::vector<FaceType> sorted = FaceRegistry::sortedByName(
        {named("face 10", c), same1, named("Face 9", d), same2, named("apple", c)});
    std::vector<std::string_view> names;
    for (const FaceType& t : sorted) names.push_back(t.displayName);
    EXPECT_EQ(names, (std::vector<std::string_view>{"apple", "Face 9", "face 10", "Same", "Same"}));
    EXPECT_TRUE(sorted[3] == same1);
    EXPECT_TRUE(sorted[4] == same2);
}

// FaceType::of reads identifier, name, cadence and wrist fit from the face class itself.
TEST(FaceRegistry, FaceTypesAnswerWhatTheirFacesDeclare) {
    const FaceType t = FaceType::of<TarrowbyFace>();
    EXPECT_EQ(t.clockID, "tarrowby");
    EXPECT_EQ(t.displayName, "Tarrowby");
    EXPECT_EQ(t.cadence, FaceCadence::continuous);
    EXPECT_TRUE(t.fitsTheWrist);
    for (const FaceType& type : FaceRegistry::all()) {
        // Each makes a new face that draws.
        const auto face = type.make();
        ASSERT_TRUE(face) << type.clockID;
        // Both pointers are alive at once, so they can only differ if make() allocates a new face
        // each call.
        EXPECT_NE(face, type.make());
        // Large enough that every face leaves a margin of background at its corner.
        kit::BitmapContext bitmap({200, 200}, 1);
        face->draw(bitmap, {200, 200}, 1, tindrel::testing::at(10, 8, 42),
                   tindrel::testing::settled(Theme::day));
        // Pixel (0, 0) is a corner of the 200-point canvas, which every face leaves as day
        // background.
        EXPECT_TRUE(tindrel::testing::near(bitmap.pixel(0, 0), Theme(Theme::day).background().cgColor()))
            << type.clockID;
    }
}

// Each face, fresh and after a usual frame, draws every canvas size into a 40-point bitmap at
// scale 2, that is 80 by 80 pixels, and the test counts pixels that are neither transparent nor
// within reach of the night background.
TEST(FaceRegistry, EveryFaceKeepsToCanvasesItCanDraw) {
    constexpr double inf = std::numeric_limits<double>::infinity();
    const double nan = std::nan("");
    // Unusable canvases show the background at most; tiny ones may show a
    // dial, but on their canvas: minimum-width strokes may carry their round
    // ends past its edge, by less than a point.
    enum class Kind { unusable, tiny };
    // Unusable sizes are zero, negative, not finite, or at least 2e6 points on a side; any ink
    // there counts as stray. Tiny sizes may ink, but only near their own canvas.
    const struct {
        kit::Size size;
        Kind kind;
    } cases[] = {
        {{0, 0}, Kind::unusable},     {{0, 30}, Kind::unusable},   {{30, 0}, Kind::unusable},
        {{-5, -5}, Kind::unusable},   {{-30, 30}, Kind::unusable}, {{1e9, 1e9}, Kind::unusable},
        {{1e9, 30}, Kind::unusable},  {{30, 1e9}, Kind::unusable}, {{2e6, 2e6}, Kind::unusable},
        {{inf, inf}, Kind::unusable}, {{30, inf}, Kind::unusable}, {{-inf, 30}, Kind::unusable},
        {{nan, nan}, Kind::unusable}, {{nan, 30}, Kind::unusable}, {{0.5, 0.5}, Kind::tiny},
        {{1, 1}, Kind::tiny},         {{3, 3}, Kind::tiny},        {{2, 6}, Kind::tiny},
    };
    constexpr double side = 40, scale = 2;
    const Theme theme = Theme::night;
    const kit::Color background = tindrel::testing::background(theme);
    const kit::Color probe = kit::Color::sRGB(0, 1, 0, 1);
    // The global flag is saved, set for the whole loop and put back at the end; the loop uses only
    // EXPECT, so the end is always reached and later tests see the old value.
    const bool wasSynchronous = OfflineRendering::synchronous;
    OfflineRendering::synchronous = true;

    for (const FaceType& type : FaceRegistry::all()) {
        // A face that has drawn a usual frame first keeps state (layouts,
        // caches) that an odd canvas must not bring back.
        for (const bool warm : {false, true}) {
            const std::unique_ptr<ClockFace> face = type.make();
            for (const auto& c : cases) {
                if (warm) {
                    kit::BitmapContext usual({200, 200}, scale);
                    face->draw(usual, {200, 200}, scale, tindrel::testing::at(10, 8, 42),
                               tindrel::testing::settled(theme));
                }
                kit::BitmapContext bitmap({side, side}, scale);
                face->draw(bitmap, c.size, scale, tindrel::testing::at(10, 8, 42),
                           tindrel::testing::settled(theme));
                std::ostringstream what;
                what << type.clockID << (warm ? " after a usual frame" : "") << " on " << c.size.width
                     << " x " << c.size.height;

                int stray = 0;
                for (int y = 0; y < bitmap.pixelHeight(); ++y) {
                    for (int x = 0; x < bitmap.pixelWidth(); ++x) {
                        const kit::Color pixel = bitmap.pixel(x, y);
                        if (pixel.alpha == 0 || tindrel::testing::near(pixel, background)) continue;
                        // The pixel's corner nearest the origin, in y-up points.
                        const double px = x / scale, py = (bitmap.pixelHeight() - 1 - y) / scale;
                        // Allows one point past the canvas for round stroke ends: on the 2 by 6
                        // canvas a pixel at px 2.5 is near it, one at px 3.0 is stray.
                        const bool nearCanvas = px < c.size.width + 1 && py < c.size.height + 1;
                        if (c.kind == Kind::unusable || !nearCanvas) ++stray;
                    }
                }
                EXPECT_EQ(stray, 0) << what.str();

                // The context is left as it was given: unpoisoned, its state restored.
                bitmap.setFillColor(probe);
                // At scale 2 the square covers pixel columns 72 to 75 and, counting from the top,
                // rows 4 to 7, so pixel (74, 6) lies inside it; if the face had left a transform,
                // clip or other state changed, the green would land elsewhere or not at all.
                bitmap.fillRect({side - 4, side - 4, 2, 2});
                EXPECT_TRUE(tindrel::testing::near(
                    bitmap.pixel(static_cast<int>((side - 3) * scale), static_cast<int>(3 * scale)), probe))
                    << what.str();
            }
        }
    }
    // Restored only after every face and case has run.
    OfflineRendering::synchronous = wasSynchronous;
}
