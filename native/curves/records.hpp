// The curve records. A curve is nothing but its control points (a fixed array for the Bézier kinds, a list
// of any length for splines and polylines); every other quantity is computed from them on demand. The
// parameter domain of every curve is [0, 1].
#pragma once
#include <array>
#include <vector>

#include "vector_math/fvec.hpp"

namespace tarnwick::curves {

using vm::Vec3f;

// A parameter range; no order between the bounds is enforced.
struct Interval {
  float min;
  float max;
};

// A curve point found for a query: its parameter, the point and the squared distance to the query.
struct Nearest {
  float t;
  Vec3f point;
  float dist_sq;
};

// A Bézier curve of degree N - 1, evaluated by de Casteljau's construction.
template <int N>
struct Bezier {
  std::array<Vec3f, N> points;
};
using QuadraticBezier = Bezier<3>;
using CubicBezier = Bezier<4>;

// A uniform Catmull-Rom spline through its points; the end points stand in for the missing neighbours.
struct Spline {
  std::vector<Vec3f> points;
};

// The piecewise-linear path through its vertices; each segment takes an equal share of the parameter.
struct Polyline {
  std::vector<Vec3f> points;
};

}  // namespace tarnwick::curves
