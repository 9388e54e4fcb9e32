#include "screensaver/settings/SheetStyle.h"

#include <gtk/gtk.h>

namespace tindrel {

namespace {

constexpr const char* kInstalledKey = "tindrel-sheet-style";

// The ground dims by 45 %; the card's greys are the themes' backgrounds
// (241 by day, 10 by night) with 12-point corners.
constexpr const char* kStyle =
    "window.tindrel-black-window { background-color: black; }"
    "window.tindrel-clear-window { background-color: transparent; box-shadow: none; }"
    ".tindrel-dim-ground { background-color: rgba(0, 0, 0, 0.45); }"
    ".tindrel-day-card { background-color: rgb(241, 241, 241); border-radius: 12px; }"
    ".tindrel-night-card { background-color: rgb(10, 10, 10); border-radius: 12px; }"
    // A link is its text: no padding or frame to push it off the margin or
    // make the header taller; its focus ring sits just outside the text.
    "button.tindrel-link { padding: 0; margin: 0; border: none; min-height: 0; min-width: 0; }"
    "button.tindrel-link:focus-visible { outline: 2px solid @theme_selected_bg_color; outline-offset: 2px; }"
    // The live tile draws its focus ring itself.
    ".tindrel-tile, .tindrel-tile:focus-visible { outline: none; }";

}  // namespace

void SheetStyle::install(Gtk::Widget& anyWidget) {
    GdkDisplay* display = gtk_widget_get_display(anyWidget.gobj());
    if (display == nullptr || g_object_get_data(G_OBJECT(display), kInstalledKey) != nullptr) return;
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider, kStyle, -1);
    gtk_style_context_add_provider_for_display(display, GTK_STYLE_PROVIDER(provider),
                                               GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    g_object_set_data_full(G_OBJECT(display), kInstalledKey, provider, g_object_unref);
}

}  // namespace tindrel
