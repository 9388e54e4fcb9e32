// Strict JSON reading and compact writing. Parse errors are values, never
// exceptions that escape.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kit {

using Json = nlohmann::json;

// Deeper nesting than this is refused both ways: the writer recurses, and a
// hostile file must not be able to exhaust the stack.
inline constexpr int kMaxJsonDepth = 512;

// Nothing when the text is not exactly one JSON value (trailing garbage,
// comments, invalid UTF-8 and a NUL anywhere are errors) or nests deeper than
// kMaxJsonDepth.
std::optional<Json> parseJson(const std::string& text);
// Compact text, no added whitespace; nothing when the value cannot be encoded
// (a string that is not UTF-8, a NaN or infinite number, too deep a nesting).
std::optional<std::string> writeJson(const Json& value);

}  // namespace kit
