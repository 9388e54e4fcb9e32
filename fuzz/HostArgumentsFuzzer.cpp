// The screen saver's command line and the daemon's window variable: the first
// byte says whether the variable is set, the rest is the variable and the
// arguments, split at NULs. Whatever comes in, the outcome is one window or one
// printable, short line of complaint.
#include "fuzz/FuzzInput.h"
#include "kit/x11/X11WindowRequest.h"

using namespace tindrel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size == 0) return 0;
    const bool variableSet = data[0] & 1;
    std::vector<std::string> parts{std::string()};
    for (std::size_t i = 1; i < size; ++i) {
        if (data[i] == 0)
            parts.emplace_back();
        else
            parts.back() += static_cast<char>(data[i]);
    }
    const std::string variable = variableSet ? parts.front() : std::string();
    const std::vector<std::string> args(parts.begin() + 1, parts.end());

    for (const std::string& part : parts) {
        if (const std::optional<unsigned long> id = kit::parseWindowID(part)) {
            FUZZ_CHECK(*id != 0 && *id <= 0xffffffffUL);
            FUZZ_CHECK(kit::parseWindowID(std::to_string(*id)) == id);
        }
        const std::string quoted = kit::quotedForMessage(part);
        FUZZ_CHECK(printableLine(quoted) && quoted.size() <= 64 + 5);
    }

    const kit::X11HostArguments parsed =
        kit::parseX11HostArguments(args, variableSet ? variable.c_str() : nullptr);
    if (!parsed.error.empty()) {
        FUZZ_CHECK(printableLine(parsed.error) && parsed.error.size() < 160);
        return 0;
    }
    FUZZ_CHECK(parsed.rest.size() <= args.size());
    if (parsed.request.kind == kit::X11WindowRequest::Kind::handedWindow)
        FUZZ_CHECK(parsed.request.windowID != 0 && parsed.request.windowID <= 0xffffffffUL);
    else
        FUZZ_CHECK(parsed.request.windowID == 0);
    return 0;
}
