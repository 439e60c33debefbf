// The Python class Pointcloud: constructors from points (with an explicit query-radius range, or one taken
// from the data), the shape protocol, moves that compose the transform, and `scaled`, which rebuilds.
#include <vector>

#include "bindings/classes.hpp"
#include "bindings/shape_class.hpp"
#include "collision/pointcloud/pointcloud_state.hpp"
#include "module/arrays.hpp"

namespace tarnwick::py {

namespace {

using collision::Pointcloud;
using vm::Vec3f;

bool to_points(PyObject* o, std::vector<Vec3f>* out) { return to_list_of<Vec3f>(o, to_single_triple, out); }

// A tuple (or tuple subclass) of exactly two floats, each narrowed.
struct RRange {
  float lo = 0.0f, hi = 0.0f;
};
bool to_r_range(PyObject* o, RRange* out) {
  if (!PyTuple_Check(o)) return fail_not_instance(o, "tuple");
  const Py_ssize_t n = PyTuple_GET_SIZE(o);
  if (n != 2) {
    PyErr_Format(PyExc_ValueError, "expected a tuple of length 2 (got %zd)", n);
    return false;
  }
  return to_float32(PyTuple_GET_ITEM(o, 0), &out->lo) && to_float32(PyTuple_GET_ITEM(o, 1), &out->hi);
}

struct PointcloudTraits {
  using Record = Pointcloud;
  static constexpr ClassId kId = ClassId::Pointcloud;
  static constexpr const char* kName = "Pointcloud";
  static constexpr const char* kRequired = "Pointcloud requires points argument";
  static Sig& ctor_sig() {
    static Sig s{kName, "__new__", {{"points", "None"}, {"r_range", "..."}, {"point_radius", "0.0"}},
                 SigKind::Constructor};
    return s;
  }
  struct Args {
    std::vector<Vec3f> points;
    RRange r_range;
    float point_radius = 0.0f;
  };
  static bool read_args(PyObject** b, Args* a) {
    Sig& s = ctor_sig();
    return (!b[0] || convert_arg(s, 0, b[0], to_points, &a->points)) &&
           (!b[1] || convert_arg(s, 1, b[1], to_r_range, &a->r_range)) &&
           (!b[2] || convert_arg(s, 2, b[2], to_float32, &a->point_radius));
  }
  static bool has_required(PyObject** b) { return b[0] != nullptr; }
  static Record build(const Args& a) {
    return collision::make_pointcloud(a.points, a.r_range.lo, a.r_range.hi, a.point_radius);
  }
  // No attribute set describes a cloud: only an instance is accepted.
  static bool from_attributes(PyObject* o, Record*) { return fail_not_instance(o, kName); }
  static bool abs_diff_eq(const Record& a, const Record& b, float eps) { return collision::abs_diff_eq(a, b, eps); }
  static void repr(std::string& s, const Record&) { s += "..."; }
};
using PointcloudClass = ShapeClass<PointcloudTraits>;

Sig s_from_list{"Pointcloud", "from_list", {{"points"}, {"point_radius"}}, SigKind::Static};
PyObject* from_list(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  std::vector<Vec3f> points;
  float point_radius;
  if (!parse(s_from_list, args, nargs, kw, into(to_points, points), into(to_float32, point_radius))) return nullptr;
  return to_py(collision::make_pointcloud_ranged_by_norms(points, point_radius));
}

bool to_point_rows(PyObject* o, std::vector<Vec3f>* out) {
  std::vector<double> rows;
  if (!rows_from_numpy(o, 3, "points must be (N, 3)", &rows)) return false;
  out->resize(rows.size() / 3);
  for (std::size_t i = 0; i < out->size(); ++i)
    (*out)[i] = Vec3f{vm::narrow(rows[3 * i]), vm::narrow(rows[3 * i + 1]), vm::narrow(rows[3 * i + 2])};
  return true;
}
Sig s_from_numpy{"Pointcloud", "from_numpy", {{"points"}, {"point_radius", "0.033"}}, SigKind::Static};
PyObject* from_numpy(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  std::vector<Vec3f> points;
  float point_radius = 0.033f;
  if (!parse(s_from_numpy, args, nargs, kw, into(to_point_rows, points), into(to_float32, point_radius)))
    return nullptr;
  return to_py(collision::make_pointcloud_ranged_by_norms(points, point_radius));
}

const char* const kNoFields[] = {nullptr};

}  // namespace

PyTypeObject* create_pointcloud_type() {
  using C = PointcloudClass;
  std::vector<MethodEntry> methods = C::protocol_methods();
  C::append(methods, C::transform_methods());
  C::append(methods, C::bound_methods());
  C::append(methods, {
                         method<from_list>(s_from_list),
                         method<from_numpy>(s_from_numpy),
                     });
  return C::create(methods, {}, kNoFields);
}

}  // namespace tarnwick::py
