#include "kit/foundation/FileMonitor.h"

#include <gio/gio.h>

#include <utility>

namespace kit {

struct FileMonitor::Control {
    std::function<void()> changed;
    bool active = true;
};

namespace {

void deleteControl(gpointer data, GClosure*) {
    delete static_cast<std::shared_ptr<FileMonitor::Control>*>(data);
}

// noexcept so an escaping exception stops the program here rather than
// unwinding through GLib's C frames.
void onChanged(GFileMonitor* monitor, GFile*, GFile*, GFileMonitorEvent event, gpointer data) noexcept {
    switch (event) {
        // Content mid-write is not worth reading: the hint that the writer is
        // done follows. Attributes and mounts say nothing about content.
        case G_FILE_MONITOR_EVENT_CHANGED:
        case G_FILE_MONITOR_EVENT_ATTRIBUTE_CHANGED:
        case G_FILE_MONITOR_EVENT_PRE_UNMOUNT:
        case G_FILE_MONITOR_EVENT_UNMOUNTED:
            return;
        default:
            break;
    }
    // Both stay alive even if the callback destroys the FileMonitor.
    const std::shared_ptr<FileMonitor::Control> control =
        *static_cast<std::shared_ptr<FileMonitor::Control>*>(data);
    g_object_ref(monitor);
    if (control->active && control->changed) control->changed();
    g_object_unref(monitor);
}

}  // namespace

FileMonitor::FileMonitor(const std::string& path, std::function<void()> changed)
    : control_(std::make_shared<Control>()) {
    control_->changed = std::move(changed);
    GFile* file = g_file_new_for_path(path.c_str());
    // Watching moves reports a rename over the file as one event at once,
    // rather than a removal and a creation.
    GFileMonitor* monitor = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(file);
    if (monitor == nullptr) return;
    monitor_ = monitor;
    handler_ = g_signal_connect_data(monitor, "changed", G_CALLBACK(onChanged),
                                     new std::shared_ptr<Control>(control_), deleteControl, GConnectFlags{});
}

FileMonitor::~FileMonitor() {
    control_->active = false;
    if (monitor_ == nullptr) return;
    auto* monitor = static_cast<GFileMonitor*>(monitor_);
    g_signal_handler_disconnect(monitor, handler_);
    g_file_monitor_cancel(monitor);
    g_object_unref(monitor);
}

}  // namespace kit
