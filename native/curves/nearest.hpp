// The nearest point of a curve to a query by sampling: a coarse pass over N + 1 evenly spaced parameters,
// then 40 ternary steps inside the two intervals around the best sample. It finds the true nearest point
// when the coarse spacing separates the local minima, which holds for the low-degree pieces it is used on.
#pragma once
#include <cmath>
#include <cstddef>

#include "curves/curve.hpp"

namespace tarnwick::curves {

template <Curve K>
Nearest sampled_nearest(const K& k, Vec3f query, std::size_t n) {
  const float count = static_cast<float>(n);
  // Only a strictly smaller distance replaces the best, so among equal samples the earliest wins, and
  // all-NaN distances keep parameter 0.
  float best = kInfF, best_t = 0.0f;
  for (std::size_t i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / count;
    const float d = distance_sq(query, point(k, t));
    if (d < best) {
      best = d;
      best_t = t;
    }
  }
  const float spacing = 1.0f / count;
  float lo = std::fmax(best_t - spacing, 0.0f), hi = std::fmin(best_t + spacing, 1.0f);
  for (int step = 0; step < 40; ++step) {
    const float third = (hi - lo) / 3.0f;
    const float m1 = lo + third, m2 = hi - third;
    // A tie or a NaN moves the lower bound.
    if (distance_sq(query, point(k, m1)) < distance_sq(query, point(k, m2)))
      hi = m2;
    else
      lo = m1;
  }
  const float t = (lo + hi) * 0.5f;
  const Vec3f p = point(k, t);
  return {t, p, distance_sq(query, p)};
}

// Every kind offers `nearest(k, query)`; the distances follow from it.
template <Curve K>
float distance_sq(const K& k, Vec3f query) {
  return nearest(k, query).dist_sq;
}
template <Curve K>
float distance(const K& k, Vec3f query) {
  return std::sqrt(nearest(k, query).dist_sq);
}

}  // namespace tarnwick::curves
