// Every shape kind against a point cloud. The shape is first mapped into the cloud's own coordinates (the
// points never move); spheres then ask the tree, every other kind scans the points with its per-point
// test, behind a tree query on its bounding sphere where the kind has one and the call is a shape's own
// `collides`.
#include "collision/pointcloud/pointcloud_tests.hpp"

#include <cmath>
#include <limits>

#include "collision/convex_tests.hpp"
#include "collision/pair_tests.hpp"
#include "collision/polygon.hpp"
#include "collision/polytope.hpp"
#include "collision/transform.hpp"

namespace tarnwick::collision {

namespace {

using vm::f32::dot;
using vm::f32::fmax_rule;
using vm::f32::fmin_rule;
using vm::f32::length;
using vm::f32::length_sq;

float clamp01(float t) { return fmin_rule(fmax_rule(t, 0.0f), 1.0f); }
float inv_len2(Vec3f d) { return vm::f32::recip_length_sq(length_sq(d)); }

template <class S>
S in_cloud(const S& s, const PointcloudData& c) {
  return c.inverse_transform ? transformed(s, *c.inverse_transform) : s;
}

// The points in sphere-set order, eight per step while eight remain, then one by one.
template <class Hit>
bool any_point(const SpheresSoA& s, Hit hit) {
  const float *x = s.x(), *y = s.y(), *z = s.z();
  const std::size_t n = s.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    bool any = false;
    for (std::size_t l = i; l < i + 8; ++l) any |= hit(Vec3f{x[l], y[l], z[l]});
    if (any) return true;
  }
  for (; i < n; ++i)
    if (hit(Vec3f{x[i], y[i], z[i]})) return true;
  return false;
}

// ---- per-point tests (shape already in the cloud's coordinates; pr the point radius) ----------------------
// Axis shapes take 1/|d|^2 from their direction here rather than from the stored reciprocal, which a
// rotation copies unchanged.

bool scan(const Capsule& c, const SpheresSoA& s, float pr) {
  const float reach = (c.radius + pr) * (c.radius + pr), inv = inv_len2(c.dir);
  return any_point(s, [&](Vec3f q) {
    const float t = clamp01(dot(q - c.p1, c.dir) * inv);
    return length_sq(q - (c.p1 + c.dir * t)) <= reach;
  });
}

bool scan(const Cylinder& c, const SpheresSoA& s, float pr) {
  const float r2 = c.radius * c.radius, pr2 = pr * pr, d2 = length_sq(c.dir), inv = inv_len2(c.dir);
  return any_point(s, [&](Vec3f q) {
    const Vec3f v = q - c.p1;
    const float t = dot(v, c.dir) * inv;
    const float radial2 = length_sq(v - c.dir * t);
    const float over = t - clamp01(t);
    const float axial2 = d2 * (over * over);
    float excess = 0.0f;
    if (!(radial2 <= r2)) {
      const float e = std::sqrt(radial2) - c.radius;
      excess = e * e;
    }
    return axial2 + excess <= pr2;
  });
}

bool scan(const Cuboid& b, const SpheresSoA& s, float pr) {
  const float pr2 = pr * pr;
  return any_point(s, [&](Vec3f q) { return cuboid_point_dist_sq(b, q) <= pr2; });
}

// The largest signed plane distance beyond the point radius, NaN values ignored; no planes accept all.
bool scan(const ConvexPolytope& p, const SpheresSoA& s, float pr) {
  const std::vector<Plane>& planes = p->planes;
  return any_point(s, [&](Vec3f q) {
    float worst = -std::numeric_limits<float>::infinity();
    for (const Plane& pl : planes) {
      const float v = dot(pl.normal, q) - pl.d - pr;
      if (v > worst) worst = v;
    }
    return worst <= 0.0f;
  });
}

bool scan(const ConvexPolygon& p, const SpheresSoA& s, float pr) {
  const float pr2 = pr * pr;
  return any_point(s, [&](Vec3f q) { return polygon_point_dist_sq(*p, q) <= pr2; });
}

bool scan(const Plane& p, const SpheresSoA& s, float pr) {
  const float limit = p.d + pr;
  return any_point(s, [&](Vec3f q) { return dot(p.normal, q) <= limit; });
}

template <class L>
bool line_scan(Vec3f o, Vec3f d, const SpheresSoA& s, float pr, L limit) {
  const float inv = inv_len2(d), pr2 = pr * pr;
  return any_point(s, [&](Vec3f q) {
    const float t = limit(dot(q - o, d) * inv);
    return length_sq(q - (o + d * t)) <= pr2;
  });
}
bool scan(const Line& l, const SpheresSoA& s, float pr) {
  return line_scan(l.origin, l.dir, s, pr, [](float t) { return t; });
}
bool scan(const Ray& r, const SpheresSoA& s, float pr) {
  return line_scan(r.origin, r.dir, s, pr, [](float t) { return fmax_rule(t, 0.0f); });
}
bool scan(const LineSegment& g, const SpheresSoA& s, float pr) {
  return line_scan(g.start, g.end - g.start, s, pr, clamp01);
}

// ---- the two entry routes --------------------------------------------------------------------------------

template <class S>
bool member(const S& shape, const Pointcloud& cloud) {
  const PointcloudData& c = *cloud;
  return scan(in_cloud(shape, c), c.points(), c.point_radius);
}

// The tree answers for the bounding sphere first; a miss there ends the test.
template <class S>
bool prefiltered(const S& shape, const Pointcloud& cloud, Vec3f (*centre)(const S&), float (*radius)(const S&)) {
  const PointcloudData& c = *cloud;
  const S local = in_cloud(shape, c);
  if (!capt_collides(c.capt(), centre(local), radius(local))) return false;
  return scan(local, c.points(), c.point_radius);
}

Vec3f axis_centre(const AxisShape& s) { return s.p1 + s.dir / 2.0f; }
float axis_radius(const AxisShape& s) { return length(s.dir) / 2.0f + s.radius; }
Vec3f capsule_centre(const Capsule& s) { return axis_centre(s); }
float capsule_radius(const Capsule& s) { return axis_radius(s); }
Vec3f cylinder_centre(const Cylinder& s) { return axis_centre(s); }
float cylinder_radius(const Cylinder& s) { return axis_radius(s); }
Vec3f cuboid_centre(const Cuboid& b) { return b.center; }
float cuboid_radius(const Cuboid& b) { return length(b.half_extents); }
Vec3f polytope_centre(const ConvexPolytope& p) { return p->obb.center; }
float polytope_radius(const ConvexPolytope& p) { return length(p->obb.half_extents); }

bool sphere_in_tree(const Sphere& s, const Pointcloud& cloud) {
  const PointcloudData& c = *cloud;
  const Sphere local = in_cloud(s, c);
  return capt_collides(c.capt(), local.center, local.radius);
}

}  // namespace

bool sphere_pointcloud_collides(const Sphere& a, const Pointcloud& b) { return sphere_in_tree(a, b); }
bool sphere_pointcloud_collides_direct(const Sphere& a, const Pointcloud& b) { return sphere_in_tree(a, b); }

bool capsule_pointcloud_collides(const Capsule& a, const Pointcloud& b) { return member(a, b); }
bool capsule_pointcloud_collides_direct(const Capsule& a, const Pointcloud& b) {
  return prefiltered(a, b, capsule_centre, capsule_radius);
}
bool cylinder_pointcloud_collides(const Cylinder& a, const Pointcloud& b) { return member(a, b); }
bool cylinder_pointcloud_collides_direct(const Cylinder& a, const Pointcloud& b) {
  return prefiltered(a, b, cylinder_centre, cylinder_radius);
}
bool cuboid_pointcloud_collides(const Cuboid& a, const Pointcloud& b) { return member(a, b); }
bool cuboid_pointcloud_collides_direct(const Cuboid& a, const Pointcloud& b) {
  return prefiltered(a, b, cuboid_centre, cuboid_radius);
}
bool polytope_pointcloud_collides(const ConvexPolytope& a, const Pointcloud& b) { return member(a, b); }
bool polytope_pointcloud_collides_direct(const ConvexPolytope& a, const Pointcloud& b) {
  return prefiltered(a, b, polytope_centre, polytope_radius);
}
bool polygon_pointcloud_collides(const ConvexPolygon& a, const Pointcloud& b) { return member(a, b); }
bool polygon_pointcloud_collides_direct(const ConvexPolygon& a, const Pointcloud& b) { return member(a, b); }
bool line_pointcloud_collides(const Line& a, const Pointcloud& b) { return member(a, b); }
bool line_pointcloud_collides_direct(const Line& a, const Pointcloud& b) { return member(a, b); }
bool ray_pointcloud_collides(const Ray& a, const Pointcloud& b) { return member(a, b); }
bool ray_pointcloud_collides_direct(const Ray& a, const Pointcloud& b) { return member(a, b); }
bool segment_pointcloud_collides(const LineSegment& a, const Pointcloud& b) { return member(a, b); }
bool segment_pointcloud_collides_direct(const LineSegment& a, const Pointcloud& b) { return member(a, b); }
bool plane_pointcloud_collides(const Plane& a, const Pointcloud& b) { return member(a, b); }
bool plane_pointcloud_collides_direct(const Plane& a, const Pointcloud& b) { return member(a, b); }

// The smaller cloud's points (the second's on a tie), mapped into the other's own coordinates, each as a
// sphere of its cloud's point radius against the other's tree; eight at a time, the rest one by one.
bool pointcloud_pointcloud_collides(const Pointcloud& a, const Pointcloud& b) {
  const PointcloudData& pa = *a;
  const PointcloudData& pb = *b;
  if (pa.points().empty() || pb.points().empty()) return false;
  const bool a_points = pa.points().size() < pb.points().size();
  const PointcloudData& src = a_points ? pa : pb;
  const PointcloudData& tree_owner = a_points ? pb : pa;

  std::optional<Affine3f> map;
  if (src.inverse_transform) map = inverse(*src.inverse_transform);
  if (tree_owner.inverse_transform)
    map = map ? compose(*tree_owner.inverse_transform, *map) : *tree_owner.inverse_transform;

  const SpheresSoA& s = src.points();
  const Capt& tree = tree_owner.capt();
  const float radius = src.point_radius;
  auto point = [&](std::size_t i) { return map ? vm::f32::transform_point(*map, s.center(i)) : s.center(i); };

  const std::size_t n = s.size();
  std::size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    float cx[8], cy[8], cz[8], r[8];
    for (std::size_t l = 0; l < 8; ++l) {
      const Vec3f p = point(i + l);
      cx[l] = p.x, cy[l] = p.y, cz[l] = p.z, r[l] = radius;
    }
    if (capt_collides8(tree, cx, cy, cz, r)) return true;
  }
  for (; i < n; ++i)
    if (capt_collides(tree, point(i), radius)) return true;
  return false;
}

}  // namespace tarnwick::collision
