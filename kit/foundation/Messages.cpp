#include "kit/foundation/Messages.h"

namespace kit {

std::string quotedForMessage(std::string_view text) {
    constexpr std::size_t longest = 64;
    std::string out = "\"";
    for (std::size_t i = 0; i < text.size() && i < longest; ++i) {
        const unsigned char c = static_cast<unsigned char>(text[i]);
        // Bytes above ASCII may be C1 controls to a terminal, or half a
        // character once cut.
        out += (c < 0x20 || c >= 0x7f) ? '?' : static_cast<char>(c);
    }
    if (text.size() > longest) out += "...";
    return out + "\"";
}

}  // namespace kit
