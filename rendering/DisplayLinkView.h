// The base view of every clock renderer: it owns the display link while the
// view is in a window, turns each frame's target timestamp into a wall-clock
// date, keeps the day or night theme, and calls the renderer's tick(). Hosts
// that keep a renderer off screen drive it with primeTheme() and tickIfStale().
#pragma once

#include <functional>
#include <memory>
#include <optional>

#include "faces/Theme.h"
#include "kit/foundation/Date.h"
#include "kit/layers/TimingFunction.h"
#include "kit/views/View.h"
#include "rendering/TimeProvider.h"

namespace tindrel {

class DisplayLinkView : public kit::View {
public:
    explicit DisplayLinkView(std::shared_ptr<TimeProvider> timeProvider);
    ~DisplayLinkView() override;

    static constexpr double themeFadeDuration = 0.5;
    static const kit::TimingFunction& themeFadeTiming();

    const std::shared_ptr<TimeProvider>& timeProvider() const { return timeProvider_; }
    Theme currentTheme() const { return currentTheme_; }

    // Forces a frame when the display link has been silent for longer than
    // `staleThreshold` seconds (always, for a view that never had one).
    void tickIfStale(double staleThreshold);
    // Sets the theme and restyles for it, changed or not.
    void primeTheme(Theme theme);

    // A fixed media time for mediaNow(); nothing in the programs sets it.
    std::optional<double> mediaTimeOverride;
    double mediaNow() const;

    // --- what renderers override ---------------------------------------------------
    // Per-frame work for the wall-clock date of the frame.
    virtual void tick(kit::Date date);
    // Restyle for the theme with the 0.5 s fade; the base fades the view's
    // own background. The first theme a view receives is applied at once,
    // fades and all: there is no earlier look to fade from.
    virtual void themeDidChange(Theme theme);
    // Sets the contents scale of every sublayer below the view's own layer.
    virtual void backingScaleDidChange(double scale);

    // Runs `body` inside a 0.5 s transaction with the theme fade's timing.
    static void withThemeFade(const std::function<void()>& body);

    void viewDidMoveToWindow() override;
    void viewDidChangeBackingProperties() override;

private:
    void startDisplayLink();
    void performTick(double t);
    // Calls themeDidChange(), the first time without any animation.
    void deliverTheme(Theme theme);

    std::shared_ptr<kit::DisplayLink> displayLink_;
    // The window whose host drives displayLink_: a link belongs to one host, so
    // a view that moves straight into another window needs a new one.
    std::weak_ptr<kit::ViewHost> linkWindow_;
    std::shared_ptr<TimeProvider> timeProvider_;
    Theme currentTheme_ = Theme::day;
    bool themeDelivered_ = false;
    double lastDisplayLinkTickAt_ = 0;
};

}  // namespace tindrel
