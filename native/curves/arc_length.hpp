// Arc length by quadrature and the parameter at a distance by Newton's method, shared by every kind whose
// length has no closed form. Such a kind states how many sub-intervals its quadrature uses through
// `quadrature_intervals(k)`.
#pragma once
#include <bit>
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "curves/curve.hpp"

namespace tarnwick::curves {

template <class K>
concept IntegratedCurve = Curve<K> && requires(const K& k) {
  { quadrature_intervals(k) } -> std::same_as<std::size_t>;
};

// The length from parameter 0 to x: five-point Gauss-Legendre over m equal sub-intervals of [0, x].
template <Curve K>
float integrate_speed(const K& k, float x, std::size_t m) {
  if (x <= 0.0f) return 0.0f;
  constexpr float g1 = 0.906179786f, g2 = 0.538469315f;
  constexpr float w0 = 0.236926898f, w1 = 0.478628695f, w2 = 0.568888903f;
  const float step = x / static_cast<float>(m);
  const float h = step * 0.5f;
  const auto velocity_at = velocity_evaluator(k);
  auto speed = [&](float c, float node) { return norm(velocity_at(c + node * h)); };
  float sum = 0.0f;
  for (std::size_t i = 0; i < m; ++i) {
    const float c = step * (static_cast<float>(i) + 0.5f);
    float acc = w1 * speed(c, -g2) + w0 * speed(c, -g1);
    acc += w2 * speed(c, 0.0f);
    acc += w1 * speed(c, g2);
    acc += w0 * speed(c, g1);
    sum += acc * h;
  }
  return sum;
}

template <IntegratedCurve K>
float length(const K& k) {
  return integrate_speed(k, 1.0f, quadrature_intervals(k));
}
template <IntegratedCurve K>
float arc_length_to(const K& k, float t) {
  return integrate_speed(k, clamp(t, 0.0f, 1.0f), quadrature_intervals(k));
}

// The parameter at arc length s: Newton's method on the arc length from the proportional guess s / L,
// kept inside a bracket [lo, hi] with A(lo) <= s <= A(hi). A curve shorter than the epsilon maps every
// distance to 0; a NaN length leaves no range to clamp the distance to and throws.
//
// The first eight steps are plain Newton steps, stopping when a step repeats t or meets zero speed, and
// their answer is kept, bit for bit, whenever it lies within the tolerance (1e-5 L). They can go wrong: a
// step overshoots and is clamped to an end of [0, 1], bounces past an iterate already known to be too far,
// or stops at a stationary point (zero speed at a cusp or a doubled control point). Each arc length they
// evaluate narrows the bracket, so when their answer misses the tolerance the safeguarded loop carries on
// from it: Newton steps while they land strictly inside the bracket, bisection otherwise, until the arc
// length is within the tolerance or the bracket cannot be split any more. (Handing over at the first step
// that leaves the bracket would be cheaper on the hard curves but would also change answers the plain
// steps get right after wandering: rounding of the arc length makes steps near the root stray an ulp or
// two past the bracket.)
template <IntegratedCurve K>
float t_at_distance(const K& k, float s) {
  const std::size_t m = quadrature_intervals(k);
  const float total = integrate_speed(k, 1.0f, m);
  if (total <= kEpsF) return 0.0f;
  s = clamp_checked(s, 0.0f, total);
  const float tolerance = total * 1e-5f;
  float lo = 0.0f, hi = 1.0f;
  // The iterate whose arc length came closest to s, for a bracket that collapses before the tolerance is
  // met (an arc length so steep that neighbouring floats straddle it).
  float best_t = 0.0f, best_error = kInfF;
  // Evaluates the arc length at t and narrows the bracket; true when t is close enough.
  float a = 0.0f;
  auto measure = [&](float t) {
    a = integrate_speed(k, clamp(t, 0.0f, 1.0f), m);
    const float error = std::fabs(a - s);
    if (error < best_error) {
      best_error = error;
      best_t = t;
    }
    if (a < s) lo = t;
    if (a > s) hi = t;
    return error <= tolerance;
  };

  float t = s / total;
  bool measured = false;  // whether a holds the arc length at t
  for (int iteration = 0; iteration < 8; ++iteration) {
    const float v = norm(velocity(k, t));
    if (v <= kEpsF) break;
    const bool close = measure(t);
    measured = true;
    const float next = clamp(t - (a - s) / v, 0.0f, 1.0f);
    // Each step is a function of t alone, so once t repeats (to the bit, signed zeros included) every
    // later step would repeat it too.
    if (std::bit_cast<std::uint32_t>(next) == std::bit_cast<std::uint32_t>(t)) {
      if (close) return t;
      break;
    }
    t = next;
    measured = false;
  }
  if (!measured && measure(t)) return t;

  // Safeguarded steps from the last iterate, which is now an end of the bracket or within it.
  for (int step = 0; step < 64; ++step) {
    const float v = norm(velocity(k, t));
    float next = v > kEpsF ? t - (a - s) / v : lo;
    if (!(lo < next && next < hi)) {
      next = (lo + hi) * 0.5f;
      if (!(lo < next && next < hi)) break;  // lo and hi are neighbouring floats
    }
    t = next;
    if (measure(t)) return t;
  }
  return best_t;
}

// Any kind: the point at the parameter its own t_at_distance gives.
template <Curve K>
Vec3f point_at_distance(const K& k, float s) {
  return point(k, t_at_distance(k, s));
}

}  // namespace tarnwick::curves
