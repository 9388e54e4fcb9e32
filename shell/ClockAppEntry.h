// What a single-clock program is made of: an entry type naming its clock's
// bundle, and the scene every such program shows. A program's main() is
// `return tindrel::runClockApp<MyClockApp>(argc, argv);`.
#pragma once

#include <concepts>
#include <memory>
#include <string>

#include "rendering/ClockBundle.h"
#include "shell/ClockAbout.h"
#include "shell/ClockApplication.h"

namespace tindrel {

// One window showing the renderer of bundle B, as ClockApplication describes.
template <ClockBundle B>
class ClockAppScene {
public:
    ClockAppScene() = default;

    static ClockScene scene() {
        return {B::clockID, [](std::shared_ptr<TimeProvider> timeProvider) {
                    return std::shared_ptr<DisplayLinkView>(B::makeView(std::move(timeProvider)));
                }};
    }
    static std::string aboutItemTitle() { return ClockAbout::itemTitle(B::clockID); }
    int run(int argc, char** argv) const { return ClockApplication::main(scene(), argc, argv); }
};

// An application's entry type: no state, and a `Bundle` naming its clock.
template <class E>
concept ClockAppEntry = ClockBundle<typename E::Bundle> && std::default_initializable<E>;

template <ClockAppEntry E>
int runClockApp(int argc, char** argv) {
    (void)E{};  // the entry exists only to start the application
    return ClockAppScene<typename E::Bundle>().run(argc, argv);
}

}  // namespace tindrel
