// Operations of the parameter range record. All single precision.
#pragma once
#include <cmath>

#include "curves/curve.hpp"

namespace tarnwick::curves {

constexpr Interval unit_interval() { return {0.0f, 1.0f}; }
constexpr Interval all_interval() { return {-kInfF, kInfF}; }

constexpr float span(const Interval& r) { return r.max - r.min; }
// t limited to the range; an empty range or a NaN bound throws InternalError, a NaN t passes through.
inline float clamp(const Interval& r, float t) { return clamp_checked(t, r.min, r.max); }
constexpr float lerp(const Interval& r, float s) { return s * (r.max - r.min) + r.min; }
constexpr bool contains(const Interval& r, float t) { return r.min <= t && t <= r.max; }
inline bool is_finite(const Interval& r) { return std::isfinite(r.min) && std::isfinite(r.max); }

}  // namespace tarnwick::curves
