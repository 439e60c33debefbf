// Double-precision 3-D affine transform: a linear part m (rotation, scale and shear alike) and a
// translation t, mapping p to m·p + t. It is the 3x4 top of a Mat4 without the constant bottom row.
#pragma once
#include <cmath>

#include "vector_math/dmat3.hpp"
#include "vector_math/dmat4.hpp"
#include "vector_math/dquat.hpp"
#include "vector_math/dvec.hpp"

namespace tarnwick::vm {

struct DAffine3 {
  DMat3 m;
  DVec3 t;
};
static_assert(sizeof(DAffine3) == 12 * sizeof(double));

inline constexpr DAffine3 kAffine3Identity{kMat3Identity, {}};
inline constexpr DAffine3 kAffine3Zero{};

constexpr bool operator==(const DAffine3& a, const DAffine3& b) { return a.m == b.m && a.t == b.t; }
inline bool abs_diff_eq(const DAffine3& a, const DAffine3& b, double bound) {
  return abs_diff_eq(a.m, b.m, bound) && abs_diff_eq(a.t, b.t, bound);
}
inline bool is_finite(const DAffine3& a) { return is_finite(a.m) && is_finite(a.t); }
inline bool is_nan(const DAffine3& a) { return is_nan(a.m) || is_nan(a.t); }

// ---- construction ---------------------------------------------------------------------------------------

constexpr DAffine3 affine3_from_cols(const DVec3& x, const DVec3& y, const DVec3& z, const DVec3& w) {
  return {mat3_from_cols(x, y, z), w};
}
constexpr DAffine3 affine3_from_mat3_translation(const DMat3& m, const DVec3& t) { return {m, t}; }
constexpr DAffine3 affine3_from_mat3(const DMat3& m) { return {m, {}}; }
constexpr DAffine3 affine3_from_translation(const DVec3& t) { return {kMat3Identity, t}; }
constexpr DAffine3 affine3_from_scale(const DVec3& s) { return {mat3_from_diagonal(s), {}}; }
inline DAffine3 affine3_from_quat(const DQuat& q) { return {mat3_from_quat(q), {}}; }
inline DAffine3 affine3_from_axis_angle(const DVec3& axis, double angle) {
  return {mat3_from_axis_angle(axis, angle), {}};
}
inline DAffine3 affine3_from_rotation_x(double angle) { return {mat3_from_rotation_x(angle), {}}; }
inline DAffine3 affine3_from_rotation_y(double angle) { return {mat3_from_rotation_y(angle), {}}; }
inline DAffine3 affine3_from_rotation_z(double angle) { return {mat3_from_rotation_z(angle), {}}; }
inline DAffine3 affine3_from_rotation_translation(const DQuat& q, const DVec3& t) { return {mat3_from_quat(q), t}; }
inline DAffine3 affine3_from_scale_rotation_translation(const DVec3& s, const DQuat& q, const DVec3& t) {
  return {mul_diagonal_scale(mat3_from_quat(q), s), t};
}
// The bottom row of the 4x4 matrix is dropped without a check.
constexpr DAffine3 affine3_from_mat4(const DMat4& m) { return {mat3_from_mat4(m), detail::head3(m.cols[3])}; }
// The 3x3 part is taken as is, scale included.
inline DQuat quat_from_affine3(const DAffine3& a) { return quat_from_mat3(a.m); }

// Unlike the matrix view constructors these normalise the direction, so its length does not matter;
// `up` is still used as given.
inline DAffine3 affine3_look_to_rh(const DVec3& eye, const DVec3& dir, const DVec3& up) {
  ViewBasis v = view_basis(dir * (1.0 / length(dir)), up);
  return {{{{v.s.c[0], v.u.c[0], -v.f.c[0]}, {v.s.c[1], v.u.c[1], -v.f.c[1]}, {v.s.c[2], v.u.c[2], -v.f.c[2]}}},
          {-dot(eye, v.s), -dot(eye, v.u), dot(eye, v.f)}};
}
inline DAffine3 affine3_look_to_lh(const DVec3& eye, const DVec3& dir, const DVec3& up) {
  return affine3_look_to_rh(eye, -dir, up);
}
inline DAffine3 affine3_look_at_rh(const DVec3& eye, const DVec3& center, const DVec3& up) {
  return affine3_look_to_rh(eye, center - eye, up);
}
inline DAffine3 affine3_look_at_lh(const DVec3& eye, const DVec3& center, const DVec3& up) {
  return affine3_look_to_lh(eye, center - eye, up);
}

// ---- application and composition --------------------------------------------------------------------------

constexpr DVec3 transform_point3(const DAffine3& a, const DVec3& p) { return a.m * p + a.t; }
constexpr DVec3 transform_vector3(const DAffine3& a, const DVec3& v) { return a.m * v; }
// a * b applies b first, then a.
constexpr DAffine3 operator*(const DAffine3& a, const DAffine3& b) { return {a.m * b.m, a.m * b.t + a.t}; }
// No singularity test: the linear part's inverse carries its infinities or NaN into the translation.
constexpr DAffine3 inverse(const DAffine3& a) {
  DMat3 m = inverse(a.m);
  return {m, -(m * a.t)};
}

// A mirroring (negative determinant) is attributed to the x scale; zero scales give infinities or NaN.
inline ScaleRotationTranslation to_scale_rotation_translation(const DAffine3& a) {
  double d = determinant(a.m);
  DVec3 scale{length(a.m.cols[0]) * signum(d), length(a.m.cols[1]), length(a.m.cols[2])};
  DMat3 r{{a.m.cols[0] * (1.0 / scale.c[0]), a.m.cols[1] * (1.0 / scale.c[1]), a.m.cols[2] * (1.0 / scale.c[2])}};
  return {scale, quat_from_mat3(r), a.t};
}

}  // namespace tarnwick::vm
