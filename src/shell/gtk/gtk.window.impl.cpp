// The window service on GTK: the page's window controls (close, minimize,
// maximize, restore, start dragging) and read-only queries of the main
// window. It also makes the undecorated window resizable from its edges: a
// band of a few pixels along the border shows a resize cursor and starts a
// resize when pressed.
//
// Dragging needs the pointer press that began it: the last button press on
// the web view is kept and handed to gtk_window_begin_move_drag, which works
// under X11 and Wayland alike.

#include <cmath>
#include <optional>
#include <string>

#include <gtk/gtk.h>
#include <nlohmann/json.hpp>

#include "lib/utf8.hpp"
#include "shell/gtk/gobject_ptr.hpp"
#include "shell/services/args.hpp"
#include "shell/services/scripts.hpp"
#include "shell/services/services.hpp"

namespace tarnwick::shell::services {

namespace {

using gtk::GObjectPtr;
using nlohmann::json;

// Width of the resize band along each edge, and how far a corner reaches
// along the edges that meet there (logical pixels).
constexpr int kBorder = 5;
// With kBorder 5 and kCorner 16, a corner covers the 5-pixel band along both edges for 16 pixels
// from where they meet.
constexpr int kCorner = 16;

// Callers pass logical values already multiplied by the scale factor; lround rounds halves away
// from zero, so 2.5 becomes 3.
json point(double x, double y) { return json{{"x", std::lround(x)}, {"y", std::lround(y)}}; }
json size(double width, double height) { return json{{"width", std::lround(width)}, {"height", std::lround(height)}}; }

// A null monitor gives JSON null. GDK reports areas in logical pixels and an integer scale, so a
// 1920x1080 monitor at scale 2 is described as 3840x2160; a monitor with no model gets a null
// name.
json describe_monitor(GdkMonitor* monitor) {
  if (monitor == nullptr) return nullptr;
  GdkRectangle area{};
  GdkRectangle work{};
  gdk_monitor_get_geometry(monitor, &area);
  gdk_monitor_get_workarea(monitor, &work);
  const double scale = gdk_monitor_get_scale_factor(monitor);
  const char* model = gdk_monitor_get_model(monitor);
  return json{
      {"name", model != nullptr ? json(utf8::valid_utf8(model)) : json()},
      {"position", point(area.x * scale, area.y * scale)},
      {"size", size(area.width * scale, area.height * scale)},
      {"work_area",
       {{"position", point(work.x * scale, work.y * scale)}, {"size", size(work.width * scale, work.height * scale)}}},
      {"scale_factor", scale}};
}

class WindowService final : public Service {
 public:
  // Frees the copy of the last press that on_press keeps.
  ~WindowService() override {
    if (press_ != nullptr) gdk_event_free(press_);
  }

  std::string_view name() const override { return "window"; }
  std::string init_script() const override { return scripts::service_script("window", "window", scripts::kWindow); }

  // The config values are stored first; without a window or view no handlers are connected, and
  // run then fails every call.
  void init(ServiceHost& host) override {
    window_ = GTK_WINDOW(host.native_window());
    view_ = GTK_WIDGET(host.native_view());
    label_ = host.config().window.label;
    maximizable_ = host.config().window.maximizable;
    minimizable_ = host.config().window.minimizable;
    if (window_ == nullptr || view_ == nullptr) return;
    // The view only receives motion, press, release and leave events once they are in its event
    // mask, so the handlers below depend on this.
    gtk_widget_add_events(
        view_, GDK_POINTER_MOTION_MASK | GDK_BUTTON_PRESS_MASK | GDK_BUTTON_RELEASE_MASK | GDK_LEAVE_NOTIFY_MASK);
    g_signal_connect(view_, "button-press-event", G_CALLBACK(&WindowService::on_press), this);
    g_signal_connect(view_, "button-release-event", G_CALLBACK(&WindowService::on_release), this);
    g_signal_connect(view_, "motion-notify-event", G_CALLBACK(&WindowService::on_motion), this);
    g_signal_connect(view_, "leave-notify-event", G_CALLBACK(&WindowService::on_leave), this);
  }

  // Three outcomes: false for an operation run does not know, a rejection for a failure, otherwise
  // the value is resolved.
  bool handle(std::string_view operation, Call& call) override {
    std::optional<Result<json>> answer = run(operation, call);
    if (!answer) return false;
    if (!*answer) {
      call.reply.reject(answer->error());
      return true;
    }
    call.reply.resolve(std::move(answer->value()));
    // After the answer is on its way; nothing vetoes the close.
    // The page has already asked its questions: the window goes without a
    // close request of its own (which the page would be asked about again).
    if (operation == "close") gtk_widget_destroy(GTK_WIDGET(window_));
    return true;
  }

 private:
  GdkWindow* gdk_window() const { return window_ != nullptr ? gtk_widget_get_window(GTK_WIDGET(window_)) : nullptr; }

  GdkWindowState state() const {
    GdkWindow* w = gdk_window();
    return w != nullptr ? gdk_window_get_state(w) : GdkWindowState(0);
  }

  double scale() const { return window_ != nullptr ? gtk_widget_get_scale_factor(GTK_WIDGET(window_)) : 1.0; }

  // Nothing when the service has no such operation.
  std::optional<Result<json>> run(std::string_view op, Call& call) {
    // While there is no window this fails before the name is looked at, so handle then claims and
    // rejects even unknown operations.
    if (window_ == nullptr) return Result<json>(fail("the window is not there"));
    // The state is read once here; the is_* answers below reflect this moment.
    const GdkWindowState s = state();
    // Resolves null now; the window itself is destroyed in handle, after the reply.
    if (op == "close") return json();
    // The comma expression performs the action and then returns null to the page.
    if (op == "minimize") return gtk_window_iconify(window_), json();
    if (op == "maximize") return gtk_window_maximize(window_), json();
    if (op == "unmaximize") return gtk_window_unmaximize(window_), json();
    if (op == "toggle_maximize") {
      gtk_window_is_maximized(window_) ? gtk_window_unmaximize(window_) : gtk_window_maximize(window_);
      return json();
    }
    // Resolves null even when no press is held and nothing moves.
    if (op == "start_dragging") return start_dragging(), json();
    if (op == "title")
      return json(utf8::valid_utf8(gtk_window_get_title(window_) ? gtk_window_get_title(window_) : ""));
    if (op == "theme") return theme();
    if (op == "scale_factor") return json(scale());
    if (op == "inner_position" || op == "outer_position" || op == "inner_size" || op == "outer_size") {
      return geometry(op);
    }
    // GDK gives the pointer in logical screen pixels; they are scaled like every other position.
    // Without a pointer device the answer is (0, 0).
    if (op == "cursor_position") {
      GdkSeat* seat = gdk_display_get_default_seat(gtk_widget_get_display(GTK_WIDGET(window_)));
      GdkDevice* pointer = seat != nullptr ? gdk_seat_get_pointer(seat) : nullptr;
      int x = 0, y = 0;
      if (pointer != nullptr) gdk_device_get_position(pointer, nullptr, &x, &y);
      return point(x * scale(), y * scale());
    }
    if (op == "available_monitors") {
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
      json list = json::array();
      for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
        list.push_back(describe_monitor(gdk_display_get_monitor(display, i)));
      }
      return list;
    }
    if (op == "current_monitor") {
      GdkWindow* w = gdk_window();
      return w != nullptr ? describe_monitor(gdk_display_get_monitor_at_window(gdk_window_get_display(w), w)) : json();
    }
    if (op == "primary_monitor") {
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
      GdkMonitor* primary = gdk_display_get_primary_monitor(display);
      // With no primary monitor the first one stands in; with no monitors at all the answer is
      // null.
      if (primary == nullptr && gdk_display_get_n_monitors(display) > 0) primary = gdk_display_get_monitor(display, 0);
      return describe_monitor(primary);
    }
    // The point arrives in device pixels and is divided by the scale before the lookup, truncating
    // toward zero: (3001, 500) at scale 2 gives (1500, 250). A bad x is reported before y is
    // checked.
    if (op == "monitor_from_point") {
      Args args(call.args, op);
      auto x = args.number("x");
      auto y = args.number("y");
      if (!x) return Result<json>(x.failure());
      if (!y) return Result<json>(y.failure());
      GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_));
      return describe_monitor(
          gdk_display_get_monitor_at_point(display, static_cast<int>(*x / scale()), static_cast<int>(*y / scale())));
    }
    // Only this one window is known, by its configured label.
    if (op == "get_all_windows") return json::array({label_});
    if (op == "is_always_on_top") return json((s & GDK_WINDOW_STATE_ABOVE) != 0);
    if (op == "is_closable") return json(gtk_window_get_deletable(window_) != FALSE);
    if (op == "is_decorated") return json(gtk_window_get_decorated(window_) != FALSE);
    if (op == "is_enabled") return json(gtk_widget_is_sensitive(GTK_WIDGET(window_)) != FALSE);
    if (op == "is_focused") return json(gtk_window_is_active(window_) != FALSE);
    if (op == "is_fullscreen") return json((s & GDK_WINDOW_STATE_FULLSCREEN) != 0);
    // Maximizable needs both the config flag and a resizable window; minimizable below reads the
    // config flag alone.
    if (op == "is_maximizable") return json(maximizable_ && gtk_window_get_resizable(window_));
    if (op == "is_maximized") return json(gtk_window_is_maximized(window_) != FALSE);
    if (op == "is_minimizable") return json(minimizable_);
    if (op == "is_minimized") return json((s & GDK_WINDOW_STATE_ICONIFIED) != 0);
    if (op == "is_resizable") return json(gtk_window_get_resizable(window_) != FALSE);
    if (op == "is_visible") return json(gtk_widget_is_visible(GTK_WIDGET(window_)) != FALSE);
    return std::nullopt;
  }

  // Dark when the settings prefer a dark theme or the theme name ends in "-dark" or ":dark"
  // ("Adwaita-dark" is dark); with no settings the answer is light.
  json theme() const {
    GtkSettings* settings = gtk_settings_get_default();
    gboolean prefer_dark = FALSE;
    gchar* name = nullptr;
    if (settings != nullptr) {
      g_object_get(settings, "gtk-application-prefer-dark-theme", &prefer_dark, "gtk-theme-name", &name, nullptr);
    }
    std::string theme = name != nullptr ? name : "";
    // g_object_get hands out a string the caller must free; g_free accepts null.
    g_free(name);
    const bool dark = prefer_dark || theme.ends_with("-dark") || theme.ends_with(":dark");
    return dark ? "dark" : "light";
  }

  // Outer values use the frame extents, which include any decorations; inner values use the view's
  // origin and allocated size. Without a GdkWindow every answer is zero.
  json geometry(std::string_view op) const {
    GdkWindow* w = gdk_window();
    const double k = scale();
    if (w == nullptr) return op.ends_with("position") ? point(0, 0) : size(0, 0);
    if (op == "outer_position" || op == "outer_size") {
      GdkRectangle frame{};
      gdk_window_get_frame_extents(w, &frame);
      return op == "outer_position" ? point(frame.x * k, frame.y * k) : size(frame.width * k, frame.height * k);
    }
    GdkWindow* inner = gtk_widget_get_window(view_);
    int x = 0, y = 0;
    // A view without a GdkWindow of its own falls back to the toplevel's origin.
    gdk_window_get_origin(inner != nullptr ? inner : w, &x, &y);
    if (op == "inner_position") return point(x * k, y * k);
    return size(gtk_widget_get_allocated_width(view_) * k, gtk_widget_get_allocated_height(view_) * k);
  }

  void start_dragging() {
    // Only while the press that asked for it is still held.
    if (press_ == nullptr || !held_) return;
    // Cleared before moving, so a second request during the same press does nothing.
    held_ = false;
    gtk_window_begin_move_drag(window_, static_cast<gint>(press_->button.button),
                               static_cast<gint>(press_->button.x_root), static_cast<gint>(press_->button.y_root),
                               press_->button.time);
    // The window system keeps the release that ends the move; tell the page
    // that the button is up, or it would go on selecting as if it were held.
    GdkEvent* release = gdk_event_copy(press_);
    // The copied press becomes the release; BUTTON1_MASK is added to its state, as a real release
    // reports the button that was down.
    release->type = GDK_BUTTON_RELEASE;
    release->button.state = GdkModifierType(release->button.state | GDK_BUTTON1_MASK);
    // Sent through GTK's own dispatch so the view, and on_release, see it like any release.
    gtk_main_do_event(release);
    gdk_event_free(release);
  }

  // Edge resizing applies only to undecorated, resizable windows that are not maximized,
  // fullscreen or tiled; a decorated window is resized through its frame.
  bool resizable_from_edges() const {
    return window_ != nullptr && !gtk_window_get_decorated(window_) && gtk_window_get_resizable(window_) &&
           (state() & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_TILED)) == 0;
  }

  // The edge under the pointer, given in root coordinates.
  std::optional<GdkWindowEdge> edge_at(double x_root, double y_root) const {
    GdkWindow* w = gdk_window();
    if (w == nullptr || !resizable_from_edges()) return std::nullopt;
    int ox = 0, oy = 0;
    gdk_window_get_origin(w, &ox, &oy);
    // Root coordinates become window-local. Example for an 800x600 window: (3, 10) is left and
    // near the top, so NORTH_WEST; (3, 100) is WEST; (400, 598) is SOUTH, since 598 >= 595.
    const double x = x_root - ox;
    const double y = y_root - oy;
    const int width = gdk_window_get_width(w);
    const int height = gdk_window_get_height(w);
    const bool left = x < kBorder, right = x >= width - kBorder;
    const bool top = y < kBorder, bottom = y >= height - kBorder;
    // Outside the 5-pixel band there is no edge, however close a corner is.
    if (!left && !right && !top && !bottom) return std::nullopt;
    const bool near_left = x < kCorner, near_right = x >= width - kCorner;
    const bool near_top = y < kCorner, near_bottom = y >= height - kCorner;
    // Corners are checked before plain edges; a corner reaches kCorner along an edge but only
    // kBorder deep, so (10, 2) is NORTH_WEST while (10, 10) is no edge.
    if ((top && near_left) || (left && near_top)) return GDK_WINDOW_EDGE_NORTH_WEST;
    if ((top && near_right) || (right && near_top)) return GDK_WINDOW_EDGE_NORTH_EAST;
    if ((bottom && near_left) || (left && near_bottom)) return GDK_WINDOW_EDGE_SOUTH_WEST;
    if ((bottom && near_right) || (right && near_bottom)) return GDK_WINDOW_EDGE_SOUTH_EAST;
    if (top) return GDK_WINDOW_EDGE_NORTH;
    if (bottom) return GDK_WINDOW_EDGE_SOUTH;
    if (left) return GDK_WINDOW_EDGE_WEST;
    return GDK_WINDOW_EDGE_EAST;
  }

  // Names from the CSS cursor set; a value outside the switch gets "default".
  static const char* cursor_name(GdkWindowEdge edge) {
    switch (edge) {
      case GDK_WINDOW_EDGE_NORTH_WEST:
        return "nw-resize";
      case GDK_WINDOW_EDGE_NORTH:
        return "n-resize";
      case GDK_WINDOW_EDGE_NORTH_EAST:
        return "ne-resize";
      case GDK_WINDOW_EDGE_WEST:
        return "w-resize";
      case GDK_WINDOW_EDGE_EAST:
        return "e-resize";
      case GDK_WINDOW_EDGE_SOUTH_WEST:
        return "sw-resize";
      case GDK_WINDOW_EDGE_SOUTH:
        return "s-resize";
      case GDK_WINDOW_EDGE_SOUTH_EAST:
        return "se-resize";
    }
    return "default";
  }

  // Shows the resize cursor for `edge`, or gives the view its own back.
  void show_edge(GdkWindow* target, std::optional<GdkWindowEdge> edge) {
    if (edge == shown_edge_) return;
    if (!shown_edge_) {
      GdkCursor* own = gdk_window_get_cursor(target);
      saved_cursor_.reset(own != nullptr ? GDK_CURSOR(g_object_ref(own)) : nullptr);
    }
    if (edge) {
      GObjectPtr<GdkCursor> cursor(gdk_cursor_new_from_name(gdk_window_get_display(target), cursor_name(*edge)));
      gdk_window_set_cursor(target, cursor.get());
    } else {
      gdk_window_set_cursor(target, saved_cursor_.get());
      saved_cursor_.reset();
    }
    shown_edge_ = edge;
  }

  static gboolean on_press(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<WindowService*>(data);
    // Double and triple clicks pass through to the page without being stored or starting a resize.
    if (event->type != GDK_BUTTON_PRESS) return FALSE;
    if (event->button == GDK_BUTTON_PRIMARY) {
      // A primary press inside the band starts a resize and is consumed: the page never sees it
      // and the stored press is not replaced.
      if (auto edge = self->edge_at(event->x_root, event->y_root)) {
        gtk_window_begin_resize_drag(self->window_, *edge, static_cast<gint>(event->button),
                                     static_cast<gint>(event->x_root), static_cast<gint>(event->y_root), event->time);
        return TRUE;
      }
    }
    // Every other single press replaces the stored copy and is passed on, so start_dragging always
    // uses the latest press.
    if (self->press_ != nullptr) gdk_event_free(self->press_);
    self->press_ = gdk_event_copy(reinterpret_cast<GdkEvent*>(event));
    self->held_ = true;
    return FALSE;
  }

  static gboolean on_release(GtkWidget*, GdkEventButton* event, gpointer data) {
    auto* self = static_cast<WindowService*>(data);
    // Only the release of the button in the stored press ends the hold; other buttons leave it
    // held.
    if (self->press_ != nullptr && self->press_->button.button == event->button) self->held_ = false;
    return FALSE;
  }

  static gboolean on_motion(GtkWidget*, GdkEventMotion* event, gpointer data) {
    auto* self = static_cast<WindowService*>(data);
    // While a button is held the pointer belongs to whatever it pressed.
    const bool buttons = (event->state & (GDK_BUTTON1_MASK | GDK_BUTTON2_MASK | GDK_BUTTON3_MASK)) != 0;
    auto edge = buttons ? std::nullopt : self->edge_at(event->x_root, event->y_root);
    self->show_edge(event->window, edge);
    // Inside the band the page does not see the pointer, so that its own
    // cursor does not replace the resize cursor.
    return edge ? TRUE : FALSE;
  }

  // Leaving the view restores the saved cursor, so a resize cursor does not stay after the pointer
  // is gone.
  static gboolean on_leave(GtkWidget*, GdkEventCrossing* event, gpointer data) {
    static_cast<WindowService*>(data)->show_edge(event->window, std::nullopt);
    return FALSE;
  }

  // window_ and view_ come from the host in init; press_ is an owned copy replaced on each press,
  // held_ is true between that press and its release or a drag start, and shown_edge_ with
  // saved_cursor_ track the resize cursor and the cursor it replaced.
  GtkWindow* window_ = nullptr;
  GtkWidget* view_ = nullptr;
  std::string label_;
  bool maximizable_ = true;
  bool minimizable_ = true;
  GdkEvent* press_ = nullptr;
  bool held_ = false;
  std::optional<GdkWindowEdge> shown_edge_;
  GObjectPtr<GdkCursor> saved_cursor_;
};

}  // namespace

std::unique_ptr<Service> make_window_service() { return std::make_unique<WindowService>(); }

}  // namespace tarnwick::shell::services
