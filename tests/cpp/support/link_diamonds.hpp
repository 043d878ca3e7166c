#pragma once
// A folder chain in which every level holds two links to the next: no loop, but 2^levels paths to
// the last folder, so a walk that does not remember the folders it has seen never ends.
#include <filesystem>

namespace zorv::test {

/** Builds level folders "d1".."d<levels>" beside `top`, links "a" and "b" in `top` and in each of
 *  them pointing at the next; answers the last folder. */
std::filesystem::path make_link_diamonds(const std::filesystem::path& top, int levels);

}  // namespace zorv::test
