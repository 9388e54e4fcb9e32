// The base view of every clock renderer: it owns the display link while the
// view is in a window, turns each frame's target timestamp into a wall-clock
// date, keeps the day or night theme, and calls the renderer's tick(). A
// renderer that says when its picture next changes lets the link sleep until
// then. Hosts that keep a renderer off screen drive it with primeTheme() and
// tickIfStale().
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
    // The longest a link sleeps, however far off the next change: the wall
    // clock is read only on frames, and a machine back from suspend, a clock
    // that was set or a new time zone show within it.
    static constexpr double longestSleep = 1.0;
    static const kit::TimingFunction& themeFadeTiming();

    const std::shared_ptr<TimeProvider>& timeProvider() const { return timeProvider_; }
    Theme currentTheme() const { return currentTheme_; }

    // Forces a frame when the display link has been silent for longer than
    // `staleThreshold` seconds (always, for a view that never had one). A
    // link asleep until the renderer's next change is silent by design: it
    // counts as stalled only that long past the moment it was due.
    void tickIfStale(double staleThreshold);
    // Sets the theme and restyles for it, changed or not.
    void primeTheme(Theme theme);

    // A fixed media time for mediaNow(); nothing in the programs sets it.
    std::optional<double> mediaTimeOverride;
    double mediaNow() const;

    // --- what renderers override ---------------------------------------------------
    // Per-frame work for the wall-clock date of the frame.
    virtual void tick(kit::Date date);
    // Asked after each tick: the wall-clock moment after `date` (the date of
    // that tick) at which the picture next changes, frames before it showing
    // nothing new; nothing when any frame may change it (a fade of its own
    // running), which is also the base's answer. Layer animations need not
    // be counted: hosts keep the display's pace while they run. The link
    // sleeps until then, at most longestSleep, and is woken for the change
    // of theme at 06:00 and 18:00 whatever the answer.
    virtual std::optional<kit::Date> nextChangeTime(kit::Date date) const;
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

protected:
    // The next display frame ticks, whatever nextChangeTime() said: for a
    // change that comes from outside the clock (an option read again).
    void setNeedsTick();

private:
    void startDisplayLink();
    // Returns the date of the frame.
    kit::Date performTick(double t);
    // The media time before which the link need not fire again, after a
    // tick at media time `t` that showed `date`.
    double sleepsUntil(double t, kit::Date date) const;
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
    bool needsTick_ = false;
};

}  // namespace tindrel
