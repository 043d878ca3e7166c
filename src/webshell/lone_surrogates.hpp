#pragma once
// A page's string may hold a lone UTF-16 surrogate, which its JSON text carries as a "\uD800"-style
// escape that no JSON reader takes. Such escapes are replaced, so the rest of the call can be read
// and the argument that held one refused by name.
#include <string>
#include <string_view>

namespace zorv::webshell {

/** The JSON text with every escape of a lone surrogate replaced by `replacement` (an escape such
 *  as "\\uFFFD"); escaped pairs and all other text are kept. */
std::string replace_lone_surrogates(std::string_view json, std::string_view replacement);

}  // namespace zorv::webshell
