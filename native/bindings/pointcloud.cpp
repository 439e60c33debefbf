// The Python class Pointcloud: constructors from points (with an explicit query-radius range, or one taken
// from the data), the shape protocol, moves that compose the transform, and `scaled`, which rebuilds.
#include <bit>
#include <cstdint>
#include <string>
#include <vector>

#include "bindings/classes.hpp"
#include "bindings/shape_class.hpp"
#include "collision/pointcloud/pointcloud_state.hpp"
#include "common/thread_pool.hpp"
#include "module/arrays.hpp"

namespace tarnwick::py {

namespace {

using collision::Pointcloud;
using vm::Vec3f;

bool to_points(PyObject* o, std::vector<Vec3f>* out) {
  if (const int read = point_rows_from_array(o, out)) return read > 0;
  return to_list_of<Vec3f>(o, to_single_triple, out);
}

// A tree beyond either size earns a ResourceWarning before its lists are allocated.
constexpr std::uint64_t kWarnBytes = std::uint64_t{1} << 30;
constexpr std::uint64_t kWarnEntriesPerPoint = 64;
// Clouds below this size build on the calling thread without giving up the interpreter lock: the hand-over
// would cost more than the build.
constexpr std::size_t kReleaseFrom = 4096;

// The interpreter lock given up for native work that touches no Python object (taken back on every exit,
// exceptions included), and taken back briefly where the work must talk to the interpreter.
class WithoutInterpreter {
 public:
  explicit WithoutInterpreter(bool release) : state_(release ? PyEval_SaveThread() : nullptr) {}
  ~WithoutInterpreter() {
    if (state_) PyEval_RestoreThread(state_);
  }
  WithoutInterpreter(const WithoutInterpreter&) = delete;
  WithoutInterpreter& operator=(const WithoutInterpreter&) = delete;
  template <class F>
  auto with_interpreter(F f) {
    if (!state_) return f();
    PyEval_RestoreThread(state_);
    auto result = f();
    state_ = PyEval_SaveThread();
    return result;
  }

 private:
  PyThreadState* state_;
};

std::string mib_text(std::uint64_t bytes) {
  const std::uint64_t tenths = (bytes * 10 + (std::uint64_t{1} << 19)) >> 20;
  return std::to_string(tenths / 10) + "." + std::to_string(tenths % 10) + " MiB";
}

// Warns (with the interpreter held) when the tree about to be filled is large; a warning the filters turn
// into an error stops the build before its lists are allocated.
bool warn_if_large(std::uint64_t entries, std::size_t points) {
  const std::uint64_t leaves = points <= 1 ? 1 : std::bit_ceil(points);
  const std::uint64_t bytes = collision::capt_bytes(entries, leaves);
  const std::uint64_t per_point = points ? entries / points : 0;
  if (bytes <= kWarnBytes && per_point <= kWarnEntriesPerPoint) return true;
  const std::string text = "Pointcloud tree of " + std::to_string(points) + " points needs " +
                           std::to_string(entries) + " list entries (" + std::to_string(per_point) +
                           " per point, " + mib_text(bytes) +
                           "); pass an explicit, narrower r_range=(r_min, r_max) to the Pointcloud constructor "
                           "(the largest query radius you need) to make it smaller";
  return PyErr_WarnEx(PyExc_ResourceWarning, text.c_str(), 1) == 0;
}

// Builds a cloud with `make(options)` on the module's worker threads, the interpreter lock released.
template <class Make>
Pointcloud build_cloud(std::size_t points, Make make) {
  WithoutInterpreter section(points >= kReleaseFrom);
  collision::CaptBuildOptions options;
  options.workers = points >= kReleaseFrom ? hardware_workers() : 1;
  options.before_lists = [&](std::uint64_t entries) {
    if (!section.with_interpreter([&] { return warn_if_large(entries, points); })) throw PythonErrorSet{};
  };
  return make(options);
}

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
    return build_cloud(a.points.size(), [&](const collision::CaptBuildOptions& o) {
      return collision::make_pointcloud(a.points, a.r_range.lo, a.r_range.hi, a.point_radius, o);
    });
  }
  static Record scaled(const Record& r, double f) {
    return build_cloud(r->points().size(),
                       [&](const collision::CaptBuildOptions& o) { return collision::scaled(r, vm::narrow(f), o); });
  }
  // No attribute set describes a cloud: only an instance is accepted.
  static bool from_attributes(PyObject* o, Record*) { return fail_not_instance(o, kName); }
  static bool abs_diff_eq(const Record& a, const Record& b, float eps) { return collision::abs_diff_eq(a, b, eps); }
  static void repr(std::string& s, const Record&) { s += "..."; }
};
using PointcloudClass = ShapeClass<PointcloudTraits>;

Pointcloud ranged_by_norms(const std::vector<Vec3f>& points, float point_radius) {
  return build_cloud(points.size(), [&](const collision::CaptBuildOptions& o) {
    return collision::make_pointcloud_ranged_by_norms(points, point_radius, o);
  });
}

Sig s_from_list{"Pointcloud", "from_list", {{"points"}, {"point_radius"}}, SigKind::Static};
PyObject* from_list(PyObject*, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
  std::vector<Vec3f> points;
  float point_radius;
  if (!parse(s_from_list, args, nargs, kw, into(to_points, points), into(to_float32, point_radius))) return nullptr;
  return to_py(ranged_by_norms(points, point_radius));
}

bool to_point_rows(PyObject* o, std::vector<Vec3f>* out) {
  if (const int read = point_rows_from_array(o, out)) return read > 0;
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
  return to_py(ranged_by_norms(points, point_radius));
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
