// The shared body of every bulk sphere query: argument conversion into single-precision arrays, the scan
// with the GIL released and spread over the worker pool, signal checks between slices, and the result.
// Also the receivers that need more than the per-sphere pair test: the point cloud's eight-lane path, the
// sphere collection and the collider.
#include "bindings/bulk_queries.hpp"

#include <cmath>
#include <cstring>
#include <functional>
#include <memory>

#include "bindings/mutable_class.hpp"
#include "bindings/sphere_collection.hpp"
#include "collision/collider/collider.hpp"
#include "collision/transform.hpp"
#include "common/thread_pool.hpp"
#include "module/access.hpp"
#include "module/arrays.hpp"

namespace tarnwick::py {

namespace {

// Below this many spheres the scan is shorter than releasing and retaking the GIL.
constexpr std::size_t kReleaseGilFrom = 256;
// Spheres per slice between two signal checks (the GIL is retaken for each check), and per pool task.
constexpr std::size_t kSlice = std::size_t{1} << 16;
constexpr std::size_t kTask = 2048;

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

// The converted arguments: x, y, z and r of n spheres one after another in `values`.
struct Spheres {
  std::size_t n = 0;
  std::vector<float> values;
  SphereBatch batch() const {
    const float* v = values.data();
    return SphereBatch{v, v + n, v + 2 * n, v + 3 * n};
  }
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
  FloatArray radii;
  if (!float_array(radii_obj, &radii)) {
    note_while_processing("radii");
    return false;
  }
  const auto n = static_cast<std::size_t>(centers.dims[0]);
  if (!(radii.ndim == 0 || (radii.ndim == 1 && radii.dims[0] == centers.dims[0])))
    return fail_value("radii must be a number or (N,)", "radii");

  out->n = n;
  out->values.resize(4 * n);
  float* x = out->values.data();
  float* y = x + n;
  float* z = y + n;
  float* r = z + n;
  for (std::size_t i = 0; i < n; ++i) {
    const auto row = static_cast<Py_ssize_t>(i);
    x[i] = centers.narrowed(row, 0);
    y[i] = centers.narrowed(row, 1);
    z[i] = centers.narrowed(row, 2);
  }
  if (radii.ndim == 0) {
    const float all = radii.narrowed(0);
    for (std::size_t i = 0; i < n; ++i) r[i] = all;
  } else {
    for (std::size_t i = 0; i < n; ++i) r[i] = radii.narrowed(static_cast<Py_ssize_t>(i));
  }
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
  const unsigned workers = resolve_workers(requested);
  const SphereBatch batch = spheres.batch();
  for (std::size_t begin = 0; begin < spheres.n; begin += kSlice) {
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
  for (std::size_t begin = 0; begin < spheres.n; begin += kSlice) {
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
//
// The eight-lane tree query rejects a lane by the box of its sphere against the leaf's box, where the
// single query rejects by the clamped distance; at an exact contact the two can round differently. So the
// eight-lane query serves as a filter run with every radius widened by a relative 2^-18 (plus 2^-70):
// a lane the single query accepts then always passes the wider box test and the wider scan, so a group
// the filter rejects holds no colliding sphere, and a group it accepts is answered sphere by sphere by
// the single query itself. Lanes with a negative or non-finite radius or centre, where the box test is
// no filter at all, make their group go sphere by sphere.

namespace {

using collision::Capt;
using collision::Pointcloud;
using collision::PointcloudData;
using collision::Sphere;

// A group of eight spheres in the cloud's own coordinates, widened for the filter; false when the group
// must be answered sphere by sphere.
bool widened_group(const PointcloudData& c, const SphereBatch& b, std::size_t at, float (&cx)[8], float (&cy)[8],
                   float (&cz)[8], float (&r)[8]) {
  const float r_point = c.capt().r_point;
  for (int l = 0; l < 8; ++l) {
    Sphere s = b.at(at + static_cast<std::size_t>(l));
    if (c.inverse_transform) s = collision::transformed(s, *c.inverse_transform);
    const float reach = s.radius + r_point;
    if (!(std::isfinite(s.center.x) && std::isfinite(s.center.y) && std::isfinite(s.center.z) && s.radius >= 0.0f &&
          std::isfinite(reach)))
      return false;
    cx[l] = s.center.x, cy[l] = s.center.y, cz[l] = s.center.z;
    r[l] = s.radius + (reach * 0x1p-18f + 0x1p-70f);
  }
  return true;
}

// The eight-lane filter applies to trees padded for eight lanes whose point radius is finite and not negative.
bool filter_applies(const PointcloudData& c) {
  const Capt& t = c.capt();
  return t.lanes_log2 >= 3 && std::isfinite(t.r_point) && t.r_point >= 0.0f;
}

// Group at `at` holds no colliding sphere for certain.
bool group_misses(const PointcloudData& c, const SphereBatch& b, std::size_t at) {
  float cx[8], cy[8], cz[8], r[8];
  return widened_group(c, b, at, cx, cy, cz, r) && !collision::capt_collides8(c.capt(), cx, cy, cz, r);
}

}  // namespace

void pointcloud_each(const void* rec, const SphereBatch& b, std::size_t begin, std::size_t end, unsigned char* out) {
  const Pointcloud& cloud = *static_cast<const Pointcloud*>(rec);
  const PointcloudData& c = *cloud;
  std::size_t i = begin;
  if (filter_applies(c)) {
    for (; i + 8 <= end; i += 8) {
      if (group_misses(c, b, i)) {
        std::memset(out + i, 0, 8);
        continue;
      }
      for (std::size_t k = i; k < i + 8; ++k) out[k] = collision::collides(b.at(k), cloud);
    }
  }
  for (; i < end; ++i) out[i] = collision::collides(b.at(i), cloud);
}

bool pointcloud_any(const void* rec, const SphereBatch& b, std::size_t begin, std::size_t end) {
  const Pointcloud& cloud = *static_cast<const Pointcloud*>(rec);
  const PointcloudData& c = *cloud;
  std::size_t i = begin;
  if (filter_applies(c)) {
    for (; i + 8 <= end; i += 8) {
      if (group_misses(c, b, i)) continue;
      for (std::size_t k = i; k < i + 8; ++k)
        if (collision::collides(b.at(k), cloud)) return true;
    }
  }
  for (; i < end; ++i)
    if (collision::collides(b.at(i), cloud)) return true;
  return false;
}

// ---- sphere collection and collider ----------------------------------------------------------------------

namespace {

using collision::Collider;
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
