// Strict JSON reading and compact writing. Parse errors are values, never
// exceptions that escape.
#pragma once

#include <nlohmann/json.hpp>
#include <optional>
#include <string>

namespace kit {

using Json = nlohmann::json;

// Nothing when the text is not exactly one JSON value (trailing garbage,
// comments and invalid UTF-8 are errors).
std::optional<Json> parseJson(const std::string& text);
// Compact text, no added whitespace; nothing when the value cannot be encoded.
std::optional<std::string> writeJson(const Json& value);

}  // namespace kit
