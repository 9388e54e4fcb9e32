#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "kit/text/Font.h"
#include "kit/text/FontRegistry.h"
#include "tests/support/TemporaryFolder.h"

namespace fs = std::filesystem;

namespace {

const fs::path kDejaVuDir = "/usr/share/fonts/truetype/dejavu";

// A private copy of an installed font, so that its first registration in this
// process is certain to be the first whatever else the suite registered.
class FontRegistryTest : public ::testing::Test {
protected:
    fs::path copyOf(const std::string& name) {
        fs::path to = dir_ / name;
        fs::copy_file(kDejaVuDir / name, to, fs::copy_options::overwrite_existing);
        return to;
    }
    tindrel::testing::TemporaryFolder folder_;
    const fs::path dir_ = folder_.path();
};

TEST_F(FontRegistryTest, RegistersAFileOnceWhateverTheSpelling) {
    fs::path file = copyOf("DejaVuSans-Bold.ttf");
    EXPECT_TRUE(kit::FontRegistry::registerFile(file.string()));
    EXPECT_FALSE(kit::FontRegistry::registerFile(file.string()));
    EXPECT_FALSE(
        kit::FontRegistry::registerFile((dir_ / "." / ".." / dir_.filename() / file.filename()).string()));

    auto font = kit::Font::named("DejaVuSans-Bold", 12);
    ASSERT_TRUE(font);
    EXPECT_EQ(font->postScriptName(), "DejaVuSans-Bold");
}

TEST_F(FontRegistryTest, RejectsWhatIsNotAReadableFont) {
    std::ofstream(dir_ / "notes.ttf") << "not a font at all";
    std::ofstream(dir_ / "empty.otf");
    for (const fs::path& path :
         {dir_ / "notes.ttf", dir_ / "empty.otf", dir_ / "missing.ttf", dir_, fs::path()}) {
        EXPECT_FALSE(kit::FontRegistry::registerFile(path.string())) << path;
    }
}

TEST_F(FontRegistryTest, StrictLookupFindsRegisteredFacesByEveryName) {
    // A family registered in two weights: asking for the family gives the
    // regular face, whatever the order of registration.
    ASSERT_TRUE(kit::FontRegistry::registerFile(copyOf("DejaVuSerif-Bold.ttf").string()));
    ASSERT_TRUE(kit::FontRegistry::registerFile(copyOf("DejaVuSerif.ttf").string()));

    struct Case {
        const char* name;
        const char* postScriptName;
    } cases[] = {
        {"DejaVuSerif-Bold", "DejaVuSerif-Bold"},
        {"DejaVu Serif Bold", "DejaVuSerif-Bold"},  // full name
        {"DejaVu Serif", "DejaVuSerif"},            // family
        {"DejaVuSerif", "DejaVuSerif"},
    };
    for (const Case& c : cases) {
        auto font = kit::Font::named(c.name, 20);
        ASSERT_TRUE(font) << c.name;
        EXPECT_EQ(font->postScriptName(), c.postScriptName) << c.name;
        EXPECT_EQ(font->familyName(), "DejaVu Serif") << c.name;
        EXPECT_EQ(font->size(), 20);
    }
}

}  // namespace
