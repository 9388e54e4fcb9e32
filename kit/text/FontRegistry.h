// Process-wide registration of font files, so that fonts shipped with the
// program can be created by PostScript name here and by family name in GTK
// labels (the files are added to fontconfig's current configuration too).
#pragma once

#include <string>

namespace kit {

class FontRegistry {
public:
    // Registers every face in the file. False when the file cannot be read or
    // holds no font, or was registered before (the second call changes nothing).
    static bool registerFile(const std::string& path);
};

}  // namespace kit
