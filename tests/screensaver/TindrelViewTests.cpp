/*
 * Exercises the screen saver view through World, a fixture that scripts everything the view
 * reaches: a defaults file in a temporary folder, a clock pool, a factory that builds FakeRenderer
 * clocks only for ids in buildable, queued random draws, a fixed hour, captured repeating timers
 * and a settable media clock. Each test builds a World, may save settings first, makes the view
 * from World::environment() and calls startAnimation. It then drives the view by firing the
 * captured timer or calling animateOneFrame, and checks the shown renderer, the recorded builds
 * and draws, and the view's layer. A timer counts as live only while the view keeps the token that
 * scheduleRepeating returned.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <ctime>
#include <deque>
#include <set>

#include "kit/foundation/Calendar.h"
#include "kit/foundation/Files.h"
#include "kit/foundation/MediaTime.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/ClockOptions.h"
#include "rendering/DisplayLinkView.h"
#include "screensaver/TindrelView.h"
#include "tests/rendering/ScratchOptions.h"
#include "tests/support/TemporaryFolder.h"

using namespace tindrel;
using tindrel::testing::TemporaryFolder;

namespace {

// A clock that counts its frames and themes.
class FakeRenderer : public DisplayLinkView {
public:
    // Both wall time and media time reach the DisplayLinkView base through the provider; the id is
    // kept so World::shownID can say which pool entry is on screen.
    FakeRenderer(std::string id, std::shared_ptr<TimeProvider> provider)
        : DisplayLinkView(std::move(provider)), id(std::move(id)) {}
    // The date is ignored; only the count matters, so tests tell a driven frame from a skipped one
    // by comparing ticks.
    void tick(kit::Date) override { ++ticks; }
    // The base is called first so its own theme handling still runs; themes.size() then counts how
    // often the clock was styled.
    void themeDidChange(Theme theme) override {
        DisplayLinkView::themeDidChange(theme);
        themes.push_back(theme);
    }
    std::string id;
    int ticks = 0;
    std::vector<Theme> themes;
};

// Everything the view reaches, scripted: the pool, which clocks can be built,
// the random draws, the hour, the timers it schedules and a defaults file.
class World {
public:
    // UTC makes the hour the renderer's wall clock reports agree with currentHour. The backing is
    // reset so one test's ClockOptions cannot leak into the next. Media time reads the media
    // member, so tests move time by adding to it.
    World() {
        setenv("TZ", "UTC", 1);
        tzset();
        ClockOptions::backing.reset();
        kit::MediaTime::setClock([this] { return media; });
        defaults = std::make_shared<ScreenSaverDefaults>(file());
    }
    // The installed media clock captures this, so it is cleared here; leaving it in place would
    // leave a lambda pointing at a destroyed World.
    ~World() {
        kit::MediaTime::setClock(nullptr);
        ClockOptions::backing.reset();
    }

    // Each World has its own temporary folder, so saved settings never carry over between Worlds.
    std::string file() const { return folder / "screensaver.json"; }

    // What the settings window would have saved before the saver starts.
    void save(const std::map<std::string, kit::Json>& values) {
        // Writes through a second store on the same file, as the settings window would; a failed
        // synchronize is a fatal failure that ends save early.
        ScreenSaverDefaults other(file());
        for (const auto& [key, value] : values) other.set(key, value);
        ASSERT_TRUE(other.synchronize());
    }

    TindrelView::Environment environment() {
        TindrelView::Environment env;
        env.defaults = defaults;
        // The pool is read on each call, not copied here, so edits to pool made before the view is
        // made still take effect.
        env.pool = [this] { return pool; };
        // Every requested id is recorded, including ones that fail, so built lists build attempts
        // in order; ids missing from buildable yield nullptr.
        env.makeRenderer = [this](const std::string& id) -> std::shared_ptr<kit::View> {
            built.push_back(id);
            if (!buildable.contains(id)) return nullptr;
            // The clock's own wall time agrees with the hour the view reads.
            const double ms = kit::Calendar::inTimeZone("UTC")
                                  ->date({.year = 2026, .month = 12, .day = 16, .hour = hour, .minute = 30})
                                  .milliseconds();
            // Wall time is fixed at half past the configured hour in UTC, and media time follows
            // World::media.
            auto provider = std::make_shared<TimeProvider>([ms] { return ms; }, [this] { return media; });
            return std::make_shared<FakeRenderer>(id, std::move(provider));
        };
        // Each requested bound is recorded, and queued draws are handed out front first, then 0
        // once the queue runs dry. For example, draws {1} gives 1 and then 0 for every later call.
        env.randomIndex = [this](std::size_t bound) {
            bounds.push_back(bound);
            const std::size_t r = draws.empty() ? 0 : draws.front();
            if (!draws.empty()) draws.pop_front();
            return r;
        };
        env.currentHour = [this] { return hour; };
        // The view gets the only strong reference to the token, and World keeps a weak one. The
        // timer is live exactly while the view holds the token, and releasing it is how a stop
        // shows.
        env.scheduleRepeating = [this](double period, std::function<void()> fire) -> std::shared_ptr<void> {
            auto token = std::make_shared<int>(0);
            timers.push_back({period, std::move(fire), token});
            return token;
        };
        return env;
    }

    // The timer the view still holds, if any.
    struct Scheduled {
        double period;
        std::function<void()> fire;
        std::weak_ptr<void> token;
    };
    // Returns the first timer whose token is still held, skipping ones the view has dropped. The
    // pointer goes into timers and becomes invalid once another timer is appended.
    const Scheduled* liveTimer() const {
        for (const auto& t : timers)
            if (!t.token.expired()) return &t;
        return nullptr;
    }
    // Fails fatally when no timer is live, so a test cannot silently fire nothing.
    void fireTimer() {
        const Scheduled* timer = liveTimer();
        ASSERT_NE(timer, nullptr);
        // The callback is copied before the call because firing could schedule another timer. That
        // push_back may reallocate timers and leave the timer pointer dangling.
        const auto fire = timer->fire;
        fire();
    }

    // Empty when no renderer is shown or it is not a FakeRenderer.
    static std::string shownID(const TindrelView& view) {
        const auto* renderer = dynamic_cast<const FakeRenderer*>(view.rendererView().get());
        return renderer ? renderer->id : "";
    }

    TemporaryFolder folder;
    std::shared_ptr<ScreenSaverDefaults> defaults;
    // The pool and buildable start with the same three ids; tests empty or trim buildable to make
    // builds fail.
    std::vector<std::string> pool{"quorlet", "velmarch", "dunmere"};
    std::set<std::string> buildable{"quorlet", "velmarch", "dunmere"};
    std::vector<std::string> built;
    std::deque<std::size_t> draws;
    std::vector<std::size_t> bounds;
    // Noon by default, which several cases leave alone.
    int hour = 12;
    std::vector<Scheduled> timers;
    double media = 1000;
};

const kit::Rect kScreen(0, 0, 1920, 1080);

}  // namespace

// Making the view registers fallbacks, but the file stays byte for byte unchanged. SelectedClockID
// falls back to the pool's first id, Mode to single and CycleInterval to 5. Creation also installs
// a ClockOptions backing that reads the saved option values.
TEST(TindrelView, CreationRegistersDefaultsInstallsTheBackingOnceAndPaintsBlack) {
    World world;
    world.save({{"Option.fennick.readout", "date"}});
    const auto fileBefore = kit::readFile(world.file());
    auto view = TindrelView::make(kScreen, false, world.environment());
    EXPECT_EQ(view->animationTimeInterval(), 1.0 / 60);
    EXPECT_TRUE(view->hasConfigureSheet());
    EXPECT_EQ(view->layer()->backgroundColor(), kit::Color::black());
    EXPECT_EQ(view->currentClockIndex(), 0u);
    EXPECT_EQ(world.defaults->string("SelectedClockID"), "quorlet");
    EXPECT_EQ(world.defaults->string("Mode"), "single");
    EXPECT_EQ(world.defaults->integer("CycleInterval"), 5);
    EXPECT_EQ(kit::readFile(world.file()), fileBefore) << "registered values are not saved";

    const auto backing = ClockOptions::backing;
    ASSERT_NE(backing, nullptr);
    EXPECT_EQ(ClockOptions::rawValue("fennick", "readout"), "date");

    // A second view (the preview beside the full screen) keeps the first's backing.
    World other;
    // The first backing is put back before the second view is made, so the check shows the second
    // view keeps an existing backing rather than replacing it.
    ClockOptions::backing = backing;
    auto second = TindrelView::make(kScreen, true, other.environment());
    EXPECT_EQ(ClockOptions::backing, backing);

    // An empty pool registers an empty clock identifier.
    World empty;
    empty.pool.clear();
    TindrelView::make(kScreen, false, empty.environment());
    EXPECT_EQ(empty.defaults->string("SelectedClockID"), "");
}

// Each case sets the saved values, the first random draw, the expected clock and index, and the
// live timer's period in seconds, where nullopt means no timer. CycleInterval is in minutes: 5
// gives 300 and 45 gives 2700. Values of 0, -3 and 1 all give 60. The value 1e18 is capped at
// longestTimerPeriod. A selected id missing from the pool falls back to index 0, and an unknown
// mode acts like single.
TEST(TindrelView, StartShowsTheClockOfTheSavedModeAndStartsItsTimer) {
    const struct {
        const char* name;
        std::map<std::string, kit::Json> saved;
        std::size_t draw;
        std::string shown;
        std::size_t index;
        std::optional<double> period;
    } cases[] = {
        {"nothing saved", {}, 0, "quorlet", 0, std::nullopt},
        {"single", {{"Mode", "single"}, {"SelectedClockID", "dunmere"}}, 0, "dunmere", 0, std::nullopt},
        {"single, clock not in the pool", {{"SelectedClockID", "nosuch"}}, 0, "quorlet", 0, std::nullopt},
        {"unknown mode is single without a timer",
         {{"Mode", "shuffle"}, {"SelectedClockID", "velmarch"}},
         0,
         "velmarch",
         0,
         std::nullopt},
        {"cycle", {{"Mode", "cycle"}, {"SelectedClockID", "dunmere"}}, 0, "dunmere", 2, 300},
        {"cycle, clock not in the pool",
         {{"Mode", "cycle"}, {"SelectedClockID", "nosuch"}},
         0,
         "quorlet",
         0,
         300},
        {"random", {{"Mode", "random"}, {"CycleInterval", 45}}, 1, "velmarch", 1, 2700},
        {"interval 0", {{"Mode", "cycle"}, {"CycleInterval", 0}}, 0, "quorlet", 0, 60},
        {"interval -3", {{"Mode", "cycle"}, {"CycleInterval", -3}}, 0, "quorlet", 0, 60},
        {"interval 1", {{"Mode", "cycle"}, {"CycleInterval", 1}}, 0, "quorlet", 0, 60},
        {"interval far too large",
         {{"Mode", "random"}, {"CycleInterval", 1e18}},
         0,
         "quorlet",
         0,
         SaverClockChoice::longestTimerPeriod()},
    };
    for (const auto& c : cases) {
        World world;
        world.save(c.saved);
        world.draws = {c.draw};
        auto view = TindrelView::make(kScreen, false, world.environment());
        view->startAnimation();
        EXPECT_TRUE(view->isAnimating());
        EXPECT_EQ(World::shownID(*view), c.shown) << c.name;
        EXPECT_EQ(view->currentClockIndex(), c.index) << c.name;
        const auto* timer = world.liveTimer();
        // nullopt stands for no live timer, so a single-mode case fails if any timer is still
        // held.
        EXPECT_EQ(timer ? std::optional<double>(timer->period) : std::nullopt, c.period) << c.name;
    }
}

// Cycle starts at the saved clock, index 2, and each fire advances one step with wraparound: 2,
// then 0, 1 and 2 again.
TEST(TindrelView, TimerFiresMoveOnAndWrap) {
    World world;
    world.save({{"Mode", "cycle"}, {"SelectedClockID", "dunmere"}});
    auto view = TindrelView::make(kScreen, false, world.environment());
    view->startAnimation();
    std::vector<std::string> shown{World::shownID(*view)};
    for (int i = 0; i < 3; ++i) {
        world.fireTimer();
        shown.push_back(World::shownID(*view));
    }
    EXPECT_EQ(shown, (std::vector<std::string>{"dunmere", "quorlet", "velmarch", "dunmere"}));
    // Only one renderer stays a subview after three fires, so each new clock replaces the old one
    // instead of stacking.
    EXPECT_EQ(view->subviews().size(), 1u) << "each fire replaces the renderer";
}

// With two clocks, every fire switches to the other one, even though every queued draw is 0.
TEST(TindrelView, RandomFiresNeverRepeatAClockAndOneClockIsReloaded) {
    World two;
    two.pool = {"quorlet", "velmarch"};
    two.save({{"Mode", "random"}});
    two.draws = {0, 0, 0, 0};
    auto view = TindrelView::make(kScreen, false, two.environment());
    view->startAnimation();
    std::vector<std::size_t> indices{view->currentClockIndex()};
    for (int i = 0; i < 3; ++i) {
        two.fireTimer();
        indices.push_back(view->currentClockIndex());
    }
    EXPECT_EQ(indices, (std::vector<std::size_t>{0, 1, 0, 1}));

    World one;
    one.pool = {"quorlet"};
    one.save({{"Mode", "random"}});
    auto single = TindrelView::make(kScreen, false, one.environment());
    single->startAnimation();
    one.fireTimer();
    one.fireTimer();
    EXPECT_EQ(single->currentClockIndex(), 0u);
    // With one clock, the start and both fires each rebuild quorlet. Only the start asks for a
    // draw, with bound 1.
    EXPECT_EQ(one.built, (std::vector<std::string>{"quorlet", "quorlet", "quorlet"}));
    EXPECT_EQ(one.bounds, std::vector<std::size_t>{1}) << "only the start draws with one clock";
}

// With an empty pool, no mode builds a clock or draws from an empty range. Firing any timer and
// calling animateOneFrame must still leave nothing shown and run without trouble.
TEST(TindrelView, AnEmptyPoolShowsNothingInEveryMode) {
    for (const char* mode : {"single", "cycle", "random"}) {
        World world;
        world.pool.clear();
        world.save({{"Mode", mode}});
        auto view = TindrelView::make(kScreen, false, world.environment());
        view->startAnimation();
        EXPECT_EQ(view->rendererView(), nullptr) << mode;
        EXPECT_TRUE(world.built.empty()) << mode;
        EXPECT_TRUE(world.bounds.empty()) << mode << ": no draw from an empty range";
        if (world.liveTimer()) world.fireTimer();
        EXPECT_EQ(view->rendererView(), nullptr) << mode;
        view->animateOneFrame();
    }
}

// dunmere cannot be built, so the view tries it, then shows the pool's first clock while
// currentClockIndex stays at 2.
TEST(TindrelView, AClockThatCannotBeBuiltFallsBackToThePoolsFirstThenToBlack) {
    World world;
    world.buildable = {"quorlet", "velmarch"};
    world.save({{"Mode", "cycle"}, {"SelectedClockID", "dunmere"}});
    auto view = TindrelView::make(kScreen, false, world.environment());
    view->startAnimation();
    EXPECT_EQ(World::shownID(*view), "quorlet");
    EXPECT_EQ(view->currentClockIndex(), 2u) << "the fallback leaves the index where the choice put it";
    EXPECT_EQ(world.built, (std::vector<std::string>{"dunmere", "quorlet"}));

    // Once nothing can be built, a fire removes the old renderer entirely and the view is left
    // black.
    world.buildable.clear();
    world.fireTimer();
    EXPECT_EQ(view->rendererView(), nullptr);
    EXPECT_TRUE(view->subviews().empty());
    EXPECT_EQ(view->layer()->backgroundColor(), kit::Color::black());
}

// Without a defaults store, the view shows the first clock, schedules no timer and reports no
// store.
TEST(TindrelView, WithoutAStoreTheFirstClockShowsWithoutATimer) {
    World world;
    auto env = world.environment();
    env.defaults = nullptr;
    auto view = TindrelView::make(kScreen, false, env);
    view->startAnimation();
    EXPECT_EQ(World::shownID(*view), "quorlet");
    EXPECT_EQ(world.liveTimer(), nullptr);
    EXPECT_EQ(view->defaults(), nullptr);
}

TEST(TindrelView, TheTimerHoldsTheViewWeaklyAndStopDropsIt) {
    World world;
    world.save({{"Mode", "cycle"}});
    auto view = TindrelView::make(kScreen, false, world.environment());
    view->startAnimation();
    // The callback is copied while the timer is live, so it can be run after the view is gone.
    const auto fire = world.liveTimer()->fire;
    view->stopAnimation();
    EXPECT_EQ(world.liveTimer(), nullptr);
    EXPECT_EQ(view->rendererView(), nullptr);
    EXPECT_TRUE(view->subviews().empty());
    EXPECT_FALSE(view->isAnimating());

    // Once the view is destroyed, running the saved callback must not build a clock; the built
    // count stays unchanged.
    view.reset();
    const auto builtBefore = world.built.size();
    fire();  // a fire that was already under way when the view went
    EXPECT_EQ(world.built.size(), builtBefore);
}

// The full-screen view adds the clock as a subview that fills it, follows window resizes and is
// themed once on entering the window.
TEST(TindrelView, FullScreenRunsTheClockLiveAndForcesFramesOnlyWhenTheLinkStalls) {
    World world;
    auto host = kit::ManualViewHost::make({800, 600}, 1.0);
    auto view = TindrelView::make(kit::Rect(0, 0, 800, 600), false, world.environment());
    host->setContentView(view);
    view->startAnimation();
    auto renderer = std::dynamic_pointer_cast<FakeRenderer>(view->rendererView());
    ASSERT_NE(renderer, nullptr);
    EXPECT_EQ(renderer->superview(), view);
    EXPECT_EQ(renderer->frame(), kit::Rect(0, 0, 800, 600));
    EXPECT_EQ(renderer->themes.size(), 1u) << "entering the window styles the clock";

    host->setContentSize({1024, 768});
    EXPECT_EQ(renderer->frame(), kit::Rect(0, 0, 1024, 768)) << "the clock follows the window";

    // A display-link fire ticks the clock directly.
    host->fire(world.media);
    EXPECT_EQ(renderer->ticks, 1);
    // Only 0.05 s has passed since the link's last frame, so animateOneFrame leaves the clock
    // alone.
    world.media += 0.05;
    view->animateOneFrame();
    EXPECT_EQ(renderer->ticks, 1) << "the link is alive";
    // Now 0.11 s has passed, more than 0.1 s, so animateOneFrame forces a tick.
    world.media += 0.06;
    view->animateOneFrame();
    EXPECT_EQ(renderer->ticks, 2) << "silent for more than 0.1 s";
}

// Hours 5 and 18 give grey 10 and hours 6 and 17 give grey 241, which pins both theme boundaries.
// The clock is kept out of every view hierarchy and laid out at 1200 by 800 for a 300 by 200 view.
TEST(TindrelView, PreviewSnapshotsAnOffScreenClockInTheThemeOfTheHour) {
    const struct {
        int hour;
        double grey;
    } cases[] = {{5, 10}, {6, 241}, {17, 241}, {18, 10}};
    for (const auto& c : cases) {
        World world;
        world.hour = c.hour;
        auto host = kit::ManualViewHost::make({300, 200}, 1.0);
        auto view = TindrelView::make(kit::Rect(0, 0, 300, 200), true, world.environment());
        host->setContentView(view);
        view->startAnimation();
        auto renderer = std::dynamic_pointer_cast<FakeRenderer>(view->rendererView());
        ASSERT_NE(renderer, nullptr);
        EXPECT_EQ(renderer->superview(), nullptr);
        EXPECT_NE(renderer->window(), host) << "never in the view's window";
        EXPECT_EQ(renderer->frame(), kit::Rect(0, 0, 1200, 800));
        const kit::Color grey = kit::Color::grey(c.grey / 255);
        EXPECT_EQ(view->layer()->backgroundColor(), grey) << c.hour;
        EXPECT_TRUE(view->layer()->masksToBounds());
        EXPECT_EQ(view->layer()->contentsGravity(), kit::ContentsGravity::resize);

        // The snapshot shows the primed theme at once, at the view's own
        // pixels (not the layout's).
        ASSERT_TRUE(view->layer()->contents().has_value());
        const kit::Image snapshot = *view->layer()->contents();
        EXPECT_EQ(snapshot.width(), 300);
        EXPECT_EQ(snapshot.height(), 200);
        // The centre pixel's red channel must match the theme's grey to within 0.003, which shows
        // the snapshot is already drawn in the hour's theme.
        const kit::Color pixel = snapshot.pixel(150, 100);
        EXPECT_NEAR(pixel.red, c.grey / 255, 0.003) << c.hour;
        EXPECT_EQ(renderer->ticks, 1);

        // Its own display link never runs.
        host->fire(world.media);
        EXPECT_EQ(renderer->ticks, 1);

        // The host is asked to call only as often as 200 pixels can show a
        // change; every call is a frame, and one that changes nothing keeps
        // the snapshot.
        EXPECT_EQ(view->animationTimeInterval(), OffscreenPreview::refreshInterval({300, 200}, 1.0));
        // One refresh interval later, animateOneFrame ticks the clock. Nothing visible changed, so
        // the layer keeps the very same image.
        world.media += view->animationTimeInterval();
        view->animateOneFrame();
        EXPECT_EQ(renderer->ticks, 2);
        EXPECT_TRUE(view->layer()->contents()->impl() == snapshot.impl());
    }
}

TEST(TindrelView, APreviewFrameThatChangesTheClockTakesANewSnapshot) {
    World world;
    auto view = TindrelView::make(kit::Rect(0, 0, 200, 150), true, world.environment());
    view->startAnimation();
    const kit::Image first = *view->layer()->contents();
    // A visible change such as opacity makes the next frame take a new image. Without a window it
    // is drawn at two pixels a point, so 200 points become 400 pixels.
    view->rendererView()->layer()->setOpacity(0.5);
    world.media += 1;
    view->animateOneFrame();
    EXPECT_FALSE(view->layer()->contents()->impl() == first.impl());
    EXPECT_EQ(view->layer()->contents()->width(), 400) << "two pixels a point without a window";
}

TEST(TindrelView, AnEmptyPreviewIsStillLaidOutAndSnapshotted) {
    World world;
    // Even a zero-sized preview lays its clock out at 1423 by 800 and takes a snapshot.
    auto view = TindrelView::make(kit::Rect(), true, world.environment());
    view->startAnimation();
    ASSERT_NE(view->rendererView(), nullptr);
    EXPECT_EQ(view->rendererView()->frame(), kit::Rect(0, 0, 1423, 800));
    EXPECT_TRUE(view->layer()->contents().has_value());
}

// When a fire cannot build any clock, the preview drops its snapshot instead of leaving the
// previous clock's image, and turns black.
TEST(TindrelView, APreviewWhoseRebuildFailsTurnsBlack) {
    World world;
    world.save({{"Mode", "cycle"}});
    auto view = TindrelView::make(kit::Rect(0, 0, 160, 120), true, world.environment());
    view->startAnimation();
    ASSERT_TRUE(view->layer()->contents().has_value());
    world.buildable.clear();
    world.fireTimer();
    EXPECT_EQ(view->rendererView(), nullptr);
    EXPECT_FALSE(view->layer()->contents().has_value()) << "not the previous clock";
    EXPECT_EQ(view->layer()->backgroundColor(), kit::Color::black());
}
