// HOME and the XDG folders pointed into one fresh temporary folder for as long
// as it lives, so that nothing a test runs, in its own process or in one it
// starts, reads or writes the user's files through them. Every test program
// runs under one. The home of the user database, where the clock options keep
// their second copy, cannot be moved this way: tests replace that store
// in-process.
#pragma once

#include <string>

#include "tests/support/ScopedEnv.h"
#include "tests/support/TemporaryFolder.h"

namespace tindrel::testing {

class ScratchHome {
public:
    ScratchHome()
        : home_("HOME", folder_.path()),
          config_("XDG_CONFIG_HOME", folder_ / "config"),
          data_("XDG_DATA_HOME", folder_ / "data"),
          cache_("XDG_CACHE_HOME", folder_ / "cache") {}

    const std::string& path() const { return folder_.path(); }
    std::string configFolder() const { return folder_ / "config"; }
    std::string dataFolder() const { return folder_ / "data"; }

private:
    TemporaryFolder folder_;
    ScopedEnv home_, config_, data_, cache_;
};

}  // namespace tindrel::testing
