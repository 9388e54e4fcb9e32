// Places on disk: the user's real home folder, the XDG folders, and the
// program's resources.
#pragma once

#include <optional>
#include <string>

namespace kit {

// The home directory of the current user id from the user database
// (getpwuid), not $HOME; $HOME only when the database has no entry.
std::string realHomeDirectory();
// $XDG_CONFIG_HOME when it is an absolute path, else <real home>/.config.
std::string xdgConfigHome();
// $XDG_DATA_HOME when it is an absolute path, else <real home>/.local/share.
std::string xdgDataHome();
// The full path of a resource file ("clocks.json", "fonts/X.ttf"): under the
// install prefix's data folder when the program runs installed, else in the
// source tree's resources folder. Nothing when the file is not there, and for
// a path that would leave the folder (absolute, or with a ".." part).
std::optional<std::string> resourcePath(const std::string& relative);
// The folder resources are read from.
std::string resourceDirectory();
// A folder of the install a program at `executable` belongs to, for a
// program in <prefix>/bin or in <prefix>/libexec/tindrel: <prefix>/`folder`,
// or `folder` itself when it is absolute; empty when there is no such folder.
std::string installedFolderFor(const std::string& executable, const std::string& folder);
// The data folder of that install (<prefix>/<datadir>/tindrel); empty when
// there is none.
std::string installedResourceFolderFor(const std::string& executable);
// The running program's own file (from /proc/self/exe); empty when unknown.
std::string executablePath();
// The folder a path names a file in: "." for a bare name, "/" for a file at
// the root.
std::string parentFolder(const std::string& path);
// Tests point resources at a fixture folder; an empty folder restores the
// normal lookup.
void setResourceDirectoryOverride(const std::string& folder);

}  // namespace kit
