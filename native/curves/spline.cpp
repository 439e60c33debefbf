#include "curves/spline.hpp"

#include <cmath>
#include <limits>

namespace tarnwick::curves {

namespace {

// The four points of the segment holding t, and the local parameter.
struct Span {
  Vec3f a, b, c, d;
  float s;
};
Span span_of(const Spline& sp, std::size_t i, float s) {
  const std::size_t n = sp.points.size();
  const auto at = [&](std::size_t j) { return sp.points[j < n ? j : n - 1]; };
  return {i == 0 ? sp.points[0] : sp.points[i - 1], sp.points[i], at(i + 1), at(i + 2), s};
}
// Kept apart from span_of: this one sits in every evaluation, and folding the two together costs the
// evaluation loops a fifth of their speed.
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

// The acceleration of a segment is linear in the local parameter, (3 c3 s + c2)(n - 1)^2 with the cubic and
// quadratic terms of the point formula, so it is largest at one of the segment's ends.
float acceleration_bound(const Spline& sp, float lo, float hi) {
  const std::size_t n = sp.points.size();
  if (n < 2) return 0.0f;
  float bound = 0.0f;
  for (std::size_t i = segment_at(lo, n).i, last = segment_at(hi, n).i; i <= last; ++i) {
    const Span p = span_of(sp, i, 0.0f);
    const Vec3f c3 = cubic_term(p), c2 = quadratic_term(p);
    bound = std::fmax(bound, std::fmax(norm(c2), norm(3.0f * c3 + c2)));
  }
  const float scale = static_cast<float>(n - 1);
  return bound * (scale * scale);
}

namespace {

// Roots in (0, 1) of qa s^2 + qb s + qc, in double precision by the cancellation-free formula.
int unit_roots(double qa, double qb, double qc, double roots[2]) {
  int count = 0;
  const auto keep = [&](double r) {
    if (r > 0.0 && r < 1.0) roots[count++] = r;
  };
  if (qa == 0.0) {
    if (qb != 0.0) keep(-qc / qb);
    return count;
  }
  const double disc = qb * qb - 4.0 * qa * qc;
  if (!(disc >= 0.0)) return count;
  const double q = -0.5 * (qb + std::copysign(std::sqrt(disc), qb));
  keep(q / qa);
  if (q != 0.0) keep(qc / q);
  return count;
}

// The nearest float at or below v, and at or above it.
float round_down(double v) {
  const float f = static_cast<float>(v);
  return static_cast<double>(f) > v ? std::nextafter(f, -std::numeric_limits<float>::infinity()) : f;
}
float round_up(double v) {
  const float f = static_cast<float>(v);
  return static_cast<double>(f) < v ? std::nextafter(f, std::numeric_limits<float>::infinity()) : f;
}

}  // namespace

// The curve passes through every point, and between two points it can only reach further at a root of the
// segment's derivative. Those extrema are computed in double precision from the stored points, the box is
// rounded outwards to single precision, and its half extents are widened until center +- half extent holds
// the rounded bounds. It bounds the curve the points define; `point` itself, evaluated in single
// precision, can stray from that curve by its rounding, a few units in the last place.
collision::Cuboid aabb(const Spline& sp) {
  const std::size_t n = sp.points.size();
  if (n < 2) return curves::aabb<Spline>(sp);
  constexpr double inf = std::numeric_limits<double>::infinity();
  double lo[3] = {inf, inf, inf}, hi[3] = {-inf, -inf, -inf};
  // A NaN value fails both comparisons and is skipped, as in the box of the control points.
  const auto take = [&](int axis, double v) {
    if (v < lo[axis]) lo[axis] = v;
    if (v > hi[axis]) hi[axis] = v;
  };
  for (const Vec3f& p : sp.points)
    for (int axis = 0; axis < 3; ++axis) take(axis, p[axis]);
  const auto at = [&](std::size_t i) { return sp.points[i < n ? i : n - 1]; };
  for (std::size_t i = 0; i + 1 < n; ++i) {
    const Vec3f pa = i == 0 ? sp.points[0] : sp.points[i - 1], pb = sp.points[i], pc = at(i + 1), pd = at(i + 2);
    for (int axis = 0; axis < 3; ++axis) {
      const double a = pa[axis], b = pb[axis], c = pc[axis], d = pd[axis];
      // point(s) = b + (c1 s + c2 s^2 + c3 s^3) / 2 on this segment
      const double c3 = ((3.0 * b - a) - 3.0 * c) + d, c2 = (4.0 * c + (2.0 * a - 5.0 * b)) - d, c1 = c - a;
      double roots[2];
      const int count = unit_roots(3.0 * c3, 2.0 * c2, c1, roots);
      for (int r = 0; r < count; ++r) {
        const double s = roots[r];
        take(axis, b + 0.5 * (s * (c1 + s * (c2 + s * c3))));
      }
    }
  }
  Vec3f low, high;
  for (int axis = 0; axis < 3; ++axis) {
    low[axis] = round_down(lo[axis]);
    high[axis] = round_up(hi[axis]);
  }
  const Vec3f center = (low + high) * 0.5f;
  Vec3f half = (high - low) * 0.5f;
  for (int axis = 0; axis < 3; ++axis) {
    if (!std::isfinite(center[axis]) || !std::isfinite(half[axis])) continue;
    while (static_cast<double>(center[axis]) - half[axis] > low[axis] ||
           static_cast<double>(center[axis]) + half[axis] < high[axis])
      half[axis] = std::nextafter(half[axis], std::numeric_limits<float>::infinity());
  }
  return collision::unit_axes_box(center, half);
}

Nearest nearest(const Spline& sp, Vec3f query) {
  const std::size_t n = sp.points.size();
  if (n == 0) return {0.0f, {0, 0, 0}, kInfF};
  if (n == 1) return {0.0f, sp.points[0], distance_sq(query, sp.points[0])};
  return sampled_nearest(sp, query, 16 * (n - 1));
}

Spline subcurve(const Spline& sp, float t0, float t1) { return point_list_subcurve(sp, t0, t1); }

}  // namespace tarnwick::curves
