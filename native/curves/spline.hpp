// The uniform Catmull-Rom spline. Segment i runs from P[i] to P[i+1] with P[i-1] and P[i+2] as outer
// neighbours (indices clamped to the list, so the end points stand in for missing neighbours); each of the
// n - 1 segments takes an equal share of [0, 1], and the parameter is clamped by the segment selection.
#pragma once
#include <cstddef>

#include "curves/arc_length.hpp"
#include "curves/curve.hpp"
#include "curves/nearest.hpp"
#include "curves/trim.hpp"

namespace tarnwick::curves {

Vec3f point(const Spline& s, float t);
Vec3f velocity(const Spline& s, float t);
Vec3f acceleration(const Spline& s, float t);

// Eight sub-intervals per segment, at least 16.
inline std::size_t quadrature_intervals(const Spline& s) {
  const std::size_t n = s.points.size();
  const std::size_t per_segments = n > 1 ? 8 * (n - 1) : 0;
  return per_segments > 16 ? per_segments : 16;
}

// At least the acceleration anywhere on the segments that [lo, hi] touches.
float acceleration_bound(const Spline& s, float lo, float hi);
// The box of the curve itself: a Catmull-Rom segment leaves the box of its points where a neighbour pulls
// it outwards, so each segment's extrema along each axis are found from the roots of its derivative.
collision::Cuboid aabb(const Spline& s);
// An empty spline is infinitely far from everything; a one-point spline is that point.
Nearest nearest(const Spline& s, Vec3f query);
// A new spline through the cut points and the interior points strictly between them.
Spline subcurve(const Spline& s, float t0, float t1);

}  // namespace tarnwick::curves
