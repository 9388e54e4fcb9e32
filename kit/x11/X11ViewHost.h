// Shows a view tree in an X window handed over by a screen-saver daemon, or in a
// full-screen window of its own, at 60 frames a second on the GLib main loop
// (none while the window is unmapped, fully covered or of no size, and none
// while every display link sleeps until a later frame and nothing animates:
// the host then wakes a frame ahead of the first link that is due, or when
// the tree changes, or the window needs its pixels again).
// Frames are drawn into a picture kept on the client side and only the pixels
// that changed are sent, through shared memory (MIT-SHM) where the server
// offers it, else as plain images; the host never runs ahead of the server:
// a frame waits for the server's report that it has read the last one (or a
// round trip, for plain images). Setting TINDREL_NO_SHM (to anything but "" or
// "0") sends plain images always. The picture never has more pixels than the
// server's largest screen: a window larger than that is drawn at a smaller
// scale and stretched to fill it.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "kit/views/ViewHost.h"
#include "kit/x11/X11WindowRequest.h"

namespace kit {

// Main thread only, and one host at a time: Xlib's error handler, through
// which a vanished window is noticed, is process-wide.
class X11ViewHost : public ViewHost {
public:
    enum class EndReason {
        quit,          // quit() was called
        signal,        // SIGTERM, SIGINT or SIGHUP
        windowClosed,  // the user closed the host's own window, or pressed Escape in it
        windowGone,    // the window was destroyed under the host
    };

    // The pace of frames: one display frame unless a view needs fewer (a
    // small thumbnail); held between one display frame and one second.
    void setFramePeriod(double seconds);
    double framePeriod() const { return framePeriod_; }

    // Connects to $DISPLAY and takes (or makes) the window. Null, with a
    // one-line reason in `error`, when there is no display or the handed-over
    // window does not exist.
    static std::shared_ptr<X11ViewHost> open(const X11WindowRequest& request, std::string& error);
    ~X11ViewHost() override;

    Size contentSize() const override;
    double backingScaleFactor() const override { return scale_ * fit_; }
    // Mapped and not fully covered.
    bool isVisible() const override { return mapped_ && !obscured_; }

    unsigned long windowID() const { return window_; }
    bool ownsWindow() const { return ownsWindow_; }
    int pixelWidth() const { return pixelWidth_; }
    int pixelHeight() const { return pixelHeight_; }
    // Whether frames go through shared memory.
    bool sendsSharedMemory() const;
    // Frames that sent pixels, and how many pixels they sent.
    std::uint64_t framesSent() const { return framesSent_; }
    std::uint64_t pixelsSent() const { return pixelsSent_; }
    // How often the frame pace woke the host, seen or not.
    std::uint64_t wakeups() const { return wakeups_; }

    // Runs once per shown frame, after the display links and before drawing:
    // where a screen saver's animation step goes.
    void setFrameCallback(std::function<void()> callback) { frameCallback_ = std::move(callback); }

    // Shows frames until quit(), a stop signal, or the window ending. After a
    // quit() it may run again; after anything else it returns at once.
    EndReason run();
    void quit();
    // The signal that ended the run (EndReason::signal), else 0: a program
    // that has cleaned up ends by it, as its caller expects.
    int endSignal() const { return endSignal_; }

    // The most pixels a picture may have: the largest screen of the server.
    std::int64_t pixelBudget() const override { return pixelBudget_; }

    // Called when the connection to the server breaks (the server ended or
    // dropped it). Xlib lets no program carry on from there: the handler
    // ends the process, and without one it ends with status 1.
    static void setConnectionLostHandler(void (*handler)());
    // For a program with nothing to clean up on a stop signal: the signal
    // then ends it by its default action as soon as it comes, from the
    // handler, rather than once the frame being drawn reaches its next part
    // and the run returns. Off unless asked for.
    static void setStopSignalsEndProgram(bool end);

    // Only through open().
    struct Private;
    X11ViewHost(const Private&);

protected:
    void displayLinksDidChange() override;
    void contentNeedsDisplay() override;
    void willChangeFramePixels() override;

private:
    bool connect(const X11WindowRequest& request, std::string& error);
    void createOwnWindow();
    void installLoopSources();
    void frame();
    // Handles the events queued, after reading the connection when `read`.
    void processEvents(bool read = false);
    void handleEvent(void* event);
    void resizeTo(int width, int height);
    // Sets the share of the window's pixels the picture has on a side, by
    // the budget; true when it changed.
    bool fitToBudget();
    // A stop signal came: ends the run and says so.
    bool stopIfSignalled();
    void setVisibility(bool mapped, bool obscured);
    // Frames stop while nothing can be seen, and sleep while nothing needs
    // them; this brings them back at the frame pace.
    void resumeFrames();
    // After a frame: sleeps past the pace while every display link allows.
    void sleepUntilNeeded();
    // Something changed between frames: the next frame comes at the pace.
    void wakeIfAsleep();
    void draw(double targetTime);
    // Before the first picture, which takes a while to draw and send: fills
    // the window at once with the colour the picture's edge will have, when
    // the edge is all of one colour, so that the screen shows the clock's
    // background rather than whatever was there until the picture comes.
    void showBackdrop(double targetTime);
    // Learns whether the server takes frames through shared memory, once.
    void askForSharedMemory();
    void ensureImage(int width, int height);
    void releaseImage();
    void send(const PixelRegion& region);
    // Sends parts of a picture smaller than the window, stretched to fill it.
    void sendStretched(const FramePixels& pixels, const std::vector<PixelRect>& rects);
    // Waits until the server has read the last frame sent through shared memory.
    void awaitServer();
    void end(EndReason reason);

    struct X11;
    std::unique_ptr<X11> x_;
    unsigned long window_ = 0;
    bool ownsWindow_ = false;
    int pixelWidth_ = 0;
    int pixelHeight_ = 0;
    double scale_ = 1;
    // Below 1 for a window of more pixels than the budget.
    double fit_ = 1;
    std::int64_t pixelBudget_ = 0;
    bool mapped_ = false;
    bool obscured_ = false;
    std::uint64_t framesSent_ = 0;
    std::uint64_t pixelsSent_ = 0;
    std::uint64_t wakeups_ = 0;
    bool ended_ = false;
    EndReason endReason_ = EndReason::quit;
    int endSignal_ = 0;
    std::int64_t nextFrameMicroseconds_ = 0;
    double framePeriod_ = frameInterval;
    std::function<void()> frameCallback_;
};

}  // namespace kit
