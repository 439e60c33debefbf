/*
 * Puts a cloud's points into the storage used by shape scans: blocks of eight neighbouring points,
 * stored as separate x, y and z arrays, with a complete binary tree of boxes over the blocks.
 * Non-finite points are dropped. Unless the caller vouches for the order, the points are grouped
 * by recursive median splits along the widest axis. Leaf boxes are filled from each block's
 * points, and internal boxes are then merged bottom-up.
 */
#include "collision/pointcloud/point_blocks.hpp"

#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>

namespace tarnwick::collision {

namespace {

// Median splits along the widest axis until runs are a block long.
void order_by_medians(Vec3f* first, std::size_t len) {
  // A run of eight or fewer points is already one block, so it needs no split. Each split point is
  // at least eight elements in, so every pass shortens the run.
  while (len > PointBlocks::kBlock) {
    Vec3f lo = first[0], hi = first[0];
    for (std::size_t i = 1; i < len; ++i) {
      lo = vm::f32::vmin(lo, first[i]);
      hi = vm::f32::vmax(hi, first[i]);
    }
    const Vec3f e = hi - lo;
    // On equal extents the earlier axis wins, so x beats y and y beats z.
    const int k = e.x >= e.y && e.x >= e.z ? 0 : (e.y >= e.z ? 1 : 2);
    // Halves on block boundaries, so no block straddles a split.
    const std::size_t blocks = (len + PointBlocks::kBlock - 1) / PointBlocks::kBlock;
    // For example, len 20 gives 3 blocks and mid 8, so the left half is one full block and the 12
    // on the right split again.
    const std::size_t mid = (blocks / 2) * PointBlocks::kBlock;
    std::nth_element(first, first + mid, first + len, [k](const Vec3f& a, const Vec3f& b) { return a[k] < b[k]; });
    // The left half is split by recursion, while the right half is handled by the next pass of the
    // loop.
    order_by_medians(first, mid);
    first += mid;
    len -= mid;
  }
}

}  // namespace

PointBlocks make_point_blocks(std::vector<Vec3f> points, bool coherent) {
  // Points are dropped before ordering because a NaN coordinate would break the comparison in
  // nth_element and would spoil the boxes.
  std::erase_if(points, [](const Vec3f& p) { return !(std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z)); });
  if (!coherent) order_by_medians(points.data(), points.size());
  PointBlocks b;
  const std::size_t n = points.size();
  b.x.resize(n);
  b.y.resize(n);
  b.z.resize(n);
  for (std::size_t i = 0; i < n; ++i) b.x[i] = points[i].x, b.y[i] = points[i].y, b.z[i] = points[i].z;
  const std::size_t blocks = (n + PointBlocks::kBlock - 1) / PointBlocks::kBlock;
  // For example, 20 points make 3 blocks and 4 leaves, so there are 7 boxes, the leaf boxes are at
  // 3 to 6, and box 6 stays empty. No points gives a single empty root.
  b.leaves = blocks <= 1 ? 1 : std::bit_ceil(blocks);
  constexpr float kInf = std::numeric_limits<float>::infinity();
  const Aabb empty{{kInf, kInf, kInf}, {-kInf, -kInf, -kInf}};
  b.boxes.assign(2 * b.leaves - 1, empty);
  const std::size_t internal = b.leaves - 1;
  for (std::size_t k = 0; k < blocks; ++k) {
    Aabb& box = b.boxes[internal + k];
    const std::size_t end = std::min(n, (k + 1) * PointBlocks::kBlock);
    for (std::size_t i = k * PointBlocks::kBlock; i < end; ++i) {
      box.lo = vm::f32::vmin(box.lo, points[i]);
      box.hi = vm::f32::vmax(box.hi, points[i]);
    }
  }
  // Children have higher indices than their parent, so going downward means both children are done
  // before the parent is merged. An empty child's infinite corners drop out of the min and max.
  for (std::size_t i = internal; i-- > 0;) {
    const Aabb& l = b.boxes[2 * i + 1];
    const Aabb& r = b.boxes[2 * i + 2];
    b.boxes[i] = Aabb{vm::f32::vmin(l.lo, r.lo), vm::f32::vmax(l.hi, r.hi)};
  }
  return b;
}

}  // namespace tarnwick::collision
