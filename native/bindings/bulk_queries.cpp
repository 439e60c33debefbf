// The shared body of every bulk sphere query: argument conversion into single-precision arrays, the scan
// with the GIL released and spread over the worker pool, signal checks between slices, and the result.
// Also the receivers that need more than the per-sphere pair test: the point cloud, the sphere collection
// and the collider.
#include "bindings/bulk_queries.hpp"

#include <algorithm>
#include <functional>

#include "bindings/mutable_class.hpp"
#include "bindings/sphere_collection.hpp"
#include "collision/collider/collider.hpp"
#include "common/thread_pool.hpp"
#include "module/access.hpp"
#include "module/arrays.hpp"

namespace tarnwick::py {

namespace {

// Below this many spheres the scan is shorter than releasing and retaking the GIL.
constexpr std::size_t kReleaseGilFrom = 256;
// Spheres per slice between two signal checks (the GIL is retaken and the helper threads restarted for each
// slice: about 5 ms of cloud queries, a fifth of a second of the slowest collider queries), and per task.
constexpr std::size_t kSlice = std::size_t{1} << 18;
constexpr std::size_t kTask = 2048;
// kFirstWithGil: the first sphere is answered before the GIL is released and before any worker starts. A
// receiver may build cached data on its first query (a collider's index over its sphere sets, built on
// the first query after a change); that must happen on one thread, and while the GIL is held no other
// thread can be querying the same receiver. Every later query only reads the cache.

// The GIL released for one scope; retaken on every way out, exceptions included.
class ReleasedGil {
 public:
  explicit ReleasedGil(bool release) : state_(release ? PyEval_SaveThread() : nullptr) {}
  ~ReleasedGil() {
    if (state_) PyEval_RestoreThread(state_);
  }
  ReleasedGil(const ReleasedGil&) = delete;
  ReleasedGil& operator=(const ReleasedGil&) = delete;

 private:
  PyThreadState* state_;
};

// The converted arguments: x, y, z and r of n spheres one after another; a planner's few dozen spheres
// fit the inline buffer.
struct Spheres {
  static constexpr std::size_t kInline = 64;
  std::size_t n = 0;
  float* values = nullptr;
  float inline_values[4 * kInline];
  std::vector<float> heap;

  void allocate(std::size_t count) {
    n = count;
    if (count <= kInline) {
      values = inline_values;
    } else {
      heap.resize(4 * count);
      values = heap.data();
    }
  }
  SphereBatch batch() const { return SphereBatch{values, values + n, values + 2 * n, values + 3 * n}; }
};

bool fail_value(const char* message, const char* param) {
  PyErr_SetString(PyExc_ValueError, message);
  note_while_processing(param);
  return false;
}

// centers: (N, 3) floats; radii: a number or (N,). Both narrowed to single precision.
bool read_spheres(PyObject* centers_obj, PyObject* radii_obj, Spheres* out) {
  FloatArray centers;
  if (!float_array(centers_obj, &centers)) {
    note_while_processing("centers");
    return false;
  }
  if (centers.ndim != 2 || centers.dims[1] != 3) return fail_value("centers must be (N, 3)", "centers");
  // NumPy would read None as NaN; it is no number.
  if (radii_obj == Py_None) return fail_value("radii must be a number or (N,)", "radii");
  const auto n = static_cast<std::size_t>(centers.dims[0]);
  float all_radii = 0.0f;
  FloatArray radii;
  if (PyFloat_CheckExact(radii_obj)) {
    all_radii = static_cast<float>(PyFloat_AS_DOUBLE(radii_obj));
  } else {
    if (!float_array(radii_obj, &radii)) {
      note_while_processing("radii");
      return false;
    }
    if (radii.ndim == 0)
      all_radii = radii.narrowed(0);
    else if (radii.ndim != 1 || radii.dims[0] != centers.dims[0])
      return fail_value("radii must be a number or (N,)", "radii");
  }

  // No Python code runs from here on.
  out->allocate(n);
  for (int axis = 0; axis < 3; ++axis) centers.narrow_column(axis, n, out->values + axis * n);
  float* r = out->values + 3 * n;
  if (radii.ndim == 1)
    radii.narrow_column(0, n, r);
  else
    std::fill(r, r + n, all_radii);
  return true;
}

}  // namespace

PyObject* run_collides_spheres(Sig& sig, const BulkKernel& kernel, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kw) {
  PyObject* bound[Sig::kMaxParams];
  if (!sig.bind(args, nargs, kw, bound)) return nullptr;
  long requested = 1;
  if (bound[2] && !convert_arg(sig, 2, bound[2], to_long, &requested)) return nullptr;
  Spheres spheres;
  if (!read_spheres(bound[0], bound[1], &spheres)) return nullptr;

  unsigned char* out = nullptr;
  Ref result(numpy_bools(spheres.n, &out));
  if (!result) return nullptr;
  // The processor count is read only when more than one worker is asked for.
  const unsigned workers = requested == 1 ? 1 : resolve_workers(requested);
  const SphereBatch batch = spheres.batch();
  if (spheres.n == 0) return result.release();
  kernel.each(kernel.receiver, batch, 0, 1, out);  // see kFirstWithGil
  for (std::size_t begin = 1; begin < spheres.n; begin += kSlice) {
    const std::size_t end = std::min(spheres.n, begin + kSlice);
    {
      ReleasedGil released(spheres.n >= kReleaseGilFrom);
      const std::size_t tasks = (end - begin + kTask - 1) / kTask;
      parallel_for(tasks, workers, [&](std::size_t t) {
        const std::size_t from = begin + t * kTask;
        kernel.each(kernel.receiver, batch, from, std::min(end, from + kTask), out);
      });
    }
    if (end < spheres.n && PyErr_CheckSignals() < 0) return nullptr;
  }
  return result.release();
}

PyObject* run_any_collides_spheres(Sig& sig, const BulkKernel& kernel, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kw) {
  PyObject* bound[Sig::kMaxParams];
  if (!sig.bind(args, nargs, kw, bound)) return nullptr;
  Spheres spheres;
  if (!read_spheres(bound[0], bound[1], &spheres)) return nullptr;
  const SphereBatch batch = spheres.batch();
  if (spheres.n == 0) Py_RETURN_FALSE;
  if (kernel.any(kernel.receiver, batch, 0, 1)) Py_RETURN_TRUE;  // see kFirstWithGil
  for (std::size_t begin = 1; begin < spheres.n; begin += kSlice) {
    const std::size_t end = std::min(spheres.n, begin + kSlice);
    bool hit;
    {
      ReleasedGil released(spheres.n >= kReleaseGilFrom);
      hit = kernel.any(kernel.receiver, batch, begin, end);
    }
    if (hit) Py_RETURN_TRUE;
    if (end < spheres.n && PyErr_CheckSignals() < 0) return nullptr;
  }
  Py_RETURN_FALSE;
}

// ---- point cloud -----------------------------------------------------------------------------------------

void pointcloud_each(const void* rec, const SphereBatch& b, std::size_t begin, std::size_t end, unsigned char* out) {
  collision::cloud_collides_each(*static_cast<const collision::Pointcloud*>(rec), b, begin, end, out);
}
bool pointcloud_any(const void* rec, const SphereBatch& b, std::size_t begin, std::size_t end) {
  return collision::cloud_collides_any(*static_cast<const collision::Pointcloud*>(rec), b, begin, end);
}

// ---- sphere collection and collider ----------------------------------------------------------------------

namespace {

using collision::Collider;
using collision::Sphere;
using collision::SpheresSoA;

// What SphereCollection.any_collides_sphere answers.
bool set_hits(const SpheresSoA& set, const Sphere& s) { return !set.empty() && set.any_collides_sphere(s); }
// What Collider.collides answers for a sphere.
bool collider_hits(const Collider& c, const Sphere& s) { return collision::collides(c, collision::AnyShape{s}); }

template <class Data, bool (*Hit)(const Data&, const Sphere&)>
struct GuardedKernel {
  static void each(const void* rec, const SphereBatch& b, std::size_t begin, std::size_t end, unsigned char* out) {
    const Data& d = *static_cast<const Data*>(rec);
    for (std::size_t i = begin; i < end; ++i) out[i] = Hit(d, b.at(i));
  }
  static bool any(const void* rec, const SphereBatch& b, std::size_t begin, std::size_t end) {
    const Data& d = *static_cast<const Data*>(rec);
    for (std::size_t i = begin; i < end; ++i)
      if (Hit(d, b.at(i))) return true;
    return false;
  }
};

// A class that changes in place: shared access for the whole call, conversion and scan included, so a
// concurrent add or push fails with "Already borrowed" instead of changing the data under the scan.
template <class Data, bool (*Hit)(const Data&, const Sphere&), const char* Name>
struct GuardedBulkMethods {
  using K = GuardedKernel<Data, Hit>;
  static inline Sig s_collides_spheres{Name, "collides_spheres", {{"centers"}, {"radii"}, {"workers", "1", true}}};
  static inline Sig s_any_collides_spheres{Name, "any_collides_spheres", {{"centers"}, {"radii"}}};
  static PyObject* collides_spheres(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    Guarded<Data>& g = value_of<Guarded<Data>>(self);
    SharedAccess access(g.flag);
    if (!access) return nullptr;
    return run_collides_spheres(s_collides_spheres, BulkKernel{&g.value, K::each, K::any}, args, nargs, kw);
  }
  static PyObject* any_collides_spheres(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    Guarded<Data>& g = value_of<Guarded<Data>>(self);
    SharedAccess access(g.flag);
    if (!access) return nullptr;
    return run_any_collides_spheres(s_any_collides_spheres, BulkKernel{&g.value, K::each, K::any}, args, nargs, kw);
  }
  static std::vector<MethodEntry> methods() {
    return {method<collides_spheres>(s_collides_spheres), method<any_collides_spheres>(s_any_collides_spheres)};
  }
};

constexpr char kSphereCollection[] = "SphereCollection";
constexpr char kCollider[] = "Collider";

}  // namespace

std::vector<MethodEntry> sphere_collection_bulk_methods() {
  return GuardedBulkMethods<SpheresSoA, set_hits, kSphereCollection>::methods();
}
std::vector<MethodEntry> collider_bulk_methods() {
  return GuardedBulkMethods<Collider, collider_hits, kCollider>::methods();
}

}  // namespace tarnwick::py
