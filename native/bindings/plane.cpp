// The Python class Plane.
#include "bindings/classes.hpp"
#include "bindings/shape_class.hpp"

namespace tarnwick::py {

using collision::Plane;
using vm::Vec3f;

// Reads the attributes normal and d in that order; && stops at the first one that is missing or
// fails to convert. d is narrowed to single precision.
bool from_attributes(PyObject* o, Plane* out) {
  return attribute_as(o, "normal", to_shape_vec3, &out->normal) && attribute_as(o, "d", to_float32, &out->d);
}

namespace {

struct PlaneTraits {
  using Record = Plane;
  static constexpr ClassId kId = ClassId::Plane;
  static constexpr const char* kName = "Plane";
  static constexpr const char* kRequired = "Plane requires normal argument";
  static Sig& ctor_sig() {
    static Sig s{kName, "__new__", {{"normal", "None"}, {"d", "0.0"}}, SigKind::Constructor};
    return s;
  }
  // d defaults to 0.0f to match the "0.0" default in the signature; normal is required through
  // has_required.
  struct Args {
    Vec3f normal;
    float d = 0.0f;
  };
  // Each argument is converted only if it was bound, and conversion stops at the first failure.
  static bool read_args(PyObject** b, Args* a) {
    Sig& s = ctor_sig();
    return (!b[0] || convert_arg(s, 0, b[0], to_shape_vec3, &a->normal)) &&
           (!b[1] || convert_arg(s, 1, b[1], to_float32, &a->d));
  }
  static bool has_required(PyObject** b) { return b[0] != nullptr; }
  static Record build(const Args& a) { return Plane{a.normal, a.d}; }
  static bool from_attributes(PyObject* o, Record* out) { return py::from_attributes(o, out); }
  // Writes four floats, normal.x, normal.y, normal.z and d, and returns their count; out must hold
  // at least four.
  static int components(const Record& r, float* out) {
    out[0] = r.normal.x, out[1] = r.normal.y, out[2] = r.normal.z, out[3] = r.d;
    return 4;
  }
  static void repr(std::string& s, const Record& r) {
    s += "normal: ";
    append_vec3f(s, r.normal);
    s += ", d: ";
    text::append_repr_number(s, r.d);
  }
};
using PlaneClass = ShapeClass<PlaneTraits>;

Vec3f plane_normal(const Plane& p) { return p.normal; }
float plane_d(const Plane& p) { return p.d; }

// d is the narrowed normal dotted with the narrowed point, in single precision.
Plane plane_from_point_normal(const vm::DVec3& point, const vm::DVec3& normal) {
  // For example, point (1, 2, 3) with normal (0, 0, 1) gives d = 3. The normal is not normalised,
  // so a normal of (0, 0, 2) gives d = 6.
  const Vec3f n = vm::narrow(normal);
  return Plane{n, vm::f32::dot(n, vm::narrow(point))};
}
// A static method; both point and normal are required.
Sig s_plane_from_point_normal{"Plane", "from_point_normal", {{"point"}, {"normal"}}, SigKind::Static};

// Null-terminated field names, in the same order as from_attributes reads them.
const char* const kPlaneFields[] = {"normal", "d", nullptr};

}  // namespace

PyTypeObject* create_plane_type() {
  using C = PlaneClass;
  // Protocol methods come first, then transform and stretch methods, then from_point_normal. The
  // properties normal and d read through plane_normal and plane_d.
  std::vector<MethodEntry> methods = C::protocol_methods();
  C::append(methods, C::transform_methods());
  C::append(methods, C::stretch_methods());
  C::append(methods, {method<call_static<&s_plane_from_point_normal, &plane_from_point_normal>>(
                         s_plane_from_point_normal)});
  return C::create(methods, {C::property<plane_normal>("normal"), C::property<plane_d>("d")}, kPlaneFields);
}

}  // namespace tarnwick::py
