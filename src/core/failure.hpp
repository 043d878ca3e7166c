#pragma once
// What went wrong, as the code tests it (a kind from one closed list and the item it is about) and as
// the user reads it (one English sentence). The system's own wording, when there is one, is only logged.
#include <span>
#include <string>
#include <string_view>
#include <utility>

namespace zorv {

enum class FailureKind {
  other,  // not classified: the text says it all
  not_found,
  already_exists,
  not_empty,
  no_space,
  read_only,
  permission,
  name_too_long,
  not_a_folder,
  is_a_folder,
  link_loop,
  too_large,
  invalid_input,
  busy,
  timed_out,
  cancelled,
  network,
  refused,
  untrusted,
  engine_lost,
  engine_unreadable,
  unsupported,
};

struct Failure {
  std::string text;                       // the one sentence the user reads
  FailureKind kind = FailureKind::other;  // what the code decides by
  std::string item{};                     // the file, folder, URL or name it is about; may be empty
  std::string detail{};                   // the system's wording, for the app log only

  bool is(FailureKind k) const { return kind == k; }
};

/** A failure of a kind about an item, in the sentence the table gives them. */
Failure fail(FailureKind kind, std::string_view item);

/** A failure of a kind about an item, in a sentence of its own (one the interface words itself). */
inline Failure fail(FailureKind kind, std::string_view item, std::string text) {
  return Failure{std::move(text), kind, std::string(item)};
}

/** The kind's name as the page and the tools spell it: "not_found". */
std::string_view failure_kind_name(FailureKind kind);

/** Every kind, in the order of the list. */
std::span<const FailureKind> failure_kinds();

}  // namespace zorv
