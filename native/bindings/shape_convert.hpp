// Shape arguments: a Python object becomes one record of the shape union by the extraction rule (exact
// class in union order, then the class name, then a trial of every attribute set in union order). Each
// shape binding supplies the attribute-set conversion of its class, which builds the record through the
// same construction as the constructor.
#pragma once
#include "collision/any_shape.hpp"
#include "module/classes.hpp"
#include "module/ref.hpp"

namespace tarnwick::py {

bool from_attributes(PyObject* o, collision::Sphere* out);
bool from_attributes(PyObject* o, collision::Capsule* out);
bool from_attributes(PyObject* o, collision::Cuboid* out);
bool from_attributes(PyObject* o, collision::Cylinder* out);
bool from_attributes(PyObject* o, collision::Line* out);
bool from_attributes(PyObject* o, collision::Ray* out);
bool from_attributes(PyObject* o, collision::LineSegment* out);
bool from_attributes(PyObject* o, collision::Plane* out);
bool from_attributes(PyObject* o, collision::ConvexPolytope* out);
bool from_attributes(PyObject* o, collision::ConvexPolygon* out);

// The class of each shape record.
template <class T> struct ClassIdOf;
template <> struct ClassIdOf<collision::Sphere> { static constexpr ClassId value = ClassId::Sphere; };
template <> struct ClassIdOf<collision::Capsule> { static constexpr ClassId value = ClassId::Capsule; };
template <> struct ClassIdOf<collision::Cuboid> { static constexpr ClassId value = ClassId::Cuboid; };
template <> struct ClassIdOf<collision::Cylinder> { static constexpr ClassId value = ClassId::Cylinder; };
template <> struct ClassIdOf<collision::ConvexPolytope> { static constexpr ClassId value = ClassId::ConvexPolytope; };
template <> struct ClassIdOf<collision::ConvexPolygon> { static constexpr ClassId value = ClassId::ConvexPolygon; };
template <> struct ClassIdOf<collision::Line> { static constexpr ClassId value = ClassId::Line; };
template <> struct ClassIdOf<collision::Ray> { static constexpr ClassId value = ClassId::Ray; };
template <> struct ClassIdOf<collision::LineSegment> { static constexpr ClassId value = ClassId::LineSegment; };
template <> struct ClassIdOf<collision::Plane> { static constexpr ClassId value = ClassId::Plane; };
template <> struct ClassIdOf<collision::Pointcloud> { static constexpr ClassId value = ClassId::Pointcloud; };

// Reads attribute `name` of `o` and converts it; false with the error set.
template <class T>
bool attribute_as(PyObject* o, const char* name, bool (*convert)(PyObject*, T*), T* out) {
  Ref value(PyObject_GetAttrString(o, name));
  return value && convert(value.get(), out);
}

// Any shape argument; TypeError "expected a Shape (Sphere, Cuboid, Cylinder, etc.)" when nothing fits.
bool to_any_shape(PyObject* o, collision::AnyShape* out);

}  // namespace tarnwick::py
