// Every shape kind against a point cloud. The shape is first mapped into the cloud's own coordinates (the
// points never move); spheres then ask the tree, every other kind scans the points with its per-point
// test, behind a tree query on its bounding sphere where the kind has one and the call is a shape's own
// `collides`.
#include "collision/pointcloud/pointcloud_tests.hpp"

#include <algorithm>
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

// ---- which blocks can be near a shape ---------------------------------------------------------------------
// Each shape's per-point test below is, up to single-precision rounding, "the point lies within some reach
// of a simple set" (a segment, a box, a half-space ...). A block is skipped when its bounding sphere (box
// centre m, half diagonal h) lies beyond that reach by more than a margin far above any rounding of the
// per-point arithmetic (1e-4 of the magnitudes involved, where single precision rounds at 6e-8), so no
// point that the per-point test would accept is ever skipped. A NaN anywhere makes the comparison false:
// nothing is skipped. The per-point test still decides every point that is visited.

struct D3 {
  double x, y, z;
};
D3 d3(Vec3f v) { return {v.x, v.y, v.z}; }
D3 d3(Point3d v) { return {v.x, v.y, v.z}; }
D3 operator-(D3 a, D3 b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
D3 operator+(D3 a, D3 b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
D3 operator*(D3 a, double t) { return {a.x * t, a.y * t, a.z * t}; }
double dot(D3 a, D3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
double norm(D3 a) { return std::sqrt(dot(a, a)); }

constexpr double kMargin = 1e-4;

// Distance from m to the points o + t d, t limited to [t_lo, t_hi] (a zero d gives the distance to o).
double dist_to_run(D3 m, D3 o, D3 d, double t_lo, double t_hi) {
  const double dd = dot(d, d);
  double t = dd > 0 ? dot(m - o, d) / dd : 0.0;
  t = std::min(std::max(t, t_lo), t_hi);
  return norm(m - (o + d * t));
}

// The extent of a box along a direction n: sum of |n_k| e_k.
double support(D3 n, Point3d e) { return std::fabs(n.x) * e.x + std::fabs(n.y) * e.y + std::fabs(n.z) * e.z; }

// Blocks near a segment, ray or line o + t d (t in [t_lo, t_hi]) within `reach`: the block's bounding
// sphere against the run, and its box against the run's box grown by the reach.
struct NearRun {
  D3 o, d;
  double t_lo, t_hi, reach, scale;
  double lo[3], hi[3];
  NearRun(Vec3f o_, Vec3f d_, double t_lo_, double t_hi_, double reach_)
      : o(d3(o_)), d(d3(d_)), t_lo(t_lo_), t_hi(t_hi_), reach(std::fabs(reach_)) {
    scale = norm(o) + norm(d) + reach;
    const double oc[3] = {o.x, o.y, o.z}, dc[3] = {d.x, d.y, d.z};
    for (int k = 0; k < 3; ++k) {
      // a zero component stays at the origin's coordinate, even for an unbounded t
      const double a = dc[k] == 0 ? oc[k] : oc[k] + t_lo * dc[k];
      const double b = dc[k] == 0 ? oc[k] : oc[k] + t_hi * dc[k];
      lo[k] = std::min(a, b) - reach;
      hi[k] = std::max(a, b) + reach;
    }
  }
  double operator()(Point3d m, Point3d e, double h) const {
    const D3 c = d3(m);
    const double tol = kMargin * (scale + norm(c) + h);
    const double mc[3] = {m.x, m.y, m.z}, ec[3] = {e.x, e.y, e.z};
    double apart = dist_to_run(c, o, d, t_lo, t_hi) - h - reach;
    for (int k = 0; k < 3; ++k) apart = std::max(apart, std::max(lo[k] - (mc[k] + ec[k]), (mc[k] - ec[k]) - hi[k]));
    return apart - tol;
  }
};

// Blocks that can hold a point within pr of a box (the per-axis gaps of the box's own frame).
struct NearBox {
  D3 centre, axes[3];
  double half[3], pr2;
  explicit NearBox(const Cuboid& b, float pr) : centre(d3(b.center)), pr2(double(pr) * pr) {
    for (int k = 0; k < 3; ++k) {
      axes[k] = b.axis_aligned ? D3{k == 0 ? 1.0 : 0.0, k == 1 ? 1.0 : 0.0, k == 2 ? 1.0 : 0.0} : d3(b.axes[k]);
      half[k] = b.half_extents[k];
    }
  }
  double operator()(Point3d m, Point3d e, double h) const {
    const D3 v = d3(m) - centre;
    const double reach = norm(d3(m)) + h + norm(centre);
    double gap2 = 0;
    for (int k = 0; k < 3; ++k) {
      const double len = norm(axes[k]);
      const double g =
          std::fabs(dot(v, axes[k])) - support(axes[k], e) - half[k] - kMargin * (reach * len + std::fabs(half[k]));
      if (g > 0) gap2 += g * g;
    }
    return gap2 - (pr2 * (1 + kMargin) + 1e-30);
  }
};

// How far every point of the box lies above the plane (n, d) beyond pr (n.q - d - pr, bounded below).
double above_plane(const Plane& pl, float pr, Point3d m, Point3d e, double h) {
  const D3 n = d3(pl.normal), c = d3(m);
  const double low = dot(n, c) - support(n, e) - double(pl.d) - double(pr);
  return low - kMargin * (norm(n) * (norm(c) + h) + std::fabs(pl.d) + std::fabs(pr));
}

// Blocks within pr of a polygon: its plane height and its bounding sphere both bound the distance.
struct NearPolygon {
  D3 centre, normal;
  double radius = 0, pr;
  NearPolygon(const PolygonData& p, float pr_) : centre(d3(p.center)), normal(d3(p.normal)), pr(std::fabs(pr_)) {
    for (const Vec3f& v : p.vertices_3d) radius = std::max(radius, norm(d3(v) - centre));
  }
  double operator()(Point3d m, Point3d e, double h) const {
    const D3 v = d3(m) - centre;
    const double scale = norm(d3(m)) + h + norm(centre) + radius + pr;
    const double tol = kMargin * scale * (1 + norm(normal));
    const double height = std::fabs(dot(v, normal)) - support(normal, e);
    const double apart = norm(v) - h - radius;
    return std::max(height, apart) - pr - tol;
  }
};

// The blocks of the cloud that `near` accepts, each point decided by `hit`.
template <class Near, class Hit>
bool any_point(const PointcloudData& c, Near near, Hit hit) {
  return any_point_near(c.point_blocks(), near, hit);
}

// ---- per-point tests (shape already in the cloud's coordinates; pr the point radius) ----------------------
// Axis shapes take 1/|d|^2 from their direction here rather than from the stored reciprocal, which a
// rotation copies unchanged.

bool scan(const Capsule& c, const PointcloudData& cloud) {
  const float pr = cloud.point_radius;
  const float reach = (c.radius + pr) * (c.radius + pr), inv = inv_len2(c.dir);
  return any_point(cloud, NearRun(c.p1, c.dir, 0, 1, double(c.radius) + pr), [&](Vec3f q) {
    const float t = clamp01(dot(q - c.p1, c.dir) * inv);
    return length_sq(q - (c.p1 + c.dir * t)) <= reach;
  });
}

// The solid cylinder lies inside the capsule of its radius: within pr of it means within |r| + |pr| of
// its axis segment.
bool scan(const Cylinder& c, const PointcloudData& cloud) {
  const float pr = cloud.point_radius;
  const float r2 = c.radius * c.radius, pr2 = pr * pr, d2 = length_sq(c.dir), inv = inv_len2(c.dir);
  return any_point(cloud, NearRun(c.p1, c.dir, 0, 1, std::fabs(double(c.radius)) + std::fabs(double(pr))),
                   [&](Vec3f q) {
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

bool scan(const Cuboid& b, const PointcloudData& cloud) {
  const float pr2 = cloud.point_radius * cloud.point_radius;
  return any_point(cloud, NearBox(b, cloud.point_radius), [&](Vec3f q) { return cuboid_point_dist_sq(b, q) <= pr2; });
}

// The largest signed plane distance beyond the point radius, NaN values ignored; no planes accept all.
// A block entirely above one plane holds no point the polytope accepts.
bool scan(const ConvexPolytope& p, const PointcloudData& cloud) {
  const float pr = cloud.point_radius;
  const std::vector<Plane>& planes = p->planes;
  auto near = [&](Point3d m, Point3d e, double h) {
    double worst = -std::numeric_limits<double>::infinity();
    for (const Plane& pl : planes) {
      const double above = above_plane(pl, pr, m, e, h);
      if (above > worst) worst = above;  // NaN values are ignored, as by the point test
    }
    return worst;
  };
  return any_point(cloud, near, [&](Vec3f q) {
    float worst = -std::numeric_limits<float>::infinity();
    for (const Plane& pl : planes) {
      const float v = dot(pl.normal, q) - pl.d - pr;
      if (v > worst) worst = v;
    }
    return worst <= 0.0f;
  });
}

bool scan(const ConvexPolygon& p, const PointcloudData& cloud) {
  const float pr2 = cloud.point_radius * cloud.point_radius;
  return any_point(cloud, NearPolygon(*p, cloud.point_radius),
                   [&](Vec3f q) { return polygon_point_dist_sq(*p, q) <= pr2; });
}

bool scan(const Plane& p, const PointcloudData& cloud) {
  const float pr = cloud.point_radius;
  const float limit = p.d + pr;
  return any_point(
      cloud, [&](Point3d m, Point3d e, double h) { return above_plane(p, pr, m, e, h); },
      [&](Vec3f q) { return dot(p.normal, q) <= limit; });
}

template <class L>
bool line_scan(Vec3f o, Vec3f d, const PointcloudData& cloud, double t_lo, double t_hi, L limit) {
  const float pr = cloud.point_radius;
  const float inv = inv_len2(d), pr2 = pr * pr;
  return any_point(cloud, NearRun(o, d, t_lo, t_hi, pr), [&](Vec3f q) {
    const float t = limit(dot(q - o, d) * inv);
    return length_sq(q - (o + d * t)) <= pr2;
  });
}
constexpr double kInfD = std::numeric_limits<double>::infinity();
bool scan(const Line& l, const PointcloudData& cloud) {
  return line_scan(l.origin, l.dir, cloud, -kInfD, kInfD, [](float t) { return t; });
}
bool scan(const Ray& r, const PointcloudData& cloud) {
  return line_scan(r.origin, r.dir, cloud, 0, kInfD, [](float t) { return fmax_rule(t, 0.0f); });
}
bool scan(const LineSegment& g, const PointcloudData& cloud) {
  return line_scan(g.start, g.end - g.start, cloud, 0, 1, clamp01);
}

// ---- the two entry routes --------------------------------------------------------------------------------

template <class S>
bool member(const S& shape, const Pointcloud& cloud) {
  const PointcloudData& c = *cloud;
  return scan(in_cloud(shape, c), c);
}

// The tree answers for the bounding sphere first; a miss there ends the test.
template <class S>
bool prefiltered(const S& shape, const Pointcloud& cloud, Vec3f (*centre)(const S&), float (*radius)(const S&)) {
  const PointcloudData& c = *cloud;
  const S local = in_cloud(shape, c);
  if (!capt_collides(c.capt(), centre(local), radius(local))) return false;
  return scan(local, c);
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
