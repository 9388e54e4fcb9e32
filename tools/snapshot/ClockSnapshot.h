// One clock rendered off screen for a chosen moment: the theme primed for the
// hour, the view laid out, frames forced at 60 Hz up to that moment, and the
// model values of the layer tree drawn into an image.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "kit/foundation/Calendar.h"
#include "kit/foundation/Date.h"
#include "kit/graphics/Image.h"
#include "kit/views/ManualViewHost.h"
#include "rendering/DisplayLinkView.h"

namespace tindrel {

struct SnapshotRequest {
    std::string clockID;
    kit::Date date;
    kit::Size size{800, 800};
    double scale = 1;
    // Forced frames, 1/60 s apart; the last one shows `date`.
    int frames = 1;
};

// A clock being driven off screen. Holds the injected media clock for as long
// as it lives, so only one may exist at a time.
class OffscreenClock {
public:
    // Nothing when the clock is not in the bundle table.
    static std::unique_ptr<OffscreenClock> make(const SnapshotRequest& request);
    ~OffscreenClock();

    // Advances media time by one 60 Hz frame and forces a frame.
    void step();
    kit::Image snapshot(const kit::RenderMode& mode) const;
    DisplayLinkView& view() const { return *view_; }
    kit::ManualViewHost& host() const { return *host_; }
    double mediaTime() const { return media_; }

private:
    OffscreenClock() = default;
    double media_ = 0;
    std::shared_ptr<DisplayLinkView> view_;
    std::shared_ptr<kit::ManualViewHost> host_;
};

// The rendered image, or nothing for a clock that is not in the table.
std::optional<kit::Image> snapshotClock(const SnapshotRequest& request);
// The same moment kept as shapes, an SVG document (for scalable icons).
std::optional<std::string> vectorSnapshotClock(const SnapshotRequest& request);

// "2026-12-16T10:08:42", or with up to nine decimals of the second (".250"),
// as written: every digit in its place, no sign or space, and a date that
// exists (no February 31, no second 60); nothing otherwise.
std::optional<kit::DateComponents> parseDateTime(const std::string& text);

// parseDateTime's moment read as local time in the current time zone; nothing
// when malformed, or when a daylight-saving change skips that wall time.
std::optional<kit::Date> parseLocalTime(const std::string& text);

}  // namespace tindrel
