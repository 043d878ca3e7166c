#pragma once
// The desktop shell: one GTK window with a WebKit view showing the embedded page, the app scheme,
// the media server, the command channel, events to the page and the page's window operations.
// It knows nothing of the program; the program registers hooks before build() and run().
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "commands/call.hpp"
#include "core/result.hpp"
#include "webshell/app_config.hpp"
#include "webshell/asset_scope.hpp"
#include "webshell/embedded_asset.hpp"

// GTK's own struct tags, declared here so that this header does not pull in GTK.
typedef struct _GtkWindow GtkWindow;
typedef struct _GdkPixbuf GdkPixbuf;

namespace zorv::webshell {

struct ShellOptions {
  bool automation = false;                           // the WebDriver started us with --automation
  std::optional<std::filesystem::path> profile_dir;  // where local storage lives; none: kept in memory only
  bool developer_tools = false;
  bool mock_capture_devices = false;  // WebKit's fake camera and screen, for tests without hardware
};

class Shell {
 public:
  /** Main thread, once the loop runs and the main window exists. A failure ends run(). */
  using ReadyHook = std::function<Result<void>(Shell&)>;
  /** Main thread, when the window manager or the page asks to close the main window; false keeps it. */
  using CloseHook = std::function<bool(Shell&)>;
  /** Main thread, when the main window is gone; the loop ends right after. */
  using DestroyHook = std::function<void(Shell&)>;
  /** Main thread, for every `invoke` of the page; answer through the responder, from any thread. */
  using CommandHook = std::function<void(Call, const Responder&)>;
  /** The command names: a call of any other is answered with its arguments unread (none: every name). */
  using CommandNames = std::vector<std::string>;

  Shell();
  ~Shell();
  Shell(const Shell&) = delete;
  Shell& operator=(const Shell&) = delete;

  // Registration, before build().
  void enable_notifications();
  void on_ready(ReadyHook hook);
  void on_close_requested(CloseHook hook);
  void on_destroyed(DestroyHook hook);
  void on_command(CommandHook hook, CommandNames known = {});

  /** Main thread: opens the display and builds the window "main" from the configuration. */
  Result<void> build(const AppConfig& config, std::span<const EmbeddedAsset> assets,
                     std::span<const unsigned char> icon_png, const ShellOptions& options);
  /** Runs the event loop until exit; answers the exit code, or the ready hook's failure. */
  Result<int> run();

  // Any thread.
  void emit(std::string_view event, const Json& payload);
  void run_on_main(std::function<void()> work);
  /** Destroys the main window (its destroy hook runs) and ends the loop with this code. */
  void exit(int code);
  AssetScope& scope();

  // Main thread, after build().
  void show_main_window();  // shown, restored and focused
  void hide_main_window();
  void focus_main_window();
  void unminimize_main_window();
  void minimize_main_window();
  GtkWindow* main_window();
  GdkPixbuf* icon();  // the default window icon

  struct Impl;  // GTK and WebKit state, opaque to the program

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace zorv::webshell
