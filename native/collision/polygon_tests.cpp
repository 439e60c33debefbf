// Every pair test in which a flat convex polygon takes part (but the point cloud), and the distances they
// share: point, segment and range-limited line against the filled polygon.
//
// The polygon carries its own bounding-sphere rejection, so the plain and prefiltered forms are one test.
// Scans read each cached list up to its own length: a state restored as stored may hold lists that disagree.
#include <algorithm>
#include <cmath>
#include <limits>
#include <utility>

#include "collision/convex_tests.hpp"
#include "collision/pair_tests.hpp"
#include "collision/polygon.hpp"

namespace tarnwick::collision {

using vm::kMaxF;
using vm::f32::cross;
using vm::f32::dot;
using vm::f32::length;
using vm::f32::recip_length_sq;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();
constexpr float kTol = 1e-6f;
constexpr float kAxisEps = 1e-10f;

inline std::size_t edge_count(const PolygonData& p) {
  return std::min(p.edge_normals_2d.size(), p.edge_offsets_2d.size());
}
inline const Vec3f& corner_after(const std::vector<Vec3f>& w, std::size_t i) { return w[i + 1 == w.size() ? 0 : i + 1]; }

// min(x, 1), with NaN taken as 1 (a plain comparison: std::fmin is a library call here).
inline float at_most_one(float x) { return x < 1.0f ? x : 1.0f; }
// Keeps NaN out: only a real number below the running value lowers it.
inline float lower(float running, float x) { return x < running ? x : running; }
inline float clamp_to(float t, float lo, float hi) { return t < lo ? lo : (t > hi ? hi : t); }

// The point's plane coordinates: height above the plane and the in-plane (a, b).
struct PlanePoint {
  float h, a, b;
};
inline PlanePoint plane_point(const PolygonData& p, Vec3f q) {
  const Vec3f d = q - p.center;
  return {dot(d, p.normal), dot(d, p.u_axis), dot(d, p.v_axis)};
}

// Whether (a, b) lies inside every edge within the tolerance.
bool inside_all_edges(const PolygonData& p, float a, float b) {
  const std::size_t n = edge_count(p);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2f en = p.edge_normals_2d[i];
    if (en.x * a + en.y * b > p.edge_offsets_2d[i] + kTol) return false;
  }
  return true;
}

// An edge longer than 2^20 (the strips of swept rays and lines reach 1e12) is measured from its end nearer
// to the query: measured from a far corner, a nearby point would lose everything below that corner's last
// place (about 6.5e4 at 1e12). Shorter edges, all of any ordinary polygon, keep their own start.
constexpr float kLongEdgeSq = 1099511627776.0f;  // (2^20)^2
inline bool is_nearer(float x1, float y1, float x0, float y0) { return x1 * x1 + y1 * y1 < x0 * x0 + y0 * y0; }
// The edge from corner i, as (start, direction), started from the end nearer to q when it is long.
struct Edge3 {
  Vec3f start, dir;
};
// A polygon can have such an edge only when a corner lies 2^19 from its plane origin, which one look at its
// bounding radius rules out for every ordinary polygon.
inline bool may_have_long_edges(const PolygonData& p) { return p.bounding_radius > 524288.0f; }
inline Edge3 edge_from_near_end(bool long_edges, Vec3f w0, Vec3f w1, Vec3f q) {
  const Vec3f e = w1 - w0;
  if (long_edges && dot(e, e) > kLongEdgeSq && dot(q - w1, q - w1) < dot(q - w0, q - w0)) return {w1, -e};
  return {w0, e};
}

// Squared 2-D distance from (a, b) to the polygon boundary (closing edge included). An edge counts as a
// point (its start) when its squared length is at most 2^-23; for a polygon smaller than unit size that
// length is taken relative to its squared diameter, so that millimetre polygons keep their short edges. In
// the band between the two thresholds both candidates are taken, so the answer never exceeds the absolute
// rule's.
float boundary_dist_sq_2d(const std::vector<Vec2f>& c, float a, float b, float short_edge_sq, bool long_edges) {
  const std::size_t n = c.size();
  float best = kMaxF;
  for (std::size_t i = 0; i < n; ++i) {
    Vec2f s = c[i], next = c[i + 1 == n ? 0 : i + 1];
    float ex = next.x - s.x, ey = next.y - s.y;
    if (long_edges && ex * ex + ey * ey > kLongEdgeSq && is_nearer(a - next.x, b - next.y, a - s.x, b - s.y)) {
      std::swap(s, next);
      ex = -ex;
      ey = -ey;
    }
    const float px = a - s.x, py = b - s.y;
    const float ee = ex * ex + ey * ey;
    if (ee <= kEpsF) best = lower(best, px * px + py * py);
    if (ee > short_edge_sq) {
      const float t = clamp_to((px * ex + py * ey) / ee, 0.0f, 1.0f);
      const float dx = px - ex * t, dy = py - ey * t;
      best = lower(best, dx * dx + dy * dy);
    }
  }
  return best;
}

// The squared length below which an edge of `p` counts as a point: 2^-23, relative to the squared
// diameter (twice the bounding radius) when that is below 1.
inline float short_edge_sq(const PolygonData& p) {
  return kEpsF * at_most_one(4.0f * p.bounding_radius * p.bounding_radius);
}

// Thresholds of the closest-approach step: the squared lengths below which the line direction and the edge
// count as points, and the |denominator| below which the two count as parallel.
struct Degeneracy {
  float line_sq, edge_sq, denom;
};
constexpr Degeneracy kAbsoluteDegeneracy{kEpsF, kEpsF, kEpsF};

// Closest approach of the line o + t v, t in [lo, hi], and the segment a + s e, s in [0, 1]: the unbounded
// optimum with one parameter clamped, the other recomputed for it and clamped in turn. Every branch ends
// at a point of each, so the result never undercuts the true distance beyond rounding.
float line_edge_dist_sq(Vec3f o, Vec3f v, float lo, float hi, Vec3f a, Vec3f e, Degeneracy g) {
  const Vec3f r = o - a;
  const float vv = dot(v, v), ee = dot(e, e), f = dot(e, r);
  float t, s;
  if (vv <= g.line_sq) {
    t = clamp_to(0.0f, lo, hi);
    s = ee <= g.edge_sq ? 0.0f : clamp_to(dot(e, r + v * t) / ee, 0.0f, 1.0f);
  } else {
    const float c = dot(v, r);
    if (ee <= g.edge_sq) {
      s = 0.0f;
      t = clamp_to(-c / vv, lo, hi);
    } else {
      const float b = dot(v, e);
      const float denom = vv * ee - b * b;
      t = clamp_to(std::fabs(denom) > g.denom ? (b * f - c * ee) / denom : 0.0f, lo, hi);
      s = (b * t + f) / ee;
      if (s < 0.0f) {
        s = 0.0f;
        t = clamp_to(-c / vv, lo, hi);
      } else if (s > 1.0f) {
        s = 1.0f;
        t = clamp_to((b - c) / vv, lo, hi);
      }
    }
  }
  const Vec3f d = (o + v * t) - (a + e * s);
  return dot(d, d);
}

// The thresholds for a line against the edges of `p`, relative to the sizes involved where those are below
// unit size (at unit size and above they are the absolute 2^-23). A line or ray has no length, so its
// direction is degenerate only when zero; a segment or an axis keeps the absolute rule (shorter than
// about 3.45e-4 it counts as a point, as everywhere in the library).
inline Degeneracy relative_degeneracy(const PolygonData& p, Vec3f v, bool unbounded) {
  const float vv = dot(v, v);
  // (2R)^2, the squared diameter, bounds every squared edge length; vv (2R)^2 bounds vv ee, the scale of
  // the denominator. At or above unit size both thresholds are the absolute ones.
  const float d2 = 4.0f * p.bounding_radius * p.bounding_radius;
  return {unbounded ? 0.0f : kEpsF, kEpsF * at_most_one(d2), kEpsF * at_most_one(vv * d2)};
}
// Whether the thresholds g can decide differently from the absolute ones for a line of direction v (the
// line threshold only matters for a direction at most 2^-23 long).
inline bool differs_from_absolute(Degeneracy g, Vec3f v) {
  return g.edge_sq != kEpsF || g.denom != kEpsF || (g.line_sq != kEpsF && dot(v, v) <= kEpsF);
}

// The range of dir.w over the corners w (NaN products skipped).
struct Range {
  float lo = kMaxF, hi = -kMaxF;
};
Range project(const std::vector<Vec3f>& w, Vec3f dir) {
  Range r;
  for (const Vec3f& x : w) {
    const float k = dot(dir, x);
    if (k < r.lo) r.lo = k;
    if (k > r.hi) r.hi = k;
  }
  return r;
}
float lowest(const std::vector<Vec3f>& w, Vec3f dir) { return project(w, dir).lo; }

// A cross-product axis is skipped as degenerate when its squared length is below 1e-10, relative to the
// product of the squared lengths of its factors when that is below 1: millimetre edges have crosses far
// below 1e-10 and would all be skipped, leaving the separating-axis test without its edge axes. (Any axis
// separates soundly, however rounded; the threshold only avoids normalising a zero vector.)
inline float cross_axis_eps(float aa, float bb) { return kAxisEps * at_most_one(aa * bb); }

// The outward 3-D normal of edge i: the 2-D edge normal carried into the plane frame.
inline Vec3f edge_normal_3d(const PolygonData& p, std::size_t i) {
  const Vec2f en = p.edge_normals_2d[i];
  return p.u_axis * en.x + p.v_axis * en.y;
}

inline float box_radius_along(const Cuboid& b, Vec3f m) {
  return std::fabs(dot(m, b.axes[0])) * b.half_extents.x + std::fabs(dot(m, b.axes[1])) * b.half_extents.y +
         std::fabs(dot(m, b.axes[2])) * b.half_extents.z;
}

inline bool spheres_apart(Vec3f c1, float r1, Vec3f c2, float r2) {
  const Vec3f d = c2 - c1;
  const float r = r1 + r2;
  return dot(d, d) > r * r;
}

// A capsule's or cylinder's bounding sphere by its true axis length.
inline bool axis_misses_polygon(const AxisShape& s, const PolygonData& p) {
  return spheres_apart(s.p1 + s.dir / 2.0f, length(s.dir) / 2.0f + s.radius, p.center, p.bounding_radius);
}

// A part of the line can lie over the filled polygon (its plane projection inside every edge) while no
// single term of the distance scan sees it: a segment lying in the plane and crossing it has heights of
// rounding size and no exact plane crossing, and its edge approaches come out as tiny positive numbers.
// This clips the line's range to the polygon in the plane frame, as the 2-D crossing it is, and looks at
// the heights over the clipped range: a sign change there is a crossing, otherwise the lower end height is
// the distance. Heights within rounding of the plane (relative to the coordinates they come from) count as
// on it, and the edges get the same relative slack.
constexpr float kRelRounding = 4.76837158e-7f;  // 2^-21: a few units in the last place

inline float norm1(Vec3f x) { return std::fabs(x.x) + std::fabs(x.y) + std::fabs(x.z); }

// Whether heights hl and hr at the ends of a range (a height is linear in t, so a range whose end heights
// keep one sign is bounded below by the lower one) may come within the limit or within rounding of the
// plane; only then does the clip below have anything to find. The rounding bound is cheap and generous.
inline bool range_may_reach_plane(float hl, float hr, float limit_sq, Vec3f o, Vec3f v, float t_reach,
                                  const PolygonData& p) {
  if (!(hl * hr > 0.0f)) return true;
  const float h = std::fabs(hl) < std::fabs(hr) ? std::fabs(hl) : std::fabs(hr);
  if (h * h <= limit_sq) return true;
  return h <= kRelRounding * (2.0f * norm1(o) + 2.0f * norm1(p.center) + 2.0f * t_reach * norm1(v));
}

bool over_polygon_within(const PolygonData& p, Vec3f o, Vec3f v, float t_lo, float t_hi, float limit_sq) {
  const std::size_t n = edge_count(p);
  if (n == 0) return false;
  const Vec3f r = o - p.center;
  const float h0 = dot(r, p.normal), dh = dot(v, p.normal);
  const auto height = [&](float t) { return dh == 0.0f ? h0 : h0 + t * dh; };
  // Rounding is relative to the coordinates themselves: the inputs were narrowed where they are, so a point
  // put in the plane sits off it by a few units in the last place of its own coordinates and the centre's.
  const float r1 = norm1(r), v1 = norm1(v), at = norm1(o) + norm1(p.center);
  const auto near_plane = [&](float h, float t) {
    const float slack = kRelRounding * (at + r1 + (std::isfinite(t) ? std::fabs(t) * v1 : 0.0f));
    return std::fabs(h) <= slack || h * h <= limit_sq;
  };
  const float a0 = dot(r, p.u_axis), b0 = dot(r, p.v_axis);
  const float da = dot(v, p.u_axis), db = dot(v, p.v_axis);
  // Only rounding slack at the edges (not the fixed 1e-6 of the point tests): a slack widens a sliver's
  // acute corner by slack / sin(half its angle), and 1e-6 is a lot for a millimetre sliver.
  const float slack = kRelRounding * (at + r1 + p.bounding_radius);
  float lo = t_lo, hi = t_hi;
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2f en = p.edge_normals_2d[i];
    const float g0 = en.x * a0 + en.y * b0 - (p.edge_offsets_2d[i] + slack);
    const float g1 = en.x * da + en.y * db;
    if (g1 == 0.0f) {
      if (!(g0 <= 0.0f)) return false;
      continue;
    }
    const float t = -g0 / g1;
    if (g1 > 0.0f) hi = t < hi ? t : hi;  // a NaN bound leaves the range as it is
    else lo = t > lo ? t : lo;
    if (!(lo <= hi)) return false;
  }
  const float hl = height(lo), hr = height(hi);
  if (hl * hr <= 0.0f) return true;
  return std::fabs(hl) <= std::fabs(hr) ? near_plane(hl, lo) : near_plane(hr, hi);
}

// What the scan of a segment (or a capsule's axis) misses. Below unit size the absolute thresholds of the
// edge approach take short edges for points and crossing directions for parallel ones, so the relative
// ones look again (only then: unit-sized shapes skip it); then the in-plane clip. Kept out of line so that
// the common scan keeps its registers.
[[gnu::noinline]] bool segment_second_look(const PolygonData& p, Vec3f start, Vec3f dir, float limit_sq) {
  const std::vector<Vec3f>& w = p.vertices_3d;
  const Degeneracy g = relative_degeneracy(p, dir, false);
  if (differs_from_absolute(g, dir)) {
    const bool long_edges = may_have_long_edges(p);
    for (std::size_t i = 0; i < w.size(); ++i) {
      const Edge3 e = edge_from_near_end(long_edges, w[i], corner_after(w, i), start);
      if (line_edge_dist_sq(start, dir, 0.0f, 1.0f, e.start, e.dir, g) <= limit_sq) return true;
    }
  }
  const float h0 = dot(start - p.center, p.normal);
  const float h1 = h0 + dot(dir, p.normal);
  if (!range_may_reach_plane(h0, h1, limit_sq, start, dir, 1.0f, p)) return false;
  return over_polygon_within(p, start, dir, 0.0f, 1.0f, limit_sq);
}

}  // namespace

// ---- distances -------------------------------------------------------------------------------------------

float polygon_point_dist_sq(const PolygonData& p, Vec3f q) {
  const PlanePoint x = plane_point(p, q);
  const std::size_t n = edge_count(p);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec2f en = p.edge_normals_2d[i];
    if (en.x * x.a + en.y * x.b > p.edge_offsets_2d[i] + kTol)
      return x.h * x.h + boundary_dist_sq_2d(p.vertices_2d, x.a, x.b, short_edge_sq(p), may_have_long_edges(p));
  }
  return x.h * x.h;
}

bool polygon_segment_within(const PolygonData& p, Vec3f start, Vec3f dir, float limit_sq) {
  const float h0 = dot(start - p.center, p.normal);
  const float h1 = h0 + dot(dir, p.normal);
  if (h0 * h1 <= 0.0f && std::fabs(h0 - h1) > kEpsF) {
    const PlanePoint x = plane_point(p, start + dir * (h0 / (h0 - h1)));
    if (inside_all_edges(p, x.a, x.b)) return 0.0f <= limit_sq;
  }
  // The minimum is within the limit exactly when one of its terms is, so the scan stops at the first.
  if (std::fmin(polygon_point_dist_sq(p, start), kMaxF) <= limit_sq) return true;
  if (std::fmin(polygon_point_dist_sq(p, start + dir), kMaxF) <= limit_sq) return true;
  const std::vector<Vec3f>& w = p.vertices_3d;
  const bool long_edges = may_have_long_edges(p);
  if (long_edges) {
    for (std::size_t i = 0; i < w.size(); ++i) {
      const Edge3 e = edge_from_near_end(true, w[i], corner_after(w, i), start);
      if (segment_segment_dist_sq(start, dir, e.start, e.dir) <= limit_sq) return true;
    }
  } else {
    for (std::size_t i = 0; i < w.size(); ++i)
      if (segment_segment_dist_sq(start, dir, w[i], corner_after(w, i) - w[i]) <= limit_sq) return true;
  }
  return segment_second_look(p, start, dir, limit_sq);
}

bool polygon_line_within(const PolygonData& p, Vec3f o, Vec3f v, float t_lo, float t_hi, float limit_sq) {
  const float dn = dot(v, p.normal);
  if (std::fabs(dn) > kEpsF) {
    const float t = -dot(o - p.center, p.normal) / dn;
    if (t_lo <= t && t <= t_hi) {
      const PlanePoint x = plane_point(p, o + v * t);
      if (inside_all_edges(p, x.a, x.b)) return 0.0f <= limit_sq;
    }
  }
  if (std::isfinite(t_lo) && polygon_point_dist_sq(p, o + v * t_lo) <= limit_sq) return true;
  if (std::isfinite(t_hi) && polygon_point_dist_sq(p, o + v * t_hi) <= limit_sq) return true;
  const std::vector<Vec3f>& w = p.vertices_3d;
  const bool long_edges = may_have_long_edges(p);
  if (long_edges) {
    for (std::size_t i = 0; i < w.size(); ++i) {
      const Edge3 e = edge_from_near_end(true, w[i], corner_after(w, i), o);
      if (line_edge_dist_sq(o, v, t_lo, t_hi, e.start, e.dir, kAbsoluteDegeneracy) <= limit_sq) return true;
    }
  } else {
    for (std::size_t i = 0; i < w.size(); ++i)
      if (line_edge_dist_sq(o, v, t_lo, t_hi, w[i], corner_after(w, i) - w[i], kAbsoluteDegeneracy) <= limit_sq)
        return true;
  }
  const bool unbounded = !std::isfinite(t_lo) || !std::isfinite(t_hi);
  const Degeneracy g = relative_degeneracy(p, v, unbounded);
  if (differs_from_absolute(g, v))
    for (std::size_t i = 0; i < w.size(); ++i) {
      const Edge3 e = edge_from_near_end(long_edges, w[i], corner_after(w, i), o);
      if (line_edge_dist_sq(o, v, t_lo, t_hi, e.start, e.dir, g) <= limit_sq) return true;
    }
  // Heights at the ends of the range: an infinite end is infinitely far from the plane unless the line
  // runs parallel to it.
  const float h0 = dot(o - p.center, p.normal);
  const auto end_height = [&](float t) { return dn == 0.0f ? h0 : h0 + t * dn; };
  const float reach_lo = std::isfinite(t_lo) ? std::fabs(t_lo) : 0.0f;
  const float reach_hi = std::isfinite(t_hi) ? std::fabs(t_hi) : 0.0f;
  const float reach = reach_lo > reach_hi ? reach_lo : reach_hi;
  if (!range_may_reach_plane(end_height(t_lo), end_height(t_hi), limit_sq, o, v, reach, p)) return false;
  return over_polygon_within(p, o, v, t_lo, t_hi, limit_sq);
}

// ---- pair tests ------------------------------------------------------------------------------------------

bool sphere_polygon_collides(const Sphere& s, const ConvexPolygon& poly) {
  const PolygonData& p = *poly;
  if (spheres_apart(s.center, s.radius, p.center, p.bounding_radius)) return false;
  return polygon_point_dist_sq(p, s.center) <= s.radius * s.radius;
}

bool capsule_polygon_collides(const Capsule& c, const ConvexPolygon& poly) {
  const PolygonData& p = *poly;
  if (axis_misses_polygon(c, p)) return false;
  return polygon_segment_within(p, c.p1, c.dir, c.radius * c.radius);
}

bool cuboid_polygon_collides(const Cuboid& b, const ConvexPolygon& poly) {
  const PolygonData& p = *poly;
  const std::vector<Vec3f>& w = p.vertices_3d;
  const Vec3f h = b.half_extents;
  if (spheres_apart(b.center, length(h), p.center, p.bounding_radius)) return false;

  const Vec3f n = p.normal;
  if (std::fabs(dot(n, b.center) - dot(n, p.center)) > box_radius_along(b, n) + kTol) return false;

  for (int k = 0; k < 3; ++k) {
    const Range r = project(w, b.axes[k]);
    const float c = dot(b.axes[k], b.center);
    if (r.lo > c + h[k] + kTol || r.hi < c - h[k] - kTol) return false;
  }

  for (std::size_t i = 0; i < w.size(); ++i) {
    const Vec3f e = corner_after(w, i) - w[i];
    const float ee = dot(e, e);
    for (int k = 0; k < 3; ++k) {
      Vec3f m = cross(e, b.axes[k]);
      const float mm = dot(m, m);
      if (mm < cross_axis_eps(ee, dot(b.axes[k], b.axes[k])) || !(mm > 0.0f)) continue;
      m = m / length(m);
      const Range r = project(w, m);
      const float c = dot(m, b.center);
      const float radius = box_radius_along(b, m);
      if (r.lo > c + radius + kTol || r.hi < c - radius - kTol) return false;
    }
  }
  return true;
}

bool cylinder_polygon_collides(const Cylinder& c, const ConvexPolygon& poly) {
  const PolygonData& p = *poly;
  if (axis_misses_polygon(c, p)) return false;
  const float inv = recip_length_sq(dot(c.dir, c.dir));
  const float rr = c.radius * c.radius;
  for (const Vec3f& w : p.vertices_3d) {
    const Vec3f rel = w - c.p1;
    const float t = dot(rel, c.dir) * inv;
    if (0.0f <= t && t <= 1.0f) {
      const Vec3f off = rel - c.dir * t;
      if (dot(off, off) <= rr) return true;
    }
  }
  return polygon_line_within(p, c.p1, c.dir, 0.0f, 1.0f, rr);
}

bool polytope_polygon_collides(const ConvexPolytope& poly_t, const ConvexPolygon& poly) {
  const PolytopeData& q = *poly_t;
  const PolygonData& p = *poly;
  if (spheres_apart(q.obb.center, length(q.obb.half_extents), p.center, p.bounding_radius)) return false;

  const Range along_normal = project(q.vertices, p.normal);
  const float level = dot(p.normal, p.center);
  if (level < along_normal.lo || level > along_normal.hi) return false;

  const std::size_t n = edge_count(p);
  for (std::size_t i = 0; i < n; ++i) {
    const Vec3f m = edge_normal_3d(p, i);
    if (lowest(q.vertices, m) > dot(m, p.center) + p.edge_offsets_2d[i]) return false;
  }
  for (const Plane& plane : q.planes)
    if (lowest(p.vertices_3d, plane.normal) > plane.d) return false;
  return true;
}

bool polygon_polygon_collides(const ConvexPolygon& first, const ConvexPolygon& second) {
  const PolygonData& A = *first;
  const PolygonData& B = *second;
  if (spheres_apart(A.center, A.bounding_radius, B.center, B.bounding_radius)) return false;

  // Each polygon's plane, then each polygon's edges, against the other's corners.
  const auto plane_separates = [](const PolygonData& self, const PolygonData& other) {
    const float level = dot(self.normal, self.center);
    const Range r = project(other.vertices_3d, self.normal);
    return r.lo > level + kTol || level - kTol > r.hi;
  };
  if (plane_separates(A, B) || plane_separates(B, A)) return false;

  const auto edge_separates = [](const PolygonData& self, const PolygonData& other) {
    const std::size_t n = edge_count(self);
    for (std::size_t i = 0; i < n; ++i) {
      const Vec3f m = edge_normal_3d(self, i);
      if (lowest(other.vertices_3d, m) > dot(m, self.center) + self.edge_offsets_2d[i] + kTol) return true;
    }
    return false;
  };
  if (edge_separates(A, B) || edge_separates(B, A)) return false;

  const std::vector<Vec3f>& wa = A.vertices_3d;
  const std::vector<Vec3f>& wb = B.vertices_3d;
  for (std::size_t i = 0; i < wa.size(); ++i) {
    const Vec3f ea = corner_after(wa, i) - wa[i];
    const float eea = dot(ea, ea);
    for (std::size_t j = 0; j < wb.size(); ++j) {
      const Vec3f eb = corner_after(wb, j) - wb[j];
      Vec3f axis = cross(ea, eb);
      const float aa = dot(axis, axis);
      if (aa < cross_axis_eps(eea, dot(eb, eb)) || !(aa > 0.0f)) continue;
      axis = axis / length(axis);
      const Range ra = project(wa, axis), rb = project(wb, axis);
      if (ra.lo > rb.hi + kTol || rb.lo > ra.hi + kTol) return false;
    }
  }
  return true;
}

bool polygon_line_collides(const ConvexPolygon& p, const Line& l) {
  return polygon_line_within(*p, l.origin, l.dir, -kInf, kInf, 0.0f);
}
bool polygon_ray_collides(const ConvexPolygon& p, const Ray& r) {
  return polygon_line_within(*p, r.origin, r.dir, 0.0f, kInf, 0.0f);
}
bool polygon_segment_collides(const ConvexPolygon& p, const LineSegment& s) {
  return polygon_line_within(*p, s.start, s.end - s.start, 0.0f, 1.0f, 0.0f);
}

bool polygon_plane_collides(const ConvexPolygon& p, const Plane& plane) {
  return lowest(p->vertices_3d, plane.normal) <= plane.d;
}

}  // namespace tarnwick::collision
