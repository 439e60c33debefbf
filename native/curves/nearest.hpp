// The nearest point of a curve to a query by sampling: a coarse pass over N + 1 evenly spaced parameters,
// then 40 ternary steps inside the two intervals around a coarse local minimum.
//
// The best sample alone is not enough: a closed or looping curve, or one whose branches pass near each
// other, can have its best sample on the wrong branch while the true minimum sits around another local
// minimum of the samples (the two ends of a closed curve are the classic case). So every local minimum of
// the coarse pass, the two ends included (each compared with its one neighbour), is a candidate. The best
// sample's interval is refined first, exactly as a single-candidate search would. Another candidate is
// refined only when the chords to its neighbouring samples, widened by how far the curve can bow away from
// them, say its interval could hold a point nearer than the best so far; and it replaces the first answer
// only when nearer by more than a margin of 2^-17 (7.6e-6) of the curve's extent (the largest side of the
// box of its points), so that an answer already that close to the true minimum stays what it was, bit for
// bit, rather than trade places with an equally near one on rounding.
#pragma once
#include <cmath>
#include <cstddef>
#include <vector>

#include "curves/curve.hpp"

namespace tarnwick::curves {

// A kind searched by sampling also says how sharply it can turn: `acceleration_bound(k, lo, hi)` is at
// least |acceleration(k, t)| for every t in [lo, hi] (a subrange of [0, 1]).
template <class K>
concept SampledCurve = Curve<K> && requires(const K& k, float t) {
  { acceleration_bound(k, t, t) } -> std::same_as<float>;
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

// The distance from q to the segment [a, b] (a degenerate segment is its start).
inline float segment_distance(Vec3f q, Vec3f a, Vec3f b) {
  const Vec3f d = b - a;
  const float dd = dot(d, d);
  const float r = dd > 0.0f ? clamp(dot(d, q - a) / dd, 0.0f, 1.0f) : 0.0f;
  return std::sqrt(distance_sq(q, a + d * r));
}

template <SampledCurve K>
Nearest sampled_nearest(const K& k, Vec3f query, std::size_t n) {
  const float count = static_cast<float>(n);
  const float spacing = 1.0f / count;
  // The acceleration bound over the bracket around a sample: between two samples the curve strays from
  // their chord by at most bend * spacing^2 / 8, which bounds from below how near the bracket can come.
  const auto bend_at = [&](float t) {
    return acceleration_bound(k, std::fmax(t - spacing, 0.0f), std::fmin(t + spacing, 1.0f)) * 1.001f;
  };
  struct Candidate {
    float t, d, floor;
  };
  // The candidates that could still beat the running best; a few fit inline, more spill to the heap.
  Candidate inline_candidates[8];
  std::size_t inline_count = 0;
  std::vector<Candidate> spilled;
  // Only a strictly smaller distance replaces the best, so among equal samples the earliest wins, and
  // all-NaN distances keep parameter 0.
  float best = kInfF, best_t = 0.0f;
  // A sample is a local minimum when strictly below its predecessor and not above its successor, so a
  // run of equal samples offers only its first; a missing neighbour counts as +inf (and has no chord).
  float before = kInfF, here = kInfF, here_t = 0.0f;
  Vec3f before_p{}, here_p{};
  const auto consider = [&](bool has_before, bool has_after, Vec3f after_p) {
    float chord = kInfF;
    if (has_before) chord = segment_distance(query, before_p, here_p);
    if (has_after) chord = std::fmin(chord, segment_distance(query, here_p, after_p));
    const float floor = chord - bend_at(here_t) * (spacing * spacing * 0.125f);
    if (!(floor < std::sqrt(best))) return;
    if (inline_count < 8)
      inline_candidates[inline_count++] = {here_t, here, floor};
    else
      spilled.push_back({here_t, here, floor});
  };
  for (std::size_t i = 0; i <= n; ++i) {
    const float t = static_cast<float>(i) / count;
    const Vec3f p = point(k, t);
    const float d = distance_sq(query, p);
    if (i > 0 && here < before && here <= d) consider(i > 1, true, p);
    if (d < best) {
      best = d;
      best_t = t;
    }
    before = here;
    here = d;
    here_t = t;
    before_p = here_p;
    here_p = p;
  }
  if (here < before) consider(n > 0, false, here_p);

  Nearest result = ternary_nearest(k, query, best_t, spacing);
  // Ternary steps find the minimum of a bracket only when the distance has a single minimum in it. Where
  // the speed can vanish inside the bracket (a cusp, or a near-cusp where the curve doubles back within one
  // sample spacing) the curve can pass the query twice within it. The speed at the sample less the
  // acceleration bound times the spacing bounds the speed across the bracket from below; where that is not
  // positive the bracket gets six more samples a quarter spacing apart, and one nearer than the answer so
  // far is refined over its own quarter spacing.
  const auto may_fold = [&](float t) { return !(norm(velocity(k, t)) > bend_at(t) * spacing); };
  const float quarter = spacing * 0.25f;
  const auto probe = [&](float t, auto&& refine) {
    for (int j = -3; j <= 3; ++j) {
      const float u = t + static_cast<float>(j) * quarter;
      if (j == 0 || u < 0.0f || u > 1.0f) continue;
      if (distance_sq(query, point(k, u)) < result.dist_sq) refine(u, quarter);
    }
  };
  const bool fold = may_fold(best_t);
  const std::size_t total = inline_count + spilled.size();
  if (total <= 1 && !fold) return result;  // the best sample is the only candidate
  // A rival must come closer than the first answer by the margin, and then closer than any rival so far.
  const float margin = control_extent(k) * 0x1p-17f;
  const float first = std::sqrt(result.dist_sq) - margin;
  if (!(first > 0.0f)) return result;
  float bar = first * first;
  const auto rival = [&](float t, float h) {
    const Nearest other = ternary_nearest(k, query, t, h);
    if (other.dist_sq < bar) {
      result = other;
      bar = other.dist_sq;
    }
  };
  if (fold) probe(best_t, rival);
  for (std::size_t c = 0; c < total; ++c) {
    const Candidate cand = c < inline_count ? inline_candidates[c] : spilled[c - inline_count];
    if (cand.t == best_t) continue;
    if (cand.floor > 0.0f && !(cand.floor * cand.floor < bar)) continue;
    rival(cand.t, spacing);
    if (may_fold(cand.t)) probe(cand.t, rival);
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
