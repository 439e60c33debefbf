// What every curve kind shares. A kind supplies its own `point`, `velocity` and `acceleration` at a
// parameter (found by argument-dependent lookup) and stores its control points in `points`; the frame,
// curvature, bounding box and rigid transforms below are then written once for all kinds, resolved at
// compile time rather than through virtual calls, because the arc-length and nearest-point loops evaluate
// the curve hundreds of times per query.
//
// Everything is single precision and evaluated in the order written; the build keeps products unfused.
#pragma once
#include <algorithm>
#include <cmath>
#include <concepts>
#include <cstddef>
#include <limits>
#include <utility>

#if defined(__SSE__)
#include <immintrin.h>
#endif

#include "collision/bounds.hpp"
#include "curves/records.hpp"

namespace tarnwick::curves {

using vm::Affine3f;
using vm::kEpsF;
using vm::Mat3f;
using vm::Quatf;
using vm::f32::cross;
using vm::f32::dot;

inline constexpr float kInfF = std::numeric_limits<float>::infinity();

// ---- scalar and vector helpers ----------------------------------------------------------------------------

// a > b ? a : b and a < b ? a : b: a NaN or a tie yields b. On x86 these are exactly the max and min
// instructions, used directly because the compiler keeps the selects as branches, and segment projections
// clamp at either end unpredictably.
#if defined(__SSE__)
inline float select_max(float a, float b) { return _mm_cvtss_f32(_mm_max_ss(_mm_set_ss(a), _mm_set_ss(b))); }
inline float select_min(float a, float b) { return _mm_cvtss_f32(_mm_min_ss(_mm_set_ss(a), _mm_set_ss(b))); }
#else
inline float select_max(float a, float b) { return a > b ? a : b; }
inline float select_min(float a, float b) { return a < b ? a : b; }
#endif

// t limited to [lo, hi] for a range known to be valid; a NaN t passes through unchanged.
inline float clamp(float t, float lo, float hi) { return select_min(hi, select_max(lo, t)); }
// The same for a range computed from user data: an empty range (lo > hi) or a NaN bound has no valid
// result and throws InternalError naming both bounds.
float clamp_checked(float t, float lo, float hi);

// sqrt((x^2 + y^2) + z^2)
inline float norm(Vec3f v) { return std::sqrt(dot(v, v)); }
// v / |v|, or the zero vector when 1/|v| is not a finite positive number (a zero, infinite or NaN length,
// or one so small that its reciprocal overflows).
inline Vec3f normalized_or_zero(Vec3f v) {
  const float r = 1.0f / norm(v);
  return std::isfinite(r) && r > 0.0f ? v * r : Vec3f{0, 0, 0};
}
inline float distance_sq(Vec3f a, Vec3f b) {
  const Vec3f d = a - b;
  return dot(d, d);
}
// a (1 - t) + b t, in exactly that form.
constexpr Vec3f lerp(Vec3f a, Vec3f b, float t) { return a * (1.0f - t) + b * t; }

// ---- the Curve interface ----------------------------------------------------------------------------------

template <class K>
concept Curve = requires(const K& k, float t) {
  { point(k, t) } -> std::same_as<Vec3f>;
  { velocity(k, t) } -> std::same_as<Vec3f>;
  { acceleration(k, t) } -> std::same_as<Vec3f>;
  k.points.begin();
};

// velocity(k, t) as a callable, for loops that evaluate one curve many times. A kind whose velocity
// repeats per-curve work (the Bézier difference points) supplies its own overload that does that work once
// and evaluates exactly as velocity(k, t) does.
template <Curve K>
auto velocity_evaluator(const K& k) {
  return [&k](float t) { return velocity(k, t); };
}

constexpr Interval domain() { return {0.0f, 1.0f}; }

template <Curve K>
Vec3f point_clamped(const K& k, float t) {
  return point(k, clamp(t, 0.0f, 1.0f));
}
template <Curve K>
std::pair<Vec3f, Vec3f> endpoints(const K& k) {
  return {point(k, 0.0f), point(k, 1.0f)};
}

template <Curve K>
Vec3f tangent(const K& k, float t) {
  return normalized_or_zero(velocity(k, t));
}
// The acceleration with its tangential part removed, normalised. No tolerance: an acceleration parallel
// to the velocity gives the zero vector only when the subtraction cancels exactly.
template <Curve K>
Vec3f normal(const K& k, float t) {
  const Vec3f T = tangent(k, t);
  const Vec3f a = acceleration(k, t);
  return normalized_or_zero(a - T * dot(a, T));
}
template <Curve K>
Vec3f binormal(const K& k, float t) {
  return cross(tangent(k, t), normal(k, t));
}
template <Curve K>
float curvature(const K& k, float t) {
  const Vec3f v = velocity(k, t);
  const float speed = norm(v);
  if (speed < kEpsF) return 0.0f;
  return norm(cross(v, acceleration(k, t))) / (speed * speed * speed);
}

// ---- bounds and rigid transforms --------------------------------------------------------------------------

// The box of the control points. Every kind lies in the convex hull of its points, so this bounds the
// curve without being tight. A NaN coordinate is skipped by the min/max rule.
template <Curve K>
collision::Cuboid aabb(const K& k) {
  Vec3f lo{kInfF, kInfF, kInfF}, hi{-kInfF, -kInfF, -kInfF};
  for (const Vec3f& p : k.points) {
    lo = vm::f32::vmin(p, lo);
    hi = vm::f32::vmax(p, hi);
  }
  return collision::unit_axes_box((lo + hi) * 0.5f, (hi - lo) * 0.5f);
}

// The rotation matrix of a quaternion as given (not normalised): a non-unit quaternion enters only
// through these products, so (0, 0, 0, 2) still gives the identity.
inline Mat3f rotation_matrix(const Quatf& q) {
  const float x2 = q.x * 2.0f, y2 = q.y * 2.0f, z2 = q.z * 2.0f;
  const float xx = q.x * x2, yy = q.y * y2, zz = q.z * z2;
  const float xy = q.x * y2, xz = q.x * z2, yz = q.y * z2;
  const float wx = q.w * x2, wy = q.w * y2, wz = q.w * z2;
  return Mat3f{{{1.0f - (yy + zz), xy + wz, xz - wy},
                {xy - wz, 1.0f - (xx + zz), yz + wx},
                {xz + wy, yz - wx, 1.0f - (xx + yy)}}};
}

template <Curve K, class F>
K map_points(K k, F&& f) {
  for (Vec3f& p : k.points) p = f(p);
  return k;
}
template <Curve K>
K scaled(const K& k, float factor) {
  return map_points(k, [&](Vec3f p) { return p * factor; });
}
template <Curve K>
K translated(const K& k, Vec3f offset) {
  return map_points(k, [&](Vec3f p) { return p + offset; });
}
template <Curve K>
K rotated(const K& k, const Mat3f& m) {
  return map_points(k, [&](Vec3f p) { return m * p; });
}
template <Curve K>
K rotated(const K& k, const Quatf& q) {
  return rotated(k, rotation_matrix(q));
}
template <Curve K>
K transformed(const K& k, const Affine3f& a) {
  return map_points(k, [&](Vec3f p) { return vm::f32::transform_point(a, p); });
}
template <Curve K>
K reversed(K k) {
  std::reverse(k.points.begin(), k.points.end());
  return k;
}

// ---- segments of the list curves --------------------------------------------------------------------------

// Segment i of a list curve of n >= 2 points and the local parameter s on it. u = t (n - 1) is limited to
// [0, n - 1] (a NaN u stays NaN and selects segment 0); the last vertex belongs to the last segment (s = 1).
struct SegmentAt {
  std::size_t i;
  float s;
};
inline SegmentAt segment_at(float t, std::size_t n) {
  const float last = static_cast<float>(n - 1);
  float u = t * last;
  if (u < 0.0f) u = 0.0f;
  if (u > last) u = last;
  std::size_t i = u >= 0.0f ? static_cast<std::size_t>(u) : 0;
  if (i > n - 2) i = n - 2;
  return {i, u - static_cast<float>(i)};
}

}  // namespace tarnwick::curves
