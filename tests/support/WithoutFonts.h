// Runs a test's body where fontconfig knows no font at all: in a forked copy
// of the test that has not yet read fontconfig's configuration, given one
// that lists none, with what it writes on standard error kept.
#pragma once

#include <fcntl.h>
#include <stdlib.h>
#include <unistd.h>

#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "tests/support/ChildProcess.h"
#include "tests/support/TemporaryFolder.h"

namespace tindrel::testing {

struct WithoutFontsRun {
    // What the body returned, or nothing when it did not end in time.
    std::optional<int> status;
    // All it wrote on standard error.
    std::string said;
};

inline WithoutFontsRun runWithoutFonts(const std::function<int()>& body, double seconds) {
    const TemporaryFolder folder;
    const std::string config = folder.write("fonts.conf", "<fontconfig></fontconfig>\n");
    const std::string errors = folder / "errors";
    ChildProcess child = ChildProcess::fork([&] {
        const int stream = open(errors.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (stream < 0 || dup2(stream, STDERR_FILENO) < 0) return 64;
        setenv("FONTCONFIG_FILE", config.c_str(), 1);
        return body();
    });
    WithoutFontsRun run;
    run.status = child.waitForExit(seconds);
    std::ifstream file(errors);
    run.said.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    return run;
}

}  // namespace tindrel::testing
