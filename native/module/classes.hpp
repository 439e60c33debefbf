// The class registry: the identity of every class type of the module, the instance layout shared by all of
// them ({PyObject_HEAD; Record value;}) and the allocation of result objects.
#pragma once
#include "module/ref.hpp"

#include <new>

namespace tarnwick::py {

// Registration order of the module; a class is bound in the module in exactly this order.
enum class ClassId : int {
  EulerRot, Vec2, Vec3, Vec4, Quat, Mat3, Mat4, Affine3,
  Sphere, Capsule, Cuboid, Cylinder, ConvexPolytope, ConvexPolygon, Line, Ray, LineSegment, Plane,
  Pointcloud, SphereCollection, Shape, Collider, Interval, Nearest, QuadraticBezier, CubicBezier,
  Polyline, Spline,
  Count
};

// Filled once, when each type is created; read on every exact-type check.
extern PyTypeObject* g_types[static_cast<int>(ClassId::Count)];
inline PyTypeObject* type_of(ClassId id) { return g_types[static_cast<int>(id)]; }
inline bool is_exact(PyObject* o, ClassId id) { return Py_TYPE(o) == type_of(id); }

template <class T>
struct Box {
  PyObject_HEAD
  T value;
};

template <class T>
inline T& value_of(PyObject* o) {
  return reinterpret_cast<Box<T>*>(o)->value;
}

// Result objects of the value classes are plain, non-GC objects: PyObject_Malloc and PyObject_Init is all
// the interpreter needs, and skips the zero-fill and GC bookkeeping of the generic allocator.
template <class T>
inline PyObject* wrap_as(ClassId id, const T& value) {
  void* mem = PyObject_Malloc(sizeof(Box<T>));
  if (!mem) return PyErr_NoMemory();
  PyObject* o = PyObject_Init(static_cast<PyObject*>(mem), type_of(id));
  new (&reinterpret_cast<Box<T>*>(o)->value) T(value);
  return o;
}

// Deallocation for records without destructors of their own.
inline void free_plain(PyObject* o) { PyObject_Free(o); }

}  // namespace tarnwick::py
