// Double-precision rotation quaternion (x, y, z, w), scalar last. Nothing normalises implicitly: functions
// that expect a unit quaternion do not test it, so a scaled quaternion flows through the same formulas.
// Like the vectors, every formula keeps its written evaluation order; the build disables contraction.
#pragma once
#include <cmath>
#include <utility>

#include "vector_math/dvec.hpp"
#include "vector_math/euler.hpp"

namespace tarnwick::vm {

struct DQuat {
  double c[4];
};
static_assert(sizeof(DQuat) == 4 * sizeof(double));

inline constexpr DQuat kQuatIdentity{{0.0, 0.0, 0.0, 1.0}};

// The 4-vector view lends the quaternion the vector arithmetic (sums, scaling, dot); the copies fold away.
constexpr DVec4 as_vec4(const DQuat& q) { return {q.c[0], q.c[1], q.c[2], q.c[3]}; }
constexpr DQuat as_quat(const DVec4& v) { return {{v.c[0], v.c[1], v.c[2], v.c[3]}}; }
constexpr DVec3 xyz(const DQuat& q) { return {q.c[0], q.c[1], q.c[2]}; }

constexpr bool operator==(const DQuat& a, const DQuat& b) { return as_vec4(a) == as_vec4(b); }
inline bool abs_diff_eq(const DQuat& a, const DQuat& b, double bound) { return abs_diff_eq(a.c, b.c, 4, bound); }
inline bool is_finite(const DQuat& q) { return is_finite(as_vec4(q)); }
inline bool is_nan(const DQuat& q) { return is_nan(as_vec4(q)); }

// ---- arithmetic -----------------------------------------------------------------------------------------

constexpr DQuat operator+(const DQuat& a, const DQuat& b) { return as_quat(as_vec4(a) + as_vec4(b)); }
constexpr DQuat operator-(const DQuat& a, const DQuat& b) { return as_quat(as_vec4(a) - as_vec4(b)); }
constexpr DQuat operator*(const DQuat& a, double s) { return as_quat(as_vec4(a) * s); }
constexpr DQuat operator/(const DQuat& a, double s) { return as_quat(as_vec4(a) / s); }
constexpr DQuat operator-(const DQuat& a) { return as_quat(-as_vec4(a)); }

// Hamilton product a ⊗ b: applied to a vector it rotates by b first, then by a.
constexpr DQuat operator*(const DQuat& a, const DQuat& b) {
  double ax = a.c[0], ay = a.c[1], az = a.c[2], aw = a.c[3];
  double bx = b.c[0], by = b.c[1], bz = b.c[2], bw = b.c[3];
  return {{aw * bx + ax * bw + ay * bz - az * by, aw * by - ax * bz + ay * bw + az * bx,
           aw * bz + ax * by - ay * bx + az * bw, aw * bw - ax * bx - ay * by - az * bz}};
}
inline DVec3 operator*(const DQuat& q, const DVec3& v) { return quat_rotate(as_vec4(q), v); }

constexpr DQuat conjugate(const DQuat& q) { return {{-q.c[0], -q.c[1], -q.c[2], q.c[3]}}; }
// The inverse of a unit quaternion; a scaled one is not corrected for.
constexpr DQuat inverse(const DQuat& q) { return conjugate(q); }
constexpr double dot(const DQuat& a, const DQuat& b) { return dot(as_vec4(a), as_vec4(b)); }
constexpr double length_squared(const DQuat& q) { return dot(q, q); }
inline double length(const DQuat& q) { return std::sqrt(dot(q, q)); }
inline double length_recip(const DQuat& q) { return 1.0 / length(q); }
inline DQuat normalize(const DQuat& q) { return q * (1.0 / length(q)); }
inline bool is_normalized(const DQuat& q) { return std::fabs(length_squared(q) - 1.0) <= 2e-4; }

// ---- construction ---------------------------------------------------------------------------------------

inline DQuat quat_from_axis_angle(const DVec3& axis, double angle) { return as_quat(axis_angle_quat(axis, angle)); }

// Only an exactly zero vector is the identity; a NaN length falls through and yields NaN components.
inline DQuat quat_from_scaled_axis(const DVec3& v) {
  double l2 = length_squared(v);
  if (l2 == 0.0) return kQuatIdentity;
  double len = std::sqrt(l2);
  return quat_from_axis_angle(v / len, len);
}
inline DQuat quat_from_rotation_x(double angle) { return {{std::sin(angle * 0.5), 0.0, 0.0, std::cos(angle * 0.5)}}; }
inline DQuat quat_from_rotation_y(double angle) { return {{0.0, std::sin(angle * 0.5), 0.0, std::cos(angle * 0.5)}}; }
inline DQuat quat_from_rotation_z(double angle) { return {{0.0, 0.0, std::sin(angle * 0.5), std::cos(angle * 0.5)}}; }

// The product of the three axis quaternions, expanded once per product shape: e is the angle of the
// leftmost factor, u that of the rightmost, h the middle one (mirrored for odd orders), so one sine/cosine
// pair per half angle suffices.
inline DQuat quat_from_euler(EulerOrder order, double a, double b, double c) {
  const EulerParams& prm = euler_params(order);
  double e = prm.intrinsic ? a : c;
  double u = prm.intrinsic ? c : a;
  double h = prm.odd ? -b : b;
  double se = std::sin(e * 0.5), ce = std::cos(e * 0.5);
  double sh = std::sin(h * 0.5), ch = std::cos(h * 0.5);
  double su = std::sin(u * 0.5), cu = std::cos(u * 0.5);
  double f = cu * se, g = ce * su, hh = cu * ce, ii = su * se;
  double vi, vl, w, vj;
  if (prm.repeated) {
    vi = (g + f) * ch;
    vl = (hh + ii) * sh;
    w = (hh - ii) * ch;
    vj = (g - f) * sh;
  } else {
    vi = f * ch - g * sh;
    vl = hh * sh + ii * ch;
    w = ii * sh + hh * ch;
    vj = g * ch - f * sh;
  }
  int i = prm.i;
  DQuat q{};
  q.c[i] = vi;
  if (prm.odd) {
    q.c[(i + 1) % 3] = -vl;
    q.c[(i + 2) % 3] = vj;
  } else {
    q.c[(i + 2) % 3] = vl;
    q.c[(i + 1) % 3] = vj;
  }
  q.c[3] = w;
  return q;
}

// The quaternion of the matrix with these columns. The branch picks the largest of the four candidate
// components so the square root never sees a small or negative argument for a rotation matrix; nothing is
// orthonormalised, so other matrices give whatever the formulas give.
inline DQuat quat_from_rotation_axes(const DVec3& x_axis, const DVec3& y_axis, const DVec3& z_axis) {
  double m00 = x_axis.c[0], m01 = x_axis.c[1], m02 = x_axis.c[2];
  double m10 = y_axis.c[0], m11 = y_axis.c[1], m12 = y_axis.c[2];
  double m20 = z_axis.c[0], m21 = z_axis.c[1], m22 = z_axis.c[2];
  if (m22 <= 0.0) {
    double d = m11 - m00, o = 1.0 - m22;
    if (d <= 0.0) {
      double t = o - d, k = 0.5 / std::sqrt(t);
      return {{t * k, (m01 + m10) * k, (m02 + m20) * k, (m12 - m21) * k}};
    }
    double t = o + d, k = 0.5 / std::sqrt(t);
    return {{(m01 + m10) * k, t * k, (m12 + m21) * k, (m20 - m02) * k}};
  }
  double p = m11 + m00, o = 1.0 + m22;
  if (p <= 0.0) {
    double t = o - p, k = 0.5 / std::sqrt(t);
    return {{(m02 + m20) * k, (m12 + m21) * k, t * k, (m01 - m10) * k}};
  }
  double t = o + p, k = 0.5 / std::sqrt(t);
  return {{(m12 - m21) * k, (m20 - m02) * k, (m01 - m10) * k, t * k}};
}

// For unit vectors. Opposite vectors have no unique arc; any perpendicular axis serves, and w is cos(pi/2)
// as a double rather than 0 so the result is exactly the axis-angle half turn.
inline DQuat quat_from_rotation_arc(const DVec3& from, const DVec3& to) {
  double d = dot(from, to);
  if (d > 0.9999999999999996) return kQuatIdentity;
  if (d < -0.9999999999999996) {
    DVec3 axis = any_orthonormal_vector(from);
    return {{axis.c[0], axis.c[1], axis.c[2], 6.123233995736766e-17}};
  }
  DVec3 c = cross(from, to);
  return normalize(DQuat{{c.c[0], c.c[1], c.c[2], 1.0 + d}});
}
// Treats `to` and -to as the same direction and takes the shorter of the two arcs.
inline DQuat quat_from_rotation_arc_colinear(const DVec3& from, const DVec3& to) {
  return dot(from, to) < 0.0 ? quat_from_rotation_arc(from, -to) : quat_from_rotation_arc(from, to);
}
inline DQuat quat_from_rotation_arc_2d(const DVec2& from, const DVec2& to) {
  double d = dot(from, to);
  if (d > 0.9999999999999996) return kQuatIdentity;
  if (d < -0.9999999999999996) return {{0.0, 0.0, 1.0, 0.0}};
  double z = from.c[0] * to.c[1] - to.c[0] * from.c[1];
  double w = 1.0 + d;
  double r = 1.0 / std::sqrt(z * z + w * w);
  return {{0.0, 0.0, z * r, w * r}};
}

// The right-handed camera basis shared by every view constructor: f is the direction as given, s the unit
// side vector, u the up vector completing the frame. A direction parallel to `up` makes s NaN on purpose.
struct ViewBasis {
  DVec3 s, u, f;
};
inline ViewBasis view_basis(const DVec3& dir, const DVec3& up) {
  DVec3 s = normalize(cross(dir, up));
  return {s, cross(s, dir), dir};
}

// The view rotation has the rows s, u, -f.
inline DQuat quat_look_to_rh(const DVec3& dir, const DVec3& up) {
  ViewBasis v = view_basis(dir, up);
  return quat_from_rotation_axes({v.s.c[0], v.u.c[0], -v.f.c[0]}, {v.s.c[1], v.u.c[1], -v.f.c[1]},
                                 {v.s.c[2], v.u.c[2], -v.f.c[2]});
}
inline DQuat quat_look_to_lh(const DVec3& dir, const DVec3& up) { return quat_look_to_rh(-dir, up); }
inline DQuat quat_look_at_rh(const DVec3& eye, const DVec3& center, const DVec3& up) {
  return quat_look_to_rh(normalize(center - eye), up);
}
inline DQuat quat_look_at_lh(const DVec3& eye, const DVec3& center, const DVec3& up) {
  return quat_look_to_rh(normalize(eye - center), up);
}

// ---- interpolation and angles --------------------------------------------------------------------------

// Interpolates towards whichever of end and -end is nearer, so the path never takes the long way round.
inline DQuat lerp(const DQuat& q, const DQuat& end, double s) {
  double bias = dot(q, end) >= 0.0 ? 1.0 : -1.0;
  return normalize(as_quat(lerp(as_vec4(q), as_vec4(end) * bias, s)));
}
// Nearly equal quaternions make sin(theta) vanish, so they fall back to the normalised lerp.
inline DQuat slerp(const DQuat& q, const DQuat& end, double s) {
  DVec4 a = as_vec4(q), b = as_vec4(end);
  double d = dot(a, b);
  if (d < 0.0) {
    b = -b;
    d = -d;
  }
  if (d > 0.9999999999999998) return lerp(q, as_quat(b), s);
  // d is in [0, 1) here (or NaN), so acos needs no clamp.
  double theta = std::acos(d);
  return as_quat((a * std::sin(theta * (1.0 - s)) + b * std::sin(theta * s)) * (1.0 / std::sin(theta)));
}
// The clamp only guards against a rounding excess above 1; a NaN dot stays NaN.
// min(|dot|, 1) by the library's min rule: a NaN dot yields 1, so the angle is 0 rather than NaN.
inline double angle_between(const DQuat& a, const DQuat& b) { return 2.0 * std::acos(min_rule(std::fabs(dot(a, b)), 1.0)); }
// Returns rhs itself once the two are within 1e-4 rad; a negative max_angle turns away from rhs.
inline DQuat rotate_towards(const DQuat& q, const DQuat& rhs, double max_angle) {
  double a = angle_between(q, rhs);
  if (a <= 1e-4) return rhs;
  double s = max_angle / a;
  if (s < -1.0) s = -1.0;
  if (s > 1.0) s = 1.0;
  return slerp(q, rhs, s);
}

// ---- decomposition --------------------------------------------------------------------------------------

// Below a vector-part length of 1e-8 the axis is numerically meaningless; the identity's axis is X.
inline std::pair<DVec3, double> to_axis_angle(const DQuat& q) {
  DVec3 v = xyz(q);
  double len = length(v);
  if (len >= 1e-8) return {v / len, 2.0 * std::atan2(len, q.c[3])};
  return {DVec3{1.0, 0.0, 0.0}, 0.0};
}
inline DVec3 to_scaled_axis(const DQuat& q) {
  auto [axis, angle] = to_axis_angle(q);
  return axis * angle;
}

// The rotation matrix of q, column by column. q is not normalised first, so a quaternion that is not of
// unit length gives a matrix that is not a rotation, by the same formulas.
inline void quat_rotation_cols(const DQuat& q, DVec3 (&m)[3]) {
  double x = q.c[0], y = q.c[1], z = q.c[2], w = q.c[3];
  double x2 = x + x, y2 = y + y, z2 = z + z;
  double xx = x * x2, xy = x * y2, xz = x * z2;
  double yy = y * y2, yz = y * z2, zz = z * z2;
  double wx = w * x2, wy = w * y2, wz = w * z2;
  m[0] = {1.0 - (yy + zz), xy + wz, xz - wy};
  m[1] = {xy - wz, 1.0 - (xx + zz), yz + wx};
  m[2] = {xz + wy, yz - wx, 1.0 - (xx + yy)};
}
inline EulerAngles to_euler(const DQuat& q, EulerOrder order) {
  DVec3 m[3];
  quat_rotation_cols(q, m);
  return euler_from_cols(order, m);
}

// ---- predicates -----------------------------------------------------------------------------------------

// True when the rotation angle is below 2.8272965492323474e-07 rad; a NaN w compares false.
// Unlike angle_between, a NaN w must answer false, so the clamp here lets NaN through to acos.
inline bool is_near_identity(const DQuat& q) {
  double w = std::fabs(q.c[3]);
  if (w > 1.0) w = 1.0;
  return 2.0 * std::acos(w) < 2.8272965492323474e-07;
}

}  // namespace tarnwick::vm
