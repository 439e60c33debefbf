// Every primitive against a plane, the solid half-space n.x <= d. The normal is used as stored, so a
// non-unit normal scales the distances. A NaN anywhere makes the comparison fail; the only exceptions are
// the lines that are not parallel to the plane, which meet the half-space unless their crossing parameter is
// NaN.
#include <cmath>

#include "collision/pair_tests.hpp"

namespace tarnwick::collision {

using vm::f32::dot;

namespace {

// min(a, b) that carries a NaN from either side into the comparison that follows.
inline float min_nan(float a, float b) { return std::isnan(a) ? a : (a < b ? a : b); }

// The lower of the two axis ends along the normal.
inline float lowest_end(const Plane& p, const AxisShape& s) {
  return min_nan(dot(p.normal, s.p1), dot(p.normal, s.p1 + s.dir));
}

}  // namespace

bool sphere_plane_collides(const Sphere& a, const Plane& b) { return dot(b.normal, a.center) - b.d <= a.radius; }

bool capsule_plane_collides(const Capsule& a, const Plane& b) { return lowest_end(b, a) - b.d <= a.radius; }

// The box axes are always projected; the axis-aligned flag plays no part.
bool cuboid_plane_collides(const Cuboid& a, const Plane& b) {
  const Vec3f n = b.normal;
  const float reach = std::fabs(dot(n, a.axes[0])) * a.half_extents.x +
                      std::fabs(dot(n, a.axes[1])) * a.half_extents.y +
                      std::fabs(dot(n, a.axes[2])) * a.half_extents.z;
  return dot(n, a.center) - reach <= b.d;
}

// The cap rim dips below its center by R times the sine of the angle between the normal and the axis.
bool cylinder_plane_collides(const Cylinder& a, const Plane& b) {
  const float dd = dot(a.dir, a.dir);
  float k = 1.0f;
  if (dd > kEpsF) {
    const float nd = dot(b.normal, a.dir);
    k = std::sqrt(vm::f32::fmax_rule(0.0f, 1.0f - nd * nd / dd));
  }
  return lowest_end(b, a) - k * a.radius <= b.d;
}

// A direction component below the fixed epsilon is parallel only when it is also small beside the lengths
// of the normal and the direction: a line given by a short direction still crosses the plane.
inline bool crosses_by_angle(float s, Vec3f n, Vec3f v) { return s * s > kEpsF * kEpsF * (dot(n, n) * dot(v, v)); }

bool line_plane_collides(const Line& a, const Plane& b) {
  const float s = dot(b.normal, a.dir);
  const float g = b.d - dot(b.normal, a.origin);
  if (std::fabs(s) <= kEpsF) return g >= 0.0f || crosses_by_angle(s, b.normal, a.dir);
  return !std::isnan(g / s);
}

bool ray_plane_collides(const Ray& a, const Plane& b) {
  const float s = dot(b.normal, a.dir);
  const float g = b.d - dot(b.normal, a.origin);
  if (std::fabs(s) <= kEpsF) return g >= 0.0f || (s < 0.0f && crosses_by_angle(s, b.normal, a.dir));
  if (s > 0.0f) return g / s >= 0.0f;  // leaving the half-space: only the start can be inside
  return !std::isnan(g / s);
}

bool segment_plane_collides(const LineSegment& a, const Plane& b) {
  const float s = dot(b.normal, a.end - a.start);
  const float g = b.d - dot(b.normal, a.start);
  if (std::fabs(s) <= kEpsF) return g >= 0.0f;
  const float u = g / s;
  if (s > 0.0f) return u >= 0.0f;  // the start is inside
  if (s < 0.0f) return u <= 1.0f;  // the end is inside
  return false;
}

// Two half-spaces are disjoint only when they face almost exactly opposite ways and are separated.
bool plane_plane_collides(const Plane& a, const Plane& b) {
  return a.d + b.d >= 0.0f || dot(a.normal, b.normal) > -0.999999f;
}

}  // namespace tarnwick::collision
