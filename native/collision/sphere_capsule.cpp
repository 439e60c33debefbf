// Sphere and capsule pairs, and the axis-segment geometry they share with cylinders and lines.
#include <cmath>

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

float segment_segment_dist_sq(Vec3f p1a, Vec3f da, Vec3f p1b, Vec3f db) {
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
      s = std::fabs(denom) > kEpsF ? clamp01((b * f - c * e) / denom) : 0.0f;
      t = (b * s + f) / e;
      if (t < 0.0f) {
        t = 0.0f;
        s = clamp01(-c / a);
      } else if (t > 1.0f) {
        t = 1.0f;
        s = clamp01((b - c) / a);
      }
    }
  }
  const Vec3f d = (p1a + da * s) - (p1b + db * t);
  return dot(d, d);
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
  return segment_segment_dist_sq(a.p1, a.dir, b.p1, b.dir) <= r * r;
}

bool capsule_capsule_collides_prefiltered(const Capsule& a, const Capsule& b) {
  const Sphere sa = axis_bounding_sphere(a), sb = axis_bounding_sphere(b);
  if (spheres_disjoint(sa.center, sa.radius, sb.center, sb.radius)) return false;
  return capsule_capsule_collides(a, b);
}

}  // namespace tarnwick::collision
