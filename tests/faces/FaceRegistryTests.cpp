#include <gtest/gtest.h>

#include <algorithm>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "FaceFixture.h"
#include "faces/FaceRegistry.h"
#include "faces/TarrowbyFace.h"

using namespace tindrel;

namespace {

// The library's faces in its order, and whether each fits the wrist.
const struct {
    std::string_view id;
    bool wrist;
} kLibrary[] = {
    {"quorlet", true},  {"velmarch", false}, {"ostrevel", true}, {"pallowin", true},
    {"caddrel", true},  {"ambertoll", true}, {"noverly", true},  {"lumbrook", false},
    {"fennick", false}, {"skellan", true},   {"tarrowby", true}, {"yarrowet", true},
};

std::vector<std::string_view> ids(const std::vector<FaceType>& types) {
    std::vector<std::string_view> result;
    for (const FaceType& t : types) result.push_back(t.clockID);
    return result;
}

template <class Face>
struct Named final : ClockFace {
    void draw(kit::Context&, kit::Size, double, kit::Date, const FaceContext&) override {}
};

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
        const auto* const found = std::find_if(std::begin(kLibrary) + next, end,
                                               [&](const auto& e) { return e.id == type.clockID; });
        ASSERT_NE(found, end) << type.clockID << " is unknown or out of order";
        EXPECT_EQ(type.fitsTheWrist, found->wrist) << type.clockID;
        next = static_cast<std::size_t>(found - std::begin(kLibrary)) + 1;
    }
    const std::vector<std::string_view> listed = ids(all);
    const std::set<std::string_view> unique(listed.begin(), listed.end());
    EXPECT_EQ(unique.size(), all.size());
}

TEST(FaceRegistry, WristKeepsTheFacesThatFitInTheirOrder) {
    const std::vector<std::string_view> expected{"quorlet", "ostrevel", "pallowin", "caddrel", "ambertoll",
                                                 "noverly", "skellan",  "tarrowby", "yarrowet"};
    EXPECT_EQ(ids(FaceRegistry::wrist()), expected);
}

TEST(FaceRegistry, FaceIsFoundByItsExactIdentifier) {
    const std::optional<FaceType> tarrowby = FaceRegistry::face("tarrowby");
    ASSERT_TRUE(tarrowby);
    EXPECT_EQ(*tarrowby, FaceType::of<TarrowbyFace>());
    EXPECT_TRUE(dynamic_cast<TarrowbyFace*>(tarrowby->make().get()));
    for (const char* id : {"TARROWBY", "Tarrowby", "", "dunmere", "tarrowby "})
        EXPECT_FALSE(FaceRegistry::face(id)) << '"' << id << '"';
    for (const FaceType& type : FaceRegistry::all()) EXPECT_EQ(FaceRegistry::face(type.clockID), type);
}

TEST(FaceRegistry, ByNameSortsEveryFaceByItsDisplayName) {
    const std::vector<FaceType> sorted = FaceRegistry::byName();
    EXPECT_TRUE(std::is_permutation(sorted.begin(), sorted.end(), FaceRegistry::all().begin(),
                                    FaceRegistry::all().end()));
    for (std::size_t i = 1; i < sorted.size(); ++i)
        EXPECT_LT(std::string(sorted[i - 1].displayName), std::string(sorted[i].displayName));
}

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
        EXPECT_NE(face, type.make());
        // Large enough that every face leaves a margin of background at its corner.
        kit::BitmapContext bitmap({200, 200}, 1);
        face->draw(bitmap, {200, 200}, 1, tindrel::testing::at(10, 8, 42),
                   tindrel::testing::settled(Theme::day));
        EXPECT_TRUE(tindrel::testing::near(bitmap.pixel(0, 0), Theme(Theme::day).background().cgColor()))
            << type.clockID;
    }
}
