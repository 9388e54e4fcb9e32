#include "kit/foundation/FileMonitor.h"

#include <gio/gio.h>
#include <sys/stat.h>

#include <string>
#include <utility>

#include "kit/foundation/Paths.h"

namespace kit {

namespace {

// One GFileMonitor and our handler on it.
struct Watch {
    GFileMonitor* monitor = nullptr;
    gulong handler = 0;
};

}  // namespace

struct FileMonitor::Control {
    std::string path;
    std::function<void()> changed;
    bool active = true;
    Watch file;
    // The file's folder as an entry of its own folder, or the highest folder
    // on the way that is missing.
    Watch lookout;
};

namespace {

using Control = FileMonitor::Control;
using Handler = void (*)(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer) noexcept;

void deleteControl(gpointer data, GClosure*) {
    delete static_cast<std::shared_ptr<Control>*>(data);
}

Watch start(const std::string& path, Handler handler, const std::shared_ptr<Control>& control) {
    GFile* file = g_file_new_for_path(path.c_str());
    // Watching moves reports a rename over the file as one event at once,
    // rather than a removal and a creation.
    GFileMonitor* monitor = g_file_monitor_file(file, G_FILE_MONITOR_WATCH_MOVES, nullptr, nullptr);
    g_object_unref(file);
    if (monitor == nullptr) return {};
    const gulong id =
        g_signal_connect_data(monitor, "changed", G_CALLBACK(handler), new std::shared_ptr<Control>(control),
                              deleteControl, GConnectFlags{});
    return {monitor, id};
}

void stop(Watch& watch) {
    if (watch.monitor == nullptr) return;
    g_signal_handler_disconnect(watch.monitor, watch.handler);
    g_file_monitor_cancel(watch.monitor);
    g_object_unref(watch.monitor);
    watch = {};
}

bool isFolder(const std::string& path) {
    struct stat st {};
    return ::stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// A watch of a file whose folder is missing waits for it by polling every
// few seconds. An entry of a folder that exists is seen the moment it is
// made: the file's folder, or the highest folder on the way that is missing.
std::string lookoutFor(const std::string& path) {
    std::string folder = parentFolder(path);
    for (;;) {
        const std::string above = parentFolder(folder);
        if (above == folder || isFolder(above)) return folder;
        folder = above;
    }
}

void onFileChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer) noexcept;
void onLookoutChanged(GFileMonitor*, GFile*, GFile*, GFileMonitorEvent, gpointer) noexcept;

// Both watches afresh, for the folders as they are now.
void watch(const std::shared_ptr<Control>& control) {
    stop(control->file);
    stop(control->lookout);
    control->file = start(control->path, onFileChanged, control);
    if (control->file.monitor != nullptr)
        control->lookout = start(lookoutFor(control->path), onLookoutChanged, control);
}

// Tells the owner, keeping both the control and the monitor reporting alive
// even if the callback destroys the FileMonitor.
void report(GFileMonitor* monitor, const std::shared_ptr<Control>& control) {
    g_object_ref(monitor);
    if (control->active && control->changed) control->changed();
    g_object_unref(monitor);
}

// noexcept so an escaping exception stops the program here rather than
// unwinding through GLib's C frames.
void onFileChanged(GFileMonitor* monitor, GFile*, GFile*, GFileMonitorEvent event, gpointer data) noexcept {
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
    const std::shared_ptr<Control> control = *static_cast<std::shared_ptr<Control>*>(data);
    report(monitor, control);
}

void onLookoutChanged(GFileMonitor* monitor, GFile*, GFile*, GFileMonitorEvent event,
                      gpointer data) noexcept {
    switch (event) {
        // A folder's permissions are what decides whether the file can be
        // written: those changes count here.
        case G_FILE_MONITOR_EVENT_CHANGED:
        case G_FILE_MONITOR_EVENT_PRE_UNMOUNT:
        case G_FILE_MONITOR_EVENT_UNMOUNTED:
            return;
        default:
            break;
    }
    const std::shared_ptr<Control> control = *static_cast<std::shared_ptr<Control>*>(data);
    if (!control->active) return;
    g_object_ref(monitor);
    // A folder on the way came or went: watch from where things stand now.
    // What was written into a new folder before its watch began is for the
    // owner to read on this report.
    watch(control);
    report(monitor, control);
    g_object_unref(monitor);
}

}  // namespace

FileMonitor::FileMonitor(const std::string& path, std::function<void()> changed)
    : control_(std::make_shared<Control>()) {
    control_->path = path;
    control_->changed = std::move(changed);
    watch(control_);
}

FileMonitor::~FileMonitor() {
    control_->active = false;
    stop(control_->file);
    stop(control_->lookout);
}

bool FileMonitor::isWatching() const {
    return control_->file.monitor != nullptr;
}

}  // namespace kit
