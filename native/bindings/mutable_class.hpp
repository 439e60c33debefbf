// The plumbing of the classes that change in place (SphereCollection, Collider): the native value held with
// its access flag, construction empty or from a pickle state (the only constructor argument), pickling
// under shared access, deallocation and type creation. A class file supplies a small traits struct
//   using Data = ...;  static constexpr ClassId kId;  static constexpr const char* kName;
//   static std::optional<std::string> decode(std::string_view state, Data* out);  // the failure description
// and keeps only its own methods; the state is written by the record's own `encode_state(data, buffer)`.
#pragma once
#include <string>
#include <utility>
#include <vector>

#include "bindings/record_class.hpp"
#include "module/access.hpp"
#include "module/binder.hpp"
#include "module/convert.hpp"
#include "module/protocol.hpp"
#include "module/types.hpp"

namespace tarnwick::py {

template <class Data>
struct Guarded {
  Data value;
  AccessFlag flag;
};

template <class T>
struct MutableClass {
  using Data = typename T::Data;
  using Record = Guarded<Data>;
  static constexpr const char* kName = T::kName;

  static inline PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};
  static inline const char* const kNoFields[] = {nullptr};

  static Record& me(PyObject* o) { return value_of<Record>(o); }
  static bool is_own(PyObject* o) { return Py_TYPE(o) == &type; }
  static PyObject* wrap(Data d) {
    void* mem = PyObject_Malloc(sizeof(Box<Record>));
    if (!mem) return PyErr_NoMemory();
    PyObject* o = PyObject_Init(static_cast<PyObject*>(mem), &type);
    new (&value_of<Record>(o)) Record{std::move(d), AccessFlag{}};
    return o;
  }

  static inline Sig s_new{kName, "__new__", {}, SigKind::Constructor};
  static Sig& new_sig() { return s_new; }
  static PyObject* from_bound(PyObject** bound) {
    if (!bound[0]) return wrap(Data{});
    ByteString state;
    if (!convert_arg(s_new, 0, bound[0], to_bytes, &state)) return nullptr;
    Data d;
    if (auto failure = T::decode(state.view, &d)) return raise_decode_failed(*failure);
    return wrap(std::move(d));
  }
  using Ctor = Constructor<&new_sig, &from_bound>;

  static PyObject* state_bytes(const Data& d) { return state_bytes_of(d); }
  static inline Sig s_getnewargs{kName, "__getnewargs_ex__", {}};
  static PyObject* getnewargs(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    SharedAccess access(me(self).flag);
    if (!access || !parse(s_getnewargs, args, nargs, kw)) return nullptr;
    return newargs_with_state(state_bytes(me(self).value));
  }
  static inline Sig s_reduce_ex{kName, "__reduce_ex__", {{"protocol"}}};
  static PyObject* reduce_ex(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    SharedAccess access(me(self).flag);
    long protocol;
    if (!access || !parse(s_reduce_ex, args, nargs, kw, into(to_long, protocol))) return nullptr;
    return reduce_with_state(self, state_bytes(me(self).value), protocol);
  }

  static inline PyGetSetDef getsets[2] = {};
  static inline const std::string qualified_name = std::string("tarnwick.") + kName;
  // The class with the protocol methods first, then `methods`; the field list is empty.
  static PyTypeObject* create(std::vector<MethodEntry> methods, reprfunc repr, PyMappingMethods* mapping = nullptr) {
    PyTypeObject* t = &type;
    init_type_defaults(t, qualified_name.c_str(), sizeof(Box<Record>), s_new.doc());
    t->tp_new = Ctor::tp_new;
    t->tp_vectorcall = Ctor::vectorcall;
    t->tp_repr = repr;
    t->tp_dealloc = BoxedClass<Record>::dealloc;
    t->tp_as_mapping = mapping;
    getsets[0] = dict_property(kNoFields);
    t->tp_getset = getsets;
    methods.insert(methods.begin(), {method<getnewargs>(s_getnewargs), method<reduce_ex>(s_reduce_ex)});
    t->tp_methods = make_method_table(methods);
    return finish_type(t, TypeSetup{T::kId, kName, kNoFields, nullptr});
  }
};

}  // namespace tarnwick::py
