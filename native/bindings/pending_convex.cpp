// Attribute-set conversions of the convex classes not bound yet; each moves to its class file.
#include "bindings/shape_convert.hpp"

namespace tarnwick::py {

static bool convex_not_yet_bound(PyObject*) {
  PyErr_SetString(PyExc_AttributeError, "not available");
  return false;
}
bool from_attributes(PyObject* o, collision::ConvexPolytope*) { return convex_not_yet_bound(o); }
bool from_attributes(PyObject* o, collision::ConvexPolygon*) { return convex_not_yet_bound(o); }

}  // namespace tarnwick::py
