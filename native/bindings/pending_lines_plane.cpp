// Attribute-set conversions of the shape classes not bound yet; each moves to its class file.
#include "bindings/shape_convert.hpp"

namespace tarnwick::py {

static bool not_yet_bound(PyObject*) {
  PyErr_SetString(PyExc_AttributeError, "not available");
  return false;
}
bool from_attributes(PyObject* o, collision::Line*) { return not_yet_bound(o); }
bool from_attributes(PyObject* o, collision::Ray*) { return not_yet_bound(o); }
bool from_attributes(PyObject* o, collision::LineSegment*) { return not_yet_bound(o); }
bool from_attributes(PyObject* o, collision::Plane*) { return not_yet_bound(o); }

}  // namespace tarnwick::py
