#include "app/run.hpp"

#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <string_view>
#include <thread>

#include "app/app_context.hpp"
#include "app/big_stack_thread.hpp"
#include "app/one_studio.hpp"
#include "app/session_profile.hpp"
#include "app/setup_hook.hpp"
#include "app/shell_app_handle.hpp"
#include "app/window_events.hpp"
#include "commands/args.hpp"
#include "commands/command_table.hpp"
#include "commands/dispatcher.hpp"
#include "core/serial_worker.hpp"
#include "platform/descriptor_limit.hpp"
#include "platform/engine_groups.hpp"
#include "setup/setup_leftovers.hpp"
#include "shell/app_exit.hpp"
#include "shell/app_log.hpp"
#include "shell/app_state.hpp"
#include "shell/data_folder_state.hpp"
#include "shell/keep_awake.hpp"
#include "shell/locators.hpp"
#include "shell/stale_temp_files.hpp"
#include "webshell/shell.hpp"

namespace zorv {
namespace {

constexpr int kStartupFailure = 101;
constexpr size_t kConfigStackBytes = 8 * 1024 * 1024;

[[noreturn]] void stop(const std::string& message) {
  std::fprintf(stderr, "%s\n", message.c_str());
  std::exit(kStartupFailure);
}

webshell::ShellOptions shell_options(int argc, char** argv) {
  webshell::ShellOptions options;
  for (int i = 1; i < argc; ++i)
    if (std::string_view(argv[i]) == "--automation") options.automation = true;
  if (auto data = data_dir()) {
    options.profile_dir = *data / "webview";
    // Nothing can be kept there: the session works on a copy, gone with the studio.
    if (folder_keeps_nothing(*data)) options.profile_dir = session_copy_of_profile(*options.profile_dir);
  }
  const char* mock = std::getenv("ZORV_TEST_MOCK_CAPTURE");
  options.mock_capture_devices = mock && std::string_view(mock) == "1";
#ifndef NDEBUG
  options.developer_tools = true;
#endif
  return options;
}

}  // namespace

int run(int argc, char** argv) {
  const time_t started = std::time(nullptr);
  // The environment first: setenv while another thread reads it (getenv) can crash that thread.
  // The browser switches the product has always given its web view; read by nothing here, kept for parity.
  if (setenv("WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS", "--disable-gpu --disable-gpu-compositing --disable-d3d11", 1) !=
      0)
    stop("cannot set WEBVIEW2_ADDITIONAL_BROWSER_ARGUMENTS");
  // WebKit's counterpart of the first switch: the web view paints on the CPU. Its GPU painting, on a
  // machine without a GPU, runs on a software renderer that compiles shaders for each new kind of drawing,
  // and the page's thread waited 30-60 ms a frame for it as the studio first showed. A user's value stays.
  if (setenv("WEBKIT_SKIA_ENABLE_CPU_RENDERING", "1", 0) != 0) stop("cannot set WEBKIT_SKIA_ENABLE_CPU_RENDERING");
  // And of the second: the page is not composited through GL. Without a GPU, Mesa's software renderer
  // composited each scrolled frame of the Library on every core, about 50 ms of processor time a frame.
  if (setenv("WEBKIT_DISABLE_DMABUF_RENDERER", "1", 0) != 0) stop("cannot set WEBKIT_DISABLE_DMABUF_RENDERER");
  platform::raise_descriptor_limit();
  platform::start_engine_watchdog();
  // Never destroyed: worker threads may still emit or answer while the process ends.
  auto& shell = *new webshell::Shell();
  // Before anything looks at the data folder: a second studio leaves it to the first.
  const auto studio = start_as_the_studio(shell);
  if (!studio) {
    tell_start_refused(studio.failure());
    std::exit(kStartupFailure);
  }
  if (*studio == StudioStart::HandedOver) return 0;
  // Before the page asks what is installed: an interrupted set-up is undone first.
  if (auto data = data_dir()) clear_interrupted_setup(*data, started);
  start_keep_awake_thread();
  std::thread(remove_stale_temp_files_at_startup).detach();  // the window need not wait for it

  auto& state = *new AppState();
  auto& app = *new ShellAppHandle(shell);

  shell.enable_notifications();
  register_setup_hook(shell, app);
  shell.on_command(
      [&state, &app](Call call, const Responder& respond) {
        const std::string name = call.name;
        if (!invoke_handler(std::move(call), respond, state, app)) respond.answer(command_not_found(name));
      },
      command_names());
  register_window_events(shell, state);

  std::optional<Result<AppContext>> context;
  if (auto started = run_on_thread_with_stack(kConfigStackBytes, [&] { context = generate_app_context(); }); !started)
    stop("cannot start the configuration thread: " + started.error());
  if (!*context) {
    if (const auto& detail = context->failure().detail; !detail.empty())
      append_app_log("start-up: " + context->error() + " (" + detail + ")");
    std::fprintf(stderr, "%s\n", (*context).error().c_str());
    std::exit(kStartupFailure);
  }
  const AppContext& ctx = **context;

  if (auto built = shell.build(ctx.config, ctx.assets, ctx.icon_png, shell_options(argc, argv)); !built)
    stop("error while running Zorv.Ai: " + built.error());
  auto code = shell.run();
  // No synchronous command is left running while the statics it uses go; one under way may have
  // started an engine, so the clean-up comes after it (and once more for a loop that ended without
  // destroying the window).
  serial_worker().stop();
  run_exit_cleanup(state);
  remove_session_profile();
  // The loop ends with a failure only when the set-up hook refused the start (an engine folder that
  // cannot be made): said in a window like the other refused starts, since nobody reads the error stream.
  if (!code) {
    shell.hide_main_window();
    tell_start_refused(code.failure());
    std::exit(kStartupFailure);
  }
  return *code;
}

}  // namespace zorv
