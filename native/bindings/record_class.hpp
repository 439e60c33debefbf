// What every class that holds one immutable native record by value shares: read-only properties computed
// from the record, destruction of records that own memory, and readying the type (constructor adapter,
// repr, properties plus __dict__, methods, registry). `RecordProtocol` adds what the shape and curve class
// templates share on top: construction from a traits struct and pickling.
#pragma once
#include <string>
#include <type_traits>
#include <vector>

#include "module/binder.hpp"
#include "module/dispatch.hpp"
#include "module/protocol.hpp"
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

// Construction (vectorcall and tp_new over one signature: every given argument converted first, then the
// pickle state, then the required-argument check) and pickling of a class holding one T::Record. The state
// codec is the record's own `encode_state`/`decode_state`, found by argument-dependent lookup in the
// record's namespace (shapes and curves each have theirs). The traits struct supplies kId, kName,
// kRequired (null when nothing is required), ctor_sig(), Args, read_args, has_required and build.
template <class T>
struct RecordProtocol : BoxedClass<typename T::Record> {
  using Record = typename T::Record;
  using Base = BoxedClass<Record>;
  static constexpr const char* kName = T::kName;

  static inline PyTypeObject type = {PyVarObject_HEAD_INIT(nullptr, 0)};

  static const Record& me(PyObject* o) { return value_of<Record>(o); }
  static PyObject* wrap(const Record& r) { return wrap_as(T::kId, r); }

  static PyObject* from_bound(PyObject** bound) {
    Sig& sig = T::ctor_sig();
    const int state_index = sig.count() - 1;
    typename T::Args args{};
    if (!T::read_args(bound, &args)) return nullptr;
    if (bound[state_index]) {
      ByteString state;
      if (!convert_arg(sig, state_index, bound[state_index], to_bytes, &state)) return nullptr;
      Record r{};
      if (auto failure = decode_state(state.view, &r)) return raise_decode_failed(*failure);
      return wrap(r);
    }
    if constexpr (T::kRequired != nullptr) {
      if (!T::has_required(bound)) {
        PyErr_SetString(PyExc_ValueError, T::kRequired);
        return nullptr;
      }
    }
    return wrap(T::build(args));
  }
  using Ctor = Constructor<&T::ctor_sig, &from_bound>;

  static PyObject* state_bytes(const Record& r) { return state_bytes_of(r); }
  static inline Sig s_getnewargs{kName, "__getnewargs_ex__", {}};
  static PyObject* getnewargs(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    if (!parse(s_getnewargs, args, nargs, kw)) return nullptr;
    return newargs_with_state(state_bytes(me(self)));
  }
  static inline Sig s_reduce_ex{kName, "__reduce_ex__", {{"protocol"}}};
  static PyObject* reduce_ex(PyObject* self, PyObject* const* args, Py_ssize_t nargs, PyObject* kw) {
    long protocol;
    if (!parse(s_reduce_ex, args, nargs, kw, into(to_long, protocol))) return nullptr;
    return reduce_with_state(self, state_bytes(me(self)), protocol);
  }

  static inline const std::string qualified_name = std::string("tarnwick.") + kName;
  static PyTypeObject* create_type(reprfunc repr, const std::vector<MethodEntry>& methods,
                                   std::vector<PyGetSetDef> getsets, const char* const* fields) {
    return Base::create({&type, qualified_name.c_str(), T::ctor_sig().doc(), T::kId, kName, Ctor::tp_new,
                         Ctor::vectorcall, repr},
                        methods, std::move(getsets), fields);
  }
};

}  // namespace tarnwick::py
