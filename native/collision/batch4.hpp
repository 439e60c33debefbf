// Four-point kernels of the sampled pair tests: the capsule-cuboid (and cylinder-cuboid) axis candidates,
// the cylinder-capsule ball hits and the cylinder-cuboid corner containment each judge four points at once.
// Every kernel has a scalar definition and a 4-lane one that give the same answer bit for bit: each lane
// runs the same single-precision operations in the same order as the scalar loop, and min/max/clamp keep
// the scalar rules for NaN. The 4-lane kernels use SSE, which every x86-64 has; elsewhere the scalar ones
// serve. Results are bit masks, bit k for point k.
#pragma once
#include "collision/shapes.hpp"

namespace tarnwick::collision {

// The axis segment d + t*dir in a box's own frame (d relative to the box center), with the box's half
// extents h: bit k is set when the point at t[k] has sum over axes of max(|q| - h, 0)^2 <= r2.
struct BoxSegment {
  Vec3f d, dir, h;
};
unsigned box_candidates_within_scalar(const BoxSegment& s, const float (&t)[4], float r2);

// Bit k is set when the ball of radius rho at p + s[k]*dir touches the cylinder: with t, perp^2 and a^2 of
// the center and h = perp^2 + R^2 + a^2 - rho^2, any of (0 <= t <= 1 and perp^2 <= (rho + R)^2),
// (perp^2 <= R^2 and a^2 <= rho^2), h <= 0, h^2 <= 4 R^2 perp^2.
unsigned cylinder_ball_hits_scalar(const AxisShape& c, Vec3f p, Vec3f dir, const float (&s)[4], float rho);

// Bit k is set when q[k] lies in the cylinder's slab (0 <= t <= 1) within perp^2 <= R^2.
unsigned cylinder_contains_scalar(const AxisShape& c, const Vec3f (&q)[4]);

#if defined(__SSE2__)
unsigned box_candidates_within_w4(const BoxSegment& s, const float (&t)[4], float r2);
unsigned cylinder_ball_hits_w4(const AxisShape& c, Vec3f p, Vec3f dir, const float (&s)[4], float rho);
unsigned cylinder_contains_w4(const AxisShape& c, const Vec3f (&q)[4]);

inline unsigned box_candidates_within(const BoxSegment& s, const float (&t)[4], float r2) {
  return box_candidates_within_w4(s, t, r2);
}
inline unsigned cylinder_ball_hits(const AxisShape& c, Vec3f p, Vec3f dir, const float (&s)[4], float rho) {
  return cylinder_ball_hits_w4(c, p, dir, s, rho);
}
inline unsigned cylinder_contains(const AxisShape& c, const Vec3f (&q)[4]) { return cylinder_contains_w4(c, q); }
#else
inline unsigned box_candidates_within(const BoxSegment& s, const float (&t)[4], float r2) {
  return box_candidates_within_scalar(s, t, r2);
}
inline unsigned cylinder_ball_hits(const AxisShape& c, Vec3f p, Vec3f dir, const float (&s)[4], float rho) {
  return cylinder_ball_hits_scalar(c, p, dir, s, rho);
}
inline unsigned cylinder_contains(const AxisShape& c, const Vec3f (&q)[4]) { return cylinder_contains_scalar(c, q); }
#endif

}  // namespace tarnwick::collision
