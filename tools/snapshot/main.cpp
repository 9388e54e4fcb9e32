// tindrel-snapshot: renders one clock, or one face, to a PNG, off screen; a
// clock also to SVG, kept as shapes.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

#include "faces/FaceRegistry.h"
#include "kit/foundation/Files.h"
#include "kit/foundation/Json.h"
#include "kit/foundation/Messages.h"
#include "rendering/ClockBundleRegistry.h"
#include "rendering/ClockOptions.h"
#include "tools/snapshot/ClockSnapshot.h"
#include "tools/snapshot/FaceSnapshot.h"
#include "tools/snapshot/SnapshotArguments.h"

namespace {

constexpr const char* kUsage =
    "usage: tindrel-snapshot (--clock ID | --face ID) --time YYYY-MM-DDTHH:MM:SS[.fff] --size WxH [--scale "
    "S] [--tz ZONE] [--frames N] [--options FILE] --out FILE.png\n"
    "       an --out ending in .svg keeps a clock as shapes, in SVG (either ending in any case)\n"
    "       --options FILE: the clocks' options from FILE, a JSON object, instead of the user's own\n"
    "exit status: 0 the picture is written\n"
    "             1 it could not be made or written (a folder that cannot be written, a full disk)\n"
    "             2 the command line is wrong: an unknown option, a bad value, no such clock or face,\n"
    "               an --options FILE that cannot be read as options, an --out name not .png or .svg\n";

// The command line asks for what cannot be: nothing is drawn.
int refuse(const std::string& message) {
    std::fprintf(stderr, "tindrel-snapshot: %s\n", message.c_str());
    return 2;
}

// What was asked for is fine, but the picture could not be made or kept.
int failToWrite(const std::string& message) {
    std::fprintf(stderr, "tindrel-snapshot: %s\n", message.c_str());
    return 1;
}

// Why the file cannot serve as the clocks' options, or nothing when it can: a
// JSON object, as the options file is. The read gives up at once on a
// folder, a device or a pipe, and past the largest settings file.
std::optional<std::string> whyNotOptions(const std::string& path) {
    const std::optional<std::string> bytes = kit::readFile(path);
    if (!bytes) {
        if (const auto why = kit::whyUnreadable(path)) return why;
        return std::string(kit::fileExists(path) ? "it cannot be read" : "there is no such file");
    }
    if (bytes->empty()) return std::string("it is empty, not a JSON object");
    const std::optional<kit::Json> json = kit::parseJson(*bytes);
    if (!json) return std::string("it is not JSON");
    if (!json->is_object()) return std::string("it is JSON, but not an object");
    return std::nullopt;
}

// A full disk or a killed run leaves the file that was there, not half a picture.
int write(const std::string& out, const std::string& bytes) {
    int error = 0;
    if (!kit::writeFileAtomically(out, bytes, &error))
        return failToWrite("cannot write " + kit::quotedForMessage(out) +
                           (error ? std::string(": ") + std::strerror(error) : std::string()));
    return 0;
}

}  // namespace

int main(int argc, char** argv) {
    const tindrel::SnapshotArguments arguments =
        tindrel::parseSnapshotArguments(std::vector<std::string>(argv + 1, argv + argc));
    if (arguments.help) {
        std::fputs(kUsage, stdout);
        return 0;
    }
    if (!arguments.error.empty()) return refuse(arguments.error);

    // A clock's options from this file, not from the user's options file: to
    // see other options, or to keep a run off the user's files. One that
    // cannot be read would show the defaults as if they were what it holds.
    if (!arguments.options.empty()) {
        if (const auto why = whyNotOptions(arguments.options))
            return refuse("cannot read --options " + kit::quotedForMessage(arguments.options) + ": " + *why);
        tindrel::ClockOptions::replaceFileStore({{arguments.options}});
    }
    if (!arguments.zone.empty()) {
        setenv("TZ", arguments.zone.c_str(), 1);
        tzset();
    }
    tindrel::SnapshotRequest request;
    const auto date = tindrel::parseLocalTime(arguments.time);
    if (!date)
        return refuse("no " + kit::quotedForMessage(arguments.time) + " in time zone " +
                      kit::quotedForMessage(kit::Calendar::current().timeZoneID()) +
                      ": a clock change skips it");
    request.date = *date;
    request.size = {double(arguments.width), double(arguments.height)};
    request.scale = arguments.scale;
    request.frames = arguments.frames;

    // A face is named by its clock's identifier.
    const bool isFace = !arguments.faceID.empty();
    request.clockID = isFace ? arguments.faceID : arguments.clockID;
    const std::string missing = (isFace ? "no face " : "no clock ") + kit::quotedForMessage(request.clockID);
    if (isFace ? !tindrel::FaceRegistry::face(request.clockID)
               : !tindrel::ClockBundleRegistry::registeredClockIDs().contains(request.clockID))
        return refuse(missing);
    // Nothing runs the main loop here, so work a face would finish in the
    // background is done before the picture is taken.
    tindrel::OfflineRendering::synchronous = true;
    if (arguments.shapes) {
        if (isFace) return refuse("a face is drawn only as pixels: give --out a .png name");
        const auto document = tindrel::vectorSnapshotClock(request);
        if (!document) return refuse(missing);
        return write(arguments.out, *document);
    }
    const auto image = isFace ? tindrel::snapshotFace(request) : tindrel::snapshotClock(request);
    if (!image) return refuse(missing);
    const auto png = image->pngData();
    if (!png)
        return failToWrite("cannot make a picture of " + std::to_string(arguments.width * arguments.scale) +
                           "x" + std::to_string(arguments.height * arguments.scale) + " pixels");
    return write(arguments.out, *png);
}
