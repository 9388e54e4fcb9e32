// The font files shipped with the clocks, registered once per process so that
// faces and renderers can create them by PostScript name.
#pragma once

namespace tindrel {

struct BundledFonts {
    struct PostScriptName {
        static constexpr const char* commitMono500 = "CommitMono-500Regular";
        static constexpr const char* instrumentCond75Bold = "InstrumentSansCond75-Bold";
        static constexpr const char* schibstedRegular = "SchibstedGrotesk-Regular";
        static constexpr const char* schibstedMedium = "SchibstedGrotesk-Medium";
        static constexpr const char* schibstedSemiBold = "SchibstedGrotesk-SemiBold";
    };

    // Registers the shipped files the first time; later calls do nothing, and a
    // registration that failed is not retried. A missing file is skipped.
    static void registerAll();
};

}  // namespace tindrel
