// The snapshot tool as a developer runs it, and the snapshot library that
// tests and benchmarks share. Every run of the tool reads its clock options
// from a scratch file, never from the user's own.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "kit/foundation/Files.h"
#include "kit/graphics/Image.h"
#include "rendering/ClockBundleRegistry.h"
#include "tests/support/ChildProcess.h"
#include "tests/support/ScopedEnv.h"
#include "tests/support/TemporaryFolder.h"
#include "tools/snapshot/FaceSnapshot.h"

using tindrel::testing::ChildProcess;

namespace {

struct Outcome {
    int status;
    std::string output;
};

class Snapshot : public ::testing::Test {
protected:
    // Every clock with its default options until a test says otherwise.
    Snapshot() { folder.write("options.json", "{}"); }

    // The tool with these arguments (split at spaces), its options in the
    // scratch folder; its exit status and all it wrote.
    Outcome run(const std::string& arguments) {
        std::vector<std::string> words;
        std::istringstream split(arguments);
        for (std::string word; split >> word;) words.push_back(word);
        return run(words);
    }
    Outcome run(const std::vector<std::string>& arguments) {
        std::vector<std::string> command{SNAPSHOT_PROGRAM, "--options", folder / "options.json"};
        command.insert(command.end(), arguments.begin(), arguments.end());
        return runCommand(command);
    }
    // Any command, the tool somewhere in it.
    static Outcome runCommand(const std::vector<std::string>& command) {
        ChildProcess tool(command, {.output = ChildProcess::Output::all});
        const int status = tool.waitForExit(300).value_or(-1);
        return {status, tool.output()};
    }
    std::string temporaryPNG(const std::string& name) const { return folder / (name + ".png"); }

    tindrel::testing::TemporaryFolder folder;
};

// One line naming the cause, the status telling a wrong command line (2) from
// a picture that could not be written (1).
void expectOneLine(const Outcome& r, int status, const std::string& says, const std::string& label) {
    EXPECT_EQ(r.status, status) << label << ": " << r.output;
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << label << ": " << r.output;
    EXPECT_NE(r.output.find(says), std::string::npos) << label << ": " << r.output;
}

}  // namespace

TEST_F(Snapshot, UnknownClockIsOneLineAndStatusTwo) {
    const Outcome r =
        run("--clock nosuchclock --time 2026-12-16T10:08:42 --size 100x100 --out " + temporaryPNG("x"));
    EXPECT_EQ(r.status, 2);
    EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << r.output;
}

TEST_F(Snapshot, MalformedArgumentsAreRefused) {
    for (const char* arguments :
         {"--clock quorlet --time 2026-12-16 --size 100x100 --out /tmp/x.png",
          "--clock quorlet --time 2026-12-16T10:08:42 --size 100 --out /tmp/x.png",
          "--clock quorlet --time 2026-12-16T10:08:42 --size 100x100 --tz Nowhere/City "
          "--out /tmp/x.png",
          "--clock quorlet"})
        EXPECT_EQ(run(arguments).status, 2) << arguments;
}

// Each bad argument is refused before anything is drawn, with status 2 and
// one line that names the real cause and quotes what was typed, made safe.
TEST_F(Snapshot, EachBadArgumentIsOneQuotedLineAndStatusTwo) {
    const std::string out = temporaryPNG("x");
    const std::string longName(100000, 'q');
    const struct {
        std::vector<std::string> arguments;  // replace the good ones of the same name
        std::string says;
    } cases[] = {
        {{"--size", "4294967697x400"},
         "--size \"4294967697x400\" at --scale 1 makes a picture more than 16384 pixels a side"},
        {{"--size", "99999999999999999999999x1"}, "makes a picture more than 16384 pixels a side"},
        {{"--size", "0x100"}, "makes a picture of 0x100 pixels, which has none"},
        {{"--size", "16384x16384", "--scale", "2"},
         "at --scale 2 makes a picture more than 16384 pixels a side"},
        {{"--size", "16384x8192"}, "makes a picture of 16384x8192 pixels, more than 67108864 in all"},
        {{"--size", "-1x100"}, "bad --size \"-1x100\""},
        {{"--size", "+100x100"}, "bad --size \"+100x100\""},
        {{"--size", " 100x100"}, "bad --size \" 100x100\""},
        {{"--size", "100x100 "}, "bad --size \"100x100 \""},
        {{"--size", "100X100"}, "bad --size \"100X100\""},
        {{"--size", "100x"}, "bad --size \"100x\""},
        {{"--scale", "1.5"}, "bad --scale \"1.5\": a whole number from 1 to 8"},
        {{"--scale", "0"}, "bad --scale \"0\""},
        {{"--scale", "9"}, "bad --scale \"9\""},
        {{"--frames", "0"}, "bad --frames \"0\": a whole number from 1 to 100000"},
        {{"--frames", "100001"}, "bad --frames \"100001\""},
        {{"--frames", "1e3"}, "bad --frames \"1e3\""},
        {{"--time", "2026-12-16T-1:-1:-1"}, "bad --time \"2026-12-16T-1:-1:-1\""},
        {{"--time", "2026-12-16T 1: 2: 3"}, "bad --time \"2026-12-16T 1: 2: 3\""},
        {{"--time", "2026-02-31T10:00:00"}, "bad --time \"2026-02-31T10:00:00\""},
        {{"--time", "2026-02-29T10:00:00"}, "bad --time"},
        {{"--time", "2026-12-16T24:00:00"}, "bad --time"},
        {{"--time", "2026-12-16T23:59:60"}, "bad --time"},
        {{"--time", "2026-12-16T10:08:42."}, "bad --time"},
        {{"--time", "2026-12-16T10:08:42.1234567890"}, "bad --time"},
        {{"--time", "2026-12-16 10:08:42"}, "bad --time"},
        {{"--tz", "Europe/Paris", "--time", "2026-03-29T02:30:00"},
         "no \"2026-03-29T02:30:00\" in time zone \"Europe/Paris\": a clock change skips it"},
        {{"--tz", "Nowhere/\x1b[31mCity"}, "unknown time zone \"Nowhere/?[31mCity\""},
        {{"--clock", "\x1b]0;title\x07"}, "no clock \"?]0;title?\""},
        {{"--clock", longName}, "no clock \"" + std::string(64, 'q') + "...\""},
        {{"--clock", ""}, "empty value after --clock"},
        {{"--face", "quorlet"}, "takes --clock or --face, not both"},
        {{"--clock", "quorlet", "--clock", "skellan"}, "--clock given twice"},
        {{"--colour", "red"}, "unknown option \"--colour\""},
        {{"--out"}, "missing value after --out"},
    };
    for (const auto& c : cases) {
        // The good arguments, with the case's in place of those of the same name.
        std::vector<std::pair<std::string, std::string>> good = {
            {"--clock", "quorlet"}, {"--time", "2026-12-16T10:08:42"}, {"--size", "100x100"}, {"--out", out}};
        std::vector<std::string> arguments;
        for (const auto& [name, value] : good) {
            if (std::find(c.arguments.begin(), c.arguments.end(), name) != c.arguments.end()) continue;
            arguments.insert(arguments.end(), {name, value});
        }
        // A case of one word stands alone at the end, value missing.
        arguments.insert(arguments.end(), c.arguments.begin(), c.arguments.end());
        const Outcome r = run(arguments);
        const std::string label =
            c.arguments.front() + " " + (c.arguments.size() > 1 ? c.arguments[1].substr(0, 40) : "");
        EXPECT_EQ(r.status, 2) << label << ": " << r.output;
        EXPECT_EQ(std::count(r.output.begin(), r.output.end(), '\n'), 1) << label << ": " << r.output;
        EXPECT_NE(r.output.find(c.says), std::string::npos) << label << ": " << r.output;
        EXPECT_EQ(r.output.find('\x1b'), std::string::npos) << label;
        EXPECT_LT(r.output.size(), 256u) << label;
    }
    EXPECT_FALSE(kit::fileExists(out));
}

// The picture replaces an existing file whole, through a temporary beside it
// that does not stay.
TEST_F(Snapshot, ThePictureReplacesTheFileWhole) {
    const std::string out = temporaryPNG("kept");
    folder.write("kept.png", std::string(100000, 'x'));
    const Outcome r = run("--clock quorlet --time 2026-12-16T10:08:42 --size 40x30 --out " + out);
    ASSERT_EQ(r.status, 0) << r.output;
    const auto image = kit::Image::loadPNG(out);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->width(), 40);
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(folder.path()))
        names.push_back(entry.path().filename());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"kept.png", "options.json"})) << "a temporary stayed beside it";
}

// An .svg name keeps a clock as shapes, the size of its picture; a face has
// only its picture, and says so.
TEST_F(Snapshot, AClockKeptAsShapesIsAnSvgDocument) {
    const std::string out = folder / "quorlet.svg";
    const Outcome r = run("--clock quorlet --time 2026-12-16T10:08:42 --size 100x80 --scale 2 --out " + out);
    ASSERT_EQ(r.status, 0) << r.output;
    const auto document = kit::readFile(out);
    ASSERT_TRUE(document);
    EXPECT_NE(document->find("<svg"), std::string::npos);
    EXPECT_NE(document->find("width=\"200\" height=\"160\""), std::string::npos) << document->substr(0, 300);
    EXPECT_NE(document->find("<path"), std::string::npos);
    EXPECT_EQ(document->find("<image"), std::string::npos) << "quorlet is all shapes";

    const Outcome face =
        run("--face quorlet --time 2026-12-16T10:08:42 --size 100x80 --out " + folder / "face.svg");
    EXPECT_EQ(face.status, 2);
    EXPECT_EQ(face.output, "tindrel-snapshot: a face is drawn only as pixels: give --out a .png name\n");
    EXPECT_FALSE(kit::fileExists(folder / "face.svg"));
}

// An --options file is read as the clocks' options or refused, with the
// reason, before anything is drawn: the defaults drawn from a file that could
// not be read would pass for what it holds. A device or a pipe is not waited on.
TEST_F(Snapshot, AnOptionsFileThatCannotBeReadAsOptionsIsRefused) {
    const std::string fifo = folder / "fifo.json";
    ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
    folder.write("folder.json/inside", "{}");
    const struct {
        std::string file;
        std::string contents;  // written first, unless empty and named "-"
        int status;
        std::string says;
    } cases[] = {
        {"missing.json", "-", 2,
         "cannot read --options \"" + folder / "missing.json" + "\": there is no such file"},
        {"folder.json", "-", 2,
         "cannot read --options \"" + folder / "folder.json" + "\": it is a folder"},
        {"/dev/zero", "-", 2, "cannot read --options \"/dev/zero\": it is not a regular file"},
        {"fifo.json", "-", 2, "cannot read --options \"" + fifo + "\": it is not a regular file"},
        {"large.json", std::string(5 * 1024 * 1024, ' ') + "{}", 2, "it is larger than 4 MB"},
        {"empty.json", "", 2, "\": it is empty, not a JSON object"},
        {"broken.json", "{\"fennick\":{\"readout\":\"date\"}", 2, "\": it is not JSON"},
        {"array.json", "[{\"fennick\":{\"readout\":\"date\"}}]", 2, "\": it is JSON, but not an object"},
        {"valid.json", "{\"fennick\":{\"readout\":\"date\"}}", 0, ""},
        {"other.json", "{\"fennick\":7,\"quorlet\":{\"x\":[1]}}", 0, ""},  // entries not ours are passed over
    };
    for (const auto& c : cases) {
        const std::string options = c.file.starts_with("/") ? c.file : folder / c.file;
        if (c.contents != "-") folder.write(c.file, c.contents);
        const std::string out = temporaryPNG("options");
        std::filesystem::remove(out);
        const Outcome r = runCommand({SNAPSHOT_PROGRAM, "--options", options, "--clock", "fennick", "--time",
                                      "2026-12-16T10:08:42", "--size", "100x80", "--out", out});
        if (c.status == 0) {
            EXPECT_EQ(r.status, 0) << c.file << ": " << r.output;
            EXPECT_EQ(r.output, "") << c.file;
            EXPECT_TRUE(kit::Image::loadPNG(out)) << c.file;
            continue;
        }
        expectOneLine(r, c.status, c.says, c.file);
        EXPECT_FALSE(kit::fileExists(out)) << c.file << ": drew the defaults";
    }
}

// The --out name says what the file holds: .png in any case, .svg for a clock
// kept as shapes; another is refused before anything is drawn. A picture that
// cannot be written is status 1, with the system's reason.
TEST_F(Snapshot, TheOutNameSaysWhatIsWrittenAndAFailedWriteIsStatusOne) {
    folder.write("file", "x");
    const struct {
        std::string out;
        int status;
        std::string says;  // the picture's first bytes when it was written
    } cases[] = {
        {"x.jpg", 2, "bad --out \"" + folder / "x.jpg" + "\": the picture is PNG, so the name ends in .png"},
        {"x", 2, "bad --out"},
        {"x.png.tmp", 2, "bad --out"},
        {"x.PNG", 0, "\x89PNG"},
        {"x.Png", 0, "\x89PNG"},
        {"x.svg", 0, "<?xml"},
        {"x.SVG", 0, "<?xml"},
        {"no-such-folder/x.png", 1,
         "cannot write \"" + folder / "no-such-folder/x.png" + "\": No such file or directory"},
        {"file/x.png", 1, "cannot write \"" + folder / "file/x.png" + "\": Not a directory"},
    };
    for (const auto& c : cases) {
        const std::string out = folder / c.out;
        const Outcome r =
            run({"--clock", "quorlet", "--time", "2026-12-16T10:08:42", "--size", "100x80", "--out", out});
        if (c.status == 0) {
            EXPECT_EQ(r.status, 0) << c.out << ": " << r.output;
            const auto written = kit::readFile(out);
            ASSERT_TRUE(written) << c.out;
            EXPECT_TRUE(written->starts_with(c.says)) << c.out;
            continue;
        }
        expectOneLine(r, c.status, c.says, c.out);
        EXPECT_FALSE(kit::fileExists(out)) << c.out;
    }
    EXPECT_EQ(tindrel::testing::TemporaryFolder::list(folder.path()),
              (std::vector<std::string>{"file", "options.json", "x.PNG", "x.Png", "x.SVG", "x.svg"}))
        << "a temporary stayed behind";
}

// A full disk and a read-only folder, each a small file system mounted for the
// one run in a mount namespace of its own, so nothing outside sees it.
TEST_F(Snapshot, AFullDiskOrAReadOnlyFolderIsStatusOne) {
    if (runCommand({"unshare", "--user", "--map-root-user", "--mount", "true"}).status != 0)
        GTEST_SKIP() << "no user and mount namespaces here";
    const std::string mount = folder / "mount";
    ASSERT_TRUE(kit::createDirectories(mount));
    const struct {
        std::string setUp;  // run in the namespace, the mount point as $0
        std::string says;
    } cases[] = {
        // Filled to the last block by a file before the picture comes.
        {"mount -t tmpfs -o size=16k tmpfs \"$0\" && { cat /dev/zero >\"$0/fill\"; true; } 2>/dev/null",
         ": No space left on device"},
        {"mount -t tmpfs -o ro tmpfs \"$0\"", ": Read-only file system"},
    };
    for (const auto& c : cases) {
        const std::string out = mount + "/x.png";
        const Outcome r = runCommand({"unshare", "--user", "--map-root-user", "--mount", "sh", "-c",
                                      c.setUp + " && exec \"$@\"", mount, SNAPSHOT_PROGRAM, "--options",
                                      folder / "options.json", "--clock", "quorlet", "--time",
                                      "2026-12-16T10:08:42", "--size", "200x200", "--out", out});
        expectOneLine(r, 1, "tindrel-snapshot: cannot write \"" + out + "\"" + c.says, c.says);
    }
    EXPECT_EQ(tindrel::testing::TemporaryFolder::list(mount), std::vector<std::string>{});
}

TEST(SnapshotTime, ReadsOnlyDatesAndTimesThatExistAsWritten) {
    const struct {
        const char* text;
        bool valid;
    } cases[] = {
        {"2026-12-16T10:08:42", true},
        {"2024-02-29T23:59:59.999999999", true},  // a leap year, nine decimals
        {"2000-02-29T00:00:00", true},            // divisible by 400
        {"1900-02-29T00:00:00", false},           // by 100 only
        {"2026-04-31T00:00:00", false},
        {"2026-00-10T00:00:00", false},
        {"2026-13-10T00:00:00", false},
        {"2026-12-00T00:00:00", false},
        {"2026-12-16T10:60:00", false},
        {"2026-12-16T10:08:42.", false},
        {"2026-12-16T10:08:42,5", false},
        {"2026-12-16T10:08:4", false},
        {"26-12-16T10:08:42", false},
        {"+026-12-16T10:08:42", false},
        {"2026-12-16t10:08:42", false},
        {"2026-12-16T10:08:42Z", false},
        {"", false},
    };
    for (const auto& c : cases) EXPECT_EQ(tindrel::parseDateTime(c.text).has_value(), c.valid) << c.text;
    const auto fraction = tindrel::parseDateTime("2026-12-16T10:08:42.25");
    ASSERT_TRUE(fraction);
    EXPECT_EQ(fraction->nanosecond, 250'000'000);
    EXPECT_EQ(fraction->second, 42);
}

// Every clock in the table renders by day, by night and in both fades, with
// the palette's background (the Ressarin clock keeps its day greys at night)
// and its own ink on it.
TEST_F(Snapshot, EveryClockRendersByDayByNightAndInTheFades) {
    const struct {
        const char* time;
        double from;  // the background grey lies between these two
        double to;
    } cases[] = {
        {"2026-12-16T10:08:42", 241 / 255.0, 241 / 255.0},
        {"2026-12-16T22:08:42", 10 / 255.0, 10 / 255.0},
        {"2026-12-16T06:00:00.200", 10 / 255.0, 241 / 255.0},
        {"2026-12-16T18:00:00.200", 241 / 255.0, 10 / 255.0},
    };
    for (const std::string& id : tindrel::ClockBundleRegistry::registeredClockIDs()) {
        for (const auto& c : cases) {
            const std::string out = temporaryPNG(id);
            // Half a second of frames, so that a fade is under way at the moment shown.
            const Outcome r = run("--clock " + id + " --time " + c.time +
                                  " --tz UTC --size 320x240 --scale 2 --frames 30 --out " + out);
            ASSERT_EQ(r.status, 0) << id << " " << r.output;
            const auto image = kit::Image::loadPNG(out);
            ASSERT_TRUE(image) << id;
            EXPECT_EQ(image->width(), 640);
            EXPECT_EQ(image->height(), 480);
            const kit::Color corner = image->pixel(1, 1);
            const double low = id == "ressarin" ? 241 / 255.0 : std::min(c.from, c.to);
            const double high = id == "ressarin" ? 241 / 255.0 : std::max(c.from, c.to);
            EXPECT_GE(corner.red, low - 1.5 / 255) << id << " " << c.time;
            EXPECT_LE(corner.red, high + 1.5 / 255) << id << " " << c.time;
            int ink = 0;
            for (int y = 0; y < image->height(); y += 2)
                for (int x = 0; x < image->width(); x += 2)
                    ink += std::abs(image->pixel(x, y).red - corner.red) > 20 / 255.0;
            EXPECT_GT(ink, 10) << id << " " << c.time << ": nothing drawn on the background";
        }
    }
}

// The options file the tool is given is the one it reads: the Fennick clock
// shows the date only when that file says so.
TEST_F(Snapshot, AClocksOptionsComeFromTheFileItIsGiven) {
    const auto snapshot = [&](const std::string& name) {
        const Outcome r = run("--clock fennick --time 2026-12-16T10:08:42 --tz UTC --size 400x320 --out " +
                              temporaryPNG(name));
        EXPECT_EQ(r.status, 0) << name << " " << r.output;
        return kit::Image::loadPNG(temporaryPNG(name));
    };
    const auto unset = snapshot("unset");
    folder.write("options.json", R"({"fennick":{"readout":"time"}})");
    const auto time = snapshot("time");
    folder.write("options.json", R"({"fennick":{"readout":"date"}})");
    const auto date = snapshot("date");
    ASSERT_TRUE(unset && time && date);
    const auto differ = [](const kit::Image& a, const kit::Image& b) {
        for (int y = 0; y < a.height(); ++y)
            for (int x = 0; x < a.width(); ++x)
                if (!(a.pixel(x, y) == b.pixel(x, y))) return true;
        return false;
    };
    EXPECT_FALSE(differ(*unset, *time)) << "the time is the default";
    EXPECT_TRUE(differ(*time, *date));
}

TEST_F(Snapshot, AFaceRendersThroughTheFaceContract) {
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
    }
}

TEST_F(Snapshot, TheFaceFadesWithTheAutomaticTheme) {
    // 0.2 s into the morning fade: part way from the night grey to the day grey.
    const std::string out = temporaryPNG("fade");
    const Outcome r =
        run("--face quorlet --time 2026-12-16T06:00:00.200 --tz UTC --size 100x100 --frames 12 --out " + out);
    ASSERT_EQ(r.status, 0) << r.output;
    const auto image = kit::Image::loadPNG(out);
    ASSERT_TRUE(image);
    EXPECT_GT(image->pixel(1, 1).red, 10 / 255.0 + 0.1);
    EXPECT_LT(image->pixel(1, 1).red, 241 / 255.0 - 0.01);
}

TEST_F(Snapshot, AnUnknownFaceIsOneLineAndStatusTwo) {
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

// Probes of each face through the snapshot library, in y-up points of a
// 400 x 400 drawing at scale 1 (dial centre at 200, 200).
TEST_F(Snapshot, FacesDrawWhatTheirClocksShow) {
    const tindrel::testing::ScopedEnv zone("TZ", "UTC");
    const kit::Color red = kit::Color::sRGB(238 / 255.0, 49 / 255.0, 36 / 255.0);
    const kit::Color dayInk = kit::Color::grey(26 / 255.0);
    const kit::Color dayGround = kit::Color::grey(241 / 255.0);
    const struct {
        const char* face;
        const char* time;
        double x, y;
        kit::Color expected;
        const char* what;
    } cases[] = {
        {"quorlet", "2026-12-16T15:00:00", 260, 200, dayInk, "the hour hand at three"},
        {"quorlet", "2026-12-16T15:00:00", 140, 200, dayGround, "nothing at nine"},
        {"quorlet", "2026-12-16T15:00:00", 200, 353, dayGround, "the hole of the 0 at twelve"},
        {"pallowin", "2026-12-16T12:00:15", 100, 200, red, "the second hand at nine"},
        {"pallowin", "2026-12-16T12:00:45", 300, 200, red, "the second hand at three"},
        {"tarrowby", "2026-12-16T12:00:20", 200 + 100 * 0.8660254, 200 - 100 * 0.5, red, "the second hand"},
        {"tarrowby", "2026-12-16T12:00:20", 200 + 153, 200, dayGround, "mark 15 is on the block's arc"},
        {"tarrowby", "2026-12-16T12:00:20", 200, 200 - 157, dayInk, "mark 30 is not"},
    };
    for (const auto& c : cases) {
        tindrel::SnapshotRequest request;
        request.clockID = c.face;
        request.date = *tindrel::parseLocalTime(c.time);
        request.size = {400, 400};
        const auto image = tindrel::snapshotFace(request);
        ASSERT_TRUE(image) << c.face;
        const kit::Color p = image->pixel(int(c.x), 399 - int(c.y));
        EXPECT_NEAR(p.red, c.expected.red, 3.0 / 255) << c.face << ": " << c.what;
        EXPECT_NEAR(p.green, c.expected.green, 3.0 / 255) << c.face << ": " << c.what;
        EXPECT_NEAR(p.blue, c.expected.blue, 3.0 / 255) << c.face << ": " << c.what;
    }
    tindrel::SnapshotRequest unknown;
    unknown.clockID = "dunmere";
    EXPECT_FALSE(tindrel::snapshotFace(unknown));
}
