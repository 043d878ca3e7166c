#pragma once
// Names the program makes from a user's name (a stamp, a mark or an extension added) still fit in
// one file name, whatever script the user's name is written in.
#include <cstddef>
#include <string>
#include <string_view>

namespace zorv {

/** The longest file name the Linux file systems take, in bytes. */
inline constexpr size_t kNameMax = 255;

/**
 * `base` without its bidirectional controls, followed by `tail` (a stamp, an extension: kept whole),
 * with `base` cut between two user-perceived characters so the whole fits in kNameMax bytes.
 */
std::string fitted_name(std::string_view base, std::string_view tail);

}  // namespace zorv
