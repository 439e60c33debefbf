// The Python class Quat (under construction: the type exists so that other classes can return it).
#include "module/dispatch.hpp"
#include "vector_math/python/classes.hpp"

namespace tarnwick::py {
namespace {
PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
const char* const kFields[] = {"x","y","z","w", nullptr};
}  // namespace

PyObject* to_py(const vm::DQuat& v) { return wrap_as(ClassId::Quat, v); }

PyTypeObject* create_quat_type() {
  init_type_defaults(&type, "tarnwick.Quat", sizeof(Box<vm::DQuat>), nullptr);
  return finish_type(&type, TypeSetup{ClassId::Quat, "Quat", kFields, nullptr});
}

}  // namespace tarnwick::py
