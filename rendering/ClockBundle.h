// A clock is a bundle and a renderer: the bundle names the clock, declares its
// options and builds its renderer. Bundles are types with static members only
// (every clock's is a RendererBundle); the registry keeps one
// type-erased entry per clock.
#pragma once

#include <algorithm>
#include <concepts>
#include <cstddef>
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

// A clock identifier written as a template argument.
template <std::size_t N>
struct ClockIdentifier {
    constexpr ClockIdentifier(const char (&text)[N]) { std::copy_n(text, N, chars); }
    char chars[N];
};

// What a bundle without options derives from: the empty default applies.
struct NoClockOptions {};

// The bundle of clock `ID`: its options (if any) from `Options`, and a new
// `Renderer` built from the time provider on every call.
template <ClockIdentifier ID, class Renderer, class Options = NoClockOptions>
struct RendererBundle : Options {
    static constexpr const char* clockID = ID.chars;
    static std::shared_ptr<DisplayLinkView> makeView(std::shared_ptr<TimeProvider> timeProvider) {
        return std::make_shared<Renderer>(std::move(timeProvider));
    }
};

}  // namespace tindrel
