// Lines, rays and segments against spheres, capsules, cuboids and cylinders. The three kinds are one
// parametric form o + t v with a range of t: a line is unbounded, a ray starts at t = 0 and a segment runs
// over [0, 1] with v = end - start. Each test is written once, as a template over that range, and the
// three kinds instantiate it; an infinite end of the range is never clamped to, so a line's parameter is
// used exactly as computed.
#include <cmath>
#include <limits>

#include "collision/pair_tests.hpp"

namespace tarnwick::collision {

using vm::f32::dot;
using vm::f32::fmax_rule;
using vm::f32::fmin_rule;

namespace {

constexpr float kInf = std::numeric_limits<float>::infinity();

struct LineLike {
  Vec3f o, v;
};
inline LineLike line_like(const Line& l) { return {l.origin, l.dir}; }
inline LineLike line_like(const Ray& r) { return {r.origin, r.dir}; }
inline LineLike line_like(const LineSegment& s) { return {s.start, s.end - s.start}; }

// clamp(x, lo, hi) = min(max(x, lo), hi), skipping an infinite end.
template <class Range>
inline float clamp_range(float t) {
  if constexpr (Range::lo != -kInf) t = fmax_rule(t, Range::lo);
  if constexpr (Range::hi != kInf) t = fmin_rule(t, Range::hi);
  return t;
}
inline float clamp01(float x) { return fmin_rule(fmax_rule(x, 0.0f), 1.0f); }

// Perpendicular squared distance of q from the axis line through `base` along the unit vector n.
inline float axis_perp_sq(Vec3f q, Vec3f base, Vec3f n) {
  const Vec3f x = q - base;
  const Vec3f p = x - n * dot(n, x);
  return dot(p, p);
}

template <class Range>
bool line_like_sphere(const LineLike& l, const Sphere& s) {
  const float t = clamp_range<Range>(dot(s.center - l.o, l.v) * vm::f32::recip_length_sq(dot(l.v, l.v)));
  const Vec3f d = (l.o + l.v * t) - s.center;
  return dot(d, d) <= s.radius * s.radius;
}

// Squared distance between an unbounded or half-bounded line and a capsule's axis segment. Whether the two
// directions are parallel is decided by the fixed epsilon on G = w B - H^2 and by the same epsilon scaled
// by w B (an angle, whatever the sizes); where the two decisions differ both solutions are tried and the
// nearer pair of points wins.
template <class Range>
float line_like_axis_dist_sq(const LineLike& l, const AxisShape& c) {
  const Vec3f r = l.o - c.p1;
  const float w = dot(l.v, l.v), B = dot(c.dir, c.dir), C = dot(c.dir, r), e = dot(r, l.v);
  float T, S;
  if (w <= kEpsF) {
    T = clamp_range<Range>(0.0f);
    S = B > kEpsF ? clamp01(C / B) : 0.0f;
  } else {
    T = clamp_range<Range>(-e / w);
    if (B <= kEpsF) {
      S = 0.0f;
    } else {
      const float H = dot(l.v, c.dir);
      const float G = w * B - H * H;
      auto solve = [&](bool parallel) {
        float t = T, s;
        const float m = clamp_range<Range>(parallel ? 0.0f : (H * C - e * B) / G);
        s = (C + H * m) / B;
        if (s < 0.0f) {
          s = 0.0f;
        } else if (s > 1.0f) {
          s = 1.0f;
          t = clamp_range<Range>((H - e) / w);
        } else {
          t = m;
        }
        const Vec3f d = (l.o + l.v * t) - (c.p1 + c.dir * s);
        return dot(d, d);
      };
      const bool parallel = !(std::fabs(G) > kEpsF), parallel_by_angle = !(std::fabs(G) > kEpsF * (w * B));
      float dist = solve(parallel);
      if (parallel != parallel_by_angle) {
        const float other = solve(parallel_by_angle);
        if (other < dist) dist = other;
      }
      return dist;
    }
  }
  const Vec3f d = (l.o + l.v * T) - (c.p1 + c.dir * S);
  return dot(d, d);
}

// Slab clipping in the box frame; every axis is projected, aligned or not. A slab counts as parallel when
// the direction's component across it is not above `parallel_eps`.
template <class Range>
bool line_like_cuboid_with(const LineLike& l, const Cuboid& b, float parallel_eps) {
  float lo = Range::lo, hi = Range::hi;
  const Vec3f rel = l.o - b.center;
  for (int k = 0; k < 3; ++k) {
    const float s = dot(b.axes[k], l.v);
    const float g = dot(b.axes[k], rel);
    const float h = b.half_extents[k];
    if (std::fabs(s) > parallel_eps) {
      const float t1 = (h - g) / s, t2 = (-h - g) / s;
      lo = fmax_rule(lo, fmin_rule(t1, t2));
      hi = fmin_rule(hi, fmax_rule(t1, t2));
      if (lo > hi) return false;
    } else if (h < std::fabs(g)) {
      return false;
    }
  }
  return true;
}

// Whether a slab is parallel is decided by the fixed epsilon and by the epsilon scaled by |v|. They differ
// only for directions far from unit length. For a short direction the fixed rule calls a slab parallel
// that the line in fact crosses over its long parameter range (missing contacts, or keeping a line that
// drifts out of the slab); the scaled rule is then the one used. For a long direction the fixed rule
// divides by a small but exact component, which is accurate, and stays.
template <class Range>
bool line_like_cuboid(const LineLike& l, const Cuboid& b) {
  const float w = dot(l.v, l.v);
  if (w < 1.0f) {
    const float scaled_eps = kEpsF * std::sqrt(w);
    for (int k = 0; k < 3; ++k) {
      const float s = std::fabs(dot(b.axes[k], l.v));
      if ((s > kEpsF) != (s > scaled_eps)) return line_like_cuboid_with<Range>(l, b, scaled_eps);
    }
  }
  return line_like_cuboid_with<Range>(l, b, kEpsF);
}

template <class Range>
bool line_like_cylinder_with(const LineLike& l, const Cylinder& c, float along_eps, float parallel_eps) {
  const Vec3f P = c.p1, D = c.dir, o = l.o, v = l.v;
  const float R = c.radius;
  const float DD = dot(D, D);
  if (DD < kEpsF) {
    const float T = clamp_range<Range>(dot(P - o, v) * vm::f32::recip_length_sq(dot(v, v)));
    const Vec3f d = (o + v * T) - P;
    return dot(d, d) <= R * R;
  }
  const float L = std::sqrt(DD);
  const Vec3f n = D / L;
  const Vec3f w = o - P;
  const float vn = dot(n, v), wn = dot(n, w);
  const Vec3f vp = v - n * vn, wp = w - n * wn;
  const float a = dot(vp, vp), cc = dot(wp, wp) - R * R;
  const bool along = std::fabs(vn) > along_eps;

  // Where the line runs between the two cap planes.
  bool axial_empty = false;
  float ax_lo = -kInf, ax_hi = kInf;
  if (!along) {
    axial_empty = !(0.0f <= wn && wn <= L);
  } else {
    const float t1 = -wn / vn, t2 = (L - wn) / vn;
    ax_lo = fmin_rule(t1, t2);
    ax_hi = fmax_rule(t1, t2);
  }

  // The side: the part of the line within radius of the axis, between the caps.
  if (!axial_empty) {
    if (a <= parallel_eps) {
      if (cc <= 0.0f && fmax_rule(ax_lo, Range::lo) <= fmin_rule(ax_hi, Range::hi)) return true;
    } else {
      const float b = 2.0f * dot(wp, vp);
      const float disc = b * b - 4.0f * a * cc;
      if (disc >= 0.0f) {
        const float root = std::sqrt(disc);
        const float s1 = (-b - root) * (0.5f / a), s2 = (root - b) * (0.5f / a);
        if (fmax_rule(fmax_rule(s1, ax_lo), Range::lo) <= fmin_rule(fmin_rule(s2, ax_hi), Range::hi)) return true;
      }
    }
  }

  // The caps.
  if (along) {
    float t = -wn / vn;
    if (Range::lo <= t && t <= Range::hi && axis_perp_sq(o + v * t, P, n) <= R * R) return true;
    t = (L - wn) / vn;
    if (!(Range::lo <= t && t <= Range::hi)) return false;
    return axis_perp_sq(o + v * t, P + D, n) <= R * R;
  }
  return false;
}

// The fixed epsilons decide whether the line runs across the axis (|n.v|) and whether it is parallel to it
// (|v_perp|^2); the scaled ones (by |v| and |v|^2) decide the same about angles. Where the two differ for a
// short direction (a millimetre segment, a line given by a tiny direction) the fixed rule calls steep
// lines parallel, which both misses contacts and keeps lines that drift far from the axis, so the scaled
// rule decides. For a long direction the fixed rule's answer stands and the scaled one is added to it.
template <class Range>
bool line_like_cylinder(const LineLike& l, const Cylinder& c) {
  const float DD = dot(c.dir, c.dir);
  if (DD < kEpsF) return line_like_cylinder_with<Range>(l, c, kEpsF, kEpsF);
  const float w = dot(l.v, l.v);
  const Vec3f n = c.dir / std::sqrt(DD);
  const float vn = std::fabs(dot(n, l.v));
  const Vec3f vp = l.v - n * dot(n, l.v);
  const float a = dot(vp, vp);
  const float along_eps = kEpsF * std::sqrt(w), parallel_eps = kEpsF * w;
  const bool differs = (vn > kEpsF) != (vn > along_eps) || (a <= kEpsF) != (a <= parallel_eps);
  if (!differs) return line_like_cylinder_with<Range>(l, c, kEpsF, kEpsF);
  if (w < 1.0f) return line_like_cylinder_with<Range>(l, c, along_eps, parallel_eps);
  return line_like_cylinder_with<Range>(l, c, kEpsF, kEpsF) || line_like_cylinder_with<Range>(l, c, along_eps, parallel_eps);
}

// Lines and rays: the length of the direction is no part of the shape. A direction too short for the
// fixed epsilon makes the sphere and capsule tests treat the line as its origin point; when that answer
// is no, the line is asked again along the unit direction. (A segment keeps the zero-length rule: its direction is its
// length.)
template <class Range, class Test>
bool line_like_any_length(const LineLike& l, Test test) {
  if (test(l)) return true;
  if constexpr (Range::hi == kInf) {
    const float w = dot(l.v, l.v);
    if (w <= kEpsF && w > 0.0f) return test(LineLike{l.o, l.v / std::sqrt(w)});
  }
  return false;
}

// The parameter range of each line-like kind (a type, so the range is a compile-time constant of the
// tests that clamp to it).
struct LineRange { static constexpr float lo = -kInf, hi = kInf; };
struct RayRange { static constexpr float lo = 0.0f, hi = kInf; };
struct SegmentRange { static constexpr float lo = 0.0f, hi = 1.0f; };

}  // namespace

bool sphere_line_collides(const Sphere& a, const Line& b) {
  return line_like_any_length<LineRange>(line_like(b), [&](const LineLike& l) { return line_like_sphere<LineRange>(l, a); });
}
bool sphere_ray_collides(const Sphere& a, const Ray& b) {
  return line_like_any_length<RayRange>(line_like(b), [&](const LineLike& l) { return line_like_sphere<RayRange>(l, a); });
}
bool sphere_segment_collides(const Sphere& a, const LineSegment& b) {
  return line_like_sphere<SegmentRange>(line_like(b), a);
}

bool capsule_line_collides(const Capsule& a, const Line& b) {
  return line_like_any_length<LineRange>(
      line_like(b), [&](const LineLike& l) { return line_like_axis_dist_sq<LineRange>(l, a) <= a.radius * a.radius; });
}
bool capsule_ray_collides(const Capsule& a, const Ray& b) {
  return line_like_any_length<RayRange>(
      line_like(b), [&](const LineLike& l) { return line_like_axis_dist_sq<RayRange>(l, a) <= a.radius * a.radius; });
}
// A segment has both ends, so the general segment distance serves.
bool capsule_segment_collides(const Capsule& a, const LineSegment& b) {
  return segment_segment_dist_sq(b.start, b.end - b.start, a.p1, a.dir) <= a.radius * a.radius;
}

bool cuboid_line_collides(const Cuboid& a, const Line& b) { return line_like_cuboid<LineRange>(line_like(b), a); }
bool cuboid_ray_collides(const Cuboid& a, const Ray& b) { return line_like_cuboid<RayRange>(line_like(b), a); }
bool cuboid_segment_collides(const Cuboid& a, const LineSegment& b) {
  return line_like_cuboid<SegmentRange>(line_like(b), a);
}

bool cylinder_line_collides(const Cylinder& a, const Line& b) {
  return line_like_cylinder<LineRange>(line_like(b), a);
}
bool cylinder_ray_collides(const Cylinder& a, const Ray& b) { return line_like_cylinder<RayRange>(line_like(b), a); }
bool cylinder_segment_collides(const Cylinder& a, const LineSegment& b) {
  return line_like_cylinder<SegmentRange>(line_like(b), a);
}

}  // namespace tarnwick::collision
