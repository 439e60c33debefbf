// Double-precision 4x4 matrix stored column by column (cols[c].c[r] is column c, row r) for homogeneous
// 3-D transforms and camera projections. An affine transform keeps its translation in cols[3].
#pragma once
#include <cmath>
#include <cstddef>
#include <optional>

#include "common/internal_error.hpp"
#include "vector_math/dmat3.hpp"
#include "vector_math/dquat.hpp"
#include "vector_math/dvec.hpp"
#include "vector_math/euler.hpp"

namespace tarnwick::vm {

struct DMat4 {
  DVec4 cols[4];
};
static_assert(sizeof(DMat4) == 16 * sizeof(double));

inline constexpr DMat4 kMat4Identity{
    {{1.0, 0.0, 0.0, 0.0}, {0.0, 1.0, 0.0, 0.0}, {0.0, 0.0, 1.0, 0.0}, {0.0, 0.0, 0.0, 1.0}}};
inline constexpr DMat4 kMat4Zero{};

namespace detail {
constexpr DVec3 head3(const DVec4& v) { return {v.c[0], v.c[1], v.c[2]}; }
constexpr DVec4 extend(const DVec3& v, double w) { return {v.c[0], v.c[1], v.c[2], w}; }
}  // namespace detail

constexpr DMat4 mat4_from_cols(const DVec4& x, const DVec4& y, const DVec4& z, const DVec4& w) {
  return {{x, y, z, w}};
}
constexpr DMat4 mat4_from_diagonal(const DVec4& d) {
  return {{{d.c[0], 0.0, 0.0, 0.0}, {0.0, d.c[1], 0.0, 0.0}, {0.0, 0.0, d.c[2], 0.0}, {0.0, 0.0, 0.0, d.c[3]}}};
}

template <class F>
constexpr DMat4 map(const DMat4& m, F f) {
  return {{map(m.cols[0], f), map(m.cols[1], f), map(m.cols[2], f), map(m.cols[3], f)}};
}

constexpr bool operator==(const DMat4& a, const DMat4& b) {
  return a.cols[0] == b.cols[0] && a.cols[1] == b.cols[1] && a.cols[2] == b.cols[2] && a.cols[3] == b.cols[3];
}
inline bool abs_diff_eq(const DMat4& a, const DMat4& b, double bound) {
  return abs_diff_eq(a.cols[0], b.cols[0], bound) && abs_diff_eq(a.cols[1], b.cols[1], bound) &&
         abs_diff_eq(a.cols[2], b.cols[2], bound) && abs_diff_eq(a.cols[3], b.cols[3], bound);
}
inline bool is_finite(const DMat4& m) {
  return is_finite(m.cols[0]) && is_finite(m.cols[1]) && is_finite(m.cols[2]) && is_finite(m.cols[3]);
}
inline bool is_nan(const DMat4& m) {
  return is_nan(m.cols[0]) || is_nan(m.cols[1]) || is_nan(m.cols[2]) || is_nan(m.cols[3]);
}

// ---- conversion between block sizes ----------------------------------------------------------------------

constexpr DMat4 mat4_from_mat3_translation(const DMat3& m, const DVec3& t) {
  return {{detail::extend(m.cols[0], 0.0), detail::extend(m.cols[1], 0.0), detail::extend(m.cols[2], 0.0),
           detail::extend(t, 1.0)}};
}
constexpr DMat4 mat4_from_mat3(const DMat3& m) { return mat4_from_mat3_translation(m, DVec3{}); }
constexpr DMat4 mat4_from_translation(const DVec3& t) { return mat4_from_mat3_translation(kMat3Identity, t); }
constexpr DMat4 mat4_from_scale(const DVec3& s) { return mat4_from_mat3(mat3_from_diagonal(s)); }

constexpr DMat3 mat3_from_mat4(const DMat4& m) {
  return {{detail::head3(m.cols[0]), detail::head3(m.cols[1]), detail::head3(m.cols[2])}};
}
// The 3x3 matrix left after deleting column i and row j.
inline DMat3 mat3_from_mat4_minor(const DMat4& m, std::size_t i, std::size_t j) {
  if (i > 3 || j > 3) throw InternalError("index out of bounds");
  DMat3 r;
  for (std::size_t c = 0, rc = 0; c < 4; ++c) {
    if (c == i) continue;
    for (std::size_t q = 0, rq = 0; q < 4; ++q) {
      if (q == j) continue;
      r.cols[rc].c[rq++] = m.cols[c].c[q];
    }
    ++rc;
  }
  return r;
}

// ---- rotations and compositions ---------------------------------------------------------------------------

inline DMat4 mat4_from_quat(const DQuat& q) { return mat4_from_mat3(mat3_from_quat(q)); }
inline DQuat quat_from_mat4(const DMat4& m) {
  return quat_from_rotation_axes(detail::head3(m.cols[0]), detail::head3(m.cols[1]), detail::head3(m.cols[2]));
}
inline DMat4 mat4_from_axis_angle(const DVec3& axis, double angle) {
  return mat4_from_mat3(mat3_from_axis_angle(axis, angle));
}
inline DMat4 mat4_from_rotation_x(double angle) { return mat4_from_mat3(mat3_from_rotation_x(angle)); }
inline DMat4 mat4_from_rotation_y(double angle) { return mat4_from_mat3(mat3_from_rotation_y(angle)); }
inline DMat4 mat4_from_rotation_z(double angle) { return mat4_from_mat3(mat3_from_rotation_z(angle)); }
inline DMat4 mat4_from_euler(EulerOrder order, double a, double b, double c) {
  return mat4_from_mat3(mat3_from_euler(order, a, b, c));
}
inline EulerAngles to_euler(const DMat4& m, EulerOrder order) {
  DVec3 cols[3] = {detail::head3(m.cols[0]), detail::head3(m.cols[1]), detail::head3(m.cols[2])};
  return euler_from_cols(order, cols);
}
inline DMat4 mat4_from_rotation_translation(const DQuat& q, const DVec3& t) {
  return mat4_from_mat3_translation(mat3_from_quat(q), t);
}
inline DMat4 mat4_from_scale_rotation_translation(const DVec3& s, const DQuat& q, const DVec3& t) {
  return mat4_from_mat3_translation(mul_diagonal_scale(mat3_from_quat(q), s), t);
}

// ---- access ---------------------------------------------------------------------------------------------

// Unchecked: the caller has already rejected an index above 3.
constexpr DVec4 col(const DMat4& m, int index) { return m.cols[index]; }
constexpr DVec4 row(const DMat4& m, int index) {
  return {m.cols[0].c[index], m.cols[1].c[index], m.cols[2].c[index], m.cols[3].c[index]};
}
constexpr DVec4 diagonal(const DMat4& m) { return {m.cols[0].c[0], m.cols[1].c[1], m.cols[2].c[2], m.cols[3].c[3]}; }
constexpr DMat4 transpose(const DMat4& m) { return {{row(m, 0), row(m, 1), row(m, 2), row(m, 3)}}; }

// ---- products -------------------------------------------------------------------------------------------

constexpr DVec4 operator*(const DMat4& m, const DVec4& v) {
  return m.cols[0] * v.c[0] + m.cols[1] * v.c[1] + m.cols[2] * v.c[2] + m.cols[3] * v.c[3];
}
constexpr DVec4 mul_transpose_vec4(const DMat4& m, const DVec4& v) {
  return {dot(m.cols[0], v), dot(m.cols[1], v), dot(m.cols[2], v), dot(m.cols[3], v)};
}
constexpr DMat4 operator*(const DMat4& a, const DMat4& b) {
  return {{a * b.cols[0], a * b.cols[1], a * b.cols[2], a * b.cols[3]}};
}
constexpr DMat4 operator+(const DMat4& a, const DMat4& b) {
  return {{a.cols[0] + b.cols[0], a.cols[1] + b.cols[1], a.cols[2] + b.cols[2], a.cols[3] + b.cols[3]}};
}
constexpr DMat4 operator-(const DMat4& a, const DMat4& b) {
  return {{a.cols[0] - b.cols[0], a.cols[1] - b.cols[1], a.cols[2] - b.cols[2], a.cols[3] - b.cols[3]}};
}
constexpr DMat4 operator*(const DMat4& m, double s) { return map(m, [s](double x) { return x * s; }); }
constexpr DMat4 operator/(const DMat4& m, double s) { return map(m, [s](double x) { return x / s; }); }
constexpr DMat4 operator-(const DMat4& m) { return map(m, [](double x) { return -x; }); }
constexpr DMat4 mul_diagonal_scale(const DMat4& m, const DVec4& s) {
  return {{m.cols[0] * s.c[0], m.cols[1] * s.c[1], m.cols[2] * s.c[2], m.cols[3] * s.c[3]}};
}
inline DMat4 abs(const DMat4& m) { return map(m, [](double x) { return std::fabs(x); }); }
constexpr DMat4 recip(const DMat4& m) { return map(m, [](double x) { return 1.0 / x; }); }

// The point keeps an implicit w of 1, the vector 0; neither divides by the resulting w.
constexpr DVec3 transform_point3(const DMat4& m, const DVec3& p) {
  return detail::head3(m.cols[0] * p.c[0] + m.cols[1] * p.c[1] + m.cols[2] * p.c[2] + m.cols[3]);
}
constexpr DVec3 transform_vector3(const DMat4& m, const DVec3& v) {
  return detail::head3(m.cols[0] * v.c[0] + m.cols[1] * v.c[1] + m.cols[2] * v.c[2]);
}
// The perspective divide: plain divisions by w, so a point on the eye plane gives infinities.
constexpr DVec3 project_point3(const DMat4& m, const DVec3& p) {
  DVec4 r = m.cols[0] * p.c[0] + m.cols[1] * p.c[1] + m.cols[2] * p.c[2] + m.cols[3];
  return {r.c[0] / r.c[3], r.c[1] / r.c[3], r.c[2] / r.c[3]};
}

// ---- determinant and inverse ------------------------------------------------------------------------------

// Laplace expansion by complementary 2x2 minors: s* from rows 0 and 1, c* from rows 2 and 3. The same
// twelve minors give the determinant and all sixteen cofactors, so the inverse and determinant() agree on
// the exact value that try_inverse tests against zero.
struct DMat4Minors {
  double s0, s1, s2, s3, s4, s5;
  double c0, c1, c2, c3, c4, c5;
  double det;
};
constexpr DMat4Minors mat4_minors(const DMat4& m) {
  // a[r][c] with r the row, matching the usual written form of the expansion.
  auto a = [&m](int r, int c) { return m.cols[c].c[r]; };
  DMat4Minors n{};
  n.s0 = a(0, 0) * a(1, 1) - a(1, 0) * a(0, 1);
  n.s1 = a(0, 0) * a(1, 2) - a(1, 0) * a(0, 2);
  n.s2 = a(0, 0) * a(1, 3) - a(1, 0) * a(0, 3);
  n.s3 = a(0, 1) * a(1, 2) - a(1, 1) * a(0, 2);
  n.s4 = a(0, 1) * a(1, 3) - a(1, 1) * a(0, 3);
  n.s5 = a(0, 2) * a(1, 3) - a(1, 2) * a(0, 3);
  n.c5 = a(2, 2) * a(3, 3) - a(3, 2) * a(2, 3);
  n.c4 = a(2, 1) * a(3, 3) - a(3, 1) * a(2, 3);
  n.c3 = a(2, 1) * a(3, 2) - a(3, 1) * a(2, 2);
  n.c2 = a(2, 0) * a(3, 3) - a(3, 0) * a(2, 3);
  n.c1 = a(2, 0) * a(3, 2) - a(3, 0) * a(2, 2);
  n.c0 = a(2, 0) * a(3, 1) - a(3, 0) * a(2, 1);
  n.det = n.s0 * n.c5 - n.s1 * n.c4 + n.s2 * n.c3 + n.s3 * n.c2 - n.s4 * n.c1 + n.s5 * n.c0;
  return n;
}
constexpr double determinant(const DMat4& m) { return mat4_minors(m).det; }

struct DMat4Inverse {
  DMat4 inverse;
  double determinant;
};
// The adjugate (transposed cofactors) scaled by 1/det; b(r, c) below is the inverse's row r, column c.
constexpr DMat4Inverse inverse_and_determinant(const DMat4& m) {
  auto a = [&m](int r, int c) { return m.cols[c].c[r]; };
  DMat4Minors n = mat4_minors(m);
  double k = 1.0 / n.det;
  DMat4 b{};
  auto set = [&b, k](int r, int c, double v) { b.cols[c].c[r] = v * k; };
  set(0, 0, a(1, 1) * n.c5 - a(1, 2) * n.c4 + a(1, 3) * n.c3);
  set(0, 1, -a(0, 1) * n.c5 + a(0, 2) * n.c4 - a(0, 3) * n.c3);
  set(0, 2, a(3, 1) * n.s5 - a(3, 2) * n.s4 + a(3, 3) * n.s3);
  set(0, 3, -a(2, 1) * n.s5 + a(2, 2) * n.s4 - a(2, 3) * n.s3);
  set(1, 0, -a(1, 0) * n.c5 + a(1, 2) * n.c2 - a(1, 3) * n.c1);
  set(1, 1, a(0, 0) * n.c5 - a(0, 2) * n.c2 + a(0, 3) * n.c1);
  set(1, 2, -a(3, 0) * n.s5 + a(3, 2) * n.s2 - a(3, 3) * n.s1);
  set(1, 3, a(2, 0) * n.s5 - a(2, 2) * n.s2 + a(2, 3) * n.s1);
  set(2, 0, a(1, 0) * n.c4 - a(1, 1) * n.c2 + a(1, 3) * n.c0);
  set(2, 1, -a(0, 0) * n.c4 + a(0, 1) * n.c2 - a(0, 3) * n.c0);
  set(2, 2, a(3, 0) * n.s4 - a(3, 1) * n.s2 + a(3, 3) * n.s0);
  set(2, 3, -a(2, 0) * n.s4 + a(2, 1) * n.s2 - a(2, 3) * n.s0);
  set(3, 0, -a(1, 0) * n.c3 + a(1, 1) * n.c1 - a(1, 2) * n.c0);
  set(3, 1, a(0, 0) * n.c3 - a(0, 1) * n.c1 + a(0, 2) * n.c0);
  set(3, 2, -a(3, 0) * n.s3 + a(3, 1) * n.s1 - a(3, 2) * n.s0);
  set(3, 3, a(2, 0) * n.s3 - a(2, 1) * n.s1 + a(2, 2) * n.s0);
  return {b, n.det};
}
// No test: a singular matrix gives infinities or NaN.
constexpr DMat4 inverse(const DMat4& m) { return inverse_and_determinant(m).inverse; }
// Only an exactly zero determinant fails; a NaN one passes and yields NaN elements.
constexpr std::optional<DMat4> try_inverse(const DMat4& m) {
  DMat4Inverse r = inverse_and_determinant(m);
  if (r.determinant == 0.0) return std::nullopt;
  return r.inverse;
}
constexpr DMat4 inverse_or_zero(const DMat4& m) {
  DMat4Inverse r = inverse_and_determinant(m);
  return r.determinant == 0.0 ? kMat4Zero : r.inverse;
}

// ---- decomposition --------------------------------------------------------------------------------------

struct ScaleRotationTranslation {
  DVec3 scale;
  DQuat rotation;
  DVec3 translation;
};
// A mirroring (negative determinant) is attributed to the x scale. Column lengths include the fourth row.
// Zero scales are not tested for and give infinities or NaN.
inline ScaleRotationTranslation to_scale_rotation_translation(const DMat4& m) {
  double d = determinant(m);
  DVec3 scale{length(m.cols[0]) * signum(d), length(m.cols[1]), length(m.cols[2])};
  double rx = 1.0 / scale.c[0], ry = 1.0 / scale.c[1], rz = 1.0 / scale.c[2];
  DQuat rotation = quat_from_rotation_axes(detail::head3(m.cols[0] * rx), detail::head3(m.cols[1] * ry),
                                           detail::head3(m.cols[2] * rz));
  return {scale, rotation, detail::head3(m.cols[3])};
}

// ---- view and projection matrices -------------------------------------------------------------------------

// `dir` and `up` are used as given; the eye is moved to the origin.
inline DMat4 mat4_look_to_rh(const DVec3& eye, const DVec3& dir, const DVec3& up) {
  ViewBasis v = view_basis(dir, up);
  return {{{v.s.c[0], v.u.c[0], -v.f.c[0], 0.0},
           {v.s.c[1], v.u.c[1], -v.f.c[1], 0.0},
           {v.s.c[2], v.u.c[2], -v.f.c[2], 0.0},
           {-dot(eye, v.s), -dot(eye, v.u), dot(eye, v.f), 1.0}}};
}
inline DMat4 mat4_look_to_lh(const DVec3& eye, const DVec3& dir, const DVec3& up) {
  return mat4_look_to_rh(eye, -dir, up);
}
inline DMat4 mat4_look_at_rh(const DVec3& eye, const DVec3& center, const DVec3& up) {
  return mat4_look_to_rh(eye, normalize(center - eye), up);
}
inline DMat4 mat4_look_at_lh(const DVec3& eye, const DVec3& center, const DVec3& up) {
  DVec3 d = center - eye;
  return mat4_look_to_rh(eye, d * (-1.0 / length(d)), up);
}

namespace detail {
// Only the five entries that vary between the projections; everything else is zero.
constexpr DMat4 projection(double m00, double m11, double m22, double m23, double m32) {
  return {{{m00, 0.0, 0.0, 0.0}, {0.0, m11, 0.0, 0.0}, {0.0, 0.0, m22, m23}, {0.0, 0.0, m32, 0.0}}};
}
// Two spellings of the half-angle cotangent, each kept where its family of projections uses it, since they
// can differ in the last bit.
inline double cot_half_by_sin_cos(double fov_y) { return std::cos(fov_y * 0.5) / std::sin(fov_y * 0.5); }
inline double cot_half_by_tan(double fov_y) { return 1.0 / std::tan(fov_y * 0.5); }
}  // namespace detail

// Depth maps near -> 0 and far -> 1 (lh looks down +z, rh down -z); the _gl form maps to [-1, 1].
inline DMat4 mat4_perspective_lh(double fov_y, double aspect, double z_near, double z_far) {
  double h = detail::cot_half_by_sin_cos(fov_y);
  double r = z_far / (z_far - z_near);
  return detail::projection(h / aspect, h, r, 1.0, -r * z_near);
}
inline DMat4 mat4_perspective_rh(double fov_y, double aspect, double z_near, double z_far) {
  double h = detail::cot_half_by_sin_cos(fov_y);
  double r = z_far / (z_near - z_far);
  return detail::projection(h / aspect, h, r, -1.0, r * z_near);
}
inline DMat4 mat4_perspective_rh_gl(double fov_y, double aspect, double z_near, double z_far) {
  double f = detail::cot_half_by_tan(fov_y);
  double k = 1.0 / (z_near - z_far);
  return detail::projection(f / aspect, f, (z_near + z_far) * k, -1.0, 2.0 * z_near * z_far * k);
}
// Infinite far plane: near -> 0 and infinity -> 1; the reverse forms swap them for better depth precision.
inline DMat4 mat4_perspective_infinite_lh(double fov_y, double aspect, double z_near) {
  double h = detail::cot_half_by_sin_cos(fov_y);
  return detail::projection(h / aspect, h, 1.0, 1.0, -z_near);
}
inline DMat4 mat4_perspective_infinite_rh(double fov_y, double aspect, double z_near) {
  double f = detail::cot_half_by_tan(fov_y);
  return detail::projection(f / aspect, f, -1.0, -1.0, -z_near);
}
inline DMat4 mat4_perspective_infinite_reverse_lh(double fov_y, double aspect, double z_near) {
  double h = detail::cot_half_by_sin_cos(fov_y);
  return detail::projection(h / aspect, h, 0.0, 1.0, z_near);
}
inline DMat4 mat4_perspective_infinite_reverse_rh(double fov_y, double aspect, double z_near) {
  double f = detail::cot_half_by_tan(fov_y);
  return detail::projection(f / aspect, f, 0.0, -1.0, z_near);
}

inline DMat4 mat4_orthographic_lh(double left, double right, double bottom, double top, double z_near, double z_far) {
  double rw = 1.0 / (right - left), rh = 1.0 / (top - bottom), r = 1.0 / (z_far - z_near);
  return {{{2.0 * rw, 0.0, 0.0, 0.0},
           {0.0, 2.0 * rh, 0.0, 0.0},
           {0.0, 0.0, r, 0.0},
           {-(left + right) * rw, -(bottom + top) * rh, -r * z_near, 1.0}}};
}
inline DMat4 mat4_orthographic_rh(double left, double right, double bottom, double top, double z_near, double z_far) {
  double rw = 1.0 / (right - left), rh = 1.0 / (top - bottom), r = 1.0 / (z_near - z_far);
  return {{{2.0 * rw, 0.0, 0.0, 0.0},
           {0.0, 2.0 * rh, 0.0, 0.0},
           {0.0, 0.0, r, 0.0},
           {-(left + right) * rw, -(bottom + top) * rh, z_near * r, 1.0}}};
}
inline DMat4 mat4_orthographic_rh_gl(double left, double right, double bottom, double top, double z_near, double z_far) {
  return {{{2.0 / (right - left), 0.0, 0.0, 0.0},
           {0.0, 2.0 / (top - bottom), 0.0, 0.0},
           {0.0, 0.0, -2.0 / (z_far - z_near), 0.0},
           {-(left + right) / (right - left), -(bottom + top) / (top - bottom), -(z_near + z_far) / (z_far - z_near),
            1.0}}};
}

namespace detail {
// The centring terms carry the sign of w: with w = +z (left-handed) they are negated, otherwise an
// off-centre frustum would come out mirrored.
inline DMat4 frustum(double left, double right, double bottom, double top, double z_near, double m22, double m23,
                     double m32) {
  double rw = 1.0 / (right - left), rh = 1.0 / (top - bottom);
  double cx = (left + right) * rw, cy = (bottom + top) * rh;
  if (m23 > 0) cx = -cx, cy = -cy;
  return {{{2.0 * z_near * rw, 0.0, 0.0, 0.0},
           {0.0, 2.0 * z_near * rh, 0.0, 0.0},
           {cx, cy, m22, m23},
           {0.0, 0.0, m32, 0.0}}};
}
}  // namespace detail

inline DMat4 mat4_frustum_lh(double left, double right, double bottom, double top, double z_near, double z_far) {
  double rd = 1.0 / (z_far - z_near);
  return detail::frustum(left, right, bottom, top, z_near, z_far * rd, 1.0, -z_near * z_far * rd);
}
inline DMat4 mat4_frustum_rh(double left, double right, double bottom, double top, double z_near, double z_far) {
  double rd = 1.0 / (z_far - z_near);
  return detail::frustum(left, right, bottom, top, z_near, -z_far * rd, -1.0, -z_near * z_far * rd);
}
inline DMat4 mat4_frustum_rh_gl(double left, double right, double bottom, double top, double z_near, double z_far) {
  double rd = 1.0 / (z_far - z_near);
  return detail::frustum(left, right, bottom, top, z_near, -(z_near + z_far) * rd, -1.0, -z_near * (2.0 * z_far) * rd);
}

}  // namespace tarnwick::vm
