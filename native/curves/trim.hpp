// Trimming: each kind defines `subcurve(k, t0, t1)`; the truncations and the split at a parameter are that
// one operation with a fixed end. Splines and polylines share the rule that picks a new point list.
#pragma once
#include <cmath>
#include <utility>

#include "curves/curve.hpp"

namespace tarnwick::curves {

template <class K>
concept Trimmable = Curve<K> && requires(const K& k, float t) {
  { subcurve(k, t, t) } -> std::same_as<K>;
};

template <Trimmable K>
K truncate_start(const K& k, float t0) {
  return subcurve(k, t0, 1.0f);
}
template <Trimmable K>
K truncate_end(const K& k, float t1) {
  return subcurve(k, 0.0f, t1);
}
template <Trimmable K>
std::pair<K, K> split_at(const K& k, float t) {
  return {subcurve(k, 0.0f, t), subcurve(k, t, 1.0f)};
}

// Both parameters clamped to [0, 1], then ordered: a sub-curve never runs backwards.
inline std::pair<float, float> trim_range(float t0, float t1) {
  t0 = clamp(t0, 0.0f, 1.0f);
  t1 = clamp(t1, 0.0f, 1.0f);
  return {std::fmin(t0, t1), std::fmax(t0, t1)};
}

// The cut points at lo and hi with every interior point strictly between them (by more than the epsilon)
// in order; at least two points whenever the curve has two.
template <Curve K>
K point_list_subcurve(const K& k, float t0, float t1) {
  const std::size_t n = k.points.size();
  if (n < 2) return k;
  const auto [lo, hi] = trim_range(t0, t1);
  K out;
  out.points.push_back(point(k, lo));
  const float last = static_cast<float>(n - 1);
  for (std::size_t j = 1; j + 1 < n; ++j) {
    const float u = static_cast<float>(j) / last;
    if (lo + kEpsF < u && u < hi - kEpsF) out.points.push_back(k.points[j]);
  }
  out.points.push_back(point(k, hi));
  return out;
}

}  // namespace tarnwick::curves
