// Bézier curves of degree N - 1 (N = 3 quadratic, N = 4 cubic) by de Casteljau's construction: the point
// is the last level of repeated lerps of the control points, the derivatives are the same construction on
// the scaled first and second differences, and a split at t reads the two halves off the triangle's edges.
// The parameter is never clamped, so a Bézier curve extrapolates outside [0, 1].
#pragma once
#include <array>
#include <cmath>
#include <cstddef>
#include <utility>

#include "curves/arc_length.hpp"
#include "curves/curve.hpp"
#include "curves/nearest.hpp"
#include "curves/trim.hpp"

namespace tarnwick::curves {

// The last level of de Casteljau's triangle over M points. Forced inline: it is the body of every
// quadrature and sampling loop, and as an out-of-line call (which GCC's size heuristics choose once the
// translation unit has enough other callers) the points are copied through the stack on every evaluation,
// making those loops about four times slower.
template <std::size_t M>
[[gnu::always_inline]] inline Vec3f de_casteljau(std::array<Vec3f, M> p, float t) {
  for (std::size_t level = 1; level < M; ++level)
    for (std::size_t i = 0; i + level < M; ++i) p[i] = lerp(p[i], p[i + 1], t);
  return p[0];
}

template <int N>
Vec3f point(const Bezier<N>& b, float t) {
  return de_casteljau(b.points, t);
}
// The hodograph: (N - 1)(p[i+1] - p[i]), a Bézier of one degree less whose point is the velocity.
template <int N>
std::array<Vec3f, N - 1> hodograph(const Bezier<N>& b) {
  std::array<Vec3f, N - 1> d;
  for (int i = 0; i + 1 < N; ++i) d[i] = static_cast<float>(N - 1) * (b.points[i + 1] - b.points[i]);
  return d;
}
template <int N>
Vec3f velocity(const Bezier<N>& b, float t) {
  return de_casteljau(hodograph(b), t);
}
template <int N>
auto velocity_evaluator(const Bezier<N>& b) {
  return [d = hodograph(b)](float t) { return de_casteljau(d, t); };
}
// (N - 1)(N - 2)((p[i+2] - 2 p[i+1]) + p[i]) as a Bézier of two degrees less: constant for a quadratic.
template <int N>
Vec3f acceleration(const Bezier<N>& b, float t) {
  std::array<Vec3f, N - 2> d;
  const auto& p = b.points;
  for (int i = 0; i + 2 < N; ++i)
    d[i] = static_cast<float>((N - 1) * (N - 2)) * ((p[i + 2] - 2.0f * p[i + 1]) + p[i]);
  return de_casteljau(d, t);
}

// The two halves at t (not clamped): the left half's points are the first entries of the triangle's
// levels, the right half's the last entries, read backwards.
template <int N>
std::pair<Bezier<N>, Bezier<N>> split(const Bezier<N>& b, float t) {
  std::array<Vec3f, N> work = b.points;
  Bezier<N> left, right;
  left.points[0] = work[0];
  right.points[N - 1] = work[N - 1];
  for (int level = 1; level < N; ++level) {
    for (int i = 0; i + level < N; ++i) work[i] = lerp(work[i], work[i + 1], t);
    left.points[level] = work[0];
    right.points[N - 1 - level] = work[N - 1 - level];
  }
  return {left, right};
}

// The right half at lo, then the left half of that at hi mapped into its own parameter. When lo is within
// the epsilon of 1 the right half is a single point and the second split stays at 0.
template <int N>
Bezier<N> subcurve(const Bezier<N>& b, float t0, float t1) {
  const auto [lo, hi] = trim_range(t0, t1);
  const Bezier<N> right = split(b, lo).second;
  const float u = 1.0f - lo;
  const float s = u > kEpsF ? clamp((hi - lo) / u, 0.0f, 1.0f) : 0.0f;
  return split(right, s).first;
}

template <int N>
constexpr std::size_t quadrature_intervals(const Bezier<N>&) {
  return 24;
}
// The acceleration is a Bézier curve on the scaled second differences and lies in their convex hull, so
// the longest of them bounds it.
template <int N>
float acceleration_bound(const Bezier<N>& b, float, float) {
  const auto& p = b.points;
  float bound = 0.0f;
  for (int i = 0; i + 2 < N; ++i)
    bound = std::fmax(bound, norm(static_cast<float>((N - 1) * (N - 2)) * ((p[i + 2] - 2.0f * p[i + 1]) + p[i])));
  return bound;
}
template <int N>
Nearest nearest(const Bezier<N>& b, Vec3f query) {
  return sampled_nearest(b, query, 24);
}

}  // namespace tarnwick::curves
