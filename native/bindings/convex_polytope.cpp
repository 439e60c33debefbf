// The Python class ConvexPolytope.
#include "bindings/classes.hpp"
#include "bindings/shape_class.hpp"
#include "collision/polytope.hpp"
#include "module/arrays.hpp"

namespace tarnwick::py {

using collision::ConvexPolytope;
using collision::Cuboid;
using collision::Plane;
using vm::Vec3f;

namespace {

// One face: a tuple (normal, offset) with the normal a sequence of three floats.
bool to_face(PyObject* o, Plane* out) {
  // Only a real tuple is accepted; a list of two items fails as "not an instance of tuple".
  if (!PyTuple_Check(o)) return fail_not_instance(o, "tuple");
  const Py_ssize_t n = PyTuple_GET_SIZE(o);
  // E.g. a three-item face (n, d, x) yields "expected tuple of length 2, but got tuple of length
  // 3".
  if (n != 2) {
    PyErr_Format(PyExc_ValueError, "expected tuple of length %zd, but got tuple of length %zd", Py_ssize_t{2}, n);
    return false;
  }
  // The normal must be a three-float sequence and the offset a float32 stored in d; the offset is
  // only converted once the normal succeeds.
  return to_single_triple(PyTuple_GET_ITEM(o, 0), &out->normal) && to_float32(PyTuple_GET_ITEM(o, 1), &out->d);
}

struct Faces {
  std::vector<Plane> planes;
};
// Each item must satisfy to_face, so one malformed face fails the whole list.
bool to_faces(PyObject* o, Faces* out) { return to_list_of(o, to_face, &out->planes); }

struct Corners {
  std::vector<Vec3f> points;
};
bool to_corners(PyObject* o, Corners* out) {
  // A non-zero result means the array reader handled the input, positive for success; zero means
  // it was not an array and the list path below takes over.
  if (const int read = point_rows_from_array(o, &out->points)) return read > 0;
  return to_list_of(o, to_single_triple, &out->points);
}

// A box argument: a Cuboid instance, or an object with the Cuboid attribute set.
struct Box3 {
  Cuboid box;
};
bool to_box(PyObject* o, Box3* out) {
  // An object is_exact accepts as a Cuboid is copied by value; anything else is read attribute by
  // attribute through the Cuboid overload of from_attributes.
  if (is_exact(o, ClassId::Cuboid)) {
    out->box = value_of<Cuboid>(o);
    return true;
  }
  return from_attributes(o, &out->box);
}

}  // namespace

// These three specialisations let Faces, Corners and Box3 appear as parameters of the wrapped
// functions below.
template <>
struct ArgOf<Faces> {
  static constexpr auto convert = &to_faces;
};
template <>
struct ArgOf<Corners> {
  static constexpr auto convert = &to_corners;
};
template <>
struct ArgOf<Box3> {
  static constexpr auto convert = &to_box;
};

// Read in the order planes, vertices; the box is always computed, never read.
bool from_attributes(PyObject* o, ConvexPolytope* out) {
  // Planes are read before vertices, so a missing planes attribute is the error reported even when
  // vertices is missing too.
  Faces faces;
  Corners corners;
  if (!attribute_as(o, "planes", to_faces, &faces) || !attribute_as(o, "vertices", to_corners, &corners))
    return false;
  *out = collision::make_polytope(std::move(faces.planes), std::move(corners.points));
  return true;
}

namespace {

// Overloaded so that a plane's scalar offset can be compared as a one-element array.
bool within(const float* a, const float* b, int n, float bound) { return abs_diff_eq_f32(a, b, n, bound); }
bool within(Vec3f a, Vec3f b, float bound) {
  const float va[3] = {a.x, a.y, a.z}, vb[3] = {b.x, b.y, b.z};
  return within(va, vb, 3, bound);
}

struct PolytopeTraits {
  using Record = ConvexPolytope;
  static constexpr ClassId kId = ClassId::ConvexPolytope;
  static constexpr const char* kName = "ConvexPolytope";
  static constexpr const char* kRequired = "ConvexPolytope requires planes, vertices arguments";
  static Sig& ctor_sig() {
    // Both parameters default to None so either may be omitted; has_required reports kRequired
    // when one is.
    static Sig s{kName, "__new__", {{"planes", "None"}, {"vertices", "None"}}, SigKind::Constructor};
    return s;
  }
  struct Args {
    Faces faces;
    Corners corners;
  };
  static bool read_args(PyObject** b, Args* a) {
    Sig& s = ctor_sig();
    return (!b[0] || convert_arg(s, 0, b[0], to_faces, &a->faces)) &&
           (!b[1] || convert_arg(s, 1, b[1], to_corners, &a->corners));
  }
  static bool has_required(PyObject** b) { return b[0] && b[1]; }
  // Args is const here, so planes and vertices are copied into make_polytope, while
  // from_attributes moves them.
  static Record build(const Args& a) { return collision::make_polytope(a.faces.planes, a.corners.points); }
  static bool from_attributes(PyObject* o, Record* out) { return py::from_attributes(o, out); }

  // The boxes as boxes are compared (centre, axes, half extents), then every plane and every vertex.
  static bool abs_diff_eq(const Record& a, const Record& b, float bound) {
    // The box is checked before any plane or vertex, so differing boxes fail without scanning the
    // lists.
    const Cuboid &x = a->obb, &y = b->obb;
    if (!within(x.center, y.center, bound) || !within(x.half_extents, y.half_extents, bound)) return false;
    for (int k = 0; k < 3; ++k)
      if (!within(x.axes[k], y.axes[k], bound)) return false;
    // Lengths are compared before the indexed loops so both lists can be indexed with the same i.
    if (a->planes.size() != b->planes.size() || a->vertices.size() != b->vertices.size()) return false;
    // Planes match by index, each normal component-wise and each offset d as a single float.
    for (std::size_t i = 0; i < a->planes.size(); ++i)
      if (!within(a->planes[i].normal, b->planes[i].normal, bound) ||
          !within(&a->planes[i].d, &b->planes[i].d, 1, bound))
        return false;
    for (std::size_t i = 0; i < a->vertices.size(); ++i)
      if (!within(a->vertices[i], b->vertices[i], bound)) return false;
    return true;
  }
  // Gives only counts, e.g. "planes: 6, vertices: 8"; no coordinates appear.
  static void repr(std::string& s, const Record& r) {
    s += "planes: ";
    s += std::to_string(r->planes.size());
    s += ", vertices: ";
    s += std::to_string(r->vertices.size());
  }
};
using PolytopeClass = ShapeClass<PolytopeTraits>;

std::vector<float> floats_of(Vec3f v) { return {v.x, v.y, v.z}; }

// A face as Python shows it: the tuple (normal as a list of three floats, offset).
struct FaceOut {
  Plane plane;
};
// Builds the Python tuple from a (list of three floats, offset) pair via the generic to_py.
PyObject* to_py(const FaceOut& f) { return py::to_py(std::make_pair(floats_of(f.plane.normal), f.plane.d)); }

std::vector<FaceOut> polytope_planes(const ConvexPolytope& p) {
  std::vector<FaceOut> out;
  out.reserve(p->planes.size());
  for (const Plane& pl : p->planes) out.push_back(FaceOut{pl});
  return out;
}
std::vector<std::vector<float>> polytope_vertices(const ConvexPolytope& p) {
  std::vector<std::vector<float>> out;
  out.reserve(p->vertices.size());
  for (const Vec3f& v : p->vertices) out.push_back(floats_of(v));
  return out;
}
// Returns the stored box as a Cuboid value.
Cuboid polytope_obb(const ConvexPolytope& p) { return p->obb; }

// Unlike the constructor and from_attributes, the box is supplied by the caller rather than
// computed.
ConvexPolytope polytope_with_obb(const Faces& faces, const Corners& corners, const Box3& box) {
  return collision::make_polytope_with_obb(faces.planes, corners.points, box.box);
}
// The translation arrives in double precision and is narrowed to float before calling
// collision::swept.
ConvexPolytope polytope_swept(const ConvexPolytope& p, const vm::DVec3& t, float plane_offset) {
  return collision::swept(p, vm::narrow(t), plane_offset);
}

Sig s_with_obb{"ConvexPolytope", "with_obb", {{"planes"}, {"vertices"}, {"obb"}}, SigKind::Static};
// Without SigKind::Static this is bound to an instance through call_method; plane_offset defaults
// to 0.0.
Sig s_swept{"ConvexPolytope", "swept", {{"translation"}, {"plane_offset", "0.0"}}};

// obb is not a field, so anything rebuilt from these fields gets its box computed again by
// make_polytope.
const char* const kPolytopeFields[] = {"planes", "vertices", nullptr};

}  // namespace

// `obb` is a method and a property at once; the type's dictionary keeps the method, so `p.obb` is the
// bound method and `p.obb()` the box.
PyTypeObject* create_convex_polytope_type() {
  using C = PolytopeClass;
  std::vector<MethodEntry> methods = C::protocol_methods();
  C::append(methods, C::transform_methods());
  C::append(methods, C::bound_methods());
  C::append(methods, C::stretch_methods());
  C::append(methods, {
                         method<call_method<&s_swept, &polytope_swept>>(s_swept),
                         method<call_static<&s_with_obb, &polytope_with_obb>>(s_with_obb),
                     });
  // The method list built above is passed together with the three read-only properties.
  return C::create(methods,
                   {C::property<polytope_planes>("planes"), C::property<polytope_vertices>("vertices"),
                    C::property<polytope_obb>("obb")},
                   kPolytopeFields);
}

}  // namespace tarnwick::py
