// What a running clock application exports on the session bus: its menus,
// as GTK publishes them for the desktop.
#pragma once

#include <gio/gio.h>

#include <string>
#include <vector>

namespace tindrel::testing {

// Whether a D-Bus session bus is there (application uniqueness and exported
// menus need one).
inline bool hasSessionBus() {
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return false;
    g_object_unref(bus);
    return true;
}

// The labels of the menus GTK exports on the session bus for the running
// application of the clock.
inline std::vector<std::string> exportedMenuLabels(const std::string& clockID) {
    std::vector<std::string> labels;
    GDBusConnection* bus = g_bus_get_sync(G_BUS_TYPE_SESSION, nullptr, nullptr);
    if (bus == nullptr) return labels;
    GVariantBuilder groups;
    g_variant_builder_init(&groups, G_VARIANT_TYPE("au"));
    for (guint32 group = 0; group < 16; ++group) g_variant_builder_add(&groups, "u", group);
    const std::string name = "example.tindrel." + clockID;
    const std::string path = "/example/tindrel/" + clockID + "/menus/menubar";
    GVariant* reply = g_dbus_connection_call_sync(
        bus, name.c_str(), path.c_str(), "org.gtk.Menus", "Start", g_variant_new("(au)", &groups),
        G_VARIANT_TYPE("(a(uuaa{sv}))"), G_DBUS_CALL_FLAGS_NONE, 10000, nullptr, nullptr);
    if (reply != nullptr) {
        GVariantIter* menus = nullptr;
        g_variant_get(reply, "(a(uuaa{sv}))", &menus);
        guint32 group = 0, menu = 0;
        GVariantIter* items = nullptr;
        while (g_variant_iter_next(menus, "(uuaa{sv})", &group, &menu, &items)) {
            GVariant* item = nullptr;
            while ((item = g_variant_iter_next_value(items)) != nullptr) {
                const char* label = nullptr;
                if (g_variant_lookup(item, "label", "&s", &label)) labels.emplace_back(label);
                g_variant_unref(item);
            }
            g_variant_iter_free(items);
        }
        g_variant_iter_free(menus);
        g_variant_unref(reply);
    }
    g_object_unref(bus);
    return labels;
}

}  // namespace tindrel::testing
