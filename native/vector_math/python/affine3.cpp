// The Python class Affine3 (under construction: the type exists so that other classes can return it).
#include "module/dispatch.hpp"
#include "vector_math/python/classes.hpp"

namespace tarnwick::py {
namespace {
PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
const char* const kFields[] = {"matrix3","translation", nullptr};
}  // namespace

PyObject* to_py(const vm::DAffine3& v) { return wrap_as(ClassId::Affine3, v); }

PyTypeObject* create_affine3_type() {
  init_type_defaults(&type, "tarnwick.Affine3", sizeof(Box<vm::DAffine3>), nullptr);
  return finish_type(&type, TypeSetup{ClassId::Affine3, "Affine3", kFields, nullptr});
}

}  // namespace tarnwick::py
