/*
 * Rebuilds uploads in a map keyed by call id: offset 0 opens an entry, each accepted part is
 * appended, and the entry leaves the map when its declared size is reached or a part does not fit.
 */
#include "webshell/upload_parts.hpp"

#include <algorithm>

#include "webshell/call_arguments.hpp"
#include "webshell/command_channel.hpp"

namespace zorv::webshell {

Result<std::optional<UploadParts::Whole>> UploadParts::take(Part part) {
  if (part.offset == 0) {
    if (part.size > limit_) return call_too_large(part.size, limit_);
    // A restarted call gives up its old entry first, so it does not push out another upload.
    pending_.erase(part.call_id);
    if (pending_.size() >= held_) {
      // A page that went away mid-upload leaves its parts; the oldest such upload makes room.
      const auto oldest = std::min_element(pending_.begin(), pending_.end(), [](const auto& a, const auto& b) {
        return a.second.order < b.second.order;
      });
      pending_.erase(oldest);
    }
    Pending fresh{{part.name, std::move(part.args), {}}, part.size, ++started_};
    fresh.whole.bytes.reserve(static_cast<size_t>(part.size));
    pending_.emplace(part.call_id, std::move(fresh));
  }
  const auto found = pending_.find(part.call_id);
  if (found == pending_.end()) return call_refused();
  Pending& upload = found->second;
  // With size 10 and 6 bytes held, the next part must start at 6 and bring at most 4.
  const bool follows = upload.whole.bytes.size() == part.offset && upload.whole.name == part.name &&
                       upload.size == part.size && part.offset + part.bytes.size() <= part.size;
  if (!follows) {
    pending_.erase(found);
    return call_refused();
  }
  upload.whole.bytes += part.bytes;
  if (upload.whole.bytes.size() < upload.size) return std::optional<Whole>();
  Whole whole = std::move(upload.whole);
  pending_.erase(found);
  return std::optional<Whole>(std::move(whole));
}

}  // namespace zorv::webshell
