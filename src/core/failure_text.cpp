/*
 * Builds the user's sentence for a failure from one table that also holds the name of each kind.
 * The kind's number is its row, so lookup needs no search, and compile-time checks hold the table
 * to the enum's order. The two-argument fail goes through failure_sentence, which picks the
 * wording with or without an item and puts the item in.
 */
#include "core/failure_text.hpp"

#include <array>
#include <iterator>

#include "core/text.hpp"

namespace zorv {
namespace {

struct Sentence {
  FailureKind kind;
  std::string_view name;
  std::string_view with_item;  // "{}" stands for the item
  std::string_view without_item;
};

// Rows must stand in the order of FailureKind, since sentence_of indexes by the enum value. A "{}"
// is replaced once per sentence, so a second one would be shown as it is.
constexpr std::array kSentences{
    Sentence{FailureKind::other, "other", "{} could not be used; the reason is in the app log.",
             "Something went wrong; the reason is in the app log."},
    Sentence{FailureKind::not_found, "not_found", "{} does not exist.", "The file or folder does not exist."},
    Sentence{FailureKind::already_exists, "already_exists", "{} already exists.", "The file or folder already exists."},
    Sentence{FailureKind::not_empty, "not_empty", "The folder {} is not empty.", "The folder is not empty."},
    Sentence{FailureKind::no_space, "no_space", "There is no space left on the disk that holds {}.",
             "There is no space left on the disk."},
    Sentence{FailureKind::read_only, "read_only", "The folder {} is read-only.", "The folder is read-only."},
    Sentence{FailureKind::permission, "permission", "This user has no permission to use {}.",
             "This user has no permission to use the file or folder."},
    Sentence{FailureKind::name_too_long, "name_too_long", "The name {} is too long for this file system (255 bytes).",
             "The name is too long for this file system (255 bytes)."},
    Sentence{FailureKind::not_a_folder, "not_a_folder", "{} is not a folder.", "A part of the path is not a folder."},
    Sentence{FailureKind::is_a_folder, "is_a_folder", "{} is a folder, not a file.", "This is a folder, not a file."},
    Sentence{FailureKind::link_loop, "link_loop", "The symbolic links of {} go round in a loop.",
             "The symbolic links go round in a loop."},
    Sentence{FailureKind::too_large, "too_large", "{} is too large.", "This is too large."},
    Sentence{FailureKind::invalid_input, "invalid_input", "{} is not valid.", "The request is not valid."},
    Sentence{FailureKind::busy, "busy", "{} is in use.", "The file or folder is in use."},
    Sentence{FailureKind::timed_out, "timed_out", "{} did not answer in time.", "There was no answer in time."},
    Sentence{FailureKind::cancelled, "cancelled", "Cancelled", "Cancelled"},
    Sentence{FailureKind::network, "network", "{} cannot be reached.", "The network cannot be reached."},
    Sentence{FailureKind::refused, "refused", "{} refused the request.", "The request was refused."},
    Sentence{FailureKind::untrusted, "untrusted", "{} is not trusted: its certificate failed the check.",
             "The server is not trusted: its certificate failed the check."},
    Sentence{FailureKind::engine_lost, "engine_lost", "{} stopped while it worked.",
             "The engine stopped while it worked."},
    Sentence{FailureKind::engine_unreadable, "engine_unreadable", "{} gave an answer the studio cannot read.",
             "The engine gave an answer the studio cannot read."},
    Sentence{FailureKind::unsupported, "unsupported", "{} is not supported.", "This is not supported."},
};

// Derived from the table, so the list of kinds cannot drift from the rows.
constexpr std::array<FailureKind, kSentences.size()> kKinds = [] {
  std::array<FailureKind, kSentences.size()> kinds{};
  for (size_t i = 0; i < kSentences.size(); ++i) kinds[i] = kSentences[i].kind;
  return kinds;
}();

// The table lists the kinds in the enum's order, so a kind is its own index.
constexpr bool in_enum_order() {
  for (size_t i = 0; i < kSentences.size(); ++i)
    if (static_cast<size_t>(kSentences[i].kind) != i) return false;
  return true;
}
// The second condition catches a table cut short: with the last row missing, the rows left would
// still be in order. A kind added after unsupported needs its row and a change here.
static_assert(in_enum_order() && kSentences.back().kind == FailureKind::unsupported);

// A value beyond the table makes at() throw std::out_of_range instead of reading past the end.
const Sentence& sentence_of(FailureKind kind) { return kSentences.at(static_cast<size_t>(kind)); }

}  // namespace

// For not_empty and "/data/out", the marker is found at 11: the text before it, "The folder ",
// comes first, then the item as shown_text gives it, then the rest from 13, " is not empty."
std::string failure_sentence(FailureKind kind, std::string_view item) {
  const Sentence& s = sentence_of(kind);
  if (item.empty()) return std::string(s.without_item);
  const size_t at = s.with_item.find("{}");
  std::string out(s.with_item.substr(0, at));
  // "Cancelled" has no marker, so the first substr already took all of it. Going on would wrap
  // npos + 2 round to 1 and append the item and "ancelled".
  if (at == std::string_view::npos) return out;
  out += shown_text(item);
  out += s.with_item.substr(at + 2);
  return out;
}

// The item is stored as given; only the sentence holds the form made by shown_text.
Failure fail(FailureKind kind, std::string_view item) {
  return Failure{failure_sentence(kind, item), kind, std::string(item)};
}

std::string_view failure_kind_name(FailureKind kind) { return sentence_of(kind).name; }

// The span points at an array of static lifetime, so callers may keep it.
std::span<const FailureKind> failure_kinds() { return kKinds; }

}  // namespace zorv
