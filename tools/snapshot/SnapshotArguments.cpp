/*
 * Reads the tool's arguments into a SnapshotArguments and stops at the first fault, with a
 * one-line message in its error field. Option values go first into named slots. Then come, in
 * order, the required options, the output name, the numbers, the time and the zone, and last the
 * picture's pixel size. Numbers come through wholeNumber, whose saturation keeps over-long digit
 * strings from wrapping. Each refusal quotes the user's text.
 */
#include "tools/snapshot/SnapshotArguments.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <string_view>

#include "kit/foundation/Calendar.h"
#include "kit/foundation/Messages.h"
#include "tools/snapshot/ClockSnapshot.h"

namespace tindrel {

namespace {

constexpr int kLargestScale = 8;
constexpr int kMostFrames = 100000;

// Digits only, no sign or space; values past `saturation` read as it, so a
// number too long to hold is still "too large" rather than a wrapped one.
std::optional<long> wholeNumber(const std::string& text, long saturation) {
    if (text.empty()) return std::nullopt;
    long value = 0;
    for (const char c : text) {
        if (c < '0' || c > '9') return std::nullopt;
        // value never exceeds saturation, so value * 10 cannot overflow while saturation stays
        // below LONG_MAX / 10. With saturation 9, "123" reads as 1, then 9, then 9.
        value = std::min(saturation, value * 10 + (c - '0'));
    }
    return value;
}

std::string quoted(const std::string& text) {
    return kit::quotedForMessage(text);
}

// Whether the name ends in the suffix, in any case: X.PNG is as much a PNG name as x.png.
bool endsWith(const std::string& name, std::string_view suffix) {
    // The suffix is compared as given against the name's lowered last characters, so a suffix must
    // be written in lower case to match.
    return name.size() >= suffix.size() &&
           std::equal(suffix.begin(), suffix.end(), name.end() - std::ptrdiff_t(suffix.size()),
                      [](char a, char b) { return a == std::tolower(static_cast<unsigned char>(b)); });
}

}  // namespace

SnapshotArguments parseSnapshotArguments(const std::vector<std::string>& args) {
    SnapshotArguments result;
    const auto refuse = [&](std::string message) {
        result.error = std::move(message);
        return result;
    };
    std::string size, scale, frames;
    // Each slot ties an option name to the string it fills. given marks the option as seen, so a
    // repeat can be refused.
    struct Slot {
        const char* name;
        std::string* value;
        bool given = false;
    } slots[] = {{"--clock", &result.clockID}, {"--face", &result.faceID},
                 {"--time", &result.time},     {"--size", &size},
                 {"--scale", &scale},          {"--tz", &result.zone},
                 {"--frames", &frames},        {"--options", &result.options},
                 {"--out", &result.out}};
    for (std::size_t i = 0; i < args.size(); ++i) {
        const std::string& arg = args[i];
        // Help wins over anything after it, but a fault earlier in the list has already returned.
        if (arg == "--help" || arg == "-h") {
            result.help = true;
            return result;
        }
        Slot* slot = nullptr;
        // Names are compared whole, so "--clock=x" is an unknown option, not --clock with a value.
        for (Slot& s : slots)
            if (arg == s.name) slot = &s;
        if (!slot) return refuse("unknown option " + quoted(arg) + " (see --help)");
        if (slot->given) return refuse(std::string(slot->name) + " given twice");
        if (i + 1 >= args.size()) return refuse("missing value after " + arg);
        slot->given = true;
        *slot->value = args[++i];
        if (slot->value->empty()) return refuse("empty value after " + arg);
    }
    // Equal emptiness means either neither name or both names were given.
    if (result.clockID.empty() == result.faceID.empty())
        return refuse(result.clockID.empty() ? "needs --clock or --face (see --help)"
                                             : "takes --clock or --face, not both");
    if (result.time.empty()) return refuse("needs --time (see --help)");
    if (size.empty()) return refuse("needs --size (see --help)");
    if (result.out.empty()) return refuse("needs --out (see --help)");
    // The name says what the file holds; a picture under another name would
    // be taken for what it is not.
    result.shapes = endsWith(result.out, ".svg");
    if (!result.shapes && !endsWith(result.out, ".png"))
        return refuse("bad --out " + quoted(result.out) +
                      ": the picture is PNG, so the name ends in .png (or .svg to keep a clock as shapes)");

    // The first x splits WxH: "800x600" gives 800 and 600. "800", "x600" and "800x600x2" all fail,
    // since wholeNumber refuses an empty or non-digit part.
    const std::size_t by = size.find('x');
    // Sides saturate at LONG_MAX / 16, and scale is at most 8, so the pixel sizes below stay under
    // LONG_MAX / 2.
    const auto width =
        by == std::string::npos ? std::nullopt : wholeNumber(size.substr(0, by), LONG_MAX / 16);
    const auto height =
        by == std::string::npos ? std::nullopt : wholeNumber(size.substr(by + 1), LONG_MAX / 16);
    if (!width || !height)
        return refuse("bad --size " + quoted(size) + ": WxH in whole points, such as 800x600");
    result.width = *width;
    result.height = *height;
    if (!scale.empty()) {
        // Saturating one past the limit makes any longer number read as out of range: "100" reads
        // as 9 and is refused.
        const auto value = wholeNumber(scale, kLargestScale + 1);
        if (!value || *value < 1 || *value > kLargestScale)
            return refuse("bad --scale " + quoted(scale) + ": a whole number from 1 to " +
                          std::to_string(kLargestScale));
        result.scale = int(*value);
    }
    if (!frames.empty()) {
        // The same rule applies to frames, which saturate at 100001.
        const auto value = wholeNumber(frames, kMostFrames + 1);
        if (!value || *value < 1 || *value > kMostFrames)
            return refuse("bad --frames " + quoted(frames) + ": a whole number from 1 to " +
                          std::to_string(kMostFrames));
        result.frames = int(*value);
    }
    // The parsed value is dropped, because only its existence is checked here.
    if (!parseDateTime(result.time))
        return refuse("bad --time " + quoted(result.time) +
                      ": YYYY-MM-DDTHH:MM:SS, seconds with up to nine decimals, a date and time that exist");
    if (!result.zone.empty() && !kit::Calendar::inTimeZone(result.zone))
        return refuse("unknown time zone " + quoted(result.zone));

    // What the picture will be, as its own fault rather than a failed write.
    const long pixelWidth = result.width * result.scale;
    const long pixelHeight = result.height * result.scale;
    const std::string picture =
        "--size " + quoted(size) + " at --scale " + std::to_string(result.scale) + " makes a picture ";
    const std::string dimensions = std::to_string(pixelWidth) + "x" + std::to_string(pixelHeight) + " pixels";
    if (pixelWidth == 0 || pixelHeight == 0) return refuse(picture + "of " + dimensions + ", which has none");
    if (pixelWidth > kLargestPictureSide || pixelHeight > kLargestPictureSide)
        return refuse(picture + "more than " + std::to_string(kLargestPictureSide) + " pixels a side");
    // The side limits are checked first, so this product is at most 16384 × 16384 and cannot
    // overflow. A 16384x8192 picture passes both side checks and is refused here.
    if (pixelWidth * pixelHeight > kLargestPicturePixels)
        return refuse(picture + "of " + dimensions + ", more than " + std::to_string(kLargestPicturePixels) +
                      " in all");
    return result;
}

}  // namespace tindrel
