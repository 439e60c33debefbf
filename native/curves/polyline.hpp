// The polyline: straight segments between consecutive vertices, each taking an equal share of [0, 1]
// whatever its length. Its arc length, parameter at a distance and nearest point are exact, so it offers
// its own overloads of those instead of quadrature and sampling.
#pragma once
#include <vector>

#include "collision/shapes.hpp"
#include "curves/arc_length.hpp"
#include "curves/curve.hpp"
#include "curves/nearest.hpp"
#include "curves/trim.hpp"

namespace tarnwick::curves {

Vec3f point(const Polyline& p, float t);
// The direction of the segment holding t, times n - 1; at an interior vertex, the segment starting there.
Vec3f velocity(const Polyline& p, float t);
inline Vec3f acceleration(const Polyline&, float) { return {0, 0, 0}; }

// The segment lengths summed in order from negative zero: a polyline with no segment has length -0.
float length(const Polyline& p);
float arc_length_to(const Polyline& p, float t);
// Walks the segments; a distance landing exactly on a vertex maps to the end of the earlier segment, and
// zero-length segments are passed over. Throws InternalError when the length is NaN.
float t_at_distance(const Polyline& p, float s);
// Exact projection on every segment; ties keep the earlier segment.
Nearest nearest(const Polyline& p, Vec3f query);
Polyline subcurve(const Polyline& p, float t0, float t1);
std::vector<collision::LineSegment> segments(const Polyline& p);

}  // namespace tarnwick::curves
