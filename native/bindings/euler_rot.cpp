// The Python class EulerRot: the 24 Euler-angle conventions as shared member objects. A member is a plain
// box around the native order; the 24 objects are made once, when the class is created, and live in the
// class dict, so every access hands out the same object.
#include <string>

#include "module/dispatch.hpp"
#include "module/types.hpp"
#include "bindings/classes.hpp"

namespace tarnwick::py {

using vm::EulerOrder;

namespace {

PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
PyNumberMethods number = {};

EulerOrder order_of(PyObject* o) { return value_of<EulerOrder>(o); }

PyObject* repr(PyObject* self) noexcept {
  try {
    std::string s = "EulerRot.";
    s += vm::euler_order_name(order_of(self));
    return PyUnicode_FromStringAndSize(s.data(), static_cast<Py_ssize_t>(s.size()));
  } catch (...) {
    translate_current_exception();
    return nullptr;
  }
}

PyObject* as_int(PyObject* self) noexcept { return PyLong_FromLong(static_cast<long>(order_of(self))); }

// Members compare by value with each other and with anything that converts to a C long (ints and objects
// with __index__), so `EulerRot.XYZ == 4` holds. Equality without a hash: members are not hashable.
PyObject* richcompare(PyObject* self, PyObject* other, int op) noexcept {
  if (op != Py_EQ && op != Py_NE) Py_RETURN_NOTIMPLEMENTED;
  long mine = static_cast<long>(order_of(self));
  long theirs;
  if (Py_TYPE(other) == &type) {
    theirs = static_cast<long>(order_of(other));
  } else {
    if (!to_long(other, &theirs)) {
      if (!discard_trial_error()) return nullptr;
      Py_RETURN_NOTIMPLEMENTED;
    }
  }
  bool eq = mine == theirs;
  return PyBool_FromLong(op == Py_EQ ? eq : !eq);
}

bool fill_members(PyObject* dict) {
  for (int i = 0; i < vm::kEulerOrderCount; ++i) {
    const std::string name(vm::kEulerOrderNames[i]);  // the names are views, not C strings
    if (!add_class_attr(dict, name.c_str(), wrap_as(ClassId::EulerRot, static_cast<EulerOrder>(i)))) return false;
  }
  return true;
}

}  // namespace

bool to_euler_order(PyObject* o, vm::EulerOrder* out) {
  if (!is_exact(o, ClassId::EulerRot)) return fail_not_instance(o, "EulerRot");
  *out = value_of<vm::EulerOrder>(o);
  return true;
}

PyTypeObject* create_euler_rot_type() {
  init_type_defaults(&type, "tarnwick.EulerRot", sizeof(Box<vm::EulerOrder>), nullptr);
  disallow_instantiation(&type);
  number.nb_int = as_int;
  type.tp_as_number = &number;
  type.tp_repr = repr;
  type.tp_richcompare = richcompare;
  type.tp_hash = PyObject_HashNotImplemented;
  return finish_type(&type, TypeSetup{ClassId::EulerRot, "EulerRot", nullptr, fill_members});
}

}  // namespace tarnwick::py
