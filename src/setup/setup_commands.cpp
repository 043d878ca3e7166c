/*
 * Maps the setup commands onto the functions that do the work: the handlers read what arguments
 * they need from the invocation and turn the result into an Answer, failures included.
 */
#include "commands/command_handlers.hpp"
#include "setup/ffmpeg_install.hpp"
#include "setup/model_download.hpp"
#include "setup/model_scan.hpp"
#include "setup/models_folder.hpp"
#include "setup/runtime_install.hpp"

namespace zorv {
namespace {

Answer text_answer(Result<std::string> r) {
  // A failure goes out as it is; only a success is wrapped as a JSON string.
  if (!r) return r.failure();
  return Json(std::move(*r));
}

}  // namespace

Answer cmd_setup_state(Invocation&) { return setup_state(); }
Answer cmd_root_check(Invocation&) { return root_check(); }
Answer cmd_set_root(Invocation& inv) { return text_answer(set_models_root(inv.args.text("path"))); }
Answer cmd_caption_model_ready(Invocation&) { return Json(caption_model_ready()); }
Answer cmd_scan_models(Invocation&) { return scan_models(); }
Answer cmd_setup_runtime(Invocation& inv) { return text_answer(setup_runtime(inv.app, inv.args.text("manifestUrl"))); }
Answer cmd_setup_ffmpeg(Invocation& inv) { return text_answer(setup_ffmpeg(inv.app)); }
Answer cmd_setup_model(Invocation& inv) {
  // The braces fill ModelFile by position, so the order here must follow its fields: url, rel,
  // bytes, sha256, token.
  return text_answer(setup_model(inv.app, {inv.args.text("url"), inv.args.text("rel"), inv.args.u64("bytes"),
                                           inv.args.opt_text("sha256"), inv.args.opt_text("token")}));
}

}  // namespace zorv
