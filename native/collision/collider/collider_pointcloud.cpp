// Where a point cloud is, seen from a collider. A cloud keeps its points in its own coordinates and a
// world-to-own transform; its own bounding sphere is in its own coordinates, so a collider, which compares
// spheres in world coordinates, maps that sphere back out.
#include <cmath>

#include "collision/collider/collider.hpp"
#include "collision/pointcloud/pointcloud.hpp"

namespace tarnwick::collision {

namespace {

using vm::f32::dot;

// Whether the columns are orthonormal to within rounding: the mapping then keeps distances.
bool is_rigid(const Mat3f& m) {
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 3; ++j) {
      const float expected = i == j ? 1.0f : 0.0f;
      if (!(std::fabs(dot(m.cols[i], m.cols[j]) - expected) <= 1e-6f)) return false;
    }
  return true;
}

// An upper bound of how far the linear map can stretch a distance: the Frobenius norm bounds the largest
// singular value.
float stretch_bound(const Mat3f& m) {
  return std::sqrt(dot(m.cols[0], m.cols[0]) + dot(m.cols[1], m.cols[1]) + dot(m.cols[2], m.cols[2]));
}

}  // namespace

Sphere pointcloud_world_bound(const Pointcloud& p) {
  const Sphere own = broadphase(p);
  if (!p->inverse_transform) return own;
  const Affine3f to_world = inverse(*p->inverse_transform);
  const Vec3f centre = vm::f32::transform_point(to_world, own.center);
  if (is_rigid(to_world.m)) return {centre, own.radius};
  return {centre, own.radius * stretch_bound(to_world.m)};
}

}  // namespace tarnwick::collision
