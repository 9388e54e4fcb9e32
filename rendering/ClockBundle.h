// A clock is a bundle and a renderer: the bundle names the clock, declares its
// options and builds its renderer. Bundles are types with static members only;
// the registry keeps one type-erased entry per clock.
#pragma once

#include <concepts>
#include <memory>
#include <string>
#include <vector>

#include "rendering/ClockOptions.h"
#include "rendering/DisplayLinkView.h"
#include "rendering/TimeProvider.h"

namespace tindrel {

template <class B>
concept ClockBundle = requires(std::shared_ptr<TimeProvider> timeProvider) {
    { B::clockID } -> std::convertible_to<std::string>;
    { B::makeView(timeProvider) } -> std::convertible_to<std::shared_ptr<DisplayLinkView>>;
};

// The bundle's options, or none when it declares no `options()`.
template <ClockBundle B>
std::vector<ClockOption> bundleOptions() {
    if constexpr (requires { B::options(); }) {
        return B::options();
    } else {
        return {};
    }
}

}  // namespace tindrel
