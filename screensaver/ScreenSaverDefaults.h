// The screen saver's own settings: a defaults file of its module that the
// saver and its settings window, two processes, share by merging on synchronize().
#pragma once

#include <memory>
#include <string>

#include "kit/foundation/Defaults.h"

namespace tindrel {

class ScreenSaverDefaults : public kit::Defaults {
public:
    // The process's one store of a module, kept in
    // $XDG_CONFIG_HOME/tindrel/<moduleName>.json. Null
    // when the module name cannot name a file there.
    static std::shared_ptr<ScreenSaverDefaults> forModule(const std::string& moduleName);
    static std::string fileForModule(const std::string& moduleName);

    // A store over any file; it is read on first use, not here.
    using kit::Defaults::Defaults;
};

}  // namespace tindrel
