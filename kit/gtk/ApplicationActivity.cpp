#include "kit/gtk/ApplicationActivity.h"

#include <gtk/gtk.h>

#include "kit/foundation/NotificationCenter.h"

namespace kit {

namespace {

bool started = false;
bool active = false;
guint pendingCheck = 0;
guint pendingLoss = 0;

bool anyWindowActive() {
    GListModel* toplevels = gtk_window_get_toplevels();
    const guint count = g_list_model_get_n_items(toplevels);
    for (guint i = 0; i < count; ++i) {
        auto* window = static_cast<GtkWindow*>(g_list_model_get_item(toplevels, i));
        // A window taken off the screen may keep its last focus state.
        const bool isActive = gtk_widget_get_visible(GTK_WIDGET(window)) && gtk_window_is_active(window);
        g_object_unref(window);
        if (isActive) return true;
    }
    return false;
}

// Focus passing from one window of the program to another arrives as two
// changes, the first leaving no window active, and on a busy X server the two
// may come in separate batches of events: only a loss that lasts this long
// counts, so the passing is never taken for leaving and coming back.
constexpr guint kLossGraceMilliseconds = 150;

gboolean confirmLoss(gpointer) noexcept {
    pendingLoss = 0;
    if (!anyWindowActive()) active = false;
    return G_SOURCE_REMOVE;
}

gboolean check(gpointer) noexcept {
    pendingCheck = 0;
    if (anyWindowActive()) {
        if (pendingLoss != 0) {
            g_source_remove(pendingLoss);
            pendingLoss = 0;
        }
        const bool becameActive = !active;
        active = true;
        if (becameActive) NotificationCenter::shared().post(kApplicationDidBecomeActive);
    } else if (active && pendingLoss == 0) {
        pendingLoss = g_timeout_add(kLossGraceMilliseconds, confirmLoss, nullptr);
    }
    return G_SOURCE_REMOVE;
}

// Looked at once the events waiting have been handled.
void scheduleCheck() {
    if (pendingCheck == 0) pendingCheck = g_idle_add_full(G_PRIORITY_DEFAULT_IDLE, check, nullptr, nullptr);
}

void changed(GObject*, GParamSpec*, gpointer) noexcept {
    scheduleCheck();
}

void watch(GListModel* toplevels, guint from, guint count) {
    for (guint i = from; i < from + count; ++i) {
        auto* window = static_cast<GObject*>(g_list_model_get_item(toplevels, i));
        // The connections go with the window.
        g_signal_connect(window, "notify::is-active", G_CALLBACK(changed), nullptr);
        g_signal_connect(window, "notify::visible", G_CALLBACK(changed), nullptr);
        g_object_unref(window);
    }
}

void toplevelsChanged(GListModel* toplevels, guint position, guint removed, guint added, gpointer) noexcept {
    (void)removed;
    watch(toplevels, position, added);
    scheduleCheck();
}

}  // namespace

void ApplicationActivity::start() {
    if (started) return;
    started = true;
    GListModel* toplevels = gtk_window_get_toplevels();
    watch(toplevels, 0, g_list_model_get_n_items(toplevels));
    g_signal_connect(toplevels, "items-changed", G_CALLBACK(toplevelsChanged), nullptr);
    scheduleCheck();
}

bool ApplicationActivity::isActive() {
    return active;
}

}  // namespace kit
