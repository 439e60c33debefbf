// The Python class Mat4 (under construction: the type exists so that other classes can return it).
#include "module/dispatch.hpp"
#include "vector_math/python/classes.hpp"

namespace tarnwick::py {
namespace {
PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
const char* const kFields[] = {"x_axis","y_axis","z_axis","w_axis", nullptr};
}  // namespace

PyObject* to_py(const vm::DMat4& v) { return wrap_as(ClassId::Mat4, v); }

PyTypeObject* create_mat4_type() {
  init_type_defaults(&type, "tarnwick.Mat4", sizeof(Box<vm::DMat4>), nullptr);
  return finish_type(&type, TypeSetup{ClassId::Mat4, "Mat4", kFields, nullptr});
}

}  // namespace tarnwick::py
