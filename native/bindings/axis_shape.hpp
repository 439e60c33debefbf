// What the Capsule and Cylinder classes share: the same record, constructor, attribute set, compared
// components and representation, and the accessors and static constructor built on the axis. Each class
// file adds its own queries.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "bindings/shape_class.hpp"

namespace tarnwick::py {

// Info: the record type, its class id, name and required-argument message.
template <class R, ClassId kClassId, const char* kClassName, const char* kRequiredText>
struct AxisShapeTraits {
  using Record = R;
  static constexpr ClassId kId = kClassId;
  static constexpr const char* kName = kClassName;
  static constexpr const char* kRequired = kRequiredText;
  static Sig& ctor_sig() {
    static Sig s{kName, "__new__", {{"p1", "None"}, {"p2", "None"}, {"radius", "0.0"}}, SigKind::Constructor};
    return s;
  }
  struct Args {
    vm::Vec3f p1, p2;
    float radius = 0.0f;
  };
  static bool read_args(PyObject** b, Args* a) {
    Sig& s = ctor_sig();
    return (!b[0] || convert_arg(s, 0, b[0], to_shape_vec3, &a->p1)) &&
           (!b[1] || convert_arg(s, 1, b[1], to_shape_vec3, &a->p2)) &&
           (!b[2] || convert_arg(s, 2, b[2], to_float32, &a->radius));
  }
  static bool has_required(PyObject** b) { return b[0] && b[1]; }
  static Record build(const Args& a) { return collision::make_axis_shape<R>(a.p1, a.p2, a.radius); }
  static bool from_attributes(PyObject* o, Record* out) { return py::from_attributes(o, out); }
  // p1, the stored axis p2 - p1, the radius.
  static int components(const Record& r, float* out) {
    const vm::Vec3f parts[2] = {r.p1, r.dir};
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

// The duck-typed form: p1, p2 (shape vectors) and radius (single float), built like the constructor.
template <class R>
bool axis_shape_from_attributes(PyObject* o, R* out) {
  vm::Vec3f p1, p2;
  float radius;
  if (!attribute_as(o, "p1", to_shape_vec3, &p1) || !attribute_as(o, "p2", to_shape_vec3, &p2) ||
      !attribute_as(o, "radius", to_float32, &radius))
    return false;
  *out = collision::make_axis_shape<R>(p1, p2, radius);
  return true;
}

// The class over the traits, with the members both classes have: p1, p2, radius, length(),
// bounding_sphere() and the static from_center_orientation.
template <class Traits>
struct AxisShapeClass : ShapeClass<Traits> {
  using C = ShapeClass<Traits>;
  using R = typename Traits::Record;
  static constexpr const char* kName = Traits::kName;

  static vm::Vec3f p1(const R& c) { return c.p1; }
  static vm::Vec3f p2(const R& c) { return c.p2(); }
  static float radius(const R& c) { return c.radius; }
  static float length(const R& c) { return vm::f32::length(c.dir); }
  static std::pair<vm::Vec3f, float> bounding_sphere(const R& c) {
    const collision::Sphere s = collision::axis_bounding_sphere(c);
    return {s.center, s.radius};
  }
  static R from_center_orientation(const vm::DVec3& center, const vm::DMat3& orientation, double length,
                                   double radius) {
    return collision::axis_shape_from_center_orientation<R>(center, orientation, length, radius);
  }

  static inline Sig s_length{kName, "length", {}};
  static inline Sig s_bounding_sphere{kName, "bounding_sphere", {}};
  static inline Sig s_from_center_orientation{
      kName, "from_center_orientation", {{"center"}, {"orientation"}, {"length"}, {"radius"}}, SigKind::Static};
  static inline const char* const kFields[] = {"p1", "p2", "radius", nullptr};

  // Every method of the class: the shape protocol, moves, stretch, bounds, the shared axis members, then
  // `own`.
  static PyTypeObject* create(const std::vector<MethodEntry>& own) {
    std::vector<MethodEntry> methods = C::protocol_methods();
    C::append(methods, C::transform_methods());
    C::append(methods, C::stretch_methods());
    C::append(methods, C::bound_methods());
    C::append(methods, {
                           method<call_method<&s_length, &length>>(s_length),
                           method<call_method<&s_bounding_sphere, &bounding_sphere>>(s_bounding_sphere),
                       });
    C::append(methods, own);
    C::append(methods, {method<call_static<&s_from_center_orientation, &from_center_orientation>>(
                           s_from_center_orientation)});
    return C::create(methods, {C::template property<p1>("p1"), C::template property<p2>("p2"),
                               C::template property<radius>("radius")},
                     kFields);
  }
};

}  // namespace tarnwick::py
