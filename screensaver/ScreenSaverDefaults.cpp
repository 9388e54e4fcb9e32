#include "screensaver/ScreenSaverDefaults.h"

#include <map>

#include "kit/foundation/Paths.h"

namespace tindrel {

std::string ScreenSaverDefaults::fileForModule(const std::string& moduleName) {
    return kit::xdgConfigHome() + "/tindrel/" + moduleName + ".json";
}

std::shared_ptr<ScreenSaverDefaults> ScreenSaverDefaults::forModule(const std::string& moduleName) {
    if (!kit::Defaults::fileForSuite(moduleName)) return nullptr;
    // One store per module and process, as every reader must see every write.
    static std::map<std::string, std::shared_ptr<ScreenSaverDefaults>> stores;
    auto& store = stores[moduleName];
    if (!store) store = std::make_shared<ScreenSaverDefaults>(fileForModule(moduleName));
    return store;
}

}  // namespace tindrel
