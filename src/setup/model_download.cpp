#include "setup/model_download.hpp"

#include <cctype>
#include <system_error>

#include "core/text.hpp"
#include "setup/downloader.hpp"
#include "setup/no_data_folder.hpp"
#include "setup/path_claim.hpp"
#include "setup/setup_progress.hpp"
#include "shell/locators.hpp"

namespace zorv {
namespace {

bool has_drive_prefix(const std::string& rel) {
  return rel.size() >= 2 && std::isalpha(static_cast<unsigned char>(rel[0])) && rel[1] == ':';
}

}  // namespace

std::optional<std::string> model_rel_path(const std::string& rel) {
  if (rel.empty() || rel.front() == '/' || has_drive_prefix(rel)) return std::nullopt;
  if (rel.find('\0') != std::string::npos) return std::nullopt;
  size_t start = 0;
  for (;;) {
    const size_t end = rel.find('/', start);
    const std::string_view part(rel.data() + start, (end == std::string::npos ? rel.size() : end) - start);
    if (part == "..") return std::nullopt;
    if (end == std::string::npos) {
      if (part.empty() || part == ".") return std::nullopt;  // no file name to download to
      break;
    }
    start = end + 1;
  }
  return rel;
}

Result<std::string> setup_model(AppHandle& app, const ModelFile& model) {
  const auto data = data_dir();
  if (!data) return no_data_folder();
  const auto checked = model_rel_path(model.rel);
  if (!checked) return fail(FailureKind::invalid_input, model.rel, "Bad model path.");
  const fs::path target = *data / "models" / *checked;
  const std::string shown = path_text(target);
  // A file of another size (cut short, or another version) is fetched again and checked as any download.
  const auto in_place = [&] {
    std::error_code ec;
    return path_is_regular_file(target) && fs::file_size(target, ec) == model.bytes && !ec;
  };
  if (in_place()) return shown;
  // A second caller for the same file waits here and then finds it in place.
  const PathClaim claim(target);
  if (in_place()) return shown;
  const std::string name = path_text(target.filename());
  if (auto got = download_verified({app, model.url, target, name, model.sha256, model.token}); !got)
    return got.failure();
  emit_setup_progress(app, "done", name);
  return shown;
}

}  // namespace zorv
