#include <gtest/gtest.h>
#include <sys/wait.h>

#include <array>
#include <cstdio>
#include <filesystem>
#include <string>

#include "kit/graphics/Image.h"
#include "rendering/ClockBundleRegistry.h"

namespace {

struct Outcome {
    int status;
    std::string output;
};

Outcome run(const std::string& arguments) {
    const std::string command = std::string(SNAPSHOT_PROGRAM) + " " + arguments + " 2>&1";
    FILE* pipe = popen(command.c_str(), "r");
    std::string output;
    std::array<char, 256> buffer{};
    while (pipe && fgets(buffer.data(), buffer.size(), pipe)) output += buffer.data();
    const int status = pipe ? pclose(pipe) : -1;
    return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

std::string temporaryPNG(const std::string& name) {
    return (std::filesystem::temp_directory_path() / ("tindrel-snapshot-" + name + ".png")).string();
}

}  // namespace

TEST(Snapshot, UnknownClockIsOneLineAndStatusTwo) {
    const Outcome r =
        run("--clock nosuchclock --time 2026-12-16T10:08:42 --size 100x100 --out " + temporaryPNG("x"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
}

TEST(Snapshot, MalformedArgumentsAreRefused) {
    for (const char* arguments :
         {"--clock quorlet --time 2026-12-16 --size 100x100 --out /tmp/x.png",
          "--clock quorlet --time 2026-12-16T10:08:42 --size 100 --out /tmp/x.png",
          "--clock quorlet --time 2026-12-16T10:08:42 --size 100x100 --tz Nowhere/City "
          "--out /tmp/x.png",
          "--clock quorlet"})
        EXPECT_EQ(run(arguments).status, 2) << arguments;
}

// Every clock in the table renders by day and by night with the palette's
// background.
TEST(Snapshot, EveryClockRendersByDayAndByNight) {
    for (const std::string& id : tindrel::ClockBundleRegistry::registeredClockIDs()) {
        const struct {
            const char* time;
            double grey;
        } cases[] = {{"2026-12-16T10:08:42", 241 / 255.0}, {"2026-12-16T22:08:42", 10 / 255.0}};
        for (const auto& c : cases) {
            const std::string out = temporaryPNG(id);
            const Outcome r = run("--clock " + id + " --time " + c.time +
                                  " --tz UTC --size 320x240 --scale 2 --out " + out);
            ASSERT_EQ(r.status, 0) << id << " " << r.output;
            const auto image = kit::Image::loadPNG(out);
            ASSERT_TRUE(image) << id;
            EXPECT_EQ(image->width(), 640);
            EXPECT_EQ(image->height(), 480);
            EXPECT_NEAR(image->pixel(1, 1).red, c.grey, 1.5 / 255) << id << " " << c.time;
            std::filesystem::remove(out);
        }
    }
}

TEST(Snapshot, AFaceRendersThroughTheFaceContract) {
    const struct {
        const char* time;
        double grey;
    } cases[] = {{"2026-12-16T10:08:42", 241 / 255.0}, {"2026-12-16T22:08:42", 10 / 255.0}};
    for (const auto& c : cases) {
        const std::string out = temporaryPNG("face");
        const Outcome r = run(std::string("--face pallowin --time ") + c.time +
                              " --tz UTC --size 320x240 --scale 2 --out " + out);
        ASSERT_EQ(r.status, 0) << r.output;
        const auto image = kit::Image::loadPNG(out);
        ASSERT_TRUE(image);
        EXPECT_EQ(image->width(), 640);
        EXPECT_EQ(image->height(), 480);
        EXPECT_NEAR(image->pixel(1, 1).red, c.grey, 1.5 / 255) << c.time;
        // The red hub disc around the ink one at the centre.
        const kit::Color hub = image->pixel(320 + 5, 240);
        EXPECT_GT(hub.red, 0.8);
        EXPECT_LT(hub.green, 0.3);
        std::filesystem::remove(out);
    }
}

TEST(Snapshot, TheFaceFadesWithTheAutomaticTheme) {
    // 0.2 s into the morning fade: part way from the night grey to the day grey.
    const std::string out = temporaryPNG("fade");
    const Outcome r =
        run("--face quorlet --time 2026-12-16T06:00:00.200 --tz UTC --size 100x100 --frames 12 --out " + out);
    ASSERT_EQ(r.status, 0) << r.output;
    const auto image = kit::Image::loadPNG(out);
    ASSERT_TRUE(image);
    EXPECT_GT(image->pixel(1, 1).red, 10 / 255.0 + 0.1);
    EXPECT_LT(image->pixel(1, 1).red, 241 / 255.0 - 0.01);
    std::filesystem::remove(out);
}

TEST(Snapshot, AnUnknownFaceIsOneLineAndStatusTwo) {
    for (const char* face : {"nosuchface", "dunmere", "Quorlet"}) {
        const Outcome r = run(std::string("--face ") + face +
                              " --time 2026-12-16T10:08:42 --size 100x100 --out " + temporaryPNG("x"));
        EXPECT_EQ(r.status, 2) << face;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
        EXPECT_NE(r.output.find("no face"), std::string::npos) << r.output;
    }
    // A clock and a face at once is refused.
    EXPECT_EQ(run("--clock quorlet --face quorlet --time 2026-12-16T10:08:42 --size 100x100 --out " +
                  temporaryPNG("x"))
                  .status,
              2);
}
