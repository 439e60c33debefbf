/*
 * Builds the bounding volumes of each primitive kind: world-axis boxes from componentwise ranges
 * or from a cuboid's projected extents, oriented boxes around an axis direction through
 * oriented_box, and bounding spheres, with the capsule, cylinder and cuboid spheres taken from
 * pair_tests helpers.
 */
#include "collision/bounds.hpp"

#include <cmath>

#include "collision/pair_tests.hpp"

namespace tarnwick::collision {

using vm::f32::cross;
using vm::f32::dot;
using vm::f32::fmax_rule;
using vm::f32::fmin_rule;
using vm::f32::length;

namespace {
constexpr Vec3f kUnitAxes[3] = {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}};

// Per world axis from min(a, b) - pad to max(a, b) + pad.
Cuboid range_box(Vec3f a, Vec3f b, float pad) {
  Vec3f lo, hi;
  for (int k = 0; k < 3; ++k) {
    // Example a = (0,0,0), b = (2,-1,0), pad 0.5: lo = (-0.5,-1.5,-0.5) and hi = (2.5,0.5,0.5), so
    // centre (1,-0.5,0) with half extents (1.5,1,0.5).
    lo[k] = fmin_rule(a[k], b[k]) - pad;
    hi[k] = fmax_rule(a[k], b[k]) + pad;
  }
  return unit_axes_box((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}
}  // namespace

Cuboid unit_axes_box(Vec3f center, Vec3f half_extents) {
  return Cuboid{center, {kUnitAxes[0], kUnitAxes[1], kUnitAxes[2]}, half_extents, true};
}

Cuboid oriented_box(Vec3f center, Vec3f dir, float half_along_extra, float side, Vec3f degenerate_half) {
  const float e = std::sqrt(dot(dir, dir));
  if (e < kEpsF) return unit_axes_box(center, degenerate_half);
  const Vec3f n = dir / e;
  // The x axis is the reference unless |n.x| >= 0.9, so |cross(n, w)| stays at least about 0.44
  // and a1 can be normalised; a2 = n x a1 is unit because n and a1 are perpendicular unit vectors.
  const Vec3f w = std::fabs(n.x) < 0.9f ? Vec3f{1, 0, 0} : Vec3f{0, 1, 0};
  const Vec3f c = cross(n, w);
  const Vec3f a1 = c / length(c);
  const Vec3f a2 = cross(n, a1);
  Cuboid box{center, {n, a1, a2}, {e / 2.0f + half_along_extra, side, side}, false};
  box.axis_aligned = axes_aligned(box.axes);
  return box;
}

Cuboid aabb(const Sphere& s) { return unit_axes_box(s.center, {s.radius, s.radius, s.radius}); }
Cuboid aabb(const Capsule& c) { return range_box(c.p1, c.p1 + c.dir, c.radius); }
Cuboid aabb(const Cylinder& c) { return range_box(c.p1, c.p1 + c.dir, c.radius); }
Cuboid aabb(const Cuboid& b) {
  Vec3f h;
  // Each world half extent sums the box's half extents projected on that axis: a unit cube turned
  // 45 degrees about z gets x and y halves of about 1.414.
  for (int k = 0; k < 3; ++k)
    h[k] = std::fabs(b.axes[0][k]) * b.half_extents.x + std::fabs(b.axes[1][k]) * b.half_extents.y +
           std::fabs(b.axes[2][k]) * b.half_extents.z;
  return unit_axes_box(b.center, h);
}
Cuboid aabb(const LineSegment& s) { return range_box(s.start, s.end, 0.0f); }

Cuboid obb(const Sphere& s) { return aabb(s); }
Cuboid obb(const Capsule& c) {
  const float r = c.radius;
  return oriented_box(c.p1 + c.dir * 0.5f, c.dir, r, r, {r, r, r});
}
Cuboid obb(const Cylinder& c) {
  const float r = c.radius;
  return oriented_box(c.p1 + c.dir * 0.5f, c.dir, 0.0f, r, {r, r, r});
}
Cuboid obb(const Cuboid& b) { return b; }
Cuboid obb(const LineSegment& s) {
  return oriented_box((s.start + s.end) * 0.5f, s.end - s.start, 0.0f, 0.0f, {0, 0, 0});
}

Sphere broadphase(const Sphere& s) { return s; }
Sphere broadphase(const Capsule& c) { return axis_bounding_sphere(c); }
Sphere broadphase(const Cylinder& c) { return axis_bounding_sphere(c); }
Sphere broadphase(const Cuboid& b) { return {b.center, cuboid_bounding_radius(b)}; }
Sphere broadphase(const LineSegment& s) {
  return {(s.start + s.end) * 0.5f, length(s.end - s.start) * 0.5f};
}

}  // namespace tarnwick::collision
