// The sweeps of the primitive shapes and of polytopes.
//
// A capsule (or cylinder) moved sideways sweeps a slab with rounded rims: the start and end positions and
// the paths of the two end points are capsules, and the flat middle is an eight-corner polytope of the
// slab's thickness. A box moved off its axes sweeps the hull of its two positions; a line-like shape
// sweeps a flat strip, represented by a polygon (rays and lines cut at a very large but finite length).
#include "collision/stretch.hpp"

#include <cmath>
#include <limits>
#include <utility>

#include "collision/polytope.hpp"

namespace tarnwick::collision {

using vm::f32::cross;
using vm::f32::dot;
using vm::f32::length;
using vm::f32::length_sq;

namespace {

// a and t count as parallel when the sine of their angle is below 1e-5 (its square below 1e-10): the
// single lengthened piece then misses the true sweep by at most 1e-5 of the shorter of the two lengths.
constexpr double kParallelSinSq = 1e-10;
// Rays and lines become polygons reaching this far along their direction.
constexpr float kFarLength = 1e12f;

Vec3f normalise(Vec3f v) { return v * (1.0f / length(v)); }

struct Wide3 {
  double x, y, z;
};
Wide3 to_wide(Vec3f v) { return Wide3{v.x, v.y, v.z}; }
Wide3 cross_d(Wide3 a, Wide3 b) { return Wide3{a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x}; }
double dot_d(Wide3 a, Wide3 b) { return a.x * b.x + a.y * b.y + a.z * b.z; }

// The unit normal of a x t. The cross product of two single-precision vectors is exact in double
// precision up to one rounding, so a nearly parallel pair still gets its true normal (in single precision
// the cancellation would tilt it by up to eps / sin of their angle, and a long swept strip would leave
// its own points behind).
Vec3f unit_cross(Vec3f a, Vec3f t) {
  const Wide3 c = cross_d(to_wide(a), to_wide(t));
  const double k = 1.0 / std::sqrt(dot_d(c, c));
  return Vec3f{static_cast<float>(c.x * k), static_cast<float>(c.y * k), static_cast<float>(c.z * k)};
}

// v times the reciprocal of its length, or zero when that reciprocal is not a positive finite number.
Vec3f unit_or_zero(Vec3f v) {
  const float r = 1.0f / length(v);
  return r > 0.0f && std::isfinite(r) ? v * r : Vec3f{0, 0, 0};
}

// Largest n.v over the vertices (NaN products skipped).
float max_projection(const Vec3f* v, int count, Vec3f n) {
  float hi = -std::numeric_limits<float>::infinity();
  for (int i = 0; i < count; ++i) {
    const float p = dot(n, v[i]);
    if (p > hi) hi = p;
  }
  return hi;
}
float min_projection(const Vec3f* v, int count, Vec3f n) {
  float lo = std::numeric_limits<float>::infinity();
  for (int i = 0; i < count; ++i) {
    const float p = dot(n, v[i]);
    if (p < lo) lo = p;
  }
  return lo;
}

// One plane per normal, each at the largest vertex projection on it.
std::vector<Plane> supporting_planes(const std::vector<Vec3f>& normals, const std::vector<Vec3f>& vertices) {
  std::vector<Plane> planes;
  planes.reserve(normals.size());
  for (const Vec3f& n : normals)
    planes.push_back(Plane{n, max_projection(vertices.data(), static_cast<int>(vertices.size()), n)});
  return planes;
}

// A capsule covering the path of a ball of radius r from a to b. A capsule shorter than the point rule
// (squared length at most 2^-23, about 3.45e-4) answers every query as the ball about its first end, which
// would leave the ball at b behind; such a capsule gets the radius r + |b - a|, so that its one ball holds
// both positions (an over-reach of less than 3.45e-4).
Capsule path_capsule(Vec3f a, Vec3f b, float r) {
  Capsule c = make_capsule(a, b, r);
  if (c.rdv == 0.0f) c.radius = r + length(c.dir);
  return c;
}

// The sideways sweep of an axis segment with a radius: the four rim capsules, then the slab between them.
std::vector<AnyShape> sideways_axis_sweep(const AxisShape& s, Vec3f t) {
  const float r = s.radius;
  const Vec3f n = unit_cross(s.dir, t);
  const Vec3f p1 = s.p1, p2 = s.p1 + s.dir, q1 = p1 + t, q2 = p2 + t;
  std::vector<AnyShape> out;
  out.reserve(5);
  out.emplace_back(make_capsule(p1, p2, r));
  out.emplace_back(make_capsule(q1, q2, r));
  out.emplace_back(path_capsule(p1, q1, r));
  out.emplace_back(path_capsule(p2, q2, r));

  const Vec3f rn = n * r;
  std::vector<Vec3f> vertices = {p1 + rn, p1 - rn, p2 + rn, p2 - rn, q1 + rn, q1 - rn, q2 + rn, q2 - rn};
  const Vec3f m = normalise(cross(n, s.dir));
  const Vec3f q = normalise(cross(n, t));
  std::vector<Plane> planes = supporting_planes({n, -n, m, -m, q, -q}, vertices);

  Cuboid box{};
  box.center = p1 + s.dir * 0.5f + t * 0.5f;
  box.axes[0] = unit_or_zero(s.dir);
  box.axes[1] = m;
  box.axes[2] = n;
  for (int k = 0; k < 3; ++k) {
    const float hi = max_projection(vertices.data(), 8, box.axes[k]);
    const float lo = min_projection(vertices.data(), 8, box.axes[k]);
    box.half_extents[k] = (hi - lo) * 0.5f;
  }
  box.axis_aligned = axes_aligned(box.axes);
  out.emplace_back(make_polytope_with_obb(std::move(planes), std::move(vertices), box));
  return out;
}

// Along its own axis an axis shape just grows: from p1 to p2 + t forwards, from p1 + t to p2 backwards.
template <class T>
T lengthened(const AxisShape& s, Vec3f t) {
  if (dot(s.dir, t) >= 0.0f) return make_axis_shape<T>(s.p1, s.p1 + s.dir + t, s.radius);
  return make_axis_shape<T>(s.p1 + t, s.p1 + s.dir, s.radius);
}

// The in-plane axes of the unit normal n by the reference rule of the polygon constructor.
void reference_axes(Vec3f n, Vec3f& u, Vec3f& v) {
  const Vec3f w = std::fabs(n.y) < 0.9f ? Vec3f{0, 1, 0} : Vec3f{1, 0, 0};
  u = normalise(cross(n, w));
  v = cross(u, n);
}

// The polygon of a segment's strip: corners a, b, b + t, a + t about `center`, in the plane frame of the
// unit normal of d x t.
std::vector<AnyShape> strip(Vec3f center, const Vec3f (&corners)[4], Vec3f d, Vec3f t) {
  const Vec3f n = unit_cross(d, t);
  Vec3f u, v;
  reference_axes(n, u, v);
  std::vector<Vec2f> flat;
  flat.reserve(4);
  for (const Vec3f& p : corners) {
    const Vec3f rel = p - center;
    flat.push_back(Vec2f{dot(rel, u), dot(rel, v)});
  }
  return {make_polygon_with_axes(center, n, u, v, std::move(flat))};
}

// The strip of a ray (from its origin o) or a line (both ways) with direction dir swept by t, reaching
// kFarLength along dir. Its frame sits at o with the first axis along dir, so near o every coordinate is
// as exact as the inputs: the strip's long edges run along the first axis, at second coordinate 0 and at
// t's own, and their normals and offsets come out exact however far the corners are. (Centred half way
// out, a strip of this reach would place its corners near o only to within about 1e5.)
std::vector<AnyShape> far_strip(Vec3f o, Vec3f dir, Vec3f t, bool both_ways) {
  const Vec3f n = unit_cross(dir, t);
  const Vec3f u = normalise(dir);
  const Vec3f v = cross(u, n);
  const float a = dot(t, u), b = dot(t, v);
  const float back = both_ways ? -kFarLength : 0.0f;
  std::vector<Vec2f> flat = {{back, 0.0f}, {kFarLength, 0.0f}, {kFarLength + a, b}, {back + a, b}};
  return {make_polygon_with_axes(o, n, u, v, std::move(flat))};
}

}  // namespace

bool stretch_parallel(Vec3f a, Vec3f t) {
  const Wide3 wa = to_wide(a), wt = to_wide(t);
  const Wide3 c = cross_d(wa, wt);
  return dot_d(c, c) <= kParallelSinSq * dot_d(wa, wa) * dot_d(wt, wt);
}

std::vector<AnyShape> stretch(const Sphere& s, Vec3f t) {
  const float k = 1.0f / std::sqrt(dot(t, t));
  if (!(k > 0.0f && std::isfinite(k)) || length_sq(t * k) < kEpsF) return {s};
  return {path_capsule(s.center, s.center + t, s.radius)};
}

std::vector<AnyShape> stretch(const Capsule& c, Vec3f t) {
  if (stretch_parallel(c.dir, t)) {
    const Capsule r = lengthened<Capsule>(c, t);
    return {path_capsule(r.p1, r.p1 + r.dir, r.radius)};
  }
  return sideways_axis_sweep(c, t);
}

// A cylinder too short to have an axis (rdv 0) answers every query as the ball of its radius about p1;
// the flat-ended sweep would leave that ball's caps behind at both ends, so it sweeps as the capsule on
// its axis, which covers the ball and the short axis alike.
std::vector<AnyShape> stretch(const Cylinder& c, Vec3f t) {
  if (c.rdv == 0.0f) return stretch(make_capsule(c.p1, c.p1 + c.dir, c.radius), t);
  if (stretch_parallel(c.dir, t)) return {lengthened<Cylinder>(c, t)};
  return sideways_axis_sweep(c, t);
}

// Along one of its axes the box only grows along that axis; otherwise the sweep is the hull of the box at
// both ends: its sixteen corners, its own faces pushed along t and the faces spanned by t and each axis.
std::vector<AnyShape> stretch(const Cuboid& b, Vec3f t) {
  for (int k = 0; k < 3; ++k) {
    if (!stretch_parallel(b.axes[k], t)) continue;
    Cuboid r = b;
    r.center = b.center + t * 0.5f;
    r.half_extents[k] = b.half_extents[k] + 0.5f * std::fabs(dot(b.axes[k], t));
    return {r};
  }

  const Vec3f Y = b.axes[1] * b.half_extents.y, Z = b.axes[2] * b.half_extents.z;
  std::vector<Vec3f> vertices;
  vertices.reserve(16);
  for (const float sx : {-1.0f, 1.0f}) {
    const Vec3f base = b.center + b.axes[0] * (sx * b.half_extents.x);
    for (const Vec3f& corner : {base - Y - Z, base - Y + Z, base + Y - Z, base + Y + Z}) {
      vertices.push_back(corner);
      vertices.push_back(corner + t);
    }
  }
  std::vector<Vec3f> normals;
  normals.reserve(12);
  for (int k = 0; k < 3; ++k) {
    normals.push_back(b.axes[k]);
    normals.push_back(-b.axes[k]);
    if (!stretch_parallel(b.axes[k], t)) {
      const Vec3f n = unit_cross(b.axes[k], t);
      normals.push_back(n);
      normals.push_back(-n);
    }
  }
  std::vector<Plane> planes = supporting_planes(normals, vertices);

  Cuboid box = b;
  box.center = b.center + t * 0.5f;
  for (int k = 0; k < 3; ++k) box.half_extents[k] = b.half_extents[k] + 0.5f * std::fabs(dot(b.axes[k], t));
  return {make_polytope_with_obb(std::move(planes), std::move(vertices), box)};
}

std::vector<AnyShape> stretch(const LineSegment& s, Vec3f t) {
  const Vec3f a = s.start, b = s.end, d = b - a;
  if (stretch_parallel(d, t)) {
    if (dot(d, t) >= 0.0f) return {LineSegment{a, b + t}};
    return {LineSegment{a + t, b}};
  }
  const Vec3f corners[4] = {a, b, b + t, a + t};
  return strip(a + (d + t) * 0.5f, corners, d, t);
}

std::vector<AnyShape> stretch(const Ray& r, Vec3f t) {
  const Vec3f o = r.origin, v = r.dir;
  if (stretch_parallel(v, t)) return {Ray{dot(v, t) >= 0.0f ? o : o + t, v}};
  return far_strip(o, v, t, false);
}

std::vector<AnyShape> stretch(const Line& l, Vec3f t) {
  const Vec3f o = l.origin, v = l.dir;
  if (stretch_parallel(v, t)) return {l};
  return far_strip(o, v, t, true);
}

// The half-space n.x <= d swept by t reaches d + n.t further when t points out of it.
std::vector<AnyShape> stretch(const Plane& p, Vec3f t) {
  return {Plane{p.normal, p.d + std::fmax(0.0f, dot(p.normal, t))}};
}

std::vector<AnyShape> stretch(const ConvexPolytope& p, Vec3f t) { return {stretched(p, t)}; }

}  // namespace tarnwick::collision
