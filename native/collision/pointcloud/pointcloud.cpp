/*
 * Builds point-cloud records and derives new clouds from them. Moving a cloud only composes a
 * world-to-cloud affine map onto a copy of its record, so the copy keeps the same tree, sphere set
 * and block cache. Scaling is different: it rebuilds from fresh points. The single-precision
 * matrix and affine algebra here serves those moves. The bounds are computed from the stored point
 * centres in the cloud's own coordinates.
 */
#include "collision/pointcloud/pointcloud.hpp"

#include <cmath>
#include <string>

#include "common/internal_error.hpp"

namespace tarnwick::collision {

namespace {

using vm::f32::cross;
using vm::f32::dot;

// This map is used in place of an absent transform.
constexpr Affine3f kIdentity{{{{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}}, {0, 0, 0}};

// Copying the record copies its shared pointers, so the new record shares the tree, the spheres
// and the block cache with the old one.
PointcloudData copy_of(const Pointcloud& c) { return *c; }

// The cloud moved by a motion whose inverse is `inv`: the old world-to-cloud map applied after it.
Pointcloud moved(const Pointcloud& c, const Affine3f& inv) {
  PointcloudData d = copy_of(c);
  // The composite applies `inv` first and then the old map. For example, after a move by +1 in x,
  // the world point (1,0,0) goes back to (0,0,0) before the old map sees it.
  d.inverse_transform = compose(c->inverse_transform.value_or(kIdentity), inv);
  return Pointcloud(std::move(d));
}

}  // namespace

Pointcloud make_pointcloud(std::span<const Vec3f> points, float r_min, float r_max, float point_radius,
                           const CaptBuildOptions& options) {
  auto tree = std::make_shared<Capt>();
  CaptBuildOptions opts = options;
  // The entry limit and the leaf-order output always override what the caller passed in `options`.
  opts.max_entries = kMaxAffordedEntries;
  std::vector<Vec3f> leaf_order;
  opts.leaf_order = &leaf_order;
  if (auto failure = try_with_point_radius(points, r_min, r_max, point_radius, tree.get(), opts))
    throw InternalError(std::string("index type I must be able to support all points in CAPT during construction: ") +
                        case_name(*failure));
  PointcloudData d;
  d.tree = std::move(tree);
  d.spheres = std::make_shared<const SpheresSoA>(SpheresSoA::from_points(points, point_radius));
  // The leaf order holds the same points (plus padding, which the blocks leave out), neighbours together.
  std::call_once(d.blocks->made, [&] { d.blocks->blocks = make_point_blocks(std::move(leaf_order), true); });
  d.r_min = r_min;
  d.r_max = r_max;
  d.point_radius = point_radius;
  return Pointcloud(std::move(d));
}

Pointcloud make_pointcloud_ranged_by_norms(std::span<const Vec3f> points, float point_radius,
                                           const CaptBuildOptions& options) {
  // The norms are min and max folded over all points. With no points, lo would stay at kMaxF, so
  // it is reset to 0 below. For example, points (3,4,0) and (0,0,1) have norms 5 and 1, which
  // gives the range (1, 5 + point_radius).
  float lo = vm::kMaxF, hi = 0.0f;
  for (const Vec3f& p : points) {
    const float norm = std::sqrt(p.x * p.x + p.y * p.y + p.z * p.z);
    if (norm < lo) lo = norm;
    if (norm > hi) hi = norm;
  }
  if (points.empty()) lo = 0.0f;
  return make_pointcloud(points, lo, hi + point_radius, point_radius, options);
}

const PointBlocks& PointcloudData::point_blocks() const {
  // A restored cloud reaches this point with an untouched flag. Its sphere centres are then
  // ordered by median splits once, even when several threads call at the same time. Clouds sharing
  // the cache reuse the result.
  std::call_once(blocks->made, [&] {
    const SpheresSoA& s = *spheres;
    std::vector<Vec3f> pts(s.size());
    for (std::size_t i = 0; i < s.size(); ++i) pts[i] = s.center(i);
    blocks->blocks = make_point_blocks(std::move(pts), false);
  });
  return blocks->blocks;
}

// ---- transform algebra -----------------------------------------------------------------------------------

Mat3f inverse(const Mat3f& m) {
  // Each cross product of two columns is one row of the adjugate. Dividing by the determinant,
  // which is the third column dotted with (c0 × c1), gives the rows of the inverse. The return
  // statement then writes those rows back as columns.
  const Vec3f t0 = cross(m.cols[1], m.cols[2]);
  const Vec3f t1 = cross(m.cols[2], m.cols[0]);
  const Vec3f t2 = cross(m.cols[0], m.cols[1]);
  const float r = 1.0f / dot(m.cols[2], t2);
  const Vec3f c0 = t0 * r, c1 = t1 * r, c2 = t2 * r;
  return {{{c0.x, c1.x, c2.x}, {c0.y, c1.y, c2.y}, {c0.z, c1.z, c2.z}}};
}

Affine3f inverse(const Affine3f& a) {
  const Mat3f m = inverse(a.m);
  // From y = m x + t it follows that x = m⁻¹ y − m⁻¹ t.
  return {m, -(m * a.t)};
}

// Composing gives a.m (b.m x + b.t) + a.t.
Affine3f compose(const Affine3f& a, const Affine3f& b) { return {a.m * b.m, a.m * b.t + a.t}; }

Mat3f mat3_from_quat(const Quatf& q) {
  const float x2 = q.x + q.x, y2 = q.y + q.y, z2 = q.z + q.z;
  const float xx = q.x * x2, xy = q.x * y2, xz = q.x * z2;
  const float yy = q.y * y2, yz = q.y * z2, zz = q.z * z2;
  const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  return {{{1.0f - (yy + zz), xy + wz, xz - wy},
           {xy - wz, 1.0f - (xx + zz), yz + wx},
           {xz + wy, yz - wx, 1.0f - (xx + yy)}}};
}

// ---- moves -----------------------------------------------------------------------------------------------

Pointcloud translated(const Pointcloud& c, Vec3f offset) {
  // Undoing a translation keeps the identity matrix and negates the offset.
  return moved(c, Affine3f{kIdentity.m, -offset});
}

// The general inverse is used rather than a transpose, so a matrix that is not orthonormal is
// still undone exactly up to rounding.
Pointcloud rotated(const Pointcloud& c, const Mat3f& m) { return moved(c, Affine3f{inverse(m), {0, 0, 0}}); }

// The inverse of a rotation by q is the rotation by its conjugate (q taken to be of unit length).
Pointcloud rotated(const Pointcloud& c, const Quatf& q) {
  return moved(c, Affine3f{mat3_from_quat(Quatf{-q.x, -q.y, -q.z, q.w}), {0, 0, 0}});
}

Pointcloud transformed(const Pointcloud& c, const Affine3f& a) { return moved(c, inverse(a)); }

// The points are scaled about the cloud's own origin. When a transform is present, they are then
// taken to world coordinates by x = m⁻¹(p − t), so the rebuilt cloud carries no transform. The
// radius range and the point radius are multiplied by f as well.
Pointcloud scaled(const Pointcloud& c, float f, const CaptBuildOptions& options) {
  const SpheresSoA& s = c->points();
  std::vector<Vec3f> pts(s.size());
  for (std::size_t i = 0; i < s.size(); ++i) pts[i] = Vec3f{s.x()[i] * f, s.y()[i] * f, s.z()[i] * f};
  if (c->inverse_transform) {
    const Mat3f back = inverse(c->inverse_transform->m);
    for (Vec3f& p : pts) p = back * (p - c->inverse_transform->t);
  }
  return make_pointcloud(pts, c->r_min * f, c->r_max * f, c->point_radius * f, options);
}

// ---- bounds ----------------------------------------------------------------------------------------------

namespace {

struct Extent {
  Vec3f lo{0, 0, 0}, hi{0, 0, 0};
};
// An empty set keeps the zero extent at the origin.
Extent extent(const SpheresSoA& s) {
  Extent e;
  if (s.empty()) return e;
  e.lo = e.hi = s.center(0);
  for (std::size_t i = 1; i < s.size(); ++i) {
    e.lo = vm::f32::vmin(e.lo, s.center(i));
    e.hi = vm::f32::vmax(e.hi, s.center(i));
  }
  return e;
}

}  // namespace

Cuboid aabb(const Pointcloud& c) {
  const SpheresSoA& s = c->points();
  // An empty cloud gives a zero-size cuboid at the origin.
  if (s.empty()) return make_cuboid({0, 0, 0}, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0});
  const Extent e = extent(s);
  const float r = c->point_radius;
  const Vec3f rr{r, r, r};
  // The box of the centres is grown by the point radius. For example, x centres in [0, 2] with r =
  // 0.5 give centre 1 and half extent 1.5.
  const Vec3f lo = e.lo - rr, hi = e.hi + rr;
  return make_cuboid((lo + hi) * 0.5f, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, (hi - lo) * 0.5f);
}

// The box is axis-aligned in the cloud's own frame, so it serves as the oriented box too.
Cuboid obb(const Pointcloud& c) { return aabb(c); }

Sphere broadphase(const Pointcloud& c) {
  const SpheresSoA& s = c->points();
  if (s.empty()) return Sphere{{0, 0, 0}, 0.0f};
  const Extent e = extent(s);
  const Vec3f d = e.hi - e.lo;
  // The sphere is centred on the box of centres, and its radius is half the diagonal plus the
  // point radius. For example, d = (2, 2, 1) gives a diagonal of 3 and a radius of 1.5 + r.
  return Sphere{(e.lo + e.hi) * 0.5f, 0.5f * std::sqrt(d.x * d.x + d.y * d.y + d.z * d.z) + c->point_radius};
}

bool abs_diff_eq(const Pointcloud& a, const Pointcloud& b, float eps) {
  return std::fabs(a->point_radius - b->point_radius) <= eps && abs_diff_eq(a->points(), b->points(), eps);
}

}  // namespace tarnwick::collision
