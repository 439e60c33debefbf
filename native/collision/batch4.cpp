/*
 * Defines each four-point kernel twice: a scalar loop that tests point k and sets bit k, and, when
 * SSE2 is present, a lane version that holds the four points in one __m128 per coordinate and
 * packs the lane comparisons into bits with movemask, whose bit k is the sign of lane k. Both
 * paths share their per-point rules: outside_sq and outside_sq4 for the box distance, and
 * cylinder_point from pair_tests with cylinder_point4 as its lane twin for a point's place along
 * and around the cylinder axis.
 */
#include "collision/batch4.hpp"

#include <cmath>

#include "collision/pair_tests.hpp"

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace tarnwick::collision {

using vm::f32::fmax_rule;

// ---- scalar definitions ----------------------------------------------------------------------------------

namespace {
// Squared distance outside the slab |q| <= h along one axis, zero inside: q = 3, h = 1 gives (3 -
// 1)^2 = 4, while q = -0.5, h = 1 gives max(-0.5, 0)^2 = 0.
inline float outside_sq(float q, float h) {
  const float g = fmax_rule(std::fabs(q) - h, 0.0f);
  return g * g;
}

// The last two terms test the cap rim without a square root: with perp distance p and axial
// overshoot a, the squared distance to the rim circle is (p - R)^2 + a^2 = h + rho^2 - 2Rp, so the
// ball reaches the rim when h <= 2Rp. Example R = 1, p^2 = 2.25, a^2 = 0.09, rho = 0.6: h = 2.98,
// h^2 = 8.88 <= 4 * 2.25 = 9, a hit.
inline bool ball_hit(const AxisShape& c, Vec3f q, float rho) {
  const CylinderPoint p = cylinder_point(c, q);
  const float rr = c.radius * c.radius, rho_sq = rho * rho;
  const float reach = rho + c.radius;
  const float h = p.perp_sq + rr + p.axial_sq - rho_sq;
  return (p.t >= 0.0f && p.t <= 1.0f && p.perp_sq <= reach * reach) || (p.perp_sq <= rr && p.axial_sq <= rho_sq) ||
         h <= 0.0f || h * h <= 4.0f * rr * p.perp_sq;
}
}  // namespace

// Point k is d + t[k]*dir; the three outside_sq terms sum to its squared distance from the box.
// Example h = (1,1,1) and point (2, 0, 1.5): 1 + 0 + 0.25 = 1.25, so bit k is set for any r2 >=
// 1.25.
unsigned box_candidates_within_scalar(const BoxSegment& s, const float (&t)[4], float r2) {
  unsigned mask = 0;
  for (int k = 0; k < 4; ++k) {
    const float gx = outside_sq(s.d.x + t[k] * s.dir.x, s.h.x);
    const float gy = outside_sq(s.d.y + t[k] * s.dir.y, s.h.y);
    const float gz = outside_sq(s.d.z + t[k] * s.dir.z, s.h.z);
    if (gx + gy + gz <= r2) mask |= 1u << k;
  }
  return mask;
}

unsigned cylinder_ball_hits_scalar(const AxisShape& c, Vec3f p, Vec3f dir, const float (&s)[4], float rho) {
  unsigned mask = 0;
  for (int k = 0; k < 4; ++k)
    if (ball_hit(c, p + dir * s[k], rho)) mask |= 1u << k;
  return mask;
}

unsigned cylinder_contains_scalar(const AxisShape& c, const Vec3f (&q)[4]) {
  unsigned mask = 0;
  const float rr = c.radius * c.radius;
  for (int k = 0; k < 4; ++k) {
    const CylinderPoint p = cylinder_point(c, q[k]);
    if (p.t >= 0.0f && p.t <= 1.0f && p.perp_sq <= rr) mask |= 1u << k;
  }
  return mask;
}

// ---- 4-lane definitions ----------------------------------------------------------------------------------
#if defined(__SSE2__)

namespace {
inline __m128 splat(float v) { return _mm_set1_ps(v); }
// Clears only the sign bit of each lane, which is what fabs does, so |q| matches the scalar value
// bit for bit, NaN included.
inline __m128 abs4(__m128 v) { return _mm_andnot_ps(_mm_set1_ps(-0.0f), v); }
// maxps answers its second operand when either is NaN, as max(g, 0) does in the scalar rule.
inline __m128 outside_sq4(__m128 q, float h) {
  const __m128 g = _mm_max_ps(_mm_sub_ps(abs4(q), splat(h)), _mm_setzero_ps());
  return _mm_mul_ps(g, g);
}

struct CylinderPoint4 {
  __m128 t, perp_sq, axial_sq;
};
// The lanes of cylinder_point: the same operations in the same order.
inline CylinderPoint4 cylinder_point4(const AxisShape& c, __m128 qx, __m128 qy, __m128 qz) {
  const __m128 ox = _mm_sub_ps(qx, splat(c.p1.x)), oy = _mm_sub_ps(qy, splat(c.p1.y)),
               oz = _mm_sub_ps(qz, splat(c.p1.z));
  const __m128 dx = splat(c.dir.x), dy = splat(c.dir.y), dz = splat(c.dir.z);
  const __m128 along = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ox, dx), _mm_mul_ps(oy, dy)), _mm_mul_ps(oz, dz));
  const __m128 t = _mm_mul_ps(along, splat(c.rdv));
  const __m128 ex = _mm_sub_ps(ox, _mm_mul_ps(dx, t)), ey = _mm_sub_ps(oy, _mm_mul_ps(dy, t)),
               ez = _mm_sub_ps(oz, _mm_mul_ps(dz, t));
  const __m128 perp_sq = _mm_add_ps(_mm_add_ps(_mm_mul_ps(ex, ex), _mm_mul_ps(ey, ey)), _mm_mul_ps(ez, ez));
  // clamp(t, 0, 1) with NaN passing through
  const __m128 zero = _mm_setzero_ps(), one = splat(1.0f);
  // A lane below 0 is zeroed by the and-not and gets nothing from the and, a lane above 1 takes 1
  // from the and, and a NaN lane fails both ordered compares and keeps t. over is then 0 inside
  // the slab and the overshoot outside it, and it is scaled by |dir|^2 into axial_sq.
  const __m128 below = _mm_cmplt_ps(t, zero), above = _mm_cmpgt_ps(t, one);
  const __m128 clamped = _mm_or_ps(_mm_and_ps(above, one), _mm_andnot_ps(_mm_or_ps(below, above), t));
  const __m128 over = _mm_sub_ps(t, clamped);
  const float dd = vm::f32::dot(c.dir, c.dir);
  return {t, perp_sq, _mm_mul_ps(_mm_mul_ps(over, over), splat(dd))};
}

// Ordered compares are false for NaN, so a NaN t is never in the slab, as with the scalar t >= 0
// && t <= 1.
inline __m128 in_slab(__m128 t) { return _mm_and_ps(_mm_cmpge_ps(t, _mm_setzero_ps()), _mm_cmple_ps(t, splat(1.0f))); }
}  // namespace

unsigned box_candidates_within_w4(const BoxSegment& s, const float (&t)[4], float r2) {
  const __m128 tv = _mm_loadu_ps(t);
  const __m128 gx = outside_sq4(_mm_add_ps(splat(s.d.x), _mm_mul_ps(tv, splat(s.dir.x))), s.h.x);
  const __m128 gy = outside_sq4(_mm_add_ps(splat(s.d.y), _mm_mul_ps(tv, splat(s.dir.y))), s.h.y);
  const __m128 gz = outside_sq4(_mm_add_ps(splat(s.d.z), _mm_mul_ps(tv, splat(s.dir.z))), s.h.z);
  // cmple gives all-ones lanes where true and is false on NaN, as the scalar <= is; movemask then
  // puts lane k's result in bit k.
  return static_cast<unsigned>(_mm_movemask_ps(_mm_cmple_ps(_mm_add_ps(_mm_add_ps(gx, gy), gz), splat(r2))));
}

unsigned cylinder_ball_hits_w4(const AxisShape& c, Vec3f p, Vec3f dir, const float (&s)[4], float rho) {
  const __m128 sv = _mm_loadu_ps(s);
  const CylinderPoint4 q = cylinder_point4(c, _mm_add_ps(splat(p.x), _mm_mul_ps(splat(dir.x), sv)),
                                           _mm_add_ps(splat(p.y), _mm_mul_ps(splat(dir.y), sv)),
                                           _mm_add_ps(splat(p.z), _mm_mul_ps(splat(dir.z), sv)));
  const float rr = c.radius * c.radius, rho_sq = rho * rho;
  const float reach = rho + c.radius;
  const __m128 rr4 = splat(rr);
  const __m128 h = _mm_sub_ps(_mm_add_ps(_mm_add_ps(q.perp_sq, rr4), q.axial_sq), splat(rho_sq));
  const __m128 inside_reach = _mm_and_ps(in_slab(q.t), _mm_cmple_ps(q.perp_sq, splat(reach * reach)));
  const __m128 over_cap = _mm_and_ps(_mm_cmple_ps(q.perp_sq, rr4), _mm_cmple_ps(q.axial_sq, splat(rho_sq)));
  const __m128 rim = _mm_or_ps(_mm_cmple_ps(h, _mm_setzero_ps()),
                               _mm_cmple_ps(_mm_mul_ps(h, h), _mm_mul_ps(splat(4.0f * rr), q.perp_sq)));
  return static_cast<unsigned>(_mm_movemask_ps(_mm_or_ps(_mm_or_ps(inside_reach, over_cap), rim)));
}

unsigned cylinder_contains_w4(const AxisShape& c, const Vec3f (&q)[4]) {
  // _mm_setr_ps puts q[0] in lane 0, so bit k still reports q[k].
  const CylinderPoint4 p = cylinder_point4(c, _mm_setr_ps(q[0].x, q[1].x, q[2].x, q[3].x),
                                           _mm_setr_ps(q[0].y, q[1].y, q[2].y, q[3].y),
                                           _mm_setr_ps(q[0].z, q[1].z, q[2].z, q[3].z));
  const __m128 inside = _mm_and_ps(in_slab(p.t), _mm_cmple_ps(p.perp_sq, splat(c.radius * c.radius)));
  return static_cast<unsigned>(_mm_movemask_ps(inside));
}

#endif

}  // namespace tarnwick::collision
