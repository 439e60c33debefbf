// The Python classes Sphere and Capsule.
#include "bindings/classes.hpp"
#include "bindings/axis_shape.hpp"

namespace tarnwick::py {

using collision::Capsule;
using collision::Sphere;
using vm::Vec3f;

// The && stops at the first missing or bad attribute, leaving its error set; center may already be
// written by then.
bool from_attributes(PyObject* o, Sphere* out) {
  return attribute_as(o, "center", to_shape_vec3, &out->center) &&
         attribute_as(o, "radius", to_float32, &out->radius);
}
// Capsule's attribute set comes from the shared axis-shape helper.
bool from_attributes(PyObject* o, Capsule* out) { return axis_shape_from_attributes(o, out); }

namespace {

// Writes one vector into the comparison buffer and returns how many floats it used.
int put(float* out, Vec3f v) {
  out[0] = v.x, out[1] = v.y, out[2] = v.z;
  return 3;
}

// ---- Sphere ----------------------------------------------------------------------------------------------

struct SphereTraits {
  using Record = Sphere;
  static constexpr ClassId kId = ClassId::Sphere;
  static constexpr const char* kName = "Sphere";
  // Raised as ValueError by the constructor when center is not given, unless pickle state is
  // supplied.
  static constexpr const char* kRequired = "Sphere requires center argument";
  static Sig& ctor_sig() {
    // The "None" default for center is only signature text; a missing center is caught by
    // has_required, not converted.
    static Sig s{kName, "__new__", {{"center", "None"}, {"radius", "0.0"}}, SigKind::Constructor};
    return s;
  }
  struct Args {
    Vec3f center;
    float radius = 0.0f;
  };
  // Only given arguments are converted, by position in ctor_sig: b[0] is center and b[1] is
  // radius. An omitted radius keeps 0.0.
  static bool read_args(PyObject** b, Args* a) {
    Sig& s = ctor_sig();
    return (!b[0] || convert_arg(s, 0, b[0], to_shape_vec3, &a->center)) &&
           (!b[1] || convert_arg(s, 1, b[1], to_float32, &a->radius));
  }
  // Only center is required, so Sphere(radius=2.0) raises ValueError while Sphere([0, 0, 0]) gives
  // radius 0.
  static bool has_required(PyObject** b) { return b[0] != nullptr; }
  static Record build(const Args& a) { return Sphere{a.center, a.radius}; }
  static bool from_attributes(PyObject* o, Record* out) { return py::from_attributes(o, out); }
  // Four floats in the order cx, cy, cz, r; abs_diff_eq compares these one by one against the
  // bound.
  static int components(const Record& r, float* out) {
    put(out, r.center);
    out[3] = r.radius;
    return 4;
  }
  // Produces the body of "Sphere(center: [x, y, z], radius: r)"; the class name and parentheses
  // are added by ShapeClass::repr.
  static void repr(std::string& s, const Record& r) {
    s += "center: ";
    append_vec3f(s, r.center);
    s += ", radius: ";
    text::append_repr_number(s, r.radius);
  }
};
using SphereClass = ShapeClass<SphereTraits>;

// Property getters: each result goes through to_py, so center comes back as a vector object and
// radius as a float.
Vec3f sphere_center(const Sphere& s) { return s.center; }
float sphere_radius(const Sphere& s) { return s.radius; }

// ---- Capsule ---------------------------------------------------------------------------------------------

constexpr char kCapsuleName[] = "Capsule";
constexpr char kCapsuleRequired[] = "Capsule requires p1, p2 arguments";
using CapsuleClass = AxisShapeClass<AxisShapeTraits<Capsule, ClassId::Capsule, kCapsuleName, kCapsuleRequired>>;

// The class-specific method of Capsule; everything else comes from the axis-shape class template.
Vec3f capsule_closest_point_to(const Capsule& c, const Vec3f& q) { return collision::axis_closest_point(c, q); }
Sig s_capsule_closest{kCapsuleName, "closest_point_to", {{"point"}}};

const char* const kSphereFields[] = {"center", "radius", nullptr};

}  // namespace

PyTypeObject* create_sphere_type() {
  using C = SphereClass;
  // The method groups are concatenated in this order: protocol, transforms, stretch, then bounds.
  std::vector<MethodEntry> methods = C::protocol_methods();
  C::append(methods, C::transform_methods());
  C::append(methods, C::stretch_methods());
  C::append(methods, C::bound_methods());
  // BoxedClass::create appends the __dict__ property and the terminator to these two getters.
  return C::create(methods, {C::property<sphere_center>("center"), C::property<sphere_radius>("radius")},
                   kSphereFields);
}

PyTypeObject* create_capsule_type() {
  // Only closest_point_to is passed here; construction, pickling and the remaining methods are
  // left to AxisShapeClass::create.
  return CapsuleClass::create({method<call_method<&s_capsule_closest, &capsule_closest_point_to>>(s_capsule_closest)});
}

}  // namespace tarnwick::py
