#pragma once
// A file the page sends comes in parts of a few MiB, each the body of a request of its own, so neither
// the page nor the window's loop copies the whole file at once. The parts of one call are put back
// together here, in order, up to the call's declared size.
#include <cstdint>
#include <map>
#include <optional>
#include <string>

#include "core/result.hpp"

namespace zorv::webshell {

class UploadParts {
 public:
  /** A whole upload: its command's name, its arguments' JSON text and its bytes. */
  struct Whole {
    std::string name;
    std::string args;
    std::string bytes;
  };
  /** One part as the request carries it: the call's id, where the part starts, the declared size. */
  struct Part {
    std::string call_id;
    std::string name;
    std::string args;
    uint64_t size = 0;
    uint64_t offset = 0;
    std::string bytes;
  };

  /** `limit` bounds a declared size; `held` how many unfinished uploads are kept (the oldest goes). */
  explicit UploadParts(uint64_t limit, size_t held = 4) : limit_(limit), held_(held) {}

  /**
   * Takes the next part: the whole upload once its last part is in, none before. A part that does not
   * follow the one before (another start, name or size), or that goes past the size, is refused and
   * the upload dropped.
   */
  Result<std::optional<Whole>> take(Part part);

 private:
  struct Pending {
    Whole whole;
    uint64_t size;
    uint64_t order;
  };
  uint64_t limit_;
  size_t held_;
  uint64_t started_ = 0;
  std::map<std::string, Pending> pending_;
};

}  // namespace zorv::webshell
