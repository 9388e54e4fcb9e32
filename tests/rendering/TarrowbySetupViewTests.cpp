/*
 * Tests for the Tarrowby setup view: the geometry of its dial and label pills, dragging a disc or
 * the arc with snapping and span limits, presses that start nothing or ask for dismissal, hidden
 * marks, pill colours, and step-by-step agreement with the TarrowbyWinding model. Editor puts a
 * view in a manual host, records every onBlockChanged and dismissal, and turns minutes on the ring
 * into mouse events. Results are read back from the view, from the options file text and from
 * TarrowbyBlock::current().
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "faces/TarrowbyWinding.h"
#include "kit/foundation/Files.h"
#include "kit/foundation/MainQueue.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/ClockOptions.h"
#include "rendering/TarrowbySetupView.h"
#include "tests/rendering/RendererFixture.h"
#include "tests/support/ScratchHome.h"

using namespace tindrel;
using G = TarrowbyBlockGeometry;
using tindrel::testing::FixedClocks;
using tindrel::testing::ScratchHome;
using tindrel::testing::ScratchOptions;

namespace {

// An editor of 800 x 800 points in a manual window, with the options file
// (and every home folder) in a scratch folder.
class Editor {
public:
    // A stored block is written to the options before the view is made; the cases that start from
    // a stored block rely on the view opening with it.
    explicit Editor(std::optional<std::string> stored = std::nullopt) {
        if (stored) ClockOptions::set("tarrowby", "block", *stored);
        clocks_.media = 10;
        view = TarrowbySetupView::make(clocks_.provider(FixedClocks::utc(12, 0, 0), 10));
        view->onBlockChanged = [this](const TarrowbyBlock& b) { changes.push_back(b); };
        view->onDismissRequest = [this] { ++dismissals; };
        host = kit::ManualViewHost::make({800, 800}, 1.0);
        host->setContentView(view);
        // Lays the view out at once, so dial() already has the 800-point geometry when onRing
        // computes the first press.
        view->layoutIfNeeded();
    }
    // Detaching the view and draining the main queue runs any posted dismissal while this Editor
    // is still alive, since both callbacks capture this.
    ~Editor() {
        host->setContentView(nullptr);
        kit::MainQueue::drain();
    }

    // An empty optional when nothing was written, which the press test relies on to show that no
    // drag stored anything.
    std::optional<std::string> storedText() { return kit::readFile(options_.file()); }

    // Minutes are handed to G::angle unreduced; cases use values past 1440 or below 0 to drag
    // across midnight.
    kit::Point onRing(double minute, double outward = 0) const {
        const auto d = view->dial();
        return G::point(G::angle(minute), d.ring + outward, d.centre);
    }
    void send(kit::MouseEventType type, kit::Point p) {
        kit::MouseEvent event;
        event.locationInWindow = p;
        host->sendMouseEvent(type, event);
    }
    // A drag along the ring from one minute to another in 5-minute moves.
    void dragAlongRing(double from, double to) {
        send(kit::MouseEventType::down, onRing(from));
        // From 1020 to 400 the step is −5, giving (1020 − 400) / 5 = 124 dragged events from 1015
        // down to 400. If the distance is not a multiple of 5, the last move falls short, but the
        // mouse-up is still sent at `to`.
        const double step = to > from ? 5 : -5;
        for (double m = from + step; step > 0 ? m <= to : m >= to; m += step)
            send(kit::MouseEventType::dragged, onRing(m));
        send(kit::MouseEventType::up, onRing(to));
    }

    std::shared_ptr<TarrowbySetupView> view;
    std::shared_ptr<kit::ManualViewHost> host;
    std::vector<TarrowbyBlock> changes;
    int dismissals = 0;

private:
    ScratchHome home_;
    ScratchOptions options_;
    FixedClocks clocks_;
};

}  // namespace

TEST(TarrowbySetupView, TheDialFillsTheViewAsTheStationDialDoes) {
    const auto d = TarrowbySetupView::dial(kit::Rect(0, 0, 1600, 1200));
    // The footprint comes from the shorter side, 1200 here, not the 1600 width.
    EXPECT_NEAR(d.footprint, 1200 * 0.8 / 0.9867, 1e-9);
    EXPECT_EQ(d.centre, (kit::Point{800, 600}));
    EXPECT_NEAR(d.ring, 0.47835 * d.footprint, 1e-9);
    EXPECT_NEAR(d.reach, 0.04 * d.footprint, 1e-9);
    EXPECT_NEAR(d.disc, 0.011 * d.footprint, 1e-9);
    // Small views keep the handles large enough to take.
    const auto small = TarrowbySetupView::dial(kit::Rect(0, 0, 200, 200));
    // For 200 × 200 the footprint is about 162, so 0.04 of it is about 6.5 and 0.011 about 1.8.
    // Both are raised to these floors.
    EXPECT_EQ(small.reach, 22);
    EXPECT_EQ(small.disc, 6);
}

TEST(TarrowbySetupView, PillsSitInsideTheRingAndSeparateWhenTheyMeet) {
    const auto d = TarrowbySetupView::dial(kit::Rect(0, 0, 800, 800));
    // 09:00 to 17:00: far apart, left where they are put.
    auto pills = TarrowbySetupView::pills(d, {540, 1020}, 40, 40, 22);
    // The pill width is the 40 passed in plus 16, and its centre sits half that width, a disc and
    // 7 points inside the ring.
    EXPECT_NEAR(pills[0].centre.x, d.centre.x - (d.ring - (56.0 / 2 + d.disc + 7)), 1e-9);
    EXPECT_NEAR(pills[0].centre.y, d.centre.y, 1e-9);
    EXPECT_EQ(pills[0].size, (kit::Size{56, 22}));
    // The start pill is pushed counter-clockwise, the end pill clockwise.
    EXPECT_NEAR(pills[0].tangent.y, -1, 1e-9);
    EXPECT_NEAR(pills[1].tangent.x, std::cos(G::angle(1020)), 1e-9);

    const struct {
        const char* name;
        TarrowbyBlock block;
        double height;
        bool clear;
    } cases[] = {
        {"a quarter of an hour", {540, 555}, 22, true},
        {"equal ends", {540, 540}, 22, true},
        {"too tall to part in forty pushes", {540, 540}, 300, false},
    };
    for (const auto& c : cases) {
        const auto apart = TarrowbySetupView::pills(d, c.block, 40, 40, c.height);
        const double dx = std::abs(apart[0].centre.x - apart[1].centre.x);
        const double dy = std::abs(apart[0].centre.y - apart[1].centre.y);
        // Two pills count as parted when they are at least 6 points apart, either side by side
        // (width 40 + 16) or one above the other (the height).
        EXPECT_EQ(dx >= 40 + 16 + 6 || dy >= c.height + 6, c.clear) << c.name;
    }
    // Equal ends start in one place and part along opposite tangents, three
    // points a push each, forty pushes at most.
    const auto stuck = TarrowbySetupView::pills(d, {540, 540}, 40, 40, 300);
    // A 300-point pill cannot part, so the pushes run out: 40 pushes of 3 points each way leave
    // 240 between the centres.
    EXPECT_NEAR(std::abs(stuck[0].centre.y - stuck[1].centre.y), 2 * 3 * 40, 1e-6);
}

TEST(TarrowbySetupView, DraggingADiscStopsAtTheSpanLimits) {
    Editor editor;
    EXPECT_EQ(editor.view->block(), TarrowbyBlock::defaultBlock);
    // The end is dragged back from 1020 and stops 30 minutes after the start at 540, however far
    // the mouse goes.
    editor.dragAlongRing(1020, 400);
    EXPECT_EQ(editor.view->block(), (TarrowbyBlock{540, 570})) << "no shorter than 30 minutes";
    EXPECT_EQ(editor.storedText(), R"({"tarrowby":{"block":"540-570"}})");

    editor.dragAlongRing(570, 570 + 700);
    // 1230 is 540 + 690. The remaining mouse moves change nothing.
    EXPECT_EQ(editor.view->block(), (TarrowbyBlock{540, 1230})) << "no longer than 690 minutes";

    editor.dragAlongRing(540, 560);
    // The start is dragged 20 minutes and moves 15.
    EXPECT_EQ(editor.view->block(), (TarrowbyBlock{555, 1230})) << "the start follows in 15-minute steps";
    EXPECT_FALSE(editor.view->isDragging());
    // Every move reports, the stopped ones too, and so does the end of each drag.
    EXPECT_EQ(editor.changes.size(), 124u + 140 + 4 + 3);
}

TEST(TarrowbySetupView, DraggingTheArcMovesTheWholeBlock) {
    const struct {
        const char* stored;
        double from, to;
        TarrowbyBlock after;
    } cases[] = {
        {"540-1020", 720, 900, {720, 1200}},     // a quarter turn forward
        {"540-1020", 720, 540 + 5, {360, 840}},  // and back
        {"1320-1410", 1365, 1485, {0, 90}},      // 22:00-23:30 two hours on
        {"0-1000", 400, 460, {60, 1065}},        // longer than the dial: the whole band takes it
    };
    for (const auto& c : cases) {
        Editor editor(c.stored);
        editor.dragAlongRing(c.from, c.to);
        EXPECT_EQ(editor.view->block(), c.after) << c.stored << " from " << c.from << " to " << c.to;
        EXPECT_EQ(TarrowbyBlock::current(), c.after) << "stored when the drag ends";
    }
}

TEST(TarrowbySetupView, ABlockStoredOutsideTheLimitsCanBeResized) {
    const struct {
        const char* stored;
        double from, to;
        TarrowbyBlock after;
    } cases[] = {
        // Both discs of a whole day lie at twelve; the start is taken.
        {"0-0", 0, 120, {120, 0}},         {"0-0", 0, -120, {0, 0}},  // longer than the whole day: no
        {"0-1000", 1000, 700, {0, 705}},   {"0-1000", 1000, 1100, {0, 1000}},
        {"540-545", 540, 480, {480, 545}}, {"540-545", 540, 560, {540, 545}},
    };
    for (const auto& c : cases) {
        Editor editor(c.stored);
        editor.dragAlongRing(c.from, c.to);
        EXPECT_EQ(editor.view->block(), c.after) << c.stored << " from " << c.from << " to " << c.to;
    }
}

TEST(TarrowbySetupView, ASnapBelowOneMinuteCountsAsOne) {
    Editor editor;
    // With a snap of 1 minute, the 7-minute drag lands exactly on 1027.
    editor.view->snapMinutes = 0;
    editor.send(kit::MouseEventType::down, editor.onRing(1020));
    editor.send(kit::MouseEventType::dragged, editor.onRing(1027));
    EXPECT_EQ(editor.view->block(), (TarrowbyBlock{540, 1027}));
}

TEST(TarrowbySetupView, PressesOffTheBlockStartNothingAndOnlyFarOnesDismiss) {
    Editor editor;
    const auto d = editor.view->dial();
    const struct {
        const char* name;
        kit::Point p;
        int dismissals;
    } cases[] = {
        {"the face", d.centre, 0},
        {"the ring outside the block", editor.onRing(360), 0},
        {"just beyond the dial", editor.onRing(360, d.footprint / 2 - d.ring + d.reach - 1), 0},
        {"well outside the dial", {5, 5}, 1},
    };
    for (const auto& c : cases) {
        editor.dismissals = 0;
        editor.send(kit::MouseEventType::down, c.p);
        EXPECT_FALSE(editor.view->isDragging()) << c.name;
        // A dismissal is posted to the main queue rather than made inside the handler, so it
        // counts only after the drain below.
        EXPECT_EQ(editor.dismissals, 0) << c.name << ": not from inside the mouse handler";
        kit::MainQueue::drain();
        EXPECT_EQ(editor.dismissals, c.dismissals) << c.name;
        editor.send(kit::MouseEventType::up, c.p);
    }
    EXPECT_FALSE(editor.storedText()) << "a mouse-up without a drag stores nothing";
}

TEST(TarrowbySetupView, DiscsHideTheMarksBeneathThemOnceThereIsADial) {
    Editor editor;
    const auto d = editor.view->dial();
    // The marks hidden are those the geometry gives for the default 540-1020 block at this dial's
    // disc and ring sizes.
    EXPECT_EQ(editor.view->renderer()->setupClearTicks, G::marksUnderHandles({540, 1020}, d.disc, d.ring));
    EXPECT_TRUE(editor.view->renderer()->setupMode);
    editor.view->setBlock({0, 360});
    EXPECT_EQ(editor.view->renderer()->block, (TarrowbyBlock{0, 360}));
    EXPECT_EQ(editor.view->renderer()->testing().gapStartTick, 0);
    EXPECT_EQ(editor.view->renderer()->testing().gapTickCount, 30);

    FixedClocks clocks;
    // This view never gets a host or a layout, so it has no dial and hides no marks.
    auto empty = TarrowbySetupView::make(clocks.provider(FixedClocks::utc(12, 0, 0)));
    EXPECT_TRUE(empty->clearTicks().empty());
}

TEST(TarrowbySetupView, ThePillsTakeTheThemeOfTheDialBelow) {
    Editor editor;
    const auto d = editor.view->dial();
    // Inside the start pill (at nine o'clock) left of its text: the pill's
    // inner edge lies a disc and 7 points inside the ring whatever its width.
    const kit::Point p{d.centre.x - d.ring + d.disc + 7 + 3, d.centre.y};
    // The marks under the arc leave at the first frame.
    editor.view->renderer()->tickIfStale(0);
    for (const Theme theme : {Theme::day, Theme::night, Theme::day}) {
        editor.view->renderer()->primeTheme(theme);
        const kit::Image image = editor.host->snapshot(kit::RenderMode::model());
        // Image rows run downward while the view's y runs upward, so the row is 800 − y.
        const kit::Color pixel = image.pixel(static_cast<int>(p.x), static_cast<int>(std::lround(800 - p.y)));
        // The red channel of the pill must match the theme's background. Day is checked again
        // after night to show the colour follows each change.
        EXPECT_NEAR(pixel.red, theme.background().red, 0.02) << (theme == Theme::day ? "day" : "night");
    }
}

TEST(TarrowbySetupView, AgreesWithTheWindingModelButForWhichDiscAPressOnBothTakes) {
    using Grip = TarrowbyWinding::Grip;
    const struct {
        const char* name;
        const char* stored;
        double from, outward, to;  // minutes along the ring, 5 at a move
        bool onBoth;               // the press is within reach of both discs
        TarrowbyBlock after;
    } cases[] = {
        {"end toward the start", "540-1020", 1019, 0, 399, false, {540, 570}},
        {"start, off the ring, away from the end", "540-1020", 541, 5, 201, false, {330, 1020}},
        {"the arc, inside the ring", "540-1020", 721, -10, 1001, false, {825, 1305}},
        {"the arc over midnight", "1320-1410", 1366, 0, 1486, false, {0, 90}},
        {"a block longer than the dial", "0-1000", 401, 0, 461, false, {60, 1065}},
        {"the ring outside the block", "540-1020", 361, 0, 401, false, {540, 1020}},
        {"overlapping discs, forward", "540-545", 542, 0, 602, true, {540, 545}},
        {"both discs at twelve, forward", "0-0", 1, 0, 121, true, {120, 0}},
    };
    for (const auto& c : cases) {
        Editor editor(c.stored);
        const auto d = editor.view->dial();
        // The model's space: the editor's points with y pointing down.
        const double height = editor.view->bounds().height();
        // The model's y axis points down, so every view point is flipped about the bounds height
        // before it goes to the model.
        const auto down = [height](kit::Point p) { return kit::Point{p.x, height - p.y}; };
        const kit::Point centre = down(d.centre);
        const TarrowbyBlock block = *TarrowbyBlock::parse(c.stored);

        kit::Point last = editor.onRing(c.from, c.outward);
        const std::optional<Grip> grip = TarrowbyWinding::grip(down(last), block, centre, d.ring, d.reach);
        editor.send(kit::MouseEventType::down, last);
        // The view starts a drag exactly when the model finds a grip at the press.
        EXPECT_EQ(editor.view->isDragging(), grip.has_value()) << c.name;
        if (c.onBoth) {
            EXPECT_EQ(grip, Grip::end) << c.name << ": the model gives a tie to the end";
        }
        // One model held as the editor holds the block (its start wins a tie),
        // one as the model holds it itself.
        const std::optional<Grip> editorsGrip = c.onBoth ? std::optional(Grip::start) : grip;
        TarrowbyWinding same(block), own(block);
        const double step = c.to > c.from ? 5 : -5;
        for (double m = c.from + step; step > 0 ? m <= c.to : m >= c.to; m += step) {
            const kit::Point next = editor.onRing(m, c.outward);
            editor.send(kit::MouseEventType::dragged, next);
            // Each move reaches the model as the change in angle between the last point and the
            // next, turned into minutes, so it sees the same 5-minute moves as the view.
            const double minutes = TarrowbyWinding::minutes(TarrowbyWinding::angle(down(last), centre),
                                                            TarrowbyWinding::angle(down(next), centre));
            if (editorsGrip) same.turn(*editorsGrip, minutes);
            if (grip) own.turn(*grip, minutes);
            last = next;
            // ASSERT stops the case at the first move where the view and the model differ, instead
            // of reporting every later move.
            ASSERT_EQ(editor.view->block(), same.block) << c.name << " at " << m;
            ASSERT_EQ(editor.view->clearTicks(),
                      TarrowbyWinding::markersUnderHandles(same.block, d.disc, d.ring))
                << c.name << " at " << m;
        }
        editor.send(kit::MouseEventType::up, last);
        EXPECT_EQ(editor.view->block(), c.after) << c.name;
        EXPECT_EQ(TarrowbyBlock::current(), c.after) << c.name;
        // The model holding its own grip should end on the view's block except in the tie cases.
        EXPECT_EQ(own.block == same.block, !c.onBoth) << c.name << ": only a tie parts them";
    }
}
