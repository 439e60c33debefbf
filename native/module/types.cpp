/*
 * Finishes static class types that binding code has filled in, keeping one per ClassId in a
 * process-wide registry. Callers build method tables and the __dict__ getter here, set the type's
 * slots, then call finish_type once. finish_type readies and registers the type before
 * fill_class_dict adds class attributes, __dataclass_fields__ and __slotnames__, and it turns any
 * failure there into a chained RuntimeError.
 */
#include "module/types.hpp"

#include <cstring>
#include <vector>

namespace tarnwick::py {

// A non-null entry marks a finished type; finish_type returns it unchanged on later calls.
PyTypeObject* g_types[static_cast<int>(ClassId::Count)] = {};

PyMethodDef* make_method_table(const std::vector<MethodEntry>& entries) {
  // The `()` zero-fills every entry, so the one past the last method is the all-null sentinel the
  // interpreter stops at.
  auto* table = new PyMethodDef[entries.size() + 1]();
  std::size_t i = 0;
  for (const MethodEntry& e : entries) {
    int flags = METH_FASTCALL | METH_KEYWORDS;
    if (e.sig->kind() == SigKind::Static) flags |= METH_STATIC;
    // Each function is stored as a PyCFunction, but the interpreter calls it with the
    // fastcall-with-keywords signature the flags announce.
    table[i++] = PyMethodDef{e.sig->name(), reinterpret_cast<PyCFunction>(reinterpret_cast<void (*)()>(e.fn)),
                             flags, e.sig->doc()};
  }
  return table;
}

static PyObject* get_fields_dict(PyObject* self, void* closure) {
  auto fields = static_cast<const char* const*>(closure);
  Ref dict(PyDict_New());
  if (!dict) return nullptr;
  for (; *fields; ++fields) {
    // A failing read or insert returns null with the error set, and the partial dict is released
    // by its Ref.
    Ref value(PyObject_GetAttrString(self, *fields));
    if (!value || PyDict_SetItemString(dict.get(), *fields, value.get()) < 0) return nullptr;
  }
  return dict.release();
}

PyGetSetDef dict_property(const char* const* fields) {
  return PyGetSetDef{"__dict__", get_fields_dict, nullptr, nullptr, const_cast<char**>(fields)};
}

void init_type_defaults(PyTypeObject* type, const char* qualified_name, Py_ssize_t basicsize, const char* doc) {
  type->tp_name = qualified_name;
  type->tp_basicsize = basicsize;
  type->tp_itemsize = 0;
  type->tp_flags = Py_TPFLAGS_DEFAULT;
  type->tp_doc = doc;
  type->tp_dealloc = free_plain;
}

bool add_class_attr(PyObject* dict, const char* name, PyObject* value) {
  // Ownership is taken before the check, so a null from a failed constructor call passed straight
  // in returns false with its error still set.
  Ref owned(value);
  return owned && PyDict_SetItemString(dict, name, owned.get()) == 0;
}

static PyObject* make_dataclass_fields(const char* const* fields) {
  Ref dataclasses(PyImport_ImportModule("dataclasses"));
  if (!dataclasses) return nullptr;
  Ref make(PyObject_GetAttrString(dataclasses.get(), "make_dataclass"));
  if (!make) return nullptr;
  Ref names(PyList_New(0));
  if (!names) return nullptr;
  for (; *fields; ++fields) {
    Ref name(PyUnicode_FromString(*fields));
    if (!name || PyList_Append(names.get(), name.get()) < 0) return nullptr;
  }
  // Only the generated class's __dataclass_fields__ dict is kept, giving the type real dataclass
  // Field entries.
  Ref cls(PyObject_CallFunction(make.get(), "sO", "_TarnwickDataclassShape", names.get()));
  if (!cls) return nullptr;
  Ref result(PyObject_GetAttrString(cls.get(), "__dataclass_fields__"));
  if (!result) return nullptr;
  if (!PyDict_Check(result.get())) {
    PyErr_Format(PyExc_RuntimeError, "make_dataclass did not expose __dataclass_fields__: expected dict, got %s",
                 Py_TYPE(result.get())->tp_name);
    return nullptr;
  }
  return result.release();
}

static bool fill_class_dict(PyTypeObject* type, const TypeSetup& setup) {
  PyObject* dict = type->tp_dict;
  if (setup.fill && !setup.fill(dict)) return false;
  if (setup.fields && !add_class_attr(dict, "__dataclass_fields__", make_dataclass_fields(setup.fields)))
    return false;
  // Pickling looks for this cache before asking copyreg to compute it; the types are immutable, so
  // copyreg could never store it and would recompute it in Python on every dump. Classes that cannot be
  // instantiated are never pickled and keep only their documented members.
  if (type->tp_new && !add_class_attr(dict, "__slotnames__", PyList_New(0))) return false;
  // The dict was edited after PyType_Ready, so cached attribute lookups for the type must be
  // invalidated.
  PyType_Modified(type);
  return true;
}

PyTypeObject* finish_type(PyTypeObject* type, const TypeSetup& setup) {
  PyTypeObject*& slot = g_types[static_cast<int>(setup.id)];
  if (slot) return slot;
  if (PyType_Ready(type) < 0) return nullptr;
  // Registered before the class attributes are made: constants such as Vec3.ZERO are instances of it.
  slot = type;
  if (!fill_class_dict(type, setup)) {
    slot = nullptr;
    PyObject *etype, *evalue, *etb;
    PyErr_Fetch(&etype, &evalue, &etb);
    PyErr_NormalizeException(&etype, &evalue, &etb);
    if (evalue && etb) PyException_SetTraceback(evalue, etb);
    Py_XDECREF(etype);
    Py_XDECREF(etb);
    PyErr_Format(PyExc_RuntimeError, "An error occurred while initializing `%s.__dict__`", setup.name);
    PyObject *rtype, *rvalue, *rtb;
    PyErr_Fetch(&rtype, &rvalue, &rtb);
    PyErr_NormalizeException(&rtype, &rvalue, &rtb);
    // Both calls below steal a reference, so one extra is taken to keep the original error
    // reachable as both cause and context.
    if (evalue) {
      Py_INCREF(evalue);
      PyException_SetCause(rvalue, evalue);  // steals
      PyException_SetContext(rvalue, evalue);  // steals the original reference
    }
    PyErr_Restore(rtype, rvalue, rtb);
    return nullptr;
  }
  return type;
}

}  // namespace tarnwick::py
