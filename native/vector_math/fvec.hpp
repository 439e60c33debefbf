// The single-precision 3-vector stored in shape and curve records. Values arrive as doubles and are narrowed
// once, rounding to nearest (magnitudes beyond the float range become infinities, NaN stays NaN); reading
// one back widens it exactly.
#pragma once

namespace tarnwick::vm {

struct Vec3f {
  float c[3];
};

constexpr float narrow(double v) { return static_cast<float>(v); }

}  // namespace tarnwick::vm
