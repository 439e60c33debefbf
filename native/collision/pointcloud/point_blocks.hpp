// A cloud's points grouped into blocks of eight neighbours with a box hierarchy over the blocks, so that a
// shape test visits only the blocks whose box can be near the shape. Built once with the cloud (from the
// tree builder's leaf order, or by its own median splits for a restored cloud) and never part of the
// state; it holds the same single-precision points as the cloud's sphere set, so a scan through it gives
// the answers of a scan of every point.
#pragma once
#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

#include "collision/pointcloud/capt.hpp"

namespace tarnwick::collision {

// A point in double precision, for the conservative box tests.
struct Point3d {
  double x, y, z;
};

struct PointBlocks {
  static constexpr std::size_t kBlock = 8;
  std::vector<float> x, y, z;  // the points, block after block
  std::size_t leaves = 1;      // blocks rounded up to a power of two
  std::vector<Aabb> boxes;     // implicit complete binary tree (children of i at 2i + 1, 2i + 2); leaves
                               // are blocks; a node without points has lo > hi
  std::size_t size() const { return x.size(); }
};

// `points` in any order (`coherent`: already in an order where runs of eight are neighbours, such as the
// tree's leaf order; otherwise they are ordered here). Non-finite points are left out.
PointBlocks make_point_blocks(std::vector<Vec3f> points, bool coherent);

// How far beyond reach a box may lie: `gap(centre, half_extents, half_diagonal)` (double precision) is a
// conservative
// excess, > 0 only when no point of the box can pass the shape's test (NaN never prunes). Calls hit(q)
// for the points of every block whose gap is not above 0, the nearer child first, and is true at the
// first hit.
template <class Gap, class Hit>
bool any_point_near(const PointBlocks& b, Gap gap, Hit hit) {
  const std::size_t n = b.size();
  if (n == 0) return false;
  const std::size_t internal = b.leaves - 1;
  auto excess = [&](std::size_t node) {
    const Aabb& box = b.boxes[node];
    if (!(box.lo.x <= box.hi.x)) return std::numeric_limits<double>::infinity();
    const double cx = 0.5 * (double(box.lo.x) + double(box.hi.x)), cy = 0.5 * (double(box.lo.y) + double(box.hi.y)),
                 cz = 0.5 * (double(box.lo.z) + double(box.hi.z));
    const double ex = double(box.hi.x) - double(box.lo.x), ey = double(box.hi.y) - double(box.lo.y),
                 ez = double(box.hi.z) - double(box.lo.z);
    const double g = gap(Point3d{cx, cy, cz}, Point3d{0.5 * ex, 0.5 * ey, 0.5 * ez},
                         0.5 * std::sqrt(ex * ex + ey * ey + ez * ez));
    return g != g ? -std::numeric_limits<double>::infinity() : g;
  };
  if (excess(0) > 0) return false;
  std::size_t stack[72];
  int top = 0;
  stack[top++] = 0;
  while (top) {
    const std::size_t node = stack[--top];
    if (node < internal) {
      const std::size_t l = 2 * node + 1, r = 2 * node + 2;
      const double gl = excess(l), gr = excess(r);
      // The farther child goes on the stack first, so the nearer is searched first.
      if (gl <= gr) {
        if (gr <= 0) stack[top++] = r;
        if (gl <= 0) stack[top++] = l;
      } else {
        if (gl <= 0) stack[top++] = l;
        if (gr <= 0) stack[top++] = r;
      }
      continue;
    }
    const std::size_t begin = (node - internal) * PointBlocks::kBlock;
    const std::size_t end = begin + PointBlocks::kBlock < n ? begin + PointBlocks::kBlock : n;
    bool any = false;
    for (std::size_t i = begin; i < end; ++i) any |= hit(Vec3f{b.x[i], b.y[i], b.z[i]});
    if (any) return true;
  }
  return false;
}

}  // namespace tarnwick::collision
