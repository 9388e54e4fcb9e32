// The snapshot tool's command line, read strictly: whole numbers in range,
// dates and times that exist, and one quoted line naming the first fault.
#pragma once

#include <optional>
#include <string>
#include <vector>

namespace tindrel {

// The largest picture the tool makes, in pixels: a side, and in all (a
// quarter of a gigabyte of pixels).
inline constexpr long kLargestPictureSide = 16384;
inline constexpr long kLargestPicturePixels = 16384L * 4096;

struct SnapshotArguments {
    bool help = false;
    // Exactly one of the two names a clock.
    std::string clockID;
    std::string faceID;
    std::string time;  // checked to name a date that exists; read in the zone later
    std::string zone;  // empty: the system's zone
    std::string options;
    std::string out;      // ends in .png, or .svg for a clock kept as shapes (either in any case)
    bool shapes = false;  // out ends in .svg
    long width = 0;       // points
    long height = 0;
    int scale = 1;
    int frames = 1;
    // One line, input quoted; empty when the arguments are usable.
    std::string error;
};

// The arguments after the program's name.
SnapshotArguments parseSnapshotArguments(const std::vector<std::string>& args);

}  // namespace tindrel
