// The nearest point of a curve to a query by sampling: a coarse pass over N + 1 evenly spaced parameters,
// then 40 ternary steps inside the two intervals around a coarse local minimum.
//
// The best sample alone is not enough: a closed or looping curve, or one whose branches pass near each
// other, can have its best sample on the wrong branch while the true minimum sits around another local
// minimum of the samples (the two ends of a closed curve are the classic case). So every local minimum of
// the coarse pass, the two ends included (each compared with its one neighbour), is a candidate. The best
// sample's interval is refined first, exactly as a single-candidate search would; another candidate is
// refined only when the speed bound of the curve says its interval could hold a point nearer than the best
// so far, and it replaces the first answer only when nearer by more than a margin of 2^-17 (7.6e-6) of the
// curve's extent (the largest side of the box of its points): an answer already that close to the true
// minimum stays what it was, bit for bit, rather than trade places with an equally near one on rounding.
#pragma once
#include <cmath>
#include <cstddef>
#include <vector>

#include "curves/curve.hpp"

namespace tarnwick::curves {

// A kind searched by sampling also says how fast it can move: `speed_bound(k, lo, hi)` is at least
// |velocity(k, t)| for every t in [lo, hi] (a subrange of [0, 1]).
template <class K>
concept SampledCurve = Curve<K> && requires(const K& k, float t) {
  { speed_bound(k, t, t) } -> std::same_as<float>;
};

// Forty ternary steps on [max(t - h, 0), min(t + h, 1)]; the midpoint of the final interval.
template <Curve K>
Nearest ternary_nearest(const K& k, Vec3f query, float t, float h) {
  float lo = std::fmax(t - h, 0.0f), hi = std::fmin(t + h, 1.0f);
  for (int step = 0; step < 40; ++step) {
    const float third = (hi - lo) / 3.0f;
    const float m1 = lo + third, m2 = hi - third;
    // A tie or a NaN moves the lower bound.
    if (distance_sq(query, point(k, m1)) < distance_sq(query, point(k, m2)))
      hi = m2;
    else
      lo = m1;
  }
  const float mid = (lo + hi) * 0.5f;
  const Vec3f p = point(k, mid);
  return {mid, p, distance_sq(query, p)};
}

// The largest side of the box of the control points.
template <Curve K>
float control_extent(const K& k) {
  Vec3f lo{kInfF, kInfF, kInfF}, hi{-kInfF, -kInfF, -kInfF};
  for (const Vec3f& p : k.points) {
    lo = vm::f32::vmin(p, lo);
    hi = vm::f32::vmax(p, hi);
  }
  const Vec3f side = hi - lo;
  return std::fmax(std::fmax(side.x, side.y), side.z);
}

template <SampledCurve K>
Nearest sampled_nearest(const K& k, Vec3f query, std::size_t n) {
  const float count = static_cast<float>(n);
  const float spacing = 1.0f / count;
  // The farthest the curve can get from a sample within the interval refined around it, with a little
  // room for rounding: a candidate whose sample is farther than best + reach cannot win.
  const auto reach = [&](float t) {
    return speed_bound(k, std::fmax(t - spacing, 0.0f), std::fmin(t + spacing, 1.0f)) * spacing * 1.001f;
  };
  struct Candidate {
    float t, d;
  };
  // The candidates that could still beat the running best; a few fit inline, more spill to the heap.
  Candidate inline_candidates[8];
  std::size_t inline_count = 0;
  std::vector<Candidate> spilled;
  // Only a strictly smaller distance replaces the best, so among equal samples the earliest wins, and
  // all-NaN distances keep parameter 0.
  float best = kInfF, best_t = 0.0f;
  const auto consider = [&](float t, float d) {
    if (!(std::sqrt(d) - reach(t) < std::sqrt(best))) return;
    if (inline_count < 8)
      inline_candidates[inline_count++] = {t, d};
    else
      spilled.push_back({t, d});
  };
  // A sample is a local minimum when strictly below its predecessor and not above its successor, so a
  // run of equal samples offers only its first; a missing neighbour counts as +inf.
  float before = kInfF, here = kInfF, here_t = 0.0f;
  for (std::size_t i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / count;
    const float d = distance_sq(query, point(k, t));
    if (i > 0 && here < before && here <= d) consider(here_t, here);
    if (d < best) {
      best = d;
      best_t = t;
    }
    before = here;
    here = d;
    here_t = t;
  }
  if (here < before) consider(here_t, here);

  Nearest result = ternary_nearest(k, query, best_t, spacing);
  const std::size_t total = inline_count + spilled.size();
  if (total <= 1) return result;  // the best sample is the only candidate
  // A rival must come closer than the first answer by the margin, and then closer than any rival so far.
  const float margin = control_extent(k) * 0x1p-17f;
  const float first = std::sqrt(result.dist_sq) - margin;
  if (!(first > 0.0f)) return result;
  float bar = first * first;
  for (std::size_t c = 0; c < total; ++c) {
    const Candidate cand = c < inline_count ? inline_candidates[c] : spilled[c - inline_count];
    if (cand.t == best_t) continue;
    const float floor = std::sqrt(cand.d) - reach(cand.t);
    if (floor > 0.0f && !(floor * floor < bar)) continue;
    const Nearest other = ternary_nearest(k, query, cand.t, spacing);
    if (other.dist_sq < bar) {
      result = other;
      bar = other.dist_sq;
    }
  }
  return result;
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
