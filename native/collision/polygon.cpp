// Building flat convex polygons, moving and bounding them, the 2-D hull and the sweep along a translation.
//
// A polygon lives in its own plane frame (centre, u, v, normal); everything the pair tests read is derived
// once here: the 3-D corners, the outward edge normals with their offsets and the bounding radius. A record
// restored from a pickle state keeps its lists exactly as stored, so nothing in this file or in the tests
// assumes that the lists have equal lengths: every scan is bounded by the list it reads.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "collision/polygon.hpp"
#include "collision/stretch.hpp"
#include "common/internal_error.hpp"

namespace tarnwick::collision {

using vm::f32::cross;
using vm::f32::dot;
using vm::f32::length;
using vm::f32::vmax;
using vm::f32::vmin;

namespace {

// Outward unit normals and offsets of the edges from corner i to corner i + 1 (the last closing to 0).
void derive_edges(PolygonData& d) {
  const std::size_t n = d.vertices_2d.size();
  d.edge_normals_2d.resize(n);
  d.edge_offsets_2d.resize(n);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2f c = d.vertices_2d[i];
    const Vec2f next = d.vertices_2d[i + 1 == n ? 0 : i + 1];
    const Vec2f e{next.x - c.x, next.y - c.y};
    const float l = std::sqrt(e.x * e.x + e.y * e.y);
    const Vec2f normal{e.y / l, -e.x / l};
    d.edge_normals_2d[i] = normal;
    d.edge_offsets_2d[i] = normal.x * c.x + normal.y * c.y;
  }
}

// The 3-D corners and the bounding radius (a NaN corner distance is skipped).
void derive_corners(PolygonData& d) {
  d.vertices_3d.resize(d.vertices_2d.size());
  float radius = 0.0f;
  for (std::size_t i = 0; i < d.vertices_2d.size(); ++i) {
    const Vec2f c = d.vertices_2d[i];
    d.vertices_3d[i] = d.center + d.u_axis * c.x + d.v_axis * c.y;
    const float r = std::sqrt(c.x * c.x + c.y * c.y);
    if (r > radius) radius = r;
  }
  d.bounding_radius = radius;
}

ConvexPolygon with_moved_frame(const ConvexPolygon& p, auto&& point, auto&& direction) {
  PolygonData d = *p;
  d.center = point(p->center);
  d.normal = direction(p->normal);
  d.u_axis = direction(p->u_axis);
  d.v_axis = direction(p->v_axis);
  for (Vec3f& w : d.vertices_3d) w = point(w);
  return ConvexPolygon(std::move(d));
}

}  // namespace

ConvexPolygon make_polygon(Vec3f center, Vec3f normal, std::vector<Vec2f> vertices_2d) {
  const Vec3f reference = std::fabs(normal.y) < 0.9f ? Vec3f{0, 1, 0} : Vec3f{1, 0, 0};
  const Vec3f c = cross(normal, reference);
  const Vec3f u = c * (1.0f / length(c));
  const Vec3f v = cross(u, normal);
  return make_polygon_with_axes(center, normal, u, v, std::move(vertices_2d));
}

ConvexPolygon make_polygon_with_axes(Vec3f center, Vec3f normal, Vec3f u_axis, Vec3f v_axis,
                                     std::vector<Vec2f> vertices_2d) {
  PolygonData d{center, normal, u_axis, v_axis, std::move(vertices_2d), {}, {}, {}, 0.0f};
  const std::size_t n = d.vertices_2d.size();
  float twice_area = 0.0f;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2f a = d.vertices_2d[i], b = d.vertices_2d[i + 1 == n ? 0 : i + 1];
    twice_area += a.x * b.y - b.x * a.y;
  }
  if (twice_area < 0.0f && n >= 2) std::reverse(d.vertices_2d.begin(), d.vertices_2d.end());
  derive_corners(d);
  derive_edges(d);
  return ConvexPolygon(std::move(d));
}

// ---- moves -----------------------------------------------------------------------------------------------

ConvexPolygon translated(const ConvexPolygon& p, Vec3f offset) {
  PolygonData d = *p;
  d.center = p->center + offset;
  for (Vec3f& w : d.vertices_3d) w = w + offset;
  return ConvexPolygon(std::move(d));
}

ConvexPolygon scaled(const ConvexPolygon& p, float factor) {
  PolygonData d = *p;
  for (Vec2f& c : d.vertices_2d) c = Vec2f{c.x * factor, c.y * factor};
  derive_corners(d);
  derive_edges(d);
  return ConvexPolygon(std::move(d));
}

ConvexPolygon rotated(const ConvexPolygon& p, const Mat3f& m) {
  const auto turn = [&](Vec3f x) { return m * x; };
  return with_moved_frame(p, turn, turn);
}
ConvexPolygon rotated(const ConvexPolygon& p, const Quatf& q) {
  const auto turn = [&](Vec3f x) { return vm::f32::rotate(q, x); };
  return with_moved_frame(p, turn, turn);
}
ConvexPolygon transformed(const ConvexPolygon& p, const Affine3f& a) {
  return with_moved_frame(
      p, [&](Vec3f x) { return vm::f32::transform_point(a, x); },
      [&](Vec3f x) { return vm::f32::transform_vector(a, x); });
}

// ---- bounds ----------------------------------------------------------------------------------------------

Cuboid aabb(const ConvexPolygon& p) {
  const std::vector<Vec3f>& w = p->vertices_3d;
  if (w.empty()) return Cuboid{p->center, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, {0, 0, 0}, true};
  Vec3f lo = w[0], hi = w[0];
  for (std::size_t i = 1; i < w.size(); ++i) {
    lo = vmin(lo, w[i]);
    hi = vmax(hi, w[i]);
  }
  return Cuboid{(lo + hi) * 0.5f, {{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}, (hi - lo) * 0.5f, true};
}

Cuboid obb(const ConvexPolygon& p) {
  const float r = p->bounding_radius;
  const Vec3f axes[3] = {p->u_axis, p->v_axis, p->normal};
  return make_cuboid(p->center, axes, Vec3f{r, r, 0.0f});
}

Sphere broadphase(const ConvexPolygon& p) { return Sphere{p->center, p->bounding_radius}; }

// ---- 2-D hull --------------------------------------------------------------------------------------------

std::vector<Vec2f> convex_hull_2d(std::vector<Vec2f> points) {
  for (const Vec2f& q : points)
    if (std::isnan(q.x) || std::isnan(q.y))
      throw InternalError("convex hull: a NaN coordinate has no place in the point order");
  std::stable_sort(points.begin(), points.end(),
                   [](Vec2f a, Vec2f b) { return a.x < b.x || (a.x == b.x && a.y < b.y); });

  std::vector<Vec2f> kept;
  kept.reserve(points.size());
  for (const Vec2f& q : points) {
    if (!kept.empty() && std::fabs(q.x - kept.back().x) < 1e-7f && std::fabs(q.y - kept.back().y) < 1e-7f)
      continue;
    kept.push_back(q);
  }
  if (kept.size() <= 2) return kept;

  // (b - a) x (q - a) <= 0: b is not a left turn on the way from a to q.
  const auto not_left = [](Vec2f a, Vec2f b, Vec2f q) {
    return (b.x - a.x) * (q.y - a.y) - (b.y - a.y) * (q.x - a.x) <= 0.0f;
  };
  std::vector<Vec2f> hull;
  hull.reserve(kept.size() + 1);
  for (const Vec2f& q : kept) {
    while (hull.size() >= 2 && not_left(hull[hull.size() - 2], hull.back(), q)) hull.pop_back();
    hull.push_back(q);
  }
  const std::size_t lower = hull.size();
  for (std::size_t i = kept.size(); i-- > 0;) {
    while (hull.size() > lower && not_left(hull[hull.size() - 2], hull.back(), kept[i])) hull.pop_back();
    hull.push_back(kept[i]);
  }
  hull.pop_back();
  return hull;
}

// ---- sweep -----------------------------------------------------------------------------------------------

namespace {

float max_projection(const std::vector<Vec3f>& w, Vec3f n) {
  float hi = -std::numeric_limits<float>::infinity();
  for (const Vec3f& x : w) hi = std::fmax(hi, dot(n, x));
  return hi;
}

}  // namespace

// A translation counts as lying in the plane when its height is below 1e-6, or, for a sweep smaller than
// unit size (polygon radius and translation both below 1), below 1e-6 of the larger of the two: the flat
// result misses the true sweep by that height, which must stay within rounding of the sweep's own size.
//
// Out of the plane the sweep is the hull of the polygon at both ends. Every face plane is taken at the
// largest projection of the prism's corners (and never below the plane the two positions give), so the
// corners, and with them the whole sweep, are inside whatever rounding does to the normals. A side normal
// faces away from the polygon's own corners (their mean lies inside a convex polygon): the polygon's
// `center` is only the origin of its plane coordinates and may lie outside its corners.
std::variant<ConvexPolytope, ConvexPolygon> sweep(const ConvexPolygon& p, Vec3f t) {
  const PolygonData& d = *p;
  const float h = dot(t, d.normal);
  const float size = std::fmax(d.bounding_radius, length(t));
  if (h != 0.0f && std::fabs(h) >= 1e-6f * std::fmin(1.0f, size)) {
    const std::size_t n = d.vertices_3d.size();
    std::vector<Vec3f> vertices;
    vertices.reserve(2 * n);
    vertices.insert(vertices.end(), d.vertices_3d.begin(), d.vertices_3d.end());
    for (const Vec3f& w : d.vertices_3d) vertices.push_back(w + t);

    std::vector<Plane> planes;
    planes.reserve(2 + n);
    const float c = dot(d.normal, d.center);
    const auto cap = [&](Vec3f normal, float offset) {
      planes.push_back(Plane{normal, std::fmax(offset, max_projection(vertices, normal))});
    };
    if (h <= 0.0f) {
      cap(d.normal, c);
      cap(-d.normal, -c - h);
    } else {
      cap(d.normal, c + h);
      cap(-d.normal, -c);
    }
    Vec3f mean{0, 0, 0};
    for (const Vec3f& w : d.vertices_3d) mean = mean + w;
    if (n > 0) mean = mean / static_cast<float>(n);
    const float tl = length(t);
    for (std::size_t i = 0; i < n; ++i) {
      const Vec3f w = d.vertices_3d[i];
      const Vec3f e = d.vertices_3d[i + 1 == n ? 0 : i + 1] - w;
      Vec3f m = cross(e, t);
      const float len = length(m);
      if (!(len >= 1e-10f * std::fmin(1.0f, length(e) * tl)) || !(len > 0.0f)) continue;
      m = m / len;
      if (dot(m, mean) > dot(m, w)) m = -m;
      planes.push_back(Plane{m, max_projection(vertices, m)});
    }
    return make_polytope(std::move(planes), std::move(vertices));
  }

  const Vec2f shift{dot(t, d.u_axis), dot(t, d.v_axis)};
  std::vector<Vec2f> points;
  points.reserve(2 * d.vertices_2d.size());
  for (const Vec2f& c : d.vertices_2d) {
    points.push_back(c);
    points.push_back(Vec2f{c.x + shift.x, c.y + shift.y});
  }
  return make_polygon_with_axes(d.center, d.normal, d.u_axis, d.v_axis, convex_hull_2d(std::move(points)));
}

std::vector<AnyShape> stretch(const ConvexPolygon& p, Vec3f t) {
  return {std::visit([](auto&& piece) -> AnyShape { return std::move(piece); }, sweep(p, t))};
}

}  // namespace tarnwick::collision
