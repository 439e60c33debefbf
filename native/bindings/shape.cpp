// The marker class Shape: registered, never instantiated, carrying no data.
#include "bindings/classes.hpp"

namespace tarnwick::py {

namespace {
PyTypeObject shape_type = {PyVarObject_HEAD_INIT(nullptr, 0)};
const char* const kNoFields[] = {nullptr};
PyGetSetDef shape_getsets[2] = {};
}  // namespace

PyTypeObject* create_shape_type() {
  PyTypeObject* t = &shape_type;
  init_type_defaults(t, "tarnwick.Shape", sizeof(PyObject), nullptr);
  disallow_instantiation(t);
  shape_getsets[0] = dict_property(kNoFields);
  t->tp_getset = shape_getsets;
  return finish_type(t, TypeSetup{ClassId::Shape, "Shape", kNoFields, nullptr});
}

}  // namespace tarnwick::py
