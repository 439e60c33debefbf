// The Python class Cylinder.
#include "bindings/classes.hpp"
#include "bindings/axis_shape.hpp"

namespace tarnwick::py {

using collision::Cylinder;
using vm::Vec3f;

bool from_attributes(PyObject* o, Cylinder* out) { return axis_shape_from_attributes(o, out); }

namespace {

constexpr char kName[] = "Cylinder";
constexpr char kRequired[] = "Cylinder requires p1, p2 arguments";
using CylinderClass = AxisShapeClass<AxisShapeTraits<Cylinder, ClassId::Cylinder, kName, kRequired>>;

float cylinder_point_dist_sq(const Cylinder& c, Vec3f q) { return collision::cylinder_point_dist_sq(c, q); }
bool cylinder_contains_point(const Cylinder& c, Vec3f q) { return collision::cylinder_contains_point(c, q); }

// In double precision: the midpoint of the stored ends, and the rotation taking the y axis onto the axis
// direction (through the shortest-arc quaternion; the half turn for an axis along -y).
std::pair<vm::DVec3, vm::DMat3> cylinder_center_orientation(const Cylinder& c) {
  const vm::DVec3 p1 = vm::widen(c.p1), p2 = vm::widen(c.p2());
  const vm::DVec3 center = (p1 + p2) * 0.5;
  const vm::DVec3 d = p2 - p1;
  const double e = vm::length(d);
  const vm::DVec3 n = e > 1e-12 ? d / e : vm::DVec3{{0.0, 1.0, 0.0}};
  const double cos_angle = n.c[1];
  vm::DQuat q;
  if (cos_angle > 0.9999999999999996)
    q = vm::kQuatIdentity;
  else if (cos_angle < -0.9999999999999996)
    q = vm::DQuat{{-0.0, 0.0, -1.0, 6.123233995736766e-17}};
  else
    q = vm::normalize(vm::DQuat{{n.c[2], 0.0, -n.c[0], 1.0 + cos_angle}});
  return {center, vm::mat3_from_quat(q)};
}
Sig s_point_dist_sq{kName, "point_dist_sq", {{"point"}}};
Sig s_contains_point{kName, "contains_point", {{"point"}}};
Sig s_center_orientation{kName, "center_orientation", {}};

}  // namespace

PyTypeObject* create_cylinder_type() {
  return CylinderClass::create({
      method<call_method<&s_point_dist_sq, &cylinder_point_dist_sq>>(s_point_dist_sq),
      method<call_method<&s_contains_point, &cylinder_contains_point>>(s_contains_point),
      method<call_method<&s_center_orientation, &cylinder_center_orientation>>(s_center_orientation),
  });
}

}  // namespace tarnwick::py
