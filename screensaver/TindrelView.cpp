/*
 * The screen saver view. On startAnimation it reads the mode and saved clock from the shared
 * defaults, lets SaverClockChoice pick the clock and builds its renderer, then in cycle and random
 * modes starts a repeating timer whose fires call advanceClock. Full screen adds the renderer as a
 * live subview; a preview keeps it off screen in an OffscreenPreview and copies snapshots of it
 * into its own layer each frame. Everything outside the view comes through Environment.
 */
#include "screensaver/TindrelView.h"

#include <random>

#include "faces/Theme.h"
#include "kit/foundation/Calendar.h"
#include "kit/foundation/MainQueue.h"
#include "kit/layers/Transaction.h"
#include "rendering/ClockBundleRegistry.h"
#include "rendering/ClockRegistry.h"
#include "rendering/DisplayLinkView.h"
#include "rendering/SaverClockPool.h"
#include "rendering/TimeProvider.h"
#include "screensaver/ClockOptionsDefaultsBacking.h"

namespace tindrel {

namespace {

constexpr const char* kSelectedClockIDKey = "SelectedClockID";
constexpr const char* kModeKey = "Mode";
constexpr const char* kCycleIntervalKey = "CycleInterval";

}  // namespace

TindrelView::Environment TindrelView::Environment::production() {
    Environment env;
    env.defaults = ScreenSaverDefaults::forModule(moduleName);
    env.pool = [] { return ClockRegistry::shared().launchScreensaverClockIDs(); };
    env.makeRenderer = [](const std::string& clockID) -> std::shared_ptr<kit::View> {
        return ClockBundleRegistry::makeView(clockID, std::make_shared<TimeProvider>());
    };
    env.randomIndex = [](std::size_t upperBound) -> std::size_t {
        // One generator for the process, seeded once and shared by every view; upperBound - 1
        // needs upperBound of at least 1, as RandomIndex requires.
        static std::mt19937_64 generator{std::random_device{}()};
        return std::uniform_int_distribution<std::size_t>(0, upperBound - 1)(generator);
    };
    env.currentHour = [] { return kit::Calendar::current().hour(kit::Date::now()); };
    env.scheduleRepeating = [](double period, std::function<void()> fire) -> std::shared_ptr<void> {
        // The timer itself is the token, so releasing it stops the timer.
        return std::make_shared<kit::Timer>(period, std::move(fire));
    };
    return env;
}

TindrelView::TindrelView(const kit::Rect& frame, bool isPreview, Environment environment)
    : isPreview_(isPreview), environment_(std::move(environment)) {
    // Missing pieces behave as an empty world rather than crash.
    if (!environment_.pool) environment_.pool = [] { return std::vector<std::string>{}; };
    if (!environment_.makeRenderer)
        environment_.makeRenderer = [](const std::string&) { return std::shared_ptr<kit::View>(); };
    if (!environment_.randomIndex) environment_.randomIndex = [](std::size_t) { return std::size_t{0}; };
    if (!environment_.currentHour) environment_.currentHour = [] { return 12; };
    setFrame(frame);
    commonInit();
}

std::shared_ptr<TindrelView> TindrelView::make(const kit::Rect& frame, bool isPreview) {
    return make(frame, isPreview, Environment::production());
}

std::shared_ptr<TindrelView> TindrelView::make(const kit::Rect& frame, bool isPreview,
                                               Environment environment) {
    // Built with make_shared so that weak_from_this works in startCycleTimer; a view not owned by
    // a shared_ptr gets an empty weak pointer, and its timer fires do nothing.
    return std::make_shared<TindrelView>(frame, isPreview, std::move(environment));
}

TindrelView::~TindrelView() = default;

// --- set-up --------------------------------------------------------------------

void TindrelView::commonInit() {
    animationTimeInterval_ = defaultAnimationTimeInterval;
    registerDefaults();
    // The first saver view of the process installs the option store; later
    // views (a preview beside the full screen, a second display) keep it.
    ClockOptionsDefaultsBacking::installIfNeeded(environment_.defaults);
    kit::Transaction::withoutActions([&] { layer()->setBackgroundColor(kit::Color::black()); });
}

void TindrelView::registerDefaults() {
    if (!environment_.defaults) return;
    const std::vector<std::string> pool = environment_.pool();
    // The default selection is the pool's fallback clock, or "" when the pool gives none; the
    // default mode is single and the interval 5 minutes.
    environment_.defaults->registerDefaults({
        {kSelectedClockIDKey, kit::Json(SaverClockPool::fallbackID(pool).value_or(""))},
        {kModeKey, kit::Json(SaverClockChoice::singleMode)},
        {kCycleIntervalKey, kit::Json(defaultCycleInterval)},
    });
}

std::string TindrelView::mode() const {
    if (!environment_.defaults) return SaverClockChoice::singleMode;
    // A missing or non-string mode reads as single.
    return environment_.defaults->string(kModeKey).value_or(SaverClockChoice::singleMode);
}

// --- host calls ----------------------------------------------------------------

void TindrelView::startAnimation() {
    isAnimating_ = true;
    loadSelectedClock();
    // Runs after loadSelectedClock has synchronized, so the timer reads the same mode the clock
    // was picked by.
    startCycleTimer();
}

void TindrelView::stopAnimation() {
    isAnimating_ = false;
    // The timer goes first so that no fire can load a clock after the stop.
    cycleTimer_.reset();
    if (rendererView_) rendererView_->removeFromSuperview();
    rendererView_.reset();
    preview_.reset();
}

void TindrelView::animateOneFrame() {
    const std::shared_ptr<kit::View> renderer = rendererView_;
    if (!renderer) return;
    if (isPreview_) {
        if (!preview_) return;
        preview_->tick();
        snapshotPreview();
    } else if (auto* clock = dynamic_cast<DisplayLinkView*>(renderer.get())) {
        clock->tickIfStale(fullScreenStaleThreshold);
    }
}

// --- choosing and building the clock --------------------------------------------

void TindrelView::loadSelectedClock() {
    std::string currentMode = SaverClockChoice::singleMode;
    std::optional<std::string> saved;
    if (environment_.defaults) {
        // Synchronize first so that a clock or mode the settings window has just saved applies to
        // this start.
        environment_.defaults->synchronize();
        currentMode = mode();
        saved = environment_.defaults->string(kSelectedClockIDKey);
    }
    const std::vector<std::string> pool = environment_.pool();
    const SaverClockChoice::Start start =
        SaverClockChoice::start(pool, currentMode, saved, environment_.randomIndex);
    // Single mode gives no index, so currentClockIndex_ keeps its old value.
    if (start.index) currentClockIndex_ = *start.index;
    if (start.clockID)
        loadClock(*start.clockID);
    else
        showNothing();
}

void TindrelView::showNothing() {
    if (rendererView_) rendererView_->removeFromSuperview();
    rendererView_.reset();
    preview_.reset();
    // A preview must not keep showing the clock it had before.
    if (isPreview_)
        kit::Transaction::withoutActions([&] {
            layer()->setContents(std::nullopt);
            layer()->setBackgroundColor(kit::Color::black());
        });
}

void TindrelView::loadClock(const std::string& clockID) {
    if (rendererView_) rendererView_->removeFromSuperview();
    rendererView_.reset();
    preview_.reset();

    std::shared_ptr<kit::View> renderer = environment_.makeRenderer(clockID);
    if (!renderer) {
        // An unknown clock falls back to the pool's fallback clock; currentClockIndex_ still names
        // the clock that was asked for.
        const std::vector<std::string> pool = environment_.pool();
        if (const std::optional<std::string> fallback = SaverClockPool::fallbackID(pool); fallback)
            renderer = environment_.makeRenderer(*fallback);
    }
    if (!renderer) {
        showNothing();
        return;
    }

    if (!isPreview_) {
        // Full screen: the renderer fills the bounds and follows the view's size.
        renderer->setFrame(bounds());
        renderer->setAutoresizingMask(kit::Autoresizing::flexibleWidth | kit::Autoresizing::flexibleHeight);
        // Entering the window starts the renderer's display link and styles it.
        addSubview(renderer);
    } else {
        renderer->setAutoresizingMask(kit::Autoresizing::none);
        preview_ = std::make_unique<OffscreenPreview>(renderer);
        // Fitted to the thumbnail's bounds and backing scale; the layer's background takes the
        // theme of the current hour.
        preview_->fit(bounds().size, backingScaleFactor());
        const int hour = environment_.currentHour();
        const Theme theme = ThemeProvider::theme(hour);
        kit::Transaction::withoutActions([&] {
            layer()->setMasksToBounds(true);
            // The snapshot fills the view whatever its aspect.
            layer()->setContentsGravity(kit::ContentsGravity::resize);
            layer()->setBackgroundColor(theme.background().cgColor());
        });
        preview_->primeTheme(theme);
        // One tick and a snapshot right away, so the preview shows the clock without waiting for
        // animateOneFrame.
        preview_->tick();
        snapshotPreview();
    }
    // Set last; a preview's renderer is held here but never added as a subview.
    rendererView_ = std::move(renderer);
}

// --- the preview -----------------------------------------------------------------

void TindrelView::snapshotPreview() {
    // Drawn at the thumbnail's own pixels, not at the 800-point layout's, and
    // no more often than those pixels can show a change.
    preview_->show(*layer(), bounds().size, backingScaleFactor());
    // Needs preview_ to be set, which both callers check; re-deriving the interval at each
    // snapshot lets a change of bounds or scale take effect on the next frame.
    animationTimeInterval_ = OffscreenPreview::refreshInterval(bounds().size, backingScaleFactor());
}

// --- the cycle timer -----------------------------------------------------------------

void TindrelView::startCycleTimer() {
    cycleTimer_.reset();
    const std::string currentMode = mode();
    // mode() is single when there is no defaults store, so this return also keeps the integer read
    // below from reaching a null store.
    if (!SaverClockChoice::hasTimer(currentMode)) return;
    if (!environment_.scheduleRepeating) return;
    // With a CycleInterval of 5, the timer fires every 300 seconds.
    const double period = SaverClockChoice::timerPeriod(environment_.defaults->integer(kCycleIntervalKey));
    std::weak_ptr<kit::View> weakSelf = weak_from_this();
    cycleTimer_ = environment_.scheduleRepeating(period, [weakSelf] {
        // The timer holds the view only weakly, so it does not keep a freed view alive, and its
        // fires after that do nothing.
        if (const auto self = std::static_pointer_cast<TindrelView>(weakSelf.lock())) self->advanceClock();
    });
}

void TindrelView::advanceClock() {
    // The pool is read afresh at each fire; next's index is always below its size, as cycle wraps
    // and random adds at most one to a draw of at most count - 2.
    const std::vector<std::string> pool = environment_.pool();
    const std::optional<std::size_t> index =
        SaverClockChoice::next(pool.size(), currentClockIndex_, mode(), environment_.randomIndex);
    if (!index) return;
    currentClockIndex_ = *index;
    loadClock(pool[*index]);
}

}  // namespace tindrel
