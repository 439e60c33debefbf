// Double-precision 2-, 3- and 4-vectors. Every formula is written in the evaluation order the library
// documents (left-to-right sums, multiplication by a reciprocal where a reciprocal is asked for), and the
// build disables floating-point contraction, so results are the same bit for bit on every compiler.
#pragma once
#include <cmath>
#include <cstddef>
#include <optional>
#include <utility>

#include "common/internal_error.hpp"

namespace tarnwick::vm {

// Plain aggregate of N doubles with no invariant: any component may be NaN or infinite, and
// DVec<N>{} zero-fills every component.
template <int N>
struct DVec {
  double c[N];

  // The index must lie in 0..N-1; it is not checked.
  constexpr double& operator[](int i) { return c[i]; }
  constexpr double operator[](int i) const { return c[i]; }
};

using DVec2 = DVec<2>;
using DVec3 = DVec<3>;
using DVec4 = DVec<4>;

// The "min" and "max" of the library: the left operand's NaN yields the right operand, a NaN on the right
// propagates. This is neither std::fmin nor std::min, so it is spelled out.
constexpr double min_rule(double a, double b) { return a < b ? a : b; }
// Example: max_rule(NaN, 2) is 2 because the comparison fails, while max_rule(2, NaN) is NaN.
constexpr double max_rule(double a, double b) { return a > b ? a : b; }
// A NaN is returned as is; otherwise the sign bit decides, so +0.0 gives 1 and -0.0 gives -1.
inline double signum(double v) { return std::isnan(v) ? v : std::copysign(1.0, v); }
// 1/length is usable when it is finite and positive: the length is neither zero, infinite nor NaN.
inline bool usable_recip(double r) { return std::isfinite(r) && r > 0.0; }

// Builds a zero-filled result, then writes f of each component from index 0 upward.
template <int N, class F>
constexpr DVec<N> map(const DVec<N>& a, F f) {
  DVec<N> r{};
  for (int i = 0; i < N; ++i) r.c[i] = f(a.c[i]);
  return r;
}
// Pairs components by index; every element-wise binary operation below is built on this.
template <int N, class F>
constexpr DVec<N> zip(const DVec<N>& a, const DVec<N>& b, F f) {
  DVec<N> r{};
  for (int i = 0; i < N; ++i) r.c[i] = f(a.c[i], b.c[i]);
  return r;
}

// Ignores the zero input components and returns v in every slot.
template <int N> constexpr DVec<N> splat(double v) { return map(DVec<N>{}, [v](double) { return v; }); }

template <int N> constexpr DVec<N> operator+(const DVec<N>& a, const DVec<N>& b) { return zip(a, b, [](double x, double y) { return x + y; }); }
template <int N> constexpr DVec<N> operator-(const DVec<N>& a, const DVec<N>& b) { return zip(a, b, [](double x, double y) { return x - y; }); }
// Vector times vector multiplies component by component; it is not the dot product.
template <int N> constexpr DVec<N> operator*(const DVec<N>& a, const DVec<N>& b) { return zip(a, b, [](double x, double y) { return x * y; }); }
template <int N> constexpr DVec<N> operator/(const DVec<N>& a, const DVec<N>& b) { return zip(a, b, [](double x, double y) { return x / y; }); }
template <int N> constexpr DVec<N> operator+(const DVec<N>& a, double s) { return map(a, [s](double x) { return x + s; }); }
template <int N> constexpr DVec<N> operator-(const DVec<N>& a, double s) { return map(a, [s](double x) { return x - s; }); }
template <int N> constexpr DVec<N> operator*(const DVec<N>& a, double s) { return map(a, [s](double x) { return x * s; }); }
template <int N> constexpr DVec<N> operator/(const DVec<N>& a, double s) { return map(a, [s](double x) { return x / s; }); }
template <int N> constexpr DVec<N> operator+(double s, const DVec<N>& a) { return map(a, [s](double x) { return s + x; }); }
// The scalar stays on the left, so the result is s - x per component, e.g. 1 - (0.25, 2) gives
// (0.75, -1).
template <int N> constexpr DVec<N> operator-(double s, const DVec<N>& a) { return map(a, [s](double x) { return s - x; }); }
template <int N> constexpr DVec<N> operator*(double s, const DVec<N>& a) { return map(a, [s](double x) { return s * x; }); }
template <int N> constexpr DVec<N> operator/(double s, const DVec<N>& a) { return map(a, [s](double x) { return s / x; }); }
template <int N> constexpr DVec<N> operator-(const DVec<N>& a) { return map(a, [](double x) { return -x; }); }
// std::fmod keeps the dividend's sign, e.g. fmod(-5, 3) is -2; rem_euclid further down gives the
// non-negative remainder.
template <int N> inline DVec<N> fmod(const DVec<N>& a, const DVec<N>& b) { return zip(a, b, [](double x, double y) { return std::fmod(x, y); }); }
template <int N> inline DVec<N> fmod(const DVec<N>& a, double s) { return map(a, [s](double x) { return std::fmod(x, s); }); }

template <int N> constexpr bool operator==(const DVec<N>& a, const DVec<N>& b) {
  for (int i = 0; i < N; ++i)
    if (!(a.c[i] == b.c[i])) return false;
  return true;
}

// ---- reductions --------------------------------------------------------------------------------------

template <int N> constexpr double dot(const DVec<N>& a, const DVec<N>& b) {
  // Starts from the first product and adds to the left, so for N = 3 the sum is ((a0*b0 + a1*b1) +
  // a2*b2).
  double s = a.c[0] * b.c[0];
  for (int i = 1; i < N; ++i) s += a.c[i] * b.c[i];
  return s;
}
template <int N> constexpr double length_squared(const DVec<N>& a) { return dot(a, a); }
// The squared sum can overflow before the root is taken: components of 1e200 give an infinite
// length.
template <int N> inline double length(const DVec<N>& a) { return std::sqrt(dot(a, a)); }
// A zero vector gives +infinity and an infinite one gives 0; usable_recip rejects both.
template <int N> inline double length_recip(const DVec<N>& a) { return 1.0 / length(a); }
template <int N> inline double distance(const DVec<N>& a, const DVec<N>& b) { return length(a - b); }
template <int N> constexpr double distance_squared(const DVec<N>& a, const DVec<N>& b) { return length_squared(a - b); }
template <int N> constexpr double element_sum(const DVec<N>& a) {
  double s = a.c[0];
  for (int i = 1; i < N; ++i) s += a.c[i];
  return s;
}
template <int N> constexpr double element_product(const DVec<N>& a) {
  double s = a.c[0];
  for (int i = 1; i < N; ++i) s *= a.c[i];
  return s;
}
// min(x, min(y, z)): folded from the right so the rule's NaN behaviour applies pairwise as documented.
template <int N> constexpr double min_element(const DVec<N>& a) {
  // Example: (1, NaN, 2) gives min_rule(NaN, 2) = 2 and then min_rule(1, 2) = 1, but (1, 2, NaN)
  // gives NaN, because the rightmost NaN stays the right operand at every step.
  double s = a.c[N - 1];
  for (int i = N - 2; i >= 0; --i) s = min_rule(a.c[i], s);
  return s;
}
template <int N> constexpr double max_element(const DVec<N>& a) {
  double s = a.c[N - 1];
  for (int i = N - 2; i >= 0; --i) s = max_rule(a.c[i], s);
  return s;
}
// Strict comparisons: ties keep the lower index and NaN never wins.
template <int N> constexpr int min_position(const DVec<N>& a) {
  // A NaN at index 0 stays selected, because every comparison against it fails; (3, NaN, 1) gives
  // 2.
  int p = 0;
  for (int i = 1; i < N; ++i)
    if (a.c[i] < a.c[p]) p = i;
  return p;
}
template <int N> constexpr int max_position(const DVec<N>& a) {
  int p = 0;
  for (int i = 1; i < N; ++i)
    if (a.c[i] > a.c[p]) p = i;
  return p;
}
// A single infinite or NaN component makes this false.
template <int N> inline bool is_finite(const DVec<N>& a) {
  for (int i = 0; i < N; ++i)
    if (!std::isfinite(a.c[i])) return false;
  return true;
}
template <int N> inline bool is_nan(const DVec<N>& a) {
  for (int i = 0; i < N; ++i)
    if (std::isnan(a.c[i])) return true;
  return false;
}
// True when every |a_i - b_i| <= bound; a NaN difference fails the comparison.
inline bool abs_diff_eq(const double* a, const double* b, std::size_t n, double bound) {
  // The negated form also fails when bound itself is NaN. An exact tie passes: a difference of 0.5
  // with bound 0.5 is accepted.
  for (std::size_t i = 0; i < n; ++i)
    if (!(bound >= std::fabs(a[i] - b[i]))) return false;
  return true;
}
template <int N> inline bool abs_diff_eq(const DVec<N>& a, const DVec<N>& b, double bound) {
  return abs_diff_eq(a.c, b.c, N, bound);
}

// ---- normalising -------------------------------------------------------------------------------------

template <int N> inline DVec<N> normalize(const DVec<N>& a) { return a * (1.0 / length(a)); }
template <int N> inline std::optional<DVec<N>> try_normalize(const DVec<N>& a) {
  double r = length_recip(a);
  // Rejects a zero length (r is infinite), an infinite length (r is 0) and a NaN length.
  if (!usable_recip(r)) return std::nullopt;
  return a * r;
}
// The fallback is returned unchanged and is not normalised.
template <int N> inline DVec<N> normalize_or(const DVec<N>& a, const DVec<N>& fallback) {
  double r = length_recip(a);
  return usable_recip(r) ? a * r : fallback;
}
template <int N> inline DVec<N> normalize_or_zero(const DVec<N>& a) { return normalize_or(a, DVec<N>{}); }
template <int N> inline std::pair<DVec<N>, double> normalize_and_length(const DVec<N>& a) {
  double len = length(a);
  double r = 1.0 / len;
  // Otherwise the unit vector along the first axis is returned with length 0, even when the
  // measured length was infinite or NaN.
  if (usable_recip(r)) return {a * r, len};
  DVec<N> x{};
  x.c[0] = 1.0;
  return {x, 0.0};
}
// The tolerance applies to the squared length. A length of 1.00005 gives about 1.0001 and passes;
// a length of 1.0002 gives about 1.0004 and fails.
template <int N> inline bool is_normalized(const DVec<N>& a) { return std::fabs(length_squared(a) - 1.0) <= 2e-4; }
// l2 must be the squared length of a. Each component is divided by the length and then scaled, so
// l2 = 0 gives 0/0 = NaN components.
template <int N> inline DVec<N> unit_times(const DVec<N>& a, double l2, double scale) {
  double len = std::sqrt(l2);
  return map(a, [len, scale](double x) { return x / len * scale; });
}
// The minimum is tested first. Example: (3, 4) with hi = 2 has l2 = 25 > 4, so it becomes (3/5*2,
// 4/5*2) = (1.2, 1.6).
template <int N> inline DVec<N> clamp_length(const DVec<N>& a, double lo, double hi) {
  double l2 = length_squared(a);
  if (lo * lo > l2) return unit_times(a, l2, lo);
  if (l2 > hi * hi) return unit_times(a, l2, hi);
  return a;
}
template <int N> inline DVec<N> clamp_length_max(const DVec<N>& a, double hi) {
  double l2 = length_squared(a);
  return l2 > hi * hi ? unit_times(a, l2, hi) : a;
}
template <int N> inline DVec<N> clamp_length_min(const DVec<N>& a, double lo) {
  double l2 = length_squared(a);
  return l2 < lo * lo ? unit_times(a, l2, lo) : a;
}

// ---- projection, reflection, interpolation --------------------------------------------------------------

template <int N> constexpr DVec<N> project_onto(const DVec<N>& a, const DVec<N>& b) {
  // Example: a = (2, 3) onto b = (1, 0) gives dot 2 times 1/1, so (2, 0). A zero b gives NaN
  // components.
  return b * (dot(a, b) * (1.0 / dot(b, b)));
}
template <int N> constexpr DVec<N> reject_from(const DVec<N>& a, const DVec<N>& b) { return a - project_onto(a, b); }
// b must already be unit length; it is not checked.
template <int N> constexpr DVec<N> project_onto_normalized(const DVec<N>& a, const DVec<N>& b) { return b * dot(a, b); }
template <int N> constexpr DVec<N> reject_from_normalized(const DVec<N>& a, const DVec<N>& b) { return a - b * dot(a, b); }
// Example: a = (1, -1) with n = (0, 1) has dot -1, so the result is a + 2n = (1, 1).
template <int N> constexpr DVec<N> reflect(const DVec<N>& a, const DVec<N>& n) { return a - n * (2.0 * dot(a, n)); }
template <int N> inline DVec<N> refract(const DVec<N>& a, const DVec<N>& n, double eta) {
  double d = dot(n, a);
  double k = 1.0 - eta * eta * (1.0 - d * d);
  // A negative k returns the zero vector.
  if (k < 0.0) return DVec<N>{};
  // With eta = 1 and a pointing against n (d < 0), k is d*d and d + |d| is 0, so a comes back
  // unchanged.
  return a * eta - n * (eta * d + std::sqrt(k));
}
// Values of s outside [0, 1] extrapolate. For finite a, s = 1 yields exactly b, since a*0 adds
// zero.
template <int N> constexpr DVec<N> lerp(const DVec<N>& a, const DVec<N>& b, double s) { return a * (1.0 - s) + b * s; }
template <int N> constexpr DVec<N> midpoint(const DVec<N>& a, const DVec<N>& b) { return (a + b) * 0.5; }
template <int N> inline DVec<N> move_towards(const DVec<N>& a, const DVec<N>& b, double d) {
  DVec<N> delta = b - a;
  double len = length(delta);
  // Returns b when the step d reaches it or the gap is at most 1e-4, which also avoids dividing by
  // a near-zero length.
  if (len <= d || len <= 1e-4) return b;
  // Example: a = (0, 0), b = (3, 4) and d = 1 give a length of 5 and (0.6, 0.8). A negative d
  // moves away from b.
  return a + delta / len * d;
}

// ---- component-wise functions --------------------------------------------------------------------------

template <int N> constexpr DVec<N> min(const DVec<N>& a, const DVec<N>& b) { return zip(a, b, min_rule); }
template <int N> constexpr DVec<N> max(const DVec<N>& a, const DVec<N>& b) { return zip(a, b, max_rule); }
// max runs before min, so lo > hi yields hi, and a NaN component becomes lo when lo <= hi, since
// max_rule(NaN, lo) is lo.
template <int N> constexpr DVec<N> clamp(const DVec<N>& a, const DVec<N>& lo, const DVec<N>& hi) { return min(max(a, lo), hi); }
template <int N> constexpr DVec<N> saturate(const DVec<N>& a) { return clamp(a, splat<N>(0.0), splat<N>(1.0)); }
template <int N> inline DVec<N> abs(const DVec<N>& a) { return map(a, [](double x) { return std::fabs(x); }); }
template <int N> inline DVec<N> signum(const DVec<N>& a) { return map(a, [](double x) { return signum(x); }); }
template <int N> inline DVec<N> copysign(const DVec<N>& a, const DVec<N>& b) { return zip(a, b, [](double x, double y) { return std::copysign(x, y); }); }
template <int N> inline DVec<N> floor(const DVec<N>& a) { return map(a, [](double x) { return std::floor(x); }); }
template <int N> inline DVec<N> ceil(const DVec<N>& a) { return map(a, [](double x) { return std::ceil(x); }); }
template <int N> inline DVec<N> trunc(const DVec<N>& a) { return map(a, [](double x) { return std::trunc(x); }); }
// std::round sends halfway cases away from zero: -2.5 becomes -3.
template <int N> inline DVec<N> round(const DVec<N>& a) { return map(a, [](double x) { return std::round(x); }); }
template <int N> inline DVec<N> fract(const DVec<N>& a) { return map(a, [](double x) { return x - std::trunc(x); }); }
// For -1.25, fract gives -0.25 (truncation) and fract_gl gives 0.75 (floor).
template <int N> inline DVec<N> fract_gl(const DVec<N>& a) { return map(a, [](double x) { return x - std::floor(x); }); }
template <int N> inline DVec<N> exp(const DVec<N>& a) { return map(a, [](double x) { return std::exp(x); }); }
template <int N> inline DVec<N> exp2(const DVec<N>& a) { return map(a, [](double x) { return std::exp2(x); }); }
template <int N> inline DVec<N> ln(const DVec<N>& a) { return map(a, [](double x) { return std::log(x); }); }
template <int N> inline DVec<N> log2(const DVec<N>& a) { return map(a, [](double x) { return std::log2(x); }); }
template <int N> inline DVec<N> sqrt(const DVec<N>& a) { return map(a, [](double x) { return std::sqrt(x); }); }
template <int N> inline DVec<N> sin(const DVec<N>& a) { return map(a, [](double x) { return std::sin(x); }); }
template <int N> inline DVec<N> cos(const DVec<N>& a) { return map(a, [](double x) { return std::cos(x); }); }
// A zero gives +infinity and -0.0 gives -infinity.
template <int N> constexpr DVec<N> recip(const DVec<N>& a) { return map(a, [](double x) { return 1.0 / x; }); }
template <int N> inline DVec<N> powf(const DVec<N>& a, double n) { return map(a, [n](double x) { return std::pow(x, n); }); }
template <int N> inline DVec<N> mul_add(const DVec<N>& a, const DVec<N>& m, const DVec<N>& add) {
  DVec<N> r{};
  // std::fma rounds once. With contraction disabled, this is the only fused multiply-add here.
  for (int i = 0; i < N; ++i) r.c[i] = std::fma(a.c[i], m.c[i], add.c[i]);
  return r;
}
template <int N> constexpr DVec<N> step(const DVec<N>& a, const DVec<N>& edge) {
  // Returns 0 where edge < x and 1 otherwise; a tie or a NaN gives 1.
  return zip(a, edge, [](double x, double e) { return e < x ? 0.0 : 1.0; });
}
template <int N> inline DVec<N> div_euclid(const DVec<N>& a, const DVec<N>& b) {
  return zip(a, b, [](double x, double y) {
    // Example: -7 by 2 gives trunc(-3.5) = -3, and fmod is -1, so the result is -4. By -2 it gives
    // 3 + 1 = 4, since -7 = 4 * -2 + 1.
    double q = std::trunc(x / y);
    if (std::fmod(x, y) < 0.0) return y > 0.0 ? q - 1.0 : q + 1.0;
    return q;
  });
}
template <int N> inline DVec<N> rem_euclid(const DVec<N>& a, const DVec<N>& b) {
  return zip(a, b, [](double x, double y) {
    double m = std::fmod(x, y);
    // Adds |y| to a negative remainder, so -7 by 2 or by -2 both give 1.
    return m < 0.0 ? m + std::fabs(y) : m;
  });
}

// ---- 3-vector geometry ---------------------------------------------------------------------------------

constexpr DVec3 cross(const DVec3& a, const DVec3& b) {
  // Right-handed: (1, 0, 0) x (0, 1, 0) gives (0, 0, 1).
  return {a.c[1] * b.c[2] - a.c[2] * b.c[1], a.c[2] * b.c[0] - a.c[0] * b.c[2], a.c[0] * b.c[1] - a.c[1] * b.c[0]};
}

// Rotation of v by the quaternion (b, w): v(w^2 - b.b) + b(2 v.b) + (b x v)(2w).
inline DVec3 quat_rotate(const DVec4& q, const DVec3& v) {
  // Components 0..2 are the vector part and component 3 is the scalar; a non-unit quaternion also
  // scales v by its squared norm.
  DVec3 b{q.c[0], q.c[1], q.c[2]};
  double w = q.c[3];
  return v * (w * w - dot(b, b)) + b * (2.0 * dot(v, b)) + cross(b, v) * (2.0 * w);
}
inline DVec4 axis_angle_quat(const DVec3& axis, double angle) {
  // Half angles are used. The axis is not normalised, so a non-unit axis yields a non-unit
  // quaternion that also scales whatever it rotates.
  double s = std::sin(angle * 0.5), c = std::cos(angle * 0.5);
  DVec3 v = axis * s;
  return {v.c[0], v.c[1], v.c[2], c};
}

inline double angle_between(const DVec3& a, const DVec3& b) {
  // Both squared lengths share one square root. The clamps below only catch rounding that pushes t
  // just past plus or minus 1, so the result lies in [0, pi].
  double t = dot(a, b) / std::sqrt(length_squared(a) * length_squared(b));
  // Clamping leaves NaN in place, so a zero vector gives NaN.
  if (t < -1.0) t = -1.0;
  if (t > 1.0) t = 1.0;
  return std::acos(t);
}
inline DVec3 rotate_x(const DVec3& v, double angle) {
  double s = std::sin(angle), c = std::cos(angle);
  return {v.c[0], v.c[1] * c - v.c[2] * s, v.c[1] * s + v.c[2] * c};
}
inline DVec3 rotate_y(const DVec3& v, double angle) {
  double s = std::sin(angle), c = std::cos(angle);
  return {v.c[0] * c + v.c[2] * s, v.c[1], v.c[2] * c - v.c[0] * s};
}
inline DVec3 rotate_z(const DVec3& v, double angle) {
  double s = std::sin(angle), c = std::cos(angle);
  // Counter-clockwise about +Z: (1, 0, 0) at pi/2 becomes about (0, 1, 0).
  return {v.c[0] * c - v.c[1] * s, v.c[0] * s + v.c[1] * c, v.c[2]};
}
inline DVec3 rotate_axis(const DVec3& v, const DVec3& axis, double angle) {
  return quat_rotate(axis_angle_quat(axis, angle), v);
}
inline DVec3 any_orthogonal_vector(const DVec3& v) {
  // Both branches have a zero dot product with v. The result is zero only for the zero vector,
  // because the chosen branch always keeps a non-zero component, and it is not normalised.
  if (std::fabs(v.c[0]) > std::fabs(v.c[1])) return {-v.c[2], 0.0, v.c[0]};
  return {0.0, v.c[2], -v.c[1]};
}
inline DVec3 any_orthonormal_vector(const DVec3& v) {
  double x = v.c[0], y = v.c[1], z = v.c[2];
  double s = signum(z);
  // s shares z's sign (even for -0.0), so s + z has magnitude at least 1 and the division never
  // divides by zero. The result is unit length only when v is.
  double a = -1.0 / (s + z);
  double b = x * y * a;
  return {b, s + y * y * a, -y};
}
inline std::pair<DVec3, DVec3> any_orthonormal_pair(const DVec3& v) {
  double x = v.c[0], y = v.c[1], z = v.c[2];
  double s = signum(z);
  double a = -1.0 / (s + z);
  double b = x * y * a;
  // For v = (0, 0, 1), s = 1 and a = -1/2 give (1, 0, 0) and (0, 1, 0); with a unit v, the pair
  // and v are mutually orthonormal.
  return {{1.0 + s * x * x * a, s * b, -s * x}, {b, s + y * y * a, -y}};
}

inline DVec3 slerp(const DVec3& a, const DVec3& b, double s) {
  double la = length(a), lb = length(b);
  double t = dot(a, b) / (la * lb);
  // A zero-length input makes t NaN, which fails this test and the t < 0 test, so it falls through
  // to lerp.
  if (std::fabs(t) < 0.9999997) {
    double c = t < -1.0 ? -1.0 : (t > 1.0 ? 1.0 : t);
    double theta = std::acos(c);
    // The result's length moves linearly from |a| to |b| while the direction follows the great
    // arc.
    double lr = (lb - la) * s + la;
    return (a * (lr / la) * std::sin((1.0 - s) * theta) + b * (lr / lb) * std::sin(theta * s)) * (1.0 / std::sin(theta));
  }
  if (t < 0.0) {
    // For nearly opposite vectors the plane is undefined, so the rotation uses an arbitrary axis
    // orthogonal to a and a half-turn scaled by s.
    DVec3 axis = normalize(any_orthogonal_vector(a));
    double lr = (lb - la) * s + la;
    return quat_rotate(axis_angle_quat(axis, M_PI * s), a) * (lr / la);
  }
  return lerp(a, b, s);
}

// The applied angle is max_angle clamped to [a - pi, a]; an undefined angle between the vectors makes that
// range invalid, which is an internal failure rather than a silent NaN.
inline double clamp_turn(double max_angle, double a) {
  if (std::isnan(a)) throw InternalError("min > max, or either was NaN. min = NaN, max = NaN");
  double m = max_angle;
  // Example: max_angle = -5 with a = 1 gives 1 - pi, about -2.14, which caps how far a negative
  // angle turns away; max_angle = 10 ends at a = 1.
  if (a - M_PI > m) m = a - M_PI;
  if (a < m) m = a;
  return m;
}
inline DVec3 rotate_towards(const DVec3& v, const DVec3& target, double max_angle) {
  double m = clamp_turn(max_angle, angle_between(v, target));
  // Parallel or opposite vectors have a zero cross product, so a perpendicular axis is used
  // instead.
  DVec3 axis = normalize_or(cross(v, target), normalize(any_orthogonal_vector(v)));
  return quat_rotate(axis_angle_quat(axis, m), v);
}

// ---- 2-vector geometry ---------------------------------------------------------------------------------

constexpr DVec2 perp(const DVec2& v) { return {-v.c[1], v.c[0]}; }
// The z component of the 3-D cross product; it is positive when b lies counter-clockwise of a.
constexpr double perp_dot(const DVec2& a, const DVec2& b) { return a.c[0] * b.c[1] - a.c[1] * b.c[0]; }
constexpr DVec2 rotate(const DVec2& a, const DVec2& b) {
  // Complex multiplication: b = (cos t, sin t) rotates a by t, and a non-unit b also scales it.
  return {a.c[0] * b.c[0] - a.c[1] * b.c[1], a.c[1] * b.c[0] + a.c[0] * b.c[1]};
}
inline double angle_to(const DVec2& a, const DVec2& b) {
  double t = dot(a, b) / std::sqrt(length_squared(a) * length_squared(b));
  if (t < -1.0) t = -1.0;
  if (t > 1.0) t = 1.0;
  // For opposite vectors such as (1, 0) and (-1, 0), perp_dot is +0, so signum gives 1 and the
  // result is +pi.
  return std::acos(t) * signum(perp_dot(a, b));
}
inline DVec2 rotate_towards(const DVec2& v, const DVec2& target, double max_angle) {
  double a = angle_to(v, target);
  // The limit is applied to the unsigned angle and the sign is restored afterwards, so the turn
  // keeps the direction toward the target.
  double m = clamp_turn(max_angle, std::fabs(a));
  double angle = m * signum(a);
  return rotate(v, DVec2{std::cos(angle), std::sin(angle)});
}

}  // namespace tarnwick::vm
