// The Python class Cuboid.
#include <cmath>

#include "bindings/classes.hpp"
#include "bindings/shape_class.hpp"

namespace tarnwick::py {

using collision::Cuboid;
using vm::Vec3f;

// Read in the order center, half_extents, axes: the first missing attribute decides the error.
bool from_attributes(PyObject* o, Cuboid* out) {
  Vec3f center, half_extents;
  Vec3f axes[3];
  // half_extents uses to_single_triple and axes to_single_3x3, while center goes through
  // to_shape_vec3 like the other shapes' centers.
  if (!attribute_as(o, "center", to_shape_vec3, &center) ||
      !attribute_as(o, "half_extents", to_single_triple, &half_extents) ||
      !attribute_as(o, "axes", to_single_3x3, &axes))
    return false;
  *out = collision::make_cuboid(center, axes, half_extents);
  // Reached only after all three attributes converted; on failure out keeps its previous value.
  return true;
}

namespace {

// The size of from_center_size_orientation: a tuple of exactly three floats (a list is refused).
struct SizeTuple {
  // Kept as doubles so the halving and absolute value in from_center_size_orientation run before
  // narrowing.
  double v[3];
};
bool to_size_tuple(PyObject* o, SizeTuple* out) {
  // Only a real tuple passes; a list of three numbers is refused as not being a tuple.
  if (!PyTuple_Check(o)) return fail_not_instance(o, "tuple");
  const Py_ssize_t n = PyTuple_GET_SIZE(o);
  if (n != 3) {
    // E.g. (1.0, 2.0) yields "expected tuple of length 3, but got tuple of length 2".
    PyErr_Format(PyExc_ValueError, "expected tuple of length %zd, but got tuple of length %zd", Py_ssize_t{3}, n);
    return false;
  }
  // Stops at the first element that is not convertible to double; earlier slots may already be
  // written.
  for (Py_ssize_t i = 0; i < 3; ++i)
    if (!to_double(PyTuple_GET_ITEM(o, i), &out->v[i])) return false;
  return true;
}

}  // namespace

template <>
struct ArgOf<SizeTuple> {
  static constexpr auto convert = &to_size_tuple;
};

namespace {

// Unlike the polygon and polytope traits, this one supplies components rather than abs_diff_eq.
struct CuboidTraits {
  using Record = Cuboid;
  static constexpr ClassId kId = ClassId::Cuboid;
  static constexpr const char* kName = "Cuboid";
  static constexpr const char* kRequired = "Cuboid requires center, axes, half_extents arguments";
  static Sig& ctor_sig() {
    // Constructor order is center, axes, half_extents, while from_attributes reads center,
    // half_extents, axes, so the first missing attribute can differ from the first missing
    // argument.
    static Sig s{kName, "__new__", {{"center", "None"}, {"axes", "None"}, {"half_extents", "None"}},
                 SigKind::Constructor};
    return s;
  }
  struct Args {
    Vec3f center;
    Vec3f axes[3];
    Vec3f half_extents;
  };
  static bool read_args(PyObject** b, Args* a) {
    Sig& s = ctor_sig();
    return (!b[0] || convert_arg(s, 0, b[0], to_shape_vec3, &a->center)) &&
           (!b[1] || convert_arg(s, 1, b[1], to_single_3x3, &a->axes)) &&
           (!b[2] || convert_arg(s, 2, b[2], to_single_triple, &a->half_extents));
  }
  static bool has_required(PyObject** b) { return b[0] && b[1] && b[2]; }
  static Record build(const Args& a) { return collision::make_cuboid(a.center, a.axes, a.half_extents); }
  static bool from_attributes(PyObject* o, Record* out) { return py::from_attributes(o, out); }
  // Flattens five vectors into 15 floats: center at 0 to 2, axes[0] to axes[2] at 3 to 11,
  // half_extents at 12 to 14; e.g. axes[1].y lands at 3*2+1 = 7, so out needs room for 15 floats.
  static int components(const Record& r, float* out) {
    const Vec3f parts[5] = {r.center, r.axes[0], r.axes[1], r.axes[2], r.half_extents};
    for (int i = 0; i < 5; ++i) {
      out[3 * i] = parts[i].x;
      out[3 * i + 1] = parts[i].y;
      out[3 * i + 2] = parts[i].z;
    }
    return 15;
  }
  // Axes are not printed, only center and half extents.
  static void repr(std::string& s, const Record& r) {
    s += "center: ";
    append_vec3f(s, r.center);
    s += ", half_extents: ";
    append_vec3f(s, r.half_extents);
  }
};
using CuboidClass = ShapeClass<CuboidTraits>;

std::vector<float> floats_of(Vec3f v) { return {v.x, v.y, v.z}; }

Vec3f cuboid_center(const Cuboid& b) { return b.center; }
// One three-float list per axis, in stored order.
std::vector<std::vector<float>> cuboid_axes(const Cuboid& b) {
  return {floats_of(b.axes[0]), floats_of(b.axes[1]), floats_of(b.axes[2])};
}
// The three axes are packed into a float matrix and then widened to double.
vm::DMat3 cuboid_orientation(const Cuboid& b) { return vm::widen(vm::Mat3f{{b.axes[0], b.axes[1], b.axes[2]}}); }
std::vector<float> cuboid_half_extents(const Cuboid& b) { return floats_of(b.half_extents); }
// Doubled after widening, so a stored 0.1f reads back as exactly twice its double value.
std::vector<double> cuboid_full_extents(const Cuboid& b) {
  const vm::DVec3 h = vm::widen(b.half_extents);
  return {h.c[0] * 2.0, h.c[1] * 2.0, h.c[2] * 2.0};
}
bool cuboid_axis_aligned(const Cuboid& b) { return b.axis_aligned; }

float cuboid_point_dist_sq(const Cuboid& b, Vec3f p) { return collision::cuboid_point_dist_sq(b, p); }
bool cuboid_contains_point(const Cuboid& b, Vec3f p) { return collision::cuboid_contains_point(b, p); }
float cuboid_bounding_sphere_radius(const Cuboid& b) { return collision::cuboid_bounding_radius(b); }
// cuboid_corners fills a fixed array of eight, copied into the returned vector.
std::vector<Vec3f> cuboid_corners(const Cuboid& b) {
  Vec3f c[8];
  collision::cuboid_corners(b, c);
  return std::vector<Vec3f>(c, c + 8);
}
// Midpoint and half span: lo (0,0,0), hi (2,4,6) give center (1,2,3) and half extents (1,2,3); no
// absolute value is taken here.
Cuboid cuboid_from_aabb(Vec3f lo, Vec3f hi) { return collision::unit_axes_box((lo + hi) * 0.5f, (hi - lo) * 0.5f); }
// Never flagged axis-aligned, whatever the orientation: the flag belongs to boxes built from world bounds
// or with their axes given explicitly to the constructor.
Cuboid cuboid_from_center_size_orientation(const vm::DVec3& center, const SizeTuple& size,
                                           const vm::DMat3& orientation) {
  // The double matrix is narrowed first and its columns become the box axes.
  const vm::Mat3f axes = vm::narrow(orientation);
  // Absolute value before halving, so size (-2, 4, 6) gives half extents (1, 2, 3).
  const Vec3f half{vm::narrow(std::fabs(size.v[0]) * 0.5), vm::narrow(std::fabs(size.v[1]) * 0.5),
                   vm::narrow(std::fabs(size.v[2]) * 0.5)};
  return Cuboid{vm::narrow(center), {axes.cols[0], axes.cols[1], axes.cols[2]}, half, false};
}

Sig s_point_dist_sq{"Cuboid", "point_dist_sq", {{"point"}}};
Sig s_contains_point{"Cuboid", "contains_point", {{"point"}}};
Sig s_bounding_sphere_radius{"Cuboid", "bounding_sphere_radius", {}};
Sig s_corners{"Cuboid", "corners", {}};
// Static, with both corners required and no defaults.
Sig s_from_aabb{"Cuboid", "from_aabb", {{"min"}, {"max"}}, SigKind::Static};
Sig s_from_center_size_orientation{
    "Cuboid", "from_center_size_orientation", {{"center"}, {"size"}, {"orientation"}}, SigKind::Static};

// Null-terminated field names in constructor order, passed to create.
const char* const kCuboidFields[] = {"center", "axes", "half_extents", nullptr};

}  // namespace

// Shared families first (stretch before bound here), then the Cuboid-specific methods, then six
// read-only properties.
PyTypeObject* create_cuboid_type() {
  using C = CuboidClass;
  std::vector<MethodEntry> methods = C::protocol_methods();
  C::append(methods, C::transform_methods());
  C::append(methods, C::stretch_methods());
  C::append(methods, C::bound_methods());
  C::append(methods, {
                         method<call_method<&s_point_dist_sq, &cuboid_point_dist_sq>>(s_point_dist_sq),
                         method<call_method<&s_contains_point, &cuboid_contains_point>>(s_contains_point),
                         method<call_method<&s_bounding_sphere_radius, &cuboid_bounding_sphere_radius>>(
                             s_bounding_sphere_radius),
                         method<call_method<&s_corners, &cuboid_corners>>(s_corners),
                         method<call_static<&s_from_aabb, &cuboid_from_aabb>>(s_from_aabb),
                         method<call_static<&s_from_center_size_orientation, &cuboid_from_center_size_orientation>>(
                             s_from_center_size_orientation),
                     });
  return C::create(methods,
                   {C::property<cuboid_center>("center"), C::property<cuboid_axes>("axes"),
                    C::property<cuboid_orientation>("orientation"), C::property<cuboid_half_extents>("half_extents"),
                    C::property<cuboid_full_extents>("full_extents"),
                    C::property<cuboid_axis_aligned>("axis_aligned")},
                   kCuboidFields);
}

}  // namespace tarnwick::py
