/*
 * Turns any Python object into one record of the shape union, and wraps each shape record back
 * into its class. The table kKinds drives to_any_shape through three passes in union order. First,
 * an exact type match copies the stored record. Second, a class-name match commits to that kind's
 * attribute conversion. Third, every attribute conversion is tried, and each failure is discarded
 * before the next. Pointcloud takes part only in the first pass.
 */
#include "bindings/shape_convert.hpp"

#include <cstring>

#include "module/classes.hpp"
#include "module/dispatch.hpp"

namespace tarnwick::py {

namespace {

using collision::AnyShape;

struct KindEntry {
  ClassId id;
  const char* name;
  bool by_name;  // recognised by its class name (a point cloud is accepted as an instance only)
  // Copies the record out of an instance whose type was already matched; it never fails.
  bool (*exact)(PyObject*, AnyShape*);
  // Reads the kind's attribute set; false with a Python error set when an attribute is missing or
  // will not convert.
  bool (*attributes)(PyObject*, AnyShape*);
};

template <class R>
bool exact_into(PyObject* o, AnyShape* out) {
  *out = value_of<R>(o);
  return true;
}
template <class R>
bool attributes_into(PyObject* o, AnyShape* out) {
  // The record is built in a local, so a conversion that fails midway leaves *out untouched.
  R r;
  if (!from_attributes(o, &r)) return false;
  *out = r;
  return true;
}
template <class R>
constexpr KindEntry entry(ClassId id, const char* name) {
  // Every ordinary kind is recognised by its class name as well as by exact type.
  return KindEntry{id, name, true, exact_into<R>, attributes_into<R>};
}

// A point cloud is accepted only as an instance: no attribute set describes one.
bool no_attributes(PyObject*, AnyShape*) {
  // In the trial pass this error is discarded like any other failed trial, so the final "expected
  // a Shape" TypeError is the one seen.
  PyErr_SetString(PyExc_TypeError, "expected a Pointcloud instance");
  return false;
}

// Union order; a kind joins here in its place.
const KindEntry kKinds[] = {
    entry<collision::Sphere>(ClassId::Sphere, "Sphere"),
    entry<collision::Capsule>(ClassId::Capsule, "Capsule"),
    entry<collision::Cuboid>(ClassId::Cuboid, "Cuboid"),
    entry<collision::Cylinder>(ClassId::Cylinder, "Cylinder"),
    entry<collision::ConvexPolytope>(ClassId::ConvexPolytope, "ConvexPolytope"),
    entry<collision::ConvexPolygon>(ClassId::ConvexPolygon, "ConvexPolygon"),
    entry<collision::Line>(ClassId::Line, "Line"),
    entry<collision::Ray>(ClassId::Ray, "Ray"),
    entry<collision::LineSegment>(ClassId::LineSegment, "LineSegment"),
    entry<collision::Plane>(ClassId::Plane, "Plane"),
    KindEntry{ClassId::Pointcloud, "Pointcloud", false, exact_into<collision::Pointcloud>, no_attributes},
};

}  // namespace

// These overloads let BoxedClass::getter and other bound functions return shape records, such as
// the Cuboid from aabb, as instances of the matching class.
PyObject* to_py(const collision::Sphere& r) { return wrap_as(ClassId::Sphere, r); }
PyObject* to_py(const collision::Capsule& r) { return wrap_as(ClassId::Capsule, r); }
PyObject* to_py(const collision::Cuboid& r) { return wrap_as(ClassId::Cuboid, r); }
PyObject* to_py(const collision::Cylinder& r) { return wrap_as(ClassId::Cylinder, r); }
PyObject* to_py(const collision::Line& r) { return wrap_as(ClassId::Line, r); }
PyObject* to_py(const collision::Ray& r) { return wrap_as(ClassId::Ray, r); }
PyObject* to_py(const collision::LineSegment& r) { return wrap_as(ClassId::LineSegment, r); }
PyObject* to_py(const collision::Plane& r) { return wrap_as(ClassId::Plane, r); }
PyObject* to_py(const collision::ConvexPolytope& r) { return wrap_as(ClassId::ConvexPolytope, r); }
PyObject* to_py(const collision::ConvexPolygon& r) { return wrap_as(ClassId::ConvexPolygon, r); }
PyObject* to_py(const collision::Pointcloud& r) { return wrap_as(ClassId::Pointcloud, r); }

bool to_any_shape(PyObject* o, AnyShape* out) {
  PyTypeObject* type = Py_TYPE(o);
  for (const KindEntry& k : kKinds)
    if (type == type_of(k.id) && type) return k.exact(o, out);

  Ref name(PyObject_GetAttrString(reinterpret_cast<PyObject*>(type), "__name__"));
  // A missing or undecodable __name__ is not fatal; it just skips the name pass.
  if (!name) {
    if (!discard_trial_error()) return false;
  } else if (PyUnicode_Check(name.get())) {
    const char* text = PyUnicode_AsUTF8(name.get());
    if (!text) {
      if (!discard_trial_error()) return false;
    } else {
      for (const KindEntry& k : kKinds)
        if (k.by_name && std::strcmp(text, k.name) == 0) return k.attributes(o, out);
    }
  }

  for (const KindEntry& k : kKinds) {
    // Union order decides ties. An object that has both center and radius is read as a Sphere
    // before Capsule's attribute set is tried.
    if (k.attributes(o, out)) return true;
    // A failed trial is discarded, but an interrupt or a memory error is not a "no".
    if (!discard_trial_error()) return false;
  }
  PyErr_SetString(PyExc_TypeError, "expected a Shape (Sphere, Cuboid, Cylinder, etc.)");
  return false;
}

}  // namespace tarnwick::py
