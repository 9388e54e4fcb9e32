// Programming errors stop the program with a message: one line on standard
// error, "tindrel: programming error: " and what went wrong, then abort, so
// that a debugger or a core dump shows where. Bad input never comes here; it
// falls back to its documented default.
#pragma once

#include <string_view>

namespace kit {

[[noreturn]] void programmingError(std::string_view message);

}  // namespace kit
