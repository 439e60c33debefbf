// Bulk sphere queries: `collides_spheres(centers, radii, *, workers=1)` answers, for every row of an (N, 3)
// array of centres, what `Sphere(center, radius).collides(receiver)` answers, and
// `any_collides_spheres(centers, radii)` whether any of them collides. A motion planner's robot is a set of
// spheres: one call per configuration instead of one per sphere.
//
// The arguments are narrowed into single-precision arrays while the GIL is held; the scan then touches no
// Python object, so it runs with the GIL released (above a small size) and, for `collides_spheres`, over
// the module's worker pool. Every sphere's answer comes from the same native test the single query runs,
// so the answers do not depend on `workers`.
#pragma once
#include <cstddef>
#include <type_traits>
#include <vector>

#include "collision/any_shape.hpp"
#include "module/types.hpp"

namespace tarnwick::py {

// The spheres of one call, one array per component.
struct SphereBatch {
  const float* x;
  const float* y;
  const float* z;
  const float* r;
  collision::Sphere at(std::size_t i) const { return collision::Sphere{vm::Vec3f{x[i], y[i], z[i]}, r[i]}; }
};

// A receiver's answers over a range of spheres. Both functions run without the GIL.
struct BulkKernel {
  const void* receiver;
  // out[i] for i in [begin, end): the answer for sphere i.
  void (*each)(const void* receiver, const SphereBatch& b, std::size_t begin, std::size_t end, unsigned char* out);
  // Some sphere of [begin, end) collides.
  bool (*any)(const void* receiver, const SphereBatch& b, std::size_t begin, std::size_t end);
};

// Binds and converts the arguments of `sig` (centers, radii[, workers]), runs the kernel and builds the
// result. A receiver guarded by an access flag holds it around the whole call.
PyObject* run_collides_spheres(Sig& sig, const BulkKernel& kernel, PyObject* const* args, Py_ssize_t nargs,
                               PyObject* kw);
PyObject* run_any_collides_spheres(Sig& sig, const BulkKernel& kernel, PyObject* const* args, Py_ssize_t nargs,
                                   PyObject* kw);

// The kernel of a shape: each sphere through the shape's own pair test (with its prefilter), exactly the
// test `Sphere.collides` dispatches to. A point cloud answers `any` eight spheres per tree descent.
template <class Record>
struct ShapeKernel {
  static void each(const void* rec, const SphereBatch& b, std::size_t begin, std::size_t end, unsigned char* out) {
    const Record& shape = *static_cast<const Record*>(rec);
    for (std::size_t i = begin; i < end; ++i) out[i] = collision::collides(b.at(i), shape);
  }
  static bool any(const void* rec, const SphereBatch& b, std::size_t begin, std::size_t end) {
    const Record& shape = *static_cast<const Record*>(rec);
    for (std::size_t i = begin; i < end; ++i)
      if (collision::collides(b.at(i), shape)) return true;
    return false;
  }
};
void pointcloud_each(const void* rec, const SphereBatch& b, std::size_t begin, std::size_t end, unsigned char* out);
bool pointcloud_any(const void* rec, const SphereBatch& b, std::size_t begin, std::size_t end);

template <class Record>
BulkKernel shape_kernel(const Record& shape) {
  if constexpr (std::is_same_v<Record, collision::Pointcloud>)
    return BulkKernel{&shape, pointcloud_each, pointcloud_any};
  else
    return BulkKernel{&shape, ShapeKernel<Record>::each, ShapeKernel<Record>::any};
}

// The two methods of a shape class (T: the class's traits, with Record and kName).
template <class T>
struct ShapeBulkMethods {
  static inline Sig s_collides_spheres{T::kName, "collides_spheres",
                                       {{"centers"}, {"radii"}, {"workers", "1", true}}};
  static inline Sig s_any_collides_spheres{T::kName, "any_collides_spheres", {{"centers"}, {"radii"}}};
  static PyObject* collides_spheres(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    return run_collides_spheres(s_collides_spheres, shape_kernel(value_of<typename T::Record>(self)), args, nargs,
                                kw);
  }
  static PyObject* any_collides_spheres(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    return run_any_collides_spheres(s_any_collides_spheres, shape_kernel(value_of<typename T::Record>(self)), args,
                                    nargs, kw);
  }
  static std::vector<MethodEntry> methods() {
    return {method<collides_spheres>(s_collides_spheres), method<any_collides_spheres>(s_any_collides_spheres)};
  }
};

// The methods of SphereCollection and Collider; both hold their shared borrow for the whole call.
std::vector<MethodEntry> sphere_collection_bulk_methods();
std::vector<MethodEntry> collider_bulk_methods();

}  // namespace tarnwick::py
