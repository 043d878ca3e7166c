#include "core/name_fit.hpp"

#include "core/unicode_text.hpp"

namespace zorv {

std::string fitted_name(std::string_view base, std::string_view tail) {
  const size_t room = tail.size() < kNameMax ? kNameMax - tail.size() : 0;
  std::string name(base.substr(0, grapheme_prefix(base, room)));
  name += tail;
  return name;
}

}  // namespace zorv
