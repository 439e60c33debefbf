// Polytopes against the primitives and against each other.
//
// A shape is apart from the polytope when one face plane has the whole shape on its outer side; only the
// polytope's own face normals (and, for two polytopes, both sets) are tried, never edge-edge directions,
// so close to an edge or corner a shape that is outside but within reach of every face plane counts as
// touching. A shape's own `collides` first asks the polytope's box, which rejects most far queries before
// any plane is read and also trims some of those near-edge answers; inside a collider, which has already
// compared bounding spheres, the plane tests run alone.
#include <cmath>
#include <limits>

#include "collision/convex_tests.hpp"
#include "collision/pair_tests.hpp"
#include "collision/polytope_scan.hpp"

namespace tarnwick::collision {

using vm::f32::dot;
using vm::f32::length;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

// Smallest n.v over the vertices, NaN products skipped; +inf for no vertices.
float min_projection(const std::vector<Vec3f>& vertices, Vec3f n) {
  float lo = kInf;
  for (const Vec3f& v : vertices) {
    const float p = dot(n, v);
    if (p < lo) lo = p;
  }
  return lo;
}

// Whether some plane of `planes` has every vertex strictly outside.
bool some_plane_separates(const std::vector<Plane>& planes, const std::vector<Vec3f>& vertices) {
  return some_plane_separates(planes.data(), planes.size(), vertices.data(), vertices.size());
}

// Clips o + t u, t in [lo, hi], against every plane; a plane the line runs along only rejects it when
// the origin lies outside. A NaN crossing leaves the range as it is.
bool clip_to_planes(const std::vector<Plane>& planes, Vec3f o, Vec3f u, float lo, float hi) {
  for (const Plane& pl : planes) {
    const float denom = dot(pl.normal, u);
    const float num = pl.d - dot(pl.normal, o);
    if (std::fabs(denom) > kEpsF) {
      const float t = num / denom;
      if (denom < 0.0f) {
        if (t > lo) lo = t;
      } else if (t < hi) {
        hi = t;
      }
      if (lo > hi) return false;
    } else if (num < 0.0f) {
      return false;
    }
  }
  return lo <= hi;
}

// The slab test of the segment p + t dir, t in [0, 1], against a box, projecting on every axis. The
// cylinder axis is taken as its start and direction, not rebuilt from two end points.
bool axis_touches_box(Vec3f p, Vec3f dir, const Cuboid& b) {
  float lo = 0.0f, hi = 1.0f;
  const Vec3f rel = p - b.center;
  for (int k = 0; k < 3; ++k) {
    const float s = dot(b.axes[k], dir);
    const float g = dot(b.axes[k], rel);
    const float h = b.half_extents[k];
    if (std::fabs(s) > kEpsF) {
      const float t1 = (h - g) / s, t2 = (-h - g) / s;
      lo = vm::f32::fmax_rule(lo, vm::f32::fmin_rule(t1, t2));
      hi = vm::f32::fmin_rule(hi, vm::f32::fmax_rule(t1, t2));
      if (lo > hi) return false;
    } else if (h < std::fabs(g)) {
      return false;
    }
  }
  return true;
}

float box_reach(const Cuboid& b, Vec3f n) {
  return std::fabs(dot(n, b.axes[0])) * b.half_extents.x + std::fabs(dot(n, b.axes[1])) * b.half_extents.y +
         std::fabs(dot(n, b.axes[2])) * b.half_extents.z;
}

}  // namespace

// ---- sphere ----------------------------------------------------------------------------------------------

bool sphere_polytope_collides(const Sphere& a, const ConvexPolytope& b) {
  for (const Plane& pl : b->planes)
    if (dot(pl.normal, a.center) - pl.d > a.radius) return false;
  return true;
}
bool sphere_polytope_collides_prefiltered(const Sphere& a, const ConvexPolytope& b) {
  if (!(cuboid_point_dist_sq(b->obb, a.center) <= a.radius * a.radius)) return false;
  return sphere_polytope_collides(a, b);
}

// ---- capsule ---------------------------------------------------------------------------------------------

// The lower end along each normal; a NaN end gives way to the other.
bool capsule_polytope_collides(const Capsule& a, const ConvexPolytope& b) {
  const Vec3f p2 = a.p1 + a.dir;
  for (const Plane& pl : b->planes)
    if (std::fmin(dot(pl.normal, a.p1), dot(pl.normal, p2)) - a.radius > pl.d) return false;
  return true;
}
bool capsule_polytope_collides_prefiltered(const Capsule& a, const ConvexPolytope& b) {
  const float reach = length(a.dir) / 2.0f + a.radius;
  if (!(cuboid_point_dist_sq(b->obb, a.p1 + a.dir / 2.0f) <= reach * reach)) return false;
  return capsule_polytope_collides(a, b);
}

// ---- cuboid ----------------------------------------------------------------------------------------------

bool cuboid_polytope_collides(const Cuboid& a, const ConvexPolytope& b) {
  for (const Plane& pl : b->planes)
    if (dot(pl.normal, a.center) - box_reach(a, pl.normal) > pl.d) return false;
  return true;
}
bool cuboid_polytope_collides_prefiltered(const Cuboid& a, const ConvexPolytope& b) {
  if (!cuboid_cuboid_collides_prefiltered(b->obb, a)) return false;
  return cuboid_polytope_collides(a, b);
}

// ---- cylinder --------------------------------------------------------------------------------------------

// The axis crossing the polytope, a vertex inside the cylinder, or no face plane with the whole cylinder
// outside it (the rim dips below the lower cap centre by R times the sine of the axis-normal angle).
bool cylinder_polytope_collides(const Cylinder& a, const ConvexPolytope& b) {
  const PolytopeData& p = *b;
  const Vec3f p1 = a.p1, dir = a.dir;
  if (axis_touches_box(p1, dir, p.obb) && (p.planes.empty() || clip_to_planes(p.planes, p1, dir, 0.0f, 1.0f)))
    return true;

  const float dd = dot(dir, dir);
  const float inv = vm::f32::recip_length_sq(dd);
  const float r2 = a.radius * a.radius;
  for (const Vec3f& v : p.vertices) {
    const Vec3f w = v - p1;
    const float t = dot(w, dir) * inv;
    if (0.0f <= t && t <= 1.0f) {
      const Vec3f e = w - dir * t;
      if (dot(e, e) <= r2) return true;
    }
  }

  if (dd <= kEpsF || p.planes.empty()) return true;
  const float len = std::sqrt(dd);
  const Vec3f p2 = p1 + dir;
  for (const Plane& pl : p.planes) {
    const float lower = std::fmin(dot(pl.normal, p1), dot(pl.normal, p2));
    const float cos_angle = dot(pl.normal, dir) / len;
    const float sin_angle = std::sqrt(std::fmax(0.0f, 1.0f - cos_angle * cos_angle));
    if (lower - a.radius * sin_angle > pl.d) return false;
  }
  return true;
}
bool cylinder_polytope_collides_prefiltered(const Cylinder& a, const ConvexPolytope& b) {
  const Cuboid& box = b->obb;
  const Vec3f d = a.p1 + a.dir / 2.0f - box.center;
  const float reach = length(box.half_extents) + length(a.dir) / 2.0f + a.radius;
  if (dot(d, d) > reach * reach) return false;
  return cylinder_polytope_collides(a, b);
}

// ---- polytope --------------------------------------------------------------------------------------------

bool polytope_polytope_collides(const ConvexPolytope& a, const ConvexPolytope& b) {
  return !some_plane_separates(a->planes, b->vertices) && !some_plane_separates(b->planes, a->vertices);
}
bool polytope_polytope_collides_prefiltered(const ConvexPolytope& a, const ConvexPolytope& b) {
  if (!cuboid_cuboid_collides_prefiltered(a->obb, b->obb)) return false;
  return polytope_polytope_collides(a, b);
}

// ---- lines -----------------------------------------------------------------------------------------------

bool polytope_line_collides(const ConvexPolytope& a, const Line& b) {
  return clip_to_planes(a->planes, b.origin, b.dir, -kInf, kInf);
}
bool polytope_line_collides_prefiltered(const ConvexPolytope& a, const Line& b) {
  return cuboid_line_collides(a->obb, b) && polytope_line_collides(a, b);
}
bool polytope_ray_collides(const ConvexPolytope& a, const Ray& b) {
  return clip_to_planes(a->planes, b.origin, b.dir, 0.0f, kInf);
}
bool polytope_ray_collides_prefiltered(const ConvexPolytope& a, const Ray& b) {
  return cuboid_ray_collides(a->obb, b) && polytope_ray_collides(a, b);
}
bool polytope_segment_collides(const ConvexPolytope& a, const LineSegment& b) {
  return clip_to_planes(a->planes, b.start, b.end - b.start, 0.0f, 1.0f);
}
bool polytope_segment_collides_prefiltered(const ConvexPolytope& a, const LineSegment& b) {
  return cuboid_segment_collides(a->obb, b) && polytope_segment_collides(a, b);
}

// ---- plane -----------------------------------------------------------------------------------------------

// The lowest vertex decides; the box only answers early when it cannot reach the half-space.
bool polytope_plane_collides(const ConvexPolytope& a, const Plane& b) {
  return min_projection(a->vertices, b.normal) <= b.d;
}
bool polytope_plane_collides_prefiltered(const ConvexPolytope& a, const Plane& b) {
  return cuboid_plane_collides(a->obb, b) && polytope_plane_collides(a, b);
}

}  // namespace tarnwick::collision
