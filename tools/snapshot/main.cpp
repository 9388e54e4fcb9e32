// tindrel-snapshot: renders one clock, or one face, to a PNG, off screen; a
// clock also to SVG, kept as shapes.
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <string>
#include <vector>

#include "faces/FaceRegistry.h"
#include "kit/foundation/Files.h"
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
    "       an --out ending in .svg keeps a clock as shapes, in SVG\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "tindrel-snapshot: %s\n", message.c_str());
    return 2;
}

bool wantsVector(const std::string& out) {
    return out.size() > 4 && out.compare(out.size() - 4, 4, ".svg") == 0;
}

// A full disk or a killed run leaves the file that was there, not half a picture.
int write(const std::string& out, const std::string& bytes) {
    errno = 0;
    if (!kit::writeFileAtomically(out, bytes))
        return fail("cannot write " + kit::quotedForMessage(out) +
                    (errno ? std::string(": ") + std::strerror(errno) : std::string()));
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
    if (!arguments.error.empty()) return fail(arguments.error);

    // A clock's options from this file, not from the user's options file: to
    // see other options, or to keep a run off the user's files.
    if (!arguments.options.empty()) tindrel::ClockOptions::replaceFileStore({{arguments.options}});
    if (!arguments.zone.empty()) {
        setenv("TZ", arguments.zone.c_str(), 1);
        tzset();
    }
    tindrel::SnapshotRequest request;
    const auto date = tindrel::parseLocalTime(arguments.time);
    if (!date)
        return fail("no " + kit::quotedForMessage(arguments.time) + " in time zone " +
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
        return fail(missing);
    // Nothing runs the main loop here, so work a face would finish in the
    // background is done before the picture is taken.
    tindrel::OfflineRendering::synchronous = true;
    if (wantsVector(arguments.out)) {
        if (isFace) return fail("a face is drawn only as pixels: give --out a .png name");
        const auto document = tindrel::vectorSnapshotClock(request);
        if (!document) return fail(missing);
        return write(arguments.out, *document);
    }
    const auto image = isFace ? tindrel::snapshotFace(request) : tindrel::snapshotClock(request);
    if (!image) return fail(missing);
    const auto png = image->pngData();
    if (!png)
        return fail("cannot make a picture of " + std::to_string(arguments.width * arguments.scale) + "x" +
                    std::to_string(arguments.height * arguments.scale) + " pixels");
    return write(arguments.out, *png);
}
