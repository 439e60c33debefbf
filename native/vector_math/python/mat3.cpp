// The Python class Mat3 (under construction: the type exists so that other classes can return it).
#include "module/dispatch.hpp"
#include "vector_math/python/classes.hpp"

namespace tarnwick::py {
namespace {
PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
const char* const kFields[] = {"x_axis","y_axis","z_axis", nullptr};
}  // namespace

PyObject* to_py(const vm::DMat3& v) { return wrap_as(ClassId::Mat3, v); }

PyTypeObject* create_mat3_type() {
  init_type_defaults(&type, "tarnwick.Mat3", sizeof(Box<vm::DMat3>), nullptr);
  return finish_type(&type, TypeSetup{ClassId::Mat3, "Mat3", kFields, nullptr});
}

}  // namespace tarnwick::py
