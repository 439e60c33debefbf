// The 24 Euler-angle conventions and the decomposition of a rotation matrix into angles, shared by the
// quaternion and both matrix types.
//
// Every convention reduces to four parameters: the axis i of the leftmost factor of the quaternion product,
// whether the middle axis is i + 1 ("odd") or i + 2, whether the last axis repeats the first, and whether
// the angles are applied intrinsically (a about the first letter, leftmost) or extrinsically (the letters
// applied in order to fixed axes, so the last letter's angle c is leftmost). One closed form per product
// shape then serves all 24 orders.
#pragma once
#include <cmath>
#include <string_view>

#include "vector_math/dvec.hpp"

namespace tarnwick::vm {

// The values are part of the interface (int(EulerRot.X) and EulerRot == int compare them).
enum class EulerOrder : int {
  ZYX = 0, ZXY = 1, YXZ = 2, YZX = 3, XYZ = 4, XZY = 5,
  ZYZ = 6, ZXZ = 7, YXY = 8, YZY = 9, XYX = 10, XZX = 11,
  ZYXEx = 12, ZXYEx = 13, YXZEx = 14, YZXEx = 15, XYZEx = 16, XZYEx = 17,
  ZYZEx = 18, ZXZEx = 19, YXYEx = 20, YZYEx = 21, XYXEx = 22, XZXEx = 23,
};

inline constexpr int kEulerOrderCount = 24;

inline constexpr std::string_view kEulerOrderNames[kEulerOrderCount] = {
    "ZYX",   "ZXY",   "YXZ",   "YZX",   "XYZ",   "XZY",   "ZYZ",   "ZXZ",   "YXY",   "YZY",   "XYX",   "XZX",
    "ZYXEx", "ZXYEx", "YXZEx", "YZXEx", "XYZEx", "XZYEx", "ZYZEx", "ZXZEx", "YXYEx", "YZYEx", "XYXEx", "XZXEx",
};

// Only meaningful for the 24 declared values; the binding never builds any other.
constexpr std::string_view euler_order_name(EulerOrder order) { return kEulerOrderNames[static_cast<int>(order)]; }

struct EulerParams {
  int i;           // axis of the leftmost factor: 0 = X, 1 = Y, 2 = Z
  bool odd;        // the middle axis is (i + 1) mod 3 rather than (i + 2) mod 3
  bool repeated;   // the last axis is the first one again
  bool intrinsic;  // angle a belongs to the leftmost factor (else angle c does)
};

inline constexpr EulerParams kEulerParams[kEulerOrderCount] = {
    {2, false, false, true}, {2, true, false, true}, {1, false, false, true},
    {1, true, false, true},  {0, true, false, true}, {0, false, false, true},
    {2, false, true, true},  {2, true, true, true},  {1, false, true, true},
    {1, true, true, true},   {0, true, true, true},  {0, false, true, true},
    {0, true, false, false}, {1, false, false, false}, {2, true, false, false},
    {0, false, false, false}, {2, false, false, false}, {1, true, false, false},
    {2, false, true, false}, {2, true, true, false}, {1, false, true, false},
    {1, true, true, false},  {0, true, true, false}, {0, false, true, false},
};

constexpr const EulerParams& euler_params(EulerOrder order) { return kEulerParams[static_cast<int>(order)]; }

// The two axes after i, in the order the product visits them: j is the middle axis, k the remaining one.
struct EulerAxes {
  int i, j, k;
};
constexpr EulerAxes euler_axes(const EulerParams& p) {
  return p.odd ? EulerAxes{p.i, (p.i + 2) % 3, (p.i + 1) % 3} : EulerAxes{p.i, (p.i + 1) % 3, (p.i + 2) % 3};
}

struct EulerAngles {
  double a, b, c;
};

// Angles (a, b, c) whose from_euler reproduces the matrix when it is a rotation; m[p] is column p. Below
// the 2^-48 threshold the middle rotation has aligned the outer axes (gimbal lock) and only their combined
// angle is defined: the leftmost factor's angle carries it and the other outer angle is 0. A NaN matrix
// takes that branch too, since the comparison fails.
inline EulerAngles euler_from_cols(EulerOrder order, const DVec3 (&m)[3]) {
  const EulerParams& prm = euler_params(order);
  auto [i, j, k] = euler_axes(prm);
  constexpr double kLocked = 3.552713678800501e-15;
  double p, q, r;
  if (!prm.repeated) {
    double cy = std::sqrt(m[i].c[i] * m[i].c[i] + m[k].c[i] * m[k].c[i]);
    if (cy > kLocked) {
      p = std::atan2(m[j].c[k], m[j].c[j]);
      q = std::atan2(-m[j].c[i], cy);
      r = std::atan2(m[k].c[i], m[i].c[i]);
    } else {
      p = std::atan2(-m[k].c[j], m[k].c[k]);
      q = std::atan2(-m[j].c[i], cy);
      r = 0.0;
    }
  } else {
    double sy = std::sqrt(m[i].c[j] * m[i].c[j] + m[i].c[k] * m[i].c[k]);
    if (sy > kLocked) {
      p = std::atan2(m[i].c[k], m[i].c[j]);
      q = std::atan2(sy, m[i].c[i]);
      r = std::atan2(m[k].c[i], -m[j].c[i]);
    } else {
      p = std::atan2(-m[k].c[j], m[k].c[k]);
      q = std::atan2(sy, m[i].c[i]);
      r = 0.0;
    }
  }
  // Odd orders run the same formulas on the mirrored axis cycle, which flips every angle (0 becomes -0).
  if (prm.odd) {
    p = -p;
    q = -q;
    r = -r;
  }
  return prm.intrinsic ? EulerAngles{p, q, r} : EulerAngles{r, q, p};
}

}  // namespace tarnwick::vm
