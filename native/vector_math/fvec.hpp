// Single-precision vectors, quaternions, 3x3 matrices and affine transforms: the storage of every shape
// and curve record. Values arrive as doubles and are narrowed once, rounding to nearest (magnitudes beyond
// the float range become infinities, NaN stays NaN); reading one back widens it exactly. Every formula is
// evaluated left to right as written; the build disables contraction, so no product is fused unless
// std::fma is spelled out.
#pragma once
#include <cmath>

#include "vector_math/daffine3.hpp"
#include "vector_math/dmat3.hpp"
#include "vector_math/dquat.hpp"
#include "vector_math/dvec.hpp"

// The single-precision types and functions live in their own namespace so that taking the address of a
// double-precision function (vm::cross, vm::rotate) stays unambiguous; calls on the float types find
// these functions by argument-dependent lookup.
namespace tarnwick::vm::f32 {

// The single-precision machine epsilon, 2^-23: a squared length not above it counts as zero.
inline constexpr float kEpsF = 1.1920929e-7f;
inline constexpr float kMaxF = 3.4028235e38f;

constexpr float narrow(double v) { return static_cast<float>(v); }

struct Vec3f {
  float x, y, z;

  constexpr float& operator[](int i) { return i == 0 ? x : (i == 1 ? y : z); }
  constexpr float operator[](int i) const { return i == 0 ? x : (i == 1 ? y : z); }
};

constexpr Vec3f operator+(Vec3f a, Vec3f b) { return {a.x + b.x, a.y + b.y, a.z + b.z}; }
constexpr Vec3f operator-(Vec3f a, Vec3f b) { return {a.x - b.x, a.y - b.y, a.z - b.z}; }
constexpr Vec3f operator-(Vec3f a) { return {-a.x, -a.y, -a.z}; }
constexpr Vec3f operator*(Vec3f a, Vec3f b) { return {a.x * b.x, a.y * b.y, a.z * b.z}; }
constexpr Vec3f operator*(Vec3f a, float s) { return {a.x * s, a.y * s, a.z * s}; }
constexpr Vec3f operator*(float s, Vec3f a) { return {s * a.x, s * a.y, s * a.z}; }
constexpr Vec3f operator/(Vec3f a, float s) { return {a.x / s, a.y / s, a.z / s}; }
constexpr bool operator==(Vec3f a, Vec3f b) { return a.x == b.x && a.y == b.y && a.z == b.z; }

constexpr float dot(Vec3f a, Vec3f b) { return a.x * b.x + a.y * b.y + a.z * b.z; }
constexpr float length_sq(Vec3f a) { return dot(a, a); }
inline float length(Vec3f a) { return std::sqrt(length_sq(a)); }
constexpr Vec3f cross(Vec3f a, Vec3f b) {
  return {a.y * b.z - b.y * a.z, a.z * b.x - b.z * a.x, a.x * b.y - b.x * a.y};
}
constexpr Vec3f abs(Vec3f a) {
  return {a.x < 0 ? -a.x : a.x, a.y < 0 ? -a.y : a.y, a.z < 0 ? -a.z : a.z};
}
// The library's min and max: a NaN on the left yields the right operand.
constexpr float fmin_rule(float a, float b) { return a < b ? a : b; }
constexpr float fmax_rule(float a, float b) { return a > b ? a : b; }
constexpr Vec3f vmin(Vec3f a, Vec3f b) { return {fmin_rule(a.x, b.x), fmin_rule(a.y, b.y), fmin_rule(a.z, b.z)}; }
constexpr Vec3f vmax(Vec3f a, Vec3f b) { return {fmax_rule(a.x, b.x), fmax_rule(a.y, b.y), fmax_rule(a.z, b.z)}; }
// 1/(v.v) when v.v is above the epsilon, else 0.
constexpr float recip_length_sq(float len_sq) { return len_sq > kEpsF ? 1.0f / len_sq : 0.0f; }
inline Vec3f normalize_or_zero(Vec3f a) {
  float len = length(a);
  return len > 0 && std::isfinite(len) ? a * (1.0f / len) : Vec3f{0, 0, 0};
}

// A point or direction in a plane's own 2-D coordinates.
struct Vec2f {
  float x, y;
};

constexpr Vec3f narrow(const DVec3& v) { return {narrow(v.c[0]), narrow(v.c[1]), narrow(v.c[2])}; }
constexpr DVec3 widen(Vec3f v) { return {{v.x, v.y, v.z}}; }

// Quaternion (x, y, z, w), not assumed to be of unit length.
struct Quatf {
  float x, y, z, w;
};
constexpr Quatf narrow(const DQuat& q) {
  return {narrow(q.c[0]), narrow(q.c[1]), narrow(q.c[2]), narrow(q.c[3])};
}
// q v = v (w^2 - b.b) + b (2 (v.b)) + (b x v)(2w) with b = (x, y, z); a non-unit quaternion also scales.
constexpr Vec3f rotate(const Quatf& q, Vec3f v) {
  const Vec3f b{q.x, q.y, q.z};
  return v * (q.w * q.w - dot(b, b)) + b * (2.0f * dot(v, b)) + cross(b, v) * (2.0f * q.w);
}

// Three column vectors.
struct Mat3f {
  Vec3f cols[3];
};
constexpr Mat3f narrow(const DMat3& m) {
  return {{narrow(m.cols[0]), narrow(m.cols[1]), narrow(m.cols[2])}};
}
constexpr DMat3 widen(const Mat3f& m) { return {{widen(m.cols[0]), widen(m.cols[1]), widen(m.cols[2])}}; }
constexpr Vec3f operator*(const Mat3f& m, Vec3f v) {
  return m.cols[0] * v.x + m.cols[1] * v.y + m.cols[2] * v.z;
}
constexpr Mat3f operator*(const Mat3f& a, const Mat3f& b) {
  return {{a * b.cols[0], a * b.cols[1], a * b.cols[2]}};
}

struct Affine3f {
  Mat3f m;
  Vec3f t;
};
constexpr Affine3f narrow(const DAffine3& a) { return {narrow(a.m), narrow(a.t)}; }
constexpr Vec3f transform_point(const Affine3f& a, Vec3f p) { return a.m * p + a.t; }
constexpr Vec3f transform_vector(const Affine3f& a, Vec3f v) { return a.m * v; }

}  // namespace tarnwick::vm::f32

namespace tarnwick::vm {
using f32::Affine3f;
using f32::Mat3f;
using f32::Quatf;
using f32::Vec2f;
using f32::Vec3f;
using f32::narrow;
using f32::widen;
using f32::kEpsF;
using f32::kMaxF;
}  // namespace tarnwick::vm
