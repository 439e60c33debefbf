// Attribute-set conversions of the shape classes not bound yet; each moves to its class file.
#include "bindings/shape_convert.hpp"

namespace tarnwick::py {

static bool not_yet(PyObject*) {
  PyErr_SetString(PyExc_AttributeError, "not available");
  return false;
}
bool from_attributes(PyObject* o, collision::Cuboid*) { return not_yet(o); }
bool from_attributes(PyObject* o, collision::Cylinder*) { return not_yet(o); }

}  // namespace tarnwick::py
