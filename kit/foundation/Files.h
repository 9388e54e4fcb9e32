// Whole-file reads and atomic writes. Failures are returned, never thrown.
#pragma once

#include <optional>
#include <string>

namespace kit {

std::optional<std::string> readFile(const std::string& path);
// Writes to a temporary file in the same folder, flushes it to disk, then
// renames it over `path`, so a reader sees the old or the new file, never a
// partial one. A new file gets mode 0644 less the umask; an existing one keeps
// its permissions. False on any failure (the target is then unchanged).
bool writeFileAtomically(const std::string& path, const std::string& bytes);
// mkdir -p; true when the folder exists afterwards.
bool createDirectories(const std::string& path);
bool fileExists(const std::string& path);

}  // namespace kit
