// The Python class EulerRot (under construction).
#include "module/dispatch.hpp"
#include "vector_math/python/classes.hpp"

namespace tarnwick::py {
namespace {
PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
}  // namespace

// Accepts only exact EulerRot instances and copies out their stored order; anything else fails
// through fail_not_instance.
bool to_euler_order(PyObject* o, vm::EulerOrder* out) {
  if (!is_exact(o, ClassId::EulerRot)) return fail_not_instance(o, "EulerRot");
  *out = value_of<vm::EulerOrder>(o);
  return true;
}

PyTypeObject* create_euler_rot_type() {
  init_type_defaults(&type, "tarnwick.EulerRot", sizeof(Box<vm::EulerOrder>), nullptr);
  // With this flag, Python code cannot create EulerRot objects by calling the class.
  type.tp_flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
  return finish_type(&type, TypeSetup{ClassId::EulerRot, "EulerRot", nullptr, nullptr});
}

}  // namespace tarnwick::py
