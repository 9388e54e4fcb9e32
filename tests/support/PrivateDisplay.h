// A private X display for window tests: Xvfb on a free display number with
// openbox managing its windows, so that a test owns its screen, pointer and
// keyboard. Both end, by their process ids, when the display goes.
#pragma once

#include <memory>
#include <string>

#include "tests/support/ChildProcess.h"

namespace tindrel::testing {

class PrivateDisplay {
public:
    // `screen` as Xvfb takes it: WIDTHxHEIGHTxDEPTH.
    explicit PrivateDisplay(const std::string& screen = "1920x1080x24");
    ~PrivateDisplay();
    PrivateDisplay(const PrivateDisplay&) = delete;
    PrivateDisplay& operator=(const PrivateDisplay&) = delete;

    bool isOpen() const { return !name_.empty(); }
    // ":150" and so on.
    const std::string& name() const { return name_; }

    // Ends the server under its clients, by its process id, as a server
    // that stops or fails does; the display is gone from then on.
    void endServer();

private:
    std::unique_ptr<ChildProcess> server_;
    std::unique_ptr<ChildProcess> windowManager_;
    std::string name_;
};

}  // namespace tindrel::testing
