// Type creation: every class type is a static type object filled in by its binding file and finished here
// (method table with signature-only docstrings, the __dict__ property, class attributes and
// __dataclass_fields__). Types are created once per process and cached in the registry.
#pragma once
#include "module/binder.hpp"
#include "module/classes.hpp"

#include <vector>

namespace tarnwick::py {

struct MethodEntry {
  Sig* sig;
  FastMethod fn;
};
// `&method_trampoline<fn>` with its signature; the flags follow from the signature's kind.
template <FastMethod F>
MethodEntry method(Sig& sig) {
  return MethodEntry{&sig, &method_trampoline<F>};
}

// Builds a null-terminated PyMethodDef array that lives as long as the process (as the type does).
PyMethodDef* make_method_table(const std::vector<MethodEntry>& entries);

// The read-only `__dict__` property: a new dict of the named fields, read through ordinary attribute access.
// `fields` is a null-terminated list that must outlive the type.
PyGetSetDef dict_property(const char* const* fields);

struct TypeSetup {
  ClassId id;
  const char* name;                // bare class name; the qualified name is "tarnwick.<name>"
  const char* const* fields;       // null-terminated field list, or null for a class without one (EulerRot)
  bool (*fill)(PyObject* dict);    // class attributes, may be null
};
// Readies `type` (filled in by the caller: slots, members, methods), stores it in the registry, and fills
// the class attributes and __dataclass_fields__. On failure returns null with RuntimeError
// "An error occurred while initializing `<name>.__dict__`" whose cause is the underlying error.
PyTypeObject* finish_type(PyTypeObject* type, const TypeSetup& setup);

// Common defaults for the value types: not GC-tracked, not subclassable, no instance dict or weakrefs.
void init_type_defaults(PyTypeObject* type, const char* qualified_name, Py_ssize_t basicsize, const char* doc);

// Marks a class without a constructor as not instantiable. Static types with no tp_new refuse instances
// before 3.10; from 3.10 on they would inherit object's tp_new unless flagged.
inline void disallow_instantiation(PyTypeObject* type) {
#ifdef Py_TPFLAGS_DISALLOW_INSTANTIATION
  type->tp_flags |= Py_TPFLAGS_DISALLOW_INSTANTIATION;
#endif
  type->tp_new = nullptr;
}

// Adds a class attribute during `fill`; steals `value`.
bool add_class_attr(PyObject* dict, const char* name, PyObject* value);

}  // namespace tarnwick::py
