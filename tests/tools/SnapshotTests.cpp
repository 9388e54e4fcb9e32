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
// background; the Ressarin clock keeps its day greys at night.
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
            const double grey = id == "ressarin" ? 241 / 255.0 : c.grey;
            EXPECT_NEAR(image->pixel(1, 1).red, grey, 1.5 / 255) << id << " " << c.time;
            std::filesystem::remove(out);
        }
    }
}
