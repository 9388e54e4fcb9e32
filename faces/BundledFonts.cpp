/*
 * Registers the bundled font files with the font registry once per process, skipping any whose
 * resource path cannot be found.
 */
#include "faces/BundledFonts.h"

#include <optional>
#include <string>

#include "kit/foundation/Paths.h"
#include "kit/text/FontRegistry.h"

namespace tindrel {

namespace {

struct FontFile {
    const char* name;
    const char* extension;
};

constexpr FontFile kResources[] = {
    {"CommitMono-500", "otf"},
    {"InstrumentSansCond75-Bold", "ttf"},
    {"SchibstedGrotesk-Regular", "ttf"},
    {"SchibstedGrotesk-Medium", "ttf"},
    {"SchibstedGrotesk-SemiBold", "ttf"},
};

// Set before the loop, so later calls do nothing even when some files were missing.
bool didRegister = false;

}  // namespace

void BundledFonts::registerAll() {
    if (didRegister) return;
    didRegister = true;
    for (const FontFile& file : kResources) {
        const std::optional<std::string> path =
            kit::resourcePath(std::string("fonts/") + file.name + "." + file.extension);
        if (!path) continue;
        // Already registered by another copy of the library in this process: fine.
        (void)kit::FontRegistry::registerFile(*path);
    }
}

}  // namespace tindrel
