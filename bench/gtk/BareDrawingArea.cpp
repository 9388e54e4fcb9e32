// The yardstick for the GTK host: a full-screen GtkDrawingArea that repaints
// one rotating bar every frame and nothing else. With --client-side the
// window draws its own (empty) title bar, as the clock windows do; without,
// the window manager decorates it.
#include <gtkmm.h>

#include <cmath>
#include <cstdio>
#include <string>

namespace {

class BareWindow : public Gtk::Window {
public:
    explicit BareWindow(bool clientSide) {
        set_title("Bare drawing area");
        set_default_size(800, 800);
        area_.set_draw_func(sigc::mem_fun(*this, &BareWindow::draw));
        area_.add_tick_callback([this](const Glib::RefPtr<Gdk::FrameClock>& clock) {
            seconds_ = static_cast<double>(clock->get_frame_time()) / 1e6;
            area_.queue_draw();
            return true;
        });
        if (clientSide) set_titlebar(*Gtk::make_managed<Gtk::Box>());
        set_child(area_);
        fullscreen();
    }

private:
    void draw(const Cairo::RefPtr<Cairo::Context>& cr, int width, int height) {
        cr->set_source_rgb(241 / 255.0, 241 / 255.0, 241 / 255.0);
        cr->paint();
        cr->translate(width / 2.0, height / 2.0);
        cr->rotate(std::fmod(seconds_, 60.0) * 2 * M_PI / 60.0);
        cr->rectangle(-1, 0, 2, -0.42 * std::min(width, height));
        cr->set_source_rgb(26 / 255.0, 26 / 255.0, 26 / 255.0);
        cr->fill();
    }

    Gtk::DrawingArea area_;
    double seconds_ = 0;
};

}  // namespace

int main(int argc, char** argv) {
    if (!gtk_init_check()) {
        std::fprintf(stderr, "gtk_bare_area: cannot open a display\n");
        return 1;
    }
    const bool clientSide = argc > 1 && std::string(argv[1]) == "--client-side";
    auto app =
        Gtk::Application::create("example.tindrel.BareDrawingArea", Gio::Application::Flags::NON_UNIQUE);
    return app->make_window_and_run<BareWindow>(argc > 0 ? 1 : 0, argv, clientSide);
}
