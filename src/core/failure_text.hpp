#pragma once
// The one table of failure sentences: a kind and its item make the English sentence the window and
// zorv-invoke both show, whatever the system's language.
#include <string>
#include <string_view>

#include "core/failure.hpp"

namespace zorv {

/** The sentence for a kind about an item ("/data/out does not exist."); a general one without an item. */
std::string failure_sentence(FailureKind kind, std::string_view item);

}  // namespace zorv
