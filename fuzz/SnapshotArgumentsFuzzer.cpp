// The snapshot tool's command line, split at NULs: whatever comes in, the
// outcome is a request whose numbers are in range and whose date exists, or
// one printable, short line of complaint.
#include <cctype>

#include "fuzz/FuzzInput.h"
#include "tools/snapshot/ClockSnapshot.h"
#include "tools/snapshot/SnapshotArguments.h"

using namespace tindrel;
using namespace tindrel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::vector<std::string> args{std::string()};
    for (std::size_t i = 0; i < size; ++i) {
        if (data[i] == 0)
            args.emplace_back();
        else
            args.back() += static_cast<char>(data[i]);
    }
    for (const std::string& arg : args) {
        if (const std::optional<kit::DateComponents> c = parseDateTime(arg)) {
            FUZZ_CHECK(c->month >= 1 && c->month <= 12 && c->day >= 1 && c->day <= 31);
            FUZZ_CHECK(c->hour <= 23 && c->minute <= 59 && c->second <= 59);
            FUZZ_CHECK(c->nanosecond >= 0 && c->nanosecond < 1'000'000'000);
        }
    }

    const SnapshotArguments parsed = parseSnapshotArguments(args);
    if (parsed.help) return 0;
    if (!parsed.error.empty()) {
        FUZZ_CHECK(printableLine(parsed.error) && parsed.error.size() < 256);
        return 0;
    }
    FUZZ_CHECK(parsed.clockID.empty() != parsed.faceID.empty());
    FUZZ_CHECK(!parsed.out.empty() && parseDateTime(parsed.time).has_value());
    // The name says what is written: .png, or .svg for shapes, in any case.
    std::string ending = parsed.out.substr(parsed.out.size() >= 4 ? parsed.out.size() - 4 : 0);
    for (char& c : ending) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    FUZZ_CHECK(ending == (parsed.shapes ? ".svg" : ".png"));
    FUZZ_CHECK(parsed.scale >= 1 && parsed.scale <= 8 && parsed.frames >= 1 && parsed.frames <= 100000);
    const long width = parsed.width * parsed.scale, height = parsed.height * parsed.scale;
    FUZZ_CHECK(width >= 1 && height >= 1 && width <= kLargestPictureSide && height <= kLargestPictureSide);
    FUZZ_CHECK(width * height <= kLargestPicturePixels);
    return 0;
}
