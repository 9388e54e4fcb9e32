// The screen saver's principal view: shows one clock at a time, picked by the
// saved mode, live on full screen or as snapshots of an off-screen clock in a preview.
#pragma once

#include <cstddef>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "kit/views/View.h"
#include "rendering/OffscreenPreview.h"
#include "screensaver/SaverClockChoice.h"
#include "screensaver/ScreenSaverDefaults.h"

namespace Gtk {
class Window;
}

namespace tindrel {

class ConfigureSheetController;

class TindrelView : public kit::View {
public:
    // What the view reaches outside itself, so tests can stand in for it.
    struct Environment {
        // The settings store; null means there is none.
        std::shared_ptr<ScreenSaverDefaults> defaults;
        // The clocks the saver may show, in catalogue order.
        std::function<std::vector<std::string>()> pool;
        // A new renderer for a clock with a fresh time provider; null for an
        // unknown clock.
        std::function<std::shared_ptr<kit::View>(const std::string& clockID)> makeRenderer;
        SaverClockChoice::RandomIndex randomIndex;
        // The local hour now, for the preview's background.
        std::function<int()> currentHour;
        // A repeating timer on the main loop; dropping the token stops it.
        std::function<std::shared_ptr<void>(double periodSeconds, std::function<void()> fire)>
            scheduleRepeating;

        // The module's defaults file, the catalogue's screen saver clocks, the
        // bundle table, the system's random generator, the user's calendar and
        // the main loop.
        static Environment production();
    };

    // The name the defaults file is kept under.
    static constexpr const char* moduleName = "screensaver";
    static constexpr double defaultAnimationTimeInterval = 1.0 / 60;
    static constexpr double fullScreenStaleThreshold = 0.1;
    static constexpr double previewStaleThreshold = 0;
    static constexpr long long defaultCycleInterval = 5;

    TindrelView(const kit::Rect& frame, bool isPreview, Environment environment);
    static std::shared_ptr<TindrelView> make(const kit::Rect& frame, bool isPreview);
    static std::shared_ptr<TindrelView> make(const kit::Rect& frame, bool isPreview, Environment environment);
    ~TindrelView() override;

    // --- what the host calls ---------------------------------------------------------
    // Loads the clock for the saved mode and, in cycle and random modes, starts
    // the timer that changes it.
    void startAnimation();
    // Drops the timer and the clock.
    void stopAnimation();
    // Once per animationTimeInterval() while animating: the preview renders and
    // snapshots a frame; full screen only fills in when the display link stalls.
    void animateOneFrame();

    bool isPreview() const { return isPreview_; }
    bool isAnimating() const { return isAnimating_; }
    // 1/60 s; a preview asks for frames only as often as its pixels can show
    // a change (OffscreenPreview::refreshInterval).
    double animationTimeInterval() const { return animationTimeInterval_; }
    void setAnimationTimeInterval(double seconds) { animationTimeInterval_ = seconds; }
    // The settings sheet: one controller a process, shared from the first
    // request until its window has closed. configureSheet() hands out its
    // window (the same one while it is open); it needs GTK, and is defined
    // with the sheet.
    bool hasConfigureSheet() const { return true; }
    Gtk::Window* configureSheet();
    static std::shared_ptr<ConfigureSheetController> sharedConfigController;

    // --- state -----------------------------------------------------------------------
    const std::shared_ptr<kit::View>& rendererView() const { return rendererView_; }
    std::size_t currentClockIndex() const { return currentClockIndex_; }
    const std::shared_ptr<ScreenSaverDefaults>& defaults() const { return environment_.defaults; }

private:
    void commonInit();
    void registerDefaults();
    std::string mode() const;
    void loadSelectedClock();
    void loadClock(const std::string& clockID);
    void showNothing();
    void startCycleTimer();
    void advanceClock();
    void snapshotPreview();

    const bool isPreview_;
    Environment environment_;
    std::shared_ptr<kit::View> rendererView_;
    // The preview's off-screen clock.
    std::unique_ptr<OffscreenPreview> preview_;
    std::shared_ptr<void> cycleTimer_;
    std::size_t currentClockIndex_ = 0;
    double animationTimeInterval_ = 0;
    bool isAnimating_ = false;
};

}  // namespace tindrel
