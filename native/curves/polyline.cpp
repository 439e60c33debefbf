/*
 * Evaluates a polyline as straight segments, locating t through segment_at's segment index i and
 * local fraction s. Lengths, parameters at a distance and nearest points are computed exactly by
 * walking the segments in order. With no points, point is the origin and nearest is infinitely
 * far; a single point gives a constant curve with zero velocity.
 */
#include "curves/polyline.hpp"

#include <cmath>

namespace tarnwick::curves {

Vec3f point(const Polyline& p, float t) {
  const std::size_t n = p.points.size();
  if (n == 0) return {0, 0, 0};
  if (n == 1) return p.points[0];
  const SegmentAt seg = segment_at(t, n);
  return p.points[seg.i + 1] * seg.s + p.points[seg.i] * (1.0f - seg.s);
}

Vec3f velocity(const Polyline& p, float t) {
  const std::size_t n = p.points.size();
  if (n < 2) return {0, 0, 0};
  const SegmentAt seg = segment_at(t, n);
  // Scaled by n - 1 because each segment spans 1/(n - 1) of t: in a three-point line, a segment
  // from (0,0,0) to (2,0,0) has velocity (4,0,0).
  return (p.points[seg.i + 1] - p.points[seg.i]) * static_cast<float>(n - 1);
}

float length(const Polyline& p) {
  float total = -0.0f;
  for (std::size_t k = 0; k + 1 < p.points.size(); ++k) total += norm(p.points[k + 1] - p.points[k]);
  return total;
}

float arc_length_to(const Polyline& p, float t) {
  const std::size_t n = p.points.size();
  if (n < 2) return 0.0f;
  const SegmentAt seg = segment_at(clamp(t, 0.0f, 1.0f), n);
  float before = 0.0f;
  for (std::size_t k = 0; k < seg.i; ++k) before += norm(p.points[k + 1] - p.points[k]);
  return before + norm(p.points[seg.i + 1] - p.points[seg.i]) * seg.s;
}

float t_at_distance(const Polyline& p, float s) {
  const std::size_t n = p.points.size();
  if (n < 2) return 0.0f;
  s = clamp_checked(s, 0.0f, length(p));
  const std::size_t last = n - 2;
  float passed = 0.0f;
  for (std::size_t k = 0;; ++k) {
    const float len = norm(p.points[k + 1] - p.points[k]);
    // The k == last test ends the walk on the final segment even when rounding leaves s above
    // passed + len. With segment lengths 1 and 3 and s = 2, k = 1 gives r = 1/3 and t = (1/3 + 1)
    // / 2 ≈ 0.667.
    if (k == last || s <= passed + len) {
      const float r = std::fmax((s - passed) / len, 0.0f);
      const float local = len > kEpsF ? std::fmin(r, 1.0f) : 0.0f;
      return (local + static_cast<float>(k)) / static_cast<float>(n - 1);
    }
    passed = passed + len;
  }
}

Nearest nearest(const Polyline& p, Vec3f query) {
  const std::size_t n = p.points.size();
  if (n == 0) return {0.0f, {0, 0, 0}, kInfF};
  if (n == 1) return {0.0f, p.points[0], distance_sq(query, p.points[0])};
  Nearest best{0.0f, p.points[0], kInfF};
  const float last = static_cast<float>(n - 1);
  for (std::size_t k = 0; k + 1 < n; ++k) {
    const Vec3f a = p.points[k], b = p.points[k + 1];
    const Vec3f d = b - a;
    const float dd = dot(d, d);
    // A segment whose squared length is at most kEpsF projects onto its start.
    const float r = dd <= kEpsF ? 0.0f : clamp(dot(d, query - a) / dd, 0.0f, 1.0f);
    const Vec3f c = b * r + a * (1.0f - r);
    const float e = distance_sq(query, c);
    if (e < best.dist_sq) best = {(r + static_cast<float>(k)) / last, c, e};
  }
  return best;
}

Polyline subcurve(const Polyline& p, float t0, float t1) { return point_list_subcurve(p, t0, t1); }

std::vector<collision::LineSegment> segments(const Polyline& p) {
  std::vector<collision::LineSegment> out;
  if (p.points.size() < 2) return out;
  out.reserve(p.points.size() - 1);
  for (std::size_t k = 0; k + 1 < p.points.size(); ++k) out.push_back({p.points[k], p.points[k + 1]});
  return out;
}

}  // namespace tarnwick::curves
