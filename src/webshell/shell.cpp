/*
 * Builds one GTK window around a WebKit view, runs the main loop and calls the program's hooks as
 * events come. build() makes the parts in the order they need each other: the media server first,
 * since its address goes into the page's policy and start script, then the web context, the
 * command channel, the view and the window. The GTK handlers and lambdas keep a plain pointer or
 * reference to the one Impl, which must outlive them. Destroying the window detaches what depends
 * on it and ends the loop, after which run() gives its result.
 */
#include "webshell/shell.hpp"

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "webshell/app_scheme.hpp"
#include "webshell/automation.hpp"
#include "webshell/command_channel.hpp"
#include "webshell/edge_resize.hpp"
#include "webshell/main_thread.hpp"
#include "webshell/media_server.hpp"
#include "webshell/navigation_policy.hpp"
#include "webshell/page_outbox.hpp"
#include "webshell/permission_request.hpp"
#include "core/random_token.hpp"
#include "core/text.hpp"
#include "webshell/window_fit.hpp"
#include "webshell/window_memory.hpp"
#include "webshell/window_ops.hpp"

namespace zorv::webshell {

inline constexpr const char* kMainLabel = "main";

// Members are destroyed in reverse order, so the channel goes before the media server, and the
// server before the scope that was handed to its constructor.
struct Shell::Impl {
  Shell* self = nullptr;
  bool notifications = false;
  ReadyHook ready;
  CloseHook close_requested;
  DestroyHook destroyed;
  CommandHook command;
  CommandChannel::CommandNames command_known;

  AssetScope scope;
  // Made together with Impl, not in build(), so that emit() has a queue to write to before there
  // is a view. The command channel is given the same outbox for its answers.
  std::shared_ptr<PageOutbox> outbox = std::make_shared<PageOutbox>();
  std::unique_ptr<AppScheme> app_scheme;
  std::unique_ptr<MediaServer> media;
  std::unique_ptr<CommandChannel> channel;
  std::unique_ptr<WindowOps> window_ops;
  Capability capability;

  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::optional<std::filesystem::path> profile_dir;  // where the window's last size is kept
  std::optional<WindowSize> restored_size;           // the size last shown neither maximised nor full screen
  GdkPixbuf* icon = nullptr;
  int exit_code = 0;
  // The ready hook runs inside the loop and cannot return its failure to run() directly; it is
  // left here for run() to pick up once the loop ends.
  std::optional<Failure> ready_failure;

  Answer shell_op(std::string_view op, const Json& args);
};

namespace {

// Decodes the PNG from memory. The caller receives a reference of its own to the pixbuf; an
// undecodable image, another size and a missing alpha channel end in the same failure.
Result<GdkPixbuf*> load_icon(std::span<const unsigned char> png) {
  GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
  GError* error = nullptr;
  const bool ok = loader && gdk_pixbuf_loader_write(loader, png.data(), png.size(), &error) &&
                  gdk_pixbuf_loader_close(loader, &error);
  GdkPixbuf* pixbuf = ok ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
  // The pixbuf belongs to the loader; without this reference it would go away when the loader is
  // released below.
  if (pixbuf) g_object_ref(pixbuf);
  if (error) g_error_free(error);
  if (loader) g_object_unref(loader);
  if (!pixbuf || gdk_pixbuf_get_width(pixbuf) != 32 || gdk_pixbuf_get_height(pixbuf) != 32 ||
      !gdk_pixbuf_get_has_alpha(pixbuf)) {
    if (pixbuf) g_object_unref(pixbuf);
    return fail(FailureKind::invalid_input, "", "the default window icon is not a 32 x 32 RGBA image");
  }
  return pixbuf;
}

// With no hook, or one that returns true, the result is FALSE and GTK goes on to destroy the
// window, which leads to on_destroy.
gboolean on_delete(GtkWidget*, GdkEvent*, gpointer data) {
  auto& impl = *static_cast<Shell::Impl*>(data);
  return impl.close_requested && !impl.close_requested(*impl.self);  // TRUE keeps the window
}

void on_destroy(GtkWidget*, gpointer data) {
  auto& impl = *static_cast<Shell::Impl*>(data);
  // A size that cannot be kept (a full disk) only means the next start opens at the usual size.
  if (impl.profile_dir && impl.restored_size) (void)remember_window_size(*impl.profile_dir, *impl.restored_size);
  // The pointer, the window operations and the outbox's view are cleared before the destroyed hook
  // runs, so a hook that calls back into the shell finds no window rather than one half torn down.
  impl.window = nullptr;
  impl.window_ops.reset();
  impl.outbox->attach(nullptr);
  if (impl.destroyed) impl.destroyed(*impl.self);
  gtk_main_quit();
}

gboolean on_configure(GtkWidget* widget, GdkEventConfigure*, gpointer data) {
  auto& impl = *static_cast<Shell::Impl*>(data);
  GdkWindow* shown = gtk_widget_get_window(widget);
  const auto state = shown ? gdk_window_get_state(shown) : GdkWindowState(0);
  // A maximised, full screen or minimised window keeps the size stored before: 1000 x 700, then
  // maximised, is still remembered as 1000 x 700. A window not realised yet has no state and
  // counts as ordinary.
  if ((state & (GDK_WINDOW_STATE_MAXIMIZED | GDK_WINDOW_STATE_FULLSCREEN | GDK_WINDOW_STATE_ICONIFIED)) == 0) {
    WindowSize size;
    gtk_window_get_size(GTK_WINDOW(widget), &size.width, &size.height);
    impl.restored_size = size;
  }
  // FALSE lets GTK carry on with its own handling of the event.
  return FALSE;
}

// The work area (the monitor less its panels) of the monitor under the pointer, where the window
// manager centres a new window, in the screen's logical pixels; none without a monitor.
WindowSize work_area() {
  GdkDisplay* display = gdk_display_get_default();
  GdkMonitor* monitor = nullptr;
  if (GdkSeat* seat = display ? gdk_display_get_default_seat(display) : nullptr)
    if (GdkDevice* pointer = gdk_seat_get_pointer(seat)) {
      int x = 0, y = 0;
      gdk_device_get_position(pointer, nullptr, &x, &y);
      monitor = gdk_display_get_monitor_at_point(display, x, y);
    }
  // A display need not name a primary monitor, so the first monitor is the last resort. The zero
  // size returned without one makes fit_window ignore the work area.
  if (!monitor && display) monitor = gdk_display_get_primary_monitor(display);
  if (!monitor && display) monitor = gdk_display_get_monitor(display, 0);
  if (!monitor) return {};
  GdkRectangle area{};
  gdk_monitor_get_workarea(monitor, &area);
  return {area.width, area.height};
}

// The page's window.close() and a WebDriver session's end ask the view to close: the same request
// as the window manager's close, so the close hook can refuse it.
void on_view_close(WebKitWebView*, gpointer data) {
  auto& impl = *static_cast<Shell::Impl*>(data);
  // This raises delete-event, so the request arrives in on_delete like the window manager's.
  if (impl.window) gtk_window_close(impl.window);
}

void on_init_notifications(WebKitWebContext* context, gpointer) {
  WebKitSecurityOrigin* origin = webkit_security_origin_new_for_uri(kAppOrigin);
  GList* allowed = g_list_append(nullptr, origin);
  webkit_web_context_initialize_notification_permissions(context, allowed, nullptr);
  // This frees the list cells but not the origin in them, which is released separately.
  g_list_free(allowed);
  webkit_security_origin_unref(origin);
}

WebKitWebsiteDataManager* profile_for(const ShellOptions& options) {
  if (!options.profile_dir) return webkit_website_data_manager_new_ephemeral();
  // The paths are kept in named strings because c_str() must stay valid until the manager has been
  // made.
  const std::string data = (*options.profile_dir / "data").string();
  const std::string cache = (*options.profile_dir / "cache").string();
  return webkit_website_data_manager_new("base-data-directory", data.c_str(), "base-cache-directory", cache.c_str(),
                                         nullptr);
}

// The loopback server for local media, limited to the configured asset scope.
Result<void> start_media_server(Shell::Impl& s, const AppConfig& config) {
  // With the asset protocol off, the configured patterns are left out and the scope gets nothing
  // from here. This step has to come before the policy and the command channel are made, as both
  // read the running server's address.
  if (config.asset_protocol)
    for (const auto& pattern : config.asset_scope) s.scope.allow_pattern(pattern);
  s.media = std::make_unique<MediaServer>(s.scope, kAppOrigin);
  return s.media->start();
}

// The view's context: its profile, the app scheme serving the embedded page under the policy that
// names the media server, and the notifications granted to the app origin.
WebKitWebContext* make_web_context(Shell::Impl& s, std::span<const EmbeddedAsset> assets, std::string csp,
                                   const ShellOptions& options) {
  // Puts the media server's origin in place of each "{media}", which is 7 characters long. The
  // search starts from the beginning after each replacement, so the loop ends only if the origin
  // does not contain that placeholder itself.
  for (size_t at; (at = csp.find("{media}")) != std::string::npos;) csp.replace(at, 7, s.media->origin());
  s.app_scheme = std::make_unique<AppScheme>(assets, csp);
  WebKitWebsiteDataManager* profile = profile_for(options);
  WebKitWebContext* context = webkit_web_context_new_with_website_data_manager(profile);
  g_object_unref(profile);
  s.app_scheme->attach(context);
  // Connected before a view exists, since WebKit asks for the initial permissions when it starts
  // up for the first page.
  if (s.notifications)
    g_signal_connect(context, "initialize-notification-permissions", G_CALLBACK(on_init_notifications), nullptr);
  return context;
}

// The page's way in: the command channel under a per-run key, and the script that gives the app
// origin's top frame that key and the media server's address before any of the page runs.
WebKitUserContentManager* make_command_channel(Shell::Impl& s) {
  WebKitUserContentManager* content = webkit_user_content_manager_new();
  s.channel = std::make_unique<CommandChannel>(
      random_token(),
      [&s](Call call, const Responder& respond) {
        if (s.command)
          s.command(std::move(call), respond);
        else
          respond.answer(fail(FailureKind::unsupported, call.name, "Commands are not available"));
      },
      [&s](std::string_view op, const Json& args) { return s.shell_op(op, args); }, s.outbox, s.command_known);
  s.channel->attach(content, s.media->base_url());
  // Bodies of calls arrive as requests on the app scheme. The handler goes through s.channel for
  // each request, so the channel must stay in place as long as the scheme serves.
  s.app_scheme->route(CommandChannel::kBodyPath, [&s](WebKitURISchemeRequest* r) { s.channel->receive_body(r); });
  return content;
}

WebKitSettings* make_settings(const ShellOptions& options) {
  WebKitSettings* settings = webkit_settings_new();
  webkit_settings_set_enable_developer_extras(settings, options.developer_tools);
  webkit_settings_set_javascript_can_open_windows_automatically(settings, FALSE);
  webkit_settings_set_enable_back_forward_navigation_gestures(settings, FALSE);
  // Without media streams the page could not ask for capture at all, and no camera or screen
  // request would reach the permission handler.
  webkit_settings_set_enable_media_stream(settings, TRUE);
  webkit_settings_set_enable_mock_capture_devices(settings, options.mock_capture_devices);
  return settings;
}

// The main window as configured, holding the view, with its close and destroy handlers.
void make_window(Shell::Impl& s, const WindowConfig& win) {
  s.window = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(s.window, win.title.c_str());
  const auto last = s.profile_dir ? remembered_window_size(*s.profile_dir) : std::nullopt;
  // The configured sizes may be larger than the screen, so the default size and the minimum hint
  // below both come from the fitted result, not from win.
  const WindowFit fit = fit_window({win.width, win.height}, {win.min_width, win.min_height}, work_area(), last);
  gtk_window_set_default_size(s.window, fit.size.width, fit.size.height);
  GdkGeometry limits{};
  limits.min_width = fit.minimum.width;
  limits.min_height = fit.minimum.height;
  gtk_window_set_geometry_hints(s.window, nullptr, &limits, GDK_HINT_MIN_SIZE);
  if (win.center) gtk_window_set_position(s.window, GTK_WIN_POS_CENTER);
  gtk_window_set_decorated(s.window, win.decorations);
  gtk_window_set_resizable(s.window, win.resizable);
  gtk_window_set_icon(s.window, s.icon);
  gtk_window_set_default_icon(s.icon);
  // The window takes over the view's floating reference here and owns the view from now on.
  gtk_container_add(GTK_CONTAINER(s.window), GTK_WIDGET(s.view));
  g_signal_connect(s.window, "delete-event", G_CALLBACK(on_delete), &s);
  g_signal_connect(s.window, "destroy", G_CALLBACK(on_destroy), &s);
  g_signal_connect(s.window, "configure-event", G_CALLBACK(on_configure), &s);
  g_signal_connect(s.view, "close", G_CALLBACK(on_view_close), &s);
  s.window_ops = std::make_unique<WindowOps>(s.window, GTK_WIDGET(s.view));
  // An undecorated window has no frame to drag, so resizing has to be offered at the edges of the
  // view.
  if (!win.decorations && win.resizable) resize_by_edges(s.window, GTK_WIDGET(s.view));
  // Events emitted before this point have been waiting in the outbox for a view.
  s.outbox->attach(s.view);
}

}  // namespace

Answer Shell::Impl::shell_op(std::string_view op, const Json& args) {
  // When events are not granted, "emit" is treated like a window operation and is refused unless
  // the capability lists it. When they are, it needs no window, so it is handled before the window
  // is looked for.
  if (op == "emit" && capability.events) {
    if (!args.contains("event") || !args["event"].is_string())
      return fail(FailureKind::invalid_input, "event", "emit needs an event name");
    outbox->emit(args["event"].get<std::string>(), args.value("payload", Json()));
    return Json(nullptr);
  }
  // Permission is checked before the window's existence, so an operation that is not allowed gets
  // the same refusal whether the window is open or gone.
  if (!capability.window_ops.contains(std::string(op)))
    return fail(FailureKind::refused, op, "The window operation " + shown_text(op) + " is not allowed");
  if (!window_ops) return fail(FailureKind::not_found, kMainLabel, "The main window is gone");
  auto done = window_ops->perform(op);
  if (!done) return done.failure();
  return Json(nullptr);
}

// Hooks receive the shell through this pointer. It stays valid because Shell can be neither copied
// nor moved.
Shell::Shell() : impl_(std::make_unique<Impl>()) { impl_->self = this; }

// Defined here because unique_ptr needs the complete Impl to delete it.
Shell::~Shell() = default;

// Takes full effect only before build(), which connects the context's notification signal just
// when this flag is set.
void Shell::enable_notifications() { impl_->notifications = true; }
void Shell::on_ready(ReadyHook hook) { impl_->ready = std::move(hook); }
void Shell::on_close_requested(CloseHook hook) { impl_->close_requested = std::move(hook); }
void Shell::on_destroyed(DestroyHook hook) { impl_->destroyed = std::move(hook); }
void Shell::on_command(CommandHook hook, CommandNames known) {
  impl_->command = std::move(hook);
  impl_->command_known = std::move(known);
}

// The steps that can fail come before the first WebKit object is made, so a failure leaves no view
// or window behind. The failures are tried in order: display, configuration, icon, media server.
Result<void> Shell::build(const AppConfig& config, std::span<const EmbeddedAsset> assets,
                          std::span<const unsigned char> icon_png, const ShellOptions& options) {
  Impl& s = *impl_;
  // Whichever thread calls build() is marked as the main one, so run() belongs on that same
  // thread.
  mark_main_thread();
  // Unlike gtk_init, this reports a missing display instead of ending the process.
  if (!gtk_init_check(nullptr, nullptr)) {
    const char* display = g_getenv("DISPLAY");
    return fail(FailureKind::not_found, display ? display : "",
                std::string("cannot open display: ") + shown_text(display ? display : ""));
  }
  const WindowConfig* win = config.window(kMainLabel);
  if (!win) return fail(FailureKind::not_found, kMainLabel, "the application configuration has no window \"main\"");
  // Without an entry for this window the capability keeps its default values.
  if (const Capability* cap = config.capability(kMainLabel)) s.capability = *cap;
  auto icon = load_icon(icon_png);
  if (!icon) return icon.failure();
  s.icon = *icon;
  g_set_prgname(config.short_name.c_str());
  g_set_application_name(config.product_name.c_str());
  if (auto started = start_media_server(s, config); !started) return started.failure();

  WebKitWebContext* context = make_web_context(s, assets, config.csp, options);
  WebKitUserContentManager* content = make_command_channel(s);
  WebKitSettings* settings = make_settings(options);
  // The context, the content manager and the automation flag can be set only while the view is
  // constructed, hence the property list.
  s.view =
      WEBKIT_WEB_VIEW(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content,
                                   "settings", settings, "is-controlled-by-automation", options.automation, nullptr));
  // The view holds references of its own to the settings and the content manager, so ours can go.
  g_object_unref(settings);
  g_object_unref(content);
  if (options.automation) allow_automation(context, s.view);
  // The navigation and permission handlers are connected before the load below, so the first page
  // is already subject to them.
  guard_navigation(s.view, kAppOrigin, s.media->origin());
  answer_permission_requests(s.view, &s.notifications);
  // make_window reads this to find the remembered size, so it must be set first.
  s.profile_dir = options.profile_dir;
  make_window(s, *win);

  const std::string page = std::string(kAppOrigin) + "/" + win->url;
  webkit_web_view_load_uri(s.view, page.c_str());
  // The view is shown even if the window stays hidden, so that showing the window later is enough
  // to bring up the page.
  gtk_widget_show(GTK_WIDGET(s.view));
  if (win->visible) {
    gtk_widget_show(GTK_WIDGET(s.window));
    if (win->focus) gtk_window_present(s.window);
  }
  return {};
}

// The ready hook is posted rather than called, so it runs once gtk_main is under way; a
// gtk_main_quit before that would have no loop to end. A failed hook ends the loop without
// destroying the window, and its failure takes precedence over the exit code.
Result<int> Shell::run() {
  Impl& s = *impl_;
  post_to_main([&s] {
    if (!s.ready) return;
    auto done = s.ready(*s.self);
    if (done) return;
    s.ready_failure = done.failure();
    gtk_main_quit();
  });
  gtk_main();
  if (s.ready_failure) return *s.ready_failure;
  return s.exit_code;
}

void Shell::emit(std::string_view event, const Json& payload) { impl_->outbox->emit(event, payload); }

void Shell::run_on_main(std::function<void()> work) { post_to_main(std::move(work)); }

// Posting lets another thread call this, and the shell must still exist when the posted work runs.
// With the window gone or never built there is no destroy handler to end the loop, so it is ended
// directly.
void Shell::exit(int code) {
  post_to_main([this, code] {
    impl_->exit_code = code;
    if (impl_->window)
      gtk_widget_destroy(GTK_WIDGET(impl_->window));  // its destroy hook ends the loop
    else
      gtk_main_quit();
  });
}

AssetScope& Shell::scope() { return impl_->scope; }

// Like the four methods after it, does nothing before build() or once on_destroy has dropped the
// window.
void Shell::show_main_window() {
  if (impl_->window_ops && impl_->window) impl_->window_ops->show();
}
void Shell::hide_main_window() {
  if (impl_->window_ops && impl_->window) impl_->window_ops->hide();
}
void Shell::focus_main_window() {
  if (impl_->window_ops && impl_->window) impl_->window_ops->focus();
}
void Shell::unminimize_main_window() {
  if (impl_->window_ops && impl_->window) impl_->window_ops->unminimize();
}
void Shell::minimize_main_window() {
  if (impl_->window_ops && impl_->window) impl_->window_ops->minimize();
}
// Null before build() and after the window is destroyed; the caller gets no reference of its own.
GtkWindow* Shell::main_window() { return impl_->window; }
GdkPixbuf* Shell::icon() { return impl_->icon; }

}  // namespace zorv::webshell
