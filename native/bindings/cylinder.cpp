// The Python class Cylinder.
#include "bindings/classes.hpp"
#include "bindings/shape_class.hpp"

namespace tarnwick::py {

using collision::Cylinder;
using vm::Vec3f;

bool from_attributes(PyObject* o, Cylinder* out) {
  Vec3f p1, p2;
  float radius;
  if (!attribute_as(o, "p1", to_shape_vec3, &p1) || !attribute_as(o, "p2", to_shape_vec3, &p2) ||
      !attribute_as(o, "radius", to_float32, &radius))
    return false;
  *out = collision::make_cylinder(p1, p2, radius);
  return true;
}

namespace {

struct CylinderTraits {
  using Record = Cylinder;
  static constexpr ClassId kId = ClassId::Cylinder;
  static constexpr const char* kName = "Cylinder";
  static constexpr const char* kRequired = "Cylinder requires p1, p2 arguments";
  static Sig& ctor_sig() {
    static Sig s{kName, "__new__", {{"p1", "None"}, {"p2", "None"}, {"radius", "0.0"}}, SigKind::Constructor};
    return s;
  }
  struct Args {
    Vec3f p1, p2;
    float radius = 0.0f;
  };
  static bool read_args(PyObject** b, Args* a) {
    Sig& s = ctor_sig();
    return (!b[0] || convert_arg(s, 0, b[0], to_shape_vec3, &a->p1)) &&
           (!b[1] || convert_arg(s, 1, b[1], to_shape_vec3, &a->p2)) &&
           (!b[2] || convert_arg(s, 2, b[2], to_float32, &a->radius));
  }
  static bool has_required(PyObject** b) { return b[0] && b[1]; }
  static Record build(const Args& a) { return collision::make_cylinder(a.p1, a.p2, a.radius); }
  static bool from_attributes(PyObject* o, Record* out) { return py::from_attributes(o, out); }
  static int components(const Record& r, float* out) {
    const Vec3f parts[2] = {r.p1, r.dir};
    for (int i = 0; i < 2; ++i) {
      out[3 * i] = parts[i].x;
      out[3 * i + 1] = parts[i].y;
      out[3 * i + 2] = parts[i].z;
    }
    out[6] = r.radius;
    return 7;
  }
  static void repr(std::string& s, const Record& r) {
    s += "p1: ";
    append_vec3f(s, r.p1);
    s += ", p2: ";
    append_vec3f(s, r.p2());
    s += ", radius: ";
    text::append_repr_number(s, r.radius);
  }
};
using CylinderClass = ShapeClass<CylinderTraits>;

Vec3f cylinder_p1(const Cylinder& c) { return c.p1; }
Vec3f cylinder_p2(const Cylinder& c) { return c.p2(); }
float cylinder_radius(const Cylinder& c) { return c.radius; }
float cylinder_length(const Cylinder& c) { return vm::f32::length(c.dir); }
std::pair<Vec3f, float> cylinder_bounding_sphere(const Cylinder& c) {
  const collision::Sphere s = collision::axis_bounding_sphere(c);
  return {s.center, s.radius};
}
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
Cylinder cylinder_from_center_orientation(const vm::DVec3& center, const vm::DMat3& orientation, double length,
                                          double radius) {
  return collision::axis_shape_from_center_orientation<Cylinder>(center, orientation, length, radius);
}

Sig s_length{"Cylinder", "length", {}};
Sig s_bounding_sphere{"Cylinder", "bounding_sphere", {}};
Sig s_point_dist_sq{"Cylinder", "point_dist_sq", {{"point"}}};
Sig s_contains_point{"Cylinder", "contains_point", {{"point"}}};
Sig s_center_orientation{"Cylinder", "center_orientation", {}};
Sig s_from_center_orientation{
    "Cylinder", "from_center_orientation", {{"center"}, {"orientation"}, {"length"}, {"radius"}}, SigKind::Static};

const char* const kCylinderFields[] = {"p1", "p2", "radius", nullptr};

}  // namespace

PyTypeObject* create_cylinder_type() {
  using C = CylinderClass;
  std::vector<MethodEntry> methods = C::protocol_methods();
  C::append(methods, C::transform_methods());
  C::append(methods, C::stretch_methods());
  C::append(methods, C::bound_methods());
  C::append(methods, {
                         method<call_method<&s_length, &cylinder_length>>(s_length),
                         method<call_method<&s_bounding_sphere, &cylinder_bounding_sphere>>(s_bounding_sphere),
                         method<call_method<&s_point_dist_sq, &cylinder_point_dist_sq>>(s_point_dist_sq),
                         method<call_method<&s_contains_point, &cylinder_contains_point>>(s_contains_point),
                         method<call_method<&s_center_orientation, &cylinder_center_orientation>>(
                             s_center_orientation),
                         method<call_static<&s_from_center_orientation, &cylinder_from_center_orientation>>(
                             s_from_center_orientation),
                     });
  return C::create(methods,
                   {C::property<cylinder_p1>("p1"), C::property<cylinder_p2>("p2"),
                    C::property<cylinder_radius>("radius")},
                   kCylinderFields);
}

}  // namespace tarnwick::py
