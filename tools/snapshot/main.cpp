// tindrel-snapshot: renders one clock, or one face, to a PNG, off screen.
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string>

#include "faces/FaceRegistry.h"
#include "kit/foundation/Calendar.h"
#include "rendering/ClockBundleRegistry.h"
#include "rendering/ClockOptions.h"
#include "tools/snapshot/ClockSnapshot.h"
#include "tools/snapshot/FaceSnapshot.h"

namespace {

constexpr const char* kUsage =
    "usage: tindrel-snapshot (--clock ID | --face ID) --time YYYY-MM-DDTHH:MM:SS[.fff] --size WxH [--scale "
    "S] "
    "[--tz ZONE] [--frames N] [--options FILE] --out FILE.png\n";

int fail(const std::string& message) {
    std::fprintf(stderr, "tindrel-snapshot: %s\n", message.c_str());
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    tindrel::SnapshotRequest request;
    std::string time, size, out, zone, face, options;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--help" || arg == "-h") {
            std::fputs(kUsage, stdout);
            return 0;
        }
        if (i + 1 >= argc) return fail("missing value after " + arg + "\n" + kUsage);
        const std::string value = argv[++i];
        if (arg == "--clock") {
            request.clockID = value;
        } else if (arg == "--face") {
            face = value;
        } else if (arg == "--time") {
            time = value;
        } else if (arg == "--size") {
            size = value;
        } else if (arg == "--scale") {
            char* end = nullptr;
            request.scale = std::strtod(value.c_str(), &end);
            if (*end || !(request.scale > 0 && request.scale <= 8)) return fail("bad --scale " + value);
        } else if (arg == "--tz") {
            zone = value;
        } else if (arg == "--frames") {
            char* end = nullptr;
            const long frames = std::strtol(value.c_str(), &end, 10);
            if (*end || frames < 1 || frames > 100000) return fail("bad --frames " + value);
            request.frames = int(frames);
        } else if (arg == "--options") {
            options = value;
        } else if (arg == "--out") {
            out = value;
        } else {
            return fail("unknown option " + arg + "\n" + kUsage);
        }
    }
    // A face is named by its clock's identifier.
    const bool isFace = !face.empty();
    if (isFace == !request.clockID.empty() || time.empty() || size.empty() || out.empty())
        return fail(std::string(kUsage));
    if (isFace) request.clockID = face;

    // A clock's options from this file, not from the user's options file: to
    // see other options, or to keep a run off the user's files.
    if (!options.empty()) tindrel::ClockOptions::replaceFileStore({{options}});
    if (!zone.empty()) {
        if (!kit::Calendar::inTimeZone(zone)) return fail("unknown time zone " + zone);
        setenv("TZ", zone.c_str(), 1);
        tzset();
    }
    int width = 0, height = 0, consumed = 0;
    if (std::sscanf(size.c_str(), "%dx%d%n", &width, &height, &consumed) != 2 ||
        consumed != int(size.size()) || width < 1 || height < 1 || width > 16384 || height > 16384)
        return fail("bad --size " + size);
    request.size = {double(width), double(height)};
    const auto date = tindrel::parseLocalTime(time);
    if (!date) return fail("bad --time " + time);
    request.date = *date;

    const std::string missing = (isFace ? "no face \"" : "no clock \"") + request.clockID + "\"";
    if (isFace ? !tindrel::FaceRegistry::face(request.clockID)
               : !tindrel::ClockBundleRegistry::registeredClockIDs().contains(request.clockID))
        return fail(missing);
    // Nothing runs the main loop here, so work a face would finish in the
    // background is done before the picture is taken.
    tindrel::OfflineRendering::synchronous = true;
    const auto image = isFace ? tindrel::snapshotFace(request) : tindrel::snapshotClock(request);
    if (!image) return fail(missing);
    if (!image->savePNG(out)) return fail("cannot write " + out);
    return 0;
}
