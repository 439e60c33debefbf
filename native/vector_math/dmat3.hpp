// Double-precision 3x3 matrix stored column by column: cols[c].c[r] is column c, row r, and a matrix times
// a column vector v is cols[0]·v.x + cols[1]·v.y + cols[2]·v.z summed left to right. It also serves as a
// 2-D homogeneous transform through the Vec2 constructors and transforms.
#pragma once
#include <cmath>
#include <optional>
#include <utility>

#include "vector_math/dquat.hpp"
#include "vector_math/dvec.hpp"
#include "vector_math/euler.hpp"

namespace tarnwick::vm {

struct DMat3 {
  DVec3 cols[3];
};
static_assert(sizeof(DMat3) == 9 * sizeof(double));

inline constexpr DMat3 kMat3Identity{{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {0.0, 0.0, 1.0}}};
inline constexpr DMat3 kMat3Zero{};

constexpr DMat3 mat3_from_cols(const DVec3& x, const DVec3& y, const DVec3& z) { return {{x, y, z}}; }
constexpr DMat3 mat3_from_diagonal(const DVec3& d) {
  return {{{d.c[0], 0.0, 0.0}, {0.0, d.c[1], 0.0}, {0.0, 0.0, d.c[2]}}};
}

template <class F>
constexpr DMat3 map(const DMat3& m, F f) {
  return {{map(m.cols[0], f), map(m.cols[1], f), map(m.cols[2], f)}};
}

constexpr bool operator==(const DMat3& a, const DMat3& b) {
  return a.cols[0] == b.cols[0] && a.cols[1] == b.cols[1] && a.cols[2] == b.cols[2];
}
inline bool abs_diff_eq(const DMat3& a, const DMat3& b, double bound) {
  return abs_diff_eq(a.cols[0], b.cols[0], bound) && abs_diff_eq(a.cols[1], b.cols[1], bound) &&
         abs_diff_eq(a.cols[2], b.cols[2], bound);
}
inline bool is_finite(const DMat3& m) { return is_finite(m.cols[0]) && is_finite(m.cols[1]) && is_finite(m.cols[2]); }
inline bool is_nan(const DMat3& m) { return is_nan(m.cols[0]) || is_nan(m.cols[1]) || is_nan(m.cols[2]); }

// ---- rotations ------------------------------------------------------------------------------------------

inline DMat3 mat3_from_quat(const DQuat& q) {
  DMat3 m;
  quat_rotation_cols(q, m.cols);
  return m;
}
inline DQuat quat_from_mat3(const DMat3& m) { return quat_from_rotation_axes(m.cols[0], m.cols[1], m.cols[2]); }

// The axis must be of unit length; it is not tested.
inline DMat3 mat3_from_axis_angle(const DVec3& axis, double angle) {
  double s = std::sin(angle), c = std::cos(angle);
  double x = axis.c[0], y = axis.c[1], z = axis.c[2];
  double omc = 1.0 - c;
  double xyomc = x * y * omc, xzomc = x * z * omc, yzomc = y * z * omc;
  double xs = x * s, ys = y * s, zs = z * s;
  return {{{x * x * omc + c, xyomc + zs, xzomc - ys},
           {xyomc - zs, y * y * omc + c, yzomc + xs},
           {xzomc + ys, yzomc - xs, z * z * omc + c}}};
}
// Through the quaternion, so an exactly zero vector gives the exact identity.
inline DMat3 mat3_from_scaled_axis(const DVec3& v) { return mat3_from_quat(quat_from_scaled_axis(v)); }

inline DMat3 mat3_from_rotation_x(double angle) {
  double s = std::sin(angle), c = std::cos(angle);
  return {{{1.0, 0.0, 0.0}, {0.0, c, s}, {0.0, -s, c}}};
}
inline DMat3 mat3_from_rotation_y(double angle) {
  double s = std::sin(angle), c = std::cos(angle);
  return {{{c, 0.0, -s}, {0.0, 1.0, 0.0}, {s, 0.0, c}}};
}
inline DMat3 mat3_from_rotation_z(double angle) {
  double s = std::sin(angle), c = std::cos(angle);
  return {{{c, s, 0.0}, {-s, c, 0.0}, {0.0, 0.0, 1.0}}};
}

// The product of the three axis rotations written out once per product shape, in the frame of the
// order's axes i, j, k: g is the leftmost factor's angle, t the rightmost's; odd orders run the even
// expansion on the mirrored axis cycle, which negates every angle.
inline DMat3 mat3_from_euler(EulerOrder order, double a, double b, double c) {
  const EulerParams& prm = euler_params(order);
  auto [i, j, k] = euler_axes(prm);
  double g = prm.intrinsic ? a : c;
  double t = prm.intrinsic ? c : a;
  if (prm.odd) {
    g = -g;
    t = -t;
    b = -b;
  }
  double sg = std::sin(g), cg = std::cos(g);
  double sb = std::sin(b), cb = std::cos(b);
  double st = std::sin(t), ct = std::cos(t);
  double cc = sg * ct, dd = cg * st, ee = sg * st, ff = cg * ct;
  DMat3 m;
  DVec3* M = m.cols;
  if (prm.repeated) {
    M[i].c[i] = cb;
    M[i].c[k] = sg * sb;
    M[i].c[j] = cg * sb;
    M[k].c[i] = st * sb;
    M[k].c[k] = ff - cb * ee;
    M[k].c[j] = -cb * dd - cc;
    M[j].c[i] = -ct * sb;
    M[j].c[k] = cc * cb + dd;
    M[j].c[j] = cb * ff - ee;
  } else {
    M[i].c[i] = ct * cb;
    M[i].c[k] = sb * cc - dd;
    M[i].c[j] = sb * ff + ee;
    M[k].c[i] = st * cb;
    M[k].c[k] = ee * sb + ff;
    M[k].c[j] = dd * sb - cc;
    M[j].c[i] = -sb;
    M[j].c[k] = sg * cb;
    M[j].c[j] = cg * cb;
  }
  return m;
}
inline EulerAngles to_euler(const DMat3& m, EulerOrder order) { return euler_from_cols(order, m.cols); }

// The rows are s, u, -f; `dir` and `up` are used as given.
inline DMat3 mat3_look_to_rh(const DVec3& dir, const DVec3& up) {
  ViewBasis v = view_basis(dir, up);
  return {{{v.s.c[0], v.u.c[0], -v.f.c[0]}, {v.s.c[1], v.u.c[1], -v.f.c[1]}, {v.s.c[2], v.u.c[2], -v.f.c[2]}}};
}
inline DMat3 mat3_look_to_lh(const DVec3& dir, const DVec3& up) { return mat3_look_to_rh(-dir, up); }

// ---- 2-D homogeneous transforms ---------------------------------------------------------------------------

inline DMat3 mat3_from_angle(double angle) {
  double s = std::sin(angle), c = std::cos(angle);
  return {{{c, s, 0.0}, {-s, c, 0.0}, {0.0, 0.0, 1.0}}};
}
constexpr DMat3 mat3_from_translation(const DVec2& t) {
  return {{{1.0, 0.0, 0.0}, {0.0, 1.0, 0.0}, {t.c[0], t.c[1], 1.0}}};
}
constexpr DMat3 mat3_from_scale(const DVec2& s) { return {{{s.c[0], 0.0, 0.0}, {0.0, s.c[1], 0.0}, {0.0, 0.0, 1.0}}}; }
inline DMat3 mat3_from_scale_angle_translation(const DVec2& scale, double angle, const DVec2& t) {
  double s = std::sin(angle), c = std::cos(angle);
  return {{{c * scale.c[0], s * scale.c[0], 0.0}, {-s * scale.c[1], c * scale.c[1], 0.0}, {t.c[0], t.c[1], 1.0}}};
}
constexpr DVec2 transform_point2(const DMat3& m, const DVec2& p) {
  return {m.cols[0].c[0] * p.c[0] + m.cols[1].c[0] * p.c[1] + m.cols[2].c[0],
          m.cols[0].c[1] * p.c[0] + m.cols[1].c[1] * p.c[1] + m.cols[2].c[1]};
}
constexpr DVec2 transform_vector2(const DMat3& m, const DVec2& p) {
  return {m.cols[0].c[0] * p.c[0] + m.cols[1].c[0] * p.c[1], m.cols[0].c[1] * p.c[0] + m.cols[1].c[1] * p.c[1]};
}

// ---- access ---------------------------------------------------------------------------------------------

// Unchecked: the caller has already rejected an index above 2.
constexpr DVec3 col(const DMat3& m, int index) { return m.cols[index]; }
constexpr DVec3 row(const DMat3& m, int index) { return {m.cols[0].c[index], m.cols[1].c[index], m.cols[2].c[index]}; }
constexpr DVec3 diagonal(const DMat3& m) { return {m.cols[0].c[0], m.cols[1].c[1], m.cols[2].c[2]}; }
constexpr DMat3 transpose(const DMat3& m) { return {{row(m, 0), row(m, 1), row(m, 2)}}; }

// ---- products and inverse -------------------------------------------------------------------------------

constexpr DVec3 operator*(const DMat3& m, const DVec3& v) {
  return m.cols[0] * v.c[0] + m.cols[1] * v.c[1] + m.cols[2] * v.c[2];
}
constexpr DVec3 mul_transpose_vec3(const DMat3& m, const DVec3& v) {
  return {dot(m.cols[0], v), dot(m.cols[1], v), dot(m.cols[2], v)};
}
constexpr DMat3 operator*(const DMat3& a, const DMat3& b) { return {{a * b.cols[0], a * b.cols[1], a * b.cols[2]}}; }
constexpr DMat3 operator+(const DMat3& a, const DMat3& b) {
  return {{a.cols[0] + b.cols[0], a.cols[1] + b.cols[1], a.cols[2] + b.cols[2]}};
}
constexpr DMat3 operator-(const DMat3& a, const DMat3& b) {
  return {{a.cols[0] - b.cols[0], a.cols[1] - b.cols[1], a.cols[2] - b.cols[2]}};
}
constexpr DMat3 operator*(const DMat3& m, double s) { return map(m, [s](double x) { return x * s; }); }
constexpr DMat3 operator/(const DMat3& m, double s) { return map(m, [s](double x) { return x / s; }); }
constexpr DMat3 operator-(const DMat3& m) { return map(m, [](double x) { return -x; }); }
constexpr DMat3 mul_diagonal_scale(const DMat3& m, const DVec3& s) {
  return {{m.cols[0] * s.c[0], m.cols[1] * s.c[1], m.cols[2] * s.c[2]}};
}
inline DMat3 abs(const DMat3& m) { return map(m, [](double x) { return std::fabs(x); }); }
constexpr DMat3 recip(const DMat3& m) { return map(m, [](double x) { return 1.0 / x; }); }

constexpr double determinant(const DMat3& m) { return dot(m.cols[2], cross(m.cols[0], m.cols[1])); }

// The inverse as the transposed cofactor columns scaled by 1/d, together with d itself so the fallible
// forms can test it. d is the same number determinant() gives.
struct DMat3Inverse {
  DMat3 inverse;
  double determinant;
};
constexpr DMat3Inverse inverse_and_determinant(const DMat3& m) {
  DVec3 t0 = cross(m.cols[1], m.cols[2]);
  DVec3 t1 = cross(m.cols[2], m.cols[0]);
  DVec3 t2 = cross(m.cols[0], m.cols[1]);
  double d = dot(m.cols[2], t2);
  double r = 1.0 / d;
  return {transpose(DMat3{{t0 * r, t1 * r, t2 * r}}), d};
}
// No test: a singular matrix gives infinities or NaN.
constexpr DMat3 inverse(const DMat3& m) { return inverse_and_determinant(m).inverse; }
// Only an exactly zero determinant fails; a NaN one passes and yields NaN elements.
constexpr std::optional<DMat3> try_inverse(const DMat3& m) {
  DMat3Inverse r = inverse_and_determinant(m);
  if (r.determinant == 0.0) return std::nullopt;
  return r.inverse;
}
constexpr DMat3 inverse_or_zero(const DMat3& m) {
  DMat3Inverse r = inverse_and_determinant(m);
  return r.determinant == 0.0 ? kMat3Zero : r.inverse;
}

}  // namespace tarnwick::vm
