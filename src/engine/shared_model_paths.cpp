/*
 * Builds the model-paths text line by line. The members are first gathered in a sorted map, with
 * values already in JSON form, and then printed one per line inside a single "zorv_shared" object.
 * A models folder whose path is not valid UTF-8 gives a failure and no text.
 */
#include "engine/shared_model_paths.hpp"

#include <map>

#include "commands/call.hpp"
#include "core/text.hpp"

namespace zorv {
namespace {

// Each name is written both as the key and as its value, a folder relative to base_path. These 28
// with base_path and is_default make 30 members, and the two lines before and after them bring the
// text to 34.
constexpr const char* kModelKinds[] = {"checkpoints",
                                       "clip",
                                       "clip_vision",
                                       "configs",
                                       "controlnet",
                                       "diffusers",
                                       "diffusion_models",
                                       "embeddings",
                                       "gligen",
                                       "hypernetworks",
                                       "loras",
                                       "model_patches",
                                       "photomaker",
                                       "style_models",
                                       "text_encoders",
                                       "unet",
                                       "upscale_models",
                                       "vae",
                                       "vae_approx",
                                       "audio_encoders",
                                       "latent_upscale_models",
                                       "LLM",
                                       "frame_interpolation",
                                       "optical_flow",
                                       "background_removal",
                                       "geometry_estimation",
                                       "classifiers",
                                       "detection"};

std::string json_string(const std::string& s) { return Json(s).dump(); }

}  // namespace

Result<std::string> shared_model_paths_text(const std::filesystem::path& models_root) {
  const std::string base = models_root.string();
  if (!is_valid_utf8(base))
    return fail(FailureKind::invalid_input, base, "The models folder's path is not valid Unicode text");
  // Capitals sort before small letters, so "LLM" comes first, whatever its place in the list.
  std::map<std::string, std::string> members;  // byte order of the keys
  for (const char* kind : kModelKinds) members[kind] = json_string(kind);
  members["base_path"] = json_string(base);
  // Bare, not through json_string, so it reads as a boolean and not as text.
  members["is_default"] = "true";
  std::string text = "{\n  \"zorv_shared\": {\n";
  size_t i = 0;
  for (const auto& [key, value] : members) {
    text += "    " + json_string(key) + ": " + value;
    // The count is raised before the comparison, so the last member gets no comma, which JSON
    // forbids there.
    text += ++i < members.size() ? ",\n" : "\n";
  }
  text += "  }\n}";
  return text;
}

}  // namespace zorv
