/*
 * Follows the desktop's light or dark preference through one lazily made state that lives for the
 * process. The first isDark() hooks GTK's dark-theme setting and resolves from it. If the session
 * bus is reachable, it then subscribes to the portal's SettingChanged and asks for the colour
 * scheme without blocking. Portal answers go through portalSays, which mirrors a decided scheme
 * into GTK's setting and restores GTK's own value when the scheme turns undecided. Every path ends
 * in update, which posts only when the resolved answer flips.
 */
#include "kit/gtk/DesktopAppearance.h"

#include <gio/gio.h>
#include <gtk/gtk.h>

#include "kit/foundation/NotificationCenter.h"

namespace kit {

namespace {

constexpr const char* kPortalName = "org.freedesktop.portal.Desktop";
constexpr const char* kPortalPath = "/org/freedesktop/portal/desktop";
constexpr const char* kSettingsInterface = "org.freedesktop.portal.Settings";
constexpr const char* kNamespace = "org.freedesktop.appearance";
constexpr const char* kKey = "color-scheme";
// The sheet must not wait on a portal that is slow to answer.
constexpr int kPortalTimeoutMs = 2000;

// The portal wraps its value in one variant (ReadOne) or two (Read).
std::optional<unsigned> schemeOf(GVariant* value) {
    // Takes its own reference so that each layer, the outermost included, is released the same way
    // as the loop peels nested variants; only a uint32 at the core gives a scheme, anything else
    // gives none.
    GVariant* v = g_variant_ref(value);
    while (v != nullptr && g_variant_is_of_type(v, G_VARIANT_TYPE_VARIANT)) {
        GVariant* inner = g_variant_get_variant(v);
        g_variant_unref(v);
        v = inner;
    }
    std::optional<unsigned> scheme;
    if (v != nullptr && g_variant_is_of_type(v, G_VARIANT_TYPE_UINT32)) scheme = g_variant_get_uint32(v);
    if (v != nullptr) g_variant_unref(v);
    return scheme;
}

}  // namespace

struct DesktopAppearance::State {
    bool started = false;
    bool dark = false;
    std::optional<unsigned> portalScheme;
    // GTK's preference as it was before the portal's answer was pushed into it.
    std::optional<bool> ownPreference;
    GDBusConnection* bus = nullptr;

    void start() {
        started = true;
        if (GtkSettings* settings = gtk_settings_get_default())
            g_signal_connect(settings, "notify::gtk-application-prefer-dark-theme", G_CALLBACK(&gtkChanged),
                             this);
        dark = resolve();
        // Errors are dropped: without a bus only GTK's preference is followed.
        bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
        if (bus == nullptr) return;
        g_dbus_connection_signal_subscribe(bus, kPortalName, kSettingsInterface, "SettingChanged",
                                           kPortalPath, kNamespace, G_DBUS_SIGNAL_FLAGS_NONE, &settingChanged,
                                           this, nullptr);
        // No auto-start, so a portal that is not running is not launched just to answer this.
        g_dbus_connection_call(bus, kPortalName, kPortalPath, kSettingsInterface, "Read",
                               g_variant_new("(ss)", kNamespace, kKey), G_VARIANT_TYPE("(v)"),
                               G_DBUS_CALL_FLAGS_NO_AUTO_START, kPortalTimeoutMs, nullptr, &readDone, this);
    }

    bool gtkPrefersDark() const {
        gboolean prefers = FALSE;
        if (GtkSettings* settings = gtk_settings_get_default())
            g_object_get(settings, "gtk-application-prefer-dark-theme", &prefers, nullptr);
        return prefers;
    }

    bool resolve() const { return resolveDark(portalScheme, gtkPrefersDark()); }

    void portalSays(std::optional<unsigned> scheme) {
        GtkSettings* settings = gtk_settings_get_default();
        // Only 1 or 2 decide; 0, an unknown number or no value at all leave the choice to GTK.
        const bool decided = scheme == portalDark || scheme == portalLight;
        if (!decided && ownPreference && settings) {
            // Cleared first, so the notify that the restore raises resolves from GTK's restored
            // value rather than the stale portal answer.
            portalScheme.reset();
            g_object_set(settings, "gtk-application-prefer-dark-theme", *ownPreference, nullptr);
            ownPreference.reset();
        }
        // Set before GTK's setting is pushed, since that push notifies gtkChanged, which resolves
        // from portalScheme.
        portalScheme = scheme;
        // GTK 4 does not read the portal itself: its widgets follow our answer.
        if (decided && settings) {
            // Saved only on the first decided answer, so later answers do not record the value
            // pushed here as GTK's own.
            if (!ownPreference) ownPreference = gtkPrefersDark();
            g_object_set(settings, "gtk-application-prefer-dark-theme", scheme == portalDark, nullptr);
        }
        update();
    }

    void update() {
        const bool now = resolve();
        // Posts only on a flip, so the notify raised by pushing GTK's setting and the update after
        // it post once between them.
        if (now == dark) return;
        dark = now;
        NotificationCenter::shared().post(kDesktopAppearanceDidChange);
    }

    static void gtkChanged(GObject*, GParamSpec*, gpointer data) { static_cast<State*>(data)->update(); }

    static void readDone(GObject* source, GAsyncResult* result, gpointer data) {
        GVariant* reply = g_dbus_connection_call_finish(G_DBUS_CONNECTION(source), result, nullptr);
        if (reply == nullptr) return;  // no portal: GTK's preference stands
        static_cast<State*>(data)->portalSays(schemeOf(reply));
        g_variant_unref(reply);
    }

    static void settingChanged(GDBusConnection*, const gchar*, const gchar*, const gchar*, const gchar*,
                               GVariant* parameters, gpointer data) {
        const gchar* space = nullptr;
        const gchar* key = nullptr;
        GVariant* value = nullptr;
        // The strings are borrowed from parameters; the inner value is a new reference, released
        // below.
        g_variant_get(parameters, "(&s&sv)", &space, &key, &value);
        if (g_strcmp0(space, kNamespace) == 0 && g_strcmp0(key, kKey) == 0)
            static_cast<State*>(data)->portalSays(schemeOf(value));
        if (value != nullptr) g_variant_unref(value);
    }
};

bool DesktopAppearance::resolveDark(std::optional<unsigned> portalScheme, bool gtkPrefersDark) {
    // An empty optional equals neither constant, so it falls through to GTK's value.
    if (portalScheme == portalDark) return true;
    if (portalScheme == portalLight) return false;
    return gtkPrefersDark;
}

DesktopAppearance::State& DesktopAppearance::state() {
    // Lives for the process: the signal handlers hold it.
    static auto* s = new State();
    return *s;
}

bool DesktopAppearance::isDark() {
    State& s = state();
    if (!s.started) s.start();
    return s.dark;
}

}  // namespace kit
