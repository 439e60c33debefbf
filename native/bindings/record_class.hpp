// What every class that holds one immutable native record by value shares: read-only properties computed
// from the record, destruction of records that own memory, and readying the type (constructor adapter,
// repr, properties plus __dict__, methods, registry). The shape and curve class templates derive from it.
#pragma once
#include <string>
#include <type_traits>
#include <vector>

#include "module/dispatch.hpp"
#include "module/types.hpp"

namespace tarnwick::py {

template <class Record>
struct BoxedClass {
  // A read-only property computed from the record by F (any result to_py can wrap).
  template <auto F>
  static PyObject* getter(PyObject* self, void*) noexcept {
    try {
      return to_py(F(value_of<Record>(self)));
    } catch (...) {
      translate_current_exception();
      return nullptr;
    }
  }
  template <auto F>
  static PyGetSetDef property(const char* name) {
    return PyGetSetDef{name, getter<F>, nullptr, nullptr, nullptr};
  }

  static void dealloc(PyObject* o) noexcept {
    value_of<Record>(o).~Record();
    PyObject_Free(o);
  }

  struct TypeParts {  // what one class type is made of
    PyTypeObject* type;
    const char* qualified_name;  // must outlive the type
    const char* doc;             // the text-signature docstring
    ClassId id;
    const char* name;
    newfunc tp_new;
    vectorcallfunc vectorcall;
    reprfunc repr;
  };
  // `getsets` gain __dict__ over `fields` and the terminator; the table lives as long as the type.
  static PyTypeObject* create(const TypeParts& parts, const std::vector<MethodEntry>& methods,
                              std::vector<PyGetSetDef> getsets, const char* const* fields) {
    PyTypeObject* t = parts.type;
    init_type_defaults(t, parts.qualified_name, sizeof(Box<Record>), parts.doc);
    t->tp_new = parts.tp_new;
    t->tp_vectorcall = parts.vectorcall;
    t->tp_repr = parts.repr;
    if constexpr (!std::is_trivially_destructible_v<Record>) t->tp_dealloc = dealloc;
    getsets.push_back(dict_property(fields));
    getsets.push_back(PyGetSetDef{});
    auto* table = new PyGetSetDef[getsets.size()];
    for (std::size_t i = 0; i < getsets.size(); ++i) table[i] = getsets[i];
    t->tp_getset = table;
    t->tp_methods = make_method_table(methods);
    return finish_type(t, TypeSetup{parts.id, parts.name, fields, nullptr});
  }
};

}  // namespace tarnwick::py
