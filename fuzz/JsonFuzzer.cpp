// JSON text from any file the programs read: parsed strictly, and whatever
// parses and can be written comes back from its own text unchanged.
#include <cmath>

#include "fuzz/FuzzInput.h"
#include "kit/foundation/Json.h"

using namespace tindrel::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const std::string input = text(data, size);
    const std::optional<kit::Json> value = kit::parseJson(input);
    if (!value) return 0;
    FUZZ_CHECK(input.find('\0') == std::string::npos);
    const std::optional<std::string> written = kit::writeJson(*value);
    if (!written) return 0;
    const std::optional<kit::Json> again = kit::parseJson(*written);
    FUZZ_CHECK(again.has_value());
    FUZZ_CHECK(*again == *value);
    FUZZ_CHECK(kit::writeJson(*again) == written);
    return 0;
}
