// Sphere and capsule pairs, and the axis-segment geometry they share with cylinders and lines.
#include <bit>
#include <cmath>
#include <cstdint>

#include "collision/pair_tests.hpp"

namespace tarnwick::collision {

using vm::f32::dot;
using vm::f32::fmax_rule;
using vm::f32::fmin_rule;

namespace {
// 0 below 0, 1 above 1, else x (NaN passes through).
inline float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }
}  // namespace

Vec3f axis_closest_point(const AxisShape& s, Vec3f q) {
  if (s.z_aligned) {
    float t = (q.z - s.p1.z) * s.dir.z * s.rdv;
    t = fmin_rule(fmax_rule(t, 0.0f), 1.0f);
    return {s.p1.x, s.p1.y, s.p1.z + t * s.dir.z};
  }
  float t = dot(q - s.p1, s.dir) * s.rdv;
  t = fmin_rule(fmax_rule(t, 0.0f), 1.0f);
  return s.p1 + s.dir * t;
}

namespace {
// The parameters of the closest points of two segments of squared lengths a and e (both above the
// zero-length rule), with the choice between the general solution and the parallel one made by the caller.
[[gnu::always_inline]] inline void segment_params(float a, float b, float c, float e, float f, bool parallel, float* s,
                                                  float* t) {
  *s = parallel ? 0.0f : clamp01((b * f - c * e) / (a * e - b * b));
  *t = (b * *s + f) / e;
  if (*t < 0.0f) {
    *t = 0.0f;
    *s = clamp01(-c / a);
  } else if (*t > 1.0f) {
    *t = 1.0f;
    *s = clamp01((b - c) / a);
  }
}

[[gnu::always_inline]] inline float points_dist_sq(Vec3f p1a, Vec3f da, Vec3f p1b, Vec3f db, float s, float t) {
  const Vec3f d = (p1a + da * s) - (p1b + db * t);
  return dot(d, d);
}

[[gnu::noinline, gnu::cold]] float segment_segment_dist_sq_as(Vec3f p1a, Vec3f da, Vec3f p1b, Vec3f db, float a, float e, float f, bool parallel) {
  const Vec3f r = p1a - p1b;
  float s, t;
  segment_params(a, dot(da, db), dot(da, r), e, f, parallel, &s, &t);
  return points_dist_sq(p1a, da, p1b, db, s, t);
}
}  // namespace

// Whether the axes are parallel is decided twice: by the fixed epsilon on a*e - b*b, and by the same
// epsilon scaled by a*e (so the decision is about the angle, not the size). Where the two agree the
// answer is the usual one; where they differ (millimetre shapes called parallel by the fixed rule, long
// nearly parallel ones whose determinant is rounding noise) both solutions are tried and the nearer pair
// wins. Each solution is a pair of points on the two segments, so the smaller distance is never below
// the true one beyond rounding. The zero-length rule stays the fixed epsilon.
namespace {
[[gnu::always_inline]] inline float segment_dist_sq(Vec3f p1a, Vec3f da, Vec3f p1b, Vec3f db) {
  const Vec3f r = p1a - p1b;
  const float a = dot(da, da), e = dot(db, db), f = dot(db, r);
  float s, t;
  if (a <= kEpsF) {
    s = 0.0f;
    t = e <= kEpsF ? 0.0f : clamp01(f / e);
  } else {
    const float c = dot(da, r);
    if (e <= kEpsF) {
      t = 0.0f;
      s = clamp01(-c / a);
    } else {
      const float b = dot(da, db);
      const float denom = a * e - b * b;
      const bool parallel = !(std::fabs(denom) > kEpsF);
      segment_params(a, b, c, e, f, parallel, &s, &t);
      if (parallel != !(std::fabs(denom) > kEpsF * (a * e))) {
        const float dist = points_dist_sq(p1a, da, p1b, db, s, t);
        const float other = segment_segment_dist_sq_as(p1a, da, p1b, db, a, e, f, !parallel);
        return other < dist ? other : dist;
      }
    }
  }
  return points_dist_sq(p1a, da, p1b, db, s, t);
}
}  // namespace

float segment_segment_dist_sq(Vec3f p1a, Vec3f da, Vec3f p1b, Vec3f db) { return segment_dist_sq(p1a, da, p1b, db); }

namespace {
// A fixed total order of axis records (by the bit patterns of their fields), so that a pair of same-kind
// records is always measured in the same order whichever of the two is asked.
inline std::uint32_t bits(float v) { return std::bit_cast<std::uint32_t>(v); }
inline bool axis_record_first(const AxisShape& a, const AxisShape& b) {
  if (bits(a.p1.x) != bits(b.p1.x)) return bits(a.p1.x) < bits(b.p1.x);
  if (bits(a.p1.y) != bits(b.p1.y)) return bits(a.p1.y) < bits(b.p1.y);
  if (bits(a.p1.z) != bits(b.p1.z)) return bits(a.p1.z) < bits(b.p1.z);
  if (bits(a.dir.x) != bits(b.dir.x)) return bits(a.dir.x) < bits(b.dir.x);
  if (bits(a.dir.y) != bits(b.dir.y)) return bits(a.dir.y) < bits(b.dir.y);
  if (bits(a.dir.z) != bits(b.dir.z)) return bits(a.dir.z) < bits(b.dir.z);
  return bits(a.radius) <= bits(b.radius);
}
}  // namespace

bool axis_segments_within(const AxisShape& a, const AxisShape& b, float reach_sq) {
  const bool ordered = axis_record_first(a, b);
  const AxisShape& x = ordered ? a : b;
  const AxisShape& y = ordered ? b : a;
  const float d = segment_dist_sq(x.p1, x.dir, y.p1, y.dir);
  if (d <= reach_sq) return true;
  // Close to contact the other order can round the other way; it is asked too, so that neither order of
  // the call loses a contact the other finds.
  const Vec3f r = x.p1 - y.p1;
  const float band = (reach_sq + dot(x.dir, x.dir) + dot(y.dir, y.dir) + dot(r, r)) * 0x1p-12f;
  if (!(d - reach_sq <= band)) return false;
  return segment_segment_dist_sq(y.p1, y.dir, x.p1, x.dir) <= reach_sq;
}

Sphere axis_bounding_sphere(const AxisShape& s) {
  return Sphere{s.p1 + s.dir * 0.5f, 0.5f * axis_bound_length(s) + s.radius};
}

bool spheres_disjoint(Vec3f c1, float r1, Vec3f c2, float r2) {
  const Vec3f d = c2 - c1;
  const float r = r1 + r2;
  return dot(d, d) > r * r;
}

bool sphere_sphere_collides(const Sphere& a, const Sphere& b) {
  const Vec3f d = b.center - a.center;
  const float r = a.radius + b.radius;
  return d.z * d.z + (d.y * d.y + d.x * d.x) <= r * r;
}

bool sphere_capsule_collides(const Sphere& a, const Capsule& b) {
  const Vec3f e = a.center - axis_closest_point(b, a.center);
  const float r = a.radius + b.radius;
  return dot(e, e) <= r * r;
}

bool capsule_capsule_collides(const Capsule& a, const Capsule& b) {
  const float r = a.radius + b.radius;
  return axis_segments_within(a, b, r * r);
}

bool capsule_capsule_collides_prefiltered(const Capsule& a, const Capsule& b) {
  const Sphere sa = axis_bounding_sphere(a), sb = axis_bounding_sphere(b);
  if (spheres_disjoint(sa.center, sa.radius, sb.center, sb.radius)) return false;
  return capsule_capsule_collides(a, b);
}

}  // namespace tarnwick::collision
