#include "kit/foundation/Json.h"

#include <cmath>
#include <utility>
#include <vector>

namespace kit {

namespace {

// The bracket depth of the text, strings skipped. Only a guard: the parser
// still decides whether the text is valid.
bool nestsTooDeep(const std::string& text) {
    int depth = 0;
    bool inString = false;
    bool escaped = false;
    for (char ch : text) {
        if (inString) {
            if (escaped) {
                escaped = false;
            } else if (ch == '\\') {
                escaped = true;
            } else if (ch == '"') {
                inString = false;
            }
            continue;
        }
        switch (ch) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                if (++depth > kMaxJsonDepth) return true;
                break;
            case ']':
            case '}':
                --depth;
                break;
            default:
                break;
        }
    }
    return false;
}

// Walks the value without recursion; false for what JSON cannot carry.
bool encodable(const Json& root) {
    std::vector<std::pair<const Json*, int>> pending{{&root, 0}};
    while (!pending.empty()) {
        auto [value, depth] = pending.back();
        pending.pop_back();
        if (value->is_discarded()) return false;
        if (value->is_number_float() && !std::isfinite(value->get<double>())) return false;
        if (value->is_structured()) {
            if (depth + 1 > kMaxJsonDepth) return false;
            for (const auto& child : *value) pending.emplace_back(&child, depth + 1);
        }
    }
    return true;
}

}  // namespace

std::optional<Json> parseJson(const std::string& text) {
    // The parser takes a NUL for the end of the text and would accept
    // whatever follows it unread.
    if (text.find('\0') != std::string::npos) return std::nullopt;
    if (nestsTooDeep(text)) return std::nullopt;
    Json value = Json::parse(text, nullptr, /*allow_exceptions=*/false, /*ignore_comments=*/false);
    if (value.is_discarded()) return std::nullopt;
    return value;
}

std::optional<std::string> writeJson(const Json& value) {
    if (!encodable(value)) return std::nullopt;
    try {
        return value.dump(-1, ' ', false, Json::error_handler_t::strict);
    } catch (const Json::exception&) {
        return std::nullopt;  // a string that is not UTF-8
    }
}

}  // namespace kit
