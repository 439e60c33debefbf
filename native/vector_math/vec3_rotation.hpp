// Vec3 operations whose results are rotation matrices, or that read a direction out of one. They live
// apart from dvec.hpp because they need the matrix and quaternion types.
#pragma once
#include <cmath>

#include "vector_math/dmat3.hpp"
#include "vector_math/dquat.hpp"
#include "vector_math/dvec.hpp"

namespace tarnwick::vm {

// Why a rotation between two directions could not be formed; the binding turns each into its message.
enum class RotationArcError { None, ZeroDirection, ZeroReference };

struct RotationArcMatrix {
  DMat3 matrix;
  RotationArcError error;
};

// The rotation that turns the direction of `ref` onto the direction of `dir`. Lengths below 1e-10 leave
// the direction undefined. Parallel directions give the identity; opposite ones (and a NaN cosine) a half
// turn about an axis perpendicular to `ref`, chosen from whichever of X and Y is further from it. The half
// turn's w is cos(pi/2) as a double, not 0, so it equals the axis-angle form exactly.
inline RotationArcMatrix rotation_between_directions(const DVec3& dir, const DVec3& ref) {
  double dir_len = length(dir);
  if (dir_len < 1e-10) return {kMat3Identity, RotationArcError::ZeroDirection};
  double ref_len = length(ref);
  if (ref_len < 1e-10) return {kMat3Identity, RotationArcError::ZeroReference};
  DVec3 d = dir / dir_len;
  DVec3 r = ref / ref_len;
  DVec3 c = cross(r, d);
  double cosine = dot(d, r);
  double sine = length(c);
  if (sine < 1e-10) {
    if (cosine > 0.0) return {kMat3Identity, RotationArcError::None};
    DVec3 p = std::fabs(r.c[0]) < 0.9 ? cross(r, DVec3{1.0, 0.0, 0.0}) : cross(r, DVec3{0.0, 1.0, 0.0});
    p = p * (1.0 / length(p));
    return {mat3_from_quat(DQuat{{p.c[0], p.c[1], p.c[2], 6.123233995736766e-17}}), RotationArcError::None};
  }
  DVec3 axis = c / sine;
  double theta = std::atan2(sine, cosine);
  return {mat3_from_quat(as_quat(axis_angle_quat(axis, theta))), RotationArcError::None};
}

// The point at `radius` along the rotated X axis. The full product keeps the other two columns in play, so
// a non-finite entry anywhere in the matrix still shows in the result.
constexpr DVec3 from_spherical(const DMat3& rotation, double radius) {
  return (rotation * DVec3{1.0, 0.0, 0.0}) * radius;
}

}  // namespace tarnwick::vm
