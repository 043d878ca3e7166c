/*
 * Checks which border or corner of a window a pointer position falls on, from the position and the
 * window's size.
 */
#include <gtest/gtest.h>

#include "webshell/edge_resize.hpp"

namespace zorv::webshell {
namespace {

TEST(EdgeResize, TheBandAlongTheBorderAndItsCornersResize) {
  using E = WindowEdge;
  struct Case {
    double x, y;
    E edge;
  } cases[] = {
      {700, 440, E::None},       {700, 0, E::North},    {700, 4.9, E::North},    {700, 5, E::None},
      {700, 879, E::South},      {0, 440, E::West},     {1399, 440, E::East},    {0, 0, E::NorthWest},
      {10, 2, E::NorthWest},     {2, 12, E::NorthWest}, {1390, 1, E::NorthEast}, {1, 870, E::SouthWest},
      {1399, 879, E::SouthEast}, {20, 2, E::North},     {1380, 876, E::South},
  };
  // At the top, 4.9 is inside the band and 5 is not. Corners reach further along the border: (10,
  // 2) is NorthWest, (20, 2) already North.
  for (const auto& c : cases) EXPECT_EQ(edge_at(c.x, c.y, 1400, 880), c.edge) << c.x << "," << c.y;
}

}  // namespace
}  // namespace zorv::webshell
