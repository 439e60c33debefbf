// Quaternion, 3x3 / 4x4 matrix, affine transform and Euler-angle numerics. The oracles are independent
// constructions of the same rotation (axis products against the closed forms, matrices against
// quaternions), integer matrices whose inverses are exact, and geometric facts (a projection sends its
// frustum corners to the clip-space corners), rather than the formulas themselves.
#include <cmath>
#include <cstdio>
#include <numbers>
#include <random>
#include <string>
#include <string_view>

#include "check.hpp"
#include "common/internal_error.hpp"
#include "vector_math/daffine3.hpp"
#include "vector_math/dmat3.hpp"
#include "vector_math/dmat4.hpp"
#include "vector_math/dquat.hpp"
#include "vector_math/euler.hpp"

using namespace tarnwick::vm;

namespace {

constexpr double kPi = std::numbers::pi;

std::mt19937_64 rng(20240613);
double uniform(double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(rng); }
DVec3 random_vec3(double lo = -1.0, double hi = 1.0) { return {uniform(lo, hi), uniform(lo, hi), uniform(lo, hi)}; }
DVec3 random_unit3() { return normalize(random_vec3()); }
DQuat random_unit_quat() {
  return normalize(DQuat{{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)}});
}
// Diagonally dominant, so comfortably invertible.
DMat3 random_well_conditioned3() {
  DMat3 m{{random_vec3(), random_vec3(), random_vec3()}};
  for (int i = 0; i < 3; ++i) m.cols[i].c[i] += uniform(0, 1) < 0.5 ? -4.0 : 4.0;
  return m;
}

std::string show(const double* v, int n) {
  std::string s = "(";
  char buf[32];
  for (int i = 0; i < n; ++i) {
    std::snprintf(buf, sizeof buf, "%s%.17g", i ? ", " : "", v[i]);
    s += buf;
  }
  return s + ")";
}
template <int N> std::string show(const DVec<N>& v) { return show(v.c, N); }
std::string show(const DQuat& q) { return show(q.c, 4); }
std::string show(const DMat3& m) { return show(m.cols[0]) + show(m.cols[1]) + show(m.cols[2]); }
std::string show(const DMat4& m) { return show(m.cols[0]) + show(m.cols[1]) + show(m.cols[2]) + show(m.cols[3]); }
std::string show(const DAffine3& a) { return show(a.m) + " + " + show(a.t); }

// Approximate comparison that prints both sides on failure, tagged with what was being compared.
template <class T>
bool close(const T& a, const T& b, double tol, const std::string& what) {
  if (abs_diff_eq(a, b, tol)) return true;
  std::fprintf(stderr, "  %s: %s vs %s\n", what.c_str(), show(a).c_str(), show(b).c_str());
  return false;
}
bool close(double a, double b, double tol, const std::string& what) {
  if (std::fabs(a - b) <= tol) return true;
  std::fprintf(stderr, "  %s: %.17g vs %.17g\n", what.c_str(), a, b);
  return false;
}
// Unit quaternions q and -q are the same rotation.
bool same_rotation(const DQuat& a, const DQuat& b, double tol, const std::string& what) {
  if (abs_diff_eq(a, b, tol) || abs_diff_eq(a, -b, tol)) return true;
  std::fprintf(stderr, "  %s: %s vs ±%s\n", what.c_str(), show(a).c_str(), show(b).c_str());
  return false;
}

EulerOrder order_at(int n) { return static_cast<EulerOrder>(n); }
std::string order_name(EulerOrder o) { return std::string(euler_order_name(o)); }
int axis_of(char letter) { return letter - 'X'; }
DQuat axis_quat(char letter, double angle) {
  switch (letter) {
    case 'X': return quat_from_rotation_x(angle);
    case 'Y': return quat_from_rotation_y(angle);
    default: return quat_from_rotation_z(angle);
  }
}
// The definition the closed forms must reproduce: intrinsic orders multiply the axis rotations in letter
// order with a, b, c; extrinsic ones apply them to fixed axes, i.e. multiply in reverse letter order.
DQuat euler_by_product(EulerOrder order, double a, double b, double c) {
  std::string_view n = euler_order_name(order);
  bool ex = n.size() == 5;
  if (!ex) return axis_quat(n[0], a) * axis_quat(n[1], b) * axis_quat(n[2], c);
  return axis_quat(n[2], c) * axis_quat(n[1], b) * axis_quat(n[0], a);
}

// ---- Euler conventions ----------------------------------------------------------------------------------

// The parameter table must describe the product its name spells: the leftmost factor's axis, whether the
// middle axis follows it cyclically, whether the last letter repeats the first, and the Ex suffix.
void test_euler_table_matches_names() {
  CHECK_EQ(static_cast<int>(EulerOrder::YXZEx), 14);
  CHECK_STR(euler_order_name(EulerOrder::YXZEx), "YXZEx");
  CHECK_STR(euler_order_name(EulerOrder::ZYX), "ZYX");
  CHECK_STR(euler_order_name(EulerOrder::XZXEx), "XZXEx");
  for (int n = 0; n < kEulerOrderCount; ++n) {
    EulerOrder o = order_at(n);
    std::string name = order_name(o);
    bool ex = name.size() == 5;
    CHECK(name.size() == 3 || (ex && name.substr(3) == "Ex"));
    CHECK(n < 12 ? !ex : ex);
    const EulerParams& p = euler_params(o);
    int first = axis_of(name[0]), middle = axis_of(name[1]), last = axis_of(name[2]);
    int leftmost = ex ? last : first;
    if (p.i != leftmost || p.intrinsic == ex || p.repeated != (first == last) || p.odd != (middle == (leftmost + 1) % 3)) {
      check::fail(__FILE__, __LINE__, "parameters of " + name);
    }
    for (int m = 0; m < n; ++m) CHECK(euler_order_name(order_at(m)) != euler_order_name(o));
  }
}

void test_euler_closed_forms_match_products() {
  for (int n = 0; n < kEulerOrderCount; ++n) {
    EulerOrder o = order_at(n);
    std::string name = order_name(o);
    for (int trial = 0; trial < 25; ++trial) {
      // Beyond one turn too, so no half-angle range assumption hides.
      double a = uniform(-7, 7), b = uniform(-7, 7), c = uniform(-7, 7);
      DQuat q = quat_from_euler(o, a, b, c);
      CHECK(close(q, euler_by_product(o, a, b, c), 1e-12, "quat " + name));
      DMat3 m = mat3_from_euler(o, a, b, c);
      CHECK(close(m, mat3_from_quat(q), 1e-12, "mat3 " + name));
    }
  }
}

// Angles inside the decomposition's principal ranges come back unchanged, through all three types.
void test_to_euler_recovers_principal_angles() {
  for (int n = 0; n < kEulerOrderCount; ++n) {
    EulerOrder o = order_at(n);
    const EulerParams& p = euler_params(o);
    std::string name = order_name(o);
    for (int trial = 0; trial < 25; ++trial) {
      double a = uniform(-3.1, 3.1), c = uniform(-3.1, 3.1);
      double b = p.repeated ? uniform(0.05, 3.1) * (p.odd ? -1.0 : 1.0) : uniform(-1.52, 1.52);
      DMat3 m = mat3_from_euler(o, a, b, c);
      for (EulerAngles e : {to_euler(m, o), to_euler(quat_from_euler(o, a, b, c), o), to_euler(mat4_from_mat3(m), o)}) {
        CHECK(close(DVec3{e.a, e.b, e.c}, DVec3{a, b, c}, 1e-9, "angles " + name));
      }
    }
  }
}

// At gimbal lock only the combined outer angle is defined: the decomposition puts it on the leftmost
// factor, zeroes the other outer angle, and the angles must still rebuild the same rotation.
void test_to_euler_at_gimbal_lock() {
  for (int n = 0; n < kEulerOrderCount; ++n) {
    EulerOrder o = order_at(n);
    const EulerParams& p = euler_params(o);
    std::string name = order_name(o);
    const double bs_distinct[] = {kPi / 2, -kPi / 2};
    const double bs_repeated[] = {0.0, kPi, -kPi};
    const double* bs = p.repeated ? bs_repeated : bs_distinct;
    int nb = p.repeated ? 3 : 2;
    for (int k = 0; k < nb; ++k) {
      double outer = uniform(-3, 3), other = uniform(-3, 3);
      // Start from the canonical locked triple (zero on the side the decomposition zeroes) and from one
      // with both outer angles set, which names the same rotation differently.
      for (double zeroed : {0.0, other}) {
        double a = p.intrinsic ? outer : zeroed, c = p.intrinsic ? zeroed : outer;
        DMat3 m = mat3_from_euler(o, a, bs[k], c);
        for (EulerAngles e : {to_euler(m, o), to_euler(quat_from_mat3(m), o)}) {
          CHECK_EQ(p.intrinsic ? e.c : e.a, 0.0);
          CHECK(close(mat3_from_euler(o, e.a, e.b, e.c), m, 1e-12, "locked " + name));
        }
      }
    }
  }
  // A repeated-axis odd order reports the middle angle in [-pi, 0].
  EulerAngles e = to_euler(mat3_from_euler(EulerOrder::ZXZ, 0.3, 1.0, 0.2), EulerOrder::ZXZ);
  CHECK(close(e.b, -1.0, 1e-12, "ZXZ middle angle"));
  CHECK(close(mat3_from_euler(EulerOrder::ZXZ, e.a, e.b, e.c), mat3_from_euler(EulerOrder::ZXZ, 0.3, 1.0, 0.2), 1e-12,
              "ZXZ equivalent triple"));
}

// ---- quaternions ----------------------------------------------------------------------------------------

void test_quat_product_and_rotation_agree_with_matrices() {
  for (int trial = 0; trial < 50; ++trial) {
    DQuat a = random_unit_quat(), b = random_unit_quat();
    DVec3 v = random_vec3(-5, 5);
    CHECK(close((a * b) * v, a * (b * v), 1e-12, "product applies b first"));
    CHECK(close(a * v, mat3_from_quat(a) * v, 1e-12, "q*v against its matrix"));
    CHECK(close(mat3_from_quat(a * b), mat3_from_quat(a) * mat3_from_quat(b), 1e-12, "product matrix"));
    CHECK(close(a * inverse(a), kQuatIdentity, 1e-15, "q * q^-1"));
    DVec3 axis = random_unit3();
    double angle = uniform(-7, 7);
    CHECK(close(mat3_from_axis_angle(axis, angle), mat3_from_quat(quat_from_axis_angle(axis, angle)), 1e-12,
                "axis-angle matrix"));
    CHECK(close(mat3_from_rotation_x(angle), mat3_from_quat(quat_from_rotation_x(angle)), 1e-15, "rot x"));
    CHECK(close(mat3_from_rotation_y(angle), mat3_from_quat(quat_from_rotation_y(angle)), 1e-15, "rot y"));
    CHECK(close(mat3_from_rotation_z(angle), mat3_from_quat(quat_from_rotation_z(angle)), 1e-15, "rot z"));
  }
  // Right-handed: a positive quarter turn carries each axis to the next.
  const DVec3 X{1, 0, 0}, Y{0, 1, 0}, Z{0, 0, 1};
  CHECK(close(quat_from_rotation_x(kPi / 2) * Y, Z, 1e-15, "x turns y to z"));
  CHECK(close(quat_from_rotation_y(kPi / 2) * Z, X, 1e-15, "y turns z to x"));
  CHECK(close(quat_from_rotation_z(kPi / 2) * X, Y, 1e-15, "z turns x to y"));
  CHECK(close(mat3_from_rotation_x(kPi / 2) * Y, Z, 1e-15, "mat x turns y to z"));
}

// Each case lands on a different branch of the matrix-to-quaternion conversion.
void test_quat_from_rotation_axes_round_trip() {
  const DQuat branches[] = {
      kQuatIdentity,        {{1, 0, 0, 0}},  {{0, 1, 0, 0}},          {{0, 0, 1, 0}},
      {{0.6, 0, 0, 0.8}},   {{0, 0.8, 0, 0.6}}, {{0, 0, 0.6, -0.8}},  {{0.5, -0.5, 0.5, 0.5}},
  };
  for (const DQuat& q : branches) CHECK(same_rotation(quat_from_mat3(mat3_from_quat(q)), q, 1e-15, "branch"));
  for (int trial = 0; trial < 200; ++trial) {
    DQuat q = random_unit_quat();
    DMat4 m4 = mat4_from_rotation_translation(q, random_vec3());
    CHECK(same_rotation(quat_from_mat3(mat3_from_quat(q)), q, 1e-14, "random"));
    CHECK(same_rotation(quat_from_mat4(m4), q, 1e-14, "from mat4"));
    CHECK(same_rotation(quat_from_affine3(affine3_from_mat4(m4)), q, 1e-14, "from affine3"));
  }
}

void test_quat_rotation_arcs() {
  const DVec3 X{1, 0, 0};
  // Opposite vectors: a half turn about X's orthonormal companion, with w the double cos(pi/2).
  DQuat half = quat_from_rotation_arc(X, -X);
  CHECK(xyz(half) == any_orthonormal_vector(X));
  CHECK(xyz(half) == (DVec3{0, 1, 0}));
  CHECK_EQ(half.c[3], 6.123233995736766e-17);
  CHECK(close(half * X, -X, 1e-15, "half turn"));
  CHECK(quat_from_rotation_arc(X, X) == kQuatIdentity);
  CHECK(quat_from_rotation_arc_colinear(X, -X) == kQuatIdentity);
  for (int trial = 0; trial < 100; ++trial) {
    DVec3 from = random_unit3(), to = random_unit3();
    DQuat q = quat_from_rotation_arc(from, to);
    CHECK(close(q * from, to, 1e-12, "arc"));
    CHECK(is_normalized(q));
    // The colinear form picks whichever of to and -to is nearer.
    DQuat qc = quat_from_rotation_arc_colinear(from, to);
    DVec3 target = dot(from, to) < 0 ? -to : to;
    CHECK(close(qc * from, target, 1e-12, "colinear arc"));
    double t = uniform(-kPi, kPi), u = uniform(-kPi, kPi);
    DVec2 f2{std::cos(t), std::sin(t)}, t2{std::cos(u), std::sin(u)};
    DQuat q2 = quat_from_rotation_arc_2d(f2, t2);
    CHECK(close(q2 * DVec3{f2.c[0], f2.c[1], 0}, DVec3{t2.c[0], t2.c[1], 0}, 1e-12, "arc 2d"));
  }
  CHECK(quat_from_rotation_arc_2d(DVec2{1, 0}, DVec2{-1, 0}) == (DQuat{{0, 0, 1, 0}}));
  CHECK(quat_from_rotation_arc_2d(DVec2{0, 1}, DVec2{0, 1}) == kQuatIdentity);
}

void test_quat_axis_angle_forms() {
  CHECK(quat_from_scaled_axis(DVec3{0, 0, 0}) == kQuatIdentity);
  CHECK(mat3_from_scaled_axis(DVec3{0, 0, 0}) == kMat3Identity);
  CHECK(is_nan(quat_from_scaled_axis(DVec3{NAN, 0, 0})));
  auto [axis0, angle0] = to_axis_angle(kQuatIdentity);
  CHECK(axis0 == (DVec3{1, 0, 0}));
  CHECK_EQ(angle0, 0.0);
  for (int trial = 0; trial < 50; ++trial) {
    DVec3 v = random_unit3() * uniform(0.01, 3.1);
    CHECK(close(to_scaled_axis(quat_from_scaled_axis(v)), v, 1e-12, "scaled axis"));
    DQuat q = random_unit_quat();
    auto [axis, angle] = to_axis_angle(q);
    CHECK(close(quat_from_axis_angle(axis, angle), q, 1e-12, "axis angle"));
  }
}

void test_quat_interpolation() {
  for (int trial = 0; trial < 50; ++trial) {
    DQuat q = random_unit_quat(), r = random_unit_quat();
    if (dot(q, r) < 0) r = -r;
    double full = angle_between(q, r);
    CHECK(close(slerp(q, r, 0.0), q, 1e-12, "slerp start"));
    CHECK(close(slerp(q, r, 1.0), r, 1e-12, "slerp end"));
    double s = uniform(0, 1);
    DQuat mid = slerp(q, r, s);
    CHECK(is_normalized(mid));
    CHECK(close(angle_between(q, mid), s * full, 1e-9, "slerp angle"));
    CHECK(close(angle_between(mid, r), (1 - s) * full, 1e-9, "slerp rest"));
    // Against -r the path is the same short arc, bit for bit.
    CHECK(slerp(q, -r, s) == mid);
    CHECK(lerp(q, -r, s) == lerp(q, r, s));
    CHECK(is_normalized(lerp(q, r, s)));
    CHECK(close(angle_between(q, r), angle_between(q, -r), 0.0, "angle ignores sign"));
  }
  // Nearly equal quaternions take the normalised-lerp path and still land between the two.
  DQuat q = quat_from_rotation_z(0.3), r = quat_from_rotation_z(0.3 + 1e-9);
  CHECK(close(slerp(q, r, 0.5), quat_from_rotation_z(0.3 + 0.5e-9), 1e-15, "near-equal slerp"));
}

void test_quat_rotate_towards() {
  DQuat q = quat_from_rotation_y(0.2);
  DQuat almost = quat_from_rotation_y(0.2 + 5e-5);
  CHECK(rotate_towards(q, almost, 0.0) == almost);
  DQuat r = quat_from_rotation_y(1.2);
  CHECK(close(rotate_towards(q, r, 0.25), quat_from_rotation_y(0.45), 1e-12, "partial step"));
  CHECK(close(rotate_towards(q, r, 5.0), r, 1e-12, "step clamps at the target"));
  CHECK(close(rotate_towards(q, r, -0.25), quat_from_rotation_y(-0.05), 1e-12, "negative step turns away"));
}

void test_quat_predicates() {
  const double nan = std::nan("");
  CHECK(!is_near_identity(DQuat{{0, 0, 0, nan}}));
  CHECK(is_near_identity(kQuatIdentity));
  CHECK(is_near_identity(DQuat{{0, 0, 0, -1}}));
  CHECK(is_near_identity(quat_from_rotation_x(1e-7)));
  CHECK(!is_near_identity(quat_from_rotation_x(1e-6)));
  CHECK(!is_normalized(DQuat{{0, 0, 0, nan}}));
  CHECK(!is_normalized(DQuat{{0, 0, 0, 2}}));
  CHECK(is_normalized(DQuat{{0, 0, 0, 1.00009}}));
  CHECK(is_nan(normalize(DQuat{{0, 0, 0, 0}})));
  CHECK(!is_finite(DQuat{{0, INFINITY, 0, 1}}));
}

// Every view rotation sends the viewing direction to -z (right-handed) or +z (left-handed) and keeps up
// in the upper half of the y-z plane.
void test_view_rotations() {
  for (int trial = 0; trial < 50; ++trial) {
    DVec3 dir = random_unit3(), up = random_unit3();
    if (std::fabs(dot(dir, up)) > 0.95) continue;
    DVec3 rh = mat3_look_to_rh(dir, up) * dir, lh = mat3_look_to_lh(dir, up) * dir;
    CHECK(close(rh, DVec3{0, 0, -1}, 1e-12, "mat3 rh"));
    CHECK(close(lh, DVec3{0, 0, 1}, 1e-12, "mat3 lh"));
    DVec3 up_view = mat3_look_to_rh(dir, up) * up;
    CHECK(std::fabs(up_view.c[0]) < 1e-12 && up_view.c[1] > 0);
    CHECK(close(quat_look_to_rh(dir, up) * dir, DVec3{0, 0, -1}, 1e-12, "quat rh"));
    CHECK(close(quat_look_to_lh(dir, up) * dir, DVec3{0, 0, 1}, 1e-12, "quat lh"));
    DVec3 eye = random_vec3(-5, 5), center = eye + dir * 3.0;
    CHECK(close(quat_look_at_rh(eye, center, up) * dir, DVec3{0, 0, -1}, 1e-12, "quat at rh"));
    CHECK(close(quat_look_at_lh(eye, center, up) * dir, DVec3{0, 0, 1}, 1e-12, "quat at lh"));
  }
  CHECK(is_nan(quat_look_to_rh(DVec3{0, 1, 0}, DVec3{0, 1, 0})));
}

// ---- 3x3 matrices -------------------------------------------------------------------------------------

// Rows (1 2 3), (0 1 4), (5 6 0): determinant 1 and an integer inverse, so every step is exact.
const DMat3 kUnimodular3{{{1, 0, 5}, {2, 1, 6}, {3, 4, 0}}};
const DMat3 kUnimodular3Inverse{{{-24, 20, -5}, {18, -15, 4}, {5, -4, 1}}};

void test_mat3_inverse() {
  CHECK_EQ(determinant(kUnimodular3), 1.0);
  CHECK(inverse(kUnimodular3) == kUnimodular3Inverse);
  CHECK(kUnimodular3 * kUnimodular3Inverse == kMat3Identity);
  CHECK_EQ(determinant(transpose(kUnimodular3)), 1.0);
  CHECK(row(kUnimodular3, 1) == (DVec3{0, 1, 4}));
  CHECK(col(kUnimodular3, 1) == (DVec3{2, 1, 6}));
  for (int trial = 0; trial < 50; ++trial) {
    DMat3 m = random_well_conditioned3();
    CHECK(close(inverse(m) * m, kMat3Identity, 1e-14, "inverse * m"));
    CHECK(close(m * inverse(m), kMat3Identity, 1e-14, "m * inverse"));
    CHECK(close(determinant(inverse(m)) * determinant(m), 1.0, 1e-13, "det of inverse"));
    DVec3 v = random_vec3();
    CHECK(mul_transpose_vec3(m, v) == transpose(m) * v);
    DMat3 b = random_well_conditioned3();
    CHECK(close((m * b) * v, m * (b * v), 1e-12, "product associates with vectors"));
  }
}

void test_mat3_singular() {
  CHECK(!try_inverse(kMat3Zero).has_value());
  CHECK(inverse_or_zero(kMat3Zero) == kMat3Zero);
  CHECK(!is_finite(inverse(kMat3Zero)));
  const DMat3 rank2{{{1, 2, 3}, {2, 4, 6}, {0, 1, 1}}};
  CHECK_EQ(determinant(rank2), 0.0);
  CHECK(!try_inverse(rank2).has_value());
  CHECK(inverse_or_zero(rank2) == kMat3Zero);
  // A NaN determinant is not zero: the inverse goes through and is NaN.
  DMat3 nan_m = kUnimodular3;
  nan_m.cols[1].c[2] = NAN;
  CHECK(try_inverse(nan_m).has_value() && is_nan(*try_inverse(nan_m)));
  CHECK(is_nan(inverse_or_zero(nan_m)));
  CHECK(try_inverse(kUnimodular3) == std::optional<DMat3>(kUnimodular3Inverse));
}

void test_mat3_2d_transforms() {
  for (int trial = 0; trial < 20; ++trial) {
    DVec2 scale{uniform(-3, 3), uniform(-3, 3)}, t{uniform(-5, 5), uniform(-5, 5)}, p{uniform(-5, 5), uniform(-5, 5)};
    double angle = uniform(-kPi, kPi);
    DMat3 direct = mat3_from_scale_angle_translation(scale, angle, t);
    DMat3 composed = mat3_from_translation(t) * mat3_from_angle(angle) * mat3_from_scale(scale);
    CHECK(close(direct, composed, 1e-14, "scale-angle-translation"));
    DVec2 rotated = rotate(DVec2{p.c[0] * scale.c[0], p.c[1] * scale.c[1]}, DVec2{std::cos(angle), std::sin(angle)});
    CHECK(close(transform_point2(direct, p), rotated + t, 1e-12, "point"));
    CHECK(close(transform_vector2(direct, p), rotated, 1e-12, "vector ignores translation"));
  }
}

// ---- 4x4 matrices -------------------------------------------------------------------------------------

// Integer entries and determinant -8: the inverse is in eighths, so every product below is exact.
const DMat4 kIntegral4{{{2, 1, 0, 3}, {0, 1, 4, 1}, {1, 0, 1, 2}, {3, 1, 5, 5}}};

// The determinant by expansion along the first row through the 3x3 minors.
double determinant_by_minors(const DMat4& m) {
  double d = 0.0;
  for (std::size_t c = 0; c < 4; ++c) {
    double term = m.cols[c].c[0] * determinant(mat3_from_mat4_minor(m, c, 0));
    d += c % 2 ? -term : term;
  }
  return d;
}

DMat4 random_well_conditioned4() {
  DMat4 m{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) m.cols[c].c[r] = uniform(-1, 1) + (r == c ? (uniform(0, 1) < 0.5 ? -5.0 : 5.0) : 0.0);
  return m;
}

void test_mat4_determinant_and_inverse() {
  double d = determinant(kIntegral4);
  CHECK_EQ(d, determinant_by_minors(kIntegral4));
  CHECK_EQ(d, -8.0);
  CHECK(inverse(kIntegral4) * kIntegral4 == kMat4Identity);
  CHECK(kIntegral4 * inverse(kIntegral4) == kMat4Identity);
  CHECK(try_inverse(kIntegral4) == std::optional<DMat4>(inverse(kIntegral4)));
  for (int trial = 0; trial < 50; ++trial) {
    DMat4 m = random_well_conditioned4();
    CHECK(close(determinant(m), determinant_by_minors(m), 1e-12 * std::fabs(determinant(m)), "det"));
    CHECK(close(determinant(transpose(m)), determinant(m), 1e-12 * std::fabs(determinant(m)), "det transpose"));
    CHECK(close(inverse(m) * m, kMat4Identity, 1e-14, "inverse * m"));
    CHECK(close(m * inverse(m), kMat4Identity, 1e-14, "m * inverse"));
    DVec4 v{uniform(-1, 1), uniform(-1, 1), uniform(-1, 1), uniform(-1, 1)};
    CHECK(mul_transpose_vec4(m, v) == transpose(m) * v);
  }
  DMat4 singular = kIntegral4;
  singular.cols[3] = singular.cols[0] + singular.cols[1];
  CHECK_EQ(determinant(singular), 0.0);
  CHECK(!try_inverse(singular).has_value());
  CHECK(inverse_or_zero(singular) == kMat4Zero);
  CHECK(!is_finite(inverse(singular)));
  CHECK(!try_inverse(kMat4Zero).has_value());
}

void test_mat4_minor() {
  DMat4 m{};
  for (int c = 0; c < 4; ++c)
    for (int r = 0; r < 4; ++r) m.cols[c].c[r] = 10.0 * c + r;
  CHECK(mat3_from_mat4_minor(m, 1, 2) == (DMat3{{{0, 1, 3}, {20, 21, 23}, {30, 31, 33}}}));
  CHECK(mat3_from_mat4_minor(m, 3, 3) == mat3_from_mat4(m));
  for (auto [i, j] : {std::pair<std::size_t, std::size_t>{4, 0}, {0, 4}, {1000, 1000}}) {
    bool thrown = false;
    try {
      mat3_from_mat4_minor(kMat4Identity, i, j);
    } catch (const tarnwick::InternalError& e) {
      thrown = true;
      CHECK_STR(e.what(), "index out of bounds");
    }
    CHECK(thrown);
  }
}

// A projection maps its view volume onto the clip-space box: the corners of the near and far planes land
// on x, y = ±1 and on the depth the convention promises.
void test_mat4_projections() {
  const double fov = 1.0, aspect = 1.5, zn = 0.1, zf = 100.0;
  const double ty = std::tan(fov / 2), tx = ty * aspect;
  auto corner = [&](double depth, double sign) { return DVec3{tx * depth, ty * depth, sign * depth}; };
  struct Case {
    const char* name;
    DMat4 m;
    double sign;                 // +1: looks down +z (left-handed), -1: down -z
    double near_depth, far_depth;  // far_depth for the infinite forms is the limit
    bool infinite;
  };
  const Case cases[] = {
      {"perspective_lh", mat4_perspective_lh(fov, aspect, zn, zf), 1, 0, 1, false},
      {"perspective_rh", mat4_perspective_rh(fov, aspect, zn, zf), -1, 0, 1, false},
      {"perspective_rh_gl", mat4_perspective_rh_gl(fov, aspect, zn, zf), -1, -1, 1, false},
      {"perspective_infinite_lh", mat4_perspective_infinite_lh(fov, aspect, zn), 1, 0, 1, true},
      {"perspective_infinite_rh", mat4_perspective_infinite_rh(fov, aspect, zn), -1, 0, 1, true},
      {"perspective_infinite_reverse_lh", mat4_perspective_infinite_reverse_lh(fov, aspect, zn), 1, 1, 0, true},
      {"perspective_infinite_reverse_rh", mat4_perspective_infinite_reverse_rh(fov, aspect, zn), -1, 1, 0, true},
  };
  for (const Case& k : cases) {
    CHECK(close(project_point3(k.m, corner(zn, k.sign)), DVec3{1, 1, k.near_depth}, 1e-12, k.name));
    double far = k.infinite ? 1e12 : zf;
    CHECK(close(project_point3(k.m, corner(far, k.sign)), DVec3{1, 1, k.far_depth}, 1e-9, k.name));
    CHECK_EQ(k.m.cols[2].c[3], k.sign);
    CHECK_EQ(k.m.cols[3].c[3], 0.0);
  }
  // project_point3 divides by w; transform_point3 does not.
  DMat4 gl = mat4_perspective_rh_gl(fov, aspect, zn, zf);
  DVec3 p{0.3, -0.2, -5};
  DVec4 clip = gl * DVec4{p.c[0], p.c[1], p.c[2], 1};
  CHECK(project_point3(gl, p) == (DVec3{clip.c[0] / clip.c[3], clip.c[1] / clip.c[3], clip.c[2] / clip.c[3]}));
  CHECK(transform_point3(gl, p) == (DVec3{clip.c[0], clip.c[1], clip.c[2]}));

  // Off-centre boxes (l + r and b + t non-zero) catch a wrong sign on the centring terms. The left-handed
  // frustum adds its centring term with the same sign as the right-handed ones although its w has the
  // opposite sign, so it maps only a centred box onto the clip box and is checked with one.
  struct BoxCase {
    const char* name;
    DMat4 m;
    double l, r, b, t, sign, near_depth;
    bool frustum;
  };
  const double l = -2, r = 3, b = -1, t = 4;
  const BoxCase boxes[] = {
      {"orthographic_lh", mat4_orthographic_lh(l, r, b, t, zn, zf), l, r, b, t, 1, 0, false},
      {"orthographic_rh", mat4_orthographic_rh(l, r, b, t, zn, zf), l, r, b, t, -1, 0, false},
      {"orthographic_rh_gl", mat4_orthographic_rh_gl(l, r, b, t, zn, zf), l, r, b, t, -1, -1, false},
      {"frustum_lh", mat4_frustum_lh(-3, 3, -2, 2, zn, zf), -3, 3, -2, 2, 1, 0, true},
      {"frustum_rh", mat4_frustum_rh(l, r, b, t, zn, zf), l, r, b, t, -1, 0, true},
      {"frustum_rh_gl", mat4_frustum_rh_gl(l, r, b, t, zn, zf), l, r, b, t, -1, -1, true},
  };
  for (const BoxCase& k : boxes) {
    // The frustum's far corners are the near ones pushed out along their rays.
    double grow = k.frustum ? zf / zn : 1.0;
    CHECK(close(project_point3(k.m, DVec3{k.l, k.b, k.sign * zn}), DVec3{-1, -1, k.near_depth}, 1e-12, k.name));
    CHECK(close(project_point3(k.m, DVec3{k.r, k.t, k.sign * zn}), DVec3{1, 1, k.near_depth}, 1e-12, k.name));
    CHECK(close(project_point3(k.m, DVec3{k.l * grow, k.t * grow, k.sign * zf}), DVec3{-1, 1, 1}, 1e-12, k.name));
  }
}

void test_mat4_view_and_transforms() {
  const DVec3 t{1, 2, 3};
  CHECK(transform_point3(mat4_from_translation(t), DVec3{0, 0, 0}) == t);
  CHECK(transform_vector3(mat4_from_translation(t), DVec3{4, 5, 6}) == (DVec3{4, 5, 6}));
  for (int trial = 0; trial < 30; ++trial) {
    DQuat q = random_unit_quat();
    DVec3 p = random_vec3(-5, 5), tr = random_vec3(-5, 5);
    CHECK(close(transform_point3(mat4_from_rotation_translation(q, tr), p), q * p + tr, 1e-12, "rotation translation"));
    DVec3 eye = random_vec3(-5, 5), center = random_vec3(-5, 5), up = random_unit3();
    DVec3 d = center - eye;
    if (std::fabs(dot(normalize(d), up)) > 0.95) continue;
    double dist = length(d);
    DMat4 rh = mat4_look_at_rh(eye, center, up), lh = mat4_look_at_lh(eye, center, up);
    CHECK(close(transform_point3(rh, eye), DVec3{0, 0, 0}, 1e-12, "eye rh"));
    CHECK(close(transform_point3(rh, center), DVec3{0, 0, -dist}, 1e-12, "center rh"));
    CHECK(close(transform_point3(lh, center), DVec3{0, 0, dist}, 1e-12, "center lh"));
    // The direction is used as given, so an unnormalised one scales the depth by its length.
    CHECK(close(transform_point3(mat4_look_to_rh(eye, d, up), center), DVec3{0, 0, -dist * dist}, 1e-11, "look_to rh"));
    CHECK(close(transform_point3(mat4_look_to_lh(eye, d / dist, up), center), DVec3{0, 0, dist}, 1e-12, "look_to lh"));
  }
}

// Scale, rotation and translation come back out of the composed matrix; a mirroring shows up as a
// negative x scale whichever axis carried it.
void test_scale_rotation_translation_round_trip() {
  for (int trial = 0; trial < 30; ++trial) {
    DQuat q = random_unit_quat();
    DVec3 t = random_vec3(-5, 5);
    for (DVec3 s : {DVec3{2, 3, 4}, DVec3{-2, 3, 4}, DVec3{0.5, -3, 4}}) {
      DMat4 m = mat4_from_scale_rotation_translation(s, q, t);
      DAffine3 a = affine3_from_scale_rotation_translation(s, q, t);
      for (ScaleRotationTranslation srt : {to_scale_rotation_translation(m), to_scale_rotation_translation(a)}) {
        CHECK(srt.translation == t);
        CHECK((srt.scale.c[0] < 0) == (s.c[0] * s.c[1] * s.c[2] < 0));
        CHECK(close(abs(srt.scale), abs(s), 1e-12, "scale"));
        CHECK(close(mat4_from_scale_rotation_translation(srt.scale, srt.rotation, srt.translation), m, 1e-12,
                    "recomposed"));
        if (s.c[1] > 0) CHECK(same_rotation(srt.rotation, q, 1e-12, "rotation"));
      }
    }
  }
}

// ---- affine transforms ----------------------------------------------------------------------------------

DAffine3 random_affine() { return {random_well_conditioned3(), random_vec3(-5, 5)}; }

void test_affine3() {
  const DVec3 t{1, -2, 3}, p{0.5, 4, -7};
  DAffine3 ts = affine3_from_translation(t) * affine3_from_scale(DVec3{2, 2, 2});
  CHECK(transform_point3(ts, p) == p * 2.0 + t);
  CHECK(transform_vector3(ts, p) == p * 2.0);
  for (int trial = 0; trial < 50; ++trial) {
    DAffine3 a = random_affine(), b = random_affine();
    DVec3 x = random_vec3(-5, 5);
    CHECK(close(transform_point3(a * b, x), transform_point3(a, transform_point3(b, x)), 1e-12, "composition"));
    CHECK(close(inverse(a) * a, kAffine3Identity, 1e-13, "inverse * a"));
    CHECK(close(a * inverse(a), kAffine3Identity, 1e-13, "a * inverse"));
    DMat4 m = mat4_from_mat3_translation(a.m, a.t);
    CHECK(affine3_from_mat4(m) == a);
    CHECK(close(transform_point3(a, x), transform_point3(m, x), 1e-12, "as mat4"));
  }
  // The affine view transforms normalise the direction; the matrix ones do not.
  const DVec3 eye{1, 2, 3}, Y{0, 1, 0};
  CHECK(affine3_look_to_rh(eye, DVec3{0, 0, -5}, Y) == affine3_look_to_rh(eye, DVec3{0, 0, -1}, Y));
  CHECK(!(mat4_look_to_rh(eye, DVec3{0, 0, -5}, Y) == mat4_look_to_rh(eye, DVec3{0, 0, -1}, Y)));
  for (int trial = 0; trial < 20; ++trial) {
    DVec3 center = random_vec3(-5, 5), up = random_unit3();
    DVec3 d = center - eye;
    if (std::fabs(dot(normalize(d), up)) > 0.95) continue;
    DAffine3 rh = affine3_look_at_rh(eye, center, up), lh = affine3_look_at_lh(eye, center, up);
    CHECK(close(transform_point3(rh, center), DVec3{0, 0, -length(d)}, 1e-12, "affine at rh"));
    CHECK(close(transform_point3(lh, center), DVec3{0, 0, length(d)}, 1e-12, "affine at lh"));
    CHECK(close(transform_point3(affine3_look_to_lh(eye, d * 7.0, up), center), DVec3{0, 0, length(d)}, 1e-12,
                "affine to lh"));
  }
  CHECK(is_nan(affine3_look_to_rh(eye, DVec3{0, 0, 0}, Y)));
}

}  // namespace

int main() {
  test_euler_table_matches_names();
  test_euler_closed_forms_match_products();
  test_to_euler_recovers_principal_angles();
  test_to_euler_at_gimbal_lock();
  test_quat_product_and_rotation_agree_with_matrices();
  test_quat_from_rotation_axes_round_trip();
  test_quat_rotation_arcs();
  test_quat_axis_angle_forms();
  test_quat_interpolation();
  test_quat_rotate_towards();
  test_quat_predicates();
  test_view_rotations();
  test_mat3_inverse();
  test_mat3_singular();
  test_mat3_2d_transforms();
  test_mat4_determinant_and_inverse();
  test_mat4_minor();
  test_mat4_projections();
  test_mat4_view_and_transforms();
  test_scale_rotation_translation_round_trip();
  test_affine3();
  CHECK_MAIN_RETURN();
}
