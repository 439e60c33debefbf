// Solid cylinders with flat caps: point queries and the pairs with spheres, capsules, boxes and other
// cylinders.
//
// The sphere and capsule tests are exact. The capsule test first judges eight points of the capsule's
// axis and searches the axis only when they leave it open. Boxes and other cylinders are judged as if the
// cylinder's caps were rounded (the axis within radius of the other solid), which never misses a contact
// and over-reports near the cap rims; the box corners inside the cylinder and five points of each axis
// against the other cylinder come on top.
#include <cmath>

#include "collision/batch4.hpp"
#include "collision/pair_tests.hpp"

namespace tarnwick::collision {

using vm::f32::dot;

namespace {

// 0 below 0, 1 above 1, else x (NaN passes through).
inline float clamp01(float x) { return x < 0.0f ? 0.0f : (x > 1.0f ? 1.0f : x); }

// Squared distance from q to the solid: the axial overshoot alone within the radius, else the overshoot
// plus the radial gap.
float solid_dist_sq(const AxisShape& c, Vec3f q) {
  const CylinderPoint p = cylinder_point(c, q);
  if (p.perp_sq <= c.radius * c.radius) return p.axial_sq;
  const float g = std::sqrt(p.perp_sq) - c.radius;
  return p.axial_sq + g * g;
}

// Whether one of five evenly spaced points of x's axis (ends included) lies within x's radius of y.
bool axis_samples_within(const AxisShape& x, const AxisShape& y) {
  constexpr float kSamples[5] = {0.0f, 0.25f, 0.5f, 0.75f, 1.0f};
  const float rr = x.radius * x.radius;
  for (float s : kSamples)
    if (rr >= solid_dist_sq(y, x.p1 + x.dir * s)) return true;
  return false;
}

// Whether the segment p + s dir, s in [0, 1], comes within rho of the solid. The distance from a point to
// the solid is convex in the point, hence convex in s, so a golden-section search keeps its minimum inside
// the shrinking bracket. It stops as soon as a probe is within rho, or when even the nearest probe less
// the most the distance can fall over the bracket (|dir| times its width) is beyond rho.
bool segment_within_solid(const AxisShape& c, Vec3f p, Vec3f dir, float rho) {
  constexpr float kShrink = 0.618034f;
  const float len = std::sqrt(dot(dir, dir));
  auto dist = [&](float s) { return std::sqrt(solid_dist_sq(c, p + dir * s)); };
  float lo = 0.0f, hi = 1.0f;
  float x = hi - kShrink * (hi - lo), y = lo + kShrink * (hi - lo);
  float fx = dist(x), fy = dist(y);
  for (int i = 0; i < 48; ++i) {
    if (fx <= rho || fy <= rho) return true;
    if (std::fmin(fx, fy) - len * (hi - lo) > rho) return false;
    if (!(hi - lo > 0x1p-24f)) break;
    if (fx <= fy) {
      hi = y;
      y = x;
      fy = fx;
      x = hi - kShrink * (hi - lo);
      fx = dist(x);
    } else {
      lo = x;
      x = y;
      fx = fy;
      y = lo + kShrink * (hi - lo);
      fy = dist(y);
    }
  }
  return fx <= rho || fy <= rho;
}

}  // namespace

CylinderPoint cylinder_point(const AxisShape& c, Vec3f q) {
  const Vec3f o = q - c.p1;
  const float t = dot(o, c.dir) * c.rdv;
  const Vec3f e = o - c.dir * t;
  const float over = t - clamp01(t);
  return {t, dot(e, e), over * over * dot(c.dir, c.dir)};
}

float cylinder_point_dist_sq(const Cylinder& c, Vec3f q) { return solid_dist_sq(c, q); }

bool cylinder_contains_point(const Cylinder& c, Vec3f q) {
  const CylinderPoint p = cylinder_point(c, q);
  return p.t >= 0.0f && p.t <= 1.0f && p.perp_sq <= c.radius * c.radius;
}

// Beside the cylinder the reach is radial; over a cap it is axial; otherwise the nearest solid point is on
// the rim circle, whose distance is compared without a square root.
bool sphere_cylinder_collides(const Sphere& a, const Cylinder& b) {
  const CylinderPoint p = cylinder_point(b, a.center);
  const float rr = b.radius * b.radius, ra = a.radius * a.radius;
  if (p.t >= 0.0f && p.t <= 1.0f) {
    const float reach = b.radius + a.radius;
    return p.perp_sq <= reach * reach;
  }
  if (p.perp_sq <= rr) return p.axial_sq <= ra;
  const float h = p.axial_sq + p.perp_sq + rr - ra;
  if (h <= 0.0f) return true;
  return h * h <= 4.0f * rr * p.perp_sq;
}

// Eight points of the capsule axis: its ends, the closest approach of the two infinite axes, the points
// facing the cylinder's two end points, and the quarter points.
bool capsule_cylinder_collides(const Capsule& a, const Cylinder& b) {
  const Vec3f w = a.p1 - b.p1;
  const float e = dot(a.dir, a.dir), d = dot(b.dir, b.dir), g = dot(b.dir, a.dir);
  const float h = dot(b.dir, w), i = dot(w, a.dir);
  float closest;
  if (e <= kEpsF) {
    closest = 0.0f;
  } else if (d <= kEpsF) {
    closest = clamp01(-i / e);
  } else {
    const float den = e * d - g * g;
    closest = std::fabs(den) > kEpsF ? clamp01((g * h - i * d) / den) : 0.5f;
  }
  const bool slanted = std::fabs(g) > kEpsF;
  const float near_end = slanted ? clamp01(-h / g) : 0.0f;
  const float far_end = slanted ? clamp01((d - h) / g) : 1.0f;
  const float first[4] = {0.0f, 1.0f, closest, near_end};
  if (cylinder_ball_hits(b, a.p1, a.dir, first, a.radius)) return true;
  const float second[4] = {far_end, 0.25f, 0.5f, 0.75f};
  if (cylinder_ball_hits(b, a.p1, a.dir, second, a.radius)) return true;
  // The samples can step over the contact. The cylinder lies inside the capsule of its own axis and
  // radius, so axes farther apart than the two radii cannot touch; otherwise the exact search decides.
  const float reach = a.radius + b.radius;
  if (segment_segment_dist_sq(a.p1, a.dir, b.p1, b.dir) > reach * reach) return false;
  return segment_within_solid(b, a.p1, a.dir, a.radius);
}

bool capsule_cylinder_collides_prefiltered(const Capsule& a, const Cylinder& b) {
  const Sphere sa = axis_bounding_sphere(a), sb = axis_bounding_sphere(b);
  if (spheres_disjoint(sa.center, sa.radius, sb.center, sb.radius)) return false;
  return capsule_cylinder_collides(a, b);
}

// The cylinder lies inside the capsule of its axis and radius, so once the axis segment's distance to the
// box is settled exactly (after the candidates and corners), no contact is missed; the caps are judged as
// if rounded, as the candidates already do.
bool cuboid_cylinder_collides(const Cuboid& a, const Cylinder& b) {
  if (axis_cuboid_candidates_hit(b.p1, b.dir, b.radius, a)) return true;
  Vec3f corners[8];
  cuboid_corners(a, corners);
  const Vec3f first[4] = {corners[0], corners[1], corners[2], corners[3]};
  if (cylinder_contains(b, first)) return true;
  const Vec3f second[4] = {corners[4], corners[5], corners[6], corners[7]};
  if (cylinder_contains(b, second)) return true;
  return axis_cuboid_within(b.p1, b.dir, b.radius, a);
}

bool cuboid_cylinder_collides_prefiltered(const Cuboid& a, const Cylinder& b) {
  const Sphere s = axis_bounding_sphere(b);
  if (spheres_disjoint(s.center, s.radius, a.center, cuboid_bounding_radius(a))) return false;
  return cuboid_cylinder_collides(a, b);
}

bool cylinder_cylinder_collides(const Cylinder& a, const Cylinder& b) {
  const float reach = a.radius + b.radius;
  if (axis_segments_within(a, b, reach * reach)) return true;
  return axis_samples_within(a, b) || axis_samples_within(b, a);
}

bool cylinder_cylinder_collides_prefiltered(const Cylinder& a, const Cylinder& b) {
  const Sphere sa = axis_bounding_sphere(a), sb = axis_bounding_sphere(b);
  if (spheres_disjoint(sa.center, sa.radius, sb.center, sb.radius)) return false;
  return cylinder_cylinder_collides(a, b);
}

}  // namespace tarnwick::collision
