// The Python classes Sphere and Capsule.
#include "bindings/classes.hpp"
#include "bindings/shape_class.hpp"

namespace tarnwick::py {

using collision::Capsule;
using collision::Sphere;
using vm::Vec3f;

bool from_attributes(PyObject* o, Sphere* out) {
  return attribute_as(o, "center", to_shape_vec3, &out->center) &&
         attribute_as(o, "radius", to_float32, &out->radius);
}
bool from_attributes(PyObject* o, Capsule* out) {
  Vec3f p1, p2;
  float radius;
  if (!attribute_as(o, "p1", to_shape_vec3, &p1) || !attribute_as(o, "p2", to_shape_vec3, &p2) ||
      !attribute_as(o, "radius", to_float32, &radius))
    return false;
  *out = collision::make_capsule(p1, p2, radius);
  return true;
}

namespace {

int put(float* out, Vec3f v) {
  out[0] = v.x, out[1] = v.y, out[2] = v.z;
  return 3;
}

// ---- Sphere ----------------------------------------------------------------------------------------------

struct SphereTraits {
  using Record = Sphere;
  static constexpr ClassId kId = ClassId::Sphere;
  static constexpr const char* kName = "Sphere";
  static constexpr const char* kRequired = "Sphere requires center argument";
  static Sig& ctor_sig() {
    static Sig s{kName, "__new__", {{"center", "None"}, {"radius", "0.0"}}, SigKind::Constructor};
    return s;
  }
  struct Args {
    Vec3f center;
    float radius = 0.0f;
  };
  static bool read_args(PyObject** b, Args* a) {
    Sig& s = ctor_sig();
    return (!b[0] || convert_arg(s, 0, b[0], to_shape_vec3, &a->center)) &&
           (!b[1] || convert_arg(s, 1, b[1], to_float32, &a->radius));
  }
  static bool has_required(PyObject** b) { return b[0] != nullptr; }
  static Record build(const Args& a) { return Sphere{a.center, a.radius}; }
  static bool from_attributes(PyObject* o, Record* out) { return py::from_attributes(o, out); }
  static int components(const Record& r, float* out) {
    put(out, r.center);
    out[3] = r.radius;
    return 4;
  }
  static void repr(std::string& s, const Record& r) {
    s += "center: ";
    append_vec3f(s, r.center);
    s += ", radius: ";
    text::append_repr_number(s, r.radius);
  }
};
using SphereClass = ShapeClass<SphereTraits>;

Vec3f sphere_center(const Sphere& s) { return s.center; }
float sphere_radius(const Sphere& s) { return s.radius; }

// ---- Capsule ---------------------------------------------------------------------------------------------

struct CapsuleTraits {
  using Record = Capsule;
  static constexpr ClassId kId = ClassId::Capsule;
  static constexpr const char* kName = "Capsule";
  static constexpr const char* kRequired = "Capsule requires p1, p2 arguments";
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
  static Record build(const Args& a) { return collision::make_capsule(a.p1, a.p2, a.radius); }
  static bool from_attributes(PyObject* o, Record* out) { return py::from_attributes(o, out); }
  static int components(const Record& r, float* out) {
    put(out, r.p1);
    put(out + 3, r.dir);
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
using CapsuleClass = ShapeClass<CapsuleTraits>;

Vec3f capsule_p1(const Capsule& c) { return c.p1; }
Vec3f capsule_p2(const Capsule& c) { return c.p2(); }
float capsule_radius(const Capsule& c) { return c.radius; }
float capsule_length(const Capsule& c) { return vm::f32::length(c.dir); }
Vec3f capsule_closest_point_to(const Capsule& c, const Vec3f& q) { return collision::axis_closest_point(c, q); }
std::pair<Vec3f, float> capsule_bounding_sphere(const Capsule& c) {
  const Sphere s = collision::axis_bounding_sphere(c);
  return {s.center, s.radius};
}
Capsule capsule_from_center_orientation(const vm::DVec3& center, const vm::DMat3& orientation, double length,
                                        double radius) {
  return collision::axis_shape_from_center_orientation<Capsule>(center, orientation, length, radius);
}

Sig s_capsule_length{"Capsule", "length", {}};
Sig s_capsule_closest{"Capsule", "closest_point_to", {{"point"}}};
Sig s_capsule_bounding_sphere{"Capsule", "bounding_sphere", {}};
Sig s_capsule_from_center_orientation{
    "Capsule", "from_center_orientation", {{"center"}, {"orientation"}, {"length"}, {"radius"}}, SigKind::Static};

const char* const kSphereFields[] = {"center", "radius", nullptr};
const char* const kCapsuleFields[] = {"p1", "p2", "radius", nullptr};

}  // namespace

PyTypeObject* create_sphere_type() {
  using C = SphereClass;
  std::vector<MethodEntry> methods = C::protocol_methods();
  C::append(methods, C::transform_methods());
  C::append(methods, C::stretch_methods());
  C::append(methods, C::bound_methods());
  return C::create(methods, {C::property<sphere_center>("center"), C::property<sphere_radius>("radius")},
                   kSphereFields);
}

PyTypeObject* create_capsule_type() {
  using C = CapsuleClass;
  std::vector<MethodEntry> methods = C::protocol_methods();
  C::append(methods, C::transform_methods());
  C::append(methods, C::stretch_methods());
  C::append(methods, C::bound_methods());
  C::append(methods, {
                         method<call_method<&s_capsule_length, &capsule_length>>(s_capsule_length),
                         method<call_method<&s_capsule_closest, &capsule_closest_point_to>>(s_capsule_closest),
                         method<call_method<&s_capsule_bounding_sphere, &capsule_bounding_sphere>>(
                             s_capsule_bounding_sphere),
                         method<call_static<&s_capsule_from_center_orientation, &capsule_from_center_orientation>>(
                             s_capsule_from_center_orientation),
                     });
  return C::create(methods,
                   {C::property<capsule_p1>("p1"), C::property<capsule_p2>("p2"),
                    C::property<capsule_radius>("radius")},
                   kCapsuleFields);
}

}  // namespace tarnwick::py
