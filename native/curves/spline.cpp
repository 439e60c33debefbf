#include "curves/spline.hpp"

namespace tarnwick::curves {

namespace {

// The four points of the segment holding t, and the local parameter.
struct Span {
  Vec3f a, b, c, d;
  float s;
};
Span span_at(const Spline& sp, float t) {
  const std::size_t n = sp.points.size();
  const SegmentAt seg = segment_at(t, n);
  const auto at = [&](std::size_t i) { return sp.points[i < n ? i : n - 1]; };
  return {seg.i == 0 ? sp.points[0] : sp.points[seg.i - 1], sp.points[seg.i], at(seg.i + 1), at(seg.i + 2), seg.s};
}
// The cubic and quadratic coefficients of the segment polynomial (times two).
Vec3f cubic_term(const Span& p) { return ((3.0f * p.b - p.a) - 3.0f * p.c) + p.d; }
Vec3f quadratic_term(const Span& p) { return (4.0f * p.c + (2.0f * p.a - 5.0f * p.b)) - p.d; }

}  // namespace

Vec3f point(const Spline& sp, float t) {
  const std::size_t n = sp.points.size();
  if (n == 0) return {0, 0, 0};
  if (n == 1) return sp.points[0];
  const Span p = span_at(sp, t);
  const float s = p.s;
  return 0.5f * (cubic_term(p) * (s * s * s) + (quadratic_term(p) * (s * s) + ((p.c - p.a) * s + 2.0f * p.b)));
}

Vec3f velocity(const Spline& sp, float t) {
  const std::size_t n = sp.points.size();
  if (n <= 1) return {0, 0, 0};
  const Span p = span_at(sp, t);
  const float s = p.s;
  const Vec3f d = 0.5f * (cubic_term(p) * (3.0f * (s * s)) + (quadratic_term(p) * (2.0f * s) + (p.c - p.a)));
  return d * static_cast<float>(n - 1);
}

Vec3f acceleration(const Spline& sp, float t) {
  const std::size_t n = sp.points.size();
  if (n <= 1) return {0, 0, 0};
  const Span p = span_at(sp, t);
  const float scale = static_cast<float>(n - 1);
  return 0.5f * (cubic_term(p) * (6.0f * p.s) + quadratic_term(p) * 2.0f) * (scale * scale);
}

Nearest nearest(const Spline& sp, Vec3f query) {
  const std::size_t n = sp.points.size();
  if (n == 0) return {0.0f, {0, 0, 0}, kInfF};
  if (n == 1) return {0.0f, sp.points[0], distance_sq(query, sp.points[0])};
  return sampled_nearest(sp, query, 16 * (n - 1));
}

Spline subcurve(const Spline& sp, float t0, float t1) { return point_list_subcurve(sp, t0, t1); }

}  // namespace tarnwick::curves
